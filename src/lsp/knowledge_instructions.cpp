// Forms, codes, cycles and flags of the instructions, from the instruction
// table, the addressing forms and the cycle table of the instruction set.
#include "lsp/knowledge_instructions.h"

#include <algorithm>

#include "isa/cycles.h"
#include "lsp/knowledge_text.h"

namespace tms7::lsp {

// Writes a number in the assembler's notation: upper case digits, then H. For example 1234H with 4
// digits stays `1234H`, and F0H with 2 digits becomes `0F0H`. The digit count must be 1 to 8,
// since the shift below has to stay under the 32 bits of the value.
std::string hex_number(std::uint32_t value, int digits) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    // A value beyond 16 bits ignores the requested width: 12345H gives `00012345H`. Smaller values
    // are not widened, so 1234H asked for with 2 digits keeps only its low byte, `34H`.
    if (value > 0xFFFF) digits = 8;
    std::string text;
    for (int i = digits - 1; i >= 0; --i) text += DIGITS[(value >> (4 * i)) & 0xF];
    // In ASCII the letters come after '9'. A number starting with a letter would read as a name,
    // hence the zero in front.
    if (text[0] > '9') text.insert(text.begin(), '0');
    return text + "H";
}

namespace {

// The one opcode of the jump group that conditional_branch leaves out, because that jump has no
// second cycle count.
constexpr std::uint8_t JMP_OPCODE = 0xE0;

// Two bare digits for the code column, 0AH as `0A`: unlike hex_number it adds neither an H nor a
// leading zero.
std::string byte_hex(std::uint8_t value) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    return {DIGITS[value >> 4], DIGITS[value & 0xF]};
}

// The operand field up to the blank that ends it, outside strings.
std::string_view operand_field_only(std::string_view field) {
    // A blank inside quotes belongs to the operand: `'A B',R3 note` is cut after `R3`. A doubled
    // quote turns the flag off and on again, so it needs no case of its own.
    bool in_string = false;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\'') in_string = !in_string;
        // A field that starts with a blank comes back empty, so callers pass the text from the
        // first operand character on.
        if (!in_string && blank_char(field[i])) return field.substr(0, i);
    }
    return field;
}

// Expects the text without its leading `@` or `%`.
bool ends_with_index(std::string_view text) {
    // The length test comes first: with fewer than three characters the subtraction would wrap
    // around.
    if (text.size() >= 3 && same_ignoring_case(text.substr(text.size() - 3), "(B)")) return true;
    // Still being typed: "@T(" or "@T(B" will be indexed.
    std::size_t open = text.rfind('(');
    // Only the last parenthesis counts, and it must still be open with nothing or just B after it.
    // `T(` and `T(B` pass; `T(1` does not, as it can no longer become `(B)`.
    return open != std::string_view::npos && text.find(')', open) == std::string_view::npos &&
           (open + 1 == text.size() || same_ignoring_case(text.substr(open + 1), "B"));
}

// The first character settles the prefixed kinds. Only then are A, B and ST compared, and against
// the whole text, so `A+1` is a value and not register A.
WrittenOperand classify_operand(std::string_view text) {
    // Has to come before the switch, which reads the first character.
    if (text.empty()) return WrittenOperand::missing;
    switch (text[0]) {
    case '@': return ends_with_index(text.substr(1)) ? WrittenOperand::indexed : WrittenOperand::direct;
    case '%': return ends_with_index(text.substr(1)) ? WrittenOperand::immediate_indexed : WrittenOperand::immediate;
    case '*': return WrittenOperand::indirect;
    default: break;
    }
    if (same_ignoring_case(text, "A")) return WrittenOperand::a;
    if (same_ignoring_case(text, "B")) return WrittenOperand::b;
    if (same_ignoring_case(text, "ST")) return WrittenOperand::st;
    return WrittenOperand::value;
}

// Folds the kinds of the instruction table into those classify_operand can tell from the text.
// form_takes compares the two with a plain ==, so a change to either function must be matched in
// the other.
WrittenOperand written_kind(OperandKind kind) {
    switch (kind) {
    case OPK_A: return WrittenOperand::a;
    case OPK_B: return WrittenOperand::b;
    case OPK_ST: return WrittenOperand::st;
    case OPK_IMMEDIATE:
    // `%5` looks the same whether one or two bytes are wanted, so both widths share one written
    // kind.
    case OPK_IMMEDIATE16: return WrittenOperand::immediate;
    case OPK_IMMEDIATE16_B: return WrittenOperand::immediate_indexed;
    case OPK_DIRECT: return WrittenOperand::direct;
    case OPK_INDEXED: return WrittenOperand::indexed;
    case OPK_INDIRECT: return WrittenOperand::indirect;
    // A register, a port and a label are all just expressions here. `R3` and `P3` are therefore
    // not told apart.
    default: return WrittenOperand::value;  // registers, ports, jump targets, TRAP's number
    }
}

