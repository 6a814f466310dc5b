// The command line of tms7asm: which arguments are `--` options, what they
// set, and the DOS command tail that the other arguments still make.
#include <gtest/gtest.h>

#include "common/tool_front.h"
#include "common/version.h"
#include "driver/asm_options.h"

namespace tms7 {
namespace {

// The options member is filled in RunOptions' own order, so {false, true, {}, ""} means quiet, not
// gnu_errors. The two flags at the end default to false and may be left out of a row.
struct CommandLineCase {
    std::vector<std::string> args;
    const char* tms7inc;
    std::string tail;
    RunOptions options;
    bool help = false;
    bool version = false;
};

// Options are removed wherever they stand and the rest is joined with single blanks, so prog,
// prog, --quiet, obj, X gives "prog prog obj X". An empty argument still counts, which is why ""
// and prog give " prog". A bare -- is dropped, and what follows it goes into the tail even if it
// begins with dashes.
TEST(AsmCommandLine, OptionsAreTakenOutBeforeTheTailIsJoined) {
    // Directories from the command line come before those of the tms7inc string, which is split at
    // colons with empty parts dropped: "c::d:" adds c and d. An option's value starts after the
    // first '=', so x=y stays whole.
    const std::vector<CommandLineCase> cases = {
        {{"prog,prog,obj,XP=60"}, nullptr, "prog,prog,obj,XP=60", {}},
        {{"prog", "prog", "--quiet", "obj", "X"}, nullptr, "prog prog obj X", {false, true, {}, ""}},
        {{"--gnu-errors", "prog"}, nullptr, "prog", {true, false, {}, ""}},
        {{"--deps=build/prog.d", "prog"}, nullptr, "prog", {false, false, {}, "build/prog.d"}},
        {{"--include-dir=a", "prog", "--include-dir=b/"}, "c::d:", "prog", {false, false, {"a", "b/", "c", "d"}, ""}},
        {{"prog"}, "", "prog", {}},
        {{"--include-dir=x=y"}, nullptr, "", {false, false, {"x=y"}, ""}},
        {{"--", "--odd", "name"}, nullptr, "--odd name", {}},
        {{"", "prog"}, nullptr, " prog", {}},
        {{}, nullptr, "", {}},
        {{"prog", "--help"}, nullptr, "prog", {}, true},
        {{"--version"}, nullptr, "", {}, false, true},
        {{"--no-prompt", "prog"}, nullptr, "prog", {false, false, {}, "", true}},
    };
    for (const CommandLineCase& c : cases) {
        AsmCommandLine line = parse_asm_command_line(c.args, c.tms7inc);
        // front() on an empty vector is undefined, and one row passes no arguments, so that row
        // needs a label of its own.
        std::string where = c.args.empty() ? "(none)" : c.args.front() + " ...";
        EXPECT_EQ(line.error, "") << where;
        EXPECT_EQ(line.command_tail, c.tail) << where;
        EXPECT_EQ(line.options.gnu_errors, c.options.gnu_errors) << where;
        EXPECT_EQ(line.options.quiet, c.options.quiet) << where;
        EXPECT_EQ(line.options.include_dirs, c.options.include_dirs) << where;
        EXPECT_EQ(line.options.deps_file, c.options.deps_file) << where;
        EXPECT_EQ(line.options.never_prompt, c.options.never_prompt) << where;
        EXPECT_EQ(line.help, c.help) << where;
        EXPECT_EQ(line.version, c.version) << where;
    }
}

TEST(AsmCommandLine, UnusableOptionsSayWhy) {
    // A name that differs only in case earns a suggestion, while --bogus resembles nothing and
    // gets none. An option with '=' but nothing after it is refused like one without '='.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"prog", "--bogus"}, "unknown option --bogus"},
        {{"--Quiet"}, "unknown option --Quiet; did you mean --quiet?"},
        {{"--=x"}, "unknown option --"},
        {{"--quiet=yes"}, "option --quiet takes no value"},
        {{"--deps"}, "option --deps needs a value: --deps=FILE"},
        {{"--include-dir="}, "option --include-dir needs a value: --include-dir=DIR"},
    };
    for (const auto& [args, error] : cases) {
        // The offending option is the last argument in each row, so back() labels the failure.
        EXPECT_EQ(parse_asm_command_line(args, nullptr).error, error) << args.back();
    }
}

TEST(AsmCommandLine, UsageNamesEveryOptionAndTheFields) {
    std::string usage = asm_usage();
    for (const char* text : {"--help", "--version", "--gnu-errors", "FILE:LINE:COL: error: MSG", "--include-dir=DIR",
                             "--deps=FILE", "--quiet", "--no-prompt", "TMS7INC", "SOURCE[,LIST[,OBJECT[,OPTIONS]]]",
                             "P=nn"}) {
        EXPECT_NE(usage.find(text), std::string::npos) << text;
    }
    std::size_t start = 0;
    while (start < usage.size()) {
        std::size_t end = usage.find('\n', start);
        // The width excludes the newline, so a line of exactly 80 characters passes.
        EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
        start = end + 1;
    }
    EXPECT_EQ(asm_version(), "tms7asm V1.80/MD2 (tms7asm toolchain " + std::string(TOOLCHAIN_VERSION) + ")\n");
}

// The option rows of --help line up whatever the names' lengths; a name too
// long for the column gets its help on the lines below.
TEST(ToolFront, UsageAlignsTheHelpColumn) {
    // The rows differ in what the layout must handle: no short letter and no value, a short letter
    // with a required value and two lines of help, and an optional value whose name overflows the
    // column. The second row sets the column at 23: 2 of indent, 19 for "-l N, --long-name=N" and
    // 2 of gap.
    const ToolOption table[] = {
        {1, "a", 0, OptionValue::none, "", "switch a"},
        {2, "long-name", 'l', OptionValue::required, "N", "value b\nsecond line"},
        {3, "much-longer-option-name", 0, OptionValue::optional, "VALUE", "help below"},
    };
    ToolDescription tool;
    tool.name = "t";
    // A newline in the synopsis starts another usage line, indented to stand under the first.
    tool.synopsis = "[OPTIONS] X\n--other";
    tool.options = table;
    tool.operands = "names";
    EXPECT_EQ(tool_usage(tool),
              "usage: t [OPTIONS] X\n"
              "       t --other\n"
              "\n"
              "  --a                  switch a\n"
              "  -l N, --long-name=N  value b\n"
              "                       second line\n"
              "  --much-longer-option-name[=VALUE]\n"
              "                       help below\n"
              "  -h, --help           print this help and exit\n"
              "  --version            print the version and exit\n"
              "  --                   ends the options: later arguments are names\n");
    ToolCommandLine line;
    std::string error;
    // A required value may be joined by '=', attached to the letter, or be the next argument. An
    // optional one is taken only after '=', so the "-" that follows stays an operand, as does the
    // -l after --.
    ASSERT_TRUE(parse_tool_command_line(tool, {"x", "--long-name=7", "--a", "-l8", "-l", "9", "--much-longer-option-name",
                                               "-", "--", "-l"},
                                        line, error))
        << error;
    std::vector<std::string> seen;
    for (const ToolArgument& argument : line.arguments) {
        // Options and operands go into one list, so their relative order is checked too. Operands
        // must report has_value, or "(none)" would be appended to them.
        seen.push_back((argument.option ? std::to_string(argument.option->id) + ":" : std::string("operand:")) +
                       argument.value + (argument.has_value ? "" : "(none)"));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"operand:x", "2:7", "1:(none)", "2:8", "2:9", "3:(none)", "operand:-",
                                              "operand:-l"}));
}

TEST(ToolFront, EditDistanceCountsASwapOfNeighboursOnce) {
    // Exchanging the last two letters costs 1; counted as two substitutions it would cost 2.
    EXPECT_EQ(edit_distance("outptu", "output"), 1u);
    EXPECT_EQ(edit_distance("", "abc"), 3u);
    EXPECT_EQ(edit_distance("kitten", "sitting"), 3u);
    EXPECT_EQ(edit_distance("same", "same"), 0u);
}

}  // namespace
}  // namespace tms7
