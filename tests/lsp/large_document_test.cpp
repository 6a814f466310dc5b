// A large document under many incremental changes: the text and its line
// index stay those of the same changes applied to a plain string, and the
// analyses the server keeps do not pile up with the number of changes.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "lsp/documents.h"
#include "lsp_client.h"
#include "support/scratch_dir.h"

using json = nlohmann::json;
namespace fs = std::filesystem;
using tms7::lsp::Document;
using tms7::lsp::Position;
using tms7::lsp::PositionEncoding;

namespace {

// The model: lines split at LF, a CR before it part of the line end;
// characters counted in UTF-16 units over well-formed UTF-8.
struct Model {
    std::string text;

    std::vector<std::size_t> starts() const {
        std::vector<std::size_t> s{0};
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n') s.push_back(i + 1);
        }
        return s;
    }
    std::string line(std::size_t n) const {
        std::vector<std::size_t> s = starts();
        std::size_t end = n + 1 < s.size() ? s[n + 1] - 1 : text.size();
        std::string l = text.substr(s[n], end - s[n]);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        return l;
    }
    // The byte offsets of the line's character boundaries, by UTF-16 unit
    // (a unit inside a four-byte sequence has none).
    static std::vector<std::pair<std::uint32_t, std::size_t>> boundaries(const std::string& line) {
        std::vector<std::pair<std::uint32_t, std::size_t>> out;
        std::uint32_t unit = 0;
        for (std::size_t i = 0; i <= line.size();) {
            out.push_back({unit, i});
            if (i == line.size()) break;
            auto c = static_cast<unsigned char>(line[i]);
            std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            i += n;
            unit += n == 4 ? 2 : 1;
        }
        return out;
    }
};

const char* const PIECES[] = {"X", "", "\n", "\r\n", "  MOV  %1,A\n", "é", "𝄞", "ab\ncd\nef", "€;"};

std::string large_text(std::size_t lines) {
    std::string text;
    for (std::size_t i = 0; i < lines; ++i) {
        text += "L" + std::to_string(i) + (i % 7 == 0 ? "  DATA 'é𝄞'\r\n" : "  MOV %" + std::to_string(i % 256) + ",A\n");
    }
    return text;
}

struct Edit {
    Position start, end;
    std::string text;
};

// A random change of the model's text, applied to the model; the
// positions are in UTF-16 units, over up to three lines.
Edit random_edit(Model& model, std::mt19937& random) {
    std::vector<std::size_t> starts = model.starts();
    std::size_t a_line = random() % starts.size();
    std::size_t b_line = a_line + random() % std::min<std::size_t>(starts.size() - a_line, 3);
    auto a_bounds = Model::boundaries(model.line(a_line)), b_bounds = Model::boundaries(model.line(b_line));
    auto a = a_bounds[random() % a_bounds.size()], b = b_bounds[random() % b_bounds.size()];
    std::size_t from = starts[a_line] + a.second, to = starts[b_line] + b.second;
    if (to < from) {
        std::swap(from, to);
        std::swap(a, b);
        std::swap(a_line, b_line);
    }
    Edit e{{static_cast<std::uint32_t>(a_line), a.first}, {static_cast<std::uint32_t>(b_line), b.first},
           PIECES[random() % std::size(PIECES)]};
    model.text.replace(from, to - from, e.text);
    return e;
}

void expect_same_lines(const Document& doc, const Model& model) {
    ASSERT_TRUE(doc.text == model.text) << "the texts differ";
    std::vector<std::size_t> starts = model.starts();
    ASSERT_EQ(doc.lines.line_count(), starts.size());
    for (std::size_t i = 0; i < starts.size(); ++i) {
        std::size_t end = i + 1 < starts.size() ? starts[i + 1] - 1 : model.text.size();
        std::string expected = model.text.substr(starts[i], end - starts[i]);
        if (!expected.empty() && expected.back() == '\r') expected.pop_back();
        ASSERT_EQ(doc.lines.line(doc.text, i), expected) << "line " << i;
    }
}

void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string uri(const fs::path& p) { return tms7::lsp::uri_of_path(tms7::lsp::normal_path(p.string())); }

json range_of(const Edit& e) {
    return {{"start", {{"line", e.start.line}, {"character", e.start.character}}},
            {"end", {{"line", e.end.line}, {"character", e.end.character}}}};
}

}  // namespace

TEST(LspLargeDocument, TwoHundredIncrementalChangesGiveTheTextAndLinesOfAPlainString) {
    Model model{large_text(20000)};
    Document doc;
    doc.set_text(model.text);
    std::mt19937 random(7);
    for (int i = 0; i < 200; ++i) {
        Edit e = random_edit(model, random);
        doc.replace(e.start, e.end, e.text, PositionEncoding::utf16);
        if (i % 50 == 49) expect_same_lines(doc, model);
    }
    expect_same_lines(doc, model);

    // A NUL byte typed makes the document no source, taking it out again one.
    doc.replace({3, 0}, {3, 0}, std::string(1, '\0'), PositionEncoding::utf16);
    EXPECT_FALSE(doc.refusal.empty());
    doc.replace({3, 0}, {3, 1}, "", PositionEncoding::utf16);
    EXPECT_TRUE(doc.refusal.empty());
    EXPECT_TRUE(doc.text == model.text);
}

