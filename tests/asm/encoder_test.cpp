// Instruction encoder: every addressing form of every instruction group, the
// operand-format check, displacements and the range errors of operand fields.
#include <gtest/gtest.h>

#include "support/hex.h"

#include <string>
#include <vector>

#include "assembler.h"
#include "codegen/encoder.h"
#include "codegen/object_writer.h"
#include "expr/expression.h"
#include "keywords/keywords.h"
#include "object/object_dump.h"
#include "platform/memory_platform.h"
#include "scanner/scanner.h"
#include "support/assembly_run.h"

namespace tms7 {
namespace {

// Jump targets in the cases are written as HERE plus the instruction length plus the distance, so
// the expected displacement bytes do not depend on the value chosen here. JMP is two bytes long,
// so a target of HERE + 2 gives distance 00 and a target of HERE itself gives FE, which is -2.
constexpr std::uint32_t HERE = 0x1000;  // location of every encoded statement

// An operand as the parser would leave it: an addressing mode plus the contents of its expression
// entry. The defaults describe an absolute value, so only relocation cases spell out the last two
// fields. For A, B and ST the mode says everything and the rest is ignored.
struct Op {
    std::uint8_t mode;
    std::uint32_t value = 0;
    std::uint8_t reloc = RK_ABSOLUTE;
    std::uint16_t number = 0;
};

// Registers, peripheral registers and labels share one mode; the instruction and the operand
// position decide which is meant. In MOVP P5,A the value 5 becomes a peripheral number, in JMP the
// value is a target address.
Op X(std::uint32_t v) { return {OM_EXPR, v}; }          // Rn, Pn or a label
Op Imm(std::uint32_t v) { return {OM_IMMEDIATE, v}; }   // %n
Op Dir(std::uint32_t v) { return {OM_DIRECT, v}; }      // @addr
Op Idx(std::uint32_t v) { return {OM_INDEXED, v}; }     // @addr(B)
Op Ind(std::uint32_t v) { return {OM_INDIRECT, v}; }    // *Rn
Op ImmIdx(std::uint32_t v) { return {OM_IMMEDIATE_INDEXED, v}; }  // %n(B)
const Op A{OM_A};
const Op B{OM_B};
const Op ST{OM_ST};

using tms7::testing::hex;

// One statement set up the way the driver and the dispatcher leave it.
struct Statement {
    // The declaration order matters: platform is made from mem and the assembler from platform,
    // and members are initialised in the order they are declared.
    MemoryPlatform mem;
    Platform platform = mem.platform("");
    Assembler as{platform};

    Statement(const std::string& mnemonic, const std::vector<Op>& ops, int pass_index = 1) {
        initialise_tables(as);
        // Index 0 is pass 1 and index 1 is pass 2. The default is pass 2, the pass that writes
        // object code and reports range errors.
        as.driver.pass_index = static_cast<std::uint8_t>(pass_index);
        int error = 0;
        // The output is opened in either pass, so an empty file after pass 1 shows that nothing
        // was written, not that there was nowhere to write.
        as.source.object_file.output = mem.create_output("T.R12", error);
        TokenState& t = as.token;
        t.token_length = static_cast<int>(mnemonic.size());
        // Token text counts from 1: "ADD" fills slots 1 to 3 with a length of 3.
        for (std::size_t i = 0; i < mnemonic.size(); ++i) t.token_text[i + 1] = static_cast<std::uint8_t>(mnemonic[i]);
        int index = -1;
        EXPECT_TRUE(find_keyword(as, index)) << mnemonic;
        // EXPECT_TRUE records a failure but carries on, so this return keeps a negative index from
        // being cast to a huge table subscript.
        if (index < 0) return;
        const Keyword& k = keyword_table[static_cast<std::size_t>(index)];
        as.driver.keyword_index = index;
        as.driver.statement_class = k.keyword_class;
        as.location.current_opcode = k.keyword_opcode;
        as.location.location_counter = HERE;
        for (std::size_t n = 0; n < ops.size(); ++n) set_operand(static_cast<int>(n) + 1, ops[n]);
    }

    // Stands in for the operand parser: it stores the mode, pushes one expression entry and notes
    // where that entry lies. A, B and ST push nothing, so in ADD A,R3 it is the second operand
    // that owns entry 1.
    void set_operand(int k, const Op& op) {
        as.operands.operand_mode[k] = op.mode;
        if (op.mode == OM_A || op.mode == OM_B || op.mode == OM_ST) return;
        // expr_top is the index of the last used entry, so it moves up before the store and slot 0
        // stays unused.
        as.expr.expr_top += 1;
        as.expr.expr_stack[as.expr.expr_top] = ExprEntry{op.value, op.reloc, op.number, true};
        as.operands.operand_index[k] = as.expr.expr_top;
    }

