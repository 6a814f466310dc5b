// The executables as a user runs them: --help and --version of each tool, and
// tms7asm's options on the host file system (include folders from TMS7INC,
// the make rule, editor-style errors with host paths).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/scratch_dir.h"
#include "support/shell_run.h"

namespace {

namespace fs = std::filesystem;

using ToolRun = ShellRun;

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_text(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

fs::path fresh_dir(const std::string& name) { return scratch_dir(name); }

TEST(ToolCommandLine, HelpAndVersionOfEveryTool) {
    fs::path dir = fresh_dir("tms7_cli_help");
    std::vector<std::pair<std::string, std::string>> tools = {{"tms7asm", TMS7_ASM_PATH},
                                                             {"tms7dump", TMS7_DUMP_PATH}};
#ifdef TMS7_LINK_PATH
    tools.emplace_back("tms7link", TMS7_LINK_PATH);
#endif
#ifdef TMS7_DIS_PATH
    tools.emplace_back("tms7dis", TMS7_DIS_PATH);
#endif
#ifdef TMS7_SIM_PATH
    tools.emplace_back("tms7sim", TMS7_SIM_PATH);
#endif
    for (const auto& [name, path] : tools) {
        ToolRun help = run_in_dir(dir, "'" + path + "' --help");
        EXPECT_EQ(help.exit_code, 0) << name;
        EXPECT_EQ(help.out.rfind("usage: " + name, 0), 0u) << name << ": " << help.out;
        EXPECT_NE(help.out.find("--version"), std::string::npos) << name;
        EXPECT_EQ(help.err, "") << name;

        ToolRun version = run_in_dir(dir, "'" + path + "' --version");
        EXPECT_EQ(version.exit_code, 0) << name;
        EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '\n'), 1) << name << ": " << version.out;

        ToolRun wrong = run_in_dir(dir, "'" + path + "' --no-such-option");
        EXPECT_EQ(wrong.exit_code, 2) << name;
        EXPECT_EQ(wrong.out, "") << name;
        EXPECT_NE(wrong.err.find("unknown option --no-such-option"), std::string::npos) << name;
    }
    EXPECT_EQ(run_in_dir(dir, std::string("'") + TMS7_ASM_PATH + "' --version").out,
              "tms7asm V1.80/MD2 (tms7asm toolchain " + std::string(TMS7_VERSION) + ")\n");
    EXPECT_TRUE(fs::is_empty(dir));  // no file named --help or --version was made or asked for
}

TEST(ToolCommandLine, IncludeFoldersDepsAndGnuErrorsOnTheHost) {
    fs::path dir = fresh_dir("tms7_cli_host");
    write_text(dir / "src" / "main.zsx",
               "        NAME    MAIN\n$DEFS\n$MACROS\n        #TWICE  NOWHERE\n\tDATA\tCOUNT\n        END\n");
    write_text(dir / "inc" / "defs.zsx", "COUNT   EQU     2\n\tDATA\tUNKNOWN\n");
    write_text(dir / "lib" / "macros.zsx", "        MACRO   #TWICE\n        DATA    \\0,\\0\n        ENDMAC\n");
    std::string asm_path = TMS7_ASM_PATH;
    fs::create_directories(dir / "obj");
    ToolRun run = run_in_dir(dir, "SOURCE_DATE_EPOCH=0 TMS7INC=lib '" + asm_path +
                                  "' --include-dir=inc --gnu-errors --deps=obj/main.d src/main,obj/main,obj/main");
    EXPECT_EQ(run.exit_code, 2) << run.out;
    EXPECT_EQ(run.err,
              "inc/defs.zsx:2:7: error: Undefined label: UNKNOWN\n"
              "src/main.zsx:4:9: error: Undefined label: NOWHERE\n"
              "src/main.zsx:4:9: note: in expansion of macro '#TWICE'\n");
    EXPECT_EQ(read_text(dir / "obj" / "main.d"),
              "obj/main.r12 obj/main.lst: src/main.zsx \\\n inc/defs.zsx \\\n lib/macros.zsx\n"
              "\ninc/defs.zsx:\n\nlib/macros.zsx:\n");
    // The object and listing are those of a run without any option, with the
    // include files beside the source.
    fs::copy_file(dir / "inc" / "defs.zsx", dir / "defs.zsx");
    fs::copy_file(dir / "lib" / "macros.zsx", dir / "macros.zsx");
    std::string object = read_text(dir / "obj" / "main.r12");
    std::string listing = read_text(dir / "obj" / "main.lst");
    ToolRun plain = run_in_dir(dir, "SOURCE_DATE_EPOCH=0 '" + asm_path + "' src/main,obj/main,obj/main");
    EXPECT_EQ(plain.exit_code, 2);
    EXPECT_EQ(read_text(dir / "obj" / "main.r12"), object);
    EXPECT_EQ(read_text(dir / "obj" / "main.lst"), listing);
    EXPECT_EQ(plain.err, "");
}

