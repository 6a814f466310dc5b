// The one list of the server's features. A feature lives in a file of its
// own with one function that registers its handlers and the capability it
// announces; add the call here and nothing else.
#include "lsp/server.h"

namespace tms7::lsp {

void register_document_sync(Registry& registry);
void register_navigation(Registry& registry);

void register_features(Registry& registry) {
    register_document_sync(registry);
    register_navigation(registry);
}

}  // namespace tms7::lsp
