// The simulator's opcode table against the disassembler's decoder, the
// core's own operand fetches against the table, and both against the chip's
// opcode map, transcribed on its own.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <sstream>
#include <string>

#include "isa/decode.h"
#include "sim/opcodes.h"
#include "support/sim_support.h"

namespace {

using namespace tms7::sim;

TEST(SimOpcodes, LengthsAgreeWithTheDecoder) {
    int defined = 0;
    for (unsigned op = 0; op < 256; ++op) {
        SCOPED_TRACE(op);
        const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(op), 0x12, 0x34, 0x56};
        tms7::DecodedInstruction decoded = tms7::decode_instruction(bytes, 4, 0xF000);
        EXPECT_EQ(OPCODES[op].length, decoded.length);
        EXPECT_EQ(OPCODES[op].defined, decoded.defined);
        defined += OPCODES[op].defined ? 1 : 0;
    }
    EXPECT_EQ(defined, 226);  // B1 counts as undefined
}

// Executing an opcode that does not jump fetches exactly its length; one that
// branches fetches its length before the branch (checked with offset 0).
TEST(SimOpcodes, CoreFetchesTheTableLength) {
    for (unsigned op = 0; op < 256; ++op) {
        SCOPED_TRACE(op);
        bool control = op == 0x0A || op == 0x0B || (op & 0x8F) == 0x8C || (op & 0x8F) == 0x8E || op >= 0xE8 ||
                       op == 0x9C || op == 0x9E || op == 0xAC || op == 0xAE;
        if (control) continue;  // RETS, RETI, BR, CALL, TRAP leave through their target
        tms7::sim::testing::TestMachine t;
        // Operands R1 (or 01), a relative offset 0: a taken branch lands on the next instruction.
        t.load({static_cast<std::uint8_t>(op), 0x00, 0x00, 0x00, 0x00});
        unsigned length = OPCODES[op].length;
        bool relative = OPCODES[op].branch || op == 0xE0;
        for (unsigned i = 1; i < length; ++i) {
            tms7::sim::bus_poke(t.m, static_cast<std::uint16_t>(0xF000 + i), i == length - 1 && relative ? 0x00 : 0x01);
        }
        t.m.cpu.sp = 0x40;
        t.instructions(1);
        EXPECT_EQ(t.m.cpu.pc, 0xF000 + OPCODES[op].length);
        std::uint64_t cycles = OPCODES[op].cycles;
        EXPECT_TRUE(t.m.cpu.cycles == cycles || (OPCODES[op].branch && t.m.cpu.cycles == cycles + 2));
    }
}

// The opcode map of the chip, one row per high nibble: "bytes:cycles", with
// "/taken" for a conditional branch; "-" undefined (one byte, 5 cycles), "?"
// the undocumented B1 (the same). The cycles are the TI data book's as the
// MAME core carries them; written down independently of OPCODES.
constexpr const char* CHIP_OPCODE_MAP[16] = {
    // 0     1       2       3       4       5       6       7
    // 8     9       A       B       C       D       E       F
    "1:5     1:6     -       -       -       1:5     1:5     1:5     "
    "1:6     1:6     1:7     1:9     -       1:5     1:6     -",
    "-       -       2:8     2:8     2:8     2:8     3:10/12 3:10/12 "
    "2:8     2:8     2:8     2:8     2:47    2:8     2:10    2:10",
    "-       -       2:7     2:7     2:7     2:7     3:9/11  3:9/11  "
    "2:7     2:7     2:7     2:7     2:46    2:7     2:9     2:9",
    "-       -       2:8     2:8     2:8     2:8     3:10/12 3:10/12 "
    "2:8     2:8     2:8     2:8     2:47    2:8     2:10    2:10",
    "-       -       3:10    3:10    3:10    3:10    4:12/14 4:12/14 "
    "3:10    3:10    3:10    3:10    3:49    3:10    3:12    3:12",
    "-       -       2:7     2:7     2:7     2:7     3:9/11  3:9/11  "
    "2:7     2:7     2:7     2:7     2:46    2:7     2:9     2:9",
    "-       -       1:5     1:5     1:5     1:5     2:7/9   2:7/9   "
    "1:5     1:5     1:5     1:5     1:44    1:5     1:7     1:7",
    "-       -       3:9     3:9     3:9     3:9     4:11/13 4:11/13 "
    "3:9     3:9     3:9     3:9     3:48    3:9     3:11    3:11",
    "2:9     -       2:10    2:10    2:10    2:10    3:12/14 3:12/14 "
    "4:15    -       3:11    3:11    3:10    3:12    3:14    -",
    "-       2:8     2:9     2:9     2:9     2:9     3:11/13 3:11/13 "
    "3:14    -       2:10    2:10    2:9     2:11    2:13    -",
    "-       -       3:11    3:11    3:11    3:11    4:13/15 4:13/15 "
    "4:17    -       3:13    3:13    3:12    3:14    3:16    -",
    "1:6     ?       1:5     1:5     1:5     1:5     1:6     1:8     "
    "1:6     1:6     2:7/9   1:9     1:5     1:5     1:5     1:5",
    "1:6     1:6     1:5     1:5     1:5     1:5     1:6     1:8     "
    "1:6     1:6     2:7/9   1:9     1:5     1:5     1:5     1:5",
    "2:8     2:7     2:7     2:7     2:7     2:7     2:8     2:10    "
    "2:8     2:8     3:9/11  2:11    2:7     2:7     2:7     2:7",
    "2:7     2:5/7   2:5/7   2:5/7   2:5/7   2:5/7   2:5/7   2:5/7   "
    "1:14    1:14    1:14    1:14    1:14    1:14    1:14    1:14",
    "1:14    1:14    1:14    1:14    1:14    1:14    1:14    1:14    "
    "1:14    1:14    1:14    1:14    1:14    1:14    1:14    1:14",
};

