// A protocol session over the bundled firmware (examples/firmware, copied to
// a scratch folder with its tms7.toml): definitions across modules,
// references complete across the files, rename across PUBLIC and EXTERN
// (the renamed program still builds and links with the real tools), a
// refused rename, the outline and workspace symbols; diagnostics, hover,
// completion of a macro and formatting.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "lsp/documents.h"
#include "lsp/navigation.h"
#include "lsp_client.h"
#include "support/scratch_dir.h"
#include "support/shell_run.h"

using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string uri(const fs::path& p) { return tms7::lsp::uri_of_path(tms7::lsp::normal_path(p.string())); }

class FirmwareSession : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = scratch_dir("lsp_firmware_session");
        fs::path source = fs::path(TMS7_SOURCE_DIR) / "examples" / "firmware";
        for (const char* f : {"Makefile", "tms7.toml", "src/main.zsx", "src/lib.zsx", "include/defs.zsx",
                              "include/macros.zsx"}) {
            fs::create_directories((dir_ / f).parent_path());
            fs::copy_file(source / f, dir_ / f);
        }
        client_.initialize({{"workspaceFolders", json::array({{{"uri", uri(dir_)}, {"name", "firmware"}}})}});
        client_.notify("textDocument/didOpen", {{"textDocument",
                                                 {{"uri", uri(main())}, {"languageId", "tms7"}, {"version", 1},
                                                  {"text", read(main())}}}});
        client_.wait();
        client_.take();
    }
    fs::path main() const { return dir_ / "src" / "main.zsx"; }
    fs::path lib() const { return dir_ / "src" / "lib.zsx"; }
    fs::path macros() const { return dir_ / "include" / "macros.zsx"; }

    json call(const std::string& method, json params) {
        client_.request(++id_, method, std::move(params));
        auto messages = client_.take();
        const json* r = LspClient::response(messages, id_);
        if (r == nullptr) return json{{"error", "no response"}};
        return *r;
    }
    json at(const fs::path& file, int line, int character, json extra = json::object()) {
        extra["textDocument"] = {{"uri", uri(file)}};
        extra["position"] = {{"line", line}, {"character", character}};
        return extra;
    }
    // "file:line:character" of each location (or each edit of a WorkspaceEdit's file).
    std::set<std::string> places(const json& locations) {
        std::set<std::string> out;
        for (const json& l : locations) {
            std::string u = l["uri"];
            out.insert(u.substr(u.rfind('/') + 1) + ":" + std::to_string(l["range"]["start"]["line"].get<int>()) + ":" +
                       std::to_string(l["range"]["start"]["character"].get<int>()));
        }
        return out;
    }

    fs::path dir_;
    LspClient client_;
    int id_ = 0;
};

TEST_F(FirmwareSession, AnalysesKnowTheirFactFilesByThePathsTheyRead) {
    auto analyses = client_.server.session().workspace_analyses();
    ASSERT_EQ(analyses.size(), 2u);
    for (const tms7::lsp::Analysis* a : analyses) {
        EXPECT_EQ(a->facts.files.size(), 3u);
        for (const tms7::FactFile& f : a->facts.files) {
            EXPECT_TRUE(a->covers(f.path)) << f.path;
            EXPECT_EQ(a->fact_file_index(f.path), &f - a->facts.files.data());
        }
    }
}

TEST_F(FirmwareSession, DefinitionsAcrossModulesAndIntoIncludeFiles) {
    // CALL @PUTHEX (line 22) goes to the label in lib.zsx's module PUTHEX.
    json r = call("textDocument/definition", at(main(), 21, 19));
    EXPECT_EQ(places(r["result"]), (std::set<std::string>{"lib.zsx:24:0"})) << r.dump();
    EXPECT_EQ(r["result"][0]["range"]["end"]["character"], 6);
    // DELAY: the label, not the MODULE line of the same name.
    r = call("textDocument/definition", at(main(), 25, 18));
    EXPECT_EQ(places(r["result"]), (std::set<std::string>{"lib.zsx:10:0"})) << r.dump();
    // A DEFINE of an include file, a macro, the include line's file name.
    r = call("textDocument/definition", at(main(), 15, 18));
    EXPECT_EQ(places(r["result"]), (std::set<std::string>{"defs.zsx:15:0"})) << r.dump();
    r = call("textDocument/definition", at(main(), 19, 10));
    EXPECT_EQ(places(r["result"]), (std::set<std::string>{"macros.zsx:16:16"})) << r.dump();
    r = call("textDocument/definition", at(main(), 4, 2));
    EXPECT_EQ(places(r["result"]), (std::set<std::string>{"defs.zsx:0:0"})) << r.dump();
    // The declaration of an EXTERN name is its own EXTERN line.
    r = call("textDocument/declaration", at(main(), 21, 19));
    EXPECT_EQ(places(r["result"]), (std::set<std::string>{"main.zsx:6:22"})) << r.dump();
    // A comment has no definition.
    r = call("textDocument/definition", at(main(), 0, 4));
    EXPECT_TRUE(r["result"].is_null()) << r.dump();
}

