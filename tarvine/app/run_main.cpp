#include "tarvine/app/run_main.hpp"

#include <malloc.h>
#include <boost/format.hpp>
#include <boost/nowide/args.hpp>
#include <boost/nowide/iostream.hpp>

#include <string_view>

#include "tarvine/app/data_root.hpp"
#include "tarvine/app/log_file.hpp"
#include "tarvine/app/log_level_option.hpp"
#include "tarvine/app/platform.hpp"
#include "tarvine/app/start_up_frame.hpp"
#include "tarvine/app/user_data.hpp"
#include "tarvine/core/auto_init.hpp"
#include "tarvine/core/clock.hpp"
#include "tarvine/core/command_line.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/core/product.hpp"
#include "tarvine/core/profiler.hpp"
#include "tarvine/fs/node.hpp"
#include "tarvine/libs/sdl/sdl_app_metadata.hpp"
#include "tarvine/util/unicode.hpp"
#include "tarvine/util/worker_pool.hpp"

namespace tarvine {

namespace {

// The maker's reverse-domain prefix of the application identifier. The maker has no public
// domain, so the identifier lives under the reserved documentation domain, as the web address
// does.
const char* const identifier_pattern = "example.tarvine.%s";

void set_app_metadata() {
    // SDL takes the metadata before it starts; the game starts SDL later, inside its main.
    sdl::set_app_metadata_property("SDL.app.metadata.name", app_name);
    sdl::set_app_metadata_property("SDL.app.metadata.version", app_version);
    sdl::set_app_metadata_property(
        "SDL.app.metadata.identifier",
        (boost::format(identifier_pattern) % app_data_name).str().c_str());
    sdl::set_app_metadata_property("SDL.app.metadata.creator", app_organisation);
    sdl::set_app_metadata_property("SDL.app.metadata.copyright", app_notice);
    sdl::set_app_metadata_property("SDL.app.metadata.url", app_url);
    sdl::set_app_metadata_property("SDL.app.metadata.type", app_type);
}

std::unique_ptr<logger> open_user_log(const char* file_name, int min_level) {
    // The directory was chosen and created as it was claimed: where it is was logged to the
    // console only, no log file being open yet.
    const std::filesystem::path name = utf8_to_native_path(file_name);
    return std::make_unique<log_file>(native_user_data_dir() / name, min_level);
}

start_up_steps engine_start_up_steps() {
    start_up_steps steps;
    steps.set_title = [] { set_console_title(app_name); };
    steps.init_data_root = [] {
        const auto& arguments = command_line_arguments();
        init_data_root(arguments.empty() ? std::string() : arguments.front());
    };
    steps.claim_user_data = [] { claim_user_data_dir(); };
    steps.open_log = [] {
        return open_user_log("log.txt", log_file_level(command_line_options::instance()));
    };
    steps.open_error_log = [] { return open_user_log("error_log.txt", 4); };
    steps.apply_date_override = [] { apply_date_override(); };
    steps.init_singletons = [] { auto_init::init_all(); };
    steps.shut_down = [] {
        // Jobs still running would otherwise go on while exit destroys what they use.
        thread_pool_shutdown();
        profiler::report();
        // Queued writes reach the disk while the log and the singletons they may use still exist.
        fs::flush_all();
        log_message(2, "Shutting down...");
    };
    steps.shutdown_singletons = [] { auto_init::shutdown_all(); };
    // Nothing has a window yet: a per-user directory that cannot be made ends the run here.
    steps.show_failure = [](const std::string& text) { show_start_up_failure(text); };
    return steps;
}

template <class Main>
int do_run_main(const Main& main) {
    return run_start_up_frame(engine_start_up_steps(), [&main] { return main(); });
}

}  // namespace

std::string version_text(const char* name, const char* version, const char* notice,
                         const char* url) {
    std::string text = (boost::format("%s %s\n%s\n") % name % version % notice).str();
    if (url) {
        text += url;
        text += '\n';
    }
    return text;
}

void keep_freed_memory() {
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
#endif
}

int run_main(int argc, char** argv, main_function main) {
    keep_freed_memory();
    // Restores the caller's argc and argv when the call ends.
    boost::nowide::args utf8_arguments(argc, argv);
    set_app_metadata();

    main_function to_run = main;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i] ? argv[i] : "";
        if (argument == "--version" || argument == "-version" || argument == "-v") {
            boost::nowide::cout << version_text(app_name, app_version, app_notice, app_url)
                                << std::flush;
            return 0;
        }
        if (argument == "--unit-tests")
            to_run = run_unit_tests;
    }

    store_init();
    set_command_line(argc, argv);
    return do_run_main(to_run);
}

int run_main(main_function main) {
    return do_run_main(main);
}

void set_console_title(const std::string&) {}

int run_unit_tests() {
    boost::nowide::cerr << "Not compiled with unit tests.\n" << std::flush;
    return 1;
}

}  // namespace tarvine
