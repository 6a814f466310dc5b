#include "lsp/positions.h"

#include <gtest/gtest.h>

namespace tms7::lsp {
namespace {

struct Case {
    const char* line;
    std::uint32_t byte;
    std::uint32_t utf16;
};

// "é" is 2 bytes and one unit, "€" 3 bytes and one unit, "𝄞" 4 bytes and two units.
TEST(Positions, ByteColumnsAndUtf16CharactersMapBothWays) {
    const Case cases[] = {
        {"LABEL MOV A,B", 6, 6}, {"\xC3\xA9X", 2, 1}, {"\xE2\x82\xAC" "X", 3, 1},
        {"\xF0\x9D\x84\x9E" "X", 4, 2}, {"ab", 5, 2}, {"", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(character_of_byte(c.line, c.byte, PositionEncoding::utf16), c.utf16) << c.line;
        auto back = std::min<std::uint32_t>(c.byte, static_cast<std::uint32_t>(std::string_view(c.line).size()));
        EXPECT_EQ(byte_of_character(c.line, c.utf16, PositionEncoding::utf16), back) << c.line;
    }
}

TEST(Positions, OffsetsInsideASequenceFallToItsStart) {
    const char* clef = "\xF0\x9D\x84\x9E" "X";
    EXPECT_EQ(byte_of_character(clef, 1, PositionEncoding::utf16), 0u);  // between the surrogates
    EXPECT_EQ(character_of_byte(clef, 2, PositionEncoding::utf16), 0u);
    EXPECT_EQ(byte_of_character("\xC3\xA9X", 1, PositionEncoding::utf8), 0u);
    EXPECT_EQ(byte_of_character("\xC3\xA9X", 2, PositionEncoding::utf8), 2u);
}

TEST(Positions, InvalidBytesCountAsOneCharacterEach) {
    const char* bad = "\xFF\xC3" "A\xE2\x82";  // a stray byte, a cut sequence, a truncated end
    EXPECT_EQ(character_of_byte(bad, 5, PositionEncoding::utf16), 4u);
    EXPECT_EQ(byte_of_character(bad, 4, PositionEncoding::utf16), 5u);
}

}  // namespace
}  // namespace tms7::lsp
