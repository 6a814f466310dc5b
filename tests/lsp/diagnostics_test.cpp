// Analyses and their diagnostics through the server, on projects in a
// scratch folder: unsaved include files, the project file and its errors,
// closed documents, documents that are no sources.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "lsp/documents.h"
#include "lsp/project_config.h"
#include "lsp_client.h"
#include "support/scratch_dir.h"

using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Feeds a server in the test process the notifications an editor would send and compares the
// diagnostics it publishes; one test calls the project file parser directly. The usual path is to
// lay out a scratch folder, initialize with it as the workspace, open or change documents, wait
// for the delayed analysis and only then take the messages. The text of an open document counts
// before the file on disk, so several tests edit without saving. Diagnostics are looked up by URI
// in the messages taken, where a null list means that none was published, which differs from an
// empty one.
void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Sent and expected URIs both pass through here, so they are spelled the same when compared as
// strings.
std::string uri(const fs::path& p) { return tms7::lsp::uri_of_path(tms7::lsp::normal_path(p.string())); }

json open_params(const fs::path& p, const std::string& text, int version = 1) {
    return {{"textDocument", {{"uri", uri(p)}, {"languageId", "tms7"}, {"version", version}, {"text", text}}}};
}

json workspace(const fs::path& dir) { return {{"workspaceFolders", json::array({{{"uri", uri(dir)}, {"name", "w"}}})}}; }

// A null list gives an empty vector, just as a published empty list does, so a check that must
// tell these apart has to look at the pointer itself.
std::vector<std::string> messages_of(const json* list) {
    std::vector<std::string> out;
    if (list != nullptr) {
        for (const json& d : *list) out.push_back(d["message"].get<std::string>());
    }
    return out;
}

// Opens `file` (written with `text`) in a client of the workspace `dir` and
// returns the diagnostics published for it once the delay has passed: null
// when none were.
std::optional<json> diagnostics_on_open(LspClient& client, const fs::path& dir, const fs::path& file,
                                        const std::string& text) {
    write(file, text);
    client.initialize(workspace(dir));
    client.notify("textDocument/didOpen", open_params(file, text));
    client.wait();
    std::vector<json> messages = client.take();
    const json* list = LspClient::diagnostics(messages, uri(file));
    if (list == nullptr) return std::nullopt;
    // The list is copied out, since messages ends with this function.
    return *list;
}

}  // namespace

