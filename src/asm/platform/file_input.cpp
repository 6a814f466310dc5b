/*
 * Feeds lines from a descriptor through one buffer, which fill replaces once the reading position
 * has caught up with the data. start makes the first read, so a failure there shows before a line
 * is asked for. read_line and read_line_view share the position, the end mark and the kept error,
 * so calls to them can alternate.
 */
#include "platform/file_input.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/byte_scan.h"

namespace tms7 {

FileInput::FileInput(int descriptor, std::uint64_t limit)
    : descriptor_(descriptor), limit_(limit), buffer_(new char[BUFFER_SIZE]) {}

FileInput::~FileInput() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

int FileInput::start() {
    fill();
    return error_;
}

bool FileInput::fill() {
    if (position_ < size_) return true;
    if (ended_ || error_ != 0) return false;
    position_ = 0;
    size_ = 0;
    for (;;) {
        ssize_t got = ::read(descriptor_, buffer_.get(), BUFFER_SIZE);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error_ = errno;
            return false;
        }
        if (got == 0) {
            ended_ = true;
            return false;
        }
        total_ += static_cast<std::uint64_t>(got);
        // Checked before size_ is set, so a piece that crosses the limit yields no bytes at all.
        if (total_ > limit_) {
            error_ = EFBIG;
            return false;
        }
        size_ = static_cast<std::size_t>(got);
        // A Ctrl-Z ends the text: nothing after it is ever looked at.
        if (const void* z = std::memchr(buffer_.get(), '\x1A', size_)) {
            size_ = static_cast<std::size_t>(static_cast<const char*>(z) - buffer_.get());
            ended_ = true;
            ::close(descriptor_);
            // The -1 keeps the destructor from closing the descriptor a second time, and ended_
            // keeps fill from reading it again.
            descriptor_ = -1;
            return size_ > 0;
        }
        return true;
    }
}

// A failed read does not count as the end, so a loop on this goes on to read_line and gets the
// error there.
bool FileInput::at_end() { return !fill() && error_ == 0; }

bool FileInput::read_line(std::string& line, std::size_t limit, int& error) {
    line.clear();
    for (;;) {
        if (!fill()) break;
        const char* start = buffer_.get() + position_;
        std::size_t available = size_ - position_;
        const char* stop = static_cast<const char*>(std::memchr(start, '\n', available));
        std::size_t length = stop ? static_cast<std::size_t>(stop - start) : available;
        // Keeps one character beyond the limit, so that a CR cut off at the
        // end of the kept part is still known as the line's last character.
        if (line.size() <= limit) {
            std::size_t room = limit + 1 - line.size();
            line.append(start, length < room ? length : room);
        }
        // With a limit of 3 and the line ABCDE CR, ABCD is kept and its D becomes the CR, which is
        // removed below to leave ABC.
        if (line.size() > limit && length > 0) line.back() = start[length - 1];
        position_ += stop ? length + 1 : length;
        if (stop) break;
    }
    error = error_;
    if (error != 0) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > limit) line.resize(limit);
    return true;
}

bool FileInput::read_line_view(std::string_view& view, std::string& line, std::size_t limit, int& error) {
    // A line whose end is in the buffer and which needs no cut is seen in place.
    if (position_ < size_ && error_ == 0) {
        const char* start = buffer_.get() + position_;
        std::size_t available = size_ - position_;
        // Two more than the limit leaves room for the CR and LF after a line of full length; a
        // longer one is left to read_line.
        std::size_t span = available < limit + 2 ? available : limit + 2;
        std::size_t end = byte_scan::find(start, span, '\n');
        if (end < span) {
            std::size_t length = end > 0 && start[end - 1] == '\r' ? end - 1 : end;
            if (length <= limit) {
                position_ += end + 1;
                error = 0;
                // This points into buffer_, so it holds only until a later call refills the
                // buffer; the view set below depends on `line` instead.
                view = std::string_view(start, length);
                return true;
            }
        }
    }
    bool ok = read_line(line, limit, error);
    view = line;
    return ok;
}

}  // namespace tms7
