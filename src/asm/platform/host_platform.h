// The host platform: standard output and input as the console, the file
// system with DOS-style name matching (see host_paths.h), the clock
// (SOURCE_DATE_EPOCH aware, for reproducible listings).
#pragma once

#include <cstdio>
#include <set>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace tms7 {

class HostConsole : public Console {
public:
    // A failed write to standard output is kept (see error) and told once on
    // standard error, since standard output can no longer carry the message.
    void write(std::string_view text) override;
    void flush() override;
    // Flushes standard output first, so that a prompt is seen before the wait.
    bool read_line(std::string& line) override;
    void write_error(std::string_view text) override;
    int error() const override { return error_; }

private:
    void note_failure();
    int error_ = 0;
};

class HostFileSystem : public FileSystem {
public:
    // Inputs are read through a fixed-size buffer (FileInput); a source larger
    // than this is no program but a mistake, and fails with EFBIG.
    static constexpr std::uint64_t MAX_INPUT_SIZE = std::uint64_t{1} << 30;

    // Finds the file as DOS would (resolve_path) and opens it for reading.
    // A file this run writes (a list or object file it created, or the file
    // standard output or standard error goes to) is refused with EBUSY, by
    // device and inode whatever the spelling: reading it would feed the run
    // its own growing output.
    std::unique_ptr<TextInput> open_input(const std::string& name, int& error) override;
    // Creates or truncates the file under the name as typed; only the
    // directories leading to it are matched as DOS would.
    // An existing regular file that this run reads or writes already is
    // refused with EBUSY, so that a listing never overwrites its own source.
    std::unique_ptr<Output> create_output(const std::string& name, int& error) override;
    // The existing path the name designates (resolve_path).
    std::string host_path_of(const std::string& name) override;
    // As write_file_atomically (a regular file through a temporary renamed into place, a
    // device written directly); refuses a file in use like create_output.
    bool write_whole_file(const std::string& name, std::string_view bytes, std::string& reason) override;
    // The file now under the name (whatever its spelling in an include) and
    // any file later put there count as outputs of the run.
    void reserve_output(const std::string& name) override;

private:
    using FileIdentity = std::pair<std::uint64_t, std::uint64_t>;  // device, inode
    struct CreatedOutput {
        std::string path;  // where it was created
        FileIdentity identity;
    };
    // True when the regular file of this identity is one this run writes.
    bool is_output_of_run(FileIdentity identity) const;

    std::set<FileIdentity> files_in_use_;
    std::vector<CreatedOutput> outputs_;
};

class HostClock : public Clock {
public:
    // The instant SOURCE_DATE_EPOCH names, in UTC, when it holds only digits
    // and lies before the year 10000; otherwise the local time.
    DateTime now() override;
};

// Reads one line from `in` without its LF and a CR before it; false at the
// end of the input when nothing was read. Keeps at most 64 KiB of a line.
bool read_host_line(std::FILE* in, std::string& line);

}  // namespace tms7
