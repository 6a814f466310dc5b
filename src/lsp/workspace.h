// The workspace: its folders, each with its project file (tms7.toml) when
// it has one, and the sources found in them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lsp/project_config.h"

namespace tms7::lsp {

// The workspace's sources are found up to these bounds.
inline constexpr std::size_t MAX_WORKSPACE_SOURCES = 500;
inline constexpr std::size_t MAX_SCAN_ENTRIES = 20000;  // directory entries looked at per folder
inline constexpr int MAX_SCAN_DEPTH = 8;

struct WorkspaceFolder {
    std::string uri;
    std::string path;  // absolute, normal
    bool has_config = false;
    ProjectConfig config;
    std::vector<ConfigError> config_errors;
    std::string config_path() const { return path == "/" ? "/tms7.toml" : path + "/" + PROJECT_FILE; }
};

// True for a name with a source's extension (.zsx or .s12, in any case).
bool is_source_name(const std::string& path);

class Workspace {
public:
    void add_folder(const std::string& uri, const std::string& path);
    void remove_folder(const std::string& path);
    const std::vector<WorkspaceFolder>& folders() const { return folders_; }
    // The folder holding `path`, or that is `path` (the innermost), null for none.
    const WorkspaceFolder* folder_of(const std::string& path) const;
    WorkspaceFolder* folder_with_config(const std::string& config_path);
    // The folder names in `path` are relative to: its workspace folder's
    // root, else the file's own folder.
    std::string base_dir_of(const std::string& path) const;
    // The include folders for a source at `path`: the project's (absolute),
    // then those of TMS7INC.
    std::vector<std::string> include_dirs_of(const std::string& path) const;
    // Reads a folder's project file from `text`, or from disk when null.
    void load_config(WorkspaceFolder& folder, const std::string* text);
    // The sources that are candidates for roots: every project's modules,
    // and in folders without modules every source found (bounded).
    std::vector<std::string> sources() const;
    // True when `path` is one of a project's modules.
    bool is_module(const std::string& path) const;
    std::string tms7inc;  // the environment's TMS7INC, folders separated by ':'

private:
    std::vector<WorkspaceFolder> folders_;
};

}  // namespace tms7::lsp
