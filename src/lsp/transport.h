// The base protocol of the Language Server Protocol: each message is a header
// ("Content-Length: N", optionally "Content-Type: ...", each line ended by
// CRLF, the header ended by an empty line) and N bytes of JSON. The decoder
// takes bytes in pieces of any size and hands out whole message bodies, or a
// complaint about a frame it had to skip; it never waits for more than one
// frame's bytes and never keeps more than MAX_BODY of them.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace tms7::lsp {

inline constexpr std::size_t MAX_BODY = std::size_t{64} << 20;  // 64 MiB
inline constexpr std::size_t MAX_HEADER = 8192;                   // bytes of one header

struct Frame {
    enum class Kind {
        message,     // `body` holds one message's JSON text
        bad_header,  // a header that cannot be read: skipped up to its empty line
        too_large,   // a body over MAX_BODY: its bytes are skipped
        truncated,   // the input ended inside a frame
    };
    Kind kind = Kind::message;
    std::string body;  // the message, or the complaint's text
};

class FrameDecoder {
public:
    // Bytes as they arrive; every frame completed by them is queued.
    void feed(std::string_view bytes);
    // The end of input: a frame left half-read is queued as truncated.
    void end_of_input();
    // Takes the next complete frame; false when none is queued.
    bool next(Frame& frame);
    // True while part of a frame has been read.
    bool inside_frame() const { return state_ != State::header || !header_.empty(); }

private:
    enum class State { header, body, skipping_body, skipping_header };
    void finish_header();

    State state_ = State::header;
    std::string header_;
    std::string body_;
    std::size_t length_ = 0;     // of the body being read or skipped
    std::size_t remaining_ = 0;  // bytes still to skip
    std::deque<Frame> frames_;
};

// The frame of one message body.
std::string encode_frame(std::string_view body);

}  // namespace tms7::lsp