// How the manual names an operand of a form with `count` operands.
std::string placeholder(OperandKind kind, int position, int count) {
    switch (kind) {
    case OPK_A: return "A";
    case OPK_B: return "B";
    case OPK_ST: return "ST";
    // A lone register is `Rn`. Otherwise the first is the source, `Rs`, and a later one the
    // destination, `Rd`.
    case OPK_REGISTER: return count == 1 ? "Rn" : (position == 0 ? "Rs" : "Rd");
    case OPK_PORT: return "Pn";
    case OPK_IMMEDIATE:
    case OPK_IMMEDIATE16: return "%n";
    case OPK_IMMEDIATE16_B: return "%n(B)";
    case OPK_DIRECT: return "@addr";
    case OPK_INDEXED: return "@addr(B)";
    case OPK_INDIRECT: return "*Rn";
    case OPK_RELATIVE: return "rel";
    case OPK_TRAP_NUMBER: return "n";
    }
    return "?";
}

// The bytes after the opcode that an operand of `kind` takes, by name.
std::string field_text(OperandKind kind, const std::string& name) {
    switch (kind) {
    // Takes the name already chosen by placeholder, so that the code column and the form's text
    // agree on `Rs` and `Rd`.
    case OPK_REGISTER: return name;
    case OPK_PORT: return "Pn";
    case OPK_IMMEDIATE: return "n";
    case OPK_IMMEDIATE16:
    case OPK_IMMEDIATE16_B:
    case OPK_DIRECT:
    case OPK_INDEXED: return "hi lo";
    case OPK_INDIRECT: return "Rn";
    case OPK_RELATIVE: return "rel";
    // A, B, ST and the TRAP number are expressed by the opcode and take no byte after it;
    // make_form skips the empty text.
    default: return "";
    }
}

// Decides which instructions show two cycle counts: those that end in a displacement, and the
// jumps other than JMP.
bool conditional_branch(const InstructionRow& row) {
    return ends_with_displacement(row) || (row.group == GROUP_JUMP && row.base_opcode != JMP_OPCODE);
}

// The separator goes in only once something has been written, so none stands at the front.
std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (const std::string& p : parts) {
        if (!out.empty()) out += separator;
        out += p;
    }
    return out;
}

// The form `form` of `row`, written with the first operand replaced by A or
// B (`substitute`: 0 none, 1 A, 2 B).
WrittenForm make_form(const InstructionRow& row, InstructionForm form, int substitute) {
    WrittenForm w;
    w.form = form;
    w.substituted = substitute != 0;
    // Must be set before the code and the cycles below, which are both derived from it.
    w.opcode = static_cast<std::uint8_t>(form_opcode(row.base_opcode, form));
    w.flags = flag_effects(row, form);
    FormOperands ops = form_operands(form);
    // Starts with the opcode; the operand fields follow in the order in which the operands are
    // written.
    std::vector<std::string> fields{byte_hex(w.opcode)};
    w.size = 1;
    for (int i = 0; i < ops.count; ++i) {
        OperandKind kind = ops.kinds[static_cast<std::size_t>(i)];
        std::string name = placeholder(kind, i, ops.count);
        std::string field = field_text(kind, name);
        WrittenOperand written = written_kind(kind);
        // Only the first operand, the source, can be replaced. Its byte becomes the register
        // number 00 or 01, but the size further down still counts by the original kind, because
        // the register byte is really assembled.
        if (i == 0 && substitute != 0) {
            name = substitute == 1 ? "A" : "B";
            written = substitute == 1 ? WrittenOperand::a : WrittenOperand::b;
            field = substitute == 1 ? "00" : "01";
        }
        w.placeholders.push_back(name);
        w.operands.push_back(written);
        // Pushing an empty field would leave two blanks in a row in the joined code.
        if (!field.empty()) fields.push_back(field);
        w.size += operand_size(kind);
    }
    // The displacement is not among the operands of the form, so it is added here as the last
    // operand, with one byte of its own.
    if (ends_with_displacement(row)) {
        w.placeholders.push_back("rel");
        w.operands.push_back(WrittenOperand::value);
        fields.push_back("rel");
        w.size += 1;
    }
    // The trap number is part of the opcode: TRAP 0 is FF and TRAP 5 is FA. The code stays
    // symbolic until instruction_hover knows the number.
    if (form == FORM_TRAP) fields[0] = "FF-n";
    w.code = join(fields, " ");
    w.text = std::string(row.mnemonic);
    if (!w.placeholders.empty()) w.text += " " + join(w.placeholders, ",");
    // Looked up by opcode, so a substituted form costs the same as the register form it is
    // assembled in.
    w.cycles = OPCODE_CYCLES[w.opcode];
    // A taken branch costs two cycles more, for instance 5 and 7. Other instructions keep 0, which
    // the texts below read as having no second count.
    if (conditional_branch(row)) w.cycles_taken = w.cycles + 2;
    return w;
}

