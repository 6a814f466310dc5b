// What a run records about its sources for editors (Platform::facts): the
// places of every symbol's definition, declarations and uses, macros,
// includes, blocks and modules, and the body lines of expansion diagnostics.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "facts/source_facts.h"
#include "platform/memory_platform.h"

namespace tms7 {
namespace {

// The result of one assembler run, copied out of the memory platform, which does not outlive
// run().
struct FactsRun {
    SourceFacts facts;
    std::map<std::string, std::string> files;
    std::string console;
    std::string errors;
    int exit_code = 0;
    const std::string& file_named(const std::string& name) const {
        // The function returns a reference, so a missing file needs an empty string that lives on
        // after the call. A missing file and an empty one therefore look alike to the caller.
        static const std::string none;
        auto it = files.find(name);
        return it == files.end() ? none : it->second;
    }
};

// Copies each diagnostic in the order of arrival, so a test can inspect them after the run has
// ended.
struct CollectingSink : DiagnosticSink {
    std::vector<AssemblerDiagnostic> received;
    void receive(const AssemblerDiagnostic& d) override { received.push_back(d); }
};

FactsRun run(const std::map<std::string, std::string>& sources, bool with_facts = true,
             const std::string& tail = "MAIN,MAIN,MAIN,X") {
    MemoryPlatform mem;
    mem.files = sources;
    Platform platform = mem.platform(tail);
    platform.options.never_prompt = true;
    FactsRun r;
    // The platform holds only a pointer to the facts, so the struct has to exist for the whole
    // run. Without facts, r.facts stays empty and serves as the plain run for comparison.
    if (with_facts) platform.facts = &r.facts;
    r.exit_code = run_assembler(platform);
    // Taken after the run, the map holds the sources together with the files the assembler wrote,
    // such as MAIN.lst.
    r.files = mem.files;
    r.console = mem.console_output;
    r.errors = mem.error_output;
    return r;
}

// Wraps a single source under the file name that the MAIN of the default tail leads to.
[[maybe_unused]] FactsRun run(const std::string& main) { return run({{"MAIN.zsx", main}}); }

std::string text_of(const FactPlace& p) {
    if (p.file == FACT_NONE) return "-";
    return std::to_string(p.file) + ":" + std::to_string(p.line) + ":" + std::to_string(p.column) + "+" +
           std::to_string(p.length);
}

std::string text_of(const FactReference& r) {
    // A question mark is added if the place is not exact and an m if the use came from an
    // expansion, so "0:10:2+4?m" carries both marks.
    return text_of(r.place) + (r.exact ? "" : "?") + (r.in_expansion ? "m" : "");
}

// Everything recorded, one line each, for comparing whole runs.
std::string dump(const SourceFacts& f) {
    // Entries are written in recorded order and refer to each other by index, so two dumps are
    // equal only if the order agrees as well.
    std::string out;
    for (const FactFile& file : f.files) {
        out += "file " + file.name + " " + file.path + " " +
               (file.included_from == FACT_NONE ? std::string("-") : std::to_string(file.included_from)) + ":" +
               std::to_string(file.include_line) + "\n";
    }
    for (const FactModule& m : f.modules) {
        out += "module " + m.name + (m.program ? " program " : " module ") + std::to_string(m.file) + ":" +
               std::to_string(m.first_line) + "-" + std::to_string(m.last_line) + "\n";
    }
    // A symbol without a value is shown with a dash instead of the number in its value field, so a
    // leftover number there cannot make two runs differ.
    for (const FactSymbol& s : f.symbols) {
        out += "symbol " + s.name + " m" + std::to_string(s.module) + " k" + std::to_string(int(s.kind)) + " s" +
               std::to_string(int(s.scope)) + (s.has_value ? " =" + std::to_string(s.value) : std::string(" -")) +
               " [" + s.segment + "] def " + text_of(s.definition) + " decl";
        for (const FactPlace& p : s.declarations) out += " " + text_of(p);
        out += " refs";
        for (const FactReference& r : s.references) out += " " + text_of(r);
        out += "\n";
    }
    for (const FactSetValue& v : f.set_values) {
        out += "set " + std::to_string(v.symbol) + " " + text_of(v.place) + " =" + std::to_string(v.value) + "\n";
    }
    for (const FactMacro& m : f.macros) {
        out += "macro " + std::to_string(m.symbol) + " " + std::to_string(m.file) + ":" +
               std::to_string(m.first_line) + "-" + std::to_string(m.last_line) + " (";
        for (const std::string& p : m.parameters) out += p + " ";
        out += ")";
        for (const std::string& h : m.head) out += " |" + h;
        out += "\n";
    }
    for (const FactInclude& i : f.includes) {
        out += "include " + text_of(i.name) + " " +
               (i.opened == FACT_NONE ? std::string("-") : std::to_string(i.opened)) + "\n";
    }
    for (const FactBlock& b : f.blocks) {
        out += "block " + std::to_string(int(b.kind)) + " " + std::to_string(b.file) + ":" +
               std::to_string(b.first_line) + "-" + std::to_string(b.last_line);
        for (std::uint32_t e : b.else_lines) out += " else " + std::to_string(e);
        out += "\n";
    }
    return out;
}

// The symbol `name` of module `module`, or null.
const FactSymbol* symbol(const SourceFacts& f, const std::string& name, std::uint32_t module = 0) {
    // The pointer leads into f.symbols and is good only as long as that vector is neither changed
    // nor destroyed.
    for (const FactSymbol& s : f.symbols) {
        if (s.name == name && s.module == module) return &s;
    }
    return nullptr;
}

// A symbol's definition, declarations and references as text (see text_of).
std::string places_of(const SourceFacts& f, const std::string& name, std::uint32_t module = 0) {
    const FactSymbol* s = symbol(f, name, module);
    // "(none)" means that no such symbol was recorded, while "def -" means that it was recorded
    // but has no definition.
    if (s == nullptr) return "(none)";
    std::string out = "def " + text_of(s->definition);
    if (!s->declarations.empty()) {
        out += " decl";
        for (const FactPlace& p : s->declarations) out += " " + text_of(p);
    }
    out += " refs";
    for (const FactReference& r : s->references) out += " " + text_of(r);
    return out;
}

// A symbol name with the text that places_of should return for it.
struct PlacesCase {
    const char* name;
    const char* places;
};

void expect_places(const SourceFacts& f, const std::vector<PlacesCase>& cases) {
    // No module is passed on, so the names are looked up in module 0.
    for (const PlacesCase& c : cases) EXPECT_EQ(places_of(f, c.name), c.places) << c.name;
}

// Tabs count one column; a use before the definition and a name never
// defined are recorded all the same.
TEST(Facts, DefinitionsAndUsesWithTheirColumns) {
    FactsRun r = run(
        "\tNAME\tMAIN\n"
        "START\tMOV\t%1,A\n"
        "\tJMP\tSTART\n"
        "\tJMP\tLATER\n"
        "LATER\tNOP\n"
        "\tMOV\t%UNDEF,A\n"
        " RSEG CODE\n"
        "INSEG NOP\n"
        " RSEG DATA\n"
        " RSEG CODE\n"
        "  JMP INSEG\n"
        "\tEND\n");
    expect_places(r.facts, {
        {"START", "def 0:2:1+5 refs 0:3:6+5"},
        {"LATER", "def 0:5:1+5 refs 0:4:6+5"},
        {"UNDEF", "def - refs 0:6:7+5"},
        {"MAIN", "def 0:1:7+4 refs"},
        {"CODE", "def 0:7:7+4 refs 0:10:7+4"},
        {"DATA", "def 0:9:7+4 refs"},
        {"INSEG", "def 0:8:1+5 refs 0:11:7+5"},
    });
    const SourceFacts& f = r.facts;
    EXPECT_EQ(symbol(f, "START")->kind, FactSymbolKind::label);
    EXPECT_TRUE(symbol(f, "LATER")->has_value);
    // The three instructions ahead of LATER take two bytes each, which puts the label at 6.
    EXPECT_EQ(symbol(f, "LATER")->value, 6);
    EXPECT_FALSE(symbol(f, "UNDEF")->has_value);
    EXPECT_EQ(symbol(f, "MAIN")->kind, FactSymbolKind::module);
    EXPECT_EQ(symbol(f, "CODE")->kind, FactSymbolKind::segment);
    EXPECT_EQ(symbol(f, "INSEG")->segment, "CODE");
    EXPECT_EQ(symbol(f, "START")->segment, "");
    ASSERT_EQ(f.files.size(), 1u);
    EXPECT_EQ(f.files[0].name, "MAIN");
    EXPECT_EQ(f.files[0].included_from, FACT_NONE);
}

// Each module has its own symbols: a local of one name in two modules is two symbols.
TEST(Facts, TwoModulesEachWithTheirOwnLocal) {
    FactsRun r = run(
        " NAME ONE\n"
        "LOOP NOP\n"
        " JMP LOOP\n"
        " ENDMOD\n"
        " MODULE TWO\n"
        "LOOP NOP\n"
        " NOP\n"
        " JMP LOOP\n"
        " END\n");
    const SourceFacts& f = r.facts;
    ASSERT_EQ(f.modules.size(), 2u);
    EXPECT_EQ(f.modules[0].name, "ONE");
    EXPECT_TRUE(f.modules[0].program);
    EXPECT_EQ(f.modules[0].first_line, 1u);
    EXPECT_EQ(f.modules[0].last_line, 4u);
    EXPECT_EQ(f.modules[1].name, "TWO");
    EXPECT_FALSE(f.modules[1].program);
    EXPECT_EQ(f.modules[1].first_line, 5u);
    EXPECT_EQ(f.modules[1].last_line, 9u);
    EXPECT_EQ(places_of(f, "LOOP", 0), "def 0:2:1+4 refs 0:3:6+4");
    EXPECT_EQ(places_of(f, "LOOP", 1), "def 0:6:1+4 refs 0:8:6+4");
    // The location starts again at zero with the second module; had it run on from ONE, this label
    // would be higher.
    EXPECT_EQ(symbol(f, "LOOP", 1)->value, 0);
    EXPECT_EQ(symbol(f, "TWO", 1)->kind, FactSymbolKind::module);
    // Modules also appear among the blocks with the same line ranges. Other kinds of block are
    // filtered out before comparing.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> module_blocks;
    for (const FactBlock& b : f.blocks) {
        if (b.kind == FactBlock::Kind::module) module_blocks.emplace_back(b.first_line, b.last_line);
    }
    EXPECT_EQ(module_blocks, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 4}, {5, 9}}));
}

