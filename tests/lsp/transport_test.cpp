// The base protocol's frames: pieces of any size, several frames in one
// piece, header names in any case, and every kind of bad frame.
#include <gtest/gtest.h>

#include "lsp/transport.h"

using tms7::lsp::encode_frame;
using tms7::lsp::Frame;
using tms7::lsp::FrameDecoder;

namespace {

// Takes out the frames that are complete so far. The decoder stays usable, so a test can feed more
// or end the input and call this again.
std::vector<Frame> decode(FrameDecoder& d) {
    std::vector<Frame> out;
    Frame f;
    while (d.next(f)) out.push_back(f);
    return out;
}

}  // namespace

TEST(LspTransport, SplitAtEveryByteGivesTheSameMessages) {
    std::string input = encode_frame(R"({"a":1})") + "content-length: 2\r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n{}" +
                        encode_frame("[\"\xC3\xA9\"]");
    // Both ends are included, so one of the two pieces is empty at split 0 and at the full size.
    // Other splits fall within a header name, between CR and LF, and between the two bytes of é,
    // whose frame must count its body as 6 bytes and not 5 characters.
    for (std::size_t split = 0; split <= input.size(); ++split) {
        FrameDecoder d;
        d.feed(std::string_view(input).substr(0, split));
        d.feed(std::string_view(input).substr(split));
        d.end_of_input();
        auto frames = decode(d);
        ASSERT_EQ(frames.size(), 3u) << split;
        EXPECT_EQ(frames[0].body, R"({"a":1})");
        EXPECT_EQ(frames[1].body, "{}");
        EXPECT_EQ(frames[2].body, "[\"\xC3\xA9\"]");
        for (const Frame& f : frames) EXPECT_EQ(f.kind, Frame::Kind::message);
    }
    FrameDecoder one_by_one;
    // The view points at the loop variable, so the decoder must have copied the byte before the
    // next round. No end of input is signalled here: whole frames come out without it.
    for (char c : input) one_by_one.feed(std::string_view(&c, 1));
    EXPECT_EQ(decode(one_by_one).size(), 3u);
}

TEST(LspTransport, BadFramesAreReportedAndTheNextFrameIsRead) {
    struct Case {
        std::string input;
        Frame::Kind kind;
    };
    // A length that is no plain number, or is given twice with different values, makes the header
    // bad. One that reads as a number but is over the limit is too_large instead.
    const Case cases[] = {
        {"Content-Type: x\r\n\r\n", Frame::Kind::bad_header},           // no length
        {"Content-Length: 12x\r\n\r\n", Frame::Kind::bad_header},       // not a number
        {"Content-Length -3\r\n\r\n", Frame::Kind::bad_header},         // no colon
        {"Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}", Frame::Kind::bad_header},
        {"Content-Length: 99999999999\r\n\r\n", Frame::Kind::too_large},
        {std::string(20000, 'x') + "\r\n\r\n", Frame::Kind::bad_header},  // header over its bound
    };
    for (const Case& c : cases) {
        FrameDecoder d;
        d.feed(c.input);
        auto frames = decode(d);
        ASSERT_FALSE(frames.empty()) << c.input.substr(0, 40);
        EXPECT_EQ(frames[0].kind, c.kind) << c.input.substr(0, 40);
    }
    // After a bad header the decoder reads on.
    FrameDecoder d;
    // The bad header ends at its blank line, so the bytes after it are a fresh frame: two frames
    // come out, the error first.
    d.feed("Content-Length: zz\r\n\r\n" + encode_frame("{}"));
    auto frames = decode(d);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].body, "{}");
}

TEST(LspTransport, OversizedBodyIsSkippedWithoutKeepingIt) {
    FrameDecoder d;
    std::size_t size = tms7::lsp::MAX_BODY + 10;
    d.feed("Content-Length: " + std::to_string(size) + "\r\n\r\n");
    std::string chunk(1 << 20, 'a');
    for (std::size_t sent = 0; sent < size; sent += chunk.size()) {
        // The last piece is cut to what is left of the announced size. Any byte more would be read
        // as the start of the next header and spoil the frame fed after the loop.
        d.feed(std::string_view(chunk).substr(0, std::min(chunk.size(), size - sent)));
    }
    d.feed(encode_frame("{}"));
    auto frames = decode(d);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].kind, Frame::Kind::too_large);
    EXPECT_EQ(frames[1].body, "{}");
}

TEST(LspTransport, EndOfInputInsideAFrameIsTruncated) {
    for (std::string partial : {"Content-Len", "Content-Length: 10\r\n\r\n{\"a\""}) {
        FrameDecoder d;
        d.feed(partial);
        // An incomplete frame is not an error while more input may come; only end_of_input() turns
        // it into a truncated frame.
        EXPECT_TRUE(decode(d).empty());
        d.end_of_input();
        auto frames = decode(d);
        ASSERT_EQ(frames.size(), 1u) << partial;
        EXPECT_EQ(frames[0].kind, Frame::Kind::truncated);
    }
    FrameDecoder clean;
    clean.feed(encode_frame("{}"));
    // Input that ends right after a whole frame adds no truncated frame, so the count stays at
    // one.
    clean.end_of_input();
    EXPECT_EQ(decode(clean).size(), 1u);
}
