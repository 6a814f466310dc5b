// Writing a finished link: the image and the map appear together or not at
// all. The image is first written completely under a name of its own beside
// the target, then the map replaces its file, and only then is the image
// renamed into place; so a failure at any step leaves both files of an
// earlier run as they were (short of a failing last rename).
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "common/files.h"
#include "link/link.h"

namespace tms7 {

namespace {

bool is_directory(const std::string& path) {
    std::error_code error;
    return path != "-" && std::filesystem::is_directory(path, error);
}

}  // namespace

bool write_link_outputs(const std::string& output, const std::string& map_path, const LinkResult& result,
                        std::string& error) {
    const bool map_to_file = !map_path.empty() && map_path != "-";
    for (const auto& [path, what] : {std::pair{output, "image"}, std::pair{map_path, "map"}}) {
        if (is_directory(path)) {
            error = std::string("cannot write the ") + what + " " + path + ": is a directory";
            return false;
        }
    }
    std::string reason;
    std::string staged;
    if (output != "-") {
        staged = output + ".tms7link-" + std::to_string(::getpid());
        if (!write_file_atomically(staged, result.image, reason)) {
            error = "cannot write the image " + output + ": " + reason;
            return false;
        }
    }
    if (!map_path.empty() && !write_file_atomically(map_path, result.map, reason)) {
        if (!staged.empty()) std::remove(staged.c_str());
        error = "cannot write the map " + map_path + ": " + reason;
        return false;
    }
    bool image_written = staged.empty() ? write_file_atomically("-", result.image, reason)
                                        : std::rename(staged.c_str(), output.c_str()) == 0;
    if (!image_written) {
        if (!staged.empty()) {
            reason = std::strerror(errno);
            std::remove(staged.c_str());
        }
        if (map_to_file) std::remove(map_path.c_str());
        error = "cannot write the image " + output + ": " + reason;
        return false;
    }
    return true;
}

}  // namespace tms7
