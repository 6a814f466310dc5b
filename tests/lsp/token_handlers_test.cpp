// Semantic tokens and folding ranges through the server: the token types of
// a small source decoded in both position encodings, a macro of an include
// file known by its calls, and the folds of IF blocks nested in a macro.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "editing_client.h"

using json = nlohmann::json;

namespace {

// One semantic token in absolute terms, as decode() unpacks it from the server's reply. The
// defaulted comparison and the stream operator let EXPECT_EQ compare whole vectors and print a
// token as line:start+length type.
struct Decoded {
    std::uint32_t line, start, length;
    std::string type;
    bool operator==(const Decoded&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Decoded& d) {
    return out << d.line << ":" << d.start << "+" << d.length << " " << d.type;
}

std::vector<Decoded> decode(const json& data, const json& legend) {
    std::vector<Decoded> out;
    std::uint32_t line = 0, start = 0;
    for (std::size_t i = 0; i + 4 < data.size(); i += 5) {
        auto dl = data[i].get<std::uint32_t>(), ds = data[i + 1].get<std::uint32_t>();
        start = dl == 0 ? start + ds : ds;
        line += dl;
        out.push_back({line, start, data[i + 2].get<std::uint32_t>(), legend[data[i + 3].get<std::size_t>()]});
    }
    return out;
}

const char* const SOURCE =
    "$defs\n"                          // 0
    "S       TEXT    '\xC3\xA9\xE2\x82\xAC' ok\n"  // 1: 'é€' then a comment
    "        #OUT    R3\n"             // 2
    "        #NONE   R3\n"             // 3: no such macro
    "        END\n";                   // 4

}  // namespace

TEST(LspSemanticTokens, TypesInBothEncodings) {
    // The quoted string starts at column 16. In UTF-16 it is 4 units long (two quotes, é, €), so
    // the comment starts at 16+4+1 = 21; in UTF-8 it is 1+2+3+1 = 7 bytes and the comment starts
    // at 24.
    struct Case {
        const char* encoding;
        std::uint32_t string_length, comment_start;
    };
    for (Case c : {Case{"utf-16", 4, 21}, Case{"utf-8", 7, 24}}) {
        EditingClient e(std::string("lsp_tokens_") + c.encoding);
        // The test never opens this file through the client, so the server has to find #OUT by
        // following $defs.
        e.write("defs.zsx", "        MACRO   #OUT\n        MOV     \\0,A\n        ENDMAC\n");
        // Only one encoding is offered, so the columns of the case hold only if the server takes
        // it.
        e.start({{"general", {{"positionEncodings", json::array({c.encoding})}}}});
        const json& types = e.initialize_result["capabilities"]["semanticTokensProvider"]["legend"]["tokenTypes"];
        e.open("main.zsx", SOURCE);
        json r = e.call("textDocument/semanticTokens/full", {{"textDocument", {{"uri", e.uri("main.zsx")}}}});
        ASSERT_TRUE(r.contains("result")) << r.dump();
        std::vector<Decoded> got = decode(r["result"]["data"], types);
        std::vector<Decoded> want = {
            {0, 0, 1, "keyword"}, {0, 1, 4, "string"},
            {1, 0, 1, "label"}, {1, 8, 4, "macro"}, {1, 16, c.string_length, "string"},
            {1, c.comment_start, 2, "comment"},
            {2, 8, 4, "function"}, {2, 16, 2, "enumMember"},
            {3, 16, 2, "enumMember"},
            {4, 8, 3, "macro"},
        };
        EXPECT_EQ(got, want) << c.encoding;
        json part = e.call("textDocument/semanticTokens/range",
                           {{"textDocument", {{"uri", e.uri("main.zsx")}}},
                            {"range", {{"start", {{"line", 2}, {"character", 0}}}, {"end", {{"line", 2}, {"character", 3}}}}}});
        EXPECT_EQ(decode(part["result"]["data"], types),
                  (std::vector<Decoded>{{2, 8, 4, "function"}, {2, 16, 2, "enumMember"}}));
    }
}

TEST(LspFolding, NestedIfBlocksInAMacro) {
    EditingClient e("lsp_folding");
    e.start();
    const std::string text =
        "        MACRO   #M\n"   // 0
        "        IF      \\0\n"  // 1
        "        IF      1\n"    // 2
        "        NOP\n"          // 3
        "        ENDIF\n"        // 4
        "        ELSE\n"         // 5
        "        NOP\n"          // 6
        "        ENDIF\n"        // 7
        "        ENDMAC\n"       // 8
        "* one\n"                // 9
        "* two\n"                // 10
        "        IF      1\n"    // 11
        "        #M      0\n"    // 12
        "        ENDIF\n"        // 13
        "        END\n";         // 14
    e.open("fold.zsx", text);
    json r = e.call("textDocument/foldingRange", {{"textDocument", {{"uri", e.uri("fold.zsx")}}}});
    ASSERT_TRUE(r["result"].is_array()) << r.dump();
    std::set<std::tuple<int, int, std::string>> got;
    for (const json& f : r["result"]) got.insert({f["startLine"].get<int>(), f["endLine"].get<int>(), f["kind"].get<std::string>()});
    // A fold stops on the line before the one that closes it: the macro at 0 ends at 7, before
    // ENDMAC, and the outer IF at 1 ends at 4, before ELSE, which opens a fold of its own. A run
    // of comments has no closing line, so 9 to 10 includes the last one.
    std::set<std::tuple<int, int, std::string>> want = {
        {0, 7, "region"}, {1, 4, "region"}, {2, 3, "region"}, {5, 6, "region"},
        {9, 10, "comment"}, {11, 12, "region"},
    };
    for (const auto& w : want) EXPECT_EQ(got.count(w), 1u) << std::get<0>(w) << "-" << std::get<1>(w) << " in " << r.dump();
}
