// Whole-file input and all-or-nothing output for the tools: a file is read in
// one piece, and an output file appears under its real name only once it has
// been written completely.
#pragma once

#include <string>
#include <string_view>

namespace tms7 {

// Reads the whole file `path` into `bytes`. "-" reads standard input. On
// failure returns false with the reason ("No such file or directory", "is a
// directory", ...) in `reason`. Files larger than `limit` bytes are refused.
bool read_whole_file(const std::string& path, std::string& bytes, std::string& reason,
                     std::size_t limit = std::size_t{256} << 20);

// Writes `bytes` to `path` through a temporary file in the same directory that
// is renamed over `path` only when everything was written and flushed; "-"
// writes to standard output. On failure nothing is left under either name and
// the reason is in `reason`.
bool write_file_atomically(const std::string& path, std::string_view bytes, std::string& reason);

}  // namespace tms7
