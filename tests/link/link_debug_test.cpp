// tms7link --debug-info: the .d12 files beside real objects (written with the
// debug layer's writer) relocated into one .dbg, checked by look-ups against
// the map's addresses; missing, stale and damaged .d12 files; the outputs'
// all-or-nothing rule.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "debug/debug_format.h"
#include "debug/debug_index.h"
#include "object/object_file.h"
#include "support/link_support.h"

namespace tms7 {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::run_tool;
using testing::test_directory;
using testing::write_file;

// Runs the linker as a separate program on two freshly assembled objects and examines its exit
// code, messages and output files. The Project fixture assembles the sources, reads the objects
// back, and uses RecordBuilder to make debug records that match their segment numbers and check
// words. A test may then alter, move or remove those records before it calls link, and load reads
// the linked result for look-ups. The line numbers, offsets and lengths noted in the sources are
// repeated in the Project constructor and in the expected results, so a change to a source line
// must be carried through to both.
const char* const MAIN_SOURCE =
    "        NAME    MAIN\n"      // 1
    "        PUBLIC  START\n"     // 2
    "        EXTERN  DELAY\n"     // 3
    "        RSEG    CODE\n"      // 4
    "START   MOV     %5,A\n"      // 5: offset 0, 2 bytes
    "LOOP    CALL    @DELAY\n"    // 6: offset 2, 3 bytes
    "        JMP     LOOP\n"      // 7: offset 5, 2 bytes
    "        ASEG\n"              // 8
    "        ORG     0FFFEH\n"    // 9
    "        DATA    START\n"     // 10: FFFE, 2 bytes
    "        END     START\n";

// Two library modules; only DELAYM is needed.
const char* const LIB_SOURCE =
    "        MODULE  DELAYM\n"    // 1
    "        PUBLIC  DELAY\n"     // 2
    "        RSEG    CODE\n"      // 3
    "DELAY   DEC     A\n"         // 4: offset 0, 1 byte
    "        JNZ     DELAY\n"     // 5: offset 1, 2 bytes
    "        RETS\n"              // 6: offset 3, 1 byte
    "        ENDMOD\n"            // 7
    "        MODULE  UNUSED\n"    // 8
    "        PUBLIC  NOTHING\n"   // 9
    "        RSEG    CODE\n"      // 10
    "NOTHING RETS\n"              // 11
    "        END\n";

// Returns the object's bytes. A failed assembly is reported with EXPECT, because ASSERT cannot be
// used in a function that returns a value; the caller then goes on with whatever was produced.
std::string assemble_named(const std::string& base, const std::string& source) {
    testing::AssemblyRun run = testing::assemble({{base + ".zsx", source}}, base + ",NUL," + base + ".r12");
    EXPECT_EQ(run.exit_code, 0) << run.console;
    return run.file(base + ".r12");
}

// Parses the bytes so that records can be built from what the assembler really wrote, rather than
// from assumed segment numbers or check words.
ObjectFile read_object(const std::string& bytes) {
    ObjectFile file;
    ObjectDamage damage;
    EXPECT_TRUE(read_object_file(bytes, file, damage));
    return file;
}

// A record of `module` with one source file, as the assembler would make it.
struct RecordBuilder {
    ModuleDebug debug;
    // A reference, not a copy: the ObjectFile that holds the module must outlive the builder.
    const ObjectModule& module;

