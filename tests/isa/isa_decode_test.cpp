// The decoder against the chip's opcode map, and every opcode through the
// assembler and back: decoded text re-assembles to the bytes it came from.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/dis_support.h"
#include "isa/decode.h"
#include "keywords/keywords.h"
#include "support/assembly_run.h"
#include "support/hex.h"

namespace tms7 {
namespace {

// Tests the decoder in three ways: against a hand-written table of the opcode map, against worked
// cases with known text, control flow and targets, and by a round trip through the assembler and
// linker. The table comparison reduces both sides to one neutral operand notation, map_pattern for
// the table and decoded_pattern for the decoder's result, so that they can be compared as strings.
// The round trip decodes at a running address, joins the texts into one source, and compares the
// linked image with the bytes that were decoded. The last test turns to the keyword table and
// checks that two keywords reach the same opcode only if they share a base opcode.
struct MapRow {
    std::uint8_t opcode;
    const char* form;  // as the chip's opcode map writes it; aliases split by "/"
    // Counts the opcode byte itself. Undefined rows have length 1, because the decoder is expected
    // to step over just that byte.
    int length;
};

// The opcode map of the TMS7000 (B1, undocumented, counts as undefined).
const MapRow OPCODE_MAP[256] = {
    {0x00, "NOP", 1}, {0x01, "IDLE", 1}, {0x02, "undefined", 1}, {0x03, "undefined", 1},
    {0x04, "undefined", 1}, {0x05, "EINT", 1}, {0x06, "DINT", 1}, {0x07, "SETC", 1},
    {0x08, "POP ST", 1}, {0x09, "STSP", 1}, {0x0A, "RETS", 1}, {0x0B, "RETI", 1},
    {0x0C, "undefined", 1}, {0x0D, "LDSP", 1}, {0x0E, "PUSH ST", 1}, {0x0F, "undefined", 1},
    {0x10, "undefined", 1}, {0x11, "undefined", 1}, {0x12, "MOV Rs,A", 2}, {0x13, "AND Rs,A", 2},
    {0x14, "OR Rs,A", 2}, {0x15, "XOR Rs,A", 2}, {0x16, "BTJO Rs,A,rel", 3}, {0x17, "BTJZ Rs,A,rel", 3},
    {0x18, "ADD Rs,A", 2}, {0x19, "ADC Rs,A", 2}, {0x1A, "SUB Rs,A", 2}, {0x1B, "SBB Rs,A", 2},
    {0x1C, "MPY Rs,A", 2}, {0x1D, "CMP Rs,A", 2}, {0x1E, "DAC Rs,A", 2}, {0x1F, "DSB Rs,A", 2},
    {0x20, "undefined", 1}, {0x21, "undefined", 1}, {0x22, "MOV %n,A", 2}, {0x23, "AND %n,A", 2},
    {0x24, "OR %n,A", 2}, {0x25, "XOR %n,A", 2}, {0x26, "BTJO %n,A,rel", 3}, {0x27, "BTJZ %n,A,rel", 3},
    {0x28, "ADD %n,A", 2}, {0x29, "ADC %n,A", 2}, {0x2A, "SUB %n,A", 2}, {0x2B, "SBB %n,A", 2},
    {0x2C, "MPY %n,A", 2}, {0x2D, "CMP %n,A", 2}, {0x2E, "DAC %n,A", 2}, {0x2F, "DSB %n,A", 2},
    {0x30, "undefined", 1}, {0x31, "undefined", 1}, {0x32, "MOV Rs,B", 2}, {0x33, "AND Rs,B", 2},
    {0x34, "OR Rs,B", 2}, {0x35, "XOR Rs,B", 2}, {0x36, "BTJO Rs,B,rel", 3}, {0x37, "BTJZ Rs,B,rel", 3},
    {0x38, "ADD Rs,B", 2}, {0x39, "ADC Rs,B", 2}, {0x3A, "SUB Rs,B", 2}, {0x3B, "SBB Rs,B", 2},
    {0x3C, "MPY Rs,B", 2}, {0x3D, "CMP Rs,B", 2}, {0x3E, "DAC Rs,B", 2}, {0x3F, "DSB Rs,B", 2},
    {0x40, "undefined", 1}, {0x41, "undefined", 1}, {0x42, "MOV Rs,Rd", 3}, {0x43, "AND Rs,Rd", 3},
    {0x44, "OR Rs,Rd", 3}, {0x45, "XOR Rs,Rd", 3}, {0x46, "BTJO Rs,Rd,rel", 4}, {0x47, "BTJZ Rs,Rd,rel", 4},
    {0x48, "ADD Rs,Rd", 3}, {0x49, "ADC Rs,Rd", 3}, {0x4A, "SUB Rs,Rd", 3}, {0x4B, "SBB Rs,Rd", 3},
    {0x4C, "MPY Rs,Rd", 3}, {0x4D, "CMP Rs,Rd", 3}, {0x4E, "DAC Rs,Rd", 3}, {0x4F, "DSB Rs,Rd", 3},
    {0x50, "undefined", 1}, {0x51, "undefined", 1}, {0x52, "MOV %n,B", 2}, {0x53, "AND %n,B", 2},
    {0x54, "OR %n,B", 2}, {0x55, "XOR %n,B", 2}, {0x56, "BTJO %n,B,rel", 3}, {0x57, "BTJZ %n,B,rel", 3},
    {0x58, "ADD %n,B", 2}, {0x59, "ADC %n,B", 2}, {0x5A, "SUB %n,B", 2}, {0x5B, "SBB %n,B", 2},
    {0x5C, "MPY %n,B", 2}, {0x5D, "CMP %n,B", 2}, {0x5E, "DAC %n,B", 2}, {0x5F, "DSB %n,B", 2},
    {0x60, "undefined", 1}, {0x61, "undefined", 1}, {0x62, "MOV B,A", 1}, {0x63, "AND B,A", 1},
    {0x64, "OR B,A", 1}, {0x65, "XOR B,A", 1}, {0x66, "BTJO B,A,rel", 2}, {0x67, "BTJZ B,A,rel", 2},
    {0x68, "ADD B,A", 1}, {0x69, "ADC B,A", 1}, {0x6A, "SUB B,A", 1}, {0x6B, "SBB B,A", 1},
    {0x6C, "MPY B,A", 1}, {0x6D, "CMP B,A", 1}, {0x6E, "DAC B,A", 1}, {0x6F, "DSB B,A", 1},
    {0x70, "undefined", 1}, {0x71, "undefined", 1}, {0x72, "MOV %n,Rd", 3}, {0x73, "AND %n,Rd", 3},
    {0x74, "OR %n,Rd", 3}, {0x75, "XOR %n,Rd", 3}, {0x76, "BTJO %n,Rd,rel", 4}, {0x77, "BTJZ %n,Rd,rel", 4},
    {0x78, "ADD %n,Rd", 3}, {0x79, "ADC %n,Rd", 3}, {0x7A, "SUB %n,Rd", 3}, {0x7B, "SBB %n,Rd", 3},
    {0x7C, "MPY %n,Rd", 3}, {0x7D, "CMP %n,Rd", 3}, {0x7E, "DAC %n,Rd", 3}, {0x7F, "DSB %n,Rd", 3},
    {0x80, "MOVP Pn,A", 2}, {0x81, "undefined", 1}, {0x82, "MOVP A,Pn", 2}, {0x83, "ANDP A,Pn", 2},
    {0x84, "ORP A,Pn", 2}, {0x85, "XORP A,Pn", 2}, {0x86, "BTJOP A,Pn,rel", 3}, {0x87, "BTJZP A,Pn,rel", 3},
    {0x88, "MOVD %nnnn,Rd", 4}, {0x89, "undefined", 1}, {0x8A, "LDA @nnnn", 3}, {0x8B, "STA @nnnn", 3},
    {0x8C, "BR @nnnn", 3}, {0x8D, "CMPA @nnnn", 3}, {0x8E, "CALL @nnnn", 3}, {0x8F, "undefined", 1},
    {0x90, "undefined", 1}, {0x91, "MOVP Pn,B", 2}, {0x92, "MOVP B,Pn", 2}, {0x93, "ANDP B,Pn", 2},
    {0x94, "ORP B,Pn", 2}, {0x95, "XORP B,Pn", 2}, {0x96, "BTJOP B,Pn,rel", 3}, {0x97, "BTJZP B,Pn,rel", 3},
    {0x98, "MOVD Rs,Rd", 3}, {0x99, "undefined", 1}, {0x9A, "LDA *Rn", 2}, {0x9B, "STA *Rn", 2},
    {0x9C, "BR *Rn", 2}, {0x9D, "CMPA *Rn", 2}, {0x9E, "CALL *Rn", 2}, {0x9F, "undefined", 1},
    {0xA0, "undefined", 1}, {0xA1, "undefined", 1}, {0xA2, "MOVP %n,Pn", 3}, {0xA3, "ANDP %n,Pn", 3},
    {0xA4, "ORP %n,Pn", 3}, {0xA5, "XORP %n,Pn", 3}, {0xA6, "BTJOP %n,Pn,rel", 4}, {0xA7, "BTJZP %n,Pn,rel", 4},
    {0xA8, "MOVD %nnnn(B),Rd", 4}, {0xA9, "undefined", 1}, {0xAA, "LDA @nnnn(B)", 3}, {0xAB, "STA @nnnn(B)", 3},
    {0xAC, "BR @nnnn(B)", 3}, {0xAD, "CMPA @nnnn(B)", 3}, {0xAE, "CALL @nnnn(B)", 3}, {0xAF, "undefined", 1},
    {0xB0, "TSTA", 1}, {0xB1, "undefined", 1}, {0xB2, "DEC A", 1}, {0xB3, "INC A", 1},
    {0xB4, "INV A", 1}, {0xB5, "CLR A", 1}, {0xB6, "XCHB A", 1}, {0xB7, "SWAP A", 1},
    {0xB8, "PUSH A", 1}, {0xB9, "POP A", 1}, {0xBA, "DJNZ A,rel", 2}, {0xBB, "DECD A", 1},
    {0xBC, "RR A", 1}, {0xBD, "RRC A", 1}, {0xBE, "RL A", 1}, {0xBF, "RLC A", 1},
    {0xC0, "MOV A,B", 1}, {0xC1, "TSTB", 1}, {0xC2, "DEC B", 1}, {0xC3, "INC B", 1},
    {0xC4, "INV B", 1}, {0xC5, "CLR B", 1}, {0xC6, "XCHB B", 1}, {0xC7, "SWAP B", 1},
    {0xC8, "PUSH B", 1}, {0xC9, "POP B", 1}, {0xCA, "DJNZ B,rel", 2}, {0xCB, "DECD B", 1},
    {0xCC, "RR B", 1}, {0xCD, "RRC B", 1}, {0xCE, "RL B", 1}, {0xCF, "RLC B", 1},
    {0xD0, "MOV A,Rd", 2}, {0xD1, "MOV B,Rd", 2}, {0xD2, "DEC Rn", 2}, {0xD3, "INC Rn", 2},
    {0xD4, "INV Rn", 2}, {0xD5, "CLR Rn", 2}, {0xD6, "XCHB Rn", 2}, {0xD7, "SWAP Rn", 2},
    {0xD8, "PUSH Rn", 2}, {0xD9, "POP Rn", 2}, {0xDA, "DJNZ Rn,rel", 3}, {0xDB, "DECD Rn", 2},
    {0xDC, "RR Rn", 2}, {0xDD, "RRC Rn", 2}, {0xDE, "RL Rn", 2}, {0xDF, "RLC Rn", 2},
    {0xE0, "JMP rel", 2}, {0xE1, "JN/JLT rel", 2}, {0xE2, "JZ/JEQ rel", 2}, {0xE3, "JC/JHS rel", 2},
    {0xE4, "JP/JGT rel", 2}, {0xE5, "JPZ/JGE rel", 2}, {0xE6, "JNZ/JNE rel", 2}, {0xE7, "JNC/JL rel", 2},
    {0xE8, "TRAP 23", 1}, {0xE9, "TRAP 22", 1}, {0xEA, "TRAP 21", 1}, {0xEB, "TRAP 20", 1},
    {0xEC, "TRAP 19", 1}, {0xED, "TRAP 18", 1}, {0xEE, "TRAP 17", 1}, {0xEF, "TRAP 16", 1},
    {0xF0, "TRAP 15", 1}, {0xF1, "TRAP 14", 1}, {0xF2, "TRAP 13", 1}, {0xF3, "TRAP 12", 1},
    {0xF4, "TRAP 11", 1}, {0xF5, "TRAP 10", 1}, {0xF6, "TRAP 9", 1}, {0xF7, "TRAP 8", 1},
    {0xF8, "TRAP 7", 1}, {0xF9, "TRAP 6", 1}, {0xFA, "TRAP 5", 1}, {0xFB, "TRAP 4", 1},
    {0xFC, "TRAP 3", 1}, {0xFD, "TRAP 2", 1}, {0xFE, "TRAP 1", 1}, {0xFF, "TRAP 0", 1},
};

// The map's operand notation with register and address letters made uniform.
std::string map_pattern(const std::string& operands) {
    // The decoder reports a register without saying whether it is source or destination, so Rs, Rd
    // and Rn all become R: "Rs,Rd,rel" turns into "R,R,rel". The pattern needs a capital R, which
    // leaves "rel" alone.
    std::string s = std::regex_replace(operands, std::regex("R[sdn]"), "R");
    // Only four n's in a row match, so the 8-bit "%n" and the port "Pn" stay as they are, while
    // "%nnnn(B)" becomes "%N(B)". This keeps 8-bit and 16-bit operands distinguishable.
    s = std::regex_replace(s, std::regex("nnnn"), "N");
    return s;
}

// Builds the operand list from the operand kinds alone, in the notation map_pattern produces.
// Values are left out because the map does not state them; a new operand kind needs a case here
// with the same spelling as in the map.
std::string decoded_pattern(const DecodedInstruction& ins) {
    std::string s;
    for (int i = 0; i < ins.operand_count; ++i) {
        if (i > 0) s += ',';
        const DecodedOperand& op = ins.operands[static_cast<std::size_t>(i)];
        switch (op.kind) {
        case OPK_A: s += "A"; break;
        case OPK_B: s += "B"; break;
        case OPK_ST: s += "ST"; break;
        case OPK_REGISTER: s += "R"; break;
        case OPK_PORT: s += "Pn"; break;
        case OPK_IMMEDIATE: s += "%n"; break;
        case OPK_IMMEDIATE16: s += "%N"; break;
        case OPK_IMMEDIATE16_B: s += "%N(B)"; break;
        case OPK_DIRECT: s += "@N"; break;
        case OPK_INDEXED: s += "@N(B)"; break;
        case OPK_INDIRECT: s += "*R"; break;
        case OPK_RELATIVE: s += "rel"; break;
        // The one operand whose value belongs to the map's form: opcode E8 must give "23" and FF
        // must give "0".
        case OPK_TRAP_NUMBER: s += std::to_string(op.value); break;
        }
    }
    return s;
}

TEST(Decoder, EveryOpcodeMatchesTheChipsMap) {
    // Arbitrary operand bytes; this test looks at kinds and lengths, not at operand values.
    const std::uint8_t operands[] = {0x12, 0x34, 0x56};
    for (const MapRow& row : OPCODE_MAP) {
        std::uint8_t bytes[4] = {row.opcode, operands[0], operands[1], operands[2]};
        // Four bytes are passed whatever the opcode, enough for the longest instruction. The
        // length therefore has to come from the opcode and not from the number of bytes available,
        // and no row can fail for being cut off.
        DecodedInstruction ins = decode_instruction(bytes, 4, 0x1000);
        std::string form = row.form;
        SCOPED_TRACE(form);
        EXPECT_EQ(ins.length, row.length);
        if (form == "undefined") {
            EXPECT_FALSE(ins.defined);
            EXPECT_EQ(ins.flow, FLOW_INVALID);
            // An undefined opcode has no mnemonic or operands to compare, so the checks below do
            // not apply.
            continue;
        }
        // ASSERT ends the whole test here, since mnemonic and operands mean nothing if the decoder
        // rejects the opcode. The EXPECT checks let the loop go on and report further rows.
        ASSERT_TRUE(ins.defined);
        std::string names = form.substr(0, form.find(' '));
        // The test for a missing space is needed: npos + 1 wraps to 0, so substr would return the
        // whole form and "NOP" would be taken for an operand list.
        std::string rest = form.find(' ') == std::string::npos ? "" : form.substr(form.find(' ') + 1);
        std::vector<std::string> aliases;
        std::stringstream split(names);
        // Splits "JZ/JEQ" into JZ and JEQ. The decoder may write either one, as both stand for the
        // same opcode.
        for (std::string name; std::getline(split, name, '/');) aliases.push_back(name);
        EXPECT_NE(std::find(aliases.begin(), aliases.end(), std::string(ins.mnemonic)), aliases.end())
            << ins.mnemonic;
        // For opcode A8 both sides come to "%N(B),R", for 46 to "R,R,rel", and for NOP to the
        // empty string.
        EXPECT_EQ(decoded_pattern(ins), map_pattern(rest));
    }
}

TEST(Decoder, TextFlowAndTargets) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        // Where the opcode byte lies. Only relative operands depend on it, so the other cases use
        // 0.
        std::uint16_t address;
        const char* text;
        FlowKind flow;
        int target;  // -1: none
    };
    // Displacements are signed and count from the end of the instruction. JMP with 08 at F000
    // gives F000 + 2 + 8 = F00A, and FE is -2, which jumps to itself. The four-byte BTJO at 2000
    // gives 2004 + 10 = 2014 in hex. Hex numbers that start with a letter get a leading 0, as in
    // 0F82H, so that they do not read as names.
    const Case cases[] = {
        {{0x8C, 0xF0, 0x0A}, 0xF000, "BR @0F00AH", FLOW_JUMP, 0xF00A},
        {{0xE0, 0x08}, 0xF000, "JMP 0F00AH", FLOW_JUMP, 0xF00A},
        {{0xE0, 0xFE}, 0xF000, "JMP 0F000H", FLOW_JUMP, 0xF000},
        {{0xE2, 0x80}, 0x1000, "JZ 0F82H", FLOW_BRANCH, 0x0F82},
        {{0x42, 0x05, 0x09}, 0, "MOV R5,R9", FLOW_NEXT, -1},
        {{0xA2, 0x01, 0x02}, 0, "MOVP %01H,P2", FLOW_NEXT, -1},
        {{0x76, 0x80, 0x04, 0x10}, 0x2000, "BTJO %80H,R4,2014H", FLOW_BRANCH, 0x2014},
        {{0xA7, 0x04, 0x02, 0xFC}, 0x2000, "BTJZP %04H,P2,2000H", FLOW_BRANCH, 0x2000},
        {{0xDA, 0x05, 0x00}, 0x2000, "DJNZ R5,2003H", FLOW_BRANCH, 0x2003},
        {{0x88, 0x12, 0x34, 0x05}, 0, "MOVD %1234H,R5", FLOW_NEXT, -1},
        {{0xA8, 0xF1, 0x00, 0x05}, 0, "MOVD %0F100H(B),R5", FLOW_NEXT, -1},
        {{0x98, 0x03, 0x05}, 0, "MOVD R3,R5", FLOW_NEXT, -1},
        {{0xAB, 0x12, 0x34}, 0, "STA @1234H(B)", FLOW_NEXT, -1},
        {{0x9C, 0x07}, 0, "BR *R7", FLOW_INDIRECT_JUMP, -1},
        {{0xAC, 0x12, 0x00}, 0, "BR @1200H(B)", FLOW_INDIRECT_JUMP, -1},
        {{0x8E, 0xF8, 0x00}, 0, "CALL @0F800H", FLOW_CALL, 0xF800},
        {{0x9E, 0x02}, 0, "CALL *R2", FLOW_INDIRECT_CALL, -1},
        {{0xFF}, 0, "TRAP 0", FLOW_TRAP, -1},
        {{0xE8}, 0, "TRAP 23", FLOW_TRAP, -1},
        {{0x0A}, 0, "RETS", FLOW_RETURN, -1},
        {{0x0B}, 0, "RETI", FLOW_RETURN, -1},
        {{0x0E}, 0, "PUSH ST", FLOW_NEXT, -1},
        {{0x08}, 0, "POP ST", FLOW_NEXT, -1},
        {{0xB0}, 0, "TSTA", FLOW_NEXT, -1},
        {{0xC0}, 0, "MOV A,B", FLOW_NEXT, -1},
        {{0xD1, 0xFF}, 0, "MOV B,R255", FLOW_NEXT, -1},
        {{0x62}, 0, "MOV B,A", FLOW_NEXT, -1},
        {{0x91, 0x20}, 0, "MOVP P32,B", FLOW_NEXT, -1},
    };
    for (const Case& c : cases) {
        // Exactly the instruction's own bytes are passed, so the length check below also shows
        // that the last operand byte can be read without a spare byte behind it.
        DecodedInstruction ins = decode_instruction(c.bytes.data(), c.bytes.size(), c.address);
        EXPECT_TRUE(ins.defined) << c.text;
        EXPECT_EQ(ins.length, c.bytes.size()) << c.text;
        EXPECT_EQ(ins.text, c.text);
        EXPECT_EQ(ins.flow, c.flow) << c.text;
        // Flow and target are separate: indirect jumps and calls leave the sequence, but their
        // destination depends on a register, so has_target must be false. TRAP has no target
        // either; its vector is checked below.
        EXPECT_EQ(ins.has_target, c.target >= 0) << c.text;
        if (c.target >= 0) {
            EXPECT_EQ(ins.target, c.target) << c.text;
        }
    }
    std::uint8_t trap5 = 0xFA;
    // FA is TRAP 5. The vectors are two bytes each and run downwards from FFFE for TRAP 0, so this
    // one is at FFFE - 2 * 5 = FFF4.
    EXPECT_EQ(decode_instruction(&trap5, 1, 0).vector, 0xFFF4);
}

