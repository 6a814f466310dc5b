// File names as the tools' messages show them: a name is whatever bytes the
// user gave, so control bytes (which would move the cursor or change colours
// on a terminal) and bytes that are no UTF-8 are written as \xNN, and a very
// long name is cut in the middle.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tms7 {

// Names up to this many bytes are shown whole.
inline constexpr std::size_t PRINTABLE_NAME_LIMIT = 200;

// `name` with C0 and C1 control characters, DEL and invalid UTF-8 as \xNN
// (one escape a byte); a name longer than PRINTABLE_NAME_LIMIT bytes keeps
// its first 120 and last 80 bytes (whole characters) with "..." between.
std::string printable_name(std::string_view name);

}  // namespace tms7