    // Copies the module's name and check word, by which the linker matches a record with its
    // object; the stale cases below alter one or the other. The cast of the segment type relies on
    // both enumerations using the same numbers.
    RecordBuilder(const ObjectModule& m, const std::string& source) : module(m) {
        debug.name = m.header.name;
        debug.check = m.check;
        debug.program = m.header.program;
        for (const SegmentDefinition& s : m.segments) {
            debug.segments.push_back({s.number, static_cast<DebugSegmentType>(s.type), s.name});
        }
        debug.add_file(source, source);
    }
    // A missing name marks the test as failed but still returns a number, so that the chained
    // calls can run on.
    std::uint16_t segment(const std::string& name) const {
        for (const SegmentDefinition& s : module.segments) {
            if (s.name == name) return s.number;
        }
        ADD_FAILURE() << "no segment " << name;
        return DEBUG_ASEG;
    }
    // Ties a run of code bytes to one source line. The offset counts from the module's own start
    // of the segment, except for DEBUG_ASEG, where it is the absolute address. The 9 is the column
    // in which the mnemonics of both sources begin.
    RecordBuilder& bytes(std::uint16_t seg, std::uint32_t offset, std::uint32_t length, std::uint32_t line) {
        debug.add_bytes(seg, offset, length, {0, line, 9, 0});
        return *this;
    }
    // The value is an offset within the segment, which the linker has to relocate: LOOP is stored
    // as 2 and must come out as START's address plus 2. Labels begin in column 1.
    RecordBuilder& label(const std::string& name, DebugScope scope, std::uint16_t seg, std::uint32_t value,
                         std::uint32_t line) {
        debug.symbols.push_back({name, DebugSymbolKind::label, scope, seg, value, 0, line, 1});
        return *this;
    }
};

// main.r12, lib.r12 and their .d12 files in a fresh folder.
struct Project {
    fs::path dir = test_directory();
    ModuleDebugFile main_debug, lib_debug;