TEST(Decoder, UndefinedCutOffAndWrappingTargets) {
    // A byte that is no instruction is still decoded to a BYTE directive of length 1, so a listing
    // can show it and go on with the next byte.
    std::uint8_t b1 = 0xB1;
    DecodedInstruction undefined = decode_instruction(&b1, 1, 0x100);
    EXPECT_FALSE(undefined.defined);
    EXPECT_EQ(undefined.length, 1);
    EXPECT_EQ(undefined.text, "BYTE 0B1H");

    std::uint8_t lda[] = {0x8A, 0x12, 0x34};
    // LDA needs three bytes but only two are left before the end of the address space. The result
    // covers the first byte alone, which leaves the byte after it to be decoded on its own; the
    // truncated flag tells this case from an undefined opcode.
    DecodedInstruction cut = decode_instruction(lda, 2, 0xFFFE);
    EXPECT_FALSE(cut.defined);
    EXPECT_TRUE(cut.truncated);
    EXPECT_EQ(cut.length, 1);
    EXPECT_EQ(cut.text, "BYTE 8AH");

    // With no input the length is 0, so a loop that advances by the length must stop by itself at
    // the end of its bytes.
    EXPECT_EQ(decode_instruction(lda, 0, 0).length, 0);

    std::uint8_t forward[] = {0xE0, 0x10};
    // FFF8 + 2 + 10 is 1000A in hex, which is cut to 16 bits as 000A; the flag records that the
    // top was passed.
    DecodedInstruction wraps = decode_instruction(forward, 2, 0xFFF8);
    EXPECT_TRUE(wraps.target_wraps);
    EXPECT_EQ(wraps.target, 0x000A);
    std::uint8_t back[] = {0xE0, 0x80};
    // The displacement 80 is -128. From 0010 it reaches below zero (0012 - 80 in hex) and wraps,
    // while from 0100 it gives 0082 and does not.
    EXPECT_TRUE(decode_instruction(back, 2, 0x0010).target_wraps);
    EXPECT_FALSE(decode_instruction(back, 2, 0x0100).target_wraps);
}

