// A program like the game whose main function ends the way its last argument asks, so the tests
// can watch the start-up frame handle each way out of it.

#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/object_stream.hpp"
#include "game/script/value.hpp"
#include "tarvine/app/run_main.hpp"
#include "tarvine/core/command_line.hpp"
#include "tarvine/core/error.hpp"
#include "tarvine/core/log.hpp"

#include <stdexcept>
#include <string>

namespace {

// A stream holding a list that holds the string "x", spelt out byte by byte: naming the two
// classes here would link their registrations in, whatever the build does for the game.
std::string list_stream() {
    using tarvine::corvel::object_stream::build_name;
    std::string bytes(build_name);
    bytes += std::string("\0\0\0\x14\x05probe", 10);
    bytes += "\x01\x0blist_object\x01";
    bytes += "\x02\x0dstring_object\x01x";
    return bytes;
}

int probe_main() {
    const auto& arguments = tarvine::command_line_arguments();
    const std::string mode = arguments.size() > 1 ? arguments.back() : "";
    tarvine::log_message(2, "Probe running: %s", mode);
    if (mode == "throw-error")
        BOOST_THROW_EXCEPTION(tarvine::data_error("probe failure"));
    if (mode == "throw-std")
        throw std::runtime_error("probe failure");
    if (mode == "throw-other")
        throw 42;
    if (mode == "throw-quit")
        throw tarvine::quit_exception();
    if (mode == "read-stream") {
        const std::string bytes = list_stream();
        tarvine::corvel::deserializer in(bytes, "probe");
        tarvine::corvel::value read;
        in.read_value(read);
        tarvine::log_message(2, "Read: %s", read.to_string());
        return 0;
    }
    if (mode.rfind("return-", 0) == 0)
        return std::stoi(mode.substr(7));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return tarvine::run_main(argc, argv, probe_main);
}
