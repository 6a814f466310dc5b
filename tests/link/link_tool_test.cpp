// tms7link as a user runs it: files in, image and map out, exit codes,
// nothing written after an error.
#include <filesystem>
#include <iterator>

#include "common/version.h"
#include "support/link_support.h"

namespace tms7 {
namespace {

namespace fs = std::filesystem;
using testing::run_tool;

// Runs the tool repeatedly in one directory on the same object. Later steps compare with files
// that earlier ones wrote, so the order matters. The program has four bytes at F000 and a two-byte
// word at FFFE, which makes the ends of a 4K image easy to check.
TEST(LinkTool, AbsoluteModuleInEveryFormat) {
    fs::path dir = testing::test_directory();
    testing::write_file(dir / "abs.r12", testing::assemble_object(testing::ABSOLUTE_PROGRAM));
    // With no -o the image is Intel HEX, named after the object.
    testing::ToolRun run = run_tool(TMS7_LINK_PATH, dir, "abs.r12");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(testing::read_file(dir / "abs.hex"),
              ":04F000002205E0FC09\n:02FFFE00F00011\n:040000050000F00007\n:00000001FF\n");
    run = run_tool(TMS7_LINK_PATH, dir, "-o abs2.hex abs");  // the extension .r12 may be left out
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(testing::read_file(dir / "abs2.hex"), testing::read_file(dir / "abs.hex"));
    run = run_tool(TMS7_LINK_PATH, dir, "-o abs.s19 abs.r12");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // The S0 record carries the module name as bytes: 41 42 53 is ABS.
    EXPECT_EQ(testing::read_file(dir / "abs.s19"),
              "S006000041425323\nS107F0002205E0FC05\nS105FFFEF0000D\nS5030002FA\nS903F0000C\n");
    // The range mixes both ways to write a hex number, 0F000H and 0xFFFF.
    run = run_tool(TMS7_LINK_PATH, dir, "--output=abs.bin --range=0F000H-0xFFFF --fill=0 abs.r12");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    std::string binary = testing::read_file(dir / "abs.bin");
    ASSERT_EQ(binary.size(), 0x1000u);
    EXPECT_EQ(binary.substr(0, 4), std::string("\x22\x05\xE0\xFC", 4));
    // 0xFFE is FFFE - F000. The length is passed because the word ends in a zero byte, which would
    // otherwise end the string early.
    EXPECT_EQ(binary.substr(0xFFE), std::string("\xF0\x00", 2));
    // Offset 0x10 lies in the gap between the two pieces, so it shows the --fill value.
    EXPECT_EQ(binary[0x10], '\0');
    run = run_tool(TMS7_LINK_PATH, dir, "--format=bin -o out.img abs.r12");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(testing::read_file(dir / "out.img").size(), 0x1000u);  // lowest to highest used address
}

// Both outputs are asked for, so that the absence of each means something. The file is rejected by
// its first bytes; the message shows 0x36 as the character 6 and escapes the unprintable 0x01.
TEST(LinkTool, AnErrorLeavesNoImageAndExitsWith2) {
    fs::path dir = testing::test_directory();
    testing::write_file(dir / "bad.r12", std::string("\x36\x01", 2));
    testing::ToolRun run = run_tool(TMS7_LINK_PATH, dir, "-o bad.hex --map=bad.map bad.r12");
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, "tms7link: error: bad.r12 is not an object file (it starts with \"6\\x01\")\n");
    EXPECT_FALSE(fs::exists(dir / "bad.hex"));
    EXPECT_FALSE(fs::exists(dir / "bad.map"));
    // The one entry is bad.r12 itself.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // no temporary file left either
}

// One command line, as the shell gets it, with its outcome. The tests differ in how they use
// `err`: CommandLineMistakes compares it as a prefix, EachObjectIsReadOnce as the whole text.
struct CommandCase {
    const char* arguments;
    int exit_code;
    const char* err;  // the start of standard error
};

// All cases share one directory, and the checks after the loop look at what the whole series left
// behind.
TEST(LinkTool, CommandLineMistakes) {
    fs::path dir = testing::test_directory();
    testing::write_file(dir / "abs.r12", testing::assemble_object(testing::ABSOLUTE_PROGRAM));
    // An option file may hold comments, both on a line of their own and after an option, and may
    // spread its arguments over lines.
    testing::write_file(dir / "opts", "# options\n-o from_file.hex   # the image\nabs.r12\n");
    // An option file that names itself; the nesting limit has to end it.
    testing::write_file(dir / "loop", "-f loop\n");
    // These two stand for the outputs of an earlier run. Cases below name one of them as a good
    // output beside one that can't be written.
    testing::write_file(dir / "kept.map", "an earlier map\n");
    testing::write_file(dir / "kept.hex", "an earlier image\n");
    fs::create_directory(dir / "adir");
    // The cases for writing fail once on the image and once on the map, so neither order of
    // writing may replace the good file before the other is known to work. Where the expected text
    // ends in a colon and a space, the system's reason follows and is not compared. y.hex and
    // ./y.hex show that output names are compared as files, not as text.
    const CommandCase cases[] = {
        {"", 2, "tms7link: error: no object file given"},
        {"--frobnicate abs.r12", 2, "tms7link: error: unknown option --frobnicate"},
        {"--format=elf abs.r12", 2, "tms7link: error: unknown image format 'elf'"},
        {"--fill=256 abs.r12", 2, "tms7link: error: bad --fill=256"},
        {"--range=0xFFFF-0xF000 abs.r12", 2, "tms7link: error: bad --range=0xFFFF-0xF000"},
        {"--place=CODE abs.r12", 2, "tms7link: error: bad --place=CODE"},
        {"--place==0xF000 abs.r12", 2, "tms7link: error: bad --place==0xF000"},
        {"abs.r12 -o", 2, "tms7link: error: option -o needs a value"},
        {"missing.r12", 2, "tms7link: error: cannot read missing.r12: No such file or directory"},
        {"-f nofile", 2, "tms7link: error: cannot read option file nofile"},
        {"-f loop", 2, "tms7link: error: -f loop: option files nested too deeply"},
        {"-o abs.r12 abs.r12", 2, "tms7link: error: the image abs.r12 would overwrite the input abs.r12"},
        {"--map=abs.r12 abs.r12", 2, "tms7link: error: the map abs.r12 would overwrite the input abs.r12"},
        {"-o x.hex --map=x.hex abs.r12", 2, "tms7link: error: the image and the map are the same file x.hex"},
        {"-o y.hex --map=./y.hex abs.r12", 2, "tms7link: error: the image and the map are the same file y.hex"},
        {"-o - --map=- abs.r12", 2, "tms7link: error: the image and the map are the same file -"},
        {"--map=kept.map -o nodir/x.hex abs.r12", 2, "tms7link: error: cannot write the image nodir/x.hex: "},
        {"--map=nodir/x.map -o kept.hex abs.r12", 2, "tms7link: error: cannot write the map nodir/x.map: "},
        {"--map=kept.map -o adir abs.r12", 2, "tms7link: error: cannot write the image adir: is a directory"},
        {"-f opts", 0, ""},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.arguments);
        testing::ToolRun run = run_tool(TMS7_LINK_PATH, dir, c.arguments);
        EXPECT_EQ(run.exit_code, c.exit_code);
        EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
    }
    // Written by the last case, which takes both its output name and its object from the option
    // file.
    EXPECT_TRUE(fs::exists(dir / "from_file.hex"));
    // A link that cannot write one of its outputs leaves both files of an earlier run as they were.
    EXPECT_EQ(testing::read_file(dir / "kept.map"), "an earlier map\n");
    EXPECT_EQ(testing::read_file(dir / "kept.hex"), "an earlier image\n");
    // A name containing .tms would be a temporary file left by one of the runs.
    for (const auto& entry : fs::directory_iterator(dir)) {
        EXPECT_EQ(entry.path().filename().string().find(".tms"), std::string::npos) << entry.path();
    }
    EXPECT_EQ(testing::read_file(dir / "abs.r12").substr(0, 1), "\x01");  // the input survived
}

