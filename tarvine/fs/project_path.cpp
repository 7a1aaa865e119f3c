#include "tarvine/fs/project_path.hpp"

#include <string_view>

#include "tarvine/core/error.hpp"
#include "tarvine/core/format.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/util/percent.hpp"

namespace tarvine::fs {

namespace {

// The two data directories of a project. The name is encoded before it joins the path text,
// so a "|" or "&" in it cannot add alternatives or targets.
path data_directories(const std::string& project) {
    const std::string name = percent_encode(project, "|&");
    return path::parse(format_string("BASE/data/%s|BASE/intermediate/data/%s", name, name));
}

bool has_parent_component(std::string_view name) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = name.find('/', start);
        if (name.substr(start, end == std::string_view::npos ? end : end - start) == "..")
            return true;
        if (end == std::string_view::npos)
            return false;
        start = end + 1;
    }
}

}  // namespace

path project_path(const std::string& project) {
    log_message(2, "Initializing project path: %s", project);
    path result = data_directories(project);

    std::string dependencies;
    try {
        dependencies = (result / "dependencies.txt").read_text();
    } catch (const tarvine::file_not_found&) {
        log_message(3, "No dependencies.txt.");
    }

    std::size_t start = 0;
    while (start < dependencies.size()) {
        std::size_t end = dependencies.find('\n', start);
        if (end == std::string::npos)
            end = dependencies.size();
        const std::string line = dependencies.substr(start, end - start);
        start = end + 1;
        if (line.empty())
            continue;
        // A dependency names a project beside this one; ".." would reach outside the data
        // directories.
        if (has_parent_component(line)) {
            log_message(3, "Refusing dependency outside the data directories: %s", line);
            continue;
        }
        log_message(2, "Adding to project path: %s", line);
        result.add(data_directories(line));
    }

    result.add(path::parse(format_string("BASE/res/%s.quorvell", percent_encode(project, "|&"))));
    return result;
}

}  // namespace tarvine::fs
