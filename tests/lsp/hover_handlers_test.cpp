// Hover through the server: instructions with their bytes and cycles,
// symbols with their values and definitions, SET values line by line,
// macros with their first lines, registers of the project's chip.
#include <gtest/gtest.h>

#include "editing_client.h"

using json = nlohmann::json;

namespace {

// Hover gives macro places as lines counted from 1, so this macro, from its MACRO to its ENDMAC
// line, is 2-5.
const char* const MACROS =
    "* macros\n"
    "        MACRO   #INCW\n"
    "        ADD     %1,\\0\n"
    "        ADC     %0,\\0-1\n"
    "        ENDMAC\n";

const char* const MAIN =
    "$inc\\macros\n"                 // 0
    "COUNT   SET     1\n"            // 1
    "COUNT   SET     COUNT+1\n"      // 2
    "        MOV     %1,A\n"         // 3
    "LOOP    MOV     %COUNT,B\n"     // 4
    "        #INCW   R3\n"           // 5
    "        MOVP    A,P0\n"         // 6
    "        JMP     LOOP\n"         // 7
    "IOCNT0  EQU     P0\n"           // 8
    "        END\n";                 // 9

// An error reply has no result and also gives an empty string here, so an empty return alone does
// not tell a missing hover from a failed request.
std::string hover_text(EditingClient& e, std::uint32_t line, std::uint32_t character,
                       const std::string& file = "main.zsx") {
    json r = e.call("textDocument/hover", e.at(file, line, character));
    if (!r.contains("result") || r["result"].is_null()) return "";
    return r["result"]["contents"]["value"].get<std::string>();
}

}  // namespace

TEST(LspHover, WordsOfASourceInAProject) {
    EditingClient e("lsp_hover");
    e.write("tms7.toml", "chip = \"TMS70C02\"\n");
    e.write("inc/macros.zsx", MACROS);
    e.start();
    e.open("main.zsx", MAIN);
    struct Case {
        std::uint32_t line, character;
        std::vector<std::string> wanted;
    };
    const Case cases[] = {
        {3, 9, {"MOV %n,A", "22 n", "2 bytes", "cycles"}},
        {7, 18, {"**LOOP**: label", "Defined in main.zsx, line 5", "used 1 time"}},  // just after the word
        {4, 1, {"**LOOP**: label"}},
        {1, 2, {"**COUNT**", "Value here 01H (1), at the end 02H (2)"}},
        {2, 2, {"**COUNT**", "Value here 02H (2)"}},
        {5, 10, {"**#INCW", "macros.zsx, line 2-5", "ADD     %1,\\0"}},
        {6, 19, {"P0", "IOCNT0"}},
        {8, 2, {"**IOCNT0**: constant (EQU)", "---", "P0"}},  // a symbol and the chip's register name
        {9, 9, {"**END**"}},
    };
    for (const Case& c : cases) {
        std::string text = hover_text(e, c.line, c.character);
        for (const std::string& w : c.wanted) {
            EXPECT_NE(text.find(w), std::string::npos) << c.line << ":" << c.character << " wants " << w << " in\n" << text;
        }
    }
    // The source defines IOCNT0: no advice to define it.
    EXPECT_EQ(hover_text(e, 8, 2).find("knows no such name"), std::string::npos) << hover_text(e, 8, 2);
    // The range is the word's; blanks have no hover.
    json r = e.call("textDocument/hover", e.at("main.zsx", 7, 17));
    // LOOP fills characters 16 to 19; the end of a range is the position after its last character.
    EXPECT_EQ(r["result"]["range"]["start"]["character"], 16);
    EXPECT_EQ(r["result"]["range"]["end"]["character"], 20);
    EXPECT_EQ(hover_text(e, 3, 3), "");
    EXPECT_EQ(hover_text(e, 40, 3), "");
}

