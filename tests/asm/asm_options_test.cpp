// The command line of tms7asm: which arguments are `--` options, what they
// set, and the DOS command tail that the other arguments still make.
#include <gtest/gtest.h>

#include "common/long_options.h"
#include "driver/asm_options.h"

namespace tms7 {
namespace {

struct CommandLineCase {
    std::vector<std::string> args;
    const char* tms7inc;
    std::string tail;
    RunOptions options;
    bool help = false;
    bool version = false;
};

TEST(AsmCommandLine, OptionsAreTakenOutBeforeTheTailIsJoined) {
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
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"prog", "--bogus"}, "unknown option --bogus"},
        {{"--Quiet"}, "unknown option --Quiet"},
        {{"--=x"}, "unknown option --"},
        {{"--quiet=yes"}, "option --quiet takes no value"},
        {{"--deps"}, "option --deps needs a value: --deps=FILE"},
        {{"--include-dir="}, "option --include-dir needs a value: --include-dir=DIR"},
    };
    for (const auto& [args, error] : cases) {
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
        EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
        start = end + 1;
    }
    EXPECT_EQ(asm_version(), "Vantrexonics 7000 Assembler V1.80/MD2\n");
}

struct Flags {
    bool a = false;
    std::string b;
};

TEST(LongOptions, DescribeAlignsTheHelpColumn) {
    const LongOption<Flags> table[] = {
        {"a", "", "switch a", [](Flags& f, const std::string&) { f.a = true; }},
        {"long-name", "N", "value b", [](Flags& f, const std::string& v) { f.b = v; }},
    };
    EXPECT_EQ(describe_long_options(std::span<const LongOption<Flags>>(table)),
              "  --a            switch a\n"
              "  --long-name=N  value b\n");
    Flags flags;
    std::vector<std::string> rest;
    std::string error;
    EXPECT_TRUE(take_long_options(std::span<const LongOption<Flags>>(table), {"x", "--long-name=7", "--a", "-y"},
                                  flags, rest, error));
    EXPECT_TRUE(flags.a);
    EXPECT_EQ(flags.b, "7");
    EXPECT_EQ(rest, (std::vector<std::string>{"x", "-y"}));
}

}  // namespace
}  // namespace tms7
