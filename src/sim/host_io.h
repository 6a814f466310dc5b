// The process's side of a simulation: the serial port on standard input and
// output (input looked at without blocking), warnings on standard error, and
// a trace file.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "common/files.h"
#include "sim/host.h"
#include "sim/trace.h"

namespace tms7::sim {

class StdioHost : public SimHost {
public:
    StdioHost();
    ~StdioHost() override;
    ReceiveResult receive(std::uint8_t& byte, bool may_wait) override;
    bool transmit(std::uint8_t byte) override;
    bool output_failed() const override { return output_failed_; }
    void warning(std::string_view text) override;
    // Writes out what is buffered; false when standard output failed.
    bool flush();
    const std::string& output_error() const { return output_error_; }

private:
    bool fill_input(int timeout_ms);
    std::string input_;
    std::size_t input_position_ = 0;
    bool input_ended_ = false;
    std::string output_;
    bool output_is_terminal_ = false;
    bool output_failed_ = false;
    std::string output_error_;
};

// Trace lines into a file (or standard error for an empty path, standard
// output for "-"), written as OutputFile writes: a regular file appears when
// the run ends (or is interrupted), a device or FIFO is written as it goes.
class FileTraceSink : public TraceSink {
public:
    // False with the reason when the file cannot be created.
    bool open(const std::string& path, std::string& reason);
    bool write(std::string_view text) override;
    // Closes the file; false with the reason when anything failed.
    bool close(std::string& reason);
    ~FileTraceSink() override;

private:
    std::FILE* stream_ = nullptr;  // standard error or output
    OutputFile file_;
    bool file_open_ = false;
    bool failed_ = false;
    int error_ = 0;
};

}  // namespace tms7::sim