TEST(LspLargeDocument, ChangesSentThroughTheServerInBatchesGiveTheSameText) {
    Model model{large_text(20000)};
    LspClient client;
    client.initialize();
    const std::string doc_uri = "file:///nowhere/notes.txt";  // no source: never assembled
    client.notify("textDocument/didOpen",
                  {{"textDocument", {{"uri", doc_uri}, {"languageId", "text"}, {"version", 1}, {"text", model.text}}}});
    std::mt19937 random(11);
    // 20 didChange of 10 changes each, each change relative to the text after the one before.
    for (int version = 2; version < 22; ++version) {
        json changes = json::array();
        for (int i = 0; i < 10; ++i) {
            Edit e = random_edit(model, random);
            changes.push_back({{"range", range_of(e)}, {"text", e.text}});
        }
        client.notify("textDocument/didChange",
                      {{"textDocument", {{"uri", doc_uri}, {"version", version}}}, {"contentChanges", changes}});
    }
    const Document* doc = client.server.session().documents().find(doc_uri);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->version, 21);
    expect_same_lines(*doc, model);
}

TEST(LspLargeDocument, KeptAnalysesDoNotGrowWithTheNumberOfChanges) {
    fs::path dir = scratch_dir("lsp_large_document");
    std::string source = "$defs\n";
    for (int i = 0; i < 2000; ++i) source += "L" + std::to_string(i) + "  MOV %K,A\n";
    source += "  END\n";
    write(dir / "main.zsx", source);
    write(dir / "defs.zsx", "K DEFINE 1\n");
    write(dir / "other.zsx", "$defs\n  MOV %K,B\n  END\n");
    LspClient client;
    client.initialize({{"workspaceFolders", json::array({{{"uri", uri(dir)}, {"name", "w"}}})}});
    client.notify("textDocument/didOpen",
                  {{"textDocument", {{"uri", uri(dir / "main.zsx")}, {"languageId", "tms7"}, {"version", 1}, {"text", source}}}});
    client.wait();
    tms7::lsp::Session& session = client.server.session();
    // What the analyses hold: their count, and the texts, diagnostics and facts in them.
    auto held = [&] {
        std::size_t bytes = 0;
        std::vector<const tms7::lsp::Analysis*> all = session.workspace_analyses();
        for (const tms7::lsp::Analysis* a : all) {
            for (const auto& [path, text] : a->files) bytes += path.size() + text.size();
            bytes += a->diagnostics.size() * 64 + a->object.size() + a->missing.size() * 64;
            bytes += (a->facts.symbols.size() + a->facts.macros.size() + a->facts.blocks.size() + a->facts.includes.size() +
                      a->facts.files.size() + a->facts.modules.size() + a->facts.set_values.size()) *
                     64;
            for (const auto& s : a->facts.symbols) bytes += s.references.size() * 16 + s.declarations.size() * 16;
        }
        return std::make_pair(all.size(), bytes);
    };
    auto [roots, first_bytes] = held();
    EXPECT_EQ(roots, 2u);  // main.zsx and other.zsx; defs.zsx is included
    std::uint64_t generation = session.analysis_of(tms7::lsp::normal_path((dir / "main.zsx").string()))->generation;
    for (int i = 0; i < 200; ++i) {
        // Types a character in an operand, then takes it out: an error comes and goes.
        bool type = i % 2 == 0;
        json range = {{"start", {{"line", 1000}, {"character", 9}}}, {"end", {{"line", 1000}, {"character", type ? 9 : 10}}}};
        client.notify("textDocument/didChange",
                      {{"textDocument", {{"uri", uri(dir / "main.zsx")}, {"version", i + 2}}},
                       {"contentChanges", json::array({{{"range", range}, {"text", type ? "Q" : ""}}})}});
        client.wait();
        auto [count, bytes] = held();
        ASSERT_EQ(count, roots) << "after change " << i + 1;
        // One character and one error more at most.
        ASSERT_LE(bytes, first_bytes + 256) << "after change " << i + 1;
    }
    const tms7::lsp::Analysis* last = session.analysis_of(tms7::lsp::normal_path((dir / "main.zsx").string()));
    ASSERT_NE(last, nullptr);
    EXPECT_GE(last->generation, generation + 200);  // every change was analysed
    EXPECT_EQ(*last->text_of(last->root), source);
    EXPECT_TRUE(last->diagnostics.empty());
}
