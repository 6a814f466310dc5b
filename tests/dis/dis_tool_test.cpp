// tms7dis as a user runs it: the three tools one after another on real files,
// the options, and every message with exit code 2 and no source written.
#include <filesystem>

#include "common/version.h"
#include "dis/names.h"
#include "support/dis_support.h"
#include "support/link_support.h"

namespace tms7 {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::run_tool;
using testing::write_file;

// demo.hex and demo.bin, made by tms7asm and tms7link.
fs::path demo_directory() {
    fs::path dir = testing::test_directory();
    write_file(dir / "demo.zsx", testing::DEMO_PROGRAM);
    // EXPECT is used because gtest's ASSERT macros return without a value, which a function
    // returning a path cannot do. A failed build is recorded, but the calling test goes on.
    EXPECT_EQ(run_tool(TMS7_ASM_PATH, dir, "demo").exit_code, 0);
    // Without -o the linker writes demo.hex. The second link names demo.bin, so both images come
    // from the same object.
    EXPECT_EQ(run_tool(TMS7_LINK_PATH, dir, "demo.r12").exit_code, 0);
    EXPECT_EQ(run_tool(TMS7_LINK_PATH, dir, "-o demo.bin demo.r12").exit_code, 0);
    return dir;
}

TEST(DisTool, DisassembleAssembleLinkGivesTheSameFile) {
    fs::path dir = demo_directory();
    testing::ToolRun dis = run_tool(TMS7_DIS_PATH, dir, "demo.hex -o back.zsx");
    ASSERT_EQ(dis.exit_code, 0) << dis.err;
    // With the source going to a file, the summary is on stdout, so stderr holds nothing unless
    // there is a warning.
    EXPECT_EQ(dis.err, "");
    EXPECT_NE(dis.out.find("tms7dis: demo.hex -> back.zsx"), std::string::npos) << dis.out;
    // The two commands that the summary suggests are the ones run next, so the advice itself is
    // tested.
    EXPECT_NE(dis.out.find("tms7asm back.zsx && tms7link back.r12 -o back.relinked.hex"), std::string::npos);
    ASSERT_EQ(run_tool(TMS7_ASM_PATH, dir, "back").exit_code, 0);
    ASSERT_EQ(run_tool(TMS7_LINK_PATH, dir, "back.r12 -o back.relinked.hex").exit_code, 0);
    EXPECT_EQ(read_file(dir / "back.relinked.hex"), read_file(dir / "demo.hex"));  // start address too

    // The default output is demo.zsx, which replaces the original program here. The assembly below
    // therefore reads the disassembled source, and the link writes again.bin to keep demo.bin for
    // the comparison.
    dis = run_tool(TMS7_DIS_PATH, dir, "demo.bin");  // default name: the image's base name
    ASSERT_EQ(dis.exit_code, 0) << dis.err;
    ASSERT_EQ(run_tool(TMS7_ASM_PATH, dir, "demo").exit_code, 0);
    ASSERT_EQ(run_tool(TMS7_LINK_PATH, dir, "demo.r12 -o again.bin").exit_code, 0);
    EXPECT_EQ(read_file(dir / "again.bin"), read_file(dir / "demo.bin"));
}

TEST(DisTool, TheExampleFirmwareWithItsMapComesBack) {
    // The program and library of examples/firmware, built as its Makefile
    // builds them, disassembled with the names of the link map.
    fs::path dir = testing::test_directory();
    // Building in a copy keeps the objects, map and images out of the source tree.
    fs::copy(fs::path(TMS7_SOURCE_DIR) / "examples" / "firmware", dir, fs::copy_options::recursive);
    for (const char* source : {"main", "lib"}) {
        std::string args = std::string("--include-dir=include src/") + source + ".zsx," + source + "," + source;
        ASSERT_EQ(run_tool(TMS7_ASM_PATH, dir, args).exit_code, 0) << source;
    }
    // The range stops at 0FFF7H and leaves the top eight bytes, with the reset vector at 0FFFEH,
    // outside these segments. The trailing space separates the last option from --map.
    const std::string places = "--place=CODE,TABLES=0xF000-0xFFF7 --place=STK=0x0040-0x007F ";
    ASSERT_EQ(run_tool(TMS7_LINK_PATH, dir, places + "--map=fw.map -o fw.hex main.r12 lib.r12").exit_code, 0);
    testing::ToolRun dis = run_tool(TMS7_DIS_PATH, dir, "--symbols=fw.map fw.hex -o back.zsx");
    ASSERT_EQ(dis.exit_code, 0) << dis.err;
    EXPECT_EQ(dis.err, "");
    std::string source = read_file(dir / "back.zsx");
    // PUTC and RESET can come only from the map, since the image holds bytes without names.
    EXPECT_NE(source.find("          CALL    @PUTC"), std::string::npos) << source;
    EXPECT_NE(source.find("          DATA    RESET"), std::string::npos);
    ASSERT_EQ(run_tool(TMS7_ASM_PATH, dir, "back").exit_code, 0);
    // No --place options are given this time: the disassembled source has to carry its own
    // addresses.
    ASSERT_EQ(run_tool(TMS7_LINK_PATH, dir, "back.r12 -o back.hex").exit_code, 0);
    EXPECT_EQ(read_file(dir / "back.hex"), read_file(dir / "fw.hex"));
}

TEST(DisTool, OptionsAndSymbolsFile) {
    fs::path dir = demo_directory();
    // The three lines cover EQU with a hexadecimal value, = with a decimal one, and a name that is
    // refused with a warning while the run still succeeds.
    write_file(dir / "names.txt", "SEND EQU 0F80FH\nPORT = 8\nNOP EQU 1\n");
    // One option takes its value as the next word and the other after an equals sign, so both
    // spellings are covered. With -o - the source takes stdout and the summary moves to stderr.
    testing::ToolRun run = run_tool(TMS7_DIS_PATH, dir, "--symbols names.txt --format=ihex -o - demo.hex");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find("CALL    @SEND"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("tms7dis: warning: names.txt: line 3: NOP is not a name this assembler takes"),
              std::string::npos) << run.err;
    EXPECT_NE(run.err.find("tms7dis: demo.hex -> -"), std::string::npos);  // summary beside the source
    // Written to standard output the source is in no file: the summary says
    // where to save it, and claims no file was written.
    EXPECT_NE(run.err.find("save the source as demo.zsx; it re-assembles and links with:"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("saved"), std::string::npos) << run.err;

    // A binary image has no addresses, hence --origin. The entry at 0F812H makes the tracer decode
    // the program's text as code: its bytes 45H and 4CH become R69 and R76. The data range starts
    // at 0F815H, right after that three-byte instruction.
    run = run_tool(TMS7_DIS_PATH, dir, "--origin=0F800H --entry 0F812H --data=0F815H-0F81BH --output=o.zsx demo.bin");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(read_file(dir / "o.zsx").find("LF812     ADD     R69,R76"), std::string::npos) << read_file(dir / "o.zsx");

    run = run_tool(TMS7_DIS_PATH, dir, "--help");
    EXPECT_EQ(run.exit_code, 0);
    // `rfind` with position 0 tests for a prefix, so the rest of the help text can change freely.
    EXPECT_EQ(run.out.rfind("usage: tms7dis [OPTIONS] IMAGE\n", 0), 0u);
    run = run_tool(TMS7_DIS_PATH, dir, "--version");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "tms7dis " + std::string(tms7::TOOLCHAIN_VERSION) + " (tms7asm toolchain " +
                           std::string(tms7::TOOLCHAIN_VERSION) + ")\n");
}

TEST(DisTool, BadInputGivesAMessageExitCode2AndNoSource) {
    fs::path dir = demo_directory();
    write_file(dir / "empty.bin", "");
    // The checksum of this record is right (01H + 41H + 0BEH = 100H); what the file lacks is an
    // end record. The next file is the reverse, an end record with no data.
    write_file(dir / "bad.hex", ":0100000041BE\n");
    write_file(dir / "end.hex", ":00000001FF\n");
    // 70,000 bytes are more than the 65,536 of the address space.
    write_file(dir / "big.bin", std::string(70000, '\0'));
    // The folder serves two cases: as an image that cannot be read, and as the parent of a missing
    // output directory.
    fs::create_directory(dir / "folder");
    struct Case {
        const char* args;
        const char* message;
    };
    // Messages are compared as prefixes, so those ending in a colon and a space leave the detail
    // after it open. In "--entry demo.bin" the image name is taken as the option's value, which is
    // why the message complains about the entry and not about a missing image.
    const Case cases[] = {
        {"", "tms7dis: error: no image given\nTry 'tms7dis --help' for more information.\n"},
        {"nothere.bin", "tms7dis: error: cannot read nothere.bin: "},
        {"folder", "tms7dis: error: cannot read folder: "},
        {"--frobnicate demo.hex", "tms7dis: error: unknown option --frobnicate"},
        {"demo.hex demo.bin", "tms7dis: error: more than one image given: demo.hex and demo.bin"},
        {"--format=elf demo.hex", "tms7dis: error: unknown image format 'elf': bin, ihex or srec"},
        {"--origin=0x10000 demo.bin", "tms7dis: error: bad --origin=0x10000"},
        {"--entry demo.bin", "tms7dis: error: bad --entry=demo.bin"},
        {"--data=0F000H-0E000H demo.bin", "tms7dis: error: bad --data=0F000H-0E000H"},
        {"demo.bin -o", "tms7dis: error: option -o needs a value"},
        {"--origin=0 demo.hex", "tms7dis: error: --origin applies to binary images only"},
        {"bad.hex", "tms7dis: error: bad.hex: "},
        {"empty.bin", "tms7dis: error: empty.bin: empty image"},
        {"end.hex", "tms7dis: error: end.hex holds no bytes"},
        {"big.bin", "tms7dis: error: big.bin: "},
        {"--symbols=none.txt demo.hex", "tms7dis: error: cannot read none.txt: "},
        {"demo.hex -o demo.hex", "tms7dis: error: the source demo.hex would overwrite the input demo.hex"},
        {"demo.hex -o folder/missing/x.zsx", "tms7dis: error: cannot write folder/missing/x.zsx: "},
    };
    // The cases share one directory and depend on failed runs leaving demo.hex and demo.bin intact
    // for those that follow.
    for (const Case& c : cases) {
        testing::ToolRun run = run_tool(TMS7_DIS_PATH, dir, c.args);
        EXPECT_EQ(run.exit_code, 2) << c.args;
        EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << c.args << ": " << run.err;
        EXPECT_EQ(run.out, "") << c.args;
    }
    // demo.zsx is the default output name for both demo images, so a run that wrote its source
    // despite the error would show here.
    EXPECT_EQ(read_file(dir / "demo.zsx"), testing::DEMO_PROGRAM);  // never overwritten by a failed run
}

TEST(DisNames, WhatTheAssemblerTakesBackAsAName) {
    // Several of these come close to reserved names: R256 is past the last register, R05 has a
    // leading zero, and P1A and ST1 only begin like a register.
    for (const char* good : {"START", "loop_2", "_x", "R256", "R05", "P1A", "AB", "S", "ST1", "L1234", "MOVX"}) {
        EXPECT_TRUE(usable_symbol_name(good)) << good;
    }
    // Register names, mnemonics and directives are refused, and lower case does not help: b, st,
    // p9 and mov are refused as well.
    for (const char* bad : {"", "A", "b", "ST", "st", "R0", "R12", "P255", "p9", "NOP", "mov", "EQU", "END",
                            "9LIVES", "A-B", "X.Y"}) {
        EXPECT_FALSE(usable_symbol_name(bad)) << bad;
    }
}

TEST(DisNames, SymbolFilesAndMaps) {
    std::vector<std::string> warnings;
    auto symbols = read_symbol_file(
        "* comment\nSTART   EQU  0F000H\nCOUNT = 10\nLOOP equ $F010\nSTART EQU 0F001H\nAGAIN EQU 0F010H\n"
        "R5 EQU 1\n  ignored line here\n",
        warnings);
    // START, COUNT and LOOP are kept in file order. The first definition wins, both for a name
    // given twice and for an address named twice: AGAIN loses 0F010H to LOOP.
    ASSERT_EQ(symbols.size(), 3u);
    EXPECT_EQ(symbols[0].name, "START");
    EXPECT_EQ(symbols[0].value, 0xF000);
    EXPECT_EQ(symbols[1].value, 10);
    EXPECT_EQ(symbols[2].value, 0xF010);
    // The comment line and the indented line are passed over without a warning, yet they count in
    // the line numbers.
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_EQ(warnings[0], "line 5: START has a second value; skipped");
    EXPECT_EQ(warnings[1], "line 6: AGAIN names an address that has a name already; skipped");
    EXPECT_EQ(warnings[2], "line 7: R5 is not a name this assembler takes; skipped");

    // The same vector is passed to the second call, so it is emptied first to let the check at the
    // end speak for the map alone.
    warnings.clear();
    std::string map =
        "tms7link V1.80: map of rom.hex\n\nSegments\nSegment  Type  Start  End   Size  Align\nCODE     RSEG  F000   "
        "F0FF  0100  0\n  main            F000   F0FF  0100\n\nPublics by name\nPublic  Value  Kind  Module\nPRINT   "
        "F040   rel   main\nSTART   F000   rel   main\n\nPublics by value\nPublic  Value  Kind  Module\nSTART   F000   rel"
        "   main\n";
    symbols = read_symbol_file(map, warnings);
    // START is listed by name and again by value, but gives one symbol and no warning. The segment
    // and module rows give no symbols.
    ASSERT_EQ(symbols.size(), 2u);
    EXPECT_EQ(symbols[0].name, "PRINT");
    EXPECT_EQ(symbols[0].value, 0xF040);
    EXPECT_EQ(symbols[1].name, "START");
    EXPECT_TRUE(warnings.empty());
}

}  // namespace
}  // namespace tms7
