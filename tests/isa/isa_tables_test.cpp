// The instruction table of the instruction set against the tables built from
// it: the assembler's keywords and the disassembler's reserved names.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

#include "isa/symbol_file.h"
#include "isa/instructions.h"
#include "keywords/keywords.h"

namespace tms7 {
namespace {

std::string_view trimmed_name(const Keyword& kw) {
    std::string_view name(kw.keyword_name, 6);
    return name.substr(0, name.find(' '));
}

bool is_instruction_class(std::uint8_t c) { return c == KC_NO_OPERAND || (c >= KC_JUMP && c <= KC_TRAP); }

// Each mnemonic is one keyword with the row's opcode, format and class, and
// no other keyword is an instruction.
TEST(IsaTables, KeywordsCarryEveryInstructionRow) {
    std::size_t instructions = 0;
    std::size_t row = 0;
    for (const Keyword& kw : keyword_table) {
        if (!is_instruction_class(kw.keyword_class) || kw.keyword_name[0] == '.') continue;
        ++instructions;
        ASSERT_LT(row, instruction_table.size()) << trimmed_name(kw);
        const InstructionRow& r = instruction_table[row++];
        EXPECT_EQ(trimmed_name(kw), r.mnemonic);
        EXPECT_EQ(kw.keyword_opcode, r.base_opcode) << r.mnemonic;
        EXPECT_EQ(kw.keyword_format, r.operand_format) << r.mnemonic;
        EXPECT_EQ(forms_of(kw.keyword_class, kw.keyword_format).size(), forms_of(r).size()) << r.mnemonic;
    }
    EXPECT_EQ(instructions, instruction_table.size());
    EXPECT_EQ(trimmed_name(keyword_table[equ_keyword_index]), "EQU");
}

// The disassembler keeps its own list of directives: it must refuse every
// word the assembler would read as a mnemonic or directive, in either case.
TEST(IsaTables, DisassemblerRefusesEveryKeywordAsAName) {
    for (const Keyword& kw : keyword_table) {
        std::string name(trimmed_name(kw));
        EXPECT_FALSE(usable_symbol_name(name)) << name;
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_FALSE(usable_symbol_name(name)) << name;
    }
}

}  // namespace
}  // namespace tms7
