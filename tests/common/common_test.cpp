// Command-line numbers and the all-or-nothing file writer of the tools.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "common/files.h"
#include "common/numbers.h"

namespace {

TEST(ToolNumbers, EveryNotationAndItsLimits) {
    // Hexadecimal is written with 0x, $ or a final H, and the H form must begin with a digit:
    // FFFFH is refused while 0F000H is read. The last row is too big even for 64 bits and must not
    // wrap into a valid number.
    struct Case {
        const char* text;
        std::optional<std::uint32_t> value;
    } cases[] = {
        {"0xF000", 0xF000}, {"0Xf000", 0xF000}, {"0F000H", 0xF000}, {"0f000h", 0xF000},
        {"$F000", 0xF000},  {"61440", 61440},   {"0", 0},           {"FFFFH", std::nullopt},
        {"", std::nullopt}, {"0x", std::nullopt}, {"12a", std::nullopt}, {"-1", std::nullopt},
        {"0x10000", std::nullopt}, {"65536", std::nullopt}, {"99999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(tms7::parse_number(c.text, 0xFFFF), c.value) << c.text;
    // Without a limit argument the full 32 bits are allowed. One more is refused, where the
    // assembler's scanner wraps to 0.
    EXPECT_EQ(tms7::parse_number("4294967295"), 0xFFFFFFFFu);
    EXPECT_FALSE(tms7::parse_number("4294967296"));
}

// Both ends are required, in order and at most 0xFFFF, and each may use its own notation.
TEST(ToolNumbers, AddressRanges) {
    auto range = tms7::parse_address_range("0xF000-0FFFFH");
    ASSERT_TRUE(range);
    EXPECT_EQ(range->first, 0xF000);
    EXPECT_EQ(range->last, 0xFFFF);
    EXPECT_FALSE(tms7::parse_address_range("0xF000"));
    EXPECT_FALSE(tms7::parse_address_range("0xF000-0xE000"));
    EXPECT_FALSE(tms7::parse_address_range("0-0x10000"));
}

class ToolFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep test processes running at the same time out of
        // each other's folder.
        dir_ = std::filesystem::temp_directory_path() /
               ("tms7_files_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

TEST_F(ToolFiles, WriteReplacesWholeFileAndLeavesNoTemporary) {
    std::string path = (dir_ / "out.bin").string();
    std::string reason;
    ASSERT_TRUE(tms7::write_file_atomically(path, "first version, longer", reason)) << reason;
    // The second content is shorter, so bytes left from the first would show. Its length is given
    // because it begins with a NUL.
    ASSERT_TRUE(tms7::write_file_atomically(path, std::string("\0\1second", 8), reason)) << reason;
    std::string back;
    ASSERT_TRUE(tms7::read_whole_file(path, back, reason)) << reason;
    EXPECT_EQ(back, std::string("\0\1second", 8));
    // A temporary file left behind would be a second entry.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
}

TEST_F(ToolFiles, FailuresGiveTheReasonAndLeaveNothing) {
    std::string reason;
    std::string bytes;
    EXPECT_FALSE(tms7::read_whole_file((dir_ / "missing").string(), bytes, reason));
    EXPECT_NE(reason.find("No such file"), std::string::npos) << reason;
    EXPECT_FALSE(tms7::read_whole_file(dir_.string(), bytes, reason));
    EXPECT_EQ(reason, "is a directory");
    EXPECT_FALSE(tms7::write_file_atomically(dir_.string(), "x", reason));
    EXPECT_FALSE(tms7::write_file_atomically((dir_ / "no" / "such" / "dir").string(), "x", reason));
    // The unnamed stream is closed at the end of this statement, so all 100 bytes are in the file
    // before it is read.
    std::ofstream(dir_ / "big") << std::string(100, 'x');
    // The size limit is inclusive: 100 bytes fail against 99 and pass against 100.
    EXPECT_FALSE(tms7::read_whole_file((dir_ / "big").string(), bytes, reason, 99));
    EXPECT_NE(reason.find("too large"), std::string::npos);
    EXPECT_TRUE(tms7::read_whole_file((dir_ / "big").string(), bytes, reason, 100));
}

}  // namespace
