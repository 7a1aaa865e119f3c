/*
 * Loads a song's folder: the constructor gathers the Opus clips, then lexes "isong.txt" and lets
 * isong_parser fill the song's tables in one pass. parse_instruction reads one statement into the
 * list it is given, parse_block calls it with a fresh list for nested braces, and repeats and
 * sections copy finished lists into the one outside. Since the copies are made while loading,
 * markers are indices into the flat list, and held_ has to follow each list that is made, kept or
 * dropped. Jump names are checked last.
 */
#include "tarvine/audio/isong.hpp"

#include <limits>
#include <string_view>
#include <unordered_set>
#include <utility>

#include <utf8.h>

#include "tarvine/audio/clip_cache.hpp"
#include "tarvine/audio/isong_source.hpp"
#include "tarvine/core/error.hpp"
#include "tarvine/core/error_info.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/fs/path.hpp"
#include "tarvine/lexer/lexer.hpp"
#include "tarvine/lexer/token_scanner.hpp"

namespace tarvine::audio {

namespace {

const qstring& symbol(std::uint32_t id) {
    return qstring_pool::instance().predefined(id);
}
const qstring& variant_keyword() {
    return symbol(4);
}

constexpr std::string_view clip_ending = ".opus";

// A play's name is a format with the variant as its one argument. Only these directives can
// never make the formatter raise (on the audio thread) or pad without bound: "%s" once, or
// "%1%" any number of times (the two do not mix), and "%%".
bool valid_clip_format(const std::string& name) {
    int plain = 0;
    int positional = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] != '%')
            continue;
        const std::string_view rest = std::string_view(name).substr(i + 1);
        if (rest.starts_with('%')) {
            // The second '%' is passed over, so "%%s" counts as a percent sign and a plain "s",
            // not as an argument.
            i += 1;
        } else if (rest.starts_with('s')) {
            ++plain;
            i += 1;
        } else if (rest.starts_with("1%")) {
            ++positional;
            i += 2;
        } else {
            return false;
        }
    }
    // The argument must occur: "drum_%s" and "%1%_%1%" pass, while "100%%" fails with both counts
    // at zero and "%s_%s" with plain at 2.
    return (plain == 1 && positional == 0) || (plain == 0 && positional > 0);
}

}  // namespace

isong_condition isong_condition::parse(token_scanner& scanner) {
    isong_condition condition;
    const qstring name = scanner.expect_word();
    if (name == variant_keyword()) {
        scanner.expect_symbol(":");
        condition.kind = variant;
        condition.name = scanner.expect_word();
    } else {
        condition.kind = variable;
        condition.name = name;
    }
    return condition;
}

// Reads "isong.txt" into a song. Counts every instruction it holds at once, so that a copy that
// would pass the budget fails before it is made.
class isong_parser {
public:
    isong_parser(isong& song, const std::vector<token>& tokens) : song_(song), scanner_(tokens) {}

    void parse_file() {
        while (!scanner_.at_end_of_line()) {
            while (scanner_.at_symbol(":")) {
                scanner_.skip();
                const qstring name = scanner_.expect_word();
                // Several markers before one instruction share its index. After a leading "repeat
                // 3 { play 'x'; wait 10; }" a marker gets 6, as the copies are in the list
                // already. A marker at the end of the file gets the list's size, so a jump to it
                // ends the program.
                song_.markers_[name] = static_cast<std::int32_t>(song_.instructions_.size());
                scanner_.expect_symbol(":");
            }
            if (scanner_.at_end_of_line())
                break;
            const place keyword_place = here();
            const qstring keyword = scanner_.expect_word();
            if (keyword == variant_keyword())
                parse_variants();
            else
                parse_instruction(keyword, keyword_place, song_.instructions_);
        }
        // Jumps may name markers further on, so they are checked once the whole file is read.
        for (const auto& [name, at] : jump_targets_) {
            if (!song_.markers_.contains(name))
                fail(at, "Undefined isong marker: " + name.str());
        }
    }

private:
    using place = token_scanner::position;

    place here() const {
        if (scanner_.at_end_of_line())
            return scanner_.end_position();
        const token& t = scanner_.peek();
        return {t.file, t.line, t.column};
    }

    [[noreturn]] static void fail(const place& at, const std::string& message) {
        BOOST_THROW_EXCEPTION(parse_error(at.file.str(), at.line, at.column, message));
    }

