// Whole-file input and all-or-nothing output for the tools: a file is read in
// one piece, and an output file appears under its real name only once it has
// been written completely.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>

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

// Whether two names stand for one file: the same file on disk (links
// included), or, for files that do not exist yet, the same absolute name
// ("x.hex" and "./x.hex").
bool same_file(const std::string& a, const std::string& b);

// Which file a name stands for, by device and inode ("-": standard input);
// nothing when it cannot be told.
using FileIdentity = std::pair<dev_t, ino_t>;
std::optional<FileIdentity> file_identity(const std::string& path);

// The file name without its folder and its last extension: "src/main.r12"
// gives "main"; a name that starts with its only dot keeps it (".rom").
std::string path_base_name(std::string_view path);

}  // namespace tms7