TEST(Decoder, NamesReplaceAddressesOnly) {
    std::uint8_t bytes[] = {0x8E, 0xF8, 0x00};
    DecodedInstruction ins = decode_instruction(bytes, 3, 0);
    // An empty string means that the operand has no name and keeps its number. Here just the value
    // F800 has one.
    AddressNamer namer = [](const DecodedOperand& op) {
        return op.value == 0xF800 ? std::string("PRINT") : std::string();
    };
    EXPECT_EQ(instruction_text(ins, namer), "CALL @PRINT");
    // The operand bytes are 00 and F8, but they are an immediate and a register rather than an
    // address, so the text keeps both numbers and the register appears in decimal.
    std::uint8_t mov[] = {0x72, 0x00, 0xF8};
    EXPECT_EQ(instruction_text(decode_instruction(mov, 3, 0), namer), "MOV %00H,R248");
}

// Operand bytes that cover the edges of every field: zero, the sign boundary,
// the top, and a displacement pointing back over the instruction.
const std::uint8_t VARIED[][3] = {
    {0x00, 0x00, 0x00}, {0x7F, 0x80, 0x7F}, {0x80, 0xFF, 0x80}, {0xFF, 0x01, 0xFE}, {0x5A, 0xA5, 0x3C},
};

// Every defined opcode with varied operands: its text, assembled at 8000H,
// gives back the same bytes.
TEST(Decoder, EveryOpcodeReassemblesToItsBytes) {
    // The ORG must agree with the starting value of address below. Relative operands are written
    // as absolute targets, so the assembler only gets the same displacement back if each
    // instruction lands where it was decoded.
    std::string source = " ASEG\n ORG 8000H\n";
    std::vector<std::uint8_t> expected;
    std::uint32_t address = 0x8000;
    for (int op = 0; op < 256; ++op) {
        for (const auto& v : VARIED) {
            std::uint8_t bytes[4] = {static_cast<std::uint8_t>(op), v[0], v[1], v[2]};
            // The cast loses nothing: 256 opcodes with 5 variants of at most 4 bytes are 5120
            // bytes, which stays far below the top when starting from 8000H.
            DecodedInstruction ins = decode_instruction(bytes, 4, static_cast<std::uint16_t>(address));
            // Skipped cases add neither text, nor bytes, nor address, so the three stay in step.
            if (!ins.defined || ins.target_wraps) continue;
            // The leading blank keeps the mnemonic out of the label column.
            source += " " + ins.text + "\n";
            // Four bytes went in, but only the first ins.length belong to the instruction; the
            // rest must not enter the expected image.
            expected.insert(expected.end(), ins.bytes.begin(), ins.bytes.begin() + ins.length);
            address += ins.length;
        }
    }
    source += " END\n";
    auto run = testing::assemble({{"OPS.zsx", source}}, "OPS");
    ASSERT_EQ(run.exit_code, 0) << run.console;
    Image image;
    std::string error;
    ASSERT_TRUE(testing::link_object("OPS.r12", run.file("OPS.r12"), image, error)) << error;
    // Comparing the totals first catches extra bytes outside the expected range, which the loop
    // below would not look at.
    ASSERT_EQ(image.present.count(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_TRUE(image.has(0x8000 + i));
        // Stops at the first difference, because one instruction of the wrong length shifts
        // everything after it.
        ASSERT_EQ(image.bytes[0x8000 + i], expected[i]) << "at " << std::hex << 0x8000 + i;
    }
}

TEST(Decoder, OnlyAliasesShareAnOpcode) {
    // For each opcode, the indexes of the keywords that can produce it through one of their
    // operand forms.
    std::map<std::uint16_t, std::vector<int>> users;
    for (int k = 0; k < KEYWORD_COUNT; ++k) {
        const Keyword& kw = keyword_table[static_cast<std::size_t>(k)];
        for (InstructionForm form : forms_of(kw.keyword_class, kw.keyword_format)) {
            // TRAP is left out because its opcode follows from the trap number, E8 to FF, and not
            // from an operand form.
            if (form != FORM_TRAP) users[form_opcode(kw.keyword_opcode, form)].push_back(k);
        }
    }
    for (const auto& [opcode, keywords] : users) {
        for (int k : keywords) {
            // Comparing with the first user is enough, since equality with it makes all of them
            // equal. Aliases such as JZ and JEQ pass with the same base opcode; two different base
            // opcodes meeting in one form would fail.
            const Keyword& first = keyword_table[static_cast<std::size_t>(keywords.front())];
            EXPECT_EQ(keyword_table[static_cast<std::size_t>(k)].keyword_opcode, first.keyword_opcode)
                << "opcode " << opcode << ": " << keyword_table[static_cast<std::size_t>(k)].keyword_name;
        }
    }
    int defined = 0;
    for (const OpcodeEntry& e : opcode_table()) defined += e.defined ? 1 : 0;
    // OPCODE_MAP has 30 undefined rows, B1 included, and 256 - 30 = 226.
    EXPECT_EQ(defined, 226);
}

}  // namespace
}  // namespace tms7