// Whether `written` (perhaps stopping short) can be a statement of `form`;
// `exact` asks for every operand written and no other.
bool form_takes(const WrittenForm& form, const std::vector<WrittenOperand>& written, bool exact) {
    // Also keeps the index into form.operands below within its bounds.
    if (written.size() > form.operands.size()) return false;
    if (exact && written.size() != form.operands.size()) return false;
    for (std::size_t i = 0; i < written.size(); ++i) {
        // An operand not yet typed matches anything in the loose mode, so `ADD ,B` keeps the forms
        // whose second operand is B.
        if (written[i] == WrittenOperand::missing) {
            if (exact) return false;
            continue;
        }
        if (written[i] != form.operands[i]) return false;
    }
    return true;
}

std::string cycles_text(const WrittenForm& f) {
    if (f.cycles_taken == 0) return std::to_string(f.cycles);
    return std::to_string(f.cycles) + "/" + std::to_string(f.cycles_taken);
}

// A TRAP number written as a plain decimal 0..23, or -1.
int trap_number(std::string_view field) {
    // Two characters are enough for the highest number and rule out an overflow. A symbol, a
    // hexadecimal number or `24` gives -1, which leaves the general form on show.
    if (field.empty() || field.size() > 2) return -1;
    int n = 0;
    for (char c : field) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n <= HIGHEST_TRAP_NUMBER ? n : -1;
}

std::string hover_markdown(const InstructionHover& h, const InstructionRow& row) {
    std::string md;
    // The caller sets determined only with exactly one form in the list, so the first element
    // exists.
    if (h.determined) {
        const WrittenForm& f = h.forms[0];
        md += "**" + f.text + "**\n\n";
        md += "Code `" + f.code + "`, " + std::to_string(f.size) + (f.size == 1 ? " byte, " : " bytes, ");
        md += std::to_string(f.cycles) + " cycles";
        if (f.cycles_taken != 0) md += " (" + std::to_string(f.cycles_taken) + " when the branch is taken)";
        md += ".";
        if (f.substituted) {
            md += " Assembled as the register form, with " + f.placeholders[0] + " as R" +
                  (f.placeholders[0] == "A" ? "0" : "1") + ".";
        }
        md += "\n\n**Flags:** " + flags_text(f.flags) + "\n";
        return md;
    }
    md += "**" + h.mnemonic + "**: ";
    md += h.fits ? "the operands fit these forms\n\n" : "no form takes these operands; the forms are\n\n";
    md += "| form | code | bytes | cycles |\n|---|---|---|---|\n";
    for (const WrittenForm& f : h.forms) {
        md += "| `" + f.text + "` | `" + f.code + "` | " + std::to_string(f.size) + " | " + cycles_text(f) + " |\n";
    }
    // Several forms are listed, so this line takes the flags from the row and not from one form.
    md += "\n**Flags:** " + flags_text(row.flags) + "\n";
    if (row.group == GROUP_JUMP || conditional_branch(row)) md += "\nCycles a/b: branch not taken / taken.\n";
    return md;
}

// Turns the placeholders into fields to fill in, keeping the punctuation outside them: `ADD %n,Rd`
// becomes `ADD %${1:n},${2:Rd}`, and `@addr(B)` becomes `@${1:addr}(B)`.
std::string snippet_of(const WrittenForm& f, std::string_view mnemonic) {
    std::string text(mnemonic);
    // Counts fields, not operands: A, B and ST are written literally and use no number, so `ADD
    // A,Rd` gives `ADD A,${1:Rd}`.
    int n = 0;
    for (std::size_t i = 0; i < f.placeholders.size(); ++i) {
        text += i == 0 ? " " : ",";
        const std::string& p = f.placeholders[i];
        if (p == "A" || p == "B" || p == "ST") {
            text += p;
            continue;
        }
        std::string prefix, body = p, suffix;
        if (!body.empty() && (body[0] == '%' || body[0] == '@' || body[0] == '*')) {
            prefix = body.substr(0, 1);
            body = body.substr(1);
        }
        if (body.size() > 3 && body.compare(body.size() - 3, 3, "(B)") == 0) {
            suffix = "(B)";
            body = body.substr(0, body.size() - 3);
        }
        text += prefix + "${" + std::to_string(++n) + ":" + body + "}" + suffix;
    }
    return text;
}

}  // namespace

