// The instructions as the assembler reads them: which addressing form an
// operand field selects, with its code, length, cycles and flags, for hover
// texts and for completion snippets. Everything is derived from the one
// instruction table and its forms (isa/), the way the encoder chooses them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "isa/forms.h"
#include "lsp/knowledge_completion.h"

namespace tms7::lsp {

// An operand as written, told by its first characters as the assembler's
// operand parser tells them.
enum class WrittenOperand : std::uint8_t {
    missing,            // nothing written (yet)
    a,                  // A
    b,                  // B
    st,                 // ST
    value,              // an expression: Rn, Pn, a number, a label, a jump target
    immediate,          // %expr
    immediate_indexed,  // %expr(B)
    direct,             // @expr
    indexed,            // @expr(B)
    indirect,           // *expr
};

// The operand field cut at its commas (outside strings and parentheses) and
// at the blank that ends it, each operand classified.
std::vector<WrittenOperand> classify_operands(std::string_view operand_field);

// One form of an instruction as a statement writes it.
struct WrittenForm {
    std::string text;                       // "ADD %n,Rd"
    std::vector<WrittenOperand> operands;   // what each operand must be
    std::vector<std::string> placeholders;  // "%n", "Rd", "rel": what each stands for
    InstructionForm form = FORM_NONE;       // the chip's form it is assembled in
    bool substituted = false;               // A or B assembled as register 0 or 1 (ADD A,R4 is ADD R0,R4)
    std::uint8_t opcode = 0;                // TRAP: that of TRAP 0
    std::string code;                       // "78 n Rd": the opcode and the fields after it
    int size = 0;                           // bytes
    int cycles = 0;                         // machine cycles; for a conditional branch when not taken
    int cycles_taken = 0;                   // a conditional branch taken; 0 for other instructions
    FlagEffects flags;
};

// The row of `mnemonic` (case ignored), or null.
const InstructionRow* find_instruction(std::string_view mnemonic);

// Every form the assembler accepts for `instruction`, the chip's own forms
// first, then those with A or B assembled as a register.
std::vector<WrittenForm> written_forms(const InstructionRow& instruction);

struct InstructionHover {
    std::string mnemonic;             // upper case
    std::vector<WrittenForm> forms;   // the one form used, or the candidates
    bool determined = false;          // the operands select exactly one form
    bool fits = true;                 // false: no form takes these operands (forms lists them all)
    std::string markdown;
};

// The hover of a statement with `mnemonic` and the operand field as written
// (it may run on into the comment). Operands that stop short (a statement
// being typed) leave every form they could become. Nothing for a word that
// is not a mnemonic.
std::optional<InstructionHover> instruction_hover(std::string_view mnemonic, std::string_view operand_field);

// "C: carry out of bit 7 · N: bit 7 of the result · Z: 1 when the result is 0".
std::string flags_text(FlagEffects flags);

// One completion entry per mnemonic and form, its operands as a snippet
// (`ADD ${1:Rs},${2:Rd}`), filtered by the mnemonic.
std::vector<CompletionEntry> mnemonic_completions();

}  // namespace tms7::lsp
