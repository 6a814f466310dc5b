// A text file on the host read through a fixed-size buffer, line by line, with
// the same rules as BufferInput (LF or CRLF line ends, a Ctrl-Z ends the text),
// so memory does not grow with the length of the file.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/platform.h"

namespace tms7 {

class FileInput : public TextInput {
public:
    static constexpr std::size_t BUFFER_SIZE = 64 * 1024;

    // Takes over the open `descriptor`. `limit` bounds the bytes read in all
    // (a pipe that never ends); past it a read fails with EFBIG.
    FileInput(int descriptor, std::uint64_t limit);
    ~FileInput() override;
    FileInput(const FileInput&) = delete;
    FileInput& operator=(const FileInput&) = delete;

    // Reads the first piece; 0 or the errno of the failed read.
    int start();
    bool at_end() override;
    bool read_line(std::string& line, std::size_t limit, int& error) override;
    bool read_line_view(std::string_view& view, std::string& line, std::size_t limit, int& error) override;

private:
    // Refills the buffer when it is used up; false at the end of the text.
    bool fill();

    int descriptor_;
    std::uint64_t limit_;
    std::uint64_t total_ = 0;
    std::unique_ptr<char[]> buffer_;
    std::size_t position_ = 0;
    std::size_t size_ = 0;
    bool ended_ = false;  // end of file or a Ctrl-Z
    int error_ = 0;       // a failed read, told by the next read_line
};

}  // namespace tms7
