// Names: the symbols-file reader and the check of names against the
// assembler's scanner (keywords, register names and register numbers).
#include "isa/symbol_file.h"

#include <algorithm>
#include <cctype>

#include "common/numbers.h"
#include "isa/instructions.h"

namespace tms7 {

namespace {

// Counted in characters; a name of exactly 64 still passes usable_symbol_name.
constexpr std::size_t LONGEST_NAME = 64;

std::string upper(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char is required: toupper is undefined for negative values, which a
    // plain char above 7FH can have.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The assembler's directives. Its operator words (.AND., .P...) begin with a
// dot and can never be names.
constexpr std::string_view DIRECTIVES[] = {
    "ASEG", "BES", "BSS", "BYTE", "COMMON", "DATA", "DEFINE", "ELSE", "END", "ENDIF", "ENDMAC",
    "ENDMOD", "EQU", "EVEN", "EXTERN", "IF", "LOCSYM", "LONG", "LSTCND", "LSTCOD", "LSTEXP",
    "LSTFOR", "LSTMAC", "LSTOUT", "LSTPAG", "LSTWID", "LSTXRF", "MACRO", "MODULE", "NAME", "ORG",
    "PAGE", "PAGSIZ", "PSTITL", "PTITL", "PUBLIC", "RSEG", "SET", "STACK", "STITL", "TEXT", "TITL",
};

// A word the assembler reads as a mnemonic or a directive.
bool is_keyword(std::string_view name) {
    // No directive in the list is longer than six letters, so longer names skip the table
    // searches.
    if (name.size() > 6) return false;
    std::string key = upper(name);
    for (const InstructionRow& row : instruction_table) {
        if (key == row.mnemonic) return true;
    }
    return std::find(std::begin(DIRECTIVES), std::end(DIRECTIVES), key) != std::end(DIRECTIVES);
}

// R or P followed by what the scanner reads as a register number: one digit,
// two without a leading zero, or three from 100 to 255.
bool is_register_number(std::string_view upper_name) {
    if (upper_name.size() < 2 || (upper_name[0] != 'R' && upper_name[0] != 'P')) return false;
    std::string_view digits = upper_name.substr(1);
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    // R7, R12 and R255 count as register numbers, while R07, R012 and R256 do not and so remain
    // possible symbol names.
    if (digits.size() == 1) return true;
    if (digits.size() == 2) return digits[0] != '0';
    return digits.size() == 3 && value >= 100 && value <= 255;
}

bool name_character(char c, bool first) {
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    return first ? letter : letter || (c >= '0' && c <= '9');
}

// Splits at blanks, tabs and carriage returns, so a line ending in CR LF gives no stray field. The
// fields are views into the line and live only as long as its text.
std::vector<std::string_view> fields_of(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

// A number as the assembler or a map writes it; four bare hexadecimal digits
// are an address as maps print them.
std::optional<std::uint32_t> symbol_value(std::string_view text) {
    // The assembler's own notation has the first say; the hexadecimal reading below only gets text
    // that parse_number turned down.
    if (auto v = parse_number(text, 0xFFFF)) return v;
    if (text.size() != 4) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) {
        int d = std::isxdigit(static_cast<unsigned char>(c)) ? std::stoi(std::string(1, c), nullptr, 16) : -1;
        if (d < 0) return std::nullopt;
        // Four digits cannot exceed FFFFH. F006 runs through 15, 240 and 3840 to 61446.
        value = value * 16 + static_cast<std::uint32_t>(d);
    }
    return value;
}

// Tests the first character only. A name with a bad character further on still reaches
// SymbolCollector::add, which warns about it instead of dropping the line silently.
bool looks_like_name(std::string_view text) { return !text.empty() && name_character(text[0], true); }

// The (name, value) a line gives, if any.
bool parse_symbol_line(std::string_view line, std::string_view& name, std::uint32_t& value) {
    std::vector<std::string_view> f = fields_of(line);
    // This form is tried first because a name can look like a number: in `FACE EQU 12`, the
    // number-and-name test further down would take FACE as the value and EQU as the name.
    if (f.size() >= 3 && (upper(f[1]) == "EQU" || f[1] == "=") && looks_like_name(f[0])) {
        auto v = symbol_value(f[2]);
        // Gives up at once instead of trying the two-field forms, for the same reason.
        if (!v) return false;
        name = f[0];
        value = *v;
        return true;
    }
    if (f.size() < 2) return false;
    // Name first wins when both fields could be either: `FACE BEEF` names FACE. Fields after the
    // second are ignored.
    if (looks_like_name(f[0])) {
        if (auto v = symbol_value(f[1])) {
            name = f[0];
            value = *v;
            return true;
        }
    }
    if (looks_like_name(f[1])) {
        if (auto v = symbol_value(f[0])) {
            name = f[1];
            value = *v;
            return true;
        }
    }
    return false;
}

}  // namespace

bool usable_symbol_name(std::string_view name) {
    if (name.empty() || name.size() > LONGEST_NAME || !name_character(name[0], true)) return false;
    for (char c : name) {
        if (!name_character(c, false)) return false;
    }
    std::string u = upper(name);
    // These are the register names that is_register_number does not catch, as they carry no
    // number.
    if (u == "A" || u == "B" || u == "ST") return false;
    return !is_register_number(u) && !is_keyword(name);
}

namespace {

// A tms7link map names its symbols in the rows of its "Publics by name"
// section; the other sections (segments, modules) are not symbols.
constexpr std::string_view MAP_SYMBOL_SECTION = "Publics by name";

// Leading blanks are kept, so the section heading must start at the beginning of its line to be
// recognized.
std::string_view trimmed(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    return line;
}

}  // namespace

// Holds a reference to the caller's list, which has to outlive the collector.
SymbolCollector::SymbolCollector(std::vector<std::string>& warnings) : warnings_(warnings) {}

void SymbolCollector::add(std::string_view name, std::uint32_t value, std::size_t line_number) {
    std::string where = "line " + std::to_string(line_number) + ": ";
    if (!usable_symbol_name(name)) {
        warnings_.push_back(where + std::string(name) + " is not a name this assembler takes; skipped");
        return;
    }
    // Keeps the low 16 bits, so callers are expected to pass at most FFFFH.
    auto address = static_cast<std::uint16_t>(value);
    auto known = by_name_.find(name);
    if (known != by_name_.end()) {
        // A repeat of the same name with the same address is dropped without a warning.
        if (known->second != address) warnings_.push_back(where + std::string(name) + " has a second value; skipped");
        return;
    }
    // The insert tests the address and claims it in one step. It comes after the name check, so a
    // repeated definition is not reported as a second name, and nothing after it can still reject
    // the symbol.
    if (!addresses_.insert(address).second) {
        warnings_.push_back(where + std::string(name) + " names an address that has a name already; skipped");
        return;
    }
    by_name_.emplace(std::string(name), address);
    // The map and the set serve only the duplicate checks; this vector keeps the symbols in file
    // order.
    symbols.push_back({std::string(name), address});
}

std::vector<UserSymbol> read_symbol_file(std::string_view text, std::vector<std::string>& warnings) {
    bool map = false;
    bool in_symbols = false;
    // A first pass looks for the map heading in the whole text, because the lines before it must
    // already be ignored when symbols are read in the second pass.
    for (std::size_t p = 0; p < text.size();) {
        std::size_t e = text.find('\n', p);
        if (e == std::string_view::npos) e = text.size();
        if (trimmed(text.substr(p, e - p)) == MAP_SYMBOL_SECTION) map = true;
        p = e + 1;
    }
    SymbolCollector collector(warnings);
    std::size_t line_number = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // Counts skipped lines too, so warnings give the line's real place in the file.
        ++line_number;
        if (map) {
            if (trimmed(line) == MAP_SYMBOL_SECTION) {
                in_symbols = true;
                continue;
            }
            // A blank line closes the section, and another heading of the same text would open it
            // again. A file that is no map has every line tried.
            if (trimmed(line).empty()) in_symbols = false;
            if (!in_symbols) continue;
        }
        std::string_view name;
        std::uint32_t value = 0;
        if (parse_symbol_line(line, name, value)) collector.add(name, value, line_number);
    }
    // A member is not moved on return by itself; the explicit move avoids copying the list from a
    // collector about to be destroyed.
    return std::move(collector.symbols);
}

}  // namespace tms7
