// --debug-info: the module debug file of a run, read back and held against
// the object it belongs to (every code byte covered once, the check words,
// the places of lines inside macros and includes, the symbols), the object
// and listing unchanged by the option, a file that cannot be written, and the
// debug file refused as an input.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <tuple>

#include "debug/debug_format.h"
#include "driver/asm_options.h"
#include "object/object_file.h"
#include "support/assembly_run.h"
#include "support/fixture_files.h"
#include "support/scratch_dir.h"
#include "support/shell_run.h"

namespace tms7 {
namespace {

using testing::assemble;
using testing::AssemblyRun;

RunOptions with_debug_info(const std::string& file = "") {
    RunOptions options;
    options.debug_info = true;
    options.debug_file = file;
    return options;
}

ModuleDebugFile parsed(const std::string& text) {
    ModuleDebugFile file;
    std::string error;
    EXPECT_TRUE(parse_module_debug(text, "PROG.d12", file, error)) << error << "\n" << text;
    return file;
}

ObjectFile object_of(const std::string& bytes) {
    ObjectFile file;
    ObjectDamage damage;
    EXPECT_TRUE(read_object_file(bytes, file, damage)) << damage_text(damage);
    return file;
}

// (segment or DEBUG_ASEG, offset): one entry per code byte.
using ByteAt = std::pair<std::uint16_t, std::uint32_t>;

std::multiset<ByteAt> object_bytes(const ObjectModule& module) {
    std::multiset<ByteAt> bytes;
    std::uint16_t segment = DEBUG_ASEG;
    std::uint32_t location = 0;
    for (const CodeItem& item : module.items) {
        if (item.kind == ItemKind::location) {
            segment = item.relocatable ? item.number : DEBUG_ASEG;
            location = item.value;
            continue;
        }
        for (std::size_t i = 0; i < item.code.size(); ++i) bytes.insert({segment, location++});
    }
    return bytes;
}

std::multiset<ByteAt> range_bytes(const ModuleDebug& module) {
    std::multiset<ByteAt> bytes;
    for (const DebugRange& r : module.ranges) {
        for (std::uint32_t i = 0; i < r.length; ++i) bytes.insert({r.segment, r.offset + i});
    }
    return bytes;
}

// The debug file agrees with the object: module by module, the name, the
// kind, the check word and every code byte covered by exactly one range.
void expect_matches_object(const ModuleDebugFile& debug, const ObjectFile& object, const std::string& where) {
    ASSERT_EQ(debug.modules.size(), object.modules.size()) << where;
    for (std::size_t i = 0; i < debug.modules.size(); ++i) {
        const ModuleDebug& d = debug.modules[i];
        const ObjectModule& o = object.modules[i];
        EXPECT_EQ(d.name, o.header.name) << where << " module " << i;
        EXPECT_EQ(d.program, o.header.program) << where << " module " << i;
        EXPECT_EQ(d.check, o.check) << where << " module " << i;
        EXPECT_EQ(range_bytes(d), object_bytes(o)) << where << " module " << i;
        std::string why;
        EXPECT_EQ(matching_module_debug(debug, i, o.header.name, o.check, why), &d) << why;
    }
}

// The range that covers the byte, or nullptr.
const DebugRange* range_at(const ModuleDebug& module, std::uint16_t segment, std::uint32_t offset) {
    for (const DebugRange& r : module.ranges) {
        if (r.segment == segment && offset >= r.offset && offset - r.offset < r.length) return &r;
    }
    return nullptr;
}

const DebugSymbol* symbol_named(const ModuleDebug& module, const std::string& name) {
    for (const DebugSymbol& s : module.symbols) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

// The macros of a range's call chain, innermost first, each with the place of its call.
std::string call_chain(const ModuleDebug& module, std::uint32_t call) {
    std::string text;
    while (call != 0) {
        const DebugCall& c = module.calls.at(call - 1);
        text += c.macro + "@" + module.files.at(c.file).name + ":" + std::to_string(c.line) + ":" +
                std::to_string(c.column) + " ";
        EXPECT_LT(c.parent, call);
        call = c.parent;
    }
    return text;
}

// Two modules; an include that defines a macro; macros calling macros; a
// body that includes a file; a line with tabs; SET, EQU, DEFINE, PUBLIC,
// EXTERN; RSEG, COMMON and ASEG; a MACRO inside a definition (which ends it).
const std::map<std::string, std::string> kSources = {
    {"MAIN.zsx",
     "        NAME    MAIN\n"                 // 1
     "K       DEFINE  3\n"                    // 2
     "        PUBLIC  START\n"                // 3
     "        EXTERN  PUTS\n"                 // 4
     "$defs\n"                                // 5
     "        MACRO   #INNER\n"               // 6
     "        NOP\n"                          // 7
     "        DATA    \\0\n"                  // 8
     "        ENDMAC\n"                       // 9
     "        MACRO   #OUTER\n"               // 10
     "        MOV     %\\0,A\n"               // 11
     "        #INNER  \\0+1\n"                // 12
     "        INC     A\n"                    // 13
     "        ENDMAC\n"                       // 14
     "        MACRO   #WITHINC\n"             // 15
     "$body\n"                                // 16
     "        CLR     B\n"                    // 17
     "        ENDMAC\n"                       // 18
     "        RSEG    CODE\n"                 // 19
     "START   #OUTER  5\n"                    // 20
     "LOOP    CALL    @PUTS\n"                // 21
     "\tJMP\tLOOP\n"                          // 22
     "        #PUT\n"                         // 23
     "        #WITHINC\n"                     // 24
     "CNT     SET     1\n"                    // 25
     "CNT     SET     CNT+2\n"                // 26
     "        COMMON  SHARED\n"               // 27
     "VAL     BYTE    CNT,K\n"                // 28
     "        ASEG\n"                         // 29
     "        ORG     0FFFEH\n"               // 30
     "        DATA    START\n"                // 31
     "        ENDMOD  START\n"                // 32
     "        MODULE  LIB\n"                  // 33
     "        RSEG    CODE\n"                 // 34
     "ENTRY   #INNER  7\n"                    // 35
     "        MACRO   #BROKEN\n"              // 36
     "        INV     A\n"                    // 37
     "        MACRO   #AGAIN\n"               // 38
     "        MOV     %K,B\n"                 // 39
     "        #BROKEN\n"                      // 40
     "        TEXT    -'AB'\n"                // 41
     "        END\n"},                        // 42
    {"defs.zsx",
     "* definitions\n"                        // 1
     "PORT    EQU     P6\n"                   // 2
     "        MACRO   #PUT\n"                 // 3
     "        MOVP    A,PORT\n"               // 4
     "        ENDMAC\n"},                     // 5
    {"body.zsx", "        SWAP    A\n"},     // 1
};

TEST(DebugInfo, EveryCodeByteHasItsPlaceCallsAndTheModulesCheckWord) {
    AssemblyRun run = assemble(kSources, "MAIN,MAIN,MAIN", "", with_debug_info());
    ASSERT_EQ(run.exit_code, 2) << run.console;  // the MACRO inside #BROKEN
    EXPECT_EQ(std::count(run.console.begin(), run.console.end(), '^'), 1) << run.console;
    ModuleDebugFile debug = parsed(run.file("MAIN.d12"));
    ObjectFile object = object_of(run.file("MAIN.r12"));
    expect_matches_object(debug, object, "MAIN");
    ASSERT_EQ(debug.modules.size(), 2u);
    const ModuleDebug& main = debug.modules[0];
    const ModuleDebug& lib = debug.modules[1];
    EXPECT_TRUE(main.program);
    EXPECT_FALSE(lib.program);
    EXPECT_EQ(main.files.at(0), (DebugFile{"MAIN", "MAIN.zsx"}));
    EXPECT_EQ(main.files.at(main.includes.at(0).file), (DebugFile{"defs", "defs.zsx"}));
    EXPECT_EQ(main.includes, (std::vector<DebugInclude>{{1, 0, 5}, {2, 0, 16}}));
    EXPECT_EQ(main.segments, (std::vector<DebugSegment>{{0, DebugSegmentType::rseg, "CODE"},
                                                        {1, DebugSegmentType::common, "SHARED"}}));

    struct Case {
        const ModuleDebug* module;
        std::uint16_t segment;
        std::uint32_t offset;
        std::string file;
        std::uint32_t line, column;
        std::string chain;  // innermost call first
        DebugKind kind = DebugKind::code;
    };
    constexpr DebugKind DATA = DebugKind::data;
    const std::vector<Case> cases = {
        {&main, 0, 0, "MAIN", 11, 9, "#OUTER@MAIN:20:9 "},                      // MOV %5,A
        {&main, 0, 2, "MAIN", 7, 9, "#INNER@MAIN:12:9 #OUTER@MAIN:20:9 "},     // NOP, called by a body line
        {&main, 0, 3, "MAIN", 8, 9, "#INNER@MAIN:12:9 #OUTER@MAIN:20:9 ", DATA},  // DATA 5+1
        {&main, 0, 5, "MAIN", 13, 9, "#OUTER@MAIN:20:9 "},                      // INC A
        {&main, 0, 6, "MAIN", 21, 9, ""},                                       // CALL @PUTS
        {&main, 0, 10, "MAIN", 22, 2, ""},                                      // a tab counts one column
        {&main, 0, 12, "defs", 4, 9, "#PUT@MAIN:23:9 "},                        // a body defined in an include
        {&main, 0, 13, "body", 1, 9, "#WITHINC@MAIN:24:9 "},                    // a body line from an include
        {&main, 0, 14, "MAIN", 17, 9, "#WITHINC@MAIN:24:9 "},
        {&main, 1, 0, "MAIN", 28, 9, "", DATA},                                 // COMMON, BYTE
        {&main, DEBUG_ASEG, 0xFFFE, "MAIN", 31, 9, "", DATA},                   // ASEG, a vector
        {&lib, 0, 0, "MAIN", 7, 9, "#INNER@MAIN:35:9 "},                        // a macro of the first module
        {&lib, 0, 3, "MAIN", 39, 9, ""},                                        // after the MACRO line: plain code
        {&lib, 0, 5, "MAIN", 37, 9, "#BROKEN@MAIN:40:9 "},                      // a body ended by that line
        {&lib, 0, 6, "MAIN", 41, 9, "", DATA},                                  // TEXT
    };
    for (const Case& c : cases) {
        std::string where = c.file + ":" + std::to_string(c.line);
        const DebugRange* r = range_at(*c.module, c.segment, c.offset);
        ASSERT_NE(r, nullptr) << where;
        EXPECT_EQ(c.module->files.at(r->place.file).name, c.file) << where;
        EXPECT_EQ(r->place.line, c.line) << where;
        EXPECT_EQ(r->place.column, c.column) << where;
        EXPECT_EQ(call_chain(*c.module, r->place.call), c.chain) << where;
        EXPECT_EQ(r->kind, c.kind) << where;
    }
    // The TEXT's two bytes make one range, that ends where its bytes do.
    const DebugRange* text = range_at(lib, 0, 7);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->offset, 6u);
    EXPECT_EQ(text->length, 2u);
    // A call names the line of its macro's definition.
    const DebugCall& inner = main.calls.at(1);
    EXPECT_EQ(inner.macro, "#INNER");
    EXPECT_EQ(main.files.at(inner.definition_file).name, "MAIN");
    EXPECT_EQ(inner.definition_line, 6u);
    const DebugCall& put = main.calls.at(2);
    EXPECT_EQ(main.files.at(put.definition_file).name, "defs");
    EXPECT_EQ(put.definition_line, 3u);
}

TEST(DebugInfo, SymbolsWithTheirKindScopeValueAndPlace) {
    AssemblyRun run = assemble(kSources, "MAIN,MAIN,MAIN", "", with_debug_info());
    ModuleDebugFile debug = parsed(run.file("MAIN.d12"));
    ASSERT_EQ(debug.modules.size(), 2u);
    struct Case {
        std::size_t module;
        std::string name;
        DebugSymbolKind kind;
        DebugScope scope;
        std::uint16_t segment;
        std::uint32_t value;
        std::string file;  // "" for none
        std::uint32_t line, column;
    };
    using K = DebugSymbolKind;
    using S = DebugScope;
    const std::vector<Case> cases = {
        {0, "K", K::define, S::local, DEBUG_ASEG, 3, "MAIN", 2, 1},
        {0, "PUTS", K::external, S::external, DEBUG_NO_VALUE, 0, "MAIN", 4, 17},
        {0, "PORT", K::equ, S::local, DEBUG_ASEG, 6, "defs", 2, 1},
        {0, "#PUT", K::macro, S::local, DEBUG_NO_VALUE, 0, "defs", 3, 17},
        {0, "#INNER", K::macro, S::local, DEBUG_NO_VALUE, 0, "MAIN", 6, 17},
        {0, "START", K::label, S::public_, 0, 0, "MAIN", 20, 1},  // on a macro call line
        {0, "LOOP", K::label, S::local, 0, 6, "MAIN", 21, 1},
        {1, "#BROKEN", K::macro, S::local, DEBUG_NO_VALUE, 0, "MAIN", 36, 17},
        {0, "CNT", K::set, S::local, DEBUG_ASEG, 3, "MAIN", 26, 1},  // its last value, its last line
        {0, "VAL", K::label, S::local, 1, 0, "MAIN", 28, 1},
        {1, "K", K::define, S::local, DEBUG_ASEG, 3, "MAIN", 2, 1},  // kept from the first module
        {1, "#INNER", K::macro, S::local, DEBUG_NO_VALUE, 0, "MAIN", 6, 17},
        {1, "ENTRY", K::label, S::local, 0, 0, "MAIN", 35, 1},
    };
    for (const Case& c : cases) {
        const ModuleDebug& m = debug.modules[c.module];
        const DebugSymbol* s = symbol_named(m, c.name);
        ASSERT_NE(s, nullptr) << c.module << " " << c.name;
        EXPECT_EQ(s->kind, c.kind) << c.name;
        EXPECT_EQ(s->scope, c.scope) << c.name;
        EXPECT_EQ(s->segment, c.segment) << c.name;
        EXPECT_EQ(s->value, c.value) << c.name;
        ASSERT_NE(s->file, DEBUG_NO_FILE) << c.name;
        EXPECT_EQ(m.files.at(s->file).name, c.file) << c.name;
        EXPECT_EQ(s->line, c.line) << c.name;
        EXPECT_EQ(s->column, c.column) << c.name;
    }
    // The second module's own symbols only, apart from those kept.
    EXPECT_EQ(symbol_named(debug.modules[1], "LOOP"), nullptr);
    EXPECT_EQ(symbol_named(debug.modules[1], "PUTS"), nullptr);
    // Segments are segment records, not symbols.
    EXPECT_EQ(symbol_named(debug.modules[0], "CODE"), nullptr);
}

TEST(DebugInfo, LocalSymbolRecordsAndOrderOfSymbols) {
    // With option S the object holds local symbols; the debug file has them all the same. A
    // value made of an external's is known only once linked: it is left out.
    const std::string source = " RSEG CODE\nBB NOP\nAA NOP\n PUBLIC AA\n EXTERN EX\nAL EQU EX+2\n END\n";
    for (const char* tail : {"PROG,PROG,PROG", "PROG,PROG,PROG,S"}) {
        AssemblyRun run = assemble({{"PROG.zsx", source}}, tail, "", with_debug_info());
        ASSERT_EQ(run.exit_code, 0) << run.console;
        ModuleDebugFile debug = parsed(run.file("PROG.d12"));
        expect_matches_object(debug, object_of(run.file("PROG.r12")), tail);
        ASSERT_EQ(debug.modules.size(), 1u);
        const std::vector<DebugSymbol>& symbols = debug.modules[0].symbols;
        ASSERT_EQ(symbols.size(), 3u) << tail;
        EXPECT_EQ(symbols[0].name, "BB");  // in the order of their definitions
        EXPECT_EQ(symbols[0].scope, DebugScope::local);
        EXPECT_EQ(symbols[1].name, "AA");
        EXPECT_EQ(symbols[1].scope, DebugScope::public_);
        EXPECT_EQ(symbols[1].value, 1u);
        EXPECT_EQ(symbols[2].name, "EX");
    }
}

// The option changes no byte of the object, the listing or the console, over
// every golden fixture, and its file agrees with each object.
TEST(DebugInfo, GoldenFixturesGiveTheSameOutputsWithTheOption) {
    for (const std::string& name : testing::fixture_names(TMS7_FIXTURE_DIR)) {
        testing::FixtureInputs inputs = testing::load_fixture_inputs(std::filesystem::path(TMS7_FIXTURE_DIR) / name);
        AssemblyRun plain = assemble(inputs.sources, inputs.command, inputs.typed);
        AssemblyRun debug = assemble(inputs.sources, inputs.command, inputs.typed, with_debug_info("run.d12"));
        EXPECT_EQ(debug.console, plain.console) << name;
        EXPECT_EQ(debug.exit_code, plain.exit_code) << name;
        ASSERT_EQ(debug.files.count("run.d12"), 1u) << name;
        std::map<std::string, std::string> without = debug.files;
        without.erase("run.d12");
        EXPECT_EQ(without, plain.files) << name;
        for (const auto& [file, bytes] : plain.files) {
            if (file.size() > 4 && file.substr(file.size() - 4) == ".r12") {
                expect_matches_object(parsed(debug.file("run.d12")), object_of(bytes), name);
            }
        }
    }
}

TEST(DebugInfo, TheDefaultNameIsTheObjectsWithD12) {
    struct Case {
        std::string tail;
        std::string debug_name;
    };
    const std::vector<Case> cases = {
        {"PROG,PROG,PROG", "PROG.d12"},
        {"PROG,,out/OBJ", "out/OBJ.d12"},
        {"PROG,,out/OBJ.bin", "out/OBJ.d12"},
        {"PROG,,NUL", "PROG.d12"},  // no object file: beside the source
    };
    for (const Case& c : cases) {
        AssemblyRun run = assemble({{"PROG.zsx", " NOP\n END\n"}}, c.tail, "", with_debug_info());
        EXPECT_EQ(run.exit_code, 0) << c.tail << run.console;
        EXPECT_EQ(run.file(c.debug_name).rfind("tms7-debug-modules\t1\n", 0), 0u) << c.tail;
    }
}

TEST(DebugInfo, AFileThatCannotBeWrittenEndsTheRunAndLeavesTheOutputs) {
    const std::map<std::string, std::string> sources = {{"PROG.zsx", " NOP\n END\n"}};
    AssemblyRun plain = assemble(sources, "PROG,PROG,PROG");
    struct Case {
        std::string debug_file;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"ro/x.d12", "Fatal error: Could not write \"ro/x.d12\": cannot be created\n"},
        {"PROG.zsx", "Fatal error: Could not write \"PROG.zsx\": a file this run reads or writes\n"},
        {"PROG.lst", "Fatal error: Could not write \"PROG.lst\": a file this run reads or writes\n"},
    };
    for (const Case& c : cases) {
        MemoryPlatform mem;
        mem.files = sources;
        mem.create_errors["ro/x.d12"] = 13;
        Platform platform = mem.platform("PROG,PROG,PROG");
        platform.options = with_debug_info(c.debug_file);
        EXPECT_EQ(run_assembler(platform), 2) << c.debug_file;
        EXPECT_NE(mem.console_output.find(c.message), std::string::npos) << mem.console_output;
        EXPECT_EQ(mem.files["PROG.r12"], plain.file("PROG.r12")) << c.debug_file;
        EXPECT_EQ(mem.files["PROG.lst"], plain.file("PROG.lst")) << c.debug_file;
        EXPECT_EQ(mem.files["PROG.zsx"], sources.at("PROG.zsx")) << c.debug_file;
    }
}

TEST(DebugInfo, TheDebugFileIsRefusedAsAnInclude) {
    // An earlier run's file: with the option it is this run's output, without it plain text.
    std::map<std::string, std::string> sources = {{"PROG.zsx", " NOP\n$PROG.D12\n NOP\n END\n"},
                                                  {"PROG.d12", "* an old file\n"}};
    AssemblyRun refused = assemble(sources, "PROG,PROG,PROG", "", with_debug_info());
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_NE(refused.console.find("Could not open \"prog.d12\"   code: 16\nError in 2: No such file\n"),
              std::string::npos)
        << refused.console;
    EXPECT_EQ(refused.file("PROG.d12").rfind("tms7-debug-modules", 0), 0u);
    AssemblyRun read = assemble(sources, "PROG,PROG,PROG");
    EXPECT_EQ(read.exit_code, 0) << read.console;
}

TEST(DebugInfo, TheOptionOnTheCommandLine) {
    struct Case {
        std::vector<std::string> args;
        bool on;
        std::string file;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{"prog"}, false, "", ""},
        {{"--debug-info", "prog"}, true, "", ""},
        {{"prog", "--debug-info=build/p.d12"}, true, "build/p.d12", ""},
        {{"--debug-info=", "prog"}, false, "", "--debug-info=: expected a file name after '='"},
    };
    for (const Case& c : cases) {
        AsmCommandLine line = parse_asm_command_line(c.args, nullptr);
        EXPECT_EQ(line.error, c.error) << c.args.front();
        if (!c.error.empty()) continue;
        EXPECT_EQ(line.options.debug_info, c.on) << c.args.front();
        EXPECT_EQ(line.options.debug_file, c.file) << c.args.front();
        EXPECT_EQ(line.command_tail, "prog");
    }
    EXPECT_NE(asm_usage().find("--debug-info[=FILE]"), std::string::npos);
}

