/*
 * Collects text for a POSIX descriptor, which the object owns and closes. Text passes from write
 * into the buffer, and flush_buffer hands it to write_through, which loops over partial writes.
 * They share error_: once it is set, nothing more goes out.
 */
#include "platform/host_output.h"

#include <unistd.h>

#include <cerrno>

namespace tms7 {

HostOutput::HostOutput(int descriptor) : descriptor_(descriptor) { buffer_.reserve(BUFFER_SIZE); }

HostOutput::~HostOutput() {
    int ignored = 0;
    close(ignored);
}

void HostOutput::write(std::string_view text) {
    if (error_ != 0 || descriptor_ < 0) return;
    // Flushing first keeps the order when a large text bypasses the buffer, and makes room for a
    // smaller one.
    if (buffer_.size() + text.size() > BUFFER_SIZE) flush_buffer();
    if (text.size() >= BUFFER_SIZE) {
        write_through(text.data(), text.size());
    } else {
        buffer_.append(text);
    }
}

bool HostOutput::close(int& error) {
    if (descriptor_ >= 0) {
        flush_buffer();
        // The descriptor is released even when close fails; it is never retried.
        if (::close(descriptor_) != 0 && error_ == 0) error_ = errno;
        // Lets the destructor call close again after an explicit close without touching the
        // descriptor.
        descriptor_ = -1;
    }
    error = error_;
    return error_ == 0;
}

void HostOutput::flush_buffer() {
    if (!buffer_.empty()) write_through(buffer_.data(), buffer_.size());
    buffer_.clear();
}

void HostOutput::write_through(const char* data, std::size_t size) {
    while (size > 0 && error_ == 0) {
        ssize_t written = ::write(descriptor_, data, size);
        if (written < 0) {
            if (errno != EINTR) error_ = errno;
        } else if (written == 0) {
            error_ = ENOSPC;  // no progress: the device takes no more
        } else {
            data += written;
            size -= static_cast<std::size_t>(written);
        }
    }
}

}  // namespace tms7
