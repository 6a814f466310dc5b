// A file being written on the host: output is gathered in a 64 KiB buffer
// and written in large pieces; the first failure is kept, later writes are
// dropped, and close reports it.
#pragma once

#include <string>

#include "platform/platform.h"

namespace tms7 {

class HostOutput : public Output {
public:
    static constexpr std::size_t BUFFER_SIZE = 64 * 1024;

    explicit HostOutput(int descriptor);
    ~HostOutput() override;
    HostOutput(const HostOutput&) = delete;
    HostOutput& operator=(const HostOutput&) = delete;

    void write(std::string_view text) override;
    bool close(int& error) override;
    int error() const override { return error_; }

private:
    void flush_buffer();
    void write_through(const char* data, std::size_t size);

    int descriptor_;
    int error_ = 0;
    std::string buffer_;
};

}  // namespace tms7