// On the host: the file beside the object in its folder, and refused as an
// include under another spelling of its name.
TEST(DebugInfo, TheToolWritesBesideTheObjectAndRefusesItAsAnInput) {
    std::filesystem::path dir = scratch_dir("tms7_debug_info_tool");
    std::filesystem::create_directories(dir / "out");
    {
        std::ofstream(dir / "t.zsx") << "        NOP\n        END\n";
    }
    ShellRun first = run_in_dir(dir, "'" + std::string(TMS7_ASM_PATH) + "' --quiet --debug-info t,,out/t");
    EXPECT_EQ(first.exit_code, 0) << first.out << first.err;
    ASSERT_TRUE(std::filesystem::exists(dir / "out" / "t.d12"));
    {
        std::ofstream(dir / "t.zsx") << "        NOP\n$OUT/T.D12\n        END\n";
    }
    ShellRun second = run_in_dir(dir, "'" + std::string(TMS7_ASM_PATH) + "' --gnu-errors --debug-info t,,out/t");
    EXPECT_EQ(second.exit_code, 2);
    EXPECT_EQ(second.err, "t.zsx:2:1: error: cannot open include file (tried OUT/T.D12: a file this run writes)\n");
    std::ifstream in(dir / "out" / "t.d12");
    std::string first_line;
    std::getline(in, first_line);
    EXPECT_EQ(first_line, "tms7-debug-modules\t1");
}

}  // namespace
}  // namespace tms7