std::vector<WrittenOperand> classify_operands(std::string_view operand_field) {
    std::string_view field = operand_field_only(operand_field);
    std::vector<WrittenOperand> out;
    // No operands at all is an empty list, which is what an instruction without operands needs; it
    // differs from a list with one missing operand.
    if (field.empty()) return out;
    bool in_string = false;
    int depth = 0;
    std::size_t start = 0;
    // Runs one step past the end, where a comma is supposed, so that the last operand is closed
    // like the others. `R3,` thus gives a value and a missing operand.
    for (std::size_t i = 0; i <= field.size(); ++i) {
        char c = i < field.size() ? field[i] : ',';
        if (c == '\'') in_string = !in_string;
        // The extra step is let through even inside a string, so an operand with an unclosed quote
        // is still reported.
        if (in_string && i < field.size()) continue;
        if (c == '(') ++depth;
        if (c == ')' && depth > 0) --depth;
        // Likewise the end closes an operand whose parenthesis is open, and `@T(` reaches
        // classify_operand whole.
        if (c == ',' && (depth == 0 || i == field.size())) {
            out.push_back(classify_operand(field.substr(start, i - start)));
            start = i + 1;
        }
    }
    return out;
}

const InstructionRow* find_instruction(std::string_view mnemonic) {
    // Turns long words away before they are copied and searched for.
    if (mnemonic.size() > 6) return nullptr;
    std::string upper = upper_text(mnemonic);
    // The search by halves relies on instruction_table being sorted by mnemonic in upper case.
    auto it = std::lower_bound(instruction_table.begin(), instruction_table.end(), upper,
                               [](const InstructionRow& row, const std::string& name) { return row.mnemonic < name; });
    // lower_bound stops at the first row not below the name, which for an unknown word is some
    // other instruction, hence the test for equality. The pointer leads into the table.
    return it != instruction_table.end() && it->mnemonic == upper ? &*it : nullptr;
}

std::vector<WrittenForm> written_forms(const InstructionRow& instruction) {
    std::vector<WrittenForm> forms;
    for (InstructionForm form : forms_of(instruction)) forms.push_back(make_form(instruction, form, 0));
    // Only these two groups get forms in which A or B stands for a register.
    if (instruction.group != GROUP_DUAL && instruction.group != GROUP_MOV) return forms;
    // The encoder writes A or B in the source position as register 0 or 1
    // where the chip has no form of its own for them.
    const std::size_t native = forms.size();
    // The count of native forms is taken beforehand, so the forms appended here are not
    // substituted again. All forms with A come before those with B.
    for (int substitute = 1; substitute <= 2; ++substitute) {
        for (std::size_t i = 0; i < native; ++i) {
            // Only a register as first operand can be replaced; the test for no operands protects
            // the access to the first kind.
            if (forms[i].operands.empty() || form_operands(forms[i].form).kinds[0] != OPK_REGISTER) continue;
            WrittenForm w = make_form(instruction, forms[i].form, substitute);
            // Where the chip has a form with the same written operands, that one is used: given a
            // native `B,A`, putting B into `Rn,A` would only repeat it.
            bool own_form = std::any_of(forms.begin(), forms.begin() + static_cast<std::ptrdiff_t>(native),
                                        [&](const WrittenForm& f) { return f.operands == w.operands; });
            if (!own_form) forms.push_back(std::move(w));
        }
    }
    return forms;
}

