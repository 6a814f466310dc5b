#include "lsp/analysis.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "driver/driver.h"
#include "lsp/documents.h"
#include "platform/ascii_names.h"
#include "platform/buffer_input.h"
#include "platform/host_paths.h"

namespace tms7::lsp {
namespace {

// The name the command tail gives a source whose path relative to the base
// folder cannot stand in a field (too long, a blank or comma in it, no
// extension); the file system maps it to the source.
constexpr char SOURCE_ALIAS[] = "~tms7lsp~.zsx";
constexpr char OBJECT_NAME[] = "~tms7lsp~.r12";
constexpr std::size_t FIELD_LIMIT = 58;

class MemoryOutputText : public Output {
public:
    explicit MemoryOutputText(std::string& target) : target_(target) {}
    void write(std::string_view text) override {
        if (target_.size() + text.size() > MAX_ANALYSED_FILE * 4) {
            set_failure(ENOSPC);
            return;
        }
        target_.append(text);
    }
    bool close(int& error) override {
        error = this->error();
        return error == 0;
    }

private:
    std::string& target_;
};

// The console of an analysis: what it prints is dropped, and it is never asked anything.
class SilentConsole : public Console {
public:
    void write(std::string_view) override {}
    void flush() override {}
    bool read_line(std::string&) override { return false; }
    void write_error(std::string_view) override {}
};

class FixedClock : public Clock {
public:
    DateTime now() override { return DateTime{}; }
};

class Sink : public DiagnosticSink {
public:
    explicit Sink(std::vector<AssemblerDiagnostic>& out) : out_(out) {}
    void receive(const AssemblerDiagnostic& d) override {
        if (out_.size() < 10000) out_.push_back(d);
    }

private:
    std::vector<AssemblerDiagnostic>& out_;
};

bool read_disk_file(const std::string& path, std::string& text, int& error) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        error = errno;
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        error = EISDIR;
        return false;
    }
    // A device or a pipe could block the server or never end.
    if (!S_ISREG(info.st_mode)) {
        error = EINVAL;
        return false;
    }
    if (static_cast<std::uint64_t>(info.st_size) > MAX_ANALYSED_FILE) {
        error = EFBIG;
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = errno != 0 ? errno : EACCES;
        return false;
    }
    std::string data(static_cast<std::size_t>(info.st_size), '\0');
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    data.resize(static_cast<std::size_t>(in.gcount()));
    text = std::move(data);
    return true;
}

class AnalysisFiles : public FileSystem {
public:
    AnalysisFiles(const AnalysisRequest& request, Analysis& analysis) : request_(request), analysis_(analysis) {}

    std::unique_ptr<TextInput> open_input(const std::string& name, int& error) override {
        error = 0;
        if (outputs_.count(name) != 0) {
            error = EBUSY;
            return nullptr;
        }
        std::string path = resolve(name);
        std::string text;
        if (const std::string* open = open_text(path)) {
            if (open->size() > MAX_ANALYSED_FILE) {
                error = EFBIG;
                return nullptr;
            }
            text = *open;
        } else if (!read_disk_file(path, text, error)) {
            if (error == ENOENT && analysis_.missing.size() < 1000) analysis_.missing.push_back(path);
            return nullptr;
        }
        auto& stored = analysis_.files[path];
        if (stored.empty()) stored = text;
        return std::make_unique<BufferInput>(std::move(text));
    }

    std::unique_ptr<Output> create_output(const std::string& name, int& error) override {
        error = 0;
        outputs_.insert(name);
        std::string& target = name == OBJECT_NAME ? analysis_.object : scratch_[name];
        target.clear();
        return std::make_unique<MemoryOutputText>(target);
    }

    // The object stays in memory: its name is not looked for on disk.
    std::string host_path_of(const std::string& name) override {
        return name == OBJECT_NAME ? request_.base_dir + "/" + OBJECT_NAME : resolve(name);
    }

    bool write_whole_file(const std::string& name, std::string_view bytes, std::string& reason) override {
        if (bytes.size() > MAX_ANALYSED_FILE) {
            reason = "too large";
            return false;
        }
        scratch_[name] = std::string(bytes);
        return true;
    }