    // Makes room in the budget for `count` more instructions held.
    void hold(std::uint64_t count, const place& at) {
        // held_ never exceeds the limit, so the difference cannot wrap below zero. With 999990
        // held, a count of 10 passes and 11 fails.
        if (count > max_isong_instructions - held_)
            fail(at, "isong program too large: more than " +
                         std::to_string(max_isong_instructions) + " instructions");
        held_ += count;
    }
    void release(std::uint64_t count) { held_ -= count; }

    void append(isong_program& target, isong_instruction instruction, const place& at) {
        hold(1, at);
        target.push_back(std::move(instruction));
    }

    void append_copies(isong_program& target, const isong_program& body, std::uint64_t copies,
                       const place& at) {
        if (body.empty() || copies == 0)
            return;
        // Both factors are bounded (the count by 2^31 - 1, the body by the budget), so the
        // product fits 64 bits.
        hold(body.size() * copies, at);
        // The body is never the target itself, which insert could move while reading from it.
        for (std::uint64_t i = 0; i < copies; ++i)
            target.insert(target.end(), body.begin(), body.end());
    }

    void parse_variants() {
        song_.variants_.push_back(scanner_.expect_word());
        while (scanner_.at_symbol(",")) {
            scanner_.skip();
            song_.variants_.push_back(scanner_.expect_word());
        }
        scanner_.expect_symbol(";");
    }

    // The condition, if any, and the closing ";".
    isong_condition parse_tail() {
        isong_condition condition;
        if (scanner_.at_keyword("if")) {
            scanner_.skip();
            condition = isong_condition::parse(scanner_);
        } else {
            // Without an "if" the condition is the constant 1, which holds; a default
            // isong_condition has the value 0 and would not.
            condition.value = 1;
        }
        scanner_.expect_symbol(";");
        return condition;
    }

    void parse_instruction(const qstring& keyword, const place& at, isong_program& target) {
        isong_instruction instruction;
        if (keyword == symbol(5)) {  // alias
            const qstring name = scanner_.expect_word();
            scanner_.expect_symbol("=");
            const qstring target_name = scanner_.expect_word();
            scanner_.expect_symbol(";");
            // The clip is taken as it stands now, so a later alias of target_name does not change
            // this one. Looking up an unknown name files a null clip under it, and the alias
            // becomes null too; the player treats both as not found.
            const clip_ptr clip = song_.clips_[target_name];
            song_.clips_[name] = clip;
        } else if (keyword == symbol(6)) {  // jump
            const place marker_place = here();
            instruction.kind = isong_instruction::jump;
            instruction.name = scanner_.expect_word();
            instruction.condition = parse_tail();
            // Only the first jump to a name is kept, so the check at the end reports the earliest
            // place and looks each name up once.
            if (jump_names_.insert(instruction.name).second)
                jump_targets_.emplace_back(instruction.name, marker_place);
            append(target, std::move(instruction), at);
        } else if (keyword == symbol(7)) {  // play
            const place clip_place = here();
            instruction.kind = isong_instruction::play;
            instruction.name = scanner_.expect_single_quote_string();
            // A name without '%' is taken literally; the player makes the same test before it
            // formats, so the two must stay in step.
            if (instruction.name.str().find('%') != std::string::npos &&
                !valid_clip_format(instruction.name.str()))
                fail(clip_place, "invalid isong clip name format '" + instruction.name.str() +
                                     "': only %s (once), %1% and %% may stand in it");
            instruction.condition = parse_tail();
            append(target, std::move(instruction), at);
        } else if (keyword == symbol(8)) {  // wait
            const place count_place = here();
            instruction.kind = isong_instruction::wait;
            instruction.count = scanner_.expect_integer();
            // The player casts the count to unsigned and doubles it, so a negative one would
            // become an immense wait.
            if (instruction.count < 0)
                fail(count_place, "negative isong wait");
            instruction.condition = parse_tail();
            append(target, std::move(instruction), at);
        } else if (keyword == symbol(9)) {  // repeat
            const place count_place = here();
            const std::int64_t count = scanner_.expect_integer();
            if (count > std::numeric_limits<std::int32_t>::max())
                fail(count_place, "isong repeat count out of range");
            const isong_program body = parse_block();
            // A count of zero or less adds no copies, though the body has been read and its
            // sections and jumps are recorded. The body counts while it is copied: 400000
            // instructions repeated twice need 1200000 at once and fail, though only 800000 would
            // remain.
            append_copies(target, body, count > 0 ? static_cast<std::uint64_t>(count) : 0, at);
            release(body.size());
        } else if (keyword == symbol(10)) {  // section
            parse_section(target, at);
        } else if (keyword == symbol(11)) {  // event
            instruction.kind = isong_instruction::event;
            instruction.name = scanner_.expect_word();
            instruction.condition = parse_tail();
            append(target, std::move(instruction), at);
        } else {
            log_message(4, "Syntax error: invalid isong instruction '%s'.", keyword);
        }
    }

