// A text file held in memory, read line by line: LF or CRLF line ends, a
// Ctrl-Z ends the text, bytes of 128 and more pass through unchanged.
#pragma once

#include <string>

#include "platform/platform.h"

namespace tms7 {

class BufferInput : public TextInput {
public:
    explicit BufferInput(std::string content);
    bool at_end() override;
    bool read_line(std::string& line, std::size_t limit, int& error) override;

private:
    std::string content_;
    std::size_t position_ = 0;
    std::size_t end_ = 0;  // the first Ctrl-Z or the size
};

}  // namespace tms7
