// A readable dump of an object file: one line per record with its offset, tag
// and decoded fields, the check word of every module verified, and a plain
// note where the bytes stop making sense.
#pragma once

#include <string>
#include <string_view>

namespace tms7 {

// Appends the dump of `bytes` to `out`. Returns 0 for a well-formed file with
// correct check words, 2 otherwise (truncation, unknown tag, bad check word,
// missing end byte or bytes after it). Safe on any input.
int dump_object(std::string_view bytes, std::string& out);

}  // namespace tms7
