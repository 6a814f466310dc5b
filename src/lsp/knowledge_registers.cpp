// Register hovers and completions, from the instruction set's table of parts
// and peripheral-register names.
#include "lsp/knowledge_registers.h"

#include "isa/peripheral_names.h"
#include "lsp/knowledge_text.h"

namespace tms7::lsp {

namespace {

// Turns a register word into hover text, and a chip name into a list of completion entries. The
// hover and the completion list both resolve the chip by name first and fall back to the default
// chip, so the helpers below work from a valid table. A hover tries the fixed words A, B and ST,
// then the numbered form parsed by register_word, and last the peripheral names of the chip; the
// first match ends the search. A peripheral register's address is 100H plus its number throughout.
// No state is kept between calls.
const ChipRegisters& chip_or_default(std::string_view chip) {
    const ChipRegisters* found = find_chip_registers(chip);
    return found != nullptr ? *found : default_chip_registers();
}

// Joins the names with slashes before the role, as in "X/Y: role". Empty name slots are skipped,
// and a register without a name is described by its role alone, with no stray colon.
std::string peripheral_text(const PeripheralRegister& r) {
    std::string names;
    for (std::string_view n : r.names) {
        if (n.empty()) continue;
        if (!names.empty()) names += "/";
        names += n;
    }
    return names.empty() ? std::string(r.role) : names + ": " + std::string(r.role);
}

std::string register_file_hover(std::uint8_t n, const ChipRegisters& chip) {
    std::string md = "**R" + std::to_string(n) + "**: register-file byte " + std::to_string(n) + " (address " +
                     hex_number(n, 4) + ")";
    if (n == 0) md += ", the same as A";
    if (n == 1) md += ", the same as B";
    md += ".";
    // The size is a count, so the last register is one less: with a size of 128, R127 passes and
    // R128 gets the note. The hover is still given, because the word is valid syntax on any chip.
    if (n >= chip.register_file_size) {
        md += " Beyond the register file of the " + std::string(chip.name) + " (R0-R" +
              std::to_string(chip.register_file_size - 1) + ").";
    }
    // A pair is named by its low byte, the high byte being the register before it. Adding 255
    // modulo 256 steps back by one without going negative: 5 gives 260 % 256 = 4, and 0 wraps to
    // 255.
    md += "\n\nAs a pair (MOVD, DECD, `*R" + std::to_string(n) + "`): R" + std::to_string((n + 255) % 256) + ":R" +
          std::to_string(n) + ", R" + std::to_string((n + 255) % 256) + " the high byte.\n";
    return md;
}

std::string peripheral_file_hover(std::uint8_t n, const ChipRegisters& chip) {
    std::string md = "**P" + std::to_string(n) + "**: peripheral-file register " + std::to_string(n) +
                     " (address " + hex_number(0x100u + n, 4) + ")";
    // A null result means that the chip's table has no register of this number, which is worded as
    // an external address and not treated as a failure.
    const PeripheralRegister* r = find_peripheral_register(chip.peripheral_file, n);
    if (r != nullptr) {
        md += "; on the " + std::string(chip.name) + " " + peripheral_text(*r) + ".\n";
    } else {
        md += "; not on chip on the " + std::string(chip.name) + ": the external bus in the expansion modes.\n";
    }
    return md;
}

}  // namespace

std::optional<RegisterWord> register_word(std::string_view word) {
    // A and B are compared before the dot is stripped, so ".A" is not taken for a register: it
    // shrinks to one character and fails the length test.
    if (same_ignoring_case(word, "A")) return RegisterWord{RegisterSpace::register_file, 0};
    if (same_ignoring_case(word, "B")) return RegisterWord{RegisterSpace::register_file, 1};
    if (!word.empty() && word[0] == '.') word.remove_prefix(1);
    // One letter and one to three digits. The bound also keeps the sum below at 999 or less, so it
    // cannot overflow.
    if (word.size() < 2 || word.size() > 4) return std::nullopt;
    char letter = upper_char(word[0]);
    if (letter != 'R' && letter != 'P') return std::nullopt;
    std::string_view digits = word.substr(1);
    unsigned value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    // The digit count is checked against the value to refuse leading zeros: "05" has two digits
    // but is below 10. The limit of 255 makes the cast to eight bits below lossless.
    bool valid = digits.size() == 1 || (digits.size() == 2 && value >= 10) ||
                 (digits.size() == 3 && value >= 100 && value <= 255);
    if (!valid) return std::nullopt;
    return RegisterWord{letter == 'R' ? RegisterSpace::register_file : RegisterSpace::peripheral_file,
                        static_cast<std::uint8_t>(value)};
}

std::optional<std::string> register_hover(std::string_view word, std::string_view chip_name, bool source_defines) {
    const ChipRegisters& chip = chip_or_default(chip_name);
    if (same_ignoring_case(word, "A")) {
        return "**A**: the accumulator, register R0 of the register file (address 0000H). MPY leaves the high "
               "byte of its product here.\n";
    }
    if (same_ignoring_case(word, "B")) {
        return "**B**: register R1 of the register file (address 0001H). MPY leaves the low byte of its product "
               "here; `@addr(B)` adds it to an address.\n";
    }
    if (same_ignoring_case(word, "ST")) {
        return "**ST**: the status register: C (bit 7), N (bit 6), Z (bit 5) and I, the interrupt enable (bit "
               "4). `PUSH ST` and `POP ST` save and restore it.\n";
    }
    // A and B have returned above with their own texts, so the register-file hover is reached by
    // the numbered spellings, R0 and R1 included.
    if (auto reg = register_word(word)) {
        return reg->space == RegisterSpace::register_file ? register_file_hover(reg->number, chip)
                                                          : peripheral_file_hover(reg->number, chip);
    }
    // The word is neither a fixed nor a numbered register, so it is looked up as a name in the
    // chip's peripheral file. The same name may be found on one chip and not on another.
    const PeripheralRegister* r = find_peripheral_register(chip.peripheral_file, word);
    if (r == nullptr) return std::nullopt;
    std::string p = "P" + std::to_string(r->number);
    std::string md = "**" + upper_text(word) + "**: on the " + std::string(chip.name) + " " + p + " (address " +
                     hex_number(0x100u + r->number, 4) + "), " + std::string(r->role) + ".\n";
    if (!source_defines) {
        md += "\nThe assembler knows no such name: write `" + p + "`, or define it (`" + upper_text(word) + " EQU " + p +
              "`).\n";
    }
    return md;
}

std::vector<CompletionEntry> register_completions(std::string_view chip_name) {
    const ChipRegisters& chip = chip_or_default(chip_name);
    std::vector<CompletionEntry> entries;
    auto add = [&](std::string label, CompletionKind kind, std::string detail, std::string insert, bool snippet) {
        CompletionEntry e;
        e.label = std::move(label);
        e.kind = kind;
        e.detail = std::move(detail);
        e.insert_text = std::move(insert);
        e.snippet = snippet;
        entries.push_back(std::move(e));
    };
    add("A", CompletionKind::register_, "R0, the accumulator", "A", false);
    add("B", CompletionKind::register_, "R1", "B", false);
    add("ST", CompletionKind::register_, "the status register (PUSH, POP)", "ST", false);
    // In the snippet the letter R is fixed and n is a placeholder to type over. The range shown
    // ends at the size less one.
    add("Rn", CompletionKind::register_,
        "register-file byte n (R0-R" + std::to_string(chip.register_file_size - 1) + " on the " +
            std::string(chip.name) + ")",
        "R${1:n}", true);
    add("Pn", CompletionKind::port, "peripheral-file register n (address 100H + n)", "P${1:n}", true);
    for (const PeripheralRegister& r : peripheral_registers(chip.peripheral_file)) {
        // A register with several names yields one entry for each non-empty name, and they insert
        // the same Pn.
        for (std::string_view name : r.names) {
            if (name.empty()) continue;
            std::string p = "P" + std::to_string(r.number);
            add(std::string(name), CompletionKind::port, p + " on the " + std::string(chip.name) + ": " +
                std::string(r.role), p, false);
            // Relies on add having just pushed exactly one entry. Label and filter carry the name
            // while the inserted text is the port, so matching goes by the name typed.
            entries.back().filter_text = std::string(name);
        }
    }
    return entries;
}

}  // namespace tms7::lsp
