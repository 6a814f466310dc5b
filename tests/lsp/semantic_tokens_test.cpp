/*
 * Checks the tokenizer on three levels: the tokens of a small source, the legend of type and
 * modifier names, and the numbers sent to the client. semantic_tokens turns a text into tokens
 * with a line, column, length, type and modifiers; describe then makes one readable string of
 * them, and encode_semantic_tokens makes relative numbers. The last test runs the tokenizer over
 * sources on disk and checks order, overlap and emptiness rather than types.
 */
#include "lsp/semantic_tokens.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/fixture_files.h"

namespace tms7::lsp {
namespace {

// Each token as "text=type" with "+modifiers" letters (d declaration, r
// readonly, l defaultLibrary).
std::string describe(std::string_view text, const std::vector<SemanticToken>& tokens) {
    auto lines_of = [&] {
        std::vector<std::string_view> lines;
        std::size_t start = 0;
        for (;;) {
            std::size_t stop = text.find('\n', start);
            lines.push_back(text.substr(start, stop == std::string_view::npos ? std::string_view::npos : stop - start));
            if (stop == std::string_view::npos) return lines;
            start = stop + 1;
        }
    };
    auto lines = lines_of();
    std::string out;
    for (const auto& t : tokens) {
        if (!out.empty()) out += ' ';
        // Columns and lengths count bytes here, so they cut the line directly; a column past the
        // line's end would make substr throw.
        out += lines[t.line].substr(t.column, t.length);
        out += '=';
        // The name is looked up in the legend by the enum's value, so the expected strings also
        // pin the legend's order.
        out += semantic_token_types()[static_cast<std::size_t>(t.type)];
        if (t.modifiers & MOD_DECLARATION) out += "+d";
        if (t.modifiers & MOD_READONLY) out += "+r";
        if (t.modifiers & MOD_DEFAULT_LIBRARY) out += "+l";
    }
    return out;
}

TEST(SemanticTokens, EveryKindOfToken) {
    std::string text =
        "* header\n"
        "PORT    EQU     BPORT\n"
        "        MACRO   #SET\n"
        "L\\@     MOV     %\\0,R3     set\n"
        "        ENDMAC\n"
        "START   #SET    5\n"
        "        #OTHER  5\n"
        "        #LIB    5\n"
        "$defs\n"
        "        MOVP    A,P6\n"
        "        TEXT    'A B'\n"
        "        JMP     $+2\n";
    // #LIB is passed in as a known macro, so its call becomes a function token; #OTHER is neither
    // defined in the text nor passed, and only its operand 5 gives a token.
    auto tokens = semantic_tokens(text, {"#LIB"});
    EXPECT_EQ(describe(text, tokens),
              "* header=comment PORT=label+d+r EQU=macro BPORT=enumMember+l MACRO=macro #SET=function+d "
              "L=label+d \\@=parameter MOV=keyword %=operator \\0=parameter R3=enumMember+l set=comment "
              "ENDMAC=macro START=label+d #SET=function 5=number 5=number #LIB=function 5=number "
              "$=keyword defs=string MOVP=keyword A=enumMember+l P6=enumMember+l TEXT=macro 'A B'=string "
              "JMP=keyword $=variable+r+l +=operator 2=number");
}

TEST(SemanticTokens, LegendNamesAreTheProtocolsStandardOnes) {
    EXPECT_EQ(semantic_token_types().size(), static_cast<std::size_t>(SEMANTIC_TYPE_COUNT));
    EXPECT_EQ(semantic_token_modifiers().size(), static_cast<std::size_t>(SEMANTIC_MODIFIER_COUNT));
    EXPECT_EQ(semantic_token_types()[static_cast<std::size_t>(SemanticType::enum_member)], "enumMember");
}

// Deltas relative to the previous token; UTF-16 columns after multi-byte characters.
TEST(SemanticTokens, EncodingIsRelativeInProtocolCharacters) {
    std::string text = "* \xC3\xA9t\xC3\xA9\n        NOP     \xE2\x82\xAC x\n        NOP\n";
    auto tokens = semantic_tokens(text);
    auto data = encode_semantic_tokens(tokens, text, PositionEncoding::utf16);
    // Five numbers a token: line delta, start delta, length, type, modifiers. The second comment
    // starts at column 16 and NOP before it at 8, hence its start delta of 8.
    const std::vector<std::uint32_t> expected = {
        0, 0, 5, 9, 0,   // the comment line: 5 characters of 7 bytes
        1, 8, 3, 0, 0,   // NOP
        0, 8, 3, 9, 0,   // the comment: 3 characters
        1, 8, 3, 0, 0,   // NOP of the next line, from the line start
    };
    EXPECT_EQ(data, expected);
    auto bytes = encode_semantic_tokens(tokens, text, PositionEncoding::utf8);
    EXPECT_EQ(bytes[2], 7u);
}

// The examples and fixtures give tokens that lie inside their lines, in order,
// never overlapping.
TEST(SemanticTokens, ExamplesGiveOrderedTokensInsideTheirLines) {
    namespace fs = std::filesystem;
    int files = 0;
    for (const char* root : {"/examples", "/tests/asm/fixtures"}) {
        // root + 1 skips the leading slash: joining an absolute path would replace the source
        // directory instead of extending it.
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(TMS7_SOURCE_DIR) / (root + 1))) {
            if (entry.path().extension() != ".zsx") continue;
            std::string text = testing::read_fixture_file(entry.path());
            auto tokens = semantic_tokens(text);
            ++files;
            EXPECT_EQ(tokens.empty(), text.find_first_not_of(" \n") == std::string::npos) << entry.path();
            // Comparing neighbours is enough for the whole list. Touching tokens are allowed, as
            // with a label followed directly by a macro parameter.
            for (std::size_t i = 1; i < tokens.size(); ++i) {
                const auto& a = tokens[i - 1];
                const auto& b = tokens[i];
                EXPECT_TRUE(a.line < b.line || (a.line == b.line && a.column + a.length <= b.column))
                    << entry.path() << " line " << b.line + 1;
            }
        }
    }
    // Without a minimum count the test would pass when the directories hold no sources.
    EXPECT_GE(files, 10);
}

}  // namespace
}  // namespace tms7::lsp
