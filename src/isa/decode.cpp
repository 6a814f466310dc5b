// The decoder: the decode table read from the instruction table and the forms,
// and the text of decoded instructions.
#include "isa/decode.h"

#include <algorithm>

#include "isa/instructions.h"

namespace tms7 {

namespace {

// Of two mnemonics with one opcode, these are written.
constexpr std::string_view PREFERRED_ALIASES[] = {"JN", "JZ", "JC", "JP", "JPZ", "JNZ", "JNC", "TSTA"};

std::string_view instruction_mnemonic(int index) {
    return instruction_table[static_cast<std::size_t>(index)].mnemonic;
}

bool preferred(int instruction) {
    std::string_view name = instruction_mnemonic(instruction);
    return std::find(std::begin(PREFERRED_ALIASES), std::end(PREFERRED_ALIASES), name) !=
           std::end(PREFERRED_ALIASES);
}

// One byte of opcode, the form's operand bytes and, for bit tests and DJNZ, the displacement. BTJO
// %n,Rd,target takes 1 + 1 + 1 + 1 = 4, the size of DecodedInstruction::bytes.
std::uint8_t entry_length(InstructionForm form, bool displacement) {
    FormOperands ops = form_operands(form);
    int length = 1 + (displacement ? 1 : 0);
    for (int i = 0; i < ops.count; ++i) length += operand_size(ops.kinds[static_cast<std::size_t>(i)]);
    return static_cast<std::uint8_t>(length);
}

// Settles opcodes shared by two mnemonics. The first one entered stays unless the newcomer is
// preferred: JHS leaves JC in 0xE3, while JN replaces JLT in 0xE1.
void enter_opcode(std::array<OpcodeEntry, 256>& table, std::uint16_t opcode, const OpcodeEntry& entry) {
    if (opcode > 0xFF) return;
    OpcodeEntry& slot = table[opcode];
    if (slot.defined && !preferred(entry.instruction)) return;
    slot = entry;
}

// Enters each row in each form it accepts. Slots that nothing claims keep `defined` false, which
// is how the decoder knows an undefined opcode.
std::array<OpcodeEntry, 256> build_opcode_table() {
    std::array<OpcodeEntry, 256> table{};
    for (int k = 0; k < static_cast<int>(instruction_table.size()); ++k) {
        const InstructionRow& row = instruction_table[static_cast<std::size_t>(k)];
        bool displacement = ends_with_displacement(row);
        for (InstructionForm form : forms_of(row)) {
            OpcodeEntry entry{true, static_cast<std::uint8_t>(k), form, displacement, 0,
                              entry_length(form, displacement)};
            if (form != FORM_TRAP) {
                enter_opcode(table, form_opcode(row.base_opcode, form), entry);
                continue;
            }
            // TRAP is the one form that fills several slots, 0xFF for TRAP 0 down to 0xE8 for TRAP
            // 23, so the number has to be stored in the entry.
            for (int n = 0; n <= HIGHEST_TRAP_NUMBER; ++n) {
                entry.trap_number = static_cast<std::uint8_t>(n);
                enter_opcode(table, form_opcode(row.base_opcode, form, n), entry);
            }
        }
    }
    return table;
}

// Writes the high digit first; `digits` must be at least 1, since the first character is looked at
// afterwards.
std::string hex_digits_of(std::uint32_t value, int digits) {
    constexpr char digit_chars[] = "0123456789ABCDEF";
    std::string text;
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) text += digit_chars[(value >> shift) & 0xF];
    // A number must start with a digit: 0xB1 becomes 0B1H, while 0x1234 stays 1234H.
    if (text[0] > '9') text.insert(text.begin(), '0');
    return text + "H";
}

// JMP shares its form with the conditional jumps, so only the mnemonic tells them apart; BR and
// CALL are split the other way, by form.
FlowKind flow_of(std::string_view mnemonic, InstructionForm form, bool displacement) {
    if (mnemonic == "RETS" || mnemonic == "RETI") return FLOW_RETURN;
    if (form == FORM_TRAP) return FLOW_TRAP;
    if (form == FORM_JUMP) return mnemonic == "JMP" ? FLOW_JUMP : FLOW_BRANCH;
    // Bit tests and DJNZ use ordinary operand forms; the trailing displacement is what marks them
    // as branches.
    if (displacement) return FLOW_BRANCH;
    if (mnemonic == "BR") return form == FORM_DIRECT ? FLOW_JUMP : FLOW_INDIRECT_JUMP;
    if (mnemonic == "CALL") return form == FORM_DIRECT ? FLOW_CALL : FLOW_INDIRECT_CALL;
    return FLOW_NEXT;
}

// The operands of a complete instruction, read from its bytes.
void read_operands(DecodedInstruction& ins, const OpcodeEntry& entry) {
    FormOperands ops = form_operands(entry.form);
    // Operands start after the opcode. A, B, ST and a trap number take no byte, so `at` does not
    // move for them.
    std::size_t at = 1;
    auto take_byte = [&]() { return ins.bytes[at++]; };
    for (int i = 0; i < ops.count; ++i) {
        DecodedOperand op;
        op.kind = ops.kinds[static_cast<std::size_t>(i)];
        if (op.kind == OPK_TRAP_NUMBER) op.value = entry.trap_number;
        if (operand_size(op.kind) == 1) op.value = take_byte();
        if (operand_size(op.kind) == 2) {
            // The high byte is taken in a statement of its own because the order in which the two
            // sides of | are evaluated is not fixed. F0 0A gives 0xF00A.
            std::uint16_t high = take_byte();
            op.value = static_cast<std::uint16_t>(high << 8 | take_byte());
        }
        ins.operands[ins.operand_count++] = op;
    }
    if (entry.displacement) ins.operands[ins.operand_count++] = DecodedOperand{OPK_RELATIVE, take_byte()};
}

// Turns the displacement operand into the absolute target.
void resolve_target(DecodedInstruction& ins) {
    for (int i = 0; i < ins.operand_count; ++i) {
        DecodedOperand& op = ins.operands[static_cast<std::size_t>(i)];
        if (op.kind == OPK_RELATIVE) {
            // The displacement is signed and counts from the next instruction: at 0xF000 with
            // length 2, 0xFE is -2 and the target is 0xF000 itself.
            auto distance = static_cast<std::int8_t>(static_cast<std::uint8_t>(op.value));
            std::int32_t target = static_cast<std::int32_t>(ins.address) + ins.length + distance;
            // Tested on the 32-bit sum, before it is cut to 16 bits: 0xFFFE + 2 + 5 = 0x10005
            // wraps to 0x0005.
            ins.target_wraps = target < 0 || target > 0xFFFF;
            // The operand now holds the address instead of the distance, so the text shows the
            // target.
            op.value = static_cast<std::uint16_t>(target & 0xFFFF);
            ins.has_target = true;
            ins.target = op.value;
        }
        // Only BR and CALL get here. The direct address of LDA, STA or CMPA is data and sets no
        // target.
        if (op.kind == OPK_DIRECT && (ins.flow == FLOW_JUMP || ins.flow == FLOW_CALL)) {
            ins.has_target = true;
            ins.target = op.value;
        }
    }
}

}  // namespace