// Matches twice: first for a complete statement, then, unless exactly one form fits, for every
// form the operands could still become. The markdown is made last, from the final list.
std::optional<InstructionHover> instruction_hover(std::string_view mnemonic, std::string_view operand_field) {
    const InstructionRow* row = find_instruction(mnemonic);
    if (row == nullptr) return std::nullopt;
    InstructionHover h;
    h.mnemonic = std::string(row->mnemonic);
    std::vector<WrittenForm> all = written_forms(*row);
    std::vector<WrittenOperand> written;
    // Without operands the text after the mnemonic is a comment and must not be classified, or its
    // words would count as operands.
    if (row->operand_format != OPF_NONE) written = classify_operands(operand_field);
    for (const WrittenForm& f : all) {
        if (form_takes(f, written, true)) h.forms.push_back(f);
    }
    h.determined = h.forms.size() == 1;
    if (!h.determined) {
        h.forms.clear();
        for (const WrittenForm& f : all) {
            if (form_takes(f, written, false)) h.forms.push_back(f);
        }
        if (h.forms.size() == 1 && written.size() == h.forms[0].operands.size() &&
            std::find(written.begin(), written.end(), WrittenOperand::missing) == written.end()) {
            h.determined = true;
        }
    }
    // Reached with too many operands or with a kind no form takes. Listing every form shows what
    // could be written instead.
    if (h.forms.empty()) {
        h.fits = false;
        h.forms = all;
    }
    if (h.determined && h.forms[0].form == FORM_TRAP) {
        // The field may run on into the comment, so it is cut first: `5 restart` is read as 5.
        int n = trap_number(operand_field_only(operand_field));
        if (n >= 0) {
            // Opcode, code and cycles change together, since the latter two follow from the
            // opcode; for 5 the code becomes `FA`. The form's text stays general.
            WrittenForm& f = h.forms[0];
            f.opcode = static_cast<std::uint8_t>(form_opcode(row->base_opcode, FORM_TRAP, n));
            f.code = byte_hex(f.opcode);
            f.cycles = OPCODE_CYCLES[f.opcode];
        }
    }
    // Renders what the steps above have settled, so changes to the forms or to fits belong before
    // it.
    h.markdown = hover_markdown(h, *row);
    return h;
}

std::string flags_text(FlagEffects flags) {
    if (flags == FlagEffects{}) return "none changed";
    // The carry effect alone is tested and stands for all three flags, which are loaded together.
    if (flags.c == FX_RESTORED) return "C, N and Z loaded from the stack with the status register";
    auto c_text = [](FlagEffect e) -> std::string {
        switch (e) {
        case FX_UNCHANGED: return "unchanged";
        case FX_CLEARED: return "0";
        case FX_SET: return "1";
        case FX_CARRY: return "carry out of bit 7";
        // The carry is an inverted borrow: 5 - 3 leaves it 1, 3 - 5 leaves it 0.
        case FX_NO_BORROW: return "1 unless a borrow occurred (d >= s, unsigned)";
        case FX_DECIMAL_CARRY: return "the decimal carry";
        case FX_DECIMAL_NO_BORROW: return "1 unless a decimal borrow occurred";
        case FX_BIT_7: return "the old bit 7";
        case FX_BIT_0: return "the old bit 0";
        case FX_BIT_4: return "the old bit 4";
        default: return "?";
        }
    };
    // N and Z can have the same effect but read it differently, so the second argument selects the
    // wording.
    auto nz_text = [](FlagEffect e, bool n) -> std::string {
        switch (e) {
        case FX_UNCHANGED: return "unchanged";
        case FX_CLEARED: return "0";
        case FX_SET: return "1";
        case FX_RESULT: return n ? "bit 7 of the result" : "1 when the result is 0";
        // Z covers only the high byte here: a result of 0012H sets it although the word is not 0.
        case FX_WORD_RESULT: return n ? "bit 15 of the 16-bit result" : "1 when the result's high byte is 0";
        default: return "?";
        }
    };
    return "C: " + c_text(flags.c) + " · N: " + nz_text(flags.n, true) + " · Z: " + nz_text(flags.z, false);
}

std::vector<CompletionEntry> mnemonic_completions() {
    std::vector<CompletionEntry> entries;
    for (const InstructionRow& row : instruction_table) {
        // Starts again for each mnemonic, keeping its forms in the order of written_forms.
        int order = 0;
        for (const WrittenForm& f : written_forms(row)) {
            CompletionEntry e;
            e.label = f.text;
            e.kind = CompletionKind::mnemonic;
            e.detail = f.code + " · " + std::to_string(f.size) + (f.size == 1 ? " byte · " : " bytes · ") +
                       cycles_text(f) + " cycles";
            e.documentation = "**Flags:** " + flags_text(f.flags);
            e.insert_text = snippet_of(f, row.mnemonic);
            e.snippet = !f.placeholders.empty();
            // The label contains operands, so matching goes by the mnemonic alone.
            e.filter_text = std::string(row.mnemonic);
            // Two digits make the order by text the same as by number, `02` before `10`; this
            // holds for up to 100 forms.
            char number[3] = {static_cast<char>('0' + order / 10), static_cast<char>('0' + order % 10), 0};
            e.sort_text = std::string(row.mnemonic) + " " + number;
            ++order;
            entries.push_back(std::move(e));
        }
    }
    return entries;
}

}  // namespace tms7::lsp
