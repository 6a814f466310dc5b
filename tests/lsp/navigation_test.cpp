// Navigation over analyses of small in-memory workspaces: the name at a
// position, definitions, references across modules and analyses, and the
// rename plan with its refusals; an absolute program renamed assembles to
// the same object bytes.
#include "lsp/navigation.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace tms7::lsp {
namespace {

struct MemoryWorkspace {
    std::map<std::string, std::string> texts;  // by absolute path
    std::vector<Analysis> analyses;
    IndexCache cache;
    std::vector<const Analysis*> all() const {
        std::vector<const Analysis*> out;
        for (const Analysis& a : analyses) out.push_back(&a);
        return out;
    }
    void analyse_roots(const std::vector<std::string>& roots) {
        analyses.clear();
        analyses.reserve(roots.size());
        for (const std::string& root : roots) {
            AnalysisRequest r;
            r.root = root;
            r.base_dir = "/mem";
            for (const auto& [path, text] : texts) r.open_texts[path] = &text;
            analyses.push_back(analyse(r));
            analyses.back().generation = analyses.size();
        }
    }
    // The target at the first byte of the `nth` occurrence of `word` on `line` (1-based) of `path`.
    std::optional<NavTarget> target(std::size_t analysis, const std::string& path, std::uint32_t line,
                                    std::string_view word, int nth = 1) {
        const SymbolIndex& ix = cache.of(analyses[analysis]);
        std::string_view text = ix.line_text(ix.file_of(path), line);
        std::size_t at = std::string_view::npos;
        for (int i = 0; i < nth; ++i) at = text.find(word, at == std::string_view::npos ? 0 : at + 1);
        EXPECT_NE(at, std::string_view::npos) << word;
        return target_at(ix, path, line, static_cast<std::uint32_t>(at));
    }
};

std::string text_of(const std::vector<NavPlace>& places) {
    std::string out;
    for (const NavPlace& p : places) {
        out += (out.empty() ? "" : " ") + p.path.substr(p.path.rfind('/') + 1) + ":" + std::to_string(p.line) + ":" +
               std::to_string(p.column);
    }
    return out;
}

const char* const TWO_MODULES =
    " NAME ONE\n"            // 1
    "$defs\n"                // 2
    " PUBLIC ENTRY\n"        // 3
    " RSEG CODE\n"           // 4
    "ENTRY MOV %LIMIT,A\n"   // 5
    "LOOP DEC A\n"           // 6
    " JNZ LOOP\n"            // 7
    "COUNT SET 1\n"          // 8
    "COUNT SET COUNT+1\n"    // 9
    " MOV %COUNT,B\n"        // 10
    " IF 0\n"                // 11
    " JMP LOOP\n"            // 12
    " ENDIF\n"               // 13
    " ENDMOD\n"              // 14
    " MODULE TWO\n"          // 15
    " EXTERN ENTRY\n"        // 16
    " RSEG CODE\n"           // 17
    "LOOP CALL @ENTRY\n"     // 18
    " JMP LOOP\n"            // 19
    " END\n";                // 20

class Navigation : public ::testing::Test {
protected:
    void SetUp() override {
        ws.texts["/mem/main.zsx"] = TWO_MODULES;
        ws.texts["/mem/defs.zsx"] = "LIMIT EQU 10\n";
        ws.texts["/mem/other.zsx"] = " NAME OTHER\n EXTERN ENTRY\n ASEG\nLOOP CALL @ENTRY\n JMP LOOP\n END\n";
        ws.analyse_roots({"/mem/main.zsx", "/mem/other.zsx"});
    }
    std::vector<NavNode> group(std::size_t analysis, const std::string& path, std::uint32_t line, std::string_view word,
                               int nth = 1) {
        auto t = ws.target(analysis, path, line, word, nth);
        if (!t || t->node.symbol == FACT_NONE) return {};
        return symbol_group(ws.cache, ws.all(), t->node);
    }
    MemoryWorkspace ws;
};

TEST_F(Navigation, DefinitionsOfEachKindOfName) {
    struct Case {
        std::size_t analysis;
        const char* path;
        std::uint32_t line;
        const char* word;
        int nth;
        const char* definitions;
    };
    const Case cases[] = {
        {0, "/mem/main.zsx", 7, "LOOP", 1, "main.zsx:6:1"},       // a local of module ONE
        {0, "/mem/main.zsx", 19, "LOOP", 1, "main.zsx:18:1"},     // the other module's own LOOP
        {0, "/mem/main.zsx", 12, "LOOP", 1, "main.zsx:6:1"},      // a branch not assembled: by name, in its module
        {0, "/mem/main.zsx", 5, "LIMIT", 1, "defs.zsx:1:1"},      // an EQU of an include file
        {0, "/mem/main.zsx", 10, "COUNT", 1, "main.zsx:8:1 main.zsx:9:1"},  // each SET line
        {0, "/mem/main.zsx", 9, "COUNT", 2, "main.zsx:8:1 main.zsx:9:1"},
        {0, "/mem/main.zsx", 18, "ENTRY", 1, "main.zsx:5:1"},     // EXTERN to the PUBLIC's label
        {1, "/mem/other.zsx", 4, "ENTRY", 1, "main.zsx:5:1"},     // from another analysis
        {1, "/mem/other.zsx", 5, "LOOP", 1, "other.zsx:4:1"},
        {0, "/mem/main.zsx", 17, "CODE", 1, "main.zsx:17:7"},     // a segment: its own module's first
    };
    for (const Case& c : cases) {
        std::vector<NavNode> g = group(c.analysis, c.path, c.line, c.word, c.nth);
        ASSERT_FALSE(g.empty()) << c.word << " at " << c.line;
        EXPECT_EQ(text_of(definitions_of(g)), c.definitions) << c.word << " at " << c.line;
    }
    // The include line's file name.
    auto inc = ws.target(0, "/mem/main.zsx", 2, "defs");
    ASSERT_TRUE(inc && inc->include != FACT_NONE);
    const SymbolIndex& ix = ws.cache.of(ws.analyses[0]);
    EXPECT_EQ(ix.path_of(ix.facts().includes[inc->include].opened), "/mem/defs.zsx");
    // Declarations: the PUBLIC for an EXTERN's use in module TWO, which has its own EXTERN.
    EXPECT_EQ(text_of(declarations_of(group(0, "/mem/main.zsx", 18, "ENTRY"))), "main.zsx:16:9");
    EXPECT_EQ(text_of(declarations_of(group(0, "/mem/main.zsx", 5, "ENTRY"))), "main.zsx:3:9");
    // Blanks and mnemonics name nothing.
    EXPECT_FALSE(ws.target(0, "/mem/main.zsx", 5, "MOV"));
}

TEST_F(Navigation, ReferencesStayInTheirModuleUnlessLinkedByName) {
    GroupPlaces loop = places_of(group(0, "/mem/main.zsx", 6, "LOOP"));
    EXPECT_EQ(text_of(loop.references), "main.zsx:7:6");  // not line 12 (not assembled), not module TWO's
    GroupPlaces entry = places_of(group(1, "/mem/other.zsx", 4, "ENTRY"));
    EXPECT_EQ(text_of(entry.references), "main.zsx:18:12 other.zsx:4:12");
    EXPECT_EQ(text_of(entry.declarations), "main.zsx:3:9 main.zsx:16:9 other.zsx:2:9");
    EXPECT_EQ(text_of(entry.definitions), "main.zsx:5:1");
    // Segments of one name are one to the linker.
    GroupPlaces code = places_of(group(0, "/mem/main.zsx", 4, "CODE"));
    EXPECT_EQ(text_of(code.definitions), "main.zsx:4:7 main.zsx:17:7");
}

TEST_F(Navigation, RenamePlansAndRefusals) {
    auto always = [](const std::string&) { return true; };
    auto t = ws.target(1, "/mem/other.zsx", 4, "ENTRY");
    RenamePlan plan = plan_rename(ws.cache, ws.all(), t->node, "START", always);
    EXPECT_EQ(plan.refusal, "");
    std::vector<NavPlace> edits;
    for (const auto& [path, list] : plan.edits) edits.insert(edits.end(), list.begin(), list.end());
    EXPECT_EQ(text_of(edits), "main.zsx:3:9 main.zsx:5:1 main.zsx:16:9 main.zsx:18:12 other.zsx:2:9 other.zsx:4:12");

    struct Refusal {
        std::size_t analysis;
        const char* path;
        std::uint32_t line;
        const char* word;
        const char* new_name;
        const char* reason;
    };
    const Refusal refusals[] = {
        {0, "/mem/main.zsx", 19, "LOOP", "ENTRY", "already names"},   // the EXTERN of module TWO
        {0, "/mem/main.zsx", 7, "LOOP", "COUNT", "already names"},
        {0, "/mem/main.zsx", 7, "LOOP", "NEXT", "not assembled"},     // line 12 would keep LOOP
        {0, "/mem/main.zsx", 5, "LIMIT", "ST", "register"},
        {0, "/mem/main.zsx", 5, "LIMIT", "dec", "mnemonic"},
        {0, "/mem/main.zsx", 5, "LIMIT", "_ok_", ""},
    };
    for (const Refusal& r : refusals) {
        auto target = ws.target(r.analysis, r.path, r.line, r.word);
        ASSERT_TRUE(target) << r.word;
        RenamePlan p = plan_rename(ws.cache, ws.all(), target->node, r.new_name, always);
        if (r.reason[0] == '\0') EXPECT_EQ(p.refusal, "") << r.new_name;
        else EXPECT_NE(p.refusal.find(r.reason), std::string::npos) << r.new_name << ": " << p.refusal;
    }
    // Outside the workspace.
    RenamePlan outside = plan_rename(ws.cache, ws.all(), ws.target(0, "/mem/main.zsx", 5, "LIMIT")->node, "MAX",
                                     [](const std::string& p) { return p != "/mem/defs.zsx"; });
    EXPECT_NE(outside.refusal.find("outside the workspace"), std::string::npos) << outside.refusal;
}

// A name a macro builds from its argument is no place of the name's text:
// its uses are left out of references, and a rename is refused.
TEST(NavigationExpansions, InexactUsesRefuseTheRename) {
    MemoryWorkspace ws;
    ws.texts["/mem/m.zsx"] =
        " MACRO #GO\n"
        " JMP L\\0\n"
        " ENDMAC\n"
        "LOOP NOP\n"
        " #GO OOP\n"
        " JMP LOOP\n"
        " END\n";
    ws.analyse_roots({"/mem/m.zsx"});
    auto t = ws.target(0, "/mem/m.zsx", 4, "LOOP");
    ASSERT_TRUE(t);
    GroupPlaces p = places_of(symbol_group(ws.cache, ws.all(), t->node));
    EXPECT_EQ(text_of(p.references), "m.zsx:6:6");
    EXPECT_EQ(text_of(p.inexact), "m.zsx:5:2");
    RenamePlan plan = plan_rename(ws.cache, ws.all(), t->node, "AGAIN", [](const std::string&) { return true; });
    EXPECT_NE(plan.refusal.find("macro expansion"), std::string::npos) << plan.refusal;
}

// The session assembles a source again into the same Analysis object with
// a newer generation: the cache must build a new index over the new text
// instead of keeping the one over the texts just freed.
TEST(NavigationIndexCache, AnAnalysisReplacedInPlaceGetsANewIndex) {
    AnalysisRequest r;
    r.root = "/mem/a.zsx";
    r.base_dir = "/mem";
    std::string text = "OLD NOP\n END\n";
    r.open_texts[r.root] = &text;
    Analysis analysis = analyse(r);
    analysis.generation = 1;
    IndexCache cache;
    EXPECT_FALSE(cache.of(analysis).named("OLD").empty());
    text = "* one more line\nNEWER NOP\n END\n";
    analysis = Analysis{};
    analysis = analyse(r);
    analysis.generation = 2;
    const SymbolIndex& ix = cache.of(analysis);
    EXPECT_EQ(ix.generation(), 2u);
    EXPECT_TRUE(ix.named("OLD").empty());
    ASSERT_EQ(ix.named("NEWER").size(), 1u);
    EXPECT_EQ(ix.line_text(ix.file_of(r.root), 2), "NEWER NOP");
    auto t = target_at(ix, r.root, 2, 1);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->node.fact().name, "NEWER");
}