// A label in front of a macro call stands in column 1 of the call line, not
// at the call; a module named like its routine's label is defined by the
// label, and the MODULE line is a use of it.
TEST(Facts, LabelsOfCallLinesAndOfModuleNames) {
    FactsRun r = run(
        "        MODULE  BUMP\n"
        "        PUBLIC  BUMP\n"
        "        MACRO   #TWICE\n"
        "        INC     \\0\n"
        "        INC     \\0\n"
        "        ENDMAC\n"
        "BUMP    #TWICE  A\n"
        "        RETS\n"
        "        END\n");
    const SourceFacts& f = r.facts;
    EXPECT_EQ(places_of(f, "BUMP"), "def 0:7:1+4 decl 0:2:17+4 refs 0:1:17+4");
    EXPECT_EQ(symbol(f, "BUMP")->kind, FactSymbolKind::label);
    // A zero exit code shows that a module and a label may share a name without a duplicate
    // definition being reported.
    EXPECT_EQ(r.exit_code, 0) << r.console;
    ASSERT_FALSE(f.modules.empty());
    EXPECT_EQ(f.modules[0].name, "BUMP");
}

TEST(Facts, PublicAndExternOperandsAreDeclarations) {
    FactsRun r = run(
        " NAME M\n"
        " PUBLIC ENTRY,OTHER\n"
        " EXTERN FAR\n"
        "ENTRY NOP\n"
        "OTHER CALL @FAR\n"
        " END\n");
    const SourceFacts& f = r.facts;
    // Each operand of a list has its own place: ENTRY takes columns 9 to 13 and the comma 14, so
    // OTHER starts at 15. Declarations do not count as uses, which leaves ENTRY and OTHER with
    // none, and FAR has no definition because EXTERN only declares it.
    expect_places(f, {
        {"ENTRY", "def 0:4:1+5 decl 0:2:9+5 refs"},
        {"OTHER", "def 0:5:1+5 decl 0:2:15+5 refs"},
        {"FAR", "def - decl 0:3:9+3 refs 0:5:13+3"},
    });
    EXPECT_EQ(symbol(f, "ENTRY")->scope, FactScope::public_);
    EXPECT_EQ(symbol(f, "FAR")->kind, FactSymbolKind::external);
    EXPECT_EQ(symbol(f, "FAR")->scope, FactScope::external);
    EXPECT_FALSE(symbol(f, "FAR")->has_value);
}