    // Handles both forms: "section a;" copies a body defined earlier, and "section a { ... }"
    // stores one and also puts a copy where it stands. A new section of 10 instructions thus takes
    // 20 of the budget.
    void parse_section(isong_program& target, const place& at) {
        const qstring name = scanner_.expect_word();
        if (scanner_.at_symbol(";")) {
            scanner_.skip();
            const auto found = song_.sections_.find(name);
            if (found == song_.sections_.end()) {
                log_message(4, "Undefined isong section: %s", name);
                return;
            }
            append_copies(target, found->second, 1, at);
            return;
        }
        if (song_.sections_.contains(name))
            log_message(4, "Duplicate defined isong section: %s", name);
        // The block is read before the name is stored, so a new section cannot copy itself from
        // within its own body. A redefinition releases the old body, while copies made from it
        // earlier stay in place.
        isong_program body = parse_block();
        isong_program& stored = song_.sections_[name];
        release(stored.size());
        stored = std::move(body);
        append_copies(target, stored, 1, at);
    }

    // The returned instructions are still charged to held_: the caller either keeps the list or
    // releases its size.
    isong_program parse_block() {
        const place open_place = here();
        scanner_.expect_symbol("{");
        // parse_block and parse_instruction call each other, so this limit bounds the stack as
        // well: 64 open blocks pass and the 65th fails.
        if (++depth_ > max_isong_block_depth)
            fail(open_place, "isong blocks nested too deeply: more than " +
                                 std::to_string(max_isong_block_depth));
        isong_program block;
        while (!scanner_.at_end_of_line() && !scanner_.at_symbol("}")) {
            const place keyword_place = here();
            const qstring keyword = scanner_.expect_word();
            parse_instruction(keyword, keyword_place, block);
        }
        scanner_.expect_symbol("}");
        --depth_;
        return block;
    }

    isong& song_;
    token_scanner scanner_;
    std::uint64_t held_ = 0;
    int depth_ = 0;
    // The first jump to each marker name, in file order.
    std::vector<std::pair<qstring, place>> jump_targets_;
    std::unordered_set<qstring> jump_names_;
};

isong::isong(const fs::path& directory) : directory_name_(directory.to_string()) {
    markers_.max_load_factor(1.0f);
    sections_.max_load_factor(1.0f);
    clips_.max_load_factor(1.0f);

    // The clips must be in before the program is parsed, since an alias looks its target up in
    // clips_ at once. "drum.opus" is filed as "drum".
    clip_cache cache(directory, "opus", false);
    for (const std::string& name : directory.list()) {
        if (!name.ends_with(clip_ending))
            continue;
        const qstring clip_name = to_qstring(name.substr(0, name.size() - clip_ending.size()));
        clips_[clip_name] = cache.get(clip_name);
    }

    lexer_options options;
    options.hash_comments = true;
    options.line_comments = true;
    const fs::path file = directory / "isong.txt";
    std::vector<token> tokens;
    try {
        tokens = lex_file(file, options);
    } catch (const utf8::exception& e) {
        // An escape naming no character ("\uD800"): an engine error like every other fault of
        // the text.
        BOOST_THROW_EXCEPTION(parse_error(std::string("Lexer error: ") + e.what())
                              << file_name_info(file.to_string()));
    }
    isong_parser(*this, tokens).parse_file();
}

isong::~isong() = default;

std::unique_ptr<source> isong::make_source() const {
    // The source takes its own reference, so the song lives on after the game drops its handles.
    // This needs a song made with new and held by intrusive pointers, as load_isong does it.
    return std::make_unique<isong_source>(boost::intrusive_ptr<const isong>(this));
}

clip_ptr load_isong(const fs::path& directory) {
    return clip_ptr(new isong(directory));
}

}  // namespace tarvine::audio
