// The five tools side by side on the rules their command lines share: the
// --help layout, the --version line, the usage error and its advice, the
// suggestion for a misspelt option, a missing value, and "--".
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <tuple>

#include "common/diagnostics.h"
#include "common/version.h"
#include "support/scratch_dir.h"
#include "support/shell_run.h"

namespace {

struct ToolCase {
    const char* name;
    const char* path;
    const char* misspelt;       // an option of the tool with a typing error
    const char* meant;          // the option it should suggest
    const char* missing_value;  // arguments with an option that lacks its value
    const char* missing_text;   // the error for them
    const char* after_dashes;   // "--" and then an operand that looks like an option
    const char* reached;        // what standard error says once that operand is read as a file name
};

const ToolCase TOOLS[] = {
    {"tms7asm", TMS7_ASM_PATH, "--qiuet", "--quiet", "--deps", "option --deps needs a value: --deps=FILE",
     "--gnu-errors --no-prompt --quiet -- --odd", "--odd: error: cannot open source file"},
    {"tms7link", TMS7_LINK_PATH, "--outptu", "--output", "a.r12 -o", "option -o needs a value: -o FILE",
     "-- --odd.r12", "tms7link: error: cannot read --odd.r12: No such file or directory\n"},
    {"tms7dump", TMS7_DUMP_PATH, "--verison", "--version", "--help=yes", "option --help takes no value",
     "-- --odd.r12", "tms7dump: error: cannot read --odd.r12: No such file or directory\n"},
    {"tms7dis", TMS7_DIS_PATH, "--symbol=x.map", "--symbols", "a.hex --origin", "option --origin needs a value: --origin=ADDR",
     "-- --odd.bin", "tms7dis: error: cannot read --odd.bin: No such file or directory\n"},
    {"tms7sim", TMS7_SIM_PATH, "--cylces=5", "--cycles", "a.hex --call", "option --call needs a value: --call=ADDR",
     "-- --odd.hex", "tms7sim: error: cannot read --odd.hex: No such file or directory\n"},
};

std::string usage_error(const std::string& tool, const std::string& text) {
    return tool + ": error: " + text + "\nTry '" + tool + " --help' for more information.\n";
}

TEST(ToolFront, EveryToolFollowsTheSameRules) {
    auto dir = scratch_dir("tms7_tool_front");
    const std::string toolchain = "(tms7asm toolchain " + std::string(tms7::TOOLCHAIN_VERSION) + ")\n";
    for (const ToolCase& tool : TOOLS) {
        SCOPED_TRACE(tool.name);
        std::string run = std::string("'") + tool.path + "' ";

        ShellRun version = run_in_dir(dir, run + "--version");
        EXPECT_EQ(version.exit_code, 0);
        EXPECT_TRUE(std::regex_match(version.out, std::regex(std::string(tool.name) + " [^ ]+ \\(tms7asm toolchain .*\\)\n")))
            << version.out;
        EXPECT_EQ(version.out.substr(version.out.size() - toolchain.size()), toolchain);
        EXPECT_EQ(version.err, "");

        ShellRun help = run_in_dir(dir, run + "--help");
        EXPECT_EQ(help.exit_code, 0);
        EXPECT_EQ(help.out.rfind("usage: " + std::string(tool.name) + " ", 0), 0u);
        std::istringstream lines(help.out);
        for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
        for (const char* row : {"\n  --version ", "print this help and exit\n", "\n  --  "}) {
            EXPECT_NE(help.out.find(row), std::string::npos) << row;
        }

        ShellRun unknown = run_in_dir(dir, run + "--no-such-option x");
        EXPECT_EQ(unknown.exit_code, 2);
        EXPECT_EQ(unknown.out, "");
        EXPECT_EQ(unknown.err, usage_error(tool.name, "unknown option --no-such-option"));

        ShellRun misspelt = run_in_dir(dir, run + tool.misspelt + " x");
        std::string typed = std::string(tool.misspelt).substr(0, std::string(tool.misspelt).find('='));
        EXPECT_EQ(misspelt.exit_code, 2);
        EXPECT_EQ(misspelt.err,
                  usage_error(tool.name, "unknown option " + typed + "; did you mean " + tool.meant + "?"));

        ShellRun missing = run_in_dir(dir, run + tool.missing_value);
        EXPECT_EQ(missing.exit_code, 2);
        EXPECT_EQ(missing.out, "");
        EXPECT_EQ(missing.err, usage_error(tool.name, tool.missing_text));

        ShellRun dashes = run_in_dir(dir, run + tool.after_dashes);
        EXPECT_EQ(dashes.exit_code, 2);
        EXPECT_EQ(dashes.err.find("unknown option"), std::string::npos) << dashes.err;
        EXPECT_NE(dashes.err.find(tool.reached), std::string::npos) << dashes.err;
    }
    // The letter tools take -h for --help; for tms7asm "-h" is a field of its command tail.
    for (const ToolCase& tool : TOOLS) {
        if (std::string(tool.name) == "tms7asm") continue;
        SCOPED_TRACE(tool.name);
        ShellRun help = run_in_dir(dir, std::string("'") + tool.path + "' -h");
        EXPECT_EQ(help.exit_code, 0);
        EXPECT_EQ(help.out, run_in_dir(dir, std::string("'") + tool.path + "' --help").out);
    }
}

}  // namespace

