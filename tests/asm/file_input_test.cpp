// The host's buffered file reader gives the same lines as the in-memory one,
// whatever falls on a buffer boundary.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/buffer_input.h"
#include "platform/file_input.h"

namespace {

namespace fs = std::filesystem;
constexpr std::size_t B = tms7::FileInput::BUFFER_SIZE;

// Every line, read with read_line or (as_view) with read_line_view.
std::vector<std::string> lines_of(tms7::TextInput& input, std::size_t limit, bool as_view = false) {
    std::vector<std::string> lines;
    std::string line;
    int error = 0;
    while (!input.at_end() && lines.size() < 100000) {
        if (as_view) {
            std::string_view view;
            EXPECT_TRUE(input.read_line_view(view, line, limit, error));
            lines.emplace_back(view);
        } else {
            EXPECT_TRUE(input.read_line(line, limit, error));
            lines.push_back(line);
        }
    }
    return lines;
}

class FileInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = fs::temp_directory_path() / ("tms7_file_input_" + std::to_string(::getpid()) + ".txt");
    }
    void TearDown() override { fs::remove(path_); }

    std::unique_ptr<tms7::FileInput> open(const std::string& content, std::uint64_t limit = 1u << 30) {
        std::FILE* f = std::fopen(path_.c_str(), "wb");
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
        auto input = std::make_unique<tms7::FileInput>(::open(path_.c_str(), O_RDONLY), limit);
        EXPECT_EQ(input->start(), 0);
        return input;
    }

    fs::path path_;
};

TEST_F(FileInputTest, SameLinesAsTheInMemoryReader) {
    // Line ends, CRs, Ctrl-Z and long lines placed just before, on and after
    // the buffer's end, read with a short and a long line limit.
    std::vector<std::string> contents = {
        "", "\n", "abc", "abc\n", "a\r\nb\r\n", "a\rb\r", "\r", "x\x1Ay\n", "\x1A" "abc\n", "a\n\x1A\nb\n",
    };
    for (std::size_t at : {B - 2, B - 1, B, B + 1}) {
        for (std::string tail : {"\n", "\r\n", "\r", "\x1A", "\r\x1A", "xy\n"}) {
            contents.push_back(std::string(at, 'a') + tail + "next\r\nlast");
            contents.push_back("short\n" + std::string(at - 6, 'b') + tail + "z\n");
        }
    }
    contents.push_back(std::string(3 * B + 7, 'c') + "\r\n" + std::string(2 * B, 'd'));
    // Lines about as long as the limits, with and without a CR.
    for (std::size_t length : {0u, 1u, 2u, 254u, 255u, 256u, 257u}) {
        for (std::string end : {"\n", "\r\n", "\r\r\n"}) contents.push_back(std::string(length, 'e') + end + "f\n");
    }
    for (const std::string& content : contents) {
        for (std::size_t limit : {std::size_t{0}, std::size_t{1}, std::size_t{255}, B + 3}) {
            tms7::BufferInput memory(content);
            std::vector<std::string> expected = lines_of(memory, limit);
            for (bool as_view : {false, true}) {
                auto file = open(content);
                EXPECT_EQ(lines_of(*file, limit, as_view), expected)
                    << "content of " << content.size() << " bytes, limit " << limit << (as_view ? ", as views" : "");
            }
        }
    }
}

TEST_F(FileInputTest, InputBeyondItsLimitFailsWithEfbig) {
    auto input = open(std::string(B + 10, 'x') + "\n", B);
    std::string line;
    int error = 0;
    EXPECT_FALSE(input->at_end());
    EXPECT_FALSE(input->read_line(line, 255, error));
    EXPECT_EQ(error, EFBIG);
}

}  // namespace