    std::string code() const {
        std::string s;
        // The bytes lie in slots 1 to line_byte_count. The second bound keeps the read inside the
        // listing buffer should the count ever exceed it.
        for (int i = 1; i <= as.location.line_byte_count && i <= LINE_BYTES_LIMIT; ++i) {
            s += static_cast<char>(as.listing.line_bytes[i]);
        }
        return hex(s);
    }
    // Closes and releases the output before reading the file back, so nothing can be encoded to it
    // afterwards. A second call skips the close and returns the same bytes.
    std::string object() {
        int error = 0;
        if (as.source.object_file.output) as.source.object_file.output->close(error);
        as.source.object_file.output.reset();
        return hex(mem.files["T.R12"]);
    }
};

struct EncodeCase {
    // Used only to label failures; it is never parsed. A changed case needs its mnemonic, ops and
    // bytes changed as well, or the label will mislead.
    const char* source;  // the statement as it would be written
    const char* mnemonic;
    std::vector<Op> ops;
    const char* bytes;
};

// Two tests share this table, one of which demands zero errors, so rows that report a range error
// belong in range_cases. Where an instruction has no direct form for A or B, the register is
// encoded by number, A as 00 and B as 01: ADD A,R3 gives 48 00 03. For BTJO %1,A,$+8 the
// instruction is three bytes long, so the displacement is 8 - 3 = 05. An indexed address or a MOVD
// immediate may be negative, as -1 gives FF FF without an error, while a plain LDA @-1 is rejected
// in range_cases.
const std::vector<EncodeCase> encode_cases = {
    // No operand.
    {"NOP", "NOP", {}, "00"}, {"IDLE", "IDLE", {}, "01"}, {"EINT", "EINT", {}, "05"},
    {"DINT", "DINT", {}, "06"}, {"SETC", "SETC", {}, "07"}, {"STSP", "STSP", {}, "09"},
    {"RETS", "RETS", {}, "0A"}, {"RETI", "RETI", {}, "0B"}, {"LDSP", "LDSP", {}, "0D"},
    {"CLRC", "CLRC", {}, "B0"}, {"TSTA", "TSTA", {}, "B0"}, {"TSTB", "TSTB", {}, "C1"},
    // Jumps: the distance counts from the byte after the displacement.
    {"JMP $", "JMP", {X(HERE)}, "E0 FE"},
    {"JMP $+2", "JMP", {X(HERE + 2)}, "E0 00"},
    {"JEQ $+129", "JEQ", {X(HERE + 2 + 127)}, "E2 7F"},
    {"JNE $-126", "JNE", {X(HERE + 2 - 128)}, "E6 80"},
    {"JNC $", "JNC", {X(HERE)}, "E7 FE"}, {"JP $", "JP", {X(HERE)}, "E4 FE"},
    // Dual-operand group, every source and destination.
    {"ADD R3,A", "ADD", {X(3), A}, "18 03"},
    {"ADD R3,B", "ADD", {X(3), B}, "38 03"},
    {"ADD R3,R4", "ADD", {X(3), X(4)}, "48 03 04"},
    {"ADD %5,A", "ADD", {Imm(5), A}, "28 05"},
    {"ADD %5,B", "ADD", {Imm(5), B}, "58 05"},
    {"ADD %5,R3", "ADD", {Imm(5), X(3)}, "78 05 03"},
    {"ADD B,A", "ADD", {B, A}, "68"},
    {"ADD B,B", "ADD", {B, B}, "38 01"},
    {"ADD B,R4", "ADD", {B, X(4)}, "48 01 04"},
    {"ADD A,A", "ADD", {A, A}, "18 00"},
    {"ADD A,B", "ADD", {A, B}, "38 00"},
    {"ADD A,R3", "ADD", {A, X(3)}, "48 00 03"},
    {"AND R1,A", "AND", {X(1), A}, "13 01"}, {"OR %1,B", "OR", {Imm(1), B}, "54 01"},
    {"XOR B,A", "XOR", {B, A}, "65"}, {"ADC R2,R3", "ADC", {X(2), X(3)}, "49 02 03"},
    {"SUB %-1,A", "SUB", {Imm(0xFFFFFFFF), A}, "2A FF"}, {"SBB B,A", "SBB", {B, A}, "6B"},
    {"MPY A,B", "MPY", {A, B}, "3C 00"}, {"CMP %80H,R9", "CMP", {Imm(0x80), X(9)}, "7D 80 09"},
    {"DAC R1,A", "DAC", {X(1), A}, "1E 01"}, {"DSB B,A", "DSB", {B, A}, "6F"},
    {"BTJO %1,A,$+8", "BTJO", {Imm(1), A, X(HERE + 3 + 5)}, "26 01 05"},
    {"BTJZ R2,R3,$", "BTJZ", {X(2), X(3), X(HERE)}, "47 02 03 FC"},
    {"BTJO A,B,$+3", "BTJO", {A, B, X(HERE + 3)}, "36 00 00"},
    {"BTJO B,A,$+18", "BTJO", {B, A, X(HERE + 2 + 0x10)}, "66 10"},
    // MOV.
    {"MOV A,R5", "MOV", {A, X(5)}, "D0 05"},
    {"MOV A,B", "MOV", {A, B}, "C0"},
    {"MOV A,A", "MOV", {A, A}, "12 00"},
    {"MOV B,R5", "MOV", {B, X(5)}, "D1 05"},
    {"MOV B,A", "MOV", {B, A}, "62"},
    {"MOV B,B", "MOV", {B, B}, "32 01"},
    {"MOV R3,A", "MOV", {X(3), A}, "12 03"},
    {"MOV R3,B", "MOV", {X(3), B}, "32 03"},
    {"MOV R3,R4", "MOV", {X(3), X(4)}, "42 03 04"},
    {"MOV %7,A", "MOV", {Imm(7), A}, "22 07"},
    {"MOV %7,B", "MOV", {Imm(7), B}, "52 07"},
    {"MOV %7,R4", "MOV", {Imm(7), X(4)}, "72 07 04"},
    // Peripheral group.
    {"ANDP A,P5", "ANDP", {A, X(5)}, "83 05"},
    {"ANDP B,P5", "ANDP", {B, X(5)}, "93 05"},
    {"ANDP %3,P5", "ANDP", {Imm(3), X(5)}, "A3 03 05"},
    {"ORP B,P1", "ORP", {B, X(1)}, "94 01"},
    {"XORP A,P1", "XORP", {A, X(1)}, "85 01"},
    {"MOVP P5,A", "MOVP", {X(5), A}, "80 05"},
    {"MOVP P5,B", "MOVP", {X(5), B}, "91 05"},
    {"MOVP A,P5", "MOVP", {A, X(5)}, "82 05"},
    {"MOVP B,P5", "MOVP", {B, X(5)}, "92 05"},
    {"MOVP %3,P5", "MOVP", {Imm(3), X(5)}, "A2 03 05"},
    {"BTJZP %4,P2,$+5", "BTJZP", {Imm(4), X(2), X(HERE + 4 + 1)}, "A7 04 02 01"},
    {"BTJOP A,P1,$+3", "BTJOP", {A, X(1), X(HERE + 3)}, "86 01 00"},
    {"BTJOP B,P1,$", "BTJOP", {B, X(1), X(HERE)}, "96 01 FD"},
    // Single-operand group.
    {"CLR A", "CLR", {A}, "B5"},
    {"CLR B", "CLR", {B}, "C5"},
    {"CLR R7", "CLR", {X(7)}, "D5 07"},
    {"INC B", "INC", {B}, "C3"}, {"DEC R1", "DEC", {X(1)}, "D2 01"},
    {"DECD R3", "DECD", {X(3)}, "DB 03"}, {"SWAP A", "SWAP", {A}, "B7"},
    {"RLC B", "RLC", {B}, "CF"}, {"XCHB R4", "XCHB", {X(4)}, "D6 04"},
    {"PUSH ST", "PUSH", {ST}, "0E"},
    {"POP ST", "POP", {ST}, "08"},
    {"PUSH A", "PUSH", {A}, "B8"},
    {"POP R9", "POP", {X(9)}, "D9 09"},
    {"DJNZ R5,$", "DJNZ", {X(5), X(HERE)}, "DA 05 FD"},
    {"DJNZ B,$", "DJNZ", {B, X(HERE)}, "CA FE"},
    {"DJNZ A,$+2", "DJNZ", {A, X(HERE + 2)}, "BA 00"},
    // Extended addressing.
    {"LDA @1234H", "LDA", {Dir(0x1234)}, "8A 12 34"},
    {"LDA *R5", "LDA", {Ind(5)}, "9A 05"},
    {"STA @2000H(B)", "STA", {Idx(0x2000)}, "AB 20 00"},
    {"STA *R0", "STA", {Ind(0)}, "9B 00"},
    {"BR @1234H", "BR", {Dir(0x1234)}, "8C 12 34"},
    {"BR @2000H(B)", "BR", {Idx(0x2000)}, "AC 20 00"},
    {"CALL @>F000", "CALL", {Dir(0xF000)}, "8E F0 00"},
    {"CALL *R3", "CALL", {Ind(3)}, "9E 03"},
    {"CMPA *R2", "CMPA", {Ind(2)}, "9D 02"},
    {"MOVD %1234H,R5", "MOVD", {Imm(0x1234), X(5)}, "88 12 34 05"},
    {"MOVD R3,R5", "MOVD", {X(3), X(5)}, "98 03 05"},
    {"MOVD %2000H(B),R5", "MOVD", {ImmIdx(0x2000), X(5)}, "A8 20 00 05"},
    {"MOVD %>FFFF,R3", "MOVD", {Imm(0xFFFF), X(3)}, "88 FF FF 03"},
    {"MOVD %-1,R3", "MOVD", {Imm(0xFFFFFFFF), X(3)}, "88 FF FF 03"},
    {"STA @-1(B)", "STA", {Idx(0xFFFFFFFF)}, "AB FF FF"},
    // TRAP 0 (the number itself is checked by absolute_value_in_range).
    {"TRAP 0", "TRAP", {X(0)}, "FF"},
};

TEST(Encoder, EveryAddressingFormGivesItsBytes) {
    for (const EncodeCase& c : encode_cases) {
        SCOPED_TRACE(c.source);
        Statement s(c.mnemonic, c.ops);
        EXPECT_TRUE(check_operands(s.as));
        encode_statement(s.as);
        EXPECT_EQ(s.code(), c.bytes);
        // The bytes alone would not reveal a range error, because a value that does not fit is cut
        // to its low bits and still encoded.
        EXPECT_EQ(s.as.driver.module_error_count, 0) << s.mem.console_output;
    }
}

// An absolute byte is written as 36 followed by the byte, so the two code bytes 18 03 take four
// bytes in the object file.
TEST(Encoder, EveryCodeByteIsAnAbsoluteByteRecord) {
    Statement s("ADD", {X(3), A});
    encode_statement(s.as);
    EXPECT_EQ(s.object(), "36 18 36 03");
}

// Labels get their addresses in pass 1, so a statement that changed size in pass 2 would shift the
// labels after it. The bytes themselves are compared too, not just their number.
TEST(Encoder, BothPassesGiveTheSameSizeAndOnlyPassTwoWrites) {
    for (const EncodeCase& c : encode_cases) {
        SCOPED_TRACE(c.source);
        Statement s(c.mnemonic, c.ops, 0);
        encode_statement(s.as);
        EXPECT_EQ(s.code(), c.bytes);
        EXPECT_EQ(s.object(), "");
    }
}

// The opcode stays a byte record, but the address goes out as a single record instead of two byte
// records. It ends with the operand's number 02 and the value 0104, high byte first.
TEST(Encoder, RelocatableAddressBecomesAWordRecordWithItsRangeClass) {
    Statement s("LDA", {{OM_DIRECT, 0x0104, RK_RELOCATABLE, 2}});
    encode_statement(s.as);
    EXPECT_EQ(s.object(), "36 8A 13 20 02 01 04");
}

// ADD A,R3 has no opcode of its own, so A is replaced by register number 0, which needs an
// expression entry the parser never made. With the stack already full that entry lands at
// EXPR_STACK_LIMIT + 1, so the array must keep one slot beyond the limit.
TEST(Encoder, RegisterSubstitutionUsesTheSpareEntryOfAFullStack) {
    Statement s("ADD", {});
    // Operand 3 serves only to push filler entries. These take all but one of the places, and R3
    // below takes the last, since A pushes nothing.
    for (int i = 0; i < EXPR_STACK_LIMIT - 1; ++i) s.set_operand(3, X(0x55));
    // ADD has two operands, so the mode left by the filler is cleared before encoding.
    s.as.operands.operand_mode[3] = OM_NONE;
    s.set_operand(1, A);
    s.set_operand(2, X(3));
    ASSERT_EQ(s.as.expr.expr_top, EXPR_STACK_LIMIT);
    encode_statement(s.as);
    EXPECT_EQ(s.code(), "48 00 03");
    EXPECT_EQ(s.as.expr.expr_top, EXPR_STACK_LIMIT + 1);
    EXPECT_EQ(s.as.operands.operand_mode[1], OM_NONE);
}

struct RangeCase {
    const char* source;
    const char* mnemonic;
    std::vector<Op> ops;
    const char* bytes;
    // The bytes cannot show this by themselves: JMP $+130 has distance 128 and JMP $-126 has
    // distance -128, both give 80, and only the first is an error.
    bool error;  // "Value out of range" in pass 2
};

// The rows sit on either side of the limits. A byte immediate takes both 255 and -128 (80) but not
// -129, whose low byte is 7F. A register number may not be negative, so R-1 is an error although
// it encodes as FF. DJNZ R1 is three bytes long, so $+200 is a distance of 197, kept as C5.
const std::vector<RangeCase> range_cases = {
    {"JMP $+129", "JMP", {X(HERE + 2 + 127)}, "E0 7F", false},
    {"JMP $+130", "JMP", {X(HERE + 2 + 128)}, "E0 80", true},
    {"JMP $-126", "JMP", {X(HERE + 2 - 128)}, "E0 80", false},
    {"JMP $-127", "JMP", {X(HERE + 2 - 129)}, "E0 7F", true},
    {"DJNZ R1,$+200", "DJNZ", {X(1), X(HERE + 200)}, "DA 01 C5", true},
    {"ADD R256,A", "ADD", {X(256), A}, "18 00", true},
    {"ADD R-1,A", "ADD", {X(0xFFFFFFFF), A}, "18 FF", true},
    {"ADD %255,A", "ADD", {Imm(255), A}, "28 FF", false},
    {"ADD %-128,A", "ADD", {Imm(0xFFFFFF80), A}, "28 80", false},
    {"ADD %-129,A", "ADD", {Imm(0xFFFFFF7F), A}, "28 7F", true},
    {"ANDP A,P256", "ANDP", {A, X(256)}, "83 00", true},
    {"LDA @-1", "LDA", {Dir(0xFFFFFFFF)}, "8A FF FF", true},
    {"LDA @10000H", "LDA", {Dir(0x10000)}, "8A 00 00", true},
    {"STA @-65537(B)", "STA", {Idx(0xFFFEFFFF)}, "AB FF FF", true},
    {"MOVD %-32769,R3", "MOVD", {Imm(0xFFFF7FFF), X(3)}, "88 7F FF 03", true},
    {"MOVD %-32768,R3", "MOVD", {Imm(0xFFFF8000), X(3)}, "88 80 00 03", false},
};

TEST(Encoder, OutOfRangeFieldsAreReportedInPassTwoAndKeepTheirSize) {
    for (const RangeCase& c : range_cases) {
        SCOPED_TRACE(c.source);
        for (int pass = 0; pass < 2; ++pass) {
            // A new statement for each pass gives an empty console, so a message found below comes
            // from this pass alone.
            Statement s(c.mnemonic, c.ops, pass);
            encode_statement(s.as);
            EXPECT_EQ(s.code(), c.bytes);
            bool reported = s.mem.console_output.find("Value out of range") != std::string::npos;
            // Comparing for equality also catches a message on a valid row, or one that appears
            // already in pass 1.
            EXPECT_EQ(reported, c.error && pass == 1) << s.mem.console_output;
        }
    }
}

// Only the modes and the number of operands count here, so the values are zero or arbitrary. The
// statements are not encoded: a jump to 0 from HERE would be out of range.
struct FormatCase {
    const char* mnemonic;
    std::vector<Op> ops;
    bool accepted;
};

// Some neighbouring forms differ on purpose: ST is accepted by PUSH and POP but not by CLR, and
// LDA wants an address form, so the bare expression X(5) is refused although its value could be an
// address.
const std::vector<FormatCase> format_cases = {
    {"JMP", {X(0)}, true}, {"JMP", {X(0), X(0)}, false}, {"JMP", {Imm(0)}, false}, {"JMP", {}, false},
    {"TRAP", {X(0)}, true}, {"TRAP", {A}, false}, {"EQU", {X(0)}, true},
    {"BTJO", {A, B, X(0)}, true}, {"BTJO", {Imm(0), X(0), X(0)}, true},
    {"BTJO", {Imm(0), Imm(0), X(0)}, false}, {"BTJO", {X(0), A}, false}, {"BTJZ", {ST, A, X(0)}, false},
    {"BTJOP", {B, X(0), X(0)}, true}, {"BTJOP", {X(0), X(0), X(0)}, false}, {"BTJZP", {Imm(0), A, X(0)}, false},
    {"ADD", {Imm(0), A}, true}, {"ADD", {ST, A}, false}, {"ADD", {A, Imm(0)}, false},
    {"ADD", {X(0), A, X(0)}, false}, {"ADD", {Dir(0), A}, false}, {"MOV", {B, B}, true}, {"MOV", {A}, false},
    {"ANDP", {A, X(0)}, true}, {"ANDP", {X(0), A}, false}, {"XORP", {Imm(0), B}, false},
    {"CLR", {X(0)}, true}, {"CLR", {ST}, false}, {"INC", {A, B}, false}, {"RR", {Imm(0)}, false},
    {"MOVP", {X(0), A}, true}, {"MOVP", {X(0), B}, true}, {"MOVP", {Imm(0), X(0)}, true},
    {"MOVP", {X(0), X(0)}, false}, {"MOVP", {X(0), Imm(0)}, false}, {"MOVP", {A, B}, false},
    {"PUSH", {ST}, true}, {"POP", {X(0)}, true}, {"POP", {Imm(0)}, false}, {"PUSH", {A, B}, false},
    {"LDA", {Dir(0)}, true}, {"LDA", {Ind(0)}, true}, {"LDA", {Idx(0)}, true},
    {"LDA", {A}, false}, {"LDA", {X(5)}, false}, {"LDA", {Imm(0)}, false}, {"BR", {Dir(0), X(0)}, false},
    {"MOVD", {X(0), X(0)}, true}, {"MOVD", {Imm(0), X(0)}, true}, {"MOVD", {ImmIdx(0), X(0)}, true},
    {"MOVD", {Dir(0), X(0)}, false}, {"MOVD", {X(0), A}, false}, {"MOVD", {X(0)}, false},
    {"DJNZ", {A, X(0)}, true}, {"DJNZ", {B, X(0)}, true}, {"DJNZ", {X(0)}, false}, {"DJNZ", {ST, X(0)}, false},
};

TEST(Encoder, OperandCombinationsByFormat) {
    for (const FormatCase& c : format_cases) {
        // The label gives the mnemonic and the operand count only, so several rows share the same
        // text, such as the rejected and accepted forms of ADD with two operands.
        SCOPED_TRACE(c.mnemonic + std::string(" with ") + std::to_string(c.ops.size()) + " operands");
        Statement s(c.mnemonic, c.ops);
        EXPECT_EQ(check_operands(s.as), c.accepted);
    }
}

// Operand modes that need no expression value, read from a source line.
struct ParseTest : ::testing::Test {
    MemoryPlatform mem;
    Platform platform = mem.platform("");
    Assembler as{platform};