struct ChipOpcode {
    bool defined = false;
    unsigned length = 1, cycles = 5, taken = 0;  // taken: 0 = not a conditional branch
};

std::array<ChipOpcode, 256> chip_opcodes() {
    std::array<ChipOpcode, 256> map{};
    for (unsigned row = 0; row < 16; ++row) {
        std::istringstream cells(CHIP_OPCODE_MAP[row]);
        std::string cell;
        for (unsigned column = 0; column < 16; ++column) {
            EXPECT_TRUE(static_cast<bool>(cells >> cell)) << "row " << row;
            ChipOpcode& entry = map[row * 16 + column];
            if (cell == "-" || cell == "?") continue;
            entry.defined = true;
            std::size_t colon = cell.find(':'), slash = cell.find('/');
            entry.length = static_cast<unsigned>(std::stoul(cell.substr(0, colon)));
            entry.cycles = static_cast<unsigned>(std::stoul(cell.substr(colon + 1)));
            if (slash != std::string::npos) entry.taken = static_cast<unsigned>(std::stoul(cell.substr(slash + 1)));
        }
        EXPECT_FALSE(static_cast<bool>(cells >> cell)) << "row " << row << " has more than 16 cells";
    }
    return map;
}

TEST(SimOpcodes, TableAndDecoderMatchTheChipsOpcodeMap) {
    const std::array<ChipOpcode, 256> chip = chip_opcodes();
    for (unsigned op = 0; op < 256; ++op) {
        SCOPED_TRACE(op);
        const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(op), 0x12, 0x34, 0x56};
        EXPECT_EQ(OPCODES[op].defined, chip[op].defined);
        EXPECT_EQ(unsigned{OPCODES[op].length}, chip[op].length);
        EXPECT_EQ(unsigned{OPCODES[op].cycles}, chip[op].cycles);
        EXPECT_EQ(OPCODES[op].branch, chip[op].taken != 0);
        EXPECT_EQ(unsigned{tms7::decode_instruction(bytes, 4, 0xF000).length}, chip[op].length);
    }
}

// Every opcode run from many register and ST states: an instruction that
// does not branch ends after its length with its cycles; a conditional branch
// (offset 10H) either falls through with its cycles or jumps with its taken
// cycles, and both happen. Operand bytes are 05, 06, 07 (registers R5-R7,
// ports P5-P7), so a bit test of two registers compares different bytes.
TEST(SimOpcodes, EveryOpcodeRunsWithTheChipsLengthAndCycles) {
    const std::array<ChipOpcode, 256> chip = chip_opcodes();
    std::mt19937 random(2026);
    for (unsigned op = 0; op < 256; ++op) {
        SCOPED_TRACE(op);
        bool leaves = op == 0x0A || op == 0x0B || op >= 0xE8 || op == 0x8C || op == 0x9C || op == 0xAC ||
                      op == 0x8E || op == 0x9E || op == 0xAE;  // RETS, RETI, TRAP, BR, CALL
        bool relative = chip[op].taken != 0 || op == 0xE0;
        std::vector<std::uint8_t> code{static_cast<std::uint8_t>(op)};
        for (unsigned i = 1; i < chip[op].length; ++i) {
            code.push_back(relative && i == chip[op].length - 1 ? 0x10 : static_cast<std::uint8_t>(4 + i));
        }
        tms7::sim::testing::TestMachine t;
        t.load(code);
        std::uint16_t next = static_cast<std::uint16_t>(tms7::sim::testing::CODE + chip[op].length);
        bool fell_through = false, jumped = false;
        for (int trial = 0; trial < 40; ++trial) {
            // All 00, all FF, all 01, then random bytes.
            auto value = [&]() {
                constexpr std::uint8_t FIXED[3] = {0x00, 0xFF, 0x01};
                return trial < 3 ? FIXED[trial] : static_cast<std::uint8_t>(random());
            };
            for (std::uint16_t n : {0, 1, 4, 5, 6, 7, 0x105, 0x106, 0x107}) tms7::sim::bus_poke(t.m, n, value());
            t.m.cpu.st = static_cast<std::uint8_t>(value() & 0xE0);  // interrupts stay off
            t.m.cpu.sp = 0x40;
            t.m.cpu.pc = tms7::sim::testing::CODE;
            t.m.cpu.cycles = 0;
            t.m.cpu.idle = false;
            t.instructions(1);
            ASSERT_EQ(t.m.cpu.instructions, 1u);
            t.m.cpu.instructions = 0;
            if (leaves) {
                EXPECT_EQ(t.m.cpu.cycles, chip[op].cycles);
            } else if (t.m.cpu.pc == next && op != 0xE0) {
                EXPECT_EQ(t.m.cpu.cycles, chip[op].cycles);
                fell_through = true;
            } else {
                EXPECT_TRUE(relative);
                EXPECT_EQ(t.m.cpu.pc, next + 0x10);
                EXPECT_EQ(t.m.cpu.cycles, op == 0xE0 ? chip[op].cycles : chip[op].taken);
                jumped = true;
            }
        }
        if (chip[op].taken != 0) {
            EXPECT_TRUE(fell_through && jumped) << "a conditional branch both falls through and jumps";
        }
    }
}

}  // namespace
