/*
 * Collects small writes in a buffer and hands them to the descriptor when the next text does not
 * fit or the file is closed. Each flush resets room_ and calls open_room, which leaves no room
 * once a write has failed or the file is closed.
 */
#include "platform/host_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tms7 {

HostOutput::HostOutput(int descriptor) : descriptor_(descriptor), buffer_(new char[BUFFER_SIZE]) {
    room_ = buffer_.get();
    open_room();
}

HostOutput::~HostOutput() {
    // The error is lost here, so a caller that needs it must call close first.
    int ignored = 0;
    close(ignored);
}

void HostOutput::write(std::string_view text) {
    if (error() != 0 || descriptor_ < 0) return;
    // With 65000 bytes waiting, 536 are free: a text of 1000 flushes first and is then copied. One
    // of 65536 or more skips the buffer, after the flush that keeps the order.
    if (text.size() > BUFFER_SIZE - used() || text.size() >= BUFFER_SIZE) {
        flush_buffer();
        if (text.size() >= BUFFER_SIZE) {
            write_through(text.data(), text.size());
            return;
        }
    }
    std::memcpy(room_, text.data(), text.size());
    room_ += text.size();
}

bool HostOutput::close(int& error) {
    if (descriptor_ >= 0) {
        flush_buffer();
        // The descriptor is released even when close fails; it is never retried.
        if (::close(descriptor_) != 0) set_failure(errno);
        descriptor_ = -1;
        open_room();
    }
    error = this->error();
    return error == 0;
}

void HostOutput::flush_buffer() {
    if (used() > 0) write_through(buffer_.get(), used());
    room_ = buffer_.get();
    open_room();
}

void HostOutput::write_through(const char* data, std::size_t size) {
    while (size > 0 && error() == 0) {
        ssize_t written = ::write(descriptor_, data, size);
        if (written < 0) {
            if (errno != EINTR) set_failure(errno);
        } else if (written == 0) {
            set_failure(ENOSPC);  // no progress: the device takes no more
        } else {
            data += written;
            size -= static_cast<std::size_t>(written);
        }
    }
}

}  // namespace tms7
