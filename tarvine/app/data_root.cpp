#include "tarvine/app/data_root.hpp"

#include "tarvine/core/log.hpp"
#include "tarvine/core/product.hpp"
#include "tarvine/fs/project_path.hpp"

namespace tarvine {

namespace {

fs::path& root() {
    static fs::path data_root;
    return data_root;
}

// The program path of the last successful set-up; its only use is to mark the set-up done.
std::string& set_up_program_path() {
    static std::string program_path;
    return program_path;
}

}  // namespace

void init_data_root(const std::string& program_path) {
    init_data_root(program_path, app_data_name);
}

void init_data_root(const std::string& program_path, const std::string& project) {
    if (!set_up_program_path().empty())
        return;
    root() = fs::project_path(project);
    // Marked only now: a set-up that raised leaves the mark empty, so a later call tries again
    // instead of leaving the data root empty for the rest of the run.
    set_up_program_path() = program_path;
}

fs::path data_root() {
    return root();
}

bool data_root_exists(const std::string& name) {
    return (root() / name).exists();
}

std::string read_data_file(const std::string& name) {
    return (root() / name).read();
}

void read_data_file(const std::string& name, std::string& bytes) {
    bytes = read_data_file(name);
}

std::string read_data_text(const std::string& name) {
    return (root() / name).read_text();
}

void read_data_text(const std::string& name, std::string& text) {
    text = read_data_text(name);
}

void write_data_file(const std::string& name, const std::string& bytes) {
    (root() / name).write(bytes);
}

bool register_resource_file(const std::string& native_path) {
    log_message(2, "Registering resource file: %s", native_path);
    const fs::path file = fs::path::from_native_utf8(native_path);
    if (!file.exists())
        return false;
    root().add(file);
    return true;
}

void register_directory(const std::string& native_path) {
    log_message(2, "Registering directory: %s", native_path);
    root().add(fs::path::from_native_utf8(native_path));
}

}  // namespace tarvine
