// A program like the game whose main function ends the way its last argument asks, so the tests
// can watch the start-up frame handle each way out of it.

#include "tarvine/core/command_line.hpp"
#include "tarvine/core/error.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/core/run_main.hpp"

#include <stdexcept>
#include <string>

namespace {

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
    if (mode.rfind("return-", 0) == 0)
        return std::stoi(mode.substr(7));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return tarvine::run_main(argc, argv, probe_main);
}
