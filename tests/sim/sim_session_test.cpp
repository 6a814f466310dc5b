// The command line of tms7sim and whole simulations as the tool runs them:
// unit-test mode, stops, exit codes and messages.
#include <gtest/gtest.h>

#include "sim/session.h"
#include "sim/trace.h"

namespace {

using namespace tms7::sim;
using tms7::Image;

// Checks the simulator from command-line words to final summary without starting the tool or
// reading an image file. Argument lists go through parse_sim_options into SimOptions, which
// simulate then runs on an Image built byte by byte in the test. A SimHost stands at the serial
// port and an optional TraceSink takes the trace, so a test can read back what was sent or make a
// write fail. The results compared are the exit code, the diagnostic texts and the summary. Cycle
// counts in the summaries are exact sums over the instructions run, so changing a program's bytes
// changes the expected text too.
struct OptionCase {
    std::vector<std::string> args;
    const char* error;  // empty: accepted
};

// Each row is parsed into fresh options, so no row depends on the one before. An option without
// "=" takes the next word as its value: "--origin" followed by "p.hex" complains about "p.hex" as
// an address, while "--call" as the last word has nothing to take and gets the missing-value
// message. After "--" a word that begins with dashes is an image name.
TEST(SimOptions, AcceptedAndRefused) {
    const OptionCase cases[] = {
        {{"prog.hex"}, ""},
        {{"--chip=tms70c02", "--mode=full", "--acia=0x1F0,INT3", "a.hex", "b.s19"}, ""},
        {{"--acia", "01F0H", "--cycles", "5M", "--until=0F010H", "--until=$F020", "p.bin"}, ""},
        {{"--call=0xF000", "--set=R5=0x12,A=3,@0x2000=0x55", "--expect=A=-1,B=255", "p.hex"}, ""},
        {{"--trace", "--trace=t.txt", "--strict", "--max-output=100", "--", "--odd-name.bin"}, ""},
        {{}, "no image to run"},
        {{"--chip=TMS9900", "p.hex"},
         "unknown chip \"TMS9900\"; known: TMS7000, TMS7001, TMS7002, TMS7020, TMS7040, TMS7041, TMS7042, "
         "TMS70C00, TMS70C02, TMS70C20, TMS70C40, TMS70C42, TMS70C46"},
        {{"--mode=expanded", "p.hex"}, "unknown mode \"expanded\"; use single-chip, peripheral, full or microprocessor"},
        {{"--acia=0x1F0,INT2", "p.hex"}, "--acia: the interrupt line is INT1 or INT3, not \"INT2\""},
        {{"--acia=0x01F0,", "p.hex"},
         "--acia: the interrupt line after the comma is missing; give INT1 or INT3, or leave out the comma"},
        {{"--acia=0x1F0,INT1,INT3", "p.hex"}, "--acia: the interrupt line is INT1 or INT3, not \"INT1,INT3\""},
        {{"--acia=,INT1", "p.hex"}, "--acia needs an address such as 0x01F0, not \"\""},
        {{"--acia=0x1F0", "--acia=0x1F4", "p.hex"}, "--acia is given twice; the simulator has one serial port"},
        {{"--acia=serial", "p.hex"}, "--acia needs an address such as 0x01F0, not \"serial\""},
        {{"--cycles=lots", "p.hex"}, "--cycles needs a count such as 1000000 or 5M, not \"lots\""},
        {{"--until=0x10000", "p.hex"}, "--until needs an address up to 0xFFFF, not \"0x10000\""},
        {{"--origin", "p.hex"}, "--origin needs an address up to 0xFFFF, not \"p.hex\""},
        {{"p.hex", "--call"}, "option --call needs a value: --call=ADDR"},
        {{"--set=X=1", "p.hex"}, "--set: \"X=1\" is not NAME=VALUE with NAME one of A, B, SP, ST, PC, Rn, Pn, @ADDR"},
        {{"--set=A=256", "p.hex"}, "--set: bad value in \"A=256\" (a byte: 0 to 0xFF, or -1 to -128)"},
        {{"--expect=PC=0xF000", "p.hex"}, "--expect: PC cannot be checked; stop with --until instead"},
        {{"--strict=yes", "p.hex"}, "option --strict takes no value"},
        {{"--trace=", "p.hex"}, "--trace= needs a file name"},
        {{"--trace=-", "p.hex"}, ""},
        {{"--trace=-", "--acia=0x1F0", "p.hex"},
         "--trace=- and the serial port would both write to standard output; trace into a file"},
        {{"--frobnicate", "p.hex"}, "unknown option --frobnicate"},
        {{"--cylces=5", "p.hex"}, "unknown option --cylces; did you mean --cycles?"},
    };
    for (const OptionCase& c : cases) {
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        // The joined arguments label a failure, since the loop's assertions sit on the same lines
        // for every row.
        SCOPED_TRACE(joined);
        SimOptions options;
        std::string error;
        bool ok = parse_sim_options(c.args, options, error);
        EXPECT_EQ(ok, std::string(c.error).empty());
        // Compared for accepted rows as well, so a successful parse must leave the error text
        // empty.
        EXPECT_EQ(error, c.error);
    }
}

// Looks at the stored values, which the table of accepted lines does not. The interrupt line may
// be given as plain 3 as well as INT3, G multiplies by a decimal 1000000000, and a trailing H
// marks hexadecimal.
TEST(SimOptions, ValuesAsParsed) {
    SimOptions options;
    std::string error;
    ASSERT_TRUE(parse_sim_options({"--acia=0x1F0,3", "--cycles=2G", "--set=R5=0x12,A=-1,@0x2000=0x55,P4=7",
                                   "--origin=0F000H", "x.bin"},
                                  options, error))
        << error;
    // Stops the test here if no port was parsed, because the next lines dereference it.
    ASSERT_TRUE(options.acia);
    EXPECT_EQ(options.acia->base, 0x1F0);
    EXPECT_EQ(options.acia->line, 3);
    EXPECT_EQ(options.cycles, 2000000000u);
    EXPECT_EQ(options.origin, 0xF000);
    ASSERT_EQ(options.sets.size(), 4u);
    EXPECT_EQ(assignment_name(options.sets[0]), "R5");
    // A=-1 is kept as its two's complement byte, FFH.
    EXPECT_EQ(options.sets[1].value, 0xFF);
    EXPECT_EQ(assignment_name(options.sets[2]), "@0x2000");
    EXPECT_EQ(assignment_name(options.sets[3]), "P4");
}

// A routine at F000: A = R2 + R3 (MOV R2,A; ADD R3,A; RETS), then others.
Image routines() {
    // Several small routines share one image so that each case can pick its entry with --call or
    // --set=PC. The addresses in the cases count on this layout; inserting a byte moves every
    // routine after it.
    Image image;
    const std::vector<std::uint8_t> code = {
        0x12, 0x02, 0x18, 0x03, 0x0A,  // F000 add
        0xE0, 0xFE,                    // F005 JMP $
        0x52, 0x10, 0x0D, 0x8C, 0x00, 0x00,  // F007 MOV %10,B; LDSP; BR @0000
        0x8B, 0x20, 0x00, 0x0A,        // F00D STA @2000; RETS
    };
    for (std::size_t i = 0; i < code.size(); ++i) image.set(static_cast<std::uint16_t>(0xF000 + i), code[i]);
    // The reset vector is stored high byte first: F0H, 05H gives F005H, the jump to itself. A case
    // without --call or a PC setting therefore loops until its cycle limit.
    image.set(0xFFFE, 0xF0);
    image.set(0xFFFF, 0x05);
    return image;
}

// Runs an image already in memory. A parse failure is reported but does not stop the helper, so
// the simulation still runs with whatever options were filled in.
SimulationResult simulate_args(const std::vector<std::string>& args, const Image& image, std::string input = {}) {
    SimOptions options;
    std::string error;
    std::vector<std::string> with_image = args;
    // The parser refuses a command line that names no image, so a placeholder name is added; the
    // bytes simulated come from the image argument.
    with_image.push_back("x.hex");
    EXPECT_TRUE(parse_sim_options(with_image, options, error)) << error;
    MemoryHost host(std::move(input));
    return simulate(options, image, host, nullptr);
}

// Keeps the order of the messages but drops everything except their text, so severity is not
// compared by callers.
std::vector<std::string> texts_of(const tms7::Diagnostics& diagnostics) {
    std::vector<std::string> texts;
    for (const tms7::Diagnostic& d : diagnostics.messages) texts.push_back(d.text);
    return texts;
}

// One simulation and its outcome. In these cases exit code 1 means a failed expectation, a wrong
// SP on return or a routine that did not return; 2 means the run could not be set up, and the
// summary is then empty.
struct RunCase {
    std::vector<std::string> args;
    int exit_code;
    std::vector<std::string> messages;
    const char* summary;
};

// The limit is tested between instructions, so a run may pass it: JMP $ takes 7 cycles, 14 of them
// give 98, and the fifteenth ends at 105 for a limit of 100. The same loop exits with 1 under
// --call but with 0 without it. A called routine returns by reaching 0000H: with SP=20H the zero
// return address lies in R33 and R34, and the BR @0000 at F007H counts as a return, though with SP
// left at 10H.
TEST(SimSession, UnitTestModeAndStops) {
    const RunCase cases[] = {
        {{"--call=0xF000", "--set=R2=5,R3=0x10", "--expect=A=0x15"}, 0, {},
         "23 cycles, 3 instructions, stopped: routine at F000H returned"},
        {{"--call=0xF000", "--set=R2=5,R3=0x10", "--expect=A=0x14,R3=0x10,B=1"}, 1,
         {"expected A=0x14, got 0x15", "expected B=0x01, got 0x00"},
         "23 cycles, 3 instructions, stopped: routine at F000H returned"},
        {{"--call=0xF005", "--cycles=100"}, 1, {},
         "105 cycles, 15 instructions, stopped: the routine did not return within 100 cycles"},
        {{"--call=0xF007"}, 1, {"the routine returned with SP=0x10, expected 0x5F"},
         "22 cycles, 3 instructions, stopped: routine at F007H returned"},
        {{"--call=0xF00D", "--set=A=0x42", "--expect=@0x2000=0x42,SP=0x5F"}, 0, {},
         "18 cycles, 2 instructions, stopped: routine at F00DH returned"},
        {{"--call=0xF000", "--set=SP=0x20", "--expect=SP=0x20,R33=0x00,R34=0x00"}, 0, {},
         "23 cycles, 3 instructions, stopped: routine at F000H returned"},
        {{"--cycles=20"}, 0, {}, "21 cycles, 3 instructions, stopped: cycle limit reached"},
        {{"--until=0xF004", "--set=PC=0xF000,R2=1,R3=2", "--expect=A=3"}, 0, {},
         "16 cycles, 2 instructions, stopped: reached F004H"},
        {{"--set=R200=1"}, 2, {"R200 is beyond the register file of TMS7000 (R0-R127)"}, ""},
        {{"--chip=TMS7002", "--set=R200=1", "--expect=R200=1", "--cycles=1"}, 0, {},
         "7 cycles, 1 instruction, stopped: cycle limit reached"},
        {{"--call=0xF005", "--cycles=1"}, 1, {},
         "7 cycles, 1 instruction, stopped: the routine did not return within 1 cycle"},
        {{"--cycles=0"}, 0, {}, "0 cycles, 0 instructions, stopped: cycle limit reached"},
    };
    Image image = routines();
    for (const RunCase& c : cases) {
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        SimulationResult result = simulate_args(c.args, image);
        EXPECT_EQ(result.exit_code, c.exit_code);
        // Failed expectations are all reported, in the order given: A=0x14 and B=1 each leave a
        // message, and the matching R3=0x10 between them leaves none.
        EXPECT_EQ(texts_of(result.diagnostics), c.messages);
        EXPECT_EQ(result.summary, c.summary);
    }
}

// With no vector the run is refused before it starts. The same image runs once it carries a start
// address of its own, and a single IDLE with interrupts disabled ends it, since nothing could wake
// the processor.
TEST(SimSession, StartWithoutVectorNeedsAStartAddress) {
    Image image;
    image.set(0x2000, 0x01);  // IDLE
    SimulationResult result = simulate_args({}, image);
    EXPECT_EQ(result.exit_code, 2);
    ASSERT_EQ(result.diagnostics.messages.size(), 1u);
    EXPECT_EQ(result.diagnostics.messages[0].text,
              "the images hold no reset vector (bytes at FFFEH-FFFFH) and no start address; link a vector, or "
              "call a routine with --call=ADDR");
    image.start = 0x2000;
    result = simulate_args({}, image);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.summary, "6 cycles, 1 instruction, stopped: IDLE at 2000H with interrupts disabled");
}