TEST(LspHover, SymbolsOfTwoModulesAreTheirOwn) {
    EditingClient e("lsp_hover_modules");
    e.start();
    e.open("two.zsx",
           "        NAME    ONE\n"
           "VALUE   EQU     1\n"
           "        LDA     @VALUE\n"
           "        ENDMOD\n"
           "        NAME    TWO\n"
           "VALUE   EQU     2\n"
           "        LDA     @VALUE\n"
           "        END\n");
    // Character 18 lies in VALUE, behind the @ at 16. The two modules give the same name different
    // values, so a lookup by name alone would answer one of these lines wrongly.
    for (auto [line, wanted] : {std::pair{2u, "01H (1)"}, std::pair{6u, "02H (2)"}}) {
        json r = e.call("textDocument/hover", e.at("two.zsx", line, 18));
        ASSERT_TRUE(r["result"].is_object()) << r.dump();
        EXPECT_NE(r["result"]["contents"]["value"].get<std::string>().find(wanted), std::string::npos)
            << line << ": " << r.dump();
    }
}

// An EXTERN name shows where the module making it PUBLIC defines it, in a
// source of the workspace that is not open.
TEST(LspHover, ExternNamesShowThePublicDefinition) {
    EditingClient e("lsp_hover_extern");
    // This source is written but not opened, so its PUBLIC name has to be found on disk. PUTS is
    // defined on its fourth line.
    e.write("lib.zsx",
            "        NAME    LIB\n"
            "        PUBLIC  PUTS\n"
            "        RSEG    CODE\n"
            "PUTS    RETS\n"
            "        END\n");
    e.start();
    e.open("main.zsx",
           "        NAME    MAIN\n"
           "        EXTERN  PUTS,NOWHERE\n"
           "        CALL    @PUTS\n"
           "        CALL    @NOWHERE\n"
           "        END\n");
    // The name is asked for once in the EXTERN list and once where it is called; both must lead to
    // the other module's definition.
    for (auto [line, character] : {std::pair{1u, 17u}, std::pair{2u, 18u}}) {
        std::string text = hover_text(e, line, character, "main.zsx");
        EXPECT_NE(text.find("Made PUBLIC and defined in lib.zsx, line 4"), std::string::npos) << line << ": " << text;
        EXPECT_EQ(text.find("Never defined"), std::string::npos) << text;
    }
    // No module here makes NOWHERE public, so its EXTERN declaration is all the hover has to go
    // by.
    EXPECT_NE(hover_text(e, 3, 18, "main.zsx").find("Never defined"), std::string::npos);
}

// Requests on documents that are not open, or with broken params, are answered with errors.
TEST(LspHover, ClosedDocumentsAndBadParamsAnswerErrors) {
    EditingClient e("lsp_hover_closed");
    e.start();
    e.open("a.zsx", " NOP\n");
    e.client.notify("textDocument/didClose", {{"textDocument", {{"uri", e.uri("a.zsx")}}}});
    for (const char* method : {"textDocument/hover", "textDocument/completion", "textDocument/signatureHelp",
                               "textDocument/semanticTokens/full", "textDocument/foldingRange",
                               "textDocument/formatting"}) {
        // The document is named correctly but no longer open, which is answered with -32803, the
        // protocol's RequestFailed. Formatting gets no options here and must still give this code,
        // so the closed document has to be noticed before the missing options.
        json r = e.call(method, e.at("a.zsx", 0, 1));
        ASSERT_TRUE(r.contains("error")) << method << ": " << r.dump();
        EXPECT_EQ(r["error"]["code"], -32803) << method;
        // A number in place of the uri is wrong for the methods without a position too, so all of
        // them must answer -32602, invalid params, and not look for a document.
        r = e.call(method, {{"textDocument", {{"uri", 5}}}, {"position", {{"line", -1}}}});
        ASSERT_TRUE(r.contains("error")) << method << ": " << r.dump();
        EXPECT_EQ(r["error"]["code"], -32602) << method;
    }
    e.open("b.zsx", " NOP\n");
    // Here the document is open and its uri is right, which leaves the negative line as the cause
    // of the error.
    json r = e.call("textDocument/hover", {{"textDocument", {{"uri", e.uri("b.zsx")}}}, {"position", {{"line", -1}, {"character", 0}}}});
    EXPECT_EQ(r["error"]["code"], -32602);
}