// A name on a line of an expansion is placed where its text stands: in the
// body, at the call's argument (through an outer call's argument too), or,
// built from pieces, at the call with `exact` false.
TEST(Facts, UsesInExpansionsOfAllThreeKinds) {
    FactsRun r = run(
        " NAME M\n"
        "VALUE EQU 5\n"
        "ARG EQU 6\n"
        "LAB1 EQU 7\n"
        " MACRO #USE\n"
        " MOV %VALUE,A\n"
        "\tMOV\t%\\0,A\n"
        " MOV %LAB\\1,A\n"
        " ENDMAC\n"
        " #USE ARG,1\n"
        " MACRO #OUTER\n"
        "  #USE \\0,1\n"
        " ENDMAC\n"
        "\t#OUTER\t<ARG>\n"
        " #USE \\\\,1\n"
        " END\n");
    expect_places(r.facts, {
        {"VALUE", "def 0:2:1+5 refs 0:6:7+5m 0:6:7+5m 0:6:7+5m"},
        {"ARG", "def 0:3:1+3 refs 0:10:7+3m 0:14:10+3m"},
        {"LAB1", "def 0:4:1+4 refs 0:10:2+4?m 0:12:3+4?m 0:15:2+4?m"},
        {"#USE", "def 0:5:8+4 refs 0:10:2+4 0:12:3+4m 0:15:2+4"},
        {"#OUTER", "def 0:11:8+6 refs 0:14:2+6"},
    });
}

