// tms7link: links object files into a ROM image and a map.
#include <sys/stat.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/files.h"
#include "common/printable.h"
#include "link/link.h"
#include "link/link_options.h"

namespace {

void message(const char* kind, const std::string& text) { std::cerr << "tms7link: " << kind << ": " << text << "\n"; }

// A name without an extension that names no file means NAME.r12, as the
// assembler's own default extension.
bool read_object(std::string& path, std::string& bytes, std::string& reason) {
    if (tms7::read_whole_file(path, bytes, reason)) return true;
    std::string name = path.substr(path.find_last_of('/') + 1);
    std::error_code error;
    if (path == "-" || name.find('.') != std::string::npos || std::filesystem::exists(path, error)) return false;
    std::string other_reason;
    if (!tms7::read_whole_file(path + ".r12", bytes, other_reason)) return false;
    path += ".r12";
    return true;
}

// Which file a name stands for, by device and inode ("-": standard input);
// false when it cannot be told.
bool file_identity(const std::string& path, std::pair<dev_t, ino_t>& identity) {
    struct stat info {};
    if ((path == "-" ? ::fstat(0, &info) : ::stat(path.c_str(), &info)) != 0) return false;
    identity = {info.st_dev, info.st_ino};
    return true;
}

// Also for names of files that do not exist yet ("x.hex" and "./x.hex").
bool same_file(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    if (a == b) return true;
    std::error_code error;
    if (fs::equivalent(a, b, error) && !error) return true;
    auto normal = [&error](const std::string& path) {
        fs::path absolute = fs::absolute(path, error);
        return error ? fs::path() : fs::weakly_canonical(absolute, error);
    };
    fs::path pa = normal(a);
    if (error) return false;
    fs::path pb = normal(b);
    return !error && pa == pb;
}

// An output that would replace an input or the other output is refused.
bool outputs_are_safe(const tms7::LinkOptions& options, const std::string& output) {
    std::vector<std::pair<std::string, const char*>> outputs{{output, "image"}};
    if (!options.map.empty() && options.map != "-") outputs.push_back({options.map, "map"});
    for (const auto& [path, what] : outputs) {
        for (const std::string& object : options.objects) {
            if (object != "-" && same_file(path, object)) {
                message("error", "the " + std::string(what) + " " + tms7::printable_name(path) +
                                       " would overwrite the input " + tms7::printable_name(object));
                return false;
            }
        }
    }
    if ((output == "-" && options.map == "-") || (outputs.size() == 2 && same_file(outputs[0].first, outputs[1].first))) {
        message("error", "the image and the map are the same file " + tms7::printable_name(output));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    tms7::LinkOptions options;
    std::string error;
    auto read_option_file = [](const std::string& path, std::string& text, std::string& reason) {
        return tms7::read_whole_file(path, text, reason);
    };
    if (!tms7::parse_link_arguments(arguments, read_option_file, options, error)) {
        message("error", error);
        return 2;
    }
    if (options.help) {
        std::cout << tms7::link_usage();
        return std::cout.flush() ? 0 : 2;
    }
    if (options.version) {
        std::cout << tms7::link_version_line() << "\n";
        return std::cout.flush() ? 0 : 2;
    }
    std::size_t from_standard_input = 0;
    for (const std::string& path : options.objects) from_standard_input += path == "-" ? 1 : 0;
    if (from_standard_input > 1) {
        std::string count = from_standard_input == 2 ? "twice" : std::to_string(from_standard_input) + " times";
        message("error", "standard input (-) is named " + count + ": it can be read only once");
        return 2;
    }
    // Every object is read once: a file named twice, under any spelling,
    // would only give every public of its modules twice.
    std::vector<tms7::LinkInput> inputs;
    std::map<std::pair<dev_t, ino_t>, std::string> named;
    bool refused = false;
    for (std::string& path : options.objects) {
        tms7::LinkInput input{path, {}};
        std::string reason;
        const bool read = read_object(path, input.bytes, reason);
        if (!read) {
            message("error", "cannot read " + tms7::printable_name(path) + ": " + reason);
            refused = true;
        }
        std::pair<dev_t, ino_t> identity;
        if (read && file_identity(path, identity)) {
            auto [it, fresh] = named.try_emplace(identity, path);
            if (!fresh) {
                message("error", tms7::printable_name(path) + " is given twice" +
                                     (it->second == path ? "" : " (first as " + tms7::printable_name(it->second) + ")") +
                                     ": name each object once");
                refused = true;
            }
        }
        input.path = path;
        inputs.push_back(std::move(input));
    }
    if (refused) return 2;

    tms7::LinkResult result = tms7::run_link(std::move(inputs), options);
    for (const tms7::LinkMessage& m : result.diagnostics.messages) message(m.error ? "error" : "warning", m.text);
    if (result.diagnostics.has_errors()) return 2;

    // The default image name depends on which module is the first program module.
    const std::string& output = result.output;
    if (!outputs_are_safe(options, output)) return 2;
    if (!tms7::write_link_outputs(output, options.map, result, error)) {
        message("error", error);
        return 2;
    }
    return 0;
}
