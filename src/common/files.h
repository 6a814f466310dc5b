// Whole-file input and safe output for the tools. A regular output file
// appears under its name only once it has been written completely; a symbolic
// link keeps pointing where it did, at the new content; a device, FIFO or
// socket is written as it is, never replaced.
#pragma once

#include <cstddef>
#include <memory>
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

// One output file, written in pieces.
//   "-"                     standard output
//   a regular file, a new   a temporary file beside the target, renamed over
//   name, or a link to one  it by commit(); the target keeps its permissions
//   a device, FIFO, socket  opened and written directly (a FIFO waits for its
//   (or a link to one), or  reader); write errors are reported, nothing is
//   /dev/stdout, /dev/fd/N  removed
// Until commit() a failure (or abandon(), or destruction) removes the
// temporary file and nothing else, and an interrupt (SIGINT, SIGTERM, SIGHUP)
// does the same unless keep_on_interrupt() was asked for. A file size limit
// (SIGXFSZ) is reported as the write error "File too large".
class OutputFile {
public:
    OutputFile();
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens the output; false with the reason ("is a directory", ...).
    bool open(const std::string& path, std::string& reason);
    // Buffers or writes `bytes`; false once anything has failed.
    bool write(std::string_view bytes);
    // Writes out the buffer, syncs and closes; a staged file then waits for
    // commit(). False with the reason of the first failure.
    bool finish(std::string& reason);
    // Renames the staged file over the target (after finish()); nothing to do
    // for a direct output. False with the reason, the temporary removed.
    bool commit(std::string& reason);
    // finish() and commit().
    bool close(std::string& reason);
    // Drops an output not committed yet: closes it and removes the temporary.
    void abandon();
    // An interrupted process renames what was written so far into place
    // instead of removing it (a trace of a run stopped with Ctrl-C).
    void keep_on_interrupt();

    // True for a file written through a temporary and renamed into place.
    bool staged() const { return !temporary_.empty(); }
    // The file written: the end of the link chain (each relative link read
    // from its own folder), or the path itself when it is no link.
    const std::string& target() const { return target_; }

    struct State;  // shared with the interrupt handler

private:
    bool flush_buffer();
    void fail(int error);
    std::string target_;
    std::string temporary_;
    std::unique_ptr<State> state_;
};

// Writes `bytes` to `path` as OutputFile does (all or nothing for a regular
// file); "-" writes to standard output. On failure the reason is in `reason`
// and no temporary file is left.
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