    // The objects come from the real assembler while the records are put together by hand, so the
    // linker is tested with known debug input.
    Project() {
        std::string main = assemble_named("main", MAIN_SOURCE);
        std::string lib = assemble_named("lib", LIB_SOURCE);
        write_file(dir / "main.r12", main);
        write_file(dir / "lib.r12", lib);
        ObjectFile main_object = read_object(main), lib_object = read_object(lib);

        RecordBuilder m(main_object.modules.at(0), "main.zsx");
        const std::uint16_t code = m.segment("CODE");
        // The three CODE ranges adjoin, 2 + 3 + 2 = 7 bytes, and the reset vector adds an absolute
        // range of two bytes.
        m.bytes(code, 0, 2, 5).bytes(code, 2, 3, 6).bytes(code, 5, 2, 7).bytes(DEBUG_ASEG, 0xFFFE, 2, 10);
        m.label("START", DebugScope::public_, code, 0, 5).label("LOOP", DebugScope::local, code, 2, 6);
        // MAIN only imports DELAY, so the entry has no segment and the value 0. A look-up of DELAY
        // must pass over it and find the public symbol of the library module.
        m.debug.symbols.push_back({"DELAY", DebugSymbolKind::external, DebugScope::external, DEBUG_NO_VALUE, 0, 0, 3, 17});
        main_debug.modules.push_back(m.debug);

        RecordBuilder d(lib_object.modules.at(0), "lib.zsx");
        const std::uint16_t lib_code = d.segment("CODE");
        d.bytes(lib_code, 0, 1, 4).bytes(lib_code, 1, 2, 5).bytes(lib_code, 3, 1, 6);
        d.label("DELAY", DebugScope::public_, lib_code, 0, 4);
        RecordBuilder u(lib_object.modules.at(1), "lib.zsx");
        u.bytes(u.segment("CODE"), 0, 1, 11).label("NOTHING", DebugScope::public_, u.segment("CODE"), 0, 11);
        // Both records go into one file, just as both modules are in one object.
        lib_debug.modules = {d.debug, u.debug};
        save();
    }
    // Separate from the constructor so that a test can change main_debug or lib_debug and write
    // the files again. Without a new call, such a change does not reach the linker.
    void save() const {
        std::string error;
        ASSERT_TRUE(save_module_debug((dir / "main.d12").string(), main_debug, error)) << error;
        ASSERT_TRUE(save_module_debug((dir / "lib.d12").string(), lib_debug, error)) << error;
    }
    // Runs inside the project's folder with relative names, which is why the expected messages
    // contain plain names such as main.r12. The map and the image are requested in each run; the
    // options come before the input files.
    testing::ToolRun link(const std::string& options) const {
        return run_tool(TMS7_LINK_PATH, dir,
                        "--place=CODE=0xF000 --map=prog.map -o prog.hex " + options + " main.r12 lib.r12");
    }
    // The default is the name the linker derives from prog.hex when --debug-info is given without
    // a file.
    LinkedDebug load(const std::string& name = "prog.dbg") const {
        LinkedDebug debug;
        std::string error;
        EXPECT_TRUE(load_linked_debug((dir / name).string(), debug, error)) << error;
        return debug;
    }
};

// The values of the map's "Publics by name" rows.
std::map<std::string, std::uint32_t> map_publics(const std::string& map) {
    std::map<std::string, std::uint32_t> publics;
    std::istringstream in(map);
    std::string line;
    // The empty body is intended: the condition reads up to the title. If the title is missing,
    // the stream ends, the result stays empty, and the caller's check for START and DELAY fails
    // with the map printed.
    while (std::getline(in, line) && line != "Publics by name") {}
    std::getline(in, line);  // the column heads
    while (std::getline(in, line) && !line.empty()) {
        std::istringstream row(line);
        std::string name, value;
        // Takes the first two columns and ignores the rest of the row.
        row >> name >> value;
        publics[name] = static_cast<std::uint32_t>(std::stoul(value, nullptr, 16));
    }
    return publics;
}

TEST(LinkDebug, RangesAndSymbolsLandAtTheMapsAddresses) {
    Project p;
    // A link without debug information serves as the reference for the image and the map, so it
    // must run before the second link overwrites both files.
    testing::ToolRun plain = p.link("");
    ASSERT_EQ(plain.exit_code, 0) << plain.err;
    const std::string image = read_file(p.dir / "prog.hex"), map = read_file(p.dir / "prog.map");
    EXPECT_FALSE(fs::exists(p.dir / "prog.dbg"));

    testing::ToolRun run = p.link("--debug-info");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The debug information changes neither the image nor the map.
    EXPECT_EQ(read_file(p.dir / "prog.hex"), image);
    EXPECT_EQ(read_file(p.dir / "prog.map"), map);

    std::map<std::string, std::uint32_t> publics = map_publics(map);
    ASSERT_TRUE(publics.contains("START") && publics.contains("DELAY")) << map;
    // Expected addresses are taken from the map, not fixed here, so the debug file is checked
    // against the linker's own report.
    const std::uint32_t start = publics["START"], delay = publics["DELAY"];
    // If both were equal, the look-ups below could not tell the two modules apart.
    ASSERT_NE(start, delay);

    DebugIndex index(p.load());
    const LinkedDebug& d = index.debug();
    ASSERT_EQ(d.modules.size(), 2u);  // UNUSED was not linked
    EXPECT_EQ(d.modules[0].name, "MAIN");
    EXPECT_EQ(d.modules[0].object, "main.r12");
    EXPECT_EQ(d.modules[1].name, "DELAYM");
    EXPECT_TRUE(d.modules[0].has_debug && d.modules[1].has_debug);
    // Only the relocatable segment is listed. The absolute bytes at FFFE have no entry here,
    // though their line is still found below.
    ASSERT_EQ(d.segments.size(), 1u);
    EXPECT_EQ(d.segments[0].name, "CODE");
    EXPECT_EQ(d.segments[0].start, 0xF000u);
    // 7 bytes from MAIN and 4 from DELAYM; UNUSED would have added one more.
    EXPECT_EQ(d.segments[0].size, 11u);

    std::string error;
    const LinkedSymbol* s = index.find_symbol("START", std::nullopt, error);
    ASSERT_NE(s, nullptr) << error;
    EXPECT_EQ(s->value, start);
    EXPECT_EQ(s->segment, 0u);
    // LOOP is local to its module and is asked for with the module's name in front.
    s = index.find_symbol("MAIN.LOOP", std::nullopt, error);
    ASSERT_NE(s, nullptr) << error;
    EXPECT_EQ(s->value, start + 2);
    s = index.find_symbol("DELAY", std::nullopt, error);
    ASSERT_NE(s, nullptr) << error;
    EXPECT_EQ(s->value, delay);
    EXPECT_EQ(d.modules[s->module].name, "DELAYM");  // the public, not MAIN's EXTERN
    EXPECT_EQ(index.find_symbol("NOTHING", std::nullopt, error), nullptr);

    struct Case {
        std::uint32_t address;
        const char* file;
        std::uint32_t line;
        const char* name;
    };
    const Case cases[] = {
        {start, "main.zsx", 5, "START"},      {start + 3, "main.zsx", 6, "LOOP+1"},
        {start + 6, "main.zsx", 7, "LOOP+4"}, {delay, "lib.zsx", 4, "DELAY"},
        {delay + 2, "lib.zsx", 5, "DELAY+2"}, {delay + 3, "lib.zsx", 6, "DELAY+3"},
        {0xFFFF, "main.zsx", 10, ""},
    };
    for (const Case& c : cases) {
        const LinkedLine* line = index.line_at(c.address);
        ASSERT_NE(line, nullptr) << std::hex << c.address;
        EXPECT_EQ(d.files.at(line->file).path, c.file) << std::hex << c.address;
        EXPECT_EQ(line->line, c.line) << std::hex << c.address;
        EXPECT_EQ(index.address_name(c.address), c.name) << std::hex << c.address;
    }
    // DELAYM covers offsets 0 to 3, so this is the first address behind its last byte.
    EXPECT_EQ(index.line_at(delay + 4), nullptr);
    std::uint32_t lib_file = 0;
    ASSERT_TRUE(index.find_file("lib.zsx", lib_file, error)) << error;
    EXPECT_EQ(index.addresses_of_line(lib_file, 11), std::vector<AddressSpan>{});  // the unlinked module's line
    // The end of a span is inclusive: the two-byte JNZ at offset 1 covers delay + 1 to delay + 2.
    EXPECT_EQ(index.addresses_of_line(lib_file, 5), (std::vector<AddressSpan>{{delay + 1, delay + 2}}));
}

// A .d12 that is missing, stale or damaged: a warning naming the file and
// the module, which is linked without lines; the others keep theirs.
TEST(LinkDebug, AModuleWithoutAUsableRecordIsLinkedWithoutLines) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, as the lambdas below capture nothing.
        void (*spoil)(Project&);
        const char* module;  // the one without lines
        std::vector<std::string> expected;  // parts of the warning
    };
    const Case cases[] = {
        {"missing", [](Project& p) { fs::remove(p.dir / "lib.d12"); }, "DELAYM",
         {"warning: module DELAYM (lib.r12) has no debug information: lib.d12 does not exist"}},
        {"stale check word",
         [](Project& p) {
             // XOR with a nonzero value is certain to change the check word, whatever the
             // assembler computed.
             p.main_debug.modules[0].check ^= 0x1234;
             p.save();
         },
         "MAIN",
         {"warning: module MAIN (main.r12) has no debug information: main.d12 is stale: module MAIN has check word "}},
        {"another module's record",
         [](Project& p) {
             p.lib_debug.modules[0].name = "OTHER";
             p.save();
         },
         "DELAYM", {"module DELAYM (lib.r12) has no debug information: lib.d12 is stale: ", "OTHER"}},
        {"truncated",
         [](Project& p) {
             // Cuts the text just before its last range record, so the file ends early but each
             // line that is left is complete.
             std::string text = read_file(p.dir / "main.d12");
             write_file(p.dir / "main.d12", text.substr(0, text.rfind("range")));
         },
         // Left: the format line, module, segment, file and three ranges.
         "MAIN", {"module MAIN (main.r12) has no debug information: main.d12:7: ", "truncated"}},
        {"a folder", [](Project& p) {
             // A folder exists under the right name but cannot be read as a file, which takes a
             // different path from the missing file above.
             fs::remove(p.dir / "main.d12");
             fs::create_directory(p.dir / "main.d12");
         },
         "MAIN", {"module MAIN (main.r12) has no debug information: main.d12: "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a new project, because spoiling changes the files on disk.
        Project p;
        c.spoil(p);
        testing::ToolRun run = p.link("--debug-info");
        EXPECT_EQ(run.exit_code, 0) << run.err;
        for (const std::string& part : c.expected) EXPECT_NE(run.err.find(part), std::string::npos) << run.err;
        // One line in total: the other module must not cause a warning, and the affected one must
        // not be reported twice.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        DebugIndex index(p.load());
        ASSERT_EQ(index.debug().modules.size(), 2u);
        for (const LinkedDebugModule& m : index.debug().modules) EXPECT_EQ(m.has_debug, m.name != c.module) << m.name;
        // The other module keeps its lines and symbols.
        std::string error;
        // The conversion to std::string makes this a comparison of text; two const char pointers
        // would be compared by address.
        const char* other = std::string(c.module) == "MAIN" ? "DELAY" : "START";
        EXPECT_NE(index.find_symbol(other, std::nullopt, error), nullptr) << error;
        // When DELAYM has no record, MAIN's record still mentions DELAY as an external, and that
        // must not count as finding it.
        EXPECT_EQ(index.find_symbol(std::string(c.module) == "MAIN" ? "START" : "DELAY", std::nullopt, error), nullptr);
        // The map holds the link's own warnings only.
        EXPECT_NE(read_file(p.dir / "prog.map").find("Warnings\nnone\n"), std::string::npos);
    }
}

TEST(LinkDebug, RecordsNotBesideTheirObjectsAreFoundInTheDebugInfoPath) {
    Project p;
    fs::create_directories(p.dir / "dbg");
    fs::rename(p.dir / "main.d12", p.dir / "dbg" / "main.d12");
    fs::rename(p.dir / "lib.d12", p.dir / "dbg" / "lib.d12");
    // The folder elsewhere does not exist, which is no error in itself: the link succeeds, and the
    // warning lists both places that were tried.
    testing::ToolRun without = p.link("--debug-info --debug-info-path=elsewhere");
    EXPECT_EQ(without.exit_code, 0);
    EXPECT_NE(without.err.find("module MAIN (main.r12) has no debug information: neither main.d12 nor "
                               "elsewhere/main.d12 exists"),
              std::string::npos)
        << without.err;
    // The record lies in the second folder of the list, so the search must go on after the first
    // one fails. The trailing slash of dbg/ must do no harm.
    testing::ToolRun run = p.link("--debug-info=out/linked.dbg --debug-info-path=elsewhere --debug-info-path=dbg/");
    EXPECT_EQ(run.exit_code, 2) << run.err;  // no folder out/
    EXPECT_NE(run.err.find("cannot write the debug file out/linked.dbg: "), std::string::npos) << run.err;
    // The linker does not create the output folder itself, so the same command succeeds only after
    // this.
    fs::create_directory(p.dir / "out");
    run = p.link("--debug-info=out/linked.dbg --debug-info-path=elsewhere --debug-info-path=dbg/");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // No warning is left over from the folder that was tried in vain, since the records were found
    // in the next one.
    EXPECT_EQ(run.err, "");
    LinkedDebug d = p.load("out/linked.dbg");
    EXPECT_TRUE(d.modules.at(0).has_debug && d.modules.at(1).has_debug);
}

// The image, the map and the debug file appear together or not at all.
TEST(LinkDebug, TheDebugFileIsWrittenOnlyWithTheImageAndTheMap) {
    Project p;
    // Old content with a recognisable text shows whether a failed link leaves an existing debug
    // file untouched.
    write_file(p.dir / "prog.dbg", "an earlier debug file\n");
    // DELAY is undefined without the library: the link fails.
    testing::ToolRun failed = run_tool(TMS7_LINK_PATH, p.dir, "--place=CODE=0xF000 --map=prog.map --debug-info main.r12 -o prog.hex");
    EXPECT_EQ(failed.exit_code, 2);
    EXPECT_EQ(read_file(p.dir / "prog.dbg"), "an earlier debug file\n");
    EXPECT_FALSE(fs::exists(p.dir / "prog.hex"));

    // An unwritable debug file: no image and no map either.
    testing::ToolRun unwritable = p.link("--debug-info=no/such/folder/prog.dbg");
    EXPECT_EQ(unwritable.exit_code, 2);
    EXPECT_NE(unwritable.err.find("cannot write the debug file no/such/folder/prog.dbg: No such file or directory"),
              std::string::npos)
        << unwritable.err;
    EXPECT_FALSE(fs::exists(p.dir / "prog.hex"));
    // The map could have been written without trouble, so its absence shows that an output that
    // fails holds back the others.
    EXPECT_FALSE(fs::exists(p.dir / "prog.map"));

    // A debug file that is a folder fails the same way.
    fs::remove(p.dir / "prog.dbg");
    // The target is now a folder instead of a path whose parent is missing; the image must be held
    // back here too.
    fs::create_directory(p.dir / "prog.dbg");
    testing::ToolRun folder = p.link("--debug-info");
    EXPECT_EQ(folder.exit_code, 2);
    EXPECT_NE(folder.err.find("cannot write the debug file prog.dbg"), std::string::npos) << folder.err;
    EXPECT_FALSE(fs::exists(p.dir / "prog.hex"));

    // The debug file may go to standard output.
    fs::remove(p.dir / "prog.dbg");
    testing::ToolRun shown = p.link("--debug-info=-");
    EXPECT_EQ(shown.exit_code, 0) << shown.err;
    // Searching backwards from position 0 can only match at the very start, so this tests that the
    // output begins with the format line.
    EXPECT_EQ(shown.out.rfind(std::string(LINKED_DEBUG_FORMAT) + "\t1\n", 0), 0u) << shown.out;
    EXPECT_TRUE(fs::exists(p.dir / "prog.hex"));
}

TEST(LinkDebug, ADebugFileInThePlaceOfAnotherFileIsRefused) {
    Project p;
    struct Case {
        const char* options;
        const char* message;
    };
    // Covers a clash with an input, with the image and with the map. The last one is spelled
    // ./prog.map, so comparing the names as plain strings would not reveal that both are the same
    // file.
    const Case cases[] = {
        {"--debug-info=main.r12", "the debug file main.r12 would overwrite the input main.r12"},
        {"--debug-info=prog.hex", "the image and the debug file are the same file prog.hex"},
        {"--debug-info=./prog.map", "the map and the debug file are the same file prog.map"},
    };
    for (const Case& c : cases) {
        testing::ToolRun run = p.link(c.options);
        EXPECT_EQ(run.exit_code, 2) << c.options;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.options << ": " << run.err;
        // The clash has to be found before any output is written, or the image would already
        // exist.
        EXPECT_FALSE(fs::exists(p.dir / "prog.hex")) << c.options;
    }
    // With the image on standard output there is no file name from which to derive the debug
    // file's name, so a bare --debug-info is refused.
    testing::ToolRun both = run_tool(TMS7_LINK_PATH, p.dir, "--place=CODE=0xF000 -o - --debug-info main.r12 lib.r12");
    EXPECT_EQ(both.exit_code, 2);
    EXPECT_NE(both.err.find("the image goes to standard output: name the debug file with --debug-info=FILE"),
              std::string::npos)
        << both.err;
    // Naming standard output for both is refused as well, since the two outputs would be mixed in
    // one stream.
    testing::ToolRun two = run_tool(TMS7_LINK_PATH, p.dir, "--place=CODE=0xF000 -o - --debug-info=- main.r12 lib.r12");
    EXPECT_EQ(two.exit_code, 2);
    EXPECT_NE(two.err.find("the image and the debug file are the same file -"), std::string::npos) << two.err;
}

}  // namespace
}  // namespace tms7
