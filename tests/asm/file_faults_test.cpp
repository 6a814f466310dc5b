// Whole runs in memory where a file cannot be used: an include that is one
// of the run's own outputs, a run that must not ask (--no-prompt), the end of
// the input at a question, and what --gnu-errors says about each, once.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/assembly_run.h"

namespace tms7 {
namespace {

using testing::assemble;
using testing::AssemblyRun;
using testing::gnu_errors;

// Turns on the error stream as well, so a test can check both the console text and the one-line
// messages of a run that may not ask.
RunOptions no_prompt() {
    RunOptions options;
    options.never_prompt = true;
    options.gnu_errors = true;
    return options;
}

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(OwnOutputs, AnIncludeOfTheRunsListOrObjectFileIsRefusedNeverRead) {
    struct Case {
        std::string include;  // the include line
        std::string opened;   // the name as opened, as the messages show it
    };
    const std::vector<Case> cases = {
        {"$PROG.lst", "PROG.lst"},
        {"$prog.LST", "prog.LST"},  // found without regard to case
        {"$PROG.r12", "PROG.r12"},
    };
    for (const Case& c : cases) {
        RunOptions options = gnu_errors();
        // A dependency file is asked for as well, because it would show an output that had wrongly
        // been taken as an input.
        options.deps_file = "PROG.d";
        AssemblyRun run =
            assemble({{"PROG.zsx", "        NOP\n" + c.include + "\n        NOP\n        END\n"}}, "PROG,PROG,PROG", "", options);
        EXPECT_EQ(run.exit_code, 2) << c.include;
        // The console shows the name in lower case while the error stream keeps it as typed, so
        // "prog.LST" is expected as "prog.lst" in one and unchanged in the other.
        std::string display = c.opened;
        // The lambda takes an unsigned char because std::tolower is undefined for negative values
        // other than EOF.
        std::transform(display.begin(), display.end(), display.begin(), [](unsigned char ch) { return std::tolower(ch); });
        // Refused in each pass, like any include that cannot be opened; the source ends there.
        EXPECT_EQ(count_of(run.console, "Could not open \"" + display + "\"   code: 16\nError in 2: No such file\n"), 2u)
            << run.console;
        // The whole stream is compared, so the refusal that the console shows twice, once for each
        // pass, must appear here exactly once.
        EXPECT_EQ(run.errors, "PROG.zsx:2:1: error: cannot open include file (tried " + c.opened +
                                  ": a file this run writes)\n");
        // Neither output became an input: the rule names the source only.
        EXPECT_EQ(run.file("PROG.d"), "PROG.r12 PROG.lst: PROG.zsx\n");
        // A listing read back into itself would grow with what it reads; the bound of 4000 bytes
        // shows that this one stayed short.
        EXPECT_LT(run.file("PROG.lst").size(), 4000u);
    }
}

TEST(OwnOutputs, AnIncludeOfAnOtherwiseUnrelatedFileStillWorks) {
    // The outputs are refused only as this run's outputs: a listing of another run is text like any other.
    AssemblyRun run = assemble({{"PROG.zsx", "$OLD.lst\n        END\n"}, {"OLD.lst", "* an old listing\n"}},
                               "PROG,PROG,PROG");
    // The include succeeds although its name ends in .lst: the extension alone is no ground for
    // refusal, only being PROG.lst or PROG.r12 of this run.
    EXPECT_EQ(run.exit_code, 0) << run.console;
}

// Each case makes the run reach a different question, and the fatal message must name what is
// lacking there. Both streams are compared whole, so an extra prompt or a repeated message fails
// the test.
TEST(NoPrompt, AQuestionThatWouldBeAskedEndsTheRunInstead) {
    struct Case {
        std::map<std::string, std::string> files;
        // The command line: source, list file, object file and options, separated by commas. A
        // field left empty, as in "PROG,,ro/obj", is no error by itself.
        std::string tail;
        std::string console;  // what the console shows after the banner
        std::string errors;   // the error stream (with --gnu-errors)
    };
    const std::string source = "        NOP\n        END\n";
    // The cases follow the order of the fields: a source that is absent, not found or too long (59
    // characters), then a list file that is the source itself, an object file that cannot be
    // created or has no name, and last an unknown option.
    const std::vector<Case> cases = {
        {{}, "",
         "Fatal error: no source file given, and --no-prompt forbids asking\n",
         "tms7asm: fatal error: no source file given, and --no-prompt forbids asking\n"},
        {{}, "nosuch,nosuch,nosuch",
         "Could not open \"nosuch.s12\"   code: 2\n"
         "Fatal error: no usable source file, and --no-prompt forbids asking\n",
         "nosuch: error: cannot open source file (tried nosuch.zsx, nosuch.s12)\n"
         "tms7asm: fatal error: no usable source file, and --no-prompt forbids asking\n"},
        {{}, std::string(59, 'a'),
         "Too long parameter\n"
         "Fatal error: no usable source file, and --no-prompt forbids asking\n",
         "tms7asm: fatal error: no usable source file, and --no-prompt forbids asking\n"},
        {{{"PROG.zsx", source}}, "PROG,PROG.zsx",
         "Could not open \"prog.zsx\"   code: 16\n"
         "Fatal error: no usable list file, and --no-prompt forbids asking\n",
         "PROG.zsx: error: cannot open list file (tried PROG.zsx: a file this run reads or writes)\n"
         "tms7asm: fatal error: no usable list file, and --no-prompt forbids asking\n"},
        {{{"PROG.zsx", source}}, "PROG,,ro/obj",
         "Could not open \"ro/obj.r12\"   code: 13\n"
         "Fatal error: no usable object file, and --no-prompt forbids asking\n",
         "ro/obj: error: cannot open object file (tried ro/obj.r12: Permission denied)\n"
         "tms7asm: fatal error: no usable object file, and --no-prompt forbids asking\n"},
        {{{".zsx", source}}, ".zsx",  // the default object name is empty
         "Fatal error: no object file given, and --no-prompt forbids asking\n",
         "tms7asm: fatal error: no object file given, and --no-prompt forbids asking\n"},
        {{{"PROG.zsx", source}}, "PROG,,,Q",
         "Options available:\n   X     Cross reference and symbol table\n   P=nn  Paged list with <nn> lines/page\n"
         "   E     List only errors\n   F     Formatted list\n   W     Wide list with file nest level\n"
         "   S     Put local symbols in object\n"
         "Fatal error: invalid options, and --no-prompt forbids asking\n",
         "tms7asm: fatal error: invalid options, and --no-prompt forbids asking\n"},
    };
    for (const Case& c : cases) {
        MemoryPlatform mem;
        mem.files = c.files;
        // Set for every case but met only by the one that names ro/obj; 13 is the code its
        // expected messages show as "Permission denied".
        mem.create_errors["ro/obj.r12"] = 13;
        mem.console_input = "PROG\nPROG\nPROG\nX\n";  // answers that are never asked for
        Platform platform = mem.platform(c.tail);
        // The options belong to the platform and must be set before the run starts.
        platform.options = no_prompt();
        EXPECT_EQ(run_assembler(platform), 2) << c.tail;
        // The banner is cut off first, so the expected text begins with the first message of the
        // run.
        EXPECT_EQ(testing::after_banner(mem.console_output), c.console) << c.tail;
        EXPECT_EQ(mem.error_output, c.errors) << c.tail;
    }
}

// Forbidding questions must change nothing in a run that has none to ask, so each command line is
// run with and without the option and the two results are compared.
TEST(NoPrompt, ARunThatAsksNothingIsTheSameWithTheOption) {
    // The undefined name makes the run report an error, so the comparison covers diagnostics and
    // not just a faultless run.
    const std::map<std::string, std::string> files = {{"PROG.zsx", "        NOP\n        DATA    NOWHERE\n        END\n"}};
    for (const char* tail : {"PROG", "PROG,PROG,OBJ,XP=60", "PROG,CON"}) {
        AssemblyRun plain = assemble(files, tail);
        AssemblyRun optioned = assemble(files, tail, "", no_prompt());
        // The error streams are left out of the comparison, since only the second run has them
        // turned on.
        EXPECT_EQ(optioned.exit_code, plain.exit_code) << tail;
        EXPECT_EQ(optioned.console, plain.console) << tail;
        EXPECT_EQ(optioned.files, plain.files) << tail;
    }
}

// No console input is given, so the first question meets the end of the input. The message must
// name the field that was asked for, which shows how far the run had come.
TEST(Prompts, TheEndOfInputNamesWhatWasAskedFor) {
    const std::string source = "        NOP\n        END\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "source file"},
        {"NOPE", "source file"},
        {"PROG,ro/x", "list file"},
        {"PROG,,ro/x", "object file"},
        {"PROG,,,Q", "options"},
    };
    for (const auto& [tail, asked_for] : cases) {
        MemoryPlatform mem;
        mem.files = {{"PROG.zsx", source}};
        // Both names are made to fail, because ro/x gets the extension .lst as a list file and
        // .r12 as an object file.
        mem.create_errors["ro/x.lst"] = 13;
        mem.create_errors["ro/x.r12"] = 13;
        Platform platform = mem.platform(tail);
        EXPECT_EQ(run_assembler(platform), 2) << tail;
        // The text starts with the "=" that ends the prompt, so the message must follow the
        // question directly.
        std::string fatal = "=\nFatal error: End of input while waiting for an answer (" + asked_for + ")\n";
        // Compares only the end of the console. The std::min keeps the subtraction from wrapping
        // when the console is shorter than the expected text: the start is then 0 and the test
        // fails with a plain mismatch, where a wrapped start would make substr throw.
        EXPECT_EQ(mem.console_output.substr(mem.console_output.size() - std::min(fatal.size(), mem.console_output.size())),
                  fatal)
            << tail;
    }
}

// Each command line leads to a question, so a quiet run has to show its held-back text before it.
// The console must then equal that of a plain run, in content and in order.
TEST(Quiet, WhatWasHeldBackComesBeforeTheMessageOfAFileThatCannotBeOpened) {
    RunOptions quiet;
    quiet.quiet = true;
    const std::vector<std::string> tails = {"NOPE", "PROG,ro/x", std::string(59, 'a'), "PROG,,,Q"};
    for (const std::string& tail : tails) {
        // Each run has its own memory, so neither sees files or consumes answers of the other.
        MemoryPlatform plain_mem, quiet_mem;
        for (MemoryPlatform* mem : {&plain_mem, &quiet_mem}) {
            mem->files = {{"PROG.zsx", "        NOP\n        END\n"}};
            mem->create_errors["ro/x.lst"] = 13;
            // Both runs get the same answers, so whatever is asked after the bad field is answered
            // alike.
            mem->console_input = "PROG\nPROG\nPROG\nX\n";
        }
        Platform plain = plain_mem.platform(tail);
        Platform quieted = quiet_mem.platform(tail);
        quieted.options = quiet;
        // The exit codes are compared with each other, not with a fixed value, because what counts
        // is that quiet makes no difference.
        EXPECT_EQ(run_assembler(plain), run_assembler(quieted)) << tail;
        // Without this check the next one would also pass if both runs had left this text out.
        EXPECT_NE(plain_mem.console_output.find("Vantrexonics"), std::string::npos) << tail;
        EXPECT_EQ(quiet_mem.console_output, plain_mem.console_output) << tail;
    }
}

// The console keeps every report, while the error stream lists a message once for each place in a
// file. An include read twice is one place, but two lines with the same fault are two.
TEST(GnuErrors, AnErrorOfBothPassesOrOfTheSamePlaceIsListedOnce) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;
        std::size_t console_errors;  // diagnostics on the console, unchanged
        std::string errors;
    };
    const std::vector<Case> cases = {
        {"missing include", {{"PROG.zsx", "        NOP\n$defs\n        END\n"}}, 2,
         "PROG.zsx:2:1: error: cannot open include file (tried defs.zsx, defs.s12)\n"},
        {"include line without a name", {{"PROG.zsx", "$\n        END\n"}}, 2,
         "PROG.zsx:1:1: error: include line names no file\n"},
        {"includes nested too deep",
         {{"PROG.zsx", "$a\n        END\n"}, {"a.zsx", "$b\n"}, {"b.zsx", "$c\n"}, {"c.zsx", "$d\n"}, {"d.zsx", "\n"}},
         2, "c.zsx:1:1: error: Too deep file nesting, >3\n"},
        {"undefined name in ORG", {{"PROG.zsx", "        ORG     NOWHERE\n        END\n"}}, 2,
         "PROG.zsx:1:17: error: Undefined label: NOWHERE\n"},
        {"one include file read twice", {{"PROG.zsx", "$defs\n$defs\n        END\n"}, {"defs.zsx", "        DATA    NOWHERE\n"}},
         2, "defs.zsx:1:17: error: Undefined label: NOWHERE\n"},
        {"two places, two lines",
         {{"PROG.zsx", "        DATA    NOWHERE\n        DATA    NOWHERE\n        END\n"}}, 2,
         "PROG.zsx:1:17: error: Undefined label: NOWHERE\nPROG.zsx:2:17: error: Undefined label: NOWHERE\n"},
    };
    for (const Case& c : cases) {
        AssemblyRun run = assemble(c.files, "PROG,PROG,PROG", "", gnu_errors());
        EXPECT_EQ(run.exit_code, 2) << c.what;
        EXPECT_EQ(count_of(run.console, "Error in "), c.console_errors) << c.what;
        EXPECT_EQ(run.errors, c.errors) << c.what;
        // The same run without the option: asking for the error stream must leave the console and
        // the written files as they were.
        AssemblyRun plain = assemble(c.files, "PROG,PROG,PROG");
        EXPECT_EQ(run.console, plain.console) << c.what;
        EXPECT_EQ(run.files, plain.files) << c.what;
    }
}

}  // namespace
}  // namespace tms7
