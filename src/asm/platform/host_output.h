// A file being written on the host: output is gathered in a 64 KiB buffer
// and written in large pieces; the first failure is kept (Output::error),
// later writes are dropped, and close reports it.
#pragma once

#include <memory>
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
    void write_byte(std::uint8_t b) override {
        if (!write_byte_in_room(b)) Output::write_byte(b);
    }
    bool close(int& error) override;

private:
    void flush_buffer();
    void write_through(const char* data, std::size_t size);
    // The bytes waiting in the buffer: up to room_, the write position.
    std::size_t used() const { return static_cast<std::size_t>(room_ - buffer_.get()); }
    // Makes the rest of the buffer the room while writes may go on.
    void open_room() { room_end_ = error() == 0 && descriptor_ >= 0 ? buffer_.get() + BUFFER_SIZE : room_; }

    int descriptor_;
    std::unique_ptr<char[]> buffer_;
};

}  // namespace tms7