namespace {

// One printer for every tool: the plain form puts the place before the text
// as the tools always wrote it, the editor form puts FILE:LINE:COL first.
TEST(ToolDiagnostics, PlainAndEditorForms) {
    using tms7::Diagnostic;
    using tms7::DiagnosticStyle;
    using tms7::Place;
    using tms7::Severity;
    Place module_place;
    module_place.module = "MAIN";
    module_place.address = 0xF000;
    struct Case {
        Diagnostic diagnostic;
        const char* plain;
        const char* gnu;
    };
    const Case cases[] = {
        {{Severity::error, Place(), "no image given"}, "t: error: no image given\n", "t: error: no image given\n"},
        {{Severity::error, Place("bad.hex", 3), "bad checksum"}, "t: error: bad.hex: line 3: bad checksum\n",
         "bad.hex:3: error: bad checksum\n"},
        {{Severity::warning, Place("x.bin"), "placed at 0xFFFB"}, "t: warning: x.bin: placed at 0xFFFB\n",
         "x.bin: warning: placed at 0xFFFB\n"},
        {{Severity::error, Place("a.zsx", 4, 9), "odd"}, "t: error: a.zsx: line 4: odd\n", "a.zsx:4:9: error: odd\n"},
        {{Severity::error, module_place, "overlap"}, "t: error: module MAIN: F000H: overlap\n",
         "t: error: module MAIN: F000H: overlap\n"},
        {{Severity::report, Place(), "23 cycles"}, "t: 23 cycles\n", "t: 23 cycles\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tms7::format_diagnostic("t", c.diagnostic), c.plain);
        EXPECT_EQ(tms7::format_diagnostic("t", c.diagnostic, DiagnosticStyle::gnu), c.gnu);
    }
    // A reader's "line N: TEXT" becomes the place; other texts keep their words.
    for (auto [text, line, rest] : {std::tuple<const char*, unsigned, const char*>{"line 12: bad", 12, "bad"},
                                    {"line x: bad", 0, "line x: bad"},
                                    {"line 0: bad", 0, "line 0: bad"},
                                    {"empty image", 0, "empty image"}}) {
        std::string message = text;
        Place where = tms7::place_in_file("f.hex", message);
        EXPECT_EQ(where.file, "f.hex");
        EXPECT_EQ(where.line, line) << text;
        EXPECT_EQ(message, rest);
    }
}

}  // namespace
