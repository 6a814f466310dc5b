// tms7/projectCommands: the project's [commands] for the workspace folder
// holding a file or folder, so that an editor's build tasks run what the
// project file says without reading it a second way.
#include "lsp/server.h"

namespace tms7::lsp {
namespace {

json project_commands(Session& session, const json& params) {
    if (!params.is_object() || !params.contains("uri") || !params["uri"].is_string()) {
        throw RpcError{rpc::INVALID_PARAMS, "tms7/projectCommands needs a uri"};
    }
    std::optional<std::string> path = path_of_uri(params["uri"].get<std::string>());
    if (!path) throw RpcError{rpc::INVALID_PARAMS, "not a file: URI"};
    const WorkspaceFolder* folder = session.workspace().folder_of(normal_path(*path));
    if (folder == nullptr) return nullptr;
    json commands = json::object();
    const ProjectConfig& c = folder->config;
    if (!c.assemble_command.empty()) commands["assemble"] = c.assemble_command;
    if (!c.link_command.empty()) commands["link"] = c.link_command;
    if (!c.simulate_command.empty()) commands["simulate"] = c.simulate_command;
    return {{"folder", folder->uri}, {"hasProjectFile", folder->has_config}, {"commands", commands}};
}

}  // namespace

void register_project_commands(Registry& registry) {
    registry.request("tms7/projectCommands", project_commands);
}

}  // namespace tms7::lsp