// What a user does: go to DELAY's definition, open lib.zsx and defs.zsx
// there (each opening assembles the sources reading it again), and go to
// definitions once more: every answer comes from the new analyses.
TEST_F(FirmwareSession, DefinitionsStayRightAfterTheFilesTheyLeadToAreOpened) {
    json r = call("textDocument/definition", at(main(), 6, 16));
    EXPECT_EQ(places(r["result"]), (std::set<std::string>{"lib.zsx:10:0"})) << r.dump();
    fs::path defs = dir_ / "include" / "defs.zsx";
    for (const fs::path& file : {lib(), defs}) {
        client_.notify("textDocument/didOpen", {{"textDocument",
                                                 {{"uri", uri(file)}, {"languageId", "tms7"}, {"version", 1},
                                                  {"text", read(file)}}}});
        client_.wait();
        client_.take();
        r = call("textDocument/definition", at(main(), 6, 16));
        EXPECT_EQ(places(r["result"]), (std::set<std::string>{"lib.zsx:10:0"})) << r.dump();
        EXPECT_EQ(r["result"][0]["range"]["end"]["character"], 5) << r.dump();
        r = call("textDocument/definition", at(main(), 14, 17));
        EXPECT_EQ(places(r["result"]), (std::set<std::string>{"defs.zsx:24:0"})) << r.dump();
        r = call("textDocument/definition", at(lib(), 10, 1));
        EXPECT_EQ(r["result"][0]["range"]["end"]["character"], 5) << r.dump();
    }
}

TEST_F(FirmwareSession, ReferencesOfPutcAcrossBothSourcesAndTheMacroBody) {
    json r = call("textDocument/references", at(main(), 23, 18, {{"context", {{"includeDeclaration", false}}}}));
    EXPECT_EQ(places(r["result"]), (std::set<std::string>{"main.zsx:23:17", "macros.zsx:20:17", "macros.zsx:25:17"}))
        << r.dump();
    // From the definition in lib.zsx, declarations and definition included.
    r = call("textDocument/references", at(lib(), 31, 1, {{"context", {{"includeDeclaration", true}}}}));
    EXPECT_EQ(places(r["result"]), (std::set<std::string>{"main.zsx:6:29", "main.zsx:23:17", "macros.zsx:20:17",
                                                          "macros.zsx:25:17", "lib.zsx:19:23", "lib.zsx:31:0"}))
        << r.dump();
    // Highlights in main.zsx: the EXTERN operand and the call.
    r = call("textDocument/documentHighlight", at(main(), 6, 30));
    ASSERT_EQ(r["result"].size(), 2u) << r.dump();
    EXPECT_EQ(r["result"][0]["range"]["start"]["line"], 6);
    EXPECT_EQ(r["result"][1]["range"]["start"]["line"], 23);
}

