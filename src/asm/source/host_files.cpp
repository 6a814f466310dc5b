/*
 * Opens include files by trying candidate paths, and turns the host paths of the run's files into
 * a make rule. Host paths reach the rule through shared state: note_opened_file stores them in the
 * OpenFile record and, for inputs, in as.source.files_read, which write_dependencies reads. The
 * rule is therefore complete only when written after the last input has been opened.
 */
#include "source/host_files.h"

#include "assembler.h"

namespace tms7 {

namespace {

// A name that the include folders cannot be put in front of.
bool is_absolute(const std::string& name) {
    if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return true;
    // A drive prefix alone is enough: "c:defs" counts as absolute although no slash follows the
    // colon.
    return name.size() >= 2 && name[1] == ':';  // a DOS drive
}

// A file name as make reads it in a rule.
std::string make_escaped(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (c == ' ' || c == '#' || c == '\t') out += '\\';
        if (c == '$') out += '$';
        out += c;
    }
    return out;
}

}  // namespace

void note_opened_file(Assembler& as, OpenFile& file, FileMode mode) {
    const RunOptions& options = as.platform.options;
    // Host paths are looked up only when one of these options needs them; otherwise host_path
    // keeps its earlier value.
    if (!options.gnu_errors && options.deps_file.empty() && !options.debug_info) return;
    file.host_path = as.platform.files.host_path_of(file.name);
    SourceState& s = as.source;
    // The set rejects repeats and the vector keeps the order of first opening, so a file included
    // twice is listed once.
    if (mode == FileMode::input && !options.deps_file.empty() && s.files_read_set.insert(file.host_path).second) {
        s.files_read.push_back(file.host_path);
    }
}

int open_include_file(Assembler& as, OpenFile& file, const std::string& name) {
    bool is_console = false;
    auto attempt = [&](const std::string& path, const char* extension, bool report) {
        return open_file_with_default(as, file, path, extension, FileMode::input, report, is_console);
    };
    // A failure is reported by opening again with the report; "No such
    // file" follows.
    auto report_failure = [&] { return attempt(name, "s12", true); };
    if (attempt(name, "zsx", false) == 0) return 0;
    if (attempt(name, "s12", false) == 0) return 0;
    const std::vector<std::string>& folders = as.platform.options.include_dirs;
    if (!is_absolute(name)) {
        for (const std::string& folder : folders) {
            if (folder.empty()) continue;
            std::string prefix = folder;
            if (prefix.back() != '/') prefix += '/';
            for (const char* extension : {"zsx", "s12"}) {
                if (attempt(prefix + name, extension, false) != 0) continue;
                // Cuts the folder off again: for folder "inc" and name "defs" the first four
                // characters, "inc/", go.
                file.name.erase(0, prefix.size());
                return 0;
            }
        }
    }
    return report_failure();
}

std::string dependency_rule(const std::vector<std::string>& targets, const std::vector<std::string>& prerequisites) {
    std::string out;
    // Without targets the main rule is left out, but the empty rules below are still written.
    if (!targets.empty()) {
        for (std::size_t i = 0; i < targets.size(); ++i) {
            if (i > 0) out += ' ';
            out += make_escaped(targets[i]);
        }
        out += ':';
        for (std::size_t i = 0; i < prerequisites.size(); ++i) {
            out += i == 0 ? " " : " \\\n ";
            out += make_escaped(prerequisites[i]);
        }
        out += '\n';
    }
    for (std::size_t i = 1; i < prerequisites.size(); ++i) out += '\n' + make_escaped(prerequisites[i]) + ":\n";
    return out;
}

void write_dependencies(Assembler& as) {
    const std::string& deps_file = as.platform.options.deps_file;
    if (deps_file.empty()) return;
    std::vector<std::string> targets;
    // An output with no recorded host path was not noted as opened and does not become a target.
    for (const OpenFile* output : {&as.source.object_file, &as.source.list_file}) {
        if (!output->host_path.empty()) targets.push_back(output->host_path);
    }
    std::string text = dependency_rule(targets, as.source.files_read);
    std::string reason;
    if (!as.platform.files.write_whole_file(deps_file, text, reason)) {
        throw FatalError("Could not write \"" + deps_file + "\": " + reason);
    }
}

}  // namespace tms7