TEST(SimSession, OutputLimitAndStrictStops) {
    // F000: MOVP %41,P241 (send 'A'); JMP F000; the port has no pacing check,
    // every byte still reaches the output.
    Image image;
    // P241 is address 01F1H, one above the port's base of 01F0H. The jump offset FBH is -5 from
    // F005H, which leads back to F000H. The final 02H is not reached by this loop.
    const std::vector<std::uint8_t> code = {0xA2, 0x41, 0xF1, 0xE0, 0xFB, 0x02};
    for (std::size_t i = 0; i < code.size(); ++i) image.set(static_cast<std::uint16_t>(0xF000 + i), code[i]);
    image.set(0xFFFE, 0xF0);
    image.set(0xFFFF, 0x00);
    SimOptions options;
    std::string error;
    ASSERT_TRUE(parse_sim_options({"--acia=0x1F0", "--max-output=3", "x.hex"}, options, error));
    MemoryHost host;
    SimulationResult result = simulate(options, image, host, nullptr);
    EXPECT_EQ(host.output, "AAA");
    EXPECT_EQ(result.exit_code, 0);
    // Three sends of 11 cycles and the two jumps of 7 between them make 47 cycles; the run stops
    // right after the third byte, before another jump.
    EXPECT_EQ(result.summary, "47 cycles, 5 instructions, stopped: output limit reached (3 bytes)");
    SimOptions one_byte;
    ASSERT_TRUE(parse_sim_options({"--acia=0x1F0", "--max-output=1", "x.hex"}, one_byte, error));
    MemoryHost one;
    EXPECT_EQ(simulate(one_byte, image, one, nullptr).summary,
              "11 cycles, 1 instruction, stopped: output limit reached (1 byte)");

    image.set(0xF004, 0xFE);  // JMP to the undefined opcode at F005
    image.set(0xF003, 0xE0);
    SimOptions strict;
    ASSERT_TRUE(parse_sim_options({"--acia=0x1F0", "--strict", "x.hex"}, strict, error));
    MemoryHost quiet;
    // An offset of 0 counts from the byte after the jump, so it lands on the 02H at F005H. The
    // send and the jump take 11 + 7 = 18 cycles, and the undefined opcode adds neither cycles nor
    // an instruction.
    image.set(0xF004, 0x00);
    result = simulate(strict, image, quiet, nullptr);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.summary, "18 cycles, 2 instructions, stopped: undefined opcode 02H at F005H (--strict)");

    // The trace of that run holds the two instructions that ran, each on a
    // whole line, and nothing of the undefined opcode that did not.
    SimOptions traced;
    ASSERT_TRUE(parse_sim_options({"--acia=0x1F0", "--strict", "--trace=t.txt", "x.hex"}, traced, error));
    MemoryHost host_traced;
    StringTraceSink trace;
    result = simulate(traced, image, host_traced, &trace);
    EXPECT_EQ(result.exit_code, 2);
    // The first column is the cycle count before the instruction: 0 for the send, 11 for the jump
    // after it.
    EXPECT_EQ(trace.text(),
              "         0  F000  A2 41 F1     MOVP %41H,P241           A=00 B=00 SP=01 ST=----\n"
              "        11  F003  E0 00        JMP 0F005H               A=00 B=00 SP=01 ST=----\n");
}

