// A readable dump of an object file: one line per record with its offset, tag
// and decoded fields, the check word of every module verified, and a plain
// note where the bytes stop making sense.
#pragma once

#include <string>
#include <string_view>

namespace tms7 {

// Appends the dump of `bytes` to `out`: every record that can be decoded, then
// the verdict of the object reader that tms7link uses ("OK: n module(s)", or
// "BAD: " and the first damage as the linker reports it). Returns 0 for a
// well-formed file, 2 otherwise. Safe on any input.
int dump_object(std::string_view bytes, std::string& out);

}  // namespace tms7
