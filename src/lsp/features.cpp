// The one list of the server's features. A feature lives in a file of its
// own with one function that registers its handlers and the capability it
// announces; add the call here and nothing else.
#include "lsp/server.h"

namespace tms7::lsp {

void register_document_sync(Registry& registry);
void register_navigation(Registry& registry);
void register_hover(Registry& registry);
void register_completion(Registry& registry);
void register_signature_help(Registry& registry);
void register_tokens_and_folding(Registry& registry);
void register_formatting(Registry& registry);
void register_project_commands(Registry& registry);

void register_features(Registry& registry) {
    register_document_sync(registry);
    register_navigation(registry);
    register_hover(registry);
    register_completion(registry);
    register_signature_help(registry);
    register_tokens_and_folding(registry);
    register_formatting(registry);
    register_project_commands(registry);
}

}  // namespace tms7::lsp