    void reserve_output(const std::string& name) override { outputs_.insert(name); }

private:
    const std::string* open_text(const std::string& path) const {
        auto found = request_.open_texts.find(path);
        return found == request_.open_texts.end() ? nullptr : found->second;
    }

    // The absolute path `name` designates: relative to the base folder, a
    // backslash a separator, matched on disk as the host platform does; an
    // open document found by its exact path first, then without regard to case.
    std::string resolve(const std::string& name) {
        if (name == SOURCE_ALIAS) return request_.root;
        auto cached = resolved_.find(name);
        if (cached != resolved_.end()) return cached->second;
        std::string path = host_path(name);
        if (path.empty() || path[0] != '/') path = request_.base_dir + "/" + path;
        path = normal_path(path);
        std::string result = path;
        if (open_text(path) == nullptr) {
            std::string found;
            if (resolve_path(path, false, found)) {
                result = normal_path(found);
            } else {
                for (const auto& [open_path, text] : request_.open_texts) {
                    if (same_name_ignoring_case(open_path, path)) {
                        result = open_path;
                        break;
                    }
                }
            }
        }
        if (resolved_.size() < 10000) resolved_[name] = result;
        return result;
    }

    const AnalysisRequest& request_;
    Analysis& analysis_;
    std::set<std::string> outputs_;
    std::map<std::string, std::string> scratch_;  // outputs other than the object: dropped
    std::map<std::string, std::string> resolved_;
};

bool fits_in_field(const std::string& name) {
    if (name.empty() || name.size() > FIELD_LIMIT) return false;
    if (name.find_first_of(" ,\t;=") != std::string::npos) return false;
    std::size_t slash = name.rfind('/');
    std::size_t dot = name.rfind('.');
    // Without an extension the assembler would add one.
    return dot != std::string::npos && (slash == std::string::npos || dot > slash) && dot + 1 < name.size();
}

}  // namespace

const std::string* Analysis::text_of(const std::string& path) const {
    auto found = files.find(path);
    return found == files.end() ? nullptr : &found->second;
}

std::uint32_t Analysis::fact_file_index(const std::string& path) const {
    for (std::size_t i = 0; i < facts.files.size(); ++i) {
        if (facts.files[i].path == path) return static_cast<std::uint32_t>(i);
    }
    return FACT_NONE;
}

std::string analysis_command_tail(const std::string& source_name) {
    return (fits_in_field(source_name) ? source_name : std::string(SOURCE_ALIAS)) + ",," + OBJECT_NAME;
}

Analysis analyse(const AnalysisRequest& request) {
    Analysis analysis;
    analysis.root = request.root;
    analysis.base_dir = request.base_dir;
    std::string name = request.root;
    std::string prefix = request.base_dir == "/" ? "/" : request.base_dir + "/";
    if (name.compare(0, prefix.size(), prefix) == 0) name.erase(0, prefix.size());
    // A name that the DOS-style matching might send to another file is not
    // given: only the root itself must be found.
    if (!fits_in_field(name) || host_path(name) != name) name = SOURCE_ALIAS;

    SilentConsole console;
    AnalysisFiles files(request, analysis);
    FixedClock clock;
    Sink sink(analysis.diagnostics);
    Platform platform{console, files, clock, analysis_command_tail(name)};
    // Makes every file known by its host path, which the diagnostics then carry.
    platform.options.gnu_errors = true;
    platform.options.quiet = true;
    platform.options.never_prompt = true;
    platform.options.include_dirs = request.include_dirs;
    platform.diagnostic_sink = &sink;
    platform.facts = &analysis.facts;
    try {
        analysis.exit_code = run_assembler(platform, request.max_expansion_lines);
    } catch (const std::exception& e) {
        AssemblerDiagnostic d;
        d.kind = AssemblerDiagnostic::Kind::fatal;
        d.text = e.what();
        analysis.diagnostics.push_back(d);
        analysis.exit_code = 2;
    }
    return analysis;
}

}  // namespace tms7::lsp