TEST(LinkTool, EachObjectIsReadOnce) {
    fs::path dir = testing::test_directory();
    testing::write_file(dir / "abs.r12", testing::assemble_object(testing::ABSOLUTE_PROGRAM));
    // The target of a symbolic link is resolved from the link's own directory, so the bare name is
    // enough.
    fs::create_symlink("abs.r12", dir / "alias.r12");
    fs::create_hard_link(dir / "abs.r12", dir / "hard.r12");
    // One object reached by different routes: the same name, another path, the extension left out,
    // a symbolic link, a hard link, and standard input redirected from it. The message adds "first
    // as" only when the two names differ once the extension is filled in. A "-" after "--" still
    // means standard input, so that case counts three.
    const CommandCase cases[] = {
        {"abs.r12 abs.r12", 2, "tms7link: error: abs.r12 is given twice: name each object once\n"},
        {"abs.r12 ./abs.r12", 2, "tms7link: error: ./abs.r12 is given twice (first as abs.r12): name each object once\n"},
        {"abs abs.r12", 2, "tms7link: error: abs.r12 is given twice: name each object once\n"},
        {"abs.r12 alias.r12", 2, "tms7link: error: alias.r12 is given twice (first as abs.r12): name each object once\n"},
        {"hard.r12 -o h.hex abs.r12", 2,
         "tms7link: error: abs.r12 is given twice (first as hard.r12): name each object once\n"},
        {"- abs.r12 < abs.r12", 2, "tms7link: error: abs.r12 is given twice (first as -): name each object once\n"},
        {"- - < abs.r12", 2, "tms7link: error: standard input (-) is named twice: it can be read only once\n"},
        {"- abs.r12 - -- - < abs.r12", 2,
         "tms7link: error: standard input (-) is named 3 times: it can be read only once\n"},
        {"-o from_stdin.hex - < abs.r12", 0, ""},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.arguments);
        testing::ToolRun run = run_tool(TMS7_LINK_PATH, dir, c.arguments);
        EXPECT_EQ(run.exit_code, c.exit_code);
        // The whole text is compared here, so the successful case must also print nothing.
        EXPECT_EQ(run.err, c.err);
    }
    // The names the failing cases would have written to, by default or through -o.
    EXPECT_FALSE(fs::exists(dir / "abs.hex"));
    EXPECT_FALSE(fs::exists(dir / "h.hex"));
    // The start of the first record: 4 bytes at F000, type 00, first data byte 22.
    EXPECT_EQ(testing::read_file(dir / "from_stdin.hex").substr(0, 11), ":04F0000022");
}

