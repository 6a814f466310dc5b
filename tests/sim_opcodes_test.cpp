// The simulator's opcode table against the disassembler's decoder, and the
// core's own operand fetches against the table.
#include <gtest/gtest.h>

#include "isa/decode.h"
#include "sim/opcodes.h"
#include "sim_support.h"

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

}  // namespace