const std::array<OpcodeEntry, 256>& opcode_table() {
    // Built on the first call; initialization of a local static is thread-safe.
    static const std::array<OpcodeEntry, 256> table = build_opcode_table();
    return table;
}

std::string hex_byte(std::uint8_t value) { return hex_digits_of(value, 2); }
std::string hex_word(std::uint16_t value) { return hex_digits_of(value, 4); }

DecodedInstruction decode_instruction(const std::uint8_t* bytes, std::size_t available,
                                      std::uint16_t address) {
    DecodedInstruction ins;
    ins.address = address;
    // The length stays 0 here, so a loop that steps by it would not advance.
    if (available == 0 || bytes == nullptr) return ins;
    const OpcodeEntry& entry = opcode_table()[bytes[0]];
    ins.bytes[0] = bytes[0];
    ins.length = 1;
    // The one-byte BYTE result is set up first, so an undefined and a cut-off opcode both return
    // it, with `flow` left at FLOW_INVALID.
    ins.text = "BYTE " + hex_byte(bytes[0]);
    if (!entry.defined) return ins;
    if (entry.length > available) {
        ins.truncated = true;
        return ins;
    }
    std::copy(bytes, bytes + entry.length, ins.bytes.begin());
    ins.length = entry.length;
    ins.defined = true;
    ins.mnemonic = instruction_mnemonic(entry.instruction);
    ins.form = entry.form;
    // Flow and length must be set before resolve_target, which reads both.
    ins.flow = flow_of(ins.mnemonic, entry.form, entry.displacement);
    read_operands(ins, entry);
    resolve_target(ins);
    // Vectors are two bytes each, going down from the top of memory: TRAP 0 uses 0xFFFE, TRAP 23
    // uses 0xFFD0.
    if (ins.flow == FLOW_TRAP) ins.vector = static_cast<std::uint16_t>(0xFFFE - 2 * entry.trap_number);
    // Made last, from the finished operands and without names; a caller that wants names calls
    // instruction_text again with its own namer.
    ins.text = instruction_text(ins);
    return ins;
}

std::string operand_text(const DecodedOperand& op, const AddressNamer& name_of) {
    // An empty `name_of` or an empty name falls back to the hex number. The namer is asked only
    // for the kinds that go through this lambda, so not for registers, ports or 8-bit immediates.
    auto address = [&]() {
        std::string name = name_of ? name_of(op) : std::string();
        return name.empty() ? hex_word(op.value) : name;
    };
    switch (op.kind) {
    case OPK_A: return "A";
    case OPK_B: return "B";
    case OPK_ST: return "ST";
    case OPK_REGISTER: return "R" + std::to_string(op.value);
    case OPK_PORT: return "P" + std::to_string(op.value);
    case OPK_IMMEDIATE: return "%" + hex_byte(static_cast<std::uint8_t>(op.value));
    case OPK_IMMEDIATE16: return "%" + address();
    case OPK_IMMEDIATE16_B: return "%" + address() + "(B)";
    case OPK_DIRECT: return "@" + address();
    case OPK_INDEXED: return "@" + address() + "(B)";
    case OPK_INDIRECT: return "*R" + std::to_string(op.value);
    case OPK_RELATIVE: return address();
    case OPK_TRAP_NUMBER: return std::to_string(op.value);
    }
    return {};
}

std::string instruction_text(const DecodedInstruction& ins, const AddressNamer& name_of) {
    // Also covers a cut-off instruction, whose `defined` is false too.
    if (!ins.defined) return "BYTE " + hex_byte(ins.bytes[0]);
    std::string text(ins.mnemonic);
    for (int i = 0; i < ins.operand_count; ++i) {
        text += i == 0 ? ' ' : ',';
        text += operand_text(ins.operands[static_cast<std::size_t>(i)], name_of);
    }
    return text;
}

}  // namespace tms7
