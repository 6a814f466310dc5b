/*
 * Answers which folder a path belongs to, and derives from that its base directory, include
 * directories and module status. Each folder's project file is parsed when the folder is added or
 * load_config is called, while sources() reads the directories again on every call. Lookups
 * compare path strings, so paths must come in normal form. Returned folder pointers point into the
 * vector and do not outlast adding or removing a folder.
 */
#include "lsp/workspace.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "lsp/documents.h"

namespace tms7::lsp {
namespace {

bool inside(const std::string& path, const std::string& folder) {
    // The root already ends in a slash, so the general test, which looks for one just after the
    // folder's name, would fail for it.
    if (folder == "/") return !path.empty() && path[0] == '/';
    // The slash test keeps /work/app2 out of /work/app. A folder is not inside itself.
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

std::string joined(const std::string& folder, const std::string& name) {
    if (!name.empty() && name[0] == '/') return normal_path(name);
    return normal_path(folder + "/" + name);
}

// Lists a directory's files first, then descends. entries and out are shared by the whole
// recursion, so their bounds hold for the tree and not per directory.
void scan(const std::filesystem::path& dir, int depth, std::vector<std::string>& out, std::size_t& entries) {
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, std::filesystem::directory_options::skip_permission_denied, ec);
    if (ec) return;
    std::vector<std::filesystem::path> subdirs;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec || ++entries > MAX_SCAN_ENTRIES || out.size() >= MAX_WORKSPACE_SOURCES) return;
        const std::filesystem::path& p = it->path();
        std::string name = p.filename().string();
        // Leaves out hidden files and whole hidden directories such as .git.
        if (name.empty() || name[0] == '.') continue;
        if (it->is_symlink(ec)) continue;  // no loops through links
        if (it->is_directory(ec)) {
            subdirs.push_back(p);
        } else if (it->is_regular_file(ec) && is_source_name(name)) {
            out.push_back(normal_path(p.string()));
        }
    }
    if (depth >= MAX_SCAN_DEPTH) return;
    // Directory iteration has no defined order; sorting fixes the order of descent, which matters
    // when a bound cuts the scan short.
    std::sort(subdirs.begin(), subdirs.end());
    for (const auto& sub : subdirs) scan(sub, depth + 1, out, entries);
}

}  // namespace

bool is_source_name(const std::string& path) {
    std::size_t dot = path.rfind('.');
    std::size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a directory: /lib.s12/readme has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext == "zsx" || ext == "s12";
}

void Workspace::add_folder(const std::string& uri, const std::string& path) {
    // Adding a known folder again replaces its entry, with the new uri and a freshly read
    // configuration.
    remove_folder(path);
    WorkspaceFolder folder;
    folder.uri = uri;
    folder.path = normal_path(path);
    load_config(folder, nullptr);
    folders_.push_back(std::move(folder));
}

void Workspace::remove_folder(const std::string& path) {
    std::string normal = normal_path(path);
    std::erase_if(folders_, [&](const WorkspaceFolder& f) { return f.path == normal; });
}

const WorkspaceFolder* Workspace::folder_of(const std::string& path) const {
    const WorkspaceFolder* best = nullptr;
    for (const WorkspaceFolder& f : folders_) {
        // The longest matching path is the innermost folder: for /w/lib/a.s12, /w/lib wins over
        // /w.
        if ((path == f.path || inside(path, f.path)) && (best == nullptr || f.path.size() > best->path.size())) best = &f;
    }
    return best;
}

WorkspaceFolder* Workspace::folder_with_config(const std::string& config_path) {
    for (WorkspaceFolder& f : folders_) {
        if (f.config_path() == config_path) return &f;
    }
    return nullptr;
}

std::string Workspace::base_dir_of(const std::string& path) const {
    if (const WorkspaceFolder* f = folder_of(path)) return f->path;
    std::size_t slash = path.rfind('/');
    // A file directly under the root, such as /a.s12, gives "/" rather than an empty string.
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

std::vector<std::string> Workspace::include_dirs_of(const std::string& path) const {
    std::vector<std::string> dirs;
    std::string base = base_dir_of(path);
    if (const WorkspaceFolder* f = folder_of(path)) {
        for (const std::string& dir : f->config.include_dirs) dirs.push_back(joined(base, dir));
    }
    std::size_t at = 0;
    while (at < tms7inc.size()) {
        std::size_t end = tms7inc.find(':', at);
        if (end == std::string::npos) end = tms7inc.size();
        // Empty entries are dropped, so "a::b" gives two directories. Relative ones are resolved
        // against the same base as the project's.
        if (end > at) dirs.push_back(joined(base, tms7inc.substr(at, end - at)));
        at = end + 1;
    }
    return dirs;
}

void Workspace::load_config(WorkspaceFolder& folder, const std::string* text) {
    // Cleared first, so each early return below leaves a default configuration instead of the
    // previous one.
    folder.config = ProjectConfig{};
    folder.config_errors.clear();
    std::string disk;
    if (text == nullptr) {
        std::error_code ec;
        auto size = std::filesystem::file_size(folder.config_path(), ec);
        // A missing project file is not an error: has_config becomes false and no message is
        // added.
        folder.has_config = !ec;
        if (ec) return;
        if (size > (std::uintmax_t{1} << 20)) {
            folder.config_errors.push_back({1, 1, "the project file is larger than 1 MiB"});
            return;
        }
        std::ifstream in(folder.config_path(), std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        disk = buffer.str();
        // text now points at disk, which is why disk is declared outside this block: it must live
        // until the parse below.
        text = &disk;
    }
    folder.has_config = true;
    folder.config = parse_project_config(*text, folder.config_errors);
}

std::vector<std::string> Workspace::sources() const {
    std::vector<std::string> out;
    for (const WorkspaceFolder& f : folders_) {
        // A list of modules replaces the scan for that folder; other files in it are not reported.
        if (!f.config.modules.empty()) {
            for (const std::string& m : f.config.modules) {
                if (out.size() < MAX_WORKSPACE_SOURCES) out.push_back(joined(f.path, m));
            }
            continue;
        }
        // The entry count starts again for each folder, but the bound on sources covers out as a
        // whole.
        std::size_t entries = 0;
        scan(f.path, 0, out, entries);
    }
    // Nested folders or repeated modules can yield a path twice; unique removes only neighbours,
    // hence the sort.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

bool Workspace::is_module(const std::string& path) const {
    const WorkspaceFolder* f = folder_of(path);
    if (f == nullptr) return false;
    for (const std::string& m : f->config.modules) {
        // Module names are resolved exactly as in sources(), so a path taken from there compares
        // equal.
        if (joined(f->path, m) == path) return true;
    }
    return false;
}

}  // namespace tms7::lsp
