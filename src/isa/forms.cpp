// The addressing-form table shared by the encoder and the decoder.
#include "isa/forms.h"

namespace tms7 {

namespace {

// One row per form: the offset added to the base opcode (or the whole opcode
// when `fixed`), and the operands in source order.
struct FormRow {
    InstructionForm form;
    // Added to the base, so ADD (0x18) in FORM_R_R (0x30) is 0x48. For FORM_ST and FORM_TRAP it is
    // a placeholder; form_opcode works those out itself.
    std::uint8_t offset;
    bool fixed;
    FormOperands operands;
};

// Indexed directly by form, so the rows must follow the order of InstructionForm. Offsets need to
// differ only among the forms one instruction accepts: FORM_A and FORM_DIRECT can both be 0x00
// because no list holds both.
constexpr std::array<FormRow, FORM_COUNT> FORM_ROWS = {{
    {FORM_NONE, 0x00, false, {0, {}}},
    {FORM_JUMP, 0x00, false, {1, {OPK_RELATIVE}}},
    {FORM_R_A, 0x00, false, {2, {OPK_REGISTER, OPK_A}}},
    {FORM_I_A, 0x10, false, {2, {OPK_IMMEDIATE, OPK_A}}},
    {FORM_R_B, 0x20, false, {2, {OPK_REGISTER, OPK_B}}},
    {FORM_R_R, 0x30, false, {2, {OPK_REGISTER, OPK_REGISTER}}},
    {FORM_I_B, 0x40, false, {2, {OPK_IMMEDIATE, OPK_B}}},
    {FORM_B_A, 0x50, false, {2, {OPK_B, OPK_A}}},
    {FORM_I_R, 0x60, false, {2, {OPK_IMMEDIATE, OPK_REGISTER}}},
    {FORM_A_R, 0xD0, true, {2, {OPK_A, OPK_REGISTER}}},
    {FORM_A_B, 0xC0, true, {2, {OPK_A, OPK_B}}},
    {FORM_B_R, 0xD1, true, {2, {OPK_B, OPK_REGISTER}}},
    {FORM_A_P, 0x02, false, {2, {OPK_A, OPK_PORT}}},
    {FORM_B_P, 0x12, false, {2, {OPK_B, OPK_PORT}}},
    {FORM_I_P, 0x22, false, {2, {OPK_IMMEDIATE, OPK_PORT}}},
    {FORM_P_A, 0x00, false, {2, {OPK_PORT, OPK_A}}},
    {FORM_P_B, 0x11, false, {2, {OPK_PORT, OPK_B}}},
    {FORM_A, 0x00, false, {1, {OPK_A}}},
    {FORM_B, 0x10, false, {1, {OPK_B}}},
    {FORM_R, 0x20, false, {1, {OPK_REGISTER}}},
    {FORM_ST, 0x00, true, {1, {OPK_ST}}},
    {FORM_DIRECT, 0x00, false, {1, {OPK_DIRECT}}},
    {FORM_INDIRECT, 0x10, false, {1, {OPK_INDIRECT}}},
    {FORM_INDEXED, 0x20, false, {1, {OPK_INDEXED}}},
    {FORM_MOVD_IMMEDIATE, 0x00, false, {2, {OPK_IMMEDIATE16, OPK_REGISTER}}},
    {FORM_MOVD_REGISTER, 0x10, false, {2, {OPK_REGISTER, OPK_REGISTER}}},
    {FORM_MOVD_INDEXED, 0x20, false, {2, {OPK_IMMEDIATE16_B, OPK_REGISTER}}},
    {FORM_TRAP, 0x00, true, {1, {OPK_TRAP_NUMBER}}},
}};

// Runs at compile time. A row left out would leave a zeroed one at the end, whose form 0 fails the
// comparison as well.
constexpr bool rows_in_form_order() {
    for (int i = 0; i < FORM_COUNT; ++i) {
        if (FORM_ROWS[static_cast<std::size_t>(i)].form != i) return false;
    }
    return true;
}
static_assert(rows_in_form_order());

// PUSH ST and POP ST lie at no common offset from their bases 0xB8 and 0xB9, so each has its own
// constant.
constexpr std::uint8_t PUSH_ST_OPCODE = 0x0E;
constexpr std::uint8_t POP_ST_OPCODE = 0x08;
constexpr std::uint8_t TRAP_0_OPCODE = 0xFF;

constexpr InstructionForm NO_OPERAND_FORMS[] = {FORM_NONE};
constexpr InstructionForm JUMP_FORMS[] = {FORM_JUMP};
constexpr InstructionForm DUAL_FORMS[] = {FORM_R_A, FORM_I_A, FORM_R_B, FORM_R_R,
                                          FORM_I_B, FORM_B_A, FORM_I_R};
// The dual forms plus three with fixed opcodes. Those ignore the base, so in any other
// instruction's list they would claim MOV's opcodes.
constexpr InstructionForm MOV_FORMS[] = {FORM_R_A, FORM_I_A, FORM_R_B, FORM_R_R, FORM_I_B,
                                         FORM_B_A, FORM_I_R, FORM_A_R, FORM_A_B, FORM_B_R};
constexpr InstructionForm PERIPHERAL_FORMS[] = {FORM_A_P, FORM_B_P, FORM_I_P};
constexpr InstructionForm MOVP_FORMS[] = {FORM_A_P, FORM_B_P, FORM_I_P, FORM_P_A, FORM_P_B};
constexpr InstructionForm SINGLE_FORMS[] = {FORM_A, FORM_B, FORM_R};
constexpr InstructionForm STACK_FORMS[] = {FORM_A, FORM_B, FORM_R, FORM_ST};
constexpr InstructionForm EXTENDED_FORMS[] = {FORM_DIRECT, FORM_INDIRECT, FORM_INDEXED};
constexpr InstructionForm MOVD_FORMS[] = {FORM_MOVD_IMMEDIATE, FORM_MOVD_REGISTER, FORM_MOVD_INDEXED};
constexpr InstructionForm TRAP_FORMS[] = {FORM_TRAP};

}  // namespace

// A value past the last form gives no operands instead of reading beyond the table.
FormOperands form_operands(InstructionForm form) {
    return form < FORM_COUNT ? FORM_ROWS[form].operands : FormOperands{};
}

// FORM_ST and FORM_TRAP must be handled before the `fixed` test: their rows are fixed with offset
// 0x00, so both would otherwise come out as 0x00, the opcode of NOP.
std::uint16_t form_opcode(std::uint16_t base, InstructionForm form, int trap_number) {
    if (form >= FORM_COUNT) return base;
    const FormRow& row = FORM_ROWS[form];
    // Any base other than that of PUSH is taken as POP.
    if (form == FORM_ST) return base == PUSH_BASE_OPCODE ? PUSH_ST_OPCODE : POP_ST_OPCODE;
    // The number is not checked here and must be 0 to HIGHEST_TRAP_NUMBER: 23 gives 0xE8, and one
    // more would land on 0xE7, a conditional jump.
    if (form == FORM_TRAP) return static_cast<std::uint16_t>(TRAP_0_OPCODE - trap_number);
    // MOV A,Rd is 0xD0 whatever the base.
    if (row.fixed) return row.offset;
    return static_cast<std::uint16_t>(base + row.offset);
}

// The group picks the list, and in three groups the operand format chooses between two. The spans
// point at constants of this file, so they stay valid for the whole run.
std::span<const InstructionForm> forms_of(const InstructionRow& instruction) {
    const OperandFormat format = instruction.operand_format;
    switch (instruction.group) {
    case GROUP_NO_OPERAND: return NO_OPERAND_FORMS;
    case GROUP_JUMP: return JUMP_FORMS;
    case GROUP_DUAL: return DUAL_FORMS;
    case GROUP_MOV: return MOV_FORMS;
    // The spans are spelled out because the two arrays differ in size and the conditional needs
    // one common type.
    case GROUP_PERIPHERAL: return format == OPF_MOVP ? std::span<const InstructionForm>(MOVP_FORMS)
                                                     : std::span<const InstructionForm>(PERIPHERAL_FORMS);
    case GROUP_SINGLE: return format == OPF_STACK ? std::span<const InstructionForm>(STACK_FORMS)
                                                  : std::span<const InstructionForm>(SINGLE_FORMS);
    case GROUP_EXTENDED: return format == OPF_MOVD ? std::span<const InstructionForm>(MOVD_FORMS)
                                                   : std::span<const InstructionForm>(EXTENDED_FORMS);
    case GROUP_TRAP: return TRAP_FORMS;
    }
    // Reached only by a value outside the enumeration; with no forms, the decoder enters nothing
    // for such a row.
    return {};
}

// The row's flags hold for each form but FORM_ST. PUSH A, for instance, clears C and sets N and Z
// by the value, while PUSH ST leaves all three alone.
FlagEffects flag_effects(const InstructionRow& instruction, InstructionForm form) {
    if (form != FORM_ST) return instruction.flags;
    if (instruction.base_opcode == PUSH_BASE_OPCODE) return {};
    // What is left with FORM_ST is POP.
    return {FX_RESTORED, FX_RESTORED, FX_RESTORED};
}

bool ends_with_displacement(const InstructionRow& instruction) {
    // Counting it here as well would make JMP three bytes long instead of two, and its
    // displacement would be read twice.
    if (instruction.group == GROUP_JUMP) return false;  // the displacement is the form's own operand
    const OperandFormat format = instruction.operand_format;
    return format == OPF_BIT_TEST || format == OPF_PERIPHERAL_BIT_TEST || format == OPF_DJNZ;
}

}  // namespace tms7