    // Lays the text out as a source line counted from 1 and closed by an end mark: "A,B,ST" fills
    // slots 1 to 6 and the mark goes into slot 7. The line must be started and the first token
    // read before parse_operands, which works from the current token.
    void parse(const std::string& text) {
        initialise_tables(as);
        as.driver.pass_index = 0;
        SourceState& src = as.source;
        src.line_length = static_cast<int>(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) src.source_line[i + 1] = static_cast<std::uint8_t>(text[i]);
        src.source_line[text.size() + 1] = END_OF_LINE;
        start_line(as);
        next_token(as);
        parse_operands(as);
    }
};

TEST_F(ParseTest, RegisterNamesGiveTheirModes) {
    parse("A,B,ST");
    EXPECT_EQ(as.operands.operand_mode[1], OM_A);
    EXPECT_EQ(as.operands.operand_mode[2], OM_B);
    EXPECT_EQ(as.operands.operand_mode[3], OM_ST);
    // The parser has to stop on the end of the line, which shows that the whole operand field was
    // consumed.
    EXPECT_EQ(as.token.token_class, TK_EOL);
}

// The parser fills at most three operands and stops on the comma after the third, so the caller
// can recognise the surplus from the current token.
TEST_F(ParseTest, AFourthOperandIsLeftForTheDriver) {
    parse("A,B,A,B");
    EXPECT_EQ(as.operands.operand_mode[3], OM_A);
    EXPECT_EQ(as.token.token_class, TK_COMMA);
}


// A statement whose operand field is read from source text by the scanner and
// the expression parser, then checked and encoded.
struct SourceStatement : Statement {
    bool accepted = false;

