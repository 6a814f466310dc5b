// tms7link: links object files into a ROM image, a map and a debug file.
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/diagnostics.h"
#include "common/files.h"
#include "common/printable.h"
#include "link/link.h"
#include "link/link_options.h"

namespace {

// Reads every object named on the command line, links them in memory with run_link, and writes the
// outputs only when nothing has gone wrong before. Problems with the objects are gathered so that
// one run reports them all, while later stages stop at the first failure. The order matters:
// read_object may lengthen a name in the options, and outputs_are_safe later compares the output
// names with those final names. Messages go to standard error, and each failure exits with 2.
void print(const tms7::Diagnostic& diagnostic) { std::cerr << tms7::format_diagnostic("tms7link", diagnostic); }

void error(std::string text) { print({tms7::Severity::error, {}, std::move(text)}); }

// A name without an extension that names no file means NAME.r12, as the
// assembler's own default extension.
bool read_object(std::string& path, std::string& bytes, std::string& reason) {
    if (tms7::read_whole_file(path, bytes, reason)) return true;
    // Without a slash, find_last_of gives npos, and adding 1 wraps to 0, so the whole path is
    // taken. Looking at the last component alone keeps the dots of "../main" from counting as an
    // extension.
    std::string name = path.substr(path.find_last_of('/') + 1);
    std::error_code code;
    // A file that exists but cannot be read keeps its own error instead of being replaced by a
    // neighbour with the extension. The error_code form of exists does not throw.
    if (path == "-" || name.find('.') != std::string::npos || std::filesystem::exists(path, code)) return false;
    // The second attempt has its own reason, so the caller reports the failure of the name as it
    // was typed.
    std::string other_reason;
    if (!tms7::read_whole_file(path + ".r12", bytes, other_reason)) return false;
    path += ".r12";
    return true;
}

// An output that would replace an input or another output is refused.
bool outputs_are_safe(const tms7::LinkOptions& options, const std::string& output, const std::string& debug_output) {
    std::vector<std::pair<std::string, const char*>> outputs{{output, "image"}};
    if (!options.map.empty()) outputs.push_back({options.map, "map"});
    if (!debug_output.empty()) outputs.push_back({debug_output, "debug file"});
    for (const auto& [path, what] : outputs) {
        if (path == "-") continue;
        for (const std::string& object : options.objects) {
            if (object != "-" && tms7::same_file(path, object)) {
                error("the " + std::string(what) + " " + tms7::printable_name(path) + " would overwrite the input " +
                      tms7::printable_name(object));
                return false;
            }
        }
    }
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        for (std::size_t j = i + 1; j < outputs.size(); ++j) {
            const std::string& a = outputs[i].first;
            const std::string& b = outputs[j].first;
            // Two outputs both named "-" clash, but "-" beside a real file does not; same_file is
            // asked only about real names.
            const bool both_standard = a == "-" && b == "-";
            if (both_standard || (a != "-" && b != "-" && tms7::same_file(a, b))) {
                error("the " + std::string(outputs[i].second) + " and the " + outputs[j].second +
                      " are the same file " + tms7::printable_name(a));
                return false;
            }
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    tms7::LinkOptions options;
    std::string reason;
    auto read_option_file = [](const std::string& path, std::string& text, std::string& reason) {
        return tms7::read_whole_file(path, text, reason);
    };
    if (!tms7::parse_link_arguments(arguments, read_option_file, options, reason)) {
        std::cerr << tms7::link_usage_error(reason);
        return 2;
    }
    if (options.help) {
        std::cout << tms7::link_usage();
        return std::cout.flush() ? 0 : 2;
    }
    if (options.version) {
        std::cout << tms7::link_version_line();
        return std::cout.flush() ? 0 : 2;
    }
    std::size_t from_standard_input = 0;
    // Counted before any reading, because the first read would use up the input and leave nothing
    // for the second.
    for (const std::string& path : options.objects) from_standard_input += path == "-" ? 1 : 0;
    if (from_standard_input > 1) {
        std::string count = from_standard_input == 2 ? "twice" : std::to_string(from_standard_input) + " times";
        error("standard input (-) is named " + count + ": it can be read only once");
        return 2;
    }
    // Every object is read once: a file named twice, under any spelling,
    // would only give every public of its modules twice.
    std::vector<tms7::LinkInput> inputs;
    std::map<tms7::FileIdentity, std::string> named;
    bool refused = false;
    // Taken by reference so that "main" read as "main.r12" is also changed in the options, where
    // the check for overwriting looks.
    for (std::string& path : options.objects) {
        tms7::LinkInput input{path, {}};
        const bool read = read_object(path, input.bytes, reason);
        if (!read) {
            error("cannot read " + tms7::printable_name(path) + ": " + reason);
            refused = true;
        }
        // An object that could not be read has no identity and is left out of the duplicate check.
        std::optional<tms7::FileIdentity> identity = read ? tms7::file_identity(path) : std::nullopt;
        if (identity) {
            // try_emplace keeps the earlier entry, so for a.r12 ./a.r12 the message about the
            // second can name the first spelling.
            auto [it, fresh] = named.try_emplace(*identity, path);
            if (!fresh) {
                error(tms7::printable_name(path) + " is given twice" +
                                     (it->second == path ? "" : " (first as " + tms7::printable_name(it->second) + ")") +
                                     ": name each object once");
                refused = true;
            }
        }
        // Set again because read_object may have added the extension after input was built.
        input.path = path;
        inputs.push_back(std::move(input));
    }
    if (refused) return 2;

    tms7::LinkResult result = tms7::run_link(std::move(inputs), options);
    // Printed before the error check, so warnings appear on a successful link too.
    for (const tms7::Diagnostic& m : result.diagnostics.messages) print(m);
    if (result.diagnostics.has_errors()) return 2;

    // The default image name depends on which module is the first program module.
    const std::string& output = result.output;
    // Checked only now, since the image and debug names come from the link result, but still
    // before anything is written.
    if (!outputs_are_safe(options, output, result.debug_output)) return 2;
    if (!tms7::write_link_outputs(output, options.map, result, reason)) {
        error(reason);
        return 2;
    }
    return 0;
}