TEST(ToolCommandLine, TheExampleFirmwareAssemblesWithoutErrors) {
    fs::path out = fresh_dir("tms7_cli_firmware");
    fs::path example = fs::path(TMS7_SOURCE_DIR) / "examples" / "firmware";
    for (const char* source : {"main", "lib"}) {
        ToolRun run = run_in_dir(example, std::string("'") + TMS7_ASM_PATH + "' --quiet --include-dir=include src/" +
                                          source + ",NUL,'" + (out / source).string() + "'");
        EXPECT_EQ(run.exit_code, 0) << source << ": " << run.out;
        EXPECT_EQ(run.out, "") << source;
        EXPECT_TRUE(fs::exists(out / (std::string(source) + ".r12"))) << source;
    }
}

// The example's Makefile in a copy of the example: a second make does
// nothing, a touched include rebuilds its users, a removed include line and
// file leave make working.
TEST(ToolCommandLine, TheExampleMakefileRebuildsOnlyWhatChanged) {
    if (std::system("command -v make >/dev/null 2>&1") != 0) GTEST_SKIP() << "make is not installed";
    fs::path dir = fresh_dir("tms7_cli_make");
    fs::copy(fs::path(TMS7_SOURCE_DIR) / "examples" / "firmware", dir, fs::copy_options::recursive);
    fs::remove_all(dir / "build");
    std::string make = std::string("make --no-print-directory ASM='") + TMS7_ASM_PATH + "' LINK='" + TMS7_LINK_PATH + "'";
    ToolRun first = run_in_dir(dir, make);
    ASSERT_EQ(first.exit_code, 0) << first.out << first.err;
    EXPECT_TRUE(fs::exists(dir / "build" / "firmware.hex"));
    EXPECT_TRUE(fs::exists(dir / "build" / "firmware.map"));
    EXPECT_NE(read_text(dir / "build" / "main.d").find("include/macros.zsx"), std::string::npos);

    ToolRun second = run_in_dir(dir, make);
    EXPECT_EQ(second.exit_code, 0);
    EXPECT_EQ(second.out, "make: Nothing to be done for 'firmware'.\n");

    // An include file newer than the objects: both sources include defs.zsx.
    auto later = fs::last_write_time(dir / "build" / "firmware.hex") + std::chrono::seconds(5);
    fs::last_write_time(dir / "include" / "defs.zsx", later);
    ToolRun touched = run_in_dir(dir, make);
    EXPECT_EQ(touched.exit_code, 0) << touched.err;
    EXPECT_NE(touched.out.find("src/main.zsx"), std::string::npos) << touched.out;
    EXPECT_NE(touched.out.find("src/lib.zsx"), std::string::npos) << touched.out;

    // An include file that is gone, with its include line: make still runs.
    std::string main = read_text(dir / "src" / "main.zsx");
    std::string line = "$macros\n";
    write_text(dir / "src" / "main.zsx", main.replace(main.find(line), line.size(), "* no macros\n"));
    std::string lib = read_text(dir / "src" / "lib.zsx");
    write_text(dir / "src" / "lib.zsx", lib.replace(lib.find(line), line.size(), "* no macros\n"));
    fs::remove(dir / "include" / "macros.zsx");
    ToolRun removed = run_in_dir(dir, make);
    EXPECT_EQ(removed.err.find("No rule to make target"), std::string::npos) << removed.err;
    EXPECT_NE(removed.err.find("src/main.zsx:"), std::string::npos) << removed.err;  // the macros are missing now
}

