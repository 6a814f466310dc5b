// A platform held entirely in memory, for tests: files are strings in a map,
// the console is a pair of strings and the clock is fixed. Like the host, it
// refuses (EBUSY) an output over a file the run uses and an input that is one
// of the run's outputs.
#pragma once

#include <cerrno>
#include <map>
#include <set>
#include <string>

#include "platform/platform.h"

namespace tms7 {

class MemoryPlatform : public Console, public FileSystem, public Clock {
public:
    MemoryPlatform();

    // Files by name. Inputs are looked up exactly, then without regard to case.
    std::map<std::string, std::string> files;
    std::string console_input;   // lines typed at the prompts, LF separated
    std::string console_output;
    std::string error_output;    // the error stream
    DateTime fixed_time{56, 34, 12, 31, 12, 2026};
    // Names whose creation fails (simulates a read-only place).
    std::map<std::string, int> create_errors;
    // Fail every write after this many bytes in one output (simulates a full disk).
    long long write_limit = -1;
    // Fail every console write after this many bytes (standard output on a full disk).
    long long console_write_limit = -1;

    Platform platform(std::string command_tail);

    void write(std::string_view text) override;
    void flush() override {}
    int error() const override { return console_failed_ ? ENOSPC : 0; }
    bool read_line(std::string& line) override;
    void write_error(std::string_view text) override { error_output.append(text); }
    std::unique_ptr<TextInput> open_input(const std::string& name, int& error) override;
    std::unique_ptr<Output> create_output(const std::string& name, int& error) override;
    bool write_whole_file(const std::string& name, std::string_view bytes, std::string& reason) override;
    void reserve_output(const std::string& name) override;
    DateTime now() override { return fixed_time; }

private:
    std::size_t input_position_ = 0;
    bool console_failed_ = false;
    std::set<std::string> files_in_use_;  // opened or created by this run
    std::set<std::string> outputs_;       // created by this run: never read by it
};

}  // namespace tms7
