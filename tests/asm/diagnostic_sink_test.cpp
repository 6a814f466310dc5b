// A program that runs the assembler inside itself receives every diagnostic
// with its place and text through a sink, the same facts --gnu-errors writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "platform/memory_platform.h"

namespace tms7 {
namespace {

// Runs the assembler in-process on sources held in memory and compares the structured diagnostics
// a sink receives with the error text written in the same run. run_with_sink attaches a
// CollectingSink to the platform, runs the assembler and returns the records with both output
// streams and the exit code. as_gnu_lines then renders the records as text, so the two can be
// compared whole. The last test sets up its own two platforms, because it needs one run without a
// sink.
struct CollectingSink : DiagnosticSink {
    std::vector<AssemblerDiagnostic> received;
    void receive(const AssemblerDiagnostic& d) override { received.push_back(d); }
};

struct SinkRun {
    std::vector<AssemblerDiagnostic> received;
    std::string errors;  // what --gnu-errors wrote
    std::string console;
    int exit_code = 0;
};

// The platform holds only a pointer to the local sink, so the sink must live until run_assembler
// returns. The records are moved out after that, when nothing more is delivered.
SinkRun run_with_sink(const std::map<std::string, std::string>& sources, const std::string& tail) {
    MemoryPlatform mem;
    mem.files = sources;
    Platform platform = mem.platform(tail);
    platform.options.gnu_errors = true;
    platform.options.never_prompt = true;
    CollectingSink sink;
    platform.diagnostic_sink = &sink;
    SinkRun run;
    run.exit_code = run_assembler(platform);
    run.received = std::move(sink.received);
    run.errors = mem.error_output;
    run.console = mem.console_output;
    return run;
}

// The sink's records written as --gnu-errors writes them, each distinct line once.
std::string as_gnu_lines(const std::vector<AssemblerDiagnostic>& received) {
    std::string out;
    std::vector<std::string> seen;
    for (const AssemblerDiagnostic& d : received) {
        std::string line;
        // Notes are kept apart from the error line so that the duplicate check below compares the
        // error line alone.
        std::string notes;
        if (d.kind == AssemblerDiagnostic::Kind::fatal) {
            line = "tms7asm: fatal error: " + d.text;
        } else if (d.line == 0) {
            line = d.file + ": error: " + d.text;
        } else {
            std::string place = d.file + ":" + std::to_string(d.line) + ":" + std::to_string(d.column) + ": ";
            line = place + "error: " + d.text;
            // Each macro adds one note that repeats the place of the error, in the order the
            // record lists them.
            for (const std::string& macro : d.macros) notes += place + "note: in expansion of macro '" + macro + "'\n";
        }
        // A repeated line is dropped together with its notes, even if its macro list differs from
        // the first one's.
        if (std::find(seen.begin(), seen.end(), line) != seen.end()) continue;
        seen.push_back(line);
        out += line + "\n" + notes;
    }
    return out;
}

TEST(DiagnosticSink, ReceivesWhatTheEditorLinesSayWithoutParsingThem) {
    const std::map<std::string, std::string> sources = {
        {"MAIN.zsx",
         "        NAME    MAIN\n"
         "        MACRO   #FETCH\n"
         "        LDA     @NOWHERE\n"
         "        ENDMAC\n"
         "        MOV     %300,A\n"
         "$DEFS.inc\n"
         "        #FETCH\n"
         "$MISSING.inc\n"
         "        END\n"},
        {"DEFS.inc", "        MOV     R1,R2,R3\n"},
    };
    SinkRun run = run_with_sink(sources, "MAIN,MAIN,MAIN");
    ASSERT_FALSE(run.received.empty());
    EXPECT_EQ(as_gnu_lines(run.received), run.errors);

    // A line's error with its code and place.
    auto first_of = [&](int code) -> const AssemblerDiagnostic* {
        for (const AssemblerDiagnostic& d : run.received) {
            if (d.code == code) return &d;
        }
        return nullptr;
    };
    const AssemblerDiagnostic* range = first_of(4);  // Value out of range
    ASSERT_NE(range, nullptr) << run.errors;
    EXPECT_EQ(range->kind, AssemblerDiagnostic::Kind::error);
    EXPECT_EQ(range->file, "MAIN.zsx");
    EXPECT_EQ(range->line, 5);
    EXPECT_EQ(range->text, "Value out of range");
    const AssemblerDiagnostic* undefined = first_of(8);  // Undefined label, inside the expansion
    ASSERT_NE(undefined, nullptr) << run.errors;
    EXPECT_EQ(undefined->line, 7) << "reported at the call";
    EXPECT_EQ(undefined->macros, std::vector<std::string>{"#FETCH"});
    bool from_include = false;
    // An error in an included file carries that file's own name and line number, not those of the
    // $ line that includes it.
    for (const AssemblerDiagnostic& d : run.received) from_include |= d.file == "DEFS.inc" && d.line == 1;
    EXPECT_TRUE(from_include) << run.errors;
}

TEST(DiagnosticSink, FilesThatCannotBeUsedAndFatalEndsArriveToo) {
    SinkRun run = run_with_sink({}, "NOSUCH,NOSUCH,NOSUCH");
    EXPECT_EQ(run.exit_code, 2);
    ASSERT_EQ(run.received.size(), 2u) << run.errors;
    EXPECT_EQ(run.received[0].kind, AssemblerDiagnostic::Kind::file_error);
    EXPECT_EQ(run.received[0].line, 0);
    EXPECT_EQ(run.received[1].kind, AssemblerDiagnostic::Kind::fatal);
    EXPECT_EQ(as_gnu_lines(run.received), run.errors);
}

TEST(DiagnosticSink, ASinkChangesNoOutputByte) {
    const std::map<std::string, std::string> sources = {
        {"P.zsx", "        NAME    P\n        MOV     %300,A\n        LDA     @X\n        END\n"}};
    MemoryPlatform plain;
    plain.files = sources;
    Platform without = plain.platform("P,P,P");
    int plain_code = run_assembler(without);
    MemoryPlatform sunk;
    sunk.files = sources;
    Platform with = sunk.platform("P,P,P");
    CollectingSink sink;
    with.diagnostic_sink = &sink;
    EXPECT_EQ(run_assembler(with), plain_code);
    EXPECT_EQ(sunk.files, plain.files);
    EXPECT_EQ(sunk.console_output, plain.console_output);
    // gnu_errors is not set here, so the sink gets its records while the error stream stays empty.
    EXPECT_EQ(sunk.error_output, "");
    // One record comes from the out-of-range %300 and one from the undefined X.
    EXPECT_EQ(sink.received.size(), 2u);
}

}  // namespace
}  // namespace tms7
