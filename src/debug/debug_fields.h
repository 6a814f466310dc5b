// What the module and the linked debug files share: the words of their enum
// fields, the records they both have (include, call) and their field names.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "debug/debug_info.h"
#include "debug/debug_text.h"

namespace tms7 {

// Indexed by the enums' values.
inline const std::vector<std::string_view> SEGMENT_TYPE_WORDS = {"RSEG", "STACK", "COMMON"};
inline const std::vector<std::string_view> SYMBOL_KIND_WORDS = {"label", "EQU", "SET", "DEFINE", "macro", "EXTERN"};
inline const std::vector<std::string_view> SCOPE_WORDS = {"local", "public", "extern"};
inline const std::vector<std::string_view> KIND_WORDS = {"code", "data"};

inline const std::vector<std::string_view> INCLUDE_FIELDS = {"file", "from file", "line"};
inline const std::vector<std::string_view> CALL_FIELDS = {"number", "parent", "file", "line", "column", "macro",
                                                          "definition file", "definition line"};

void write_include(DebugTextWriter& w, const DebugInclude& include);
void write_call(DebugTextWriter& w, std::size_t number, const DebugCall& call);

// `path` with the extension of its last component replaced by `extension`
// (added when it has none).
std::string replaced_extension(std::string_view path, std::string_view extension);

}  // namespace tms7