TEST(NavigationNames, TheDialectsRules) {
    FactSymbol label;
    label.name = "LOOP";
    FactSymbol macro;
    macro.name = "#M";
    macro.kind = FactSymbolKind::macro;
    struct Case {
        const FactSymbol* symbol;
        const char* name;
        bool ok;
    };
    const Case cases[] = {
        {&label, "Loop_2", true}, {&label, "_X", true},  {&label, "A", false},    {&label, "b", false},
        {&label, "R255", false},  {&label, "R256", true}, {&label, "p4", false},  {&label, "ST", false},
        {&label, "STX", true},    {&label, "equ", false}, {&label, "NOP", false}, {&label, "2X", false},
        {&label, "X.Y", false},   {&label, "#X", false},  {&label, "", false},    {&macro, "#N2", true},
        {&macro, "#", false},     {&macro, "N", false},   {&macro, "#A-B", false}, {&macro, "#MOV", true},
    };
    for (const Case& c : cases) EXPECT_EQ(name_refusal(*c.symbol, c.name).empty(), c.ok) << c.name;
}

// The renamed absolute program assembles to the same bytes.
TEST(NavigationRename, AbsoluteProgramKeepsItsObjectBytes) {
    MemoryWorkspace ws;
    ws.texts["/mem/abs.zsx"] =
        " ORG 0F000H\n"
        "START MOV %COUNT,B\n"
        "AGAIN DJNZ B,AGAIN\n"
        " JMP START\n"
        "COUNT EQU 5\n"
        " DATA START,AGAIN\n"
        " END START\n";
    ws.analyse_roots({"/mem/abs.zsx"});
    ASSERT_EQ(ws.analyses[0].exit_code, 0);
    std::string before = ws.analyses[0].object;
    for (const auto& [old_name, line] : {std::pair{"START", 2u}, {"AGAIN", 3u}, {"COUNT", 2u}}) {
        auto t = ws.target(0, "/mem/abs.zsx", line, old_name);
        ASSERT_TRUE(t) << old_name;
        RenamePlan plan = plan_rename(ws.cache, ws.all(), t->node, "RENAMED_ONE", [](const std::string&) { return true; });
        ASSERT_EQ(plan.refusal, "") << old_name;
        MemoryWorkspace after;
        after.texts["/mem/abs.zsx"] = apply_edits(ws.texts["/mem/abs.zsx"], plan.edits["/mem/abs.zsx"], "RENAMED_ONE");
        EXPECT_EQ(after.texts["/mem/abs.zsx"].find(old_name), std::string::npos) << after.texts["/mem/abs.zsx"];
        after.analyse_roots({"/mem/abs.zsx"});
        EXPECT_EQ(after.analyses[0].exit_code, 0);
        EXPECT_EQ(after.analyses[0].object, before) << old_name;
    }
}

}  // namespace
}  // namespace tms7::lsp