TEST(LspDiagnostics, UnsavedIncludeIsSeenByTheSourceIncludingIt) {
    fs::path dir = scratch_dir("lsp_two_files");
    // The file reads $inc\DEFS, with a backslash and capitals, which must lead to inc/defs.zsx.
    write(dir / "main.zsx", "$inc\\DEFS\n  LDA @VALUE\n  LDA @NOWHERE\n  END\n");
    write(dir / "inc" / "defs.zsx", "VALUE EQU 1\n");
    LspClient client;
    client.initialize(workspace(dir));
    client.notify("textDocument/didOpen", open_params(dir / "main.zsx", "$inc\\DEFS\n  LDA @VALUE\n  LDA @NOWHERE\n  END\n"));
    client.wait();
    auto messages = client.take();
    const json* main_list = LspClient::diagnostics(messages, uri(dir / "main.zsx"));
    ASSERT_NE(main_list, nullptr);
    ASSERT_EQ(main_list->size(), 1u) << main_list->dump();
    const json& d = (*main_list)[0];
    EXPECT_EQ(d["message"], "Undefined label: NOWHERE");
    EXPECT_EQ(d["source"], "tms7asm");
    EXPECT_EQ(d["code"], 8);
    EXPECT_EQ(d["range"]["start"]["line"], 2);

    // The include file is opened and edited without saving: VALUE goes, an error comes.
    client.notify("textDocument/didOpen", open_params(dir / "inc" / "defs.zsx", "VALUE EQU 1\n"));
    // The two changes apply in order. The first replaces characters 0 to 5, VALUE, and gives OTHER
    // EQU 1; the second has no range and so replaces the whole text, which ends as OTHER EQU 1 and
    // a line with BOGUS.
    client.notify("textDocument/didChange",
                  {{"textDocument", {{"uri", uri(dir / "inc" / "defs.zsx")}, {"version", 2}}},
                   {"contentChanges", json::array({{{"range", {{"start", {{"line", 0}, {"character", 0}}},
                                                               {"end", {{"line", 0}, {"character", 5}}}}},
                                                    {"text", "OTHER"}},
                                                   {{"text", "OTHER EQU 1\n BOGUS\n"}}})}});
    messages = client.take();
    EXPECT_EQ(LspClient::diagnostics(messages, uri(dir / "main.zsx")), nullptr);  // debounced
    client.wait();
    messages = client.take();
    auto main_now = messages_of(LspClient::diagnostics(messages, uri(dir / "main.zsx")));
    // The comparison includes the order: @VALUE is on the line above @NOWHERE.
    EXPECT_EQ(main_now, (std::vector<std::string>{"Undefined label: VALUE", "Undefined label: NOWHERE"}));
    const json* defs = LspClient::diagnostics(messages, uri(dir / "inc" / "defs.zsx"));
    ASSERT_NE(defs, nullptr);
    ASSERT_EQ(defs->size(), 1u);
    EXPECT_EQ((*defs)[0]["range"]["start"]["line"], 1);
    EXPECT_EQ((*defs)[0]["range"]["start"]["character"], 1);
    EXPECT_EQ((*defs)[0]["range"]["end"]["character"], 6);  // the token BOGUS

    // Handlers reach the analysis of the include file through its includer.
    const tms7::lsp::Analysis* a =
        client.server.session().analysis_of(tms7::lsp::normal_path((dir / "inc" / "defs.zsx").string()));
    ASSERT_NE(a, nullptr);
    // The analysis found for the include file is the one that has main.zsx as its root.
    EXPECT_EQ(a->root, tms7::lsp::normal_path((dir / "main.zsx").string()));
    // The analysed text is the editor's; the disk still holds VALUE EQU 1.
    EXPECT_EQ(*a->text_of(tms7::lsp::normal_path((dir / "inc" / "defs.zsx").string())), "OTHER EQU 1\n BOGUS\n");

    // Closed, the include file counts from disk again; closing main clears everything.
    client.notify("textDocument/didClose", {{"textDocument", {{"uri", uri(dir / "inc" / "defs.zsx")}}}});
    client.wait();
    messages = client.take();
    EXPECT_EQ(messages_of(LspClient::diagnostics(messages, uri(dir / "main.zsx"))),
              (std::vector<std::string>{"Undefined label: NOWHERE"}));
    // The pointer is followed without a check, so an empty list must really have been published:
    // an editor shows the BOGUS error until a new list replaces it.
    EXPECT_TRUE(LspClient::diagnostics(messages, uri(dir / "inc" / "defs.zsx"))->empty());
    client.notify("textDocument/didClose", {{"textDocument", {{"uri", uri(dir / "main.zsx")}}}});
    client.wait();
    messages = client.take();
    EXPECT_TRUE(LspClient::diagnostics(messages, uri(dir / "main.zsx"))->empty());
}