TEST(Facts, NestedIncludesKnowTheLineThatOpenedThem) {
    FactsRun r = run({{"MAIN.zsx", " NOP\n$A.inc\n$MISSING.inc\n"},
                      {"A.inc", " NOP\n$sub/B.inc\n"},
                      {"sub/B.inc", "INB NOP\n JMP INB\n"}});
    const SourceFacts& f = r.facts;
    // The missing include adds no file, so there are three files: the main source, A.inc and
    // sub/B.inc.
    ASSERT_EQ(f.files.size(), 3u);
    EXPECT_EQ(f.files[1].name, "A.inc");
    EXPECT_EQ(f.files[1].included_from, 0u);
    EXPECT_EQ(f.files[1].include_line, 2u);
    EXPECT_EQ(f.files[2].name, "sub/B.inc");
    EXPECT_EQ(f.files[2].included_from, 1u);
    EXPECT_EQ(f.files[2].include_line, 2u);
    // Includes are listed in the order they are met, so the one inside A.inc precedes the second
    // one of the main file. An include that could not be opened keeps its place and has FACT_NONE
    // as its file.
    ASSERT_EQ(f.includes.size(), 3u);
    EXPECT_EQ(text_of(f.includes[0].name), "0:2:2+5");
    EXPECT_EQ(f.includes[0].opened, 1u);
    EXPECT_EQ(text_of(f.includes[1].name), "1:2:2+9");
    EXPECT_EQ(f.includes[1].opened, 2u);
    EXPECT_EQ(text_of(f.includes[2].name), "0:3:2+11");
    EXPECT_EQ(f.includes[2].opened, FACT_NONE);
    EXPECT_EQ(places_of(f, "INB"), "def 2:1:1+3 refs 2:2:6+3");
}

TEST(Facts, SetValuesLineByLine) {
    FactsRun r = run(
        "CNT SET 1\n"
        " MOV %CNT,A\n"
        "CNT SET CNT+1\n"
        "CNT SET CNT*5\n"
        " END\n");
    const SourceFacts& f = r.facts;
    const FactSymbol* cnt = symbol(f, "CNT");
    ASSERT_NE(cnt, nullptr);
    EXPECT_EQ(cnt->kind, FactSymbolKind::set);
    EXPECT_EQ(cnt->value, 10);
    // Only the first SET is the definition. The names at the start of the later SET lines are not
    // listed as uses; they show up in set_values instead, while the CNT on the right-hand side is
    // a use.
    EXPECT_EQ(places_of(f, "CNT"), "def 0:1:1+3 refs 0:2:7+3 0:3:9+3 0:4:9+3");
    std::vector<std::string> values;
    for (const FactSetValue& v : f.set_values) {
        EXPECT_EQ(f.symbols[v.symbol].name, "CNT");
        values.push_back(text_of(v.place) + " =" + std::to_string(v.value));
    }
    // Each value builds on the one before: 1, then 1+1=2, then 2*5=10. The symbol itself keeps the
    // last.
    EXPECT_EQ(values, (std::vector<std::string>{"0:1:1+3 =1", "0:3:1+3 =2", "0:4:1+3 =10"}));
}

