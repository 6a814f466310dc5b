// Document and workspace notifications: open, change (full and
// incremental), close, save, files changed on disk, workspace folders.
#include "lsp/server.h"

namespace tms7::lsp {

void register_document_sync(Registry& registry) {
    // The params are ignored: the arrival of the notification alone makes the session call
    // run_due.
    registry.notification("initialized", [](Session& s, const json&) { s.run_due(false); });
    registry.notification("textDocument/didOpen", [](Session& s, const json& p) { s.did_open(p); });
    registry.notification("textDocument/didChange", [](Session& s, const json& p) { s.did_change(p); });
    registry.notification("textDocument/didClose", [](Session& s, const json& p) { s.did_close(p); });
    registry.notification("textDocument/didSave", [](Session& s, const json& p) { s.did_save(p); });
    registry.notification("workspace/didChangeWatchedFiles",
                          [](Session& s, const json& p) { s.watched_files_changed(p); });
    registry.notification("workspace/didChangeWorkspaceFolders", [](Session& s, const json& p) { s.folders_changed(p); });
    registry.capability([](json& caps, const Session&) {
        // A change value of 2 is the protocol's incremental sync, so one didChange may carry
        // ranged edits as well as whole texts. With includeText false the client is told to leave
        // the text out of didSave.
        caps["textDocumentSync"] = {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}};
        // changeNotifications is what asks the client to send the didChangeWorkspaceFolders
        // registered above, so the two belong together.
        caps["workspace"] = {{"workspaceFolders", {{"supported", true}, {"changeNotifications", true}}}};
    });
}

}  // namespace tms7::lsp
