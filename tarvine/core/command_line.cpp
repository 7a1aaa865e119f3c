/*
 * Holds the process's arguments as a string vector and as a raw count and pointer array, and
 * parses such a vector into options. The parser files options by name for lookup and also keeps
 * the sequence of all it parsed. The shared option table copies the string vector on first use, so
 * set_command_line has to run before the first lookup.
 */
#include "tarvine/core/command_line.hpp"

#include <boost/nowide/args.hpp>

#include <forward_list>

namespace tarvine {

namespace {

std::vector<std::string>& argument_vector() {
    static std::vector<std::string> arguments;
    return arguments;
}

// Every recorded array stays valid for the rest of the run, so earlier records are kept.
struct recorded_array {
    std::vector<std::string> texts;
    std::vector<char*> pointers;
};

struct recorded_command_line {
    // A forward_list does not move its elements when another is added, so pointers into older
    // records hold.
    std::forward_list<recorded_array> arrays;
    int argc = 0;
    char** argv = nullptr;
};

recorded_command_line& recorded() {
    static recorded_command_line r;
    return r;
}

}  // namespace

void set_command_line(int argc, char** argv) {
    // Replaces the arguments by their UTF-8 form where the platform's are not UTF-8 already.
    boost::nowide::args utf8_arguments(argc, argv);

    // Strings converted by utf8_arguments live only as long as that object, which ends with this
    // function, hence the copies.
    auto& record = recorded().arrays.emplace_front();
    for (int i = 0; i < argc; ++i)
        record.texts.emplace_back(argv[i] ? argv[i] : "");
    // Pointers are taken once all texts are in place: a growing vector moves its strings, and a
    // short string may keep its characters inside itself.
    for (auto& text : record.texts)
        record.pointers.push_back(text.data());
    // Ends the array as main's argv ends, with a null at index argc.
    record.pointers.push_back(nullptr);
    recorded().argc = argc;
    recorded().argv = record.pointers.data();

    auto& arguments = argument_vector();
    if (arguments.empty())
        arguments = record.texts;
}

const std::vector<std::string>& command_line_arguments() {
    return argument_vector();
}

int command_line_argc() {
    return recorded().argc;
}

char** command_line_argv() {
    return recorded().argv;
}

command_line_options::command_line_options(const std::vector<std::string>& arguments) {
    bool end_of_options = false;
    const auto add_positional = [this](const std::string& text) {
        qstring argument(text);
        positional_.push_back(argument);
        all_.emplace_back(qstring(), argument);
    };
    const auto add_option = [this](const std::string& name_text,
                                   std::optional<std::string> value_text) {
        qstring name(name_text);
        std::optional<qstring> value;
        if (value_text)
            value = qstring(*value_text);
        // A repeated option appends: "--x=1 --x" gives x the values "1" and absent. In all_ the
        // absent value becomes an empty one.
        named_[name].push_back(value);
        all_.emplace_back(name, value ? *value : qstring());
    };

    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (end_of_options) {
            add_positional(a);
        } else if (a == "-") {
            // A trailing "-" ends nothing because nothing follows it.
            if (i + 1 == arguments.size())
                break;
            // From here on even "--x=1" or another "-" is positional.
            end_of_options = true;
        } else if (a.size() < 2) {
            // Takes empty and one-character arguments, so a[1] below is in range.
            add_positional(a);
        } else if (a[0] == '-') {
            // The first "=" splits: "--size=3=4" has start 2 and equals 6, giving the name "size"
            // and the value "3=4".
            const std::size_t start = a[1] == '-' ? 2 : 1;
            const std::size_t equals = a.find('=', start);
            if (equals == std::string::npos)
                add_option(a.substr(start), std::nullopt);
            else
                add_option(a.substr(start, equals - start), a.substr(equals + 1));
        } else {
            const std::size_t equals = a.find('=');
            if (equals == std::string::npos)
                add_positional(a);
            else
                add_option(a.substr(0, equals), a.substr(equals + 1));
        }
    }
}

const command_line_options& command_line_options::instance() {
    static const command_line_options table(command_line_arguments());
    return table;
}

const command_line_options::value_list& command_line_options::find(const qstring& name) const {
    // One shared empty list lets a miss return a reference without adding the name to the table.
    static const value_list none;
    const auto it = named_.find(name);
    return it == named_.end() ? none : it->second;
}

const command_line_options::value_list& find_command_line_option(const qstring& name) {
    return command_line_options::instance().find(name);
}

}  // namespace tarvine