TEST(Facts, MacrosWithTheirArgumentsRangeAndFirstLines) {
    FactsRun r = run(
        " MACRO #TWO\n"
        "\tMOV\t%\\1,A\n"
        " MOV %\\0,B   \\\\9 is no argument\n"
        " ENDMAC\n"
        " MACRO #NONE\n"
        " ENDMAC\n"
        " #TWO 1,2\n"
        " END\n");
    const SourceFacts& f = r.facts;
    ASSERT_EQ(f.macros.size(), 2u);
    const FactMacro& two = f.macros[0];
    EXPECT_EQ(f.symbols[two.symbol].name, "#TWO");
    EXPECT_EQ(f.symbols[two.symbol].kind, FactSymbolKind::macro);
    // Parameters are found by reading the body and come in number order, although \1 is mentioned
    // before \0. A doubled backslash does not start an argument, so \\9 adds nothing.
    EXPECT_EQ(two.parameters, (std::vector<std::string>{"\\0", "\\1"}));
    EXPECT_EQ(two.first_line, 1u);
    EXPECT_EQ(two.last_line, 4u);
    // The head holds the body as written, with its tabs and with arguments not yet replaced.
    EXPECT_EQ(two.head, (std::vector<std::string>{"\tMOV\t%\\1,A", " MOV %\\0,B   \\\\9 is no argument"}));
    EXPECT_TRUE(f.macros[1].parameters.empty());
    EXPECT_TRUE(f.macros[1].head.empty());
    EXPECT_EQ(f.macros[1].last_line, 6u);
    std::vector<std::string> blocks;
    for (const FactBlock& b : f.blocks) {
        if (b.kind == FactBlock::Kind::macro) blocks.push_back(std::to_string(b.first_line) + "-" + std::to_string(b.last_line));
    }
    EXPECT_EQ(blocks, (std::vector<std::string>{"1-4", "5-6"}));
}

TEST(Facts, MacroHeadKeepsTheFirstEightLines) {
    std::string source = " MACRO #LONG\n";
    for (int i = 1; i <= 12; ++i) source += " NOP ; " + std::to_string(i) + "\n";
    source += " ENDMAC\n END\n";
    FactsRun r = run(source);
    ASSERT_EQ(r.facts.macros.size(), 1u);
    const FactMacro& m = r.facts.macros[0];
    ASSERT_EQ(m.head.size(), 8u);
    EXPECT_EQ(m.head.back(), " NOP ; 8");
    EXPECT_EQ(m.last_line, 14u);
}

TEST(Facts, NestedConditionalBlocks) {
    FactsRun r = run(
        " IF 1\n"
        " IF 0\n"
        " NOP\n"
        " ELSE\n"
        " NOP\n"
        " ENDIF\n"
        " ENDIF\n"
        " IF 0\n"
        " IF 1\n"
        " ENDIF\n"
        " ELSE\n"
        " ELSE\n"
        " ENDIF\n"
        " ENDIF\n"
        " END\n");
    std::vector<std::string> blocks;
    for (const FactBlock& b : r.facts.blocks) {
        if (b.kind != FactBlock::Kind::conditional) continue;
        std::string text = std::to_string(b.first_line) + "-" + std::to_string(b.last_line);
        for (std::uint32_t e : b.else_lines) text += " else " + std::to_string(e);
        blocks.push_back(text);
    }
    EXPECT_EQ(blocks, (std::vector<std::string>{"1-7", "2-6 else 4", "8-13 else 11 else 12", "9-10"}));
}