TEST_F(FirmwareSession, RenamePutcAcrossPublicAndExternAndTheProgramStillLinks) {
    json prepared = call("textDocument/prepareRename", at(main(), 23, 18));
    EXPECT_EQ(prepared["result"]["placeholder"], "PUTC") << prepared.dump();
    json r = call("textDocument/rename", at(main(), 23, 18, {{"newName", "SENDCH"}}));
    ASSERT_TRUE(r.contains("result")) << r.dump();
    const json& changes = r["result"]["changes"];
    std::set<std::string> edited;
    for (const auto& [u, edits] : changes.items()) {
        for (const json& e : edits) {
            EXPECT_EQ(e["newText"], "SENDCH");
            edited.insert(u.substr(u.rfind('/') + 1) + ":" + std::to_string(e["range"]["start"]["line"].get<int>()) +
                          ":" + std::to_string(e["range"]["start"]["character"].get<int>()));
        }
    }
    EXPECT_EQ(edited, (std::set<std::string>{"main.zsx:6:29", "main.zsx:23:17", "macros.zsx:20:17", "macros.zsx:25:17",
                                             "lib.zsx:19:23", "lib.zsx:31:0"}));
    // The edits made on disk: the firmware builds and links with the real tools.
    for (const auto& [u, edits] : changes.items()) {
        std::string path = *tms7::lsp::path_of_uri(u);
        std::vector<tms7::lsp::NavPlace> places;
        for (const json& e : edits) {
            std::uint32_t line = e["range"]["start"]["line"].get<std::uint32_t>() + 1;
            std::uint32_t column = e["range"]["start"]["character"].get<std::uint32_t>() + 1;
            places.push_back({path, line, column, 4});
        }
        std::string text = tms7::lsp::apply_edits(read(path), places, "SENDCH");
        std::ofstream(path, std::ios::binary) << text;
    }
    EXPECT_NE(read(lib()).find("PUBLIC  PUTHEX,SENDCH\n"), std::string::npos);
    EXPECT_NE(read(lib()).find("\nSENDCH    #WAITP"), std::string::npos);
    ShellRun built = run_in_dir(dir_, std::string("make ASM='") + TMS7_ASM_PATH + "' LINK='" + TMS7_LINK_PATH + "'");
    EXPECT_EQ(built.exit_code, 0) << built.out << built.err;
    EXPECT_TRUE(fs::exists(dir_ / "build" / "firmware.hex"));
}

TEST_F(FirmwareSession, RenamesThatWouldChangeTheProgramAreRefused) {
    struct Case {
        int line, character;
        const char* new_name;
        const char* reason;  // a part of the message
    };
    const Case cases[] = {
        {23, 18, "DIGIT", "already names"},      // a local of lib.zsx's module PUTHEX
        {23, 18, "TIMER", "already names"},      // a PUBLIC of main
        {23, 18, "MOV", "mnemonic"},
        {23, 18, "R12", "register"},
        {23, 18, "9LIVES", "starts with a letter"},
        {23, 18, "PUT-C", "holds '-'"},
        {19, 10, "PRINT", "starts with #"},      // a macro keeps its #
        {19, 10, "#INCW", "already names"},
        {4, 2, "X", "include file"},
    };
    for (const Case& c : cases) {
        json r = call("textDocument/rename", at(main(), c.line, c.character, {{"newName", c.new_name}}));
        ASSERT_TRUE(r.contains("error")) << c.new_name << " " << r.dump();
        EXPECT_EQ(r["error"]["code"], -32803) << c.new_name;
        EXPECT_NE(r["error"]["message"].get<std::string>().find(c.reason), std::string::npos)
            << c.new_name << ": " << r["error"]["message"];
    }
    // The labels #PRINT makes with \@ are built by the expansion.
    json r = call("textDocument/prepareRename", at(main(), 19, 10));
    EXPECT_EQ(r["result"]["placeholder"], "#PRINT") << r.dump();
}

TEST_F(FirmwareSession, OutlineAndWorkspaceSymbols) {
    json r = call("textDocument/documentSymbol", {{"textDocument", {{"uri", uri(main())}}}});
    ASSERT_EQ(r["result"].size(), 1u) << r.dump();
    const json& module = r["result"][0];
    EXPECT_EQ(module["name"], "MAIN");
    EXPECT_EQ(module["kind"], 2);
    EXPECT_EQ(module["range"]["start"]["line"], 3);
    EXPECT_EQ(module["range"]["end"]["line"], 47);
    std::set<std::string> children;
    for (const json& c : module["children"]) children.insert(c["name"].get<std::string>());
    EXPECT_EQ(children, (std::set<std::string>{"CODE", "RESET", "FOREVER", "TIMER", "IGNORE", "TABLES", "HELLO", "STK"}));
    for (const json& c : module["children"]) {
        EXPECT_EQ(c["range"]["start"]["line"], c["selectionRange"]["start"]["line"]) << c.dump();
    }
    // The macros in their include file, each over its MACRO to ENDMAC lines.
    r = call("textDocument/documentSymbol", {{"textDocument", {{"uri", uri(macros())}}}});
    ASSERT_EQ(r["result"].size(), 3u) << r.dump();
    EXPECT_EQ(r["result"][2]["name"], "#PRINT");
    EXPECT_EQ(r["result"][2]["range"]["start"]["line"], 16);
    EXPECT_EQ(r["result"][2]["range"]["end"]["line"], 26);

    r = call("workspace/symbol", {{"query", "put"}});
    std::set<std::string> found;
    for (const json& s : r["result"]) found.insert(s["name"].get<std::string>() + "@" + places(json::array({s["location"]})).begin()->c_str());
    EXPECT_EQ(found, (std::set<std::string>{"PUTC@lib.zsx:31:0", "PUTHEX@lib.zsx:24:0"})) << r.dump();
    r = call("workspace/symbol", {{"query", ""}});
    EXPECT_GT(r["result"].size(), 30u);
}

}  // namespace

