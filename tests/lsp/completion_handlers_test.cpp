// Completion and signature help through the server: macros of include
// files with their snippets, mnemonics with and without snippet support,
// the symbols of the module at the line, nothing in comments and strings,
// the argument a macro call's cursor stands in.
#include <gtest/gtest.h>

#include <algorithm>

#include "editing_client.h"

using json = nlohmann::json;

namespace {

// Sends completion and signature help requests to a server and compares the JSON answers. A test
// makes its own scratch folder, writes the macro file there before the server starts, opens this
// text as an unsaved document and asks at positions counted in it. Positions are zero-based, so
// the numbers beside the lines are the ones requests use, and shifting a line or column here moves
// what the cursors below stand on. COUNTER and COLUMN share the prefix CO but belong to different
// modules, so an answer shows which module was searched.
const char* const MAIN =
    "$macros\n"                       // 0
    "        NAME    ONE\n"           // 1
    "COUNTER EQU     5\n"             // 2
    "        MOV     %CO,A\n"         // 3
    "        #PU\n"                   // 4
    "        MO\n"                    // 5
    "        MOV     %1,A   a comment CO\n"  // 6
    "        TEXT    'CO\n"           // 7
    "        #PUT    R3,\n"           // 8
    "        ENDMOD\n"                // 9
    "        NAME    TWO\n"           // 10
    "COLUMN  EQU     6\n"             // 11
    "        MOV     %CO,A\n"         // 12
    "        END\n";                  // 13

// The doubled backslashes are C++ escapes: the file holds %\0,\1, with the macro's arguments
// numbered from 0.
const char* const MACROS =
    "        MACRO   #PUT\n"
    "        MOV     %\\0,\\1\n"
    "        ENDMAC\n";

json snippets() { return {{"textDocument", {{"completion", {{"completionItem", {{"snippetSupport", true}}}}}}}}; }

std::vector<std::string> labels(const json& response) {
    std::vector<std::string> out;
    // The response must hold result.items, because indexing a const json with a missing key is
    // undefined.
    for (const json& item : response["result"]["items"]) out.push_back(item["label"].get<std::string>());
    return out;
}

const json* item(const json& response, const std::string& label) {
    for (const json& i : response["result"]["items"]) {
        // The loop variable is a reference, so this points into response and is valid only as long
        // as that object; callers keep the response in a named variable.
        if (i["label"] == label) return &i;
    }
    return nullptr;
}

bool has(const std::vector<std::string>& list, const std::string& label) {
    return std::find(list.begin(), list.end(), label) != list.end();
}

}  // namespace

TEST(LspCompletion, OperationFieldOffersMacrosOfIncludesAndMnemonics) {
    EditingClient e("lsp_completion");
    e.write("macros.zsx", MACROS);
    e.start(snippets());
    e.open("main.zsx", MAIN);
    json macro = e.call("textDocument/completion", e.at("main.zsx", 4, 11));
    const json* put = item(macro, "#PUT");
    ASSERT_NE(put, nullptr) << macro.dump();
    EXPECT_EQ((*put)["insertTextFormat"], 2);
    // A backslash is an escape in snippet text, so the one of the argument name is doubled: the
    // server sends ${1:\\0}, and the editor shows \0 as the default of the first tab stop.
    EXPECT_EQ((*put)["textEdit"]["newText"], "#PUT ${1:\\\\0},${2:\\\\1}");
    EXPECT_EQ((*put)["textEdit"]["range"]["start"]["character"], 8);  // the # is replaced too
    EXPECT_EQ((*put)["textEdit"]["range"]["end"]["character"], 11);
    EXPECT_NE((*put)["documentation"]["value"].get<std::string>().find("MOV     %\\0,\\1"), std::string::npos);
    EXPECT_EQ(labels(macro).size(), 1u);  // only what starts with #PU

    json mo = e.call("textDocument/completion", e.at("main.zsx", 5, 10));
    auto mo_labels = labels(mo);
    EXPECT_TRUE(has(mo_labels, "MOV %n,Rd")) << mo.dump();
    EXPECT_TRUE(has(mo_labels, "MOVD Rs,Rd"));
    EXPECT_TRUE(has(mo_labels, "MODULE"));
    EXPECT_FALSE(has(mo_labels, "ADD Rs,Rd"));
    EXPECT_FALSE(mo["result"]["isIncomplete"].get<bool>());
    // The whole list of an empty field is cut and says so.
    json all = e.call("textDocument/completion", e.at("main.zsx", 5, 8));
    // The cursor stands before MO, so the prefix is empty and filters nothing out; the flag makes
    // the editor ask again as the user types.
    EXPECT_TRUE(all["result"]["isIncomplete"].get<bool>());
    EXPECT_EQ(all["result"]["items"].size(), 200u);
}

