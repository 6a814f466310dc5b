// The disassembler's contract: for any image, tms7dis -> tms7asm -> tms7link
// gives back the same bytes at the same addresses. Random images of every
// size and shape (seeded), code-like images dense with labels, every opcode
// traced, and images that need several modules.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "support/dis_support.h"
#include "isa/decode.h"

namespace tms7 {
namespace {

using testing::round_trip;

std::vector<std::uint8_t> defined_opcodes() {
    std::vector<std::uint8_t> ops;
    for (int op = 0; op < 256; ++op) {
        if (opcode_table()[static_cast<std::size_t>(op)].defined) ops.push_back(static_cast<std::uint8_t>(op));
    }
    return ops;
}

// Random instructions with random operands back to back: jumps everywhere.
std::string code_like(std::mt19937& rng, std::size_t size) {
    static const std::vector<std::uint8_t> ops = defined_opcodes();
    std::string bytes;
    while (bytes.size() < size) {
        std::uint8_t op = ops[rng() % ops.size()];
        bytes += static_cast<char>(op);
        for (int i = 1; i < opcode_table()[op].length; ++i) bytes += static_cast<char>(rng() & 0xFF);
    }
    bytes.resize(size);
    return bytes;
}

std::string random_bytes(std::mt19937& rng, std::size_t size) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(rng() & 0xFF);
    return bytes;
}

// Sizes from 1 byte to 64 KiB, spread evenly over their logarithm.
std::size_t random_size(std::mt19937& rng) {
    int bits = static_cast<int>(rng() % 17);
    std::size_t low = std::size_t{1} << (bits == 0 ? 0 : bits - 1);
    std::size_t high = std::size_t{1} << bits;
    return std::min<std::size_t>(low + rng() % (high - low + 1), IMAGE_SIZE);
}

struct Shape {
    Image image;
    DisRequest request;
    std::string description;
};

// One random image: random or code-like bytes, at the top of memory or
// anywhere, sometimes with holes, vectors into the image, entries and data
// ranges; sometimes a tiny name limit so that it needs several modules.
Shape random_shape(std::mt19937& rng, int index) {
    Shape s;
    std::size_t size = random_size(rng);
    bool code = rng() % 2 == 0;
    std::string bytes = code ? code_like(rng, size) : random_bytes(rng, size);
    std::uint32_t origin = rng() % 2 == 0 ? IMAGE_SIZE - size : rng() % (IMAGE_SIZE - size + 1);
    s.image = testing::image_of(bytes, static_cast<std::uint16_t>(origin));
    if (rng() % 4 == 0 && size > 16) {  // holes
        for (int h = 0; h < 3; ++h) {
            std::uint32_t at = origin + rng() % size;
            for (std::uint32_t k = 0; k < 1 + rng() % 8 && at + k < origin + size; ++k) s.image.present[at + k] = false;
        }
        if (s.image.empty()) s.image.set(static_cast<std::uint16_t>(origin), 0);
    }
    if (code && origin + size == IMAGE_SIZE && size > 12) {  // vectors into the image
        for (int v = 0; v < 6; ++v) {
            auto target = static_cast<std::uint16_t>(origin + rng() % (size - 12));
            s.image.bytes[0xFFFE - 2 * v] = static_cast<std::uint8_t>(target >> 8);
            s.image.bytes[0xFFFF - 2 * v] = static_cast<std::uint8_t>(target & 0xFF);
        }
    }
    int entries = static_cast<int>(rng() % 6);
    for (int e = 0; e < entries; ++e) s.request.trace.entries.push_back(static_cast<std::uint16_t>(origin + rng() % size));
    if (rng() % 4 == 0) {
        auto first = static_cast<std::uint16_t>(origin + rng() % size);
        auto last = static_cast<std::uint16_t>(std::min<std::uint32_t>(first + rng() % 64, 0xFFFF));
        s.request.trace.data.push_back({first, last});
    }
    if (rng() % 5 == 0) s.request.name_limit = 8 + rng() % 40;
    s.description = "image " + std::to_string(index) + ": " + std::to_string(size) + " bytes at " +
                    std::to_string(origin) + (code ? ", code-like" : ", random") + ", name limit " +
                    std::to_string(s.request.name_limit);
    return s;
}

TEST(DisRoundTrip, RandomImagesComeBackByteForByte) {
    std::mt19937 rng(20261231);
    for (int i = 0; i < 96; ++i) {
        Shape s = random_shape(rng, i);
        testing::RoundTrip rt = round_trip(s.image, s.request);
        ASSERT_EQ(rt.failure, "") << s.description;
    }
}

TEST(DisRoundTrip, FullRomOfLabelsNeedsSeveralModules) {
    // JZ to the next instruction all through 64 KiB: a label every two bytes,
    // with calls and table pointers reaching back into the first module.
    std::string bytes;
    while (bytes.size() < IMAGE_SIZE - 12) {
        bytes += bytes.size() % 997 < 2 ? std::string("\x8E\x00\x10", 3) : std::string("\xE2\x00", 2);
        if (bytes.size() % 1500 < 2) bytes += std::string("\x88\x00\x20\x05", 4);
    }
    bytes.resize(IMAGE_SIZE - 12);
    for (int v = 0; v < 6; ++v) bytes += std::string("\x00\x00", 2);
    Image image = testing::image_of(bytes, 0);
    testing::RoundTrip rt = round_trip(image, {});
    ASSERT_EQ(rt.failure, "");
    EXPECT_GE(rt.dis.modules, 8u);
    EXPECT_NE(rt.dis.source.find(" PUBLIC  L0000,L0010"), std::string::npos);
    EXPECT_NE(rt.dis.source.find(" EXTERN  "), std::string::npos);
}

TEST(DisRoundTrip, LongUserNamesFillTheNamePoolBeforeTheTable) {
    // 1,000 names of 60 characters: more than the 32,768 characters of names
    // a module holds, though far fewer than 4,096 names.
    Image image = testing::image_of(std::string(2000, '\0'), 0x1000);
    DisRequest request;
    for (int i = 0; i < 1000; ++i) {
        std::string name = "SOME_RATHER_LONG_NAME_FROM_A_SYMBOLS_FILE_OF_THE_USER_" + std::to_string(100000 + i);
        request.symbols.push_back({name, static_cast<std::uint16_t>(0x1000 + 2 * i)});
    }
    testing::RoundTrip rt = round_trip(image, request);
    ASSERT_EQ(rt.failure, "");
    EXPECT_EQ(rt.dis.modules, 2u);
}

TEST(DisRoundTrip, EveryOpcodeTracedWithVariedOperands) {
    // Each defined opcode five times with different operand bytes, each one an
    // entry point, so that every one is written as an instruction (or as bytes
    // where its target lies outside).
    const std::uint8_t varied[][3] = {{0x00, 0x00, 0x00}, {0x7F, 0x80, 0x7F}, {0x80, 0xFF, 0x80},
                                      {0xFF, 0x01, 0xFE}, {0x5A, 0xA5, 0x3C}};
    std::string bytes;
    DisRequest request;
    const std::uint16_t origin = 0x4000;
    for (std::uint8_t op : defined_opcodes()) {
        for (const auto& v : varied) {
            request.trace.entries.push_back(static_cast<std::uint16_t>(origin + bytes.size()));
            bytes += static_cast<char>(op);
            for (int i = 1; i < opcode_table()[op].length; ++i) bytes += static_cast<char>(v[i - 1]);
        }
    }
    Image image = testing::image_of(bytes, origin);
    testing::RoundTrip rt = round_trip(image, request);
    ASSERT_EQ(rt.failure, "");
    EXPECT_EQ(rt.dis.code_bytes, bytes.size());
}

TEST(DisRoundTrip, ProgramOfThisToolchainWithSegmentsAndStartAddress) {
    std::ifstream in(std::filesystem::path(TMS7_SOURCE_DIR) / "examples" / "blink.zsx");
    std::stringstream source;
    source << in.rdbuf();
    auto built = testing::assemble({{"BLINK.zsx", source.str()}}, "BLINK");
    ASSERT_EQ(built.exit_code, 0) << built.console;
    Image image;
    std::string error;
    Placement rom{{"CODE", "TABLES"}, 0xF000, 0xFFFF, "CODE,TABLES=0F000H"};
    ASSERT_TRUE(testing::link_object("BLINK.r12", built.file("BLINK.r12"), image, error, {rom})) << error;
    testing::RoundTrip rt = round_trip(image, {});
    ASSERT_EQ(rt.failure, "");
    // Traced from the start address alone: the main loop and the delay.
    EXPECT_NE(rt.dis.source.find("          CALL    @LF00C            F007  8E F0 0C"), std::string::npos)
        << rt.dis.source;
    EXPECT_NE(rt.dis.source.find("          END     LF000"), std::string::npos);
    EXPECT_EQ(rt.dis.code_bytes, 20u);
    ASSERT_TRUE(rt.linked.start.has_value());
    EXPECT_EQ(*rt.linked.start, 0xF000);
}

}  // namespace
}  // namespace tms7