// The rest of a user's session on the firmware: an error typed into main.zsx
// and mended, the cycles in a mnemonic's hover, the library's #PRINT offered
// with its argument in the operation field, and formatting that leaves the
// object byte-identical.
TEST_F(FirmwareSession, DiagnosticsHoverMacroCompletionAndFormatting) {
    std::string text = read(main());
    const std::size_t clr = text.find("CLR     TICKS");
    ASSERT_NE(clr, std::string::npos);
    const int line = static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(clr), '\n'));
    const int column = static_cast<int>(clr - text.rfind('\n', clr) - 1);
    auto change = [&](const char* letter, int version) {
        client_.notify("textDocument/didChange",
                       {{"textDocument", {{"uri", uri(main())}, {"version", version}}},
                        {"contentChanges", json::array({{{"range", {{"start", {{"line", line}, {"character", column + 12}}},
                                                                    {"end", {{"line", line}, {"character", column + 13}}}}},
                                                         {"text", letter}}})}});
        client_.wait();
        return client_.take();
    };
    std::vector<json> messages = change("Z", 2);
    const json* list = LspClient::diagnostics(messages, uri(main()));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 1u) << list->dump();
    EXPECT_EQ((*list)[0]["message"], "Undefined label: TICKZ");
    EXPECT_EQ((*list)[0]["range"]["start"], (json{{"line", line}, {"character", column + 8}}));
    messages = change("S", 3);
    list = LspClient::diagnostics(messages, uri(main()));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->empty()) << list->dump();

    json hover = call("textDocument/hover", at(main(), line, column + 1));
    ASSERT_TRUE(hover.contains("result")) << hover.dump();
    const std::string shown = hover["result"]["contents"]["value"];
    EXPECT_NE(shown.find("CLR"), std::string::npos) << shown;
    EXPECT_NE(shown.find("cycles"), std::string::npos) << shown;

    // A new line "        #PR" before the CLR line: the macro of include/macros.zsx.
    json completion = call("textDocument/completion", at(main(), line, 8));
    ASSERT_TRUE(completion.contains("result")) << completion.dump();
    bool print = false;
    for (const json& item : completion["result"]["items"]) print = print || item["label"] == "#PRINT";
    EXPECT_TRUE(print) << completion.dump().substr(0, 400);

    json edits = call("textDocument/formatting",
                      {{"textDocument", {{"uri", uri(main())}}}, {"options", {{"tabSize", 8}, {"insertSpaces", true}}}});
    ASSERT_TRUE(edits.contains("result")) << edits.dump();
    // The project file's [format] columns are those the firmware is written in.
    EXPECT_EQ(edits["result"], json::array()) << edits.dump().substr(0, 400);
}

// An editor's build tasks ask the server for the project file's commands,
// by the folder or by any file in it; a file outside every folder has none.
TEST_F(FirmwareSession, ProjectCommandsForTheEditorsTasks) {
    json expected = {{"assemble", "make build/main.r12 build/lib.r12"},
                     {"link", "make firmware"},
                     {"simulate", "../../build/tms7sim --acia=0x1F0 --cycles=20M build/firmware.hex"}};
    for (const fs::path& p : {dir_, main()}) {
        json answer = call("tms7/projectCommands", {{"uri", uri(p)}});
        ASSERT_TRUE(answer.contains("result")) << answer.dump();
        EXPECT_EQ(answer["result"]["commands"], expected) << p;
        EXPECT_EQ(answer["result"]["folder"], uri(dir_));
        EXPECT_EQ(answer["result"]["hasProjectFile"], true);
    }
    EXPECT_TRUE(call("tms7/projectCommands", {{"uri", "file:///nowhere/x.zsx"}})["result"].is_null());
    EXPECT_EQ(call("tms7/projectCommands", json::object())["error"]["code"], -32602);
}