    // The base constructor looks up the mnemonic with no operands, and the parser then fills them
    // in. Reading the operand text overwrites the token that held the mnemonic, which does no harm
    // because the keyword has already been stored in the driver state.
    SourceStatement(const std::string& mnemonic, const std::string& operands, int pass_index = 1)
        : Statement(mnemonic, {}, pass_index) {
        SourceState& src = as.source;
        src.line_length = static_cast<int>(operands.size());
        for (std::size_t i = 0; i < operands.size(); ++i) {
            src.source_line[i + 1] = static_cast<std::uint8_t>(operands[i]);
        }
        src.source_line[operands.size() + 1] = END_OF_LINE;
        start_line(as);
        next_token(as);
        parse_operands(as);
        accepted = check_operands(as);
        // A rejected statement is not encoded, so its line byte count shows whether code was
        // produced.
        if (accepted) encode_statement(as);
    }
};

struct SourceCase {
    const char* mnemonic;
    const char* operands;
    const char* bytes;
};

// Here the operand text really is parsed. In @1000H+2*3(B) the product is taken first, giving
// 1006H, and the parenthesis ends the expression. TRAP n encodes as FF - n, so 5 gives FA and 23
// gives E8.
const SourceCase source_cases[] = {
    {"ADD", "R3,A", "18 03"},
    {"ADD", "%5,R3", "78 05 03"},
    {"ADD", "B,A", "68"},
    {"ADD", "A,R3", "48 00 03"},
    {"MOV", "%>FF,B", "52 FF"},
    {"MOV", "A,R5", "D0 05"},
    {"ANDP", "%3,P5", "A3 03 05"},
    {"MOVP", "P5,B", "91 05"},
    {"CLR", "R7", "D5 07"},
    {"PUSH", "ST", "0E"},
    {"POP", "ST", "08"},
    {"LDA", "@1234H", "8A 12 34"},
    {"LDA", "*R5", "9A 05"},
    {"STA", "@1234H(B)", "AB 12 34"},
    {"STA", "@1000H+2*3(B)", "AB 10 06"},
    {"MOVD", "%1234H,R5", "88 12 34 05"},
    {"MOVD", "%>FFFF,R3", "88 FF FF 03"},
    {"MOVD", "%-1,R3", "88 FF FF 03"},
    {"MOVD", "R3,R5", "98 03 05"},
    {"MOVD", "%1234H(B),R5", "A8 12 34 05"},
    {"JMP", "$", "E0 FE"},
    {"JMP", "$+2", "E0 00"},
    {"DJNZ", "R5,$", "DA 05 FD"},
    {"BTJZP", "%4,P2,$+5", "A7 04 02 01"},
    {"BTJO", "%1,A,$", "26 01 FD"},
    {"TRAP", "0", "FF"},
    {"TRAP", "5", "FA"},
    {"TRAP", "23", "E8"},
};

TEST(EncoderFromSource, OperandTextGivesItsBytes) {
    for (const SourceCase& c : source_cases) {
        SCOPED_TRACE(std::string(c.mnemonic) + " " + c.operands);
        SourceStatement s(c.mnemonic, c.operands);
        EXPECT_TRUE(s.accepted);
        EXPECT_EQ(s.code(), c.bytes);
        EXPECT_EQ(s.as.driver.module_error_count, 0) << s.mem.console_output;
    }
}

// Unlike other fields, a bad trap number is not cut to its low bits. FF - 24 would be E7, the
// opcode of JNC, so the encoder falls back to trap 0 and its byte FF.
TEST(Encoder, TrapNumberOutsideZeroTo23IsReportedInPassTwoAndGivesTrapZero) {
    struct TrapCase {
        Op number;
        const char* message;
    };
    const TrapCase cases[] = {
        {X(24), "Value out of range"},
        {X(0xFFFFFFFF), "Value out of range"},
        {{OM_EXPR, 3, RK_RELOCATABLE, 0}, "Expression is not absolute"},
    };
    for (const TrapCase& c : cases) {
        SCOPED_TRACE(c.message);
        for (int pass = 0; pass < 2; ++pass) {
            Statement s("TRAP", {c.number}, pass);
            encode_statement(s.as);
            EXPECT_EQ(s.code(), "FF");
            bool reported = s.mem.console_output.find(c.message) != std::string::npos;
            EXPECT_EQ(reported, pass == 1) << s.mem.console_output;
        }
    }
}

TEST(EncoderFromSource, WrongCombinationsGenerateNoCode) {
    for (const char* operands : {"A", "R5", "%5"}) {
        SCOPED_TRACE(operands);
        SourceStatement s("LDA", operands);
        EXPECT_FALSE(s.accepted);
        EXPECT_EQ(s.as.location.line_byte_count, 0);
    }
}

// Run in pass 1, because a syntax error is reported there already, unlike a range error. Keeping
// the indexed mode after the error means the operand is still treated as the form that was begun.
TEST(EncoderFromSource, IndexWithoutBOrParenthesisIsASyntaxErrorButStaysIndexed) {
    for (const char* operands : {"@1234H(A)", "@1234H(B", "%12(R1)"}) {
        SCOPED_TRACE(operands);
        // The first character selects an instruction that knows the form: STA for an indexed
        // address, MOVD for an indexed immediate.
        SourceStatement s(operands[0] == '@' ? "STA" : "MOVD", operands, 0);
        EXPECT_NE(s.mem.console_output.find("Syntax error"), std::string::npos) << s.mem.console_output;
        std::uint8_t expected = operands[0] == '@' ? OM_INDEXED : OM_IMMEDIATE_INDEXED;
        EXPECT_EQ(s.as.operands.operand_mode[1], expected);
    }
}

// R2 and R3 take an expression entry just as the label does, hence 1, 2 and 3. The target lies
// 230H bytes past the end of the instruction, too far for a jump, but this test looks only at the
// operand state.
TEST(EncoderFromSource, OperandIndicesPointAtEachOperandsResult) {
    SourceStatement s("BTJZ", "R2,R3,1234H");
    EXPECT_EQ(s.as.operands.operand_index[1], 1);
    EXPECT_EQ(s.as.operands.operand_index[2], 2);
    EXPECT_EQ(s.as.operands.operand_index[3], 3);
    EXPECT_EQ(s.as.expr.expr_stack[3].value, 0x1234u);
}


struct RelocationCase {
    const char* what;
    std::uint8_t segment_kind;
    std::uint16_t segment_number;
    Op target;
    bool mismatch;
};

// A jump is relative, so its distance is known only if target and location move together. Both the
// kind and the segment number must agree; an external target never matches, even with number 0.
TEST(Encoder, JumpTargetMustHaveTheLocationsRelocation) {
    const RelocationCase cases[] = {
        {"absolute to absolute", 0, 0, X(HERE), false},
        {"absolute to relocatable", 0, 0, {OM_EXPR, HERE, RK_RELOCATABLE, 0}, true},
        {"same segment", 1, 2, {OM_EXPR, HERE, RK_RELOCATABLE, 2}, false},
        {"other segment", 1, 2, {OM_EXPR, HERE, RK_RELOCATABLE, 3}, true},
        {"relocatable to absolute", 1, 2, X(HERE), true},
        {"external", 0, 0, {OM_EXPR, HERE, RK_EXTERNAL, 0}, true},
    };
    for (const RelocationCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (int pass = 0; pass < 2; ++pass) {
            Statement s("JMP", {c.target}, pass);
            s.as.location.current_segment_kind = c.segment_kind;
            s.as.location.current_segment_number = c.segment_number;
            encode_statement(s.as);
            EXPECT_EQ(s.code(), "E0 FE");  // the distance as if they matched
            bool reported = s.mem.console_output.find("Expression <> current relocation") != std::string::npos;
            EXPECT_EQ(reported, c.mismatch && pass == 1) << s.mem.console_output;
        }
    }
}


// Both passes size every jump alike; range and relocation faults of a jump
// are reported once, in pass 2, and the low bits are kept.
TEST(EncoderWholeRun, JumpRangesAndRelocationAcrossSegments) {
    // In CODE the two jumps end at 2 and 4, NEAR is at 4 + 125 = 81H and FAR at 83H + 128 = 103H.
    // JMP FAR needs 101H, which is too far and is kept as 01; JMP NEAR needs 7DH and fits. JMP
    // OTHER crosses into segment 1: 0 - 83H is -131, whose low byte is 7D.
    const std::string source =
        "        RSEG    CODE\n"
        "START   JMP     FAR\n"
        "        JMP     NEAR\n"
        "        BSS     125\n"
        "NEAR    JMP     OTHER\n"
        "        BSS     128\n"
        "FAR     NOP\n"
        "        RSEG    DATA\n"
        "OTHER   NOP\n"
        "        END\n";
    auto run = testing::assemble({{"PROG.zsx", source}}, "PROG,PROG,PROG");
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.console.find("Error in 2: Value out of range\n"), std::string::npos) << run.console;
    EXPECT_NE(run.console.find("Error in 5: Expression <> current relocation\n"), std::string::npos);
    // That message would mean the passes disagreed about an address, so its absence shows that the
    // faulty jumps kept their size.
    EXPECT_EQ(run.console.find("INTERNAL ALIGN ERROR"), std::string::npos);
    std::string text;
    // The object file must stay readable although the run ended with errors; the module merely
    // carries an ERRORS record.
    EXPECT_EQ(dump_object(run.file("PROG.r12"), text), 0);
    // Records before offset 002A are not compared. Should that offset be missing from the dump,
    // substr throws and the test fails there. The BSS areas appear as new location records, not as
    // filler bytes.
    EXPECT_EQ(text.substr(text.find("002A")),
              "002A  3B LOCATION-REL  seg=0 loc=00000000\n"
              "0030  36 ABS-BYTE  E0\n"
              "0032  36 ABS-BYTE  01\n"
              "0034  36 ABS-BYTE  E0\n"
              "0036  36 ABS-BYTE  7D\n"
              "0038  3B LOCATION-REL  seg=0 loc=00000081\n"
              "003E  36 ABS-BYTE  E0\n"
              "0040  36 ABS-BYTE  7D\n"
              "0042  3B LOCATION-REL  seg=0 loc=00000103\n"
              "0048  36 ABS-BYTE  00\n"
              "004A  3B LOCATION-REL  seg=0 loc=00000104\n"
              "0050  3B LOCATION-REL  seg=1 loc=00000000\n"
              "0056  36 ABS-BYTE  00\n"
              "0058  3B LOCATION-REL  seg=1 loc=00000001\n"
              "005E  3C ERRORS\n"
              "005F  3F END  check=C879 OK\n"
              "0062  FF END-OF-FILE\n"
              "OK: 1 module(s)\n");
}

}  // namespace
}  // namespace tms7
