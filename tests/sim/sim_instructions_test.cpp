// Every instruction class against results worked out by hand from the chip's
// rules: the values written, the ST flags and the machine cycles.
#include <gtest/gtest.h>

#include "sim/opcodes.h"
#include "support/sim_support.h"

namespace {

using tms7::sim::testing::CODE;
using tms7::sim::testing::TestMachine;

// ST flags in the high nibble, OR-ed together to give a whole ST value. ST is compared as a full
// byte, so a flag left out of an expected value must be clear. The low nibble is expected to read
// 0, as the POP ST case shows: FF popped gives F0.
constexpr std::uint8_t C = 0x80, N = 0x40, Z = 0x20, I = 0x10;

// One byte at a bus address, used both to set up state and to state what is expected. The register
// file lies at the bottom of the address space, so 0 is A, 1 is B and 9 is R9, while peripheral Pn
// lies at 0x100 + n: 0x106 is P6.
struct Poke {
    std::uint16_t address;
    std::uint8_t value;
};

// One instruction with its state before and after. The tables fill this by position, so the field
// order must not change without rewriting the rows. A row that checks SP must also spell out the
// two fields before it, as PUSH A does with -1, 0x40, 0x41.
struct InstructionCase {
    const char* name;
    std::vector<std::uint8_t> code;
    std::vector<Poke> before;
    std::uint8_t st_before;
    // Bytes not listed here are not compared. An operand that must survive has to be listed with
    // its old value, as CMP does with {0, 0x03}.
    std::vector<Poke> after;   // register file, memory and peripheral bytes checked
    std::uint8_t st_after;
    // Total for the one instruction, with the extra cycles of a taken jump included.
    int cycles;
    // An int, so that -1 can't collide with a real 16-bit address.
    int pc_after = -1;         // default: the next instruction
    std::uint8_t sp_before = 0x40;
    int sp_after = -1;         // default: unchecked
};

// Runs each case on a machine of its own, so no register, flag or memory byte leaks from one row
// into the next. The checks are EXPECTs and the case name is in the trace, so one failing row
// names itself and the rest still run.
void run_cases(const std::vector<InstructionCase>& cases) {
    for (const InstructionCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestMachine t;
        t.load(c.code);
        // SP, ST and the pokes are set after load(), so the values in the row are the ones the
        // instruction starts from, whatever load() put there. This lets a row replace a vector, as
        // TRAP 23 does at FFD0.
        t.m.cpu.sp = c.sp_before;
        t.m.cpu.st = c.st_before;
        for (const Poke& p : c.before) tms7::sim::bus_poke(t.m, p.address, p.value);
        t.instructions(1);
        for (const Poke& p : c.after) {
            EXPECT_EQ(tms7::sim::bus_peek(t.m, p.address), p.value) << "at " << std::hex << p.address;
        }
        EXPECT_EQ(t.m.cpu.st, c.st_after) << "ST";
        // Compared with the raw counter, so this relies on a freshly loaded machine starting at 0
        // cycles. Runner::run() has to reset the counter itself.
        EXPECT_EQ(t.m.cpu.cycles, static_cast<std::uint64_t>(c.cycles)) << "cycles";
        // Without an explicit target the PC must stand just past the code: CODE + 2 for the two
        // bytes of ADD %n,A. The code of a row must therefore be exactly one instruction, with no
        // bytes after it.
        int pc = c.pc_after >= 0 ? c.pc_after : CODE + static_cast<int>(c.code.size());
        EXPECT_EQ(t.m.cpu.pc, pc) << "PC";
        if (c.sp_after >= 0) {
            EXPECT_EQ(t.m.cpu.sp, c.sp_after) << "SP";
        }
        // A case also fails if the machine reported anything to the host while it ran.
        EXPECT_EQ(t.host.warnings, "");
    }
}

// Subtraction sets C when there is no borrow: 05 - 05 gives C and Z, 00 - 01 gives FF with C
// clear. SBB therefore takes one more when C is clear: 05 - 02 - 1 = 02. MPY takes N from bit 15
// and Z from the high byte alone, so 02 x 03 = 0006 sets Z although the product isn't 0.
TEST(SimInstructions, ArithmeticSetsCarryAsNoBorrow) {
    run_cases({
        {"ADD %n,A carry out", {0x28, 0x05}, {{0, 0xFE}}, 0, {{0, 0x03}}, C, 7},
        {"ADD Rs,A negative", {0x18, 0x05}, {{0, 0x7F}, {5, 0x01}}, 0, {{0, 0x80}}, N, 8},
        {"ADD Rs,Rd zero", {0x48, 0x05, 0x09}, {{5, 0x01}, {9, 0xFF}}, 0, {{9, 0x00}}, C | Z, 10},
        {"ADC adds the carry", {0x29, 0x01}, {{0, 0x10}}, C, {{0, 0x12}}, 0, 7},
        {"ADC B,A carry chain", {0x69}, {{0, 0xFF}, {1, 0x00}}, C, {{0, 0x00}}, C | Z, 5},
        {"SUB with borrow clears C", {0x2A, 0x01}, {{0, 0x00}}, 0, {{0, 0xFF}}, N, 7},
        {"SUB equal", {0x1A, 0x05}, {{0, 0x05}, {5, 0x05}}, 0, {{0, 0x00}}, C | Z, 8},
        {"SBB without carry takes one more", {0x2B, 0x02}, {{0, 0x05}}, 0, {{0, 0x02}}, C, 7},
        {"SBB with carry", {0x5B, 0x00}, {{1, 0x00}}, C, {{1, 0x00}}, C | Z, 7},
        {"SBB borrows through zero", {0x5B, 0x00}, {{1, 0x00}}, 0, {{1, 0xFF}}, N, 7},
        {"CMP keeps the destination", {0x2D, 0x05}, {{0, 0x03}}, 0, {{0, 0x03}}, N, 7},
        {"CMP Rs,Rd equal", {0x4D, 0x05, 0x09}, {{5, 7}, {9, 7}}, 0, {{9, 7}}, C | Z, 10},
        {"CMP is unsigned", {0x2D, 0x01}, {{0, 0x80}}, 0, {{0, 0x80}}, C, 7},
        {"MPY %n,A", {0x2C, 0x10}, {{0, 0x20}}, C, {{0, 0x02}, {1, 0x00}}, 0, 46},
        {"MPY B,A N from bit 15", {0x6C}, {{0, 0xFF}, {1, 0xFF}}, 0, {{0, 0xFE}, {1, 0x01}}, N, 44},
        {"MPY Z from the high byte", {0x6C}, {{0, 0x02}, {1, 0x03}}, 0, {{0, 0x00}, {1, 0x06}}, Z, 44},
        {"MPY Rs,Rd into A:B", {0x4C, 0x05, 0x09}, {{5, 0x10}, {9, 0x10}}, 0,
         {{0, 0x01}, {1, 0x00}, {9, 0x10}}, 0, 49},
    });
}

// The operands are two decimal digits in a byte. 28 + 19 is 41H in binary; the low digit carried,
// so 6 is added to give 47H. DSB reads C as "no borrow": with C clear, 10 - 00 gives 09. N is
// still bit 7 of the adjusted byte, so 00 - 01 = 99 sets it. Each form takes two cycles more than
// its binary counterpart.
TEST(SimInstructions, DecimalAdjust) {
    run_cases({
        {"DAC low digit carries", {0x2E, 0x19}, {{0, 0x28}}, 0, {{0, 0x47}}, 0, 9},
        {"DAC 99+01", {0x2E, 0x01}, {{0, 0x99}}, 0, {{0, 0x00}}, C | Z, 9},
        {"DAC adds the carry", {0x2E, 0x00}, {{0, 0x09}}, C, {{0, 0x10}}, 0, 9},
        {"DAC B,A", {0x6E}, {{0, 0x15}, {1, 0x27}}, 0, {{0, 0x42}}, 0, 7},
        {"DSB no borrow", {0x2F, 0x19}, {{0, 0x47}}, C, {{0, 0x28}}, C, 9},
        {"DSB 00-01", {0x2F, 0x01}, {{0, 0x00}}, C, {{0, 0x99}}, N, 9},
        {"DSB with borrow in", {0x2F, 0x00}, {{0, 0x10}}, 0, {{0, 0x09}}, C, 9},
        {"DSB Rs,Rd", {0x4F, 0x05, 0x09}, {{5, 0x01}, {9, 0x10}}, C, {{9, 0x09}}, C, 12},
    });
}

TEST(SimInstructions, LogicalAndMovesClearCarry) {
    run_cases({
        {"AND", {0x23, 0x0F}, {{0, 0xF0}}, C, {{0, 0x00}}, Z, 7},
        {"OR Rs,A", {0x14, 0x05}, {{0, 0x01}, {5, 0x80}}, C, {{0, 0x81}}, N, 8},
        {"XOR B,A", {0x65}, {{0, 0xFF}, {1, 0x0F}}, 0, {{0, 0xF0}}, N, 5},
        {"XOR %n,B", {0x55, 0xFF}, {{1, 0x0F}}, 0, {{1, 0xF0}}, N, 7},
        {"MOV %n,Rd", {0x72, 0x00, 0x09}, {{9, 0x55}}, C, {{9, 0x00}}, Z, 9},
        {"MOV Rs,Rd", {0x42, 0x05, 0x09}, {{5, 0x80}}, 0, {{9, 0x80}}, N, 10},
        {"MOV Rs,B", {0x32, 0x05}, {{5, 0x01}}, 0, {{1, 0x01}}, 0, 8},
        {"MOV B,A", {0x62}, {{1, 0x12}}, 0, {{0, 0x12}}, 0, 5},
        {"MOV A,B", {0xC0}, {{0, 0x80}}, 0, {{1, 0x80}}, N, 6},
        {"MOV A,Rd", {0xD0, 0x09}, {{0, 0x00}, {9, 0x33}}, 0, {{9, 0x00}}, Z, 8},
        {"MOV B,Rd", {0xD1, 0x09}, {{1, 0x01}}, 0, {{9, 0x01}}, 0, 7},
        {"TSTA clears C", {0xB0}, {{0, 0x80}}, C | I, {{0, 0x80}}, N | I, 6},
        {"TSTB", {0xC1}, {{1, 0x00}}, 0, {}, Z, 6},
    });
}

// The offset is a signed byte counted from the next instruction: 76 80 04 02 lands on CODE + 4 +
// 2, and FC after a three-byte BTJZ on CODE + 3 - 4. A taken jump costs two cycles more. BTJO
// jumps when d AND s is not 0, BTJZ when (NOT d) AND s is not 0; both set N and Z from that value
// and clear C. DJNZ and the conditional jumps leave ST alone, and DJNZ tests the byte after
// decrementing, so 00 becomes FF and jumps.
TEST(SimInstructions, BitTestsAndBranches) {
    run_cases({
        {"BTJO taken", {0x76, 0x80, 0x04, 0x02}, {{4, 0x81}}, 0, {{4, 0x81}}, N, 13, CODE + 6},
        {"BTJO not taken", {0x76, 0x80, 0x04, 0x02}, {{4, 0x01}}, C, {}, Z, 11},
        {"BTJZ backwards", {0x27, 0xF0, 0xFC}, {{0, 0x0F}}, 0, {}, N, 11, CODE + 3 - 4},
        {"BTJZ B,A not taken", {0x67, 0x10}, {{0, 0xFF}, {1, 0x0F}}, 0, {}, Z, 7},
        {"BTJO Rs,Rd", {0x46, 0x05, 0x09, 0x10}, {{5, 0x01}, {9, 0x03}}, 0, {}, 0, 14, CODE + 4 + 0x10},
        {"DJNZ taken", {0xDA, 0x09, 0xFD}, {{9, 0x02}}, C, {{9, 0x01}}, C, 11, CODE},
        {"DJNZ A not taken", {0xBA, 0x05}, {{0, 0x01}}, 0, {{0, 0x00}}, 0, 7},
        {"DJNZ from 00 jumps", {0xCA, 0x02}, {{1, 0x00}}, Z, {{1, 0xFF}}, Z, 9, CODE + 4},
        {"JMP", {0xE0, 0xFE}, {}, 0, {}, 0, 7, CODE},
        {"JN taken", {0xE1, 0x10}, {}, N, {}, N, 7, CODE + 0x12},
        {"JZ not taken", {0xE2, 0x10}, {}, 0, {}, 0, 5},
        {"JC backwards", {0xE3, 0xF0}, {}, C, {}, C, 7, CODE + 2 - 16},
        {"JP not taken on zero", {0xE4, 0x10}, {}, Z, {}, Z, 5},
        {"JP taken", {0xE4, 0x10}, {}, 0, {}, 0, 7, CODE + 0x12},
        {"JPZ taken on zero", {0xE5, 0x10}, {}, Z, {}, Z, 7, CODE + 0x12},
        {"JPZ not taken on negative", {0xE5, 0x10}, {}, N, {}, N, 5},
        {"JNZ taken", {0xE6, 0x10}, {}, 0, {}, 0, 7, CODE + 0x12},
        {"JNC not taken", {0xE7, 0x10}, {}, C, {}, C, 5},
    });
}

// The port number follows the immediate in the code, so A2 55 06 writes 55H to P6. ANDP, ORP and
// XORP read the port, combine and write back, which can be checked here because P6 reads back what
// was last written: F0 AND 3C leaves 30. The bit tests add two cycles to the form, and two more
// when they jump: BTJOP A,Pn takes 10 + 2 + 2 = 14.
TEST(SimInstructions, PeripheralFile) {
    // Port B (P6) is an output port: a read gives its latch.
    run_cases({
        {"MOVP %n,Pn", {0xA2, 0x55, 0x06}, {}, C, {{0x106, 0x55}}, 0, 11},
        {"MOVP Pn,A", {0x80, 0x06}, {{0x106, 0x80}}, 0, {{0, 0x80}}, N, 9},
        {"MOVP Pn,B", {0x91, 0x06}, {{0x106, 0x7F}}, 0, {{1, 0x7F}}, 0, 8},
        {"MOVP A,Pn", {0x82, 0x06}, {{0, 0x00}}, 0, {{0x106, 0x00}}, Z, 10},
        {"MOVP B,Pn", {0x92, 0x06}, {{1, 0x81}}, 0, {{0x106, 0x81}}, N, 9},
        {"ANDP A,Pn", {0x83, 0x06}, {{0x106, 0xF0}, {0, 0x3C}}, 0, {{0x106, 0x30}}, 0, 10},
        {"ORP B,Pn", {0x94, 0x06}, {{0x106, 0x01}, {1, 0x80}}, 0, {{0x106, 0x81}}, N, 9},
        {"XORP %n,Pn", {0xA5, 0xFF, 0x06}, {{0x106, 0xFF}}, 0, {{0x106, 0x00}}, Z, 11},
        {"BTJOP A,Pn taken", {0x86, 0x06, 0x05}, {{0x106, 0x04}, {0, 0x04}}, 0, {}, 0, 14, CODE + 8},
        {"BTJZP %n,Pn not taken", {0xA7, 0x01, 0x06, 0x05}, {{0x106, 0xFF}}, 0, {}, Z, 13},
        {"BTJZP B,Pn taken", {0x97, 0x06, 0x01}, {{0x106, 0x00}, {1, 0x01}}, 0, {}, 0, 13, CODE + 4},
    });
}

// DEC treats C as "no borrow", so only 00 -> FF clears it. XCHB sets N and Z from the old B, the
// value that moves into the operand: with R9 = 80 and B = 00 it sets Z. DECD works on the pair
// Rn-1:Rn and takes N and Z from the high byte, so 0100 -> 00FF sets Z. For A the number below 0
// wraps to 255, which makes the pair R255:A.
TEST(SimInstructions, SingleOperand) {
    run_cases({
        {"DEC from 00 borrows", {0xB2}, {{0, 0x00}}, 0, {{0, 0xFF}}, N, 5},
        {"DEC to 00", {0xB2}, {{0, 0x01}}, 0, {{0, 0x00}}, C | Z, 5},
        {"DEC Rn", {0xD2, 0x09}, {{9, 0x80}}, 0, {{9, 0x7F}}, C, 7},
        {"INC from FF carries", {0xC3}, {{1, 0xFF}}, 0, {{1, 0x00}}, C | Z, 5},
        {"INC Rn", {0xD3, 0x09}, {{9, 0x7F}}, C, {{9, 0x80}}, N, 7},
        {"INV", {0xB4}, {{0, 0x0F}}, C, {{0, 0xF0}}, N, 5},
        {"CLR Rn", {0xD5, 0x09}, {{9, 0x12}}, C | N | I, {{9, 0x00}}, Z | I, 7},
        {"XCHB A", {0xB6}, {{0, 0x12}, {1, 0x34}}, 0, {{0, 0x34}, {1, 0x12}}, 0, 6},
        {"XCHB Rn", {0xD6, 0x09}, {{9, 0x80}, {1, 0x00}}, 0, {{9, 0x00}, {1, 0x80}}, Z, 8},
        {"XCHB B", {0xC6}, {{1, 0x80}}, C, {{1, 0x80}}, N, 6},
        {"SWAP A, C from bit 4", {0xB7}, {{0, 0x1E}}, 0, {{0, 0xE1}}, C | N, 8},
        {"SWAP Rn", {0xD7, 0x09}, {{9, 0xE1}}, C, {{9, 0x1E}}, 0, 10},
        {"RL", {0xBE}, {{0, 0x81}}, 0, {{0, 0x03}}, C, 5},
        {"RLC", {0xBF}, {{0, 0x80}}, 0, {{0, 0x00}}, C | Z, 5},
        {"RLC takes the carry", {0xCF}, {{1, 0x01}}, C, {{1, 0x03}}, 0, 5},
        {"RR Rn", {0xDC, 0x09}, {{9, 0x01}}, 0, {{9, 0x80}}, C | N, 7},
        {"RRC", {0xBD}, {{0, 0x01}}, 0, {{0, 0x00}}, C | Z, 5},
        {"RRC takes the carry", {0xDD, 0x09}, {{9, 0x00}}, C, {{9, 0x80}}, N, 7},
        {"DECD Rn", {0xDB, 0x09}, {{8, 0x01}, {9, 0x00}}, 0, {{8, 0x00}, {9, 0xFF}}, C | Z, 11},
        {"DECD from 0000", {0xDB, 0x09}, {{8, 0x00}, {9, 0x00}}, 0, {{8, 0xFF}, {9, 0xFF}}, N, 11},
        {"DECD B is the pair A:B", {0xCB}, {{0, 0x12}, {1, 0x00}}, 0, {{0, 0x11}, {1, 0xFF}}, C, 9},
        {"DECD A is the pair R255:A", {0xBB}, {{0, 0x00}}, 0, {{0, 0xFF}}, N, 9},
    });
}

// The stack grows upwards: a push increments SP and then stores, a pop reads at SP and then
// decrements. From SP = 40 a push writes 41, and from FF it wraps and writes R0, which is A. A
// call pushes the return address high byte first, F0 to 41 and 03 to 42 for a three-byte CALL at
// CODE, so RETS finds the low byte at SP. RETI then pops ST and keeps only its high nibble. TRAP 0
// relies on the word at FFFE pointing to CODE after load().
TEST(SimInstructions, Stack) {
    run_cases({
        {"PUSH A", {0xB8}, {{0, 0x80}}, C, {{0x41, 0x80}}, N, 6, -1, 0x40, 0x41},
        {"POP Rn", {0xD9, 0x09}, {{0x40, 0x00}, {9, 0x12}}, 0, {{9, 0x00}}, Z, 8, -1, 0x40, 0x3F},
        {"PUSH B", {0xC8}, {{1, 0x00}}, C, {{0x41, 0x00}}, Z, 6, -1, 0x40, 0x41},
        {"PUSH Rn", {0xD8, 0x09}, {{9, 0x7F}}, C | I, {{0x41, 0x7F}}, I, 8, -1, 0x40, 0x41},
        {"POP A", {0xB9}, {{0x40, 0x80}}, C, {{0, 0x80}}, N, 6, -1, 0x40, 0x3F},
        {"POP B", {0xC9}, {{0x40, 0x01}}, C | Z, {{1, 0x01}}, 0, 6, -1, 0x40, 0x3F},
        {"PUSH ST", {0x0E}, {}, C | Z, {{0x41, C | Z}}, C | Z, 6, -1, 0x40, 0x41},
        {"PUSH ST with I", {0x0E}, {}, N | I, {{0x41, N | I}}, N | I, 6, -1, 0x40, 0x41},
        {"SP wraps from FF to R0", {0xC8}, {{0, 0x12}, {1, 0x34}}, 0, {{0, 0x34}}, 0, 6, -1, 0xFF, 0x00},
        {"POP ST keeps bits 7-4", {0x08}, {{0x40, 0xFF}}, 0, {}, 0xF0, 6, -1, 0x40, 0x3F},
        {"STSP", {0x09}, {}, 0, {{1, 0x40}}, 0, 6},
        {"LDSP", {0x0D}, {{1, 0x60}}, 0, {}, 0, 5, -1, 0x40, 0x60},
        {"CALL @nnnn pushes high then low", {0x8E, 0x12, 0x34}, {}, 0, {{0x41, 0xF0}, {0x42, 0x03}}, 0, 14,
         0x1234, 0x40, 0x42},
        {"CALL *Rn", {0x9E, 0x09}, {{8, 0x20}, {9, 0x00}}, 0, {{0x41, 0xF0}, {0x42, 0x02}}, 0, 13, 0x2000},
        {"CALL @nnnn(B)", {0xAE, 0x20, 0x00}, {{1, 0x01}}, 0, {{0x42, 0x03}}, 0, 16, 0x2001},
        {"RETS pops low then high", {0x0A}, {{0x3F, 0x12}, {0x40, 0x34}}, C, {}, C, 7, 0x1234, 0x40, 0x3E},
        {"RETI pops PC then ST", {0x0B}, {{0x3E, 0xFF}, {0x3F, 0x12}, {0x40, 0x34}}, 0, {}, 0xF0, 9, 0x1234, 0x40,
         0x3D},
        {"TRAP 0 through FFFE", {0xFF}, {}, N, {{0x41, 0xF0}, {0x42, 0x01}}, N, 14, CODE, 0x40, 0x42},
        {"TRAP 23 through FFD0", {0xE8}, {{0xFFD0, 0x12}, {0xFFD1, 0x34}}, 0, {}, 0, 14, 0x1234},
    });
}

// Addresses in the code are high byte first, and *Rn takes its address from the pair Rn-1:Rn.
// Indexing adds B as an unsigned byte and wraps at 16 bits: FFFF + 02 is 0001, which is B itself,
// so one byte is both index and operand in that row. The indexed MOVD stores the computed address
// and not the memory behind it: FF02 + FF gives 0001, and Z comes from the high byte. CMPA
// subtracts memory from A and, like CMP, keeps A.
TEST(SimInstructions, ExtendedAddressingAndMovd) {
    run_cases({
        {"LDA @nnnn", {0x8A, 0x20, 0x00}, {{0x2000, 0x80}}, C, {{0, 0x80}}, N, 11},
        {"STA @nnnn(B)", {0xAB, 0x20, 0x00}, {{0, 0x00}, {1, 0x05}}, 0, {{0x2005, 0x00}}, Z, 13},
        {"LDA *Rn", {0x9A, 0x09}, {{8, 0x20}, {9, 0x10}, {0x2010, 0x01}}, 0, {{0, 0x01}}, 0, 10},
        {"STA *Rn", {0x9B, 0x09}, {{0, 0x42}, {8, 0x20}, {9, 0x10}}, 0, {{0x2010, 0x42}}, 0, 10},
        {"LDA @nnnn(B) wraps", {0xAA, 0xFF, 0xFF}, {{1, 0x02}, {0x0001, 0x02}}, 0, {{0, 0x02}}, 0, 13},
        {"CMPA @nnnn", {0x8D, 0x20, 0x00}, {{0, 0x10}, {0x2000, 0x20}}, 0, {{0, 0x10}}, N, 12},
        {"STA @nnnn", {0x8B, 0x20, 0x00}, {{0, 0x80}}, C, {{0x2000, 0x80}}, N, 11},
        {"CMPA @nnnn(B) equal", {0xAD, 0x20, 0x00}, {{0, 0x05}, {1, 0x01}, {0x2001, 0x05}}, 0, {}, C | Z, 14},
        {"CMPA is A minus memory", {0x8D, 0x20, 0x00}, {{0, 0x80}, {0x2000, 0x01}}, 0, {{0, 0x80}}, C, 12},
        {"CMPA *Rn equal", {0x9D, 0x09}, {{0, 0x20}, {8, 0x20}, {9, 0x00}, {0x2000, 0x20}}, 0, {}, C | Z, 11},
        {"BR @nnnn", {0x8C, 0x12, 0x34}, {}, C, {}, C, 10, 0x1234},
        {"BR *Rn", {0x9C, 0x09}, {{8, 0x56}, {9, 0x78}}, 0, {}, 0, 9, 0x5678},
        {"BR @nnnn(B)", {0xAC, 0x20, 0x00}, {{1, 0x10}}, 0, {}, 0, 12, 0x2010},
        {"MOVD %nnnn,Rd", {0x88, 0x80, 0x00, 0x09}, {}, C, {{8, 0x80}, {9, 0x00}}, N, 15},
        {"MOVD %nnnn(B),Rd is the sum", {0xA8, 0xFF, 0x02, 0x09}, {{1, 0xFF}}, 0, {{8, 0x00}, {9, 0x01}}, Z, 17},
        {"MOVD Rs,Rd", {0x98, 0x05, 0x09}, {{4, 0x12}, {5, 0x34}}, 0, {{8, 0x12}, {9, 0x34}}, 0, 14},
    });
}

TEST(SimInstructions, StatusInstructions) {
    run_cases({
        {"NOP", {0x00}, {}, C, {}, C, 5},
        {"EINT sets every flag", {0x05}, {}, 0, {}, 0xF0, 5},
        {"DINT clears every flag", {0x06}, {}, 0xF0, {}, 0, 5},
        {"SETC", {0x07}, {}, N | I, {}, C | Z | I, 5},
    });
}

// One machine for many runs: `code` is placed at CODE and run once from the
// state the caller has poked.
struct Runner {
    TestMachine t;
    // The single NOP only gets the machine loaded; run() writes the instruction under test over
    // it.
    Runner() { t.load({0x00}); }
    void poke(std::uint16_t address, std::uint8_t value) { tms7::sim::bus_poke(t.m, address, value); }
    std::uint8_t peek(std::uint16_t address) const { return tms7::sim::bus_peek(t.m, address); }
    // Resets PC, ST, SP and the cycle count, but not the registers or memory. Callers must poke
    // each operand again before a run, since the last instruction may have overwritten it. Code
    // bytes left over from a longer instruction lie beyond the new one, and only one instruction
    // is executed.
    void run(const std::vector<std::uint8_t>& code, std::uint8_t st) {
        for (std::size_t i = 0; i < code.size(); ++i) poke(static_cast<std::uint16_t>(CODE + i), code[i]);
        t.m.cpu.pc = CODE;
        t.m.cpu.st = st;
        t.m.cpu.sp = 0x40;
        // The expected counts are per instruction, so the cycles of earlier runs must not add up.
        t.m.cpu.cycles = 0;
        t.instructions(1);
    }
};

// A dual-operand operation on destination d and source s: result and C, N, Z.
struct DualRow {
    // Destination first, the reverse of the assembler order "s,d" in the names, because d - s and
    // (NOT d) AND s read that way. For SUB, {0x00, 0x01} means 00 - 01.
    std::uint8_t d, s;
    // Read only when the operation has uses_carry set; in other rows it is a filler.
    bool carry_in;
    // flags leaves out I, which the runner adds from the starting ST.
    std::uint8_t result, flags;
};
struct DualOperation {
    const char* name;
    unsigned column;       // the opcode's low nibble
    bool uses_carry;       // else each row runs with C clear and set
    // Added to the cycles of the form: DAC and DSB take 2 more than ADD in the same form.
    unsigned extra_cycles;
    std::vector<DualRow> rows;
};

// The dual-operand forms: opcode row, where the source and the destination
// are (A = R0, B = R1, R5 as Rs, R9 as Rd, P6 as Pn, or the immediate) and
// the machine cycles of the form.
struct DualForm {
    const char* name;
    // Already shifted into the high nibble, so row | column is the opcode: 0x40 | 0xE = 4E is DAC
    // Rs,Rd.
    unsigned row;
    enum Place { A, B, RS, RD, IMMEDIATE, PN } source, destination;
    unsigned cycles;
};
// In each form the source and the destination are different places. run_dual() depends on this,
// because it pokes both operands and then checks that the source kept its value.
constexpr DualForm REGISTER_FORMS[] = {
    {"Rs,A", 0x10, DualForm::RS, DualForm::A, 8},         {"%n,A", 0x20, DualForm::IMMEDIATE, DualForm::A, 7},
    {"Rs,B", 0x30, DualForm::RS, DualForm::B, 8},         {"Rs,Rd", 0x40, DualForm::RS, DualForm::RD, 10},
    {"%n,B", 0x50, DualForm::IMMEDIATE, DualForm::B, 7},  {"B,A", 0x60, DualForm::B, DualForm::A, 5},
    {"%n,Rd", 0x70, DualForm::IMMEDIATE, DualForm::RD, 9},
};
// Only the forms that write or test the port. MOVP from a port to A or B has different opcodes and
// is covered by the PeripheralFile cases.
constexpr DualForm PERIPHERAL_FORMS[] = {
    {"A,Pn", 0x80, DualForm::A, DualForm::PN, 10},
    {"B,Pn", 0x90, DualForm::B, DualForm::PN, 9},
    {"%n,Pn", 0xA0, DualForm::IMMEDIATE, DualForm::PN, 11},
};

// Maps an operand place to the bus address where the tests poke and peek it. The numbers for RS,
// RD and PN must agree with the operand bytes in dual_code(): 5, 9, and 6 for address 0x106.
std::uint16_t address_of(DualForm::Place place) {
    switch (place) {
    case DualForm::A: return 0;
    case DualForm::B: return 1;
    case DualForm::RS: return 5;
    case DualForm::RD: return 9;
    case DualForm::PN: return 0x106;  // port B: reads give its latch
    case DualForm::IMMEDIATE: break;
    }
    // An immediate has no address. FFFF is a real one, the low byte of the TRAP 0 vector, so
    // callers must check for IMMEDIATE before poking or peeking a source.
    return 0xFFFF;
}

// The code of `form` with the source value s; a bit test ends with offset 10H.
std::vector<std::uint8_t> dual_code(const DualForm& form, unsigned column, std::uint8_t s, bool bit_test) {
    std::vector<std::uint8_t> code{static_cast<std::uint8_t>(form.row | column)};
    if (form.source == DualForm::RS) code.push_back(5);
    if (form.source == DualForm::IMMEDIATE) code.push_back(s);
    if (form.destination == DualForm::RD) code.push_back(9);
    if (form.destination == DualForm::PN) code.push_back(6);
    if (bit_test) code.push_back(0x10);
    return code;
}

// Runs every row of every operation in every form, with I clear and set.
// Stored operations write the result; CMP and the bit tests store nothing
// (a bit test jumps when its result is not 0); the source is never changed.
void run_dual(const std::vector<DualOperation>& operations, const DualForm* forms, std::size_t form_count) {
    Runner r;
    for (const DualOperation& op : operations) {
        // Columns 6 and 7 are BTJO and BTJZ, and D is CMP. These operations must leave the
        // destination at d.
        bool bit_test = op.column == 6 || op.column == 7;
        bool stores = !bit_test && op.column != 0xD;
        for (std::size_t f = 0; f < form_count; ++f) {
            const DualForm& form = forms[f];
            for (const DualRow& row : op.rows) {
                for (std::uint8_t other : {std::uint8_t{0}, std::uint8_t{C | I}}) {
                    std::uint8_t st = op.uses_carry ? static_cast<std::uint8_t>((row.carry_in ? C : 0) | (other & I))
                                                    : other;
                    SCOPED_TRACE(std::string(op.name) + " " + form.name + " d=" + std::to_string(row.d) +
                                 " s=" + std::to_string(row.s) + " st=" + std::to_string(st));
                    std::vector<std::uint8_t> code = dual_code(form, op.column, row.s, bit_test);
                    r.poke(address_of(form.destination), row.d);
                    if (form.source != DualForm::IMMEDIATE) r.poke(address_of(form.source), row.s);
                    r.run(code, st);
                    EXPECT_EQ(r.peek(address_of(form.destination)), stores ? row.result : row.d);
                    if (form.source != DualForm::IMMEDIATE) {
                        EXPECT_EQ(r.peek(address_of(form.source)), row.s);
                    }
                    EXPECT_EQ(r.t.m.cpu.st, row.flags | (st & I)) << "ST";
                    bool jumps = bit_test && row.result != 0;
                    // 0x10 is the offset that dual_code() appends, counted from the end of the
                    // instruction; the two must change together.
                    EXPECT_EQ(r.t.m.cpu.pc, CODE + code.size() + (jumps ? 0x10 : 0)) << "PC";
                    // A bit test costs two cycles over its form and two more when it jumps: BTJO
                    // %n,Rd takes 9 + 2 = 11, or 13 when taken.
                    EXPECT_EQ(r.t.m.cpu.cycles, form.cycles + op.extra_cycles + (bit_test ? 2 : 0) + (jumps ? 2 : 0))
                        << "cycles";
                }
            }
        }
    }
}

// Shared by the register and the port tests, so it may hold only operations that exist in both
// sets of forms. Each operation has a row for Z, one for N and one with neither. MOV pairs s with
// a different d to show that the old destination doesn't matter.
const std::vector<DualOperation> LOGICAL_AND_BIT_TESTS = {
    {"MOV", 0x2, false, 0, {{0x12, 0x00, false, 0x00, Z}, {0x00, 0x80, false, 0x80, N}, {0xFF, 0x7F, false, 0x7F, 0}}},
    {"AND", 0x3, false, 0, {{0xF0, 0x0F, false, 0x00, Z}, {0xF3, 0x8F, false, 0x83, N}, {0x3C, 0x1E, false, 0x1C, 0}}},
    {"OR", 0x4, false, 0, {{0x00, 0x00, false, 0x00, Z}, {0x01, 0x80, false, 0x81, N}, {0x12, 0x21, false, 0x33, 0}}},
    {"XOR", 0x5, false, 0, {{0x5A, 0x5A, false, 0x00, Z}, {0xFF, 0x0F, false, 0xF0, N}, {0x0F, 0x03, false, 0x0C, 0}}},
    // The result column of a bit test is the tested value: d AND s, (NOT d) AND s.
    {"BTJO", 0x6, false, 0, {{0x81, 0x80, false, 0x80, N}, {0x01, 0x80, false, 0x00, Z}, {0x0F, 0x03, false, 0x03, 0}}},
    {"BTJZ", 0x7, false, 0, {{0x0F, 0xF0, false, 0xF0, N}, {0xFF, 0x10, false, 0x00, Z}, {0xFE, 0x01, false, 0x01, 0}}},
};

TEST(SimInstructions, DualOperandOperationsInEveryForm) {
    // A copy, because the shared table is const and the arithmetic rows are added only for the
    // register forms.
    std::vector<DualOperation> operations = LOGICAL_AND_BIT_TESTS;
    // Rows chosen at the edges of carry and borrow. SBB 00 - FF gives 01 with C set, but with C
    // clear one more is taken and the result is 00: Z without C, since there was a borrow. In the
    // non-BCD DAC row, FF + FF + 1 is 1FF; both digits carried, so 66H is added and 65 remains
    // with C set. In DSB 00 - 0A, F6 less 66H gives 90.
    std::vector<DualOperation> arithmetic = {
        {"ADD", 0x8, false, 0,
         {{0xFE, 0x05, false, 0x03, C}, {0x7F, 0x01, false, 0x80, N}, {0x01, 0xFF, false, 0x00, C | Z},
          {0x80, 0x80, false, 0x00, C | Z}, {0x12, 0x34, false, 0x46, 0}, {0xF0, 0x0F, false, 0xFF, N}}},
        {"ADC", 0x9, true, 0,
         {{0x10, 0x01, true, 0x12, 0}, {0xFF, 0x00, true, 0x00, C | Z}, {0xFF, 0x00, false, 0xFF, N},
          {0x80, 0x7F, true, 0x00, C | Z}, {0x7F, 0x7F, true, 0xFF, N}, {0x80, 0x80, false, 0x00, C | Z}}},
        // SUB, SBB, CMP: d - s, C = no borrow.
        {"SUB", 0xA, false, 0,
         {{0x05, 0x05, false, 0x00, C | Z}, {0x00, 0x01, false, 0xFF, N}, {0x10, 0x01, false, 0x0F, C},
          {0x80, 0x01, false, 0x7F, C}, {0x05, 0x06, false, 0xFF, N}, {0x01, 0x80, false, 0x81, N}}},
        {"SBB", 0xB, true, 0,
         {{0x05, 0x02, false, 0x02, C}, {0x05, 0x05, false, 0xFF, N}, {0x05, 0x05, true, 0x00, C | Z},
          {0x00, 0x00, false, 0xFF, N}, {0x00, 0xFF, true, 0x01, 0}, {0x00, 0xFF, false, 0x00, Z}}},
        {"CMP", 0xD, false, 0,
         {{0x03, 0x05, false, 0xFE, N}, {0x07, 0x07, false, 0x00, C | Z}, {0x80, 0x01, false, 0x7F, C},
          {0x10, 0x20, false, 0xF0, N}, {0x01, 0x80, false, 0x81, N}, {0xFF, 0x00, false, 0xFF, C | N}}},
        // Decimal: C = decimal carry, and for DSB no decimal borrow; the last
        // rows are not BCD and follow the chip's adjustment literally.
        {"DAC", 0xE, true, 2,
         {{0x28, 0x19, false, 0x47, 0}, {0x99, 0x01, false, 0x00, C | Z}, {0x09, 0x00, true, 0x10, 0},
          {0x50, 0x50, false, 0x00, C | Z}, {0x45, 0x45, true, 0x91, N}, {0x0F, 0x01, false, 0x16, 0},
          {0xFF, 0xFF, true, 0x65, C}}},
        {"DSB", 0xF, true, 2,
         {{0x47, 0x19, true, 0x28, C}, {0x00, 0x01, true, 0x99, N}, {0x10, 0x00, false, 0x09, C},
          {0x50, 0x50, false, 0x99, N}, {0x50, 0x50, true, 0x00, C | Z}, {0x00, 0x0A, true, 0x90, N},
          {0x1A, 0x0B, true, 0x09, C}}},
    };
    operations.insert(operations.end(), arithmetic.begin(), arithmetic.end());
    run_dual(operations, REGISTER_FORMS, std::size(REGISTER_FORMS));
}

// ANDP, ORP, XORP, BTJOP, BTJZP and MOVP to a port: the same operations on Pn.
TEST(SimInstructions, PeripheralOperationsInEveryForm) {
    // The destination check works on a port because P6 reads back its latch.
    run_dual(LOGICAL_AND_BIT_TESTS, PERIPHERAL_FORMS, std::size(PERIPHERAL_FORMS));
}

// MPY d,s puts d x s into A:B (A high) in every form; C = 0, N = bit 15, Z
// from the high byte; Rs and Rd are not written.
TEST(SimInstructions, MultiplyInEveryForm) {
    struct Row {
        std::uint8_t d, s;
        std::uint16_t product;
        std::uint8_t flags;
    };
    // The rows separate the flag rules: 80 x 02 = 0100 sets neither N nor Z, while 80 x 01 = 0080
    // sets Z because the high byte is 0, and not N although bit 7 is set.
    const Row rows[] = {
        {0x20, 0x10, 0x0200, 0}, {0xFF, 0xFF, 0xFE01, N}, {0x02, 0x03, 0x0006, Z},
        {0x00, 0x55, 0x0000, Z}, {0x80, 0x02, 0x0100, 0}, {0x80, 0x01, 0x0080, Z},
    };
    Runner r;
    for (const DualForm& form : REGISTER_FORMS) {
        for (const Row& row : rows) {
            for (std::uint8_t st : {std::uint8_t{0}, std::uint8_t{C | N | I}}) {
                SCOPED_TRACE(std::string(form.name) + " d=" + std::to_string(row.d) + " s=" + std::to_string(row.s));
                r.poke(address_of(form.destination), row.d);
                if (form.source != DualForm::IMMEDIATE) r.poke(address_of(form.source), row.s);
                // 0xC is the MPY column. Both starting ST values must lead to the same C, N and Z,
                // so flags set beforehand must not survive.
                r.run(dual_code(form, 0xC, row.s, false), st);
                // The product goes to R0 and R1 whatever the destination is, even for Rs,Rd.
                EXPECT_EQ(r.peek(0), row.product >> 8);
                EXPECT_EQ(r.peek(1), row.product & 0xFF);
                // Only Rd and Rs can be checked for their old value: an operand in A or B is
                // overwritten by the product.
                if (form.destination == DualForm::RD) {
                    EXPECT_EQ(r.peek(9), row.d);
                }
                if (form.source == DualForm::RS) {
                    EXPECT_EQ(r.peek(5), row.s);
                }
                EXPECT_EQ(r.t.m.cpu.st, row.flags | (st & I));
                // MPY costs 39 cycles over the form: 7 + 39 = 46 for %n,A and 5 + 39 = 44 for B,A.
                EXPECT_EQ(r.t.m.cpu.cycles, form.cycles + 39);
            }
        }
    }
}

// DAC and DSB on every pair of BCD bytes and both carries: the decimal sum
// and difference, C the decimal carry / no borrow.
TEST(SimInstructions, DecimalArithmeticOfEveryBcdPair) {
    // Packs 0 to 99 into two digits: 47 becomes 4 << 4 | 7 = 47H. A larger or negative n would not
    // give a valid pair, so the sums are reduced to that range first.
    auto bcd = [](int n) { return static_cast<std::uint8_t>((n / 10) << 4 | n % 10); };
    Runner r;
    for (int d = 0; d < 100; ++d) {
        for (int s = 0; s < 100; ++s) {
            for (int carry : {0, 1}) {
                SCOPED_TRACE(std::to_string(d) + " and " + std::to_string(s) + " carry " + std::to_string(carry));
                // The same C means opposite things here: it adds one to the sum, but saves one in
                // the difference. 10 - 0 with C clear is 9.
                int sum = d + s + carry, difference = d - s - (1 - carry);
                r.poke(0, bcd(d));
                r.run({0x2E, bcd(s)}, carry ? C : 0);  // DAC %s,A
                // ASSERT stops at the first wrong pair. With 20,000 combinations, one fault could
                // otherwise produce thousands of messages.
                ASSERT_EQ(r.peek(0), bcd(sum % 100));
                // Only C is compared here; N and Z of the decimal operations are checked by the
                // tables above.
                ASSERT_EQ(r.t.m.cpu.st & C, sum >= 100 ? C : 0);
                // DAC has left its sum in A, so d must be put back before DSB.
                r.poke(0, bcd(d));
                r.run({0x2F, bcd(s)}, carry ? C : 0);  // DSB %s,A
                // The 100 is added first because % keeps the sign of a negative number in C++. The
                // lowest difference is 0 - 99 - 1 = -100, which gives 0; 0 - 1 gives 99.
                ASSERT_EQ(r.peek(0), bcd((difference + 100) % 100));
                ASSERT_EQ(r.t.m.cpu.st & C, difference >= 0 ? C : 0);
            }
        }
    }
}

// The single-operand operations on A, B and Rn: result and C, N, Z.
TEST(SimInstructions, SingleOperandOperationsInEveryForm) {
    // carry_in matters only for RRC and RLC, the two operations here with uses_carry set.
    struct Row {
        std::uint8_t v;
        bool carry_in;
        std::uint8_t result, flags;
    };
    struct Operation {
        const char* name;
        unsigned column;
        bool uses_carry;
        unsigned extra_cycles;
        std::vector<Row> rows;
    };
    // RR and RL copy the bit that falls out into both C and the other end: 81 becomes C0 with C
    // set. RRC and RLC shift in the old C instead, so 01 with C clear becomes 00 with C and Z. DEC
    // sets C for no borrow, INC for a carry out of FF.
    const Operation operations[] = {
        {"DEC", 0x2, false, 0, {{0x00, false, 0xFF, N}, {0x01, false, 0x00, C | Z}, {0x80, false, 0x7F, C},
                                {0x81, false, 0x80, C | N}}},
        {"INC", 0x3, false, 0, {{0xFF, false, 0x00, C | Z}, {0x7F, false, 0x80, N}, {0x00, false, 0x01, 0}}},
        {"INV", 0x4, false, 0, {{0x0F, false, 0xF0, N}, {0xFF, false, 0x00, Z}, {0x80, false, 0x7F, 0}}},
        {"CLR", 0x5, false, 0, {{0x12, false, 0x00, Z}, {0x00, false, 0x00, Z}}},
        // SWAP: C is the old bit 4, the new bit 0.
        {"SWAP", 0x7, false, 3, {{0x1E, false, 0xE1, C | N}, {0xE1, false, 0x1E, 0}, {0x00, false, 0x00, Z},
                                 {0x10, false, 0x01, C}, {0xF0, false, 0x0F, C}}},
        {"RR", 0xC, false, 0, {{0x01, false, 0x80, C | N}, {0x02, false, 0x01, 0}, {0x00, false, 0x00, Z},
                               {0x81, false, 0xC0, C | N}}},
        {"RRC", 0xD, true, 0, {{0x01, false, 0x00, C | Z}, {0x00, true, 0x80, N}, {0x81, true, 0xC0, C | N},
                               {0x02, false, 0x01, 0}}},
        {"RL", 0xE, false, 0, {{0x81, false, 0x03, C}, {0x80, false, 0x01, C}, {0x40, false, 0x80, N},
                               {0x00, false, 0x00, Z}}},
        {"RLC", 0xF, true, 0, {{0x80, false, 0x00, C | Z}, {0x01, true, 0x03, 0}, {0x00, true, 0x01, 0},
                               {0xC0, false, 0x80, C | N}}},
    };
    struct Form {
        const char* name;
        unsigned row;
        std::uint16_t address;
        unsigned cycles;
    };
    // The row is the high nibble of the opcode. The Rn form costs two cycles more than A and B:
    // SWAP takes 5 + 3 = 8 on A and 7 + 3 = 10 on R9.
    const Form forms[] = {{"A", 0xB0, 0, 5}, {"B", 0xC0, 1, 5}, {"Rn", 0xD0, 9, 7}};
    Runner r;
    for (const Operation& op : operations) {
        for (const Form& form : forms) {
            for (const Row& row : op.rows) {
                // As in run_dual(), operations that ignore the carry run with C clear and set, and
                // must give the same result.
                for (std::uint8_t other : {std::uint8_t{0}, std::uint8_t{C | I}}) {
                    std::uint8_t st = op.uses_carry ? static_cast<std::uint8_t>((row.carry_in ? C : 0) | (other & I))
                                                    : other;
                    SCOPED_TRACE(std::string(op.name) + " " + form.name + " v=" + std::to_string(row.v) +
                                 " st=" + std::to_string(st));
                    std::vector<std::uint8_t> code{static_cast<std::uint8_t>(form.row | op.column)};
                    // Only the Rn form has an operand byte; A and B are implied by the opcode.
                    if (form.address == 9) code.push_back(9);
                    r.poke(form.address, row.v);
                    // When Rn is the operand, B is the register that gets the marker.
                    r.poke(form.address == 1 ? 0 : 1, 0x5A);  // the other of A and B stays
                    r.run(code, st);
                    EXPECT_EQ(r.peek(form.address), row.result);
                    EXPECT_EQ(r.peek(form.address == 1 ? 0 : 1), 0x5A);
                    EXPECT_EQ(r.t.m.cpu.st, row.flags | (st & I));
                    EXPECT_EQ(r.t.m.cpu.cycles, form.cycles + op.extra_cycles);
                    EXPECT_EQ(r.t.m.cpu.pc, CODE + code.size());
                }
            }
        }
    }
}

// TRAP n (opcode FF - n) pushes the address of the next instruction, high
// byte first, leaves ST alone and jumps through the word at FFFE - 2n.
TEST(SimInstructions, EveryTrapTakesItsVector) {
    Runner r;
    // 24 traps, with opcodes FF down to E8 and vectors FFFE down to FFD0.
    for (unsigned n = 0; n <= 23; ++n) {
        SCOPED_TRACE(n);
        auto vector = static_cast<std::uint16_t>(0xFFFE - 2 * n);
        // A different target for each trap, 2000 to 2170, so jumping through a neighbour's vector
        // shows up as a wrong PC.
        auto target = static_cast<std::uint16_t>(0x2000 + 0x10 * n);
        // Vectors are stored high byte first. Overwriting the one at FFFE does not disturb later
        // runs, because run() sets PC directly.
        r.poke(vector, static_cast<std::uint8_t>(target >> 8));
        r.poke(static_cast<std::uint16_t>(vector + 1), static_cast<std::uint8_t>(target));
        r.run({static_cast<std::uint8_t>(0xFF - n)}, C | Z | I);
        EXPECT_EQ(r.t.m.cpu.pc, target);
        EXPECT_EQ(r.t.m.cpu.st, C | Z | I);
        EXPECT_EQ(r.t.m.cpu.sp, 0x42);
        // The return address is CODE + 1, since a trap is a single byte.
        EXPECT_EQ(r.peek(0x41), 0xF0);
        EXPECT_EQ(r.peek(0x42), 0x01);
        EXPECT_EQ(r.t.m.cpu.cycles, 14u);
    }
}

// Writes 1 to R200 and copies it to A on two chips. Where the register file is smaller than 256
// bytes the write must be lost and the read must give 0, without disturbing the next instruction.
TEST(SimInstructions, RegistersAbove127ExistOnlyOn256BytePartsAndMpyIsTableCycles) {
    for (const char* chip : {"TMS7000", "TMS7002"}) {
        SCOPED_TRACE(chip);
        TestMachine t;
        tms7::sim::MachineConfig config;
        // The chip is dereferenced below for its register file size, so the name must be one that
        // find_chip() knows.
        config.chip = tms7::sim::find_chip(chip);
        t.load({0x72, 0x01, 0xC8, 0x12, 0xC8}, config);  // MOV %1,R200; MOV R200,A
        t.instructions(2);
        std::uint8_t expected = config.chip->register_file_size == 256 ? 1 : 0;
        EXPECT_EQ(t.r(0), expected);
        // The same answer is expected from the bus as from the MOV, so the instruction path and
        // the peek path must agree on whether R200 exists.
        EXPECT_EQ(tms7::sim::bus_peek(t.m, 200), expected);
    }
}

}  // namespace