TEST(LspDiagnostics, MissingIncludeSitsOnTheIncludeLine) {
    fs::path dir = scratch_dir("lsp_missing_include");
    LspClient client;
    client.initialize(workspace(dir));
    // a.zsx is never written to disk; its text comes from the notification alone.
    client.notify("textDocument/didOpen", open_params(dir / "a.zsx", "  NOP\n$NOSUCH\n  END\n"));
    client.wait();
    auto messages = client.take();
    const json* list = LspClient::diagnostics(messages, uri(dir / "a.zsx"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 1u) << json(messages).dump();
    EXPECT_EQ((*list)[0]["range"]["start"]["line"], 1);
    EXPECT_NE((*list)[0]["message"].get<std::string>().find("cannot open include file"), std::string::npos);
}

TEST(LspDiagnostics, ProjectFileGivesIncludeFoldersAndReportsItsErrors) {
    fs::path dir = scratch_dir("lsp_project");
    // The file is not beside main.zsx, so $DEFS depends on the include list of the project file.
    write(dir / "lib" / "defs.zsx", "VALUE EQU 1\n");
    write(dir / "tms7.toml", "# the project\ninclude = [\"lib\"]\nchip = \"TMS70C02\"\n");
    LspClient client;
    client.initialize(workspace(dir));
    client.notify("textDocument/didOpen", open_params(dir / "main.zsx", "$DEFS\n  LDA @VALUE\n  END\n"));
    client.wait();
    auto messages = client.take();
    EXPECT_TRUE(messages_of(LspClient::diagnostics(messages, uri(dir / "main.zsx"))).empty());

    // A broken project file: its error on its line and column, defaults for the rest.
    client.notify("textDocument/didOpen", open_params(dir / "tms7.toml", "include = [\"lib\"]\nchip = 12x\n"));
    client.wait();
    messages = client.take();
    const json* toml = LspClient::diagnostics(messages, uri(dir / "tms7.toml"));
    ASSERT_NE(toml, nullptr);
    ASSERT_EQ(toml->size(), 1u);
    EXPECT_EQ((*toml)[0]["range"]["start"]["line"], 1);
    EXPECT_EQ((*toml)[0]["range"]["start"]["character"], 7);  // the value, which is no string
    // Include folders dropped with the whole file: the include is found no more.
    client.notify("textDocument/didChange", {{"textDocument", {{"uri", uri(dir / "tms7.toml")}, {"version", 2}}},
                                             {"contentChanges", json::array({{{"text", "include = 5\n"}}})}});
    client.wait();
    messages = client.take();
    // main.zsx itself was not touched: a change to the project file must bring a new analysis of
    // the sources. One error is expected, although VALUE loses its definition too.
    EXPECT_EQ(messages_of(LspClient::diagnostics(messages, uri(dir / "main.zsx"))).size(), 1u);
    client.notify("textDocument/didChange", {{"textDocument", {{"uri", uri(dir / "tms7.toml")}, {"version", 3}}},
                                             {"contentChanges", json::array({{{"text", "include = [\"lib\"]\n"}}})}});
    client.wait();
    messages = client.take();
    EXPECT_TRUE(LspClient::diagnostics(messages, uri(dir / "main.zsx"))->empty());
    EXPECT_TRUE(LspClient::diagnostics(messages, uri(dir / "tms7.toml"))->empty());
}

TEST(LspDiagnostics, ProjectFileSyntax) {
    std::vector<tms7::lsp::ConfigError> errors;
    // The text covers an array over several lines with a comment inside, a blank line, two
    // sections, and a string whose escaped quotes come out as tms7asm "x".
    auto config = tms7::lsp::parse_project_config(
        "include = [\"a\",\n  \"b\" # two\n]\nmodules = [\"m1.zsx\", \"m2.zsx\"]\n\n[commands]\nassemble = \"tms7asm \\\"x\\\"\"\n"
        "[format]\noperation = 9\n",
        errors);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(config.include_dirs, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(config.modules.size(), 2u);
    EXPECT_EQ(config.assemble_command, "tms7asm \"x\"");
    EXPECT_EQ(config.operation_column, 9u);
    struct Case {
        std::string text;
        // Both count from 1, unlike the ranges of diagnostics, which count from 0.
        std::uint32_t line, column;
    };
    // The text chip = "x has 9 characters, so the unclosed string is reported at 10, just past the
    // end. An unknown section is reported after its bracket, at 7, an unknown or repeated key at
    // its first character, an unsuitable value at its start, at 11 in both cases, and a missing
    // comma at the next element, at 16.
    for (const Case& c : {Case{"chip = \"x", 1, 10}, Case{"[nope]\n", 1, 7}, Case{"\nwho = 1\n", 2, 1},
                          Case{"include = \"a\"\n", 1, 11}, Case{"chip = \"a\" junk\n", 1, 12},
                          Case{"chip = \"a\"\nchip = \"b\"\n", 2, 1}, Case{"[format]\ncomment = 999\n", 2, 11},
                          Case{"include = [\"a\" \"b\"]\n", 1, 16}}) {
        // The cases share one list, so each starts with it empty and must leave exactly one entry.
        errors.clear();
        tms7::lsp::parse_project_config(c.text, errors);
        ASSERT_EQ(errors.size(), 1u) << c.text;
        EXPECT_EQ(errors[0].line, c.line) << c.text;
        EXPECT_EQ(errors[0].column, c.column) << c.text << ": " << errors[0].text;
    }
}

TEST(LspDiagnostics, BinaryHugeAndForeignDocumentsAreNotAssembled) {
    fs::path dir = scratch_dir("lsp_refused");
    LspClient client;
    client.initialize(workspace(dir));
    // The length is given because the text holds a zero byte, at which a plain C string would end:
    // two blanks, NOP and three control bytes make 8.
    client.notify("textDocument/didOpen", open_params(dir / "bin.zsx", std::string("  NOP\0\x01\x02", 8)));
    client.notify("textDocument/didOpen", open_params(dir / "huge.zsx", std::string(tms7::lsp::MAX_DOCUMENT + 1, ' ')));
    // This URI names no file, so the document is looked for in the log below and not among the
    // diagnostics.
    client.notify("textDocument/didOpen",
                  {{"textDocument", {{"uri", "untitled:1"}, {"languageId", "tms7"}, {"version", 1}, {"text", " X\n"}}}});
    client.wait();
    auto messages = client.take();
    for (const char* name : {"bin.zsx", "huge.zsx"}) {
        auto list = messages_of(LspClient::diagnostics(messages, uri(dir / name)));
        ASSERT_EQ(list.size(), 1u) << name;
        EXPECT_NE(list[0].find("not assembled"), std::string::npos);
    }
    EXPECT_NE(client.log.find("untitled:1"), std::string::npos);
    // Requests about closed or foreign documents answer an error, never crash.
    client.notify("textDocument/didChange", {{"textDocument", {{"uri", uri(dir / "closed.zsx")}, {"version", 2}}},
                                             {"contentChanges", json::array({{{"text", "x"}}})}});
    client.notify("textDocument/didClose", {{"textDocument", {{"uri", uri(dir / "closed.zsx")}}}});
    client.notify("textDocument/didOpen", {{"textDocument", 5}});
    // Notifications get no reply, so the test asks the server itself whether it is still running.
    EXPECT_FALSE(client.server.done());
    EXPECT_EQ(client.server.session().analysis_of("/nowhere/x.zsx"), nullptr);
}

// An error on a line of a macro expansion sits at the call, in the file that
// calls; its related information points at the macro's body line, here in
// an include file, for each macro being expanded (innermost first).
TEST(LspDiagnostics, ExpansionErrorsPointIntoTheMacroBody) {
    fs::path dir = scratch_dir("lsp_macro_error");
    const std::string macros =
        "        MACRO   #LOAD\n"
        "        LDA     @\\0\n"
        "        ENDMAC\n"
        "        MACRO   #TWICE\n"
        "        #LOAD   \\0\n"
        "        #LOAD   \\0\n"
        "        ENDMAC\n";
    const std::string main = "$macros\n        #TWICE  NOWHERE\n        END\n";
    // The macro file must be on disk before the analysis, as main.zsx includes it and it is never
    // opened.
    write(dir / "macros.zsx", macros);
    LspClient client;
    std::optional<json> list = diagnostics_on_open(client, dir, dir / "main.zsx", main);
    ASSERT_TRUE(list.has_value());
    // The count is left open, because #TWICE expands #LOAD twice; only the first entry is
    // examined.
    ASSERT_FALSE(list->empty());
    const json& d = (*list)[0];
    EXPECT_EQ(d["message"], "Undefined label: NOWHERE");
    EXPECT_EQ(d["range"]["start"]["line"], 1);
    ASSERT_TRUE(d.contains("relatedInformation")) << d.dump();
    const json& related = d["relatedInformation"];
    ASSERT_EQ(related.size(), 2u) << related.dump();
    EXPECT_EQ(related[0]["location"]["uri"], uri(dir / "macros.zsx"));
    EXPECT_EQ(related[0]["location"]["range"]["start"]["line"], 1);  // LDA in #LOAD
    EXPECT_EQ(related[1]["location"]["uri"], uri(dir / "macros.zsx"));
    EXPECT_EQ(related[1]["location"]["range"]["start"]["line"], 4);  // the first #LOAD in #TWICE
    EXPECT_NE(related[0]["message"].get<std::string>().find("#LOAD"), std::string::npos) << related.dump();
}

// A macro that calls itself without end is stopped by the assembler's limit:
// the server answers with the diagnostics and goes on answering.
TEST(LspDiagnostics, RunawayMacroEndsAndTheServerGoesOn) {
    fs::path dir = scratch_dir("lsp_runaway");
    const std::string main = "        MACRO   #AGAIN\n        NOP\n        #AGAIN\n        ENDMAC\n        #AGAIN\n        END\n";
    LspClient client;
    std::optional<json> list = diagnostics_on_open(client, dir, dir / "main.zsx", main);
    // A value means that a list was published at all; the number of errors in it is left open.
    ASSERT_TRUE(list.has_value());
    EXPECT_FALSE(list->empty());
    client.request(7, "textDocument/documentSymbol", {{"textDocument", {{"uri", uri(dir / "main.zsx")}}}});
    // No wait comes before this take: the request is answered directly, unlike the delayed
    // diagnostics.
    std::vector<json> messages = client.take();
    const json* answer = LspClient::response(messages, 7);
    ASSERT_NE(answer, nullptr);
    // A refused request would carry error in place of result, so finding a response is not enough.
    EXPECT_TRUE(answer->contains("result")) << answer->dump();
}
