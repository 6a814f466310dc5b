/*
 * Splits a string held in memory into lines by moving one position towards an end that the
 * constructor fixes once, at the first Ctrl-Z.
 */
#include "platform/buffer_input.h"

namespace tms7 {

BufferInput::BufferInput(std::string content) : content_(std::move(content)) {
    end_ = content_.find('\x1A');
    if (end_ == std::string::npos) end_ = content_.size();
}

bool BufferInput::at_end() { return position_ >= end_; }

bool BufferInput::read_line(std::string& line, std::size_t limit, int& error) {
    error = 0;
    line.clear();
    if (position_ >= end_) return true;
    std::size_t stop = content_.find('\n', position_);
    if (stop == std::string::npos || stop > end_) stop = end_;
    std::size_t length = stop - position_;
    if (length > 0 && content_[stop - 1] == '\r' && stop < end_) --length;  // CRLF
    else if (length > 0 && stop == end_ && content_[stop - 1] == '\r') --length;
    // The cut affects the copy alone: position_ still moves past the whole line, so the rest does
    // not turn up as the next line.
    line.assign(content_, position_, length < limit ? length : limit);
    position_ = stop < end_ ? stop + 1 : end_;
    return true;
}

}  // namespace tms7