TEST(LspCompletion, WithoutSnippetsEachMnemonicOnce) {
    EditingClient e("lsp_completion_plain");
    e.write("macros.zsx", MACROS);
    e.start();
    e.open("main.zsx", MAIN);
    json mo = e.call("textDocument/completion", e.at("main.zsx", 5, 10));
    auto mo_labels = labels(mo);
    // With snippets the labels carry operand forms, such as MOV %n,Rd; without them each form
    // would insert the same bare word, so they must fold into one entry.
    EXPECT_EQ(std::count(mo_labels.begin(), mo_labels.end(), "MOV"), 1) << mo.dump();
    for (const json& i : mo["result"]["items"]) {
        // In the protocol 1 is plain text and 2 a snippet; a tab stop in plain text would be
        // inserted literally.
        EXPECT_EQ(i["insertTextFormat"], 1);
        EXPECT_EQ(i["textEdit"]["newText"].get<std::string>().find('$'), std::string::npos) << i.dump();
    }
    json macro = e.call("textDocument/completion", e.at("main.zsx", 4, 11));
    ASSERT_NE(item(macro, "#PUT"), nullptr);
    EXPECT_EQ((*item(macro, "#PUT"))["textEdit"]["newText"], "#PUT");
}

TEST(LspCompletion, OperandsOfferTheModulesSymbolsAndRegisters) {
    EditingClient e("lsp_completion_operands");
    e.write("macros.zsx", MACROS);
    e.write("tms7.toml", "chip = \"TMS70C02\"\n");
    e.start(snippets());
    e.open("main.zsx", MAIN);
    // The % is at 16 and CO at 17 and 18, so the cursor at 19 gives the prefix CO inside module
    // ONE.
    json one = e.call("textDocument/completion", e.at("main.zsx", 3, 19));
    auto one_labels = labels(one);
    EXPECT_TRUE(has(one_labels, "COUNTER")) << one.dump();
    EXPECT_FALSE(has(one_labels, "COLUMN"));  // another module's
    // The name being typed is an undefined symbol of the analysis: no entry.
    EXPECT_FALSE(has(one_labels, "CO")) << one.dump();
    EXPECT_EQ((*item(one, "COUNTER"))["kind"], 21);
    EXPECT_EQ((*item(one, "COUNTER"))["textEdit"]["range"]["start"]["character"], 17);  // after the %
    json two = e.call("textDocument/completion", e.at("main.zsx", 12, 19));
    EXPECT_TRUE(has(labels(two), "COLUMN")) << two.dump();
    EXPECT_FALSE(has(labels(two), "COUNTER"));
    // Registers and the chip's peripheral registers by their names.
    json regs = e.call("textDocument/completion", e.at("main.zsx", 3, 17));
    EXPECT_TRUE(has(labels(regs), "Rn"));
    EXPECT_TRUE(has(labels(regs), "IOCNT0"));
    // Nothing in comments, strings or labels.
    for (auto [line, character] : {std::pair{6u, 36u}, std::pair{7u, 19u}, std::pair{2u, 3u}}) {
        // The cursors stand in the comment after the operands, in the unclosed string 'CO, and
        // three characters into the label COUNTER.
        json none = e.call("textDocument/completion", e.at("main.zsx", line, character));
        EXPECT_TRUE(none["result"]["items"].empty()) << line << ": " << none.dump();
    }
}

TEST(LspSignatureHelp, ActiveArgumentOfAMacroCall) {
    EditingClient e("lsp_signature");
    e.write("macros.zsx", MACROS);
    e.start();
    e.open("main.zsx", MAIN);
    struct Case {
        std::uint32_t character;
        int active;  // -1: no help
    };
    // R3 starts at 16 and the comma is at 18: up to the comma the first argument is active, after
    // it, at 19, the second, though still empty. Character 4 lies in the blanks before the macro
    // name.
    for (Case c : {Case{16, 0}, Case{18, 0}, Case{19, 1}, Case{4, -1}}) {
        json r = e.call("textDocument/signatureHelp", e.at("main.zsx", 8, c.character));
        if (c.active < 0) {
            EXPECT_TRUE(r["result"].is_null()) << r.dump();
            continue;
        }
        ASSERT_TRUE(r["result"].is_object()) << c.character << ": " << r.dump();
        const json& sig = r["result"]["signatures"][0];
        EXPECT_EQ(sig["label"], "#PUT \\0,\\1");
        // Offsets into the label, end excluded: #PUT and its blank fill 0 to 4, \0 is [5, 7], the
        // comma is at 7, so \1 is [8, 10].
        EXPECT_EQ(sig["parameters"][1]["label"], json::array({8, 10}));
        EXPECT_EQ(r["result"]["activeParameter"], c.active) << c.character;
    }
    // An instruction has no signature help.
    json mov = e.call("textDocument/signatureHelp", e.at("main.zsx", 3, 19));
    EXPECT_TRUE(mov["result"].is_null());
}