// For an error on a line of a nested expansion, each macro's entry names
// where its body line being expanded stands.
TEST(Facts, DiagnosticOfANestedExpansionNamesEachBodyLine) {
    MemoryPlatform mem;
    mem.files = {{"MAIN.zsx",
                  " MACRO #INNER\n"
                  " NOP\n"
                  " BAD\n"
                  " ENDMAC\n"
                  "$OUTER.inc\n"
                  " #OUTER\n"
                  " END\n"},
                 {"OUTER.inc", " MACRO #OUTER\n NOP\n #INNER\n ENDMAC\n"}};
    Platform platform = mem.platform("MAIN,,MAIN");
    CollectingSink sink;
    // No facts are attached in this test, so the body lines in the diagnostic do not depend on
    // recording being switched on.
    platform.diagnostic_sink = &sink;
    run_assembler(platform);
    ASSERT_FALSE(sink.received.empty());
    const AssemblerDiagnostic& d = sink.received[0];
    EXPECT_EQ(d.line, 6);
    ASSERT_EQ(d.macros, (std::vector<std::string>{"#INNER", "#OUTER"}));
    ASSERT_EQ(d.macro_lines.size(), 2u);
    EXPECT_EQ(d.macro_lines[0].file, "MAIN.zsx");
    EXPECT_EQ(d.macro_lines[0].line, 3);
    EXPECT_EQ(d.macro_lines[1].file, "OUTER.inc");
    EXPECT_EQ(d.macro_lines[1].line, 3);
}

// Shared by the two tests below. It mixes two modules that each have an ENTRY, a macro, a segment,
// a SET inside a conditional and an include whose BAD line causes an error, so that most kinds of
// fact and the error output take part in the comparisons.
const std::map<std::string, std::string> whole_program = {
    {"MAIN.zsx",
     " NAME MAIN\n"
     " PUBLIC ENTRY\n"
     " EXTERN FAR\n"
     " MACRO #CALL\n"
     " CALL @\\0\n"
     " ENDMAC\n"
     "N SET 1\n"
     " RSEG CODE\n"
     "ENTRY #CALL FAR\n"
     "$PART.inc\n"
     " IF N\n"
     "N SET N+1\n"
     " ENDIF\n"
     " ENDMOD\n"
     " NAME SECOND\n"
     "ENTRY NOP\n"
     " #CALL ENTRY\n"
     " END\n"},
    {"PART.inc", " JMP ENTRY\n BAD\n"},
};

// The facts are cleared at the start of a run: a second run into the same
// struct records the same.
TEST(Facts, ASecondRunRecordsTheSame) {
    MemoryPlatform mem;
    mem.files = whole_program;
    Platform platform = mem.platform("MAIN,MAIN,MAIN,X");
    SourceFacts facts;
    platform.facts = &facts;
    run_assembler(platform);
    std::string first = dump(facts);
    // Makes sure that the first dump reaches into the second module; otherwise two empty dumps
    // would pass as equal.
    EXPECT_NE(first.find("symbol ENTRY m1"), std::string::npos) << first;
    // A new platform gives the second run the original sources without the output files of the
    // first, so the facts struct is the only thing carried over. Entries left in it would appear
    // twice in the second dump.
    MemoryPlatform again;
    again.files = whole_program;
    Platform second = again.platform("MAIN,MAIN,MAIN,X");
    second.facts = &facts;
    run_assembler(second);
    EXPECT_EQ(dump(facts), first);
}

TEST(Facts, RecordingChangesNoOutput) {
    FactsRun with = run(whole_program, true);
    FactsRun without = run(whole_program, false);
    // Proves that the first run did record something, since the comparison would mean little if
    // both runs had recording off.
    EXPECT_FALSE(with.facts.symbols.empty());
    EXPECT_EQ(with.exit_code, without.exit_code);
    EXPECT_EQ(with.console, without.console);
    EXPECT_EQ(with.errors, without.errors);
    // Covers every file by name and content, the listing and the object output included.
    EXPECT_EQ(with.files, without.files);
    // These last checks confirm that a listing with its cross reference and an object file were
    // really written, so the equality above is not one between missing files.
    EXPECT_NE(with.file_named("MAIN.lst").find("Cross Reference"), std::string::npos);
    EXPECT_FALSE(with.file_named("MAIN.r12").empty());
}

}  // namespace
}  // namespace tms7
