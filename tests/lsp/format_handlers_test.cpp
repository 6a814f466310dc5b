// Formatting through the server: the example firmware with its gaps
// squeezed is laid out again, and the tool assembles it to the same object
// bytes as before; include files are checked through the sources including
// them; the project's columns and the editor's tabs; ranges; refusals with
// their reason and no edit.
#include <gtest/gtest.h>

#include <regex>

#include "editing_client.h"
#include "support/shell_run.h"

using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The text with the protocol's edits applied (lines of ASCII: characters are bytes).
std::string applied(const std::string& text, const json& edits) {
    // Splitting keeps an empty last entry when the text ends in a newline, so joining the lines
    // with newlines between them gives back that final newline.
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // Each edit changes its line at once, while its character positions belong to the text as
    // sent. Two edits on one line would thus have to come from right to left, or the second would
    // cut in the wrong place.
    for (const json& e : edits) {
        const json& r = e["range"];
        auto line = r["start"]["line"].get<std::size_t>();
        EXPECT_EQ(r["end"]["line"], line) << "an edit of one line";
        auto from = r["start"]["character"].get<std::size_t>(), to = r["end"]["character"].get<std::size_t>();
        lines[line] = lines[line].substr(0, from) + e["newText"].get<std::string>() + lines[line].substr(to);
    }
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i == 0 ? "" : "\n") + lines[i];
    return out;
}

// Each line's gaps of blanks made one blank (outside comment lines; the firmware's strings hold single blanks).
std::string squeezed(const std::string& text) {
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Comment lines keep their gaps because the formatter leaves such lines as they are; a gap
        // squeezed here would not come back, and the comparison with the firmware's own text would
        // fail.
        if (!line.empty() && line[0] != '*') line = std::regex_replace(line, std::regex(" +"), " ");
        out += line + (end == std::string::npos ? "" : "\n");
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return out;
}

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The object bytes tms7asm writes for the firmware's sources in `dir`.
std::map<std::string, std::string> objects(const fs::path& dir) {
    std::map<std::string, std::string> out;
    // The firmware test calls this twice on one directory. The second call finds the first call's
    // objects still there, so the exit code, not the presence of a file, tells whether the tool
    // ran through.
    fs::create_directories(dir / "out");
    for (const char* name : {"main", "lib"}) {
        ShellRun run = run_in_dir(dir, std::string("'") + TMS7_ASM_PATH + "' --quiet --no-prompt --include-dir=include src/" +
                                           name + ".zsx,out/" + name + ",out/" + name);
        EXPECT_EQ(run.exit_code, 0) << name << ": " << run.out << run.err;
        out[name] = read(dir / "out" / (std::string(name) + ".r12"));
        EXPECT_FALSE(out[name].empty()) << name;
    }
    return out;
}

json format_params(const EditingClient& e, const std::string& file, json options = {{"tabSize", 4}, {"insertSpaces", true}}) {
    return {{"textDocument", {{"uri", e.uri(file)}}}, {"options", options}};
}

// Replies carry no method, so the empty default passes over them. The pointer leads into the given
// vector and must be fetched again once that vector has changed.
const json* shown_message(const std::vector<json>& messages) {
    for (const json& m : messages) {
        if (m.value("method", "") == "window/showMessage") return &m["params"];
    }
    return nullptr;
}

}  // namespace

TEST(LspFormatting, FirmwareKeepsItsObjectBytes) {
    EditingClient e("lsp_format_firmware");
    fs::path firmware = fs::path(TMS7_SOURCE_DIR) / "examples" / "firmware";
    const char* files[] = {"src/main.zsx", "src/lib.zsx", "include/defs.zsx", "include/macros.zsx"};
    std::map<std::string, std::string> texts;
    for (const char* f : files) {
        texts[f] = squeezed(read(firmware / f));
        e.write(f, texts[f]);
    }
    // The firmware's own columns.
    e.write("tms7.toml", "include = [\"include\"]\nmodules = [\"src/main.zsx\", \"src/lib.zsx\"]\n"
                         "[format]\noperation = 9\noperands = 17\ncomment = 33\n");
    // These objects come from the squeezed sources, assembled before the server is started, and
    // are what the formatted sources must reproduce.
    std::map<std::string, std::string> before = objects(e.dir);
    e.start();
    for (const char* f : files) e.open(f, texts[f]);
    int edited = 0;
    for (const char* f : files) {
        json r = e.call("textDocument/formatting", format_params(e, f));
        ASSERT_TRUE(r["result"].is_array()) << f << ": " << r.dump();
        EXPECT_EQ(shown_message(e.last_messages), nullptr) << f << ": " << json(e.last_messages).dump();
        // An empty edit list would leave the objects equal too, so the count proves that the
        // formatter changed all four files.
        edited += r["result"].empty() ? 0 : 1;
        e.write(f, applied(texts[f], r["result"]));
    }
    EXPECT_EQ(edited, 4);
    EXPECT_EQ(objects(e.dir), before);
    // Laid out as the firmware was written.
    for (const char* f : files) EXPECT_EQ(read(e.dir / f), read(firmware / f)) << f;
}