// The library is named first on the command line but doesn't give the image its name; the first
// file with a program module does, and its directory is dropped.
TEST(LinkTool, TheImageIsNamedAfterTheFirstProgramModulesFile) {
    fs::path dir = testing::test_directory();
    fs::create_directory(dir / "src");
    testing::write_file(dir / "lib.r12", testing::assemble_object("        MODULE  LIB\n        PUBLIC  ONE\n"
                                                                  "ONE     EQU     1\n        END\n"));
    testing::write_file(dir / "src" / "main.r12",
                        testing::assemble_object("        NAME    MAIN\n        EXTERN  ONE\n        ORG     100H\n"
                                                 "        BYTE    ONE\n        END\n"));
    testing::write_file(dir / "data.r12", testing::assemble_object("        NAME    DATA\n        ORG     200H\n"
                                                                   "        BYTE    2\n        END\n"));
    // --map=- sends the map to standard output, where its first line shows the chosen image name.
    testing::ToolRun run = run_tool(TMS7_LINK_PATH, dir, "lib.r12 src/main.r12 data.r12 --map=-");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out.rfind("tms7link map of main.hex\n", 0), 0u) << run.out;
    // The byte at 100H is ONE, resolved from the library; the one at 200H comes from data.r12.
    EXPECT_EQ(testing::read_file(dir / "main.hex"), ":0101000001FD\n:0102000002FB\n:00000001FF\n");
    EXPECT_FALSE(fs::exists(dir / "lib.hex"));
    EXPECT_FALSE(fs::exists(dir / "src" / "main.hex"));  // in the current directory
    // The default name is checked against the inputs like any other.
    testing::write_file(dir / "data.hex", testing::read_file(dir / "data.r12"));
    // data.hex holds an object here. It has the first program module, so the default image name
    // comes out equal to the input's own name and the link has to stop.
    run = run_tool(TMS7_LINK_PATH, dir, "lib.r12 data.hex");
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, "tms7link: error: the image data.hex would overwrite the input data.hex\n");
    EXPECT_EQ(testing::read_file(dir / "data.hex"), testing::read_file(dir / "data.r12"));
}

// Both options work without an object, exit with 0 and answer on standard output.
TEST(LinkTool, HelpAndVersion) {
    fs::path dir = testing::test_directory();
    testing::ToolRun run = run_tool(TMS7_LINK_PATH, dir, "--help");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out.rfind("usage: tms7link [OPTIONS] OBJECT.r12...\n", 0), 0u) << run.out;
    run = run_tool(TMS7_LINK_PATH, dir, "--version");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "tms7link " + std::string(TOOLCHAIN_VERSION) + " (tms7asm toolchain " + std::string(TOOLCHAIN_VERSION) +
                           ")\n");
}

}  // namespace
}  // namespace tms7