// The Makefile that the manual shows for the example builds it as it stands.
TEST(ToolCommandLine, TheManualsMakefileBuildsTheExample) {
    if (std::system("command -v make >/dev/null 2>&1") != 0) GTEST_SKIP() << "make is not installed";
    std::string manual = read_text(fs::path(TMS7_SOURCE_DIR) / "docs" / "manual.md");
    std::size_t chapter = manual.find("### 1.7 Building with make");
    ASSERT_NE(chapter, std::string::npos);
    std::size_t start = manual.find("\n    ASM ", chapter);
    std::size_t end = manual.find("\n\n", manual.find("\n    -include", start));
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    std::string makefile;
    std::istringstream shown(manual.substr(start + 1, end - start));
    for (std::string line; std::getline(shown, line);) makefile += (line.rfind("    ", 0) == 0 ? line.substr(4) : line) + "\n";
    fs::path dir = fresh_dir("tms7_cli_manual_make");
    fs::copy(fs::path(TMS7_SOURCE_DIR) / "examples" / "firmware", dir, fs::copy_options::recursive);
    fs::remove_all(dir / "build");
    write_text(dir / "Makefile", makefile);
    ToolRun run = run_in_dir(dir, std::string("make ASM='") + TMS7_ASM_PATH + "' LINK='" + TMS7_LINK_PATH + "'");
    EXPECT_EQ(run.exit_code, 0) << makefile << run.out << run.err;
    EXPECT_TRUE(fs::exists(dir / "build" / "firmware.hex"));
}

// A source that includes the listing or object file it is writing would read
// its own growing output; every spelling of those files is refused. The file
// size limit and the timeout only keep a failing run from filling the disk.
TEST(ToolCommandLine, AnIncludeOfTheRunsOwnOutputIsRefusedUnderEverySpelling) {
    fs::path dir = fresh_dir("tms7_cli_own_output");
    write_text(dir / "t.lst", "an earlier listing\n");
    fs::create_symlink("t.lst", dir / "sym.lst");
    fs::create_directories(dir / "sub");
    fs::create_hard_link(dir / "t.lst", dir / "sub" / "hard.lst");
    struct Case {
        std::string include;  // the name in the include line
        std::string shown;    // as the console shows it
    };
    const std::vector<Case> cases = {{"t.lst", "t.lst"},         {"./t.lst", "./t.lst"},
                                     {"T.LST", "t.lst"},         {"sym.lst", "sym.lst"},
                                     {"sub/hard.lst", "sub/hard.lst"}, {"sub/../t.lst", "sub/../t.lst"},
                                     {"SUB\\HARD.LST", "sub\\hard.lst"}, {"t.r12", "t.r12"}};
    for (const Case& c : cases) {
        write_text(dir / "t.zsx", "        NOP\n$" + c.include + "\n        NOP\n        END\n");
        ToolRun run = run_in_dir(dir, "ulimit -f 20000; timeout 20 '" + std::string(TMS7_ASM_PATH) +
                                          "' --gnu-errors --deps=t.d t,t,t");
        EXPECT_EQ(run.exit_code, 2) << c.include << run.out;
        EXPECT_NE(run.out.find("Could not open \"" + c.shown + "\"   code: 16\nError in 2: No such file\n"),
                  std::string::npos)
            << c.include << run.out;
        EXPECT_EQ(run.err, "t.zsx:2:1: error: cannot open include file (tried " + c.include +
                               ": a file this run writes)\n")
            << c.include;
        EXPECT_LT(fs::file_size(dir / "t.lst"), 8192u) << c.include;
        EXPECT_EQ(read_text(dir / "t.d"), "t.r12 t.lst: t.zsx\n") << c.include;  // no output as a prerequisite
    }
    // The console is an output too when standard output goes to a file.
    write_text(dir / "t.zsx", "        NOP\n$console.txt\n        END\n");
    ToolRun run = run_in_dir(dir, "ulimit -f 20000; timeout 20 '" + std::string(TMS7_ASM_PATH) +
                                      "' t,CON >console.txt; status=$?; cat console.txt; exit $status");
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.out.find("Could not open \"console.txt\"   code: 16\n"), std::string::npos) << run.out;
}

// Standard input open but nobody typing (an IDE, make under CI): with
// --no-prompt a file that cannot be opened ends the run at once.
TEST(ToolCommandLine, NoPromptEndsTheRunWhereItWouldWaitForAnAnswer) {
    fs::path dir = fresh_dir("tms7_cli_no_prompt");
    ToolRun run = run_in_dir(dir, "mkfifo idle && { sleep 30 >idle & writer=$!; }; timeout 20 '" +
                                      std::string(TMS7_ASM_PATH) +
                                      "' --quiet --gnu-errors --no-prompt nosuch,nosuch,nosuch <idle; "
                                      "status=$?; kill $writer; exit $status");
    EXPECT_EQ(run.exit_code, 2);
    std::string fatal = "no usable source file, and --no-prompt forbids asking\n";
    EXPECT_NE(run.out.find("\nCould not open \"nosuch.s12\"   code: 2\nFatal error: " + fatal), std::string::npos)
        << run.out;
    EXPECT_EQ(run.err, "nosuch: error: cannot open source file (tried nosuch.zsx, nosuch.s12)\n"
                       "tms7asm: fatal error: " + fatal);
}

}  // namespace