TEST(LspFormatting, ProjectColumnsTabsAndRanges) {
    EditingClient e("lsp_format_columns");
    // Columns here count from 1: operation 9 puts eight characters before the mnemonic. MOV then
    // fills 9 to 11, A,B starts at 17 and the comment at 33.
    e.write("tms7.toml", "[format]\noperation = 9\noperands = 17\ncomment = 33\n");
    e.start();
    const std::string text = "L NOP\n MOV A,B copy\n END\n";
    e.open("a.zsx", text);
    json spaces = e.call("textDocument/formatting", format_params(e, "a.zsx"));
    EXPECT_EQ(applied(text, spaces["result"]), "L       NOP\n        MOV     A,B             copy\n        END\n");
    // With tab stops of 8 the columns 9, 17 and 33 all lie on stops, so the gaps need no blanks.
    // A,B ends in column 19, and two tabs lead over 25 to 33.
    json tabs = e.call("textDocument/formatting", format_params(e, "a.zsx", {{"tabSize", 8}, {"insertSpaces", false}}));
    EXPECT_EQ(applied(text, tabs["result"]), "L\tNOP\n\tMOV\tA,B\t\tcopy\n\tEND\n");
    json range = e.call("textDocument/rangeFormatting",
                        {{"textDocument", {{"uri", e.uri("a.zsx")}}},
                         {"range", {{"start", {{"line", 1}, {"character", 3}}}, {"end", {{"line", 2}, {"character", 0}}}}},
                         {"options", {{"tabSize", 4}, {"insertSpaces", true}}}});
    EXPECT_EQ(applied(text, range["result"]), "L NOP\n        MOV     A,B             copy\n END\n");
}

TEST(LspFormatting, RefusalsShowTheirReasonAndEditNothing) {
    EditingClient e("lsp_format_refused");
    e.start();
    e.open("missing.zsx", " NOP\n$NOTHERE\n END\n");
    json r = e.call("textDocument/formatting", format_params(e, "missing.zsx"));
    // A refusal is a successful reply with an empty edit list; the reason travels apart from it,
    // as a window/showMessage notification.
    EXPECT_EQ(r["result"], json::array());
    const json* message = shown_message(e.last_messages);
    ASSERT_NE(message, nullptr) << json(e.last_messages).dump();
    EXPECT_NE((*message)["message"].get<std::string>().find("not every include file could be read"), std::string::npos)
        << message->dump();

    // A body line moved right makes its expansion too long: the object would change.
    std::string argument(237, '1');
    // Expanded, the BYTE line is 6 + 237 = 243 characters long. Laid out with its operand after 18
    // characters it would be 255, beyond the 254 that a line may have.
    e.open("grown.zsx", " MACRO #M\n BYTE \\0\n ENDMAC\n #M " + argument + "\n END\n");
    r = e.call("textDocument/formatting", format_params(e, "grown.zsx"));
    EXPECT_EQ(r["result"], json::array());
    message = shown_message(e.last_messages);
    ASSERT_NE(message, nullptr);
    EXPECT_NE((*message)["message"].get<std::string>().find("GROWN.ZSX"), std::string::npos) << message->dump();

    // A document that is no source.
    e.open("nul.zsx", std::string(" NOP\n\0\n", 7));
    // The explicit length 7 keeps the NUL byte in the text; built from the bare literal, the
    // string would stop after the first newline.
    r = e.call("textDocument/formatting", format_params(e, "nul.zsx"));
    EXPECT_EQ(r["result"], json::array());
    ASSERT_NE(shown_message(e.last_messages), nullptr);
}