// A sink that takes `room` bytes of trace and fails on the write after.
class FullTraceSink : public TraceSink {
public:
    // The room is counted in bytes, not lines.
    explicit FullTraceSink(std::size_t room) : room_(room) {}
    bool write(std::string_view text) override {
        // A text that does not fit is refused whole and leaves the room unchanged, so no part of
        // it counts as written.
        if (text.size() > room_) return false;
        room_ -= text.size();
        return true;
    }

private:
    std::size_t room_;
};

// A terminal whose output went away: nothing typed yet, and writing out what
// was sent failed when the input was looked at.
class ClosedTerminalHost : public SimHost {
public:
    // The result says only that no byte is waiting, not that input has ended. The failure can be
    // learned from output_failed alone, so the run ends early only if the session asks for it
    // after a receive.
    ReceiveResult receive(std::uint8_t&, bool) override {
        failed_ = true;
        return ReceiveResult::nothing_yet;
    }
    bool transmit(std::uint8_t) override { return !failed_; }
    bool output_failed() const override { return failed_; }
    void warning(std::string_view) override {}

private:
    bool failed_ = false;
};

// The first failed write of the serial output or of the trace ends the run
// there, with exit code 2, long before the cycle limit.
TEST(SimSession, AFailedWriteEndsTheRunAtOnce) {
    // F000: MOVP %15,P240 (set the port up); F003: MOVP %41,P241; JMP F003:
    // an 'A' every 18 cycles, forever.
    Image image;
    // FBH is -5 from F008H, which leads back to F003H, so the setup runs once and only the send
    // and the jump repeat.
    const std::vector<std::uint8_t> code = {0xA2, 0x15, 0xF0, 0xA2, 0x41, 0xF1, 0xE0, 0xFB};
    for (std::size_t i = 0; i < code.size(); ++i) image.set(static_cast<std::uint16_t>(0xF000 + i), code[i]);
    image.set(0xFFFE, 0xF0);
    image.set(0xFFFF, 0x00);
    SimOptions options;
    std::string error;
    // The limit is a million million cycles, so a run that missed the failure would not end in any
    // reasonable time.
    ASSERT_TRUE(parse_sim_options({"--acia=0x1F0", "--cycles=1000G", "x.hex"}, options, error));

    MemoryHost full;
    // Five bytes fit and the sixth is refused: 11 cycles of setup, five rounds of 18 and the
    // failing send of 11 make 112 cycles, and 1 + 10 + 1 = 12 instructions.
    full.output_room = 5;
    SimulationResult result = simulate(options, image, full, nullptr);
    EXPECT_EQ(full.output, "AAAAA");
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(texts_of(result.diagnostics), std::vector<std::string>{});
    EXPECT_EQ(result.summary, "112 cycles, 12 instructions, stopped: standard output could not be written");

    // The failure shows when the program looks for input (the host writes
    // out what was sent before it waits), not only when it sends.
    Image polled;
    // This program sends nothing; it jumps to itself while bit 0 of P240 is clear. FCH is -4 from
    // F007H, which leads back to F003H. Only the host's receive can bring the failure to light
    // here.
    const std::vector<std::uint8_t> poll = {0xA2, 0x15, 0xF0, 0xA7, 0x01, 0xF0, 0xFC};  // BTJZP %1,P240,$
    for (std::size_t i = 0; i < poll.size(); ++i) polled.set(static_cast<std::uint16_t>(0xF000 + i), poll[i]);
    polled.set(0xFFFE, 0xF0);
    polled.set(0xFFFF, 0x00);
    ClosedTerminalHost closed;
    result = simulate(options, polled, closed, nullptr);
    EXPECT_EQ(result.exit_code, 2);
    // A text that is not found gives npos, the largest value, so "less than npos" means the
    // summary contains it.
    EXPECT_LT(result.summary.find("stopped: standard output could not be written"), std::string::npos);
    // The summary begins with the cycle count, and stoull reads that number and stops at the
    // space. The bound is loose because the moment of the first look at the input depends on the
    // port's timing.
    EXPECT_LT(std::stoull(result.summary), 2 * ACIA_CHARACTER_CYCLES) << result.summary;

    // The trace: a sink full after 100000 bytes (some 1300 lines).
    SimOptions traced;
    // No serial port is given, so the sends of the same image do not reach the host and the trace
    // is the only output that can fail.
    ASSERT_TRUE(parse_sim_options({"--cycles=1000G", "--trace=t.txt", "x.hex"}, traced, error));
    MemoryHost host;
    FullTraceSink sink(100000);
    result = simulate(traced, image, host, &sink);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(texts_of(result.diagnostics), std::vector<std::string>{}) << "the summary says it once";
    EXPECT_LT(result.summary.find("stopped: the trace could not be written"), std::string::npos) << result.summary;
    // Some 1300 lines at 7 or 11 cycles each come to roughly 12000 cycles, well under this bound.
    EXPECT_LT(std::stoull(result.summary), 100000u) << result.summary;
}

}  // namespace
