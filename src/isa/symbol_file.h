// Names the user gives for addresses in a symbols file (lines `NAME EQU
// value`, or a tms7link map), and the test of whether a name can stand in
// this assembler's source. The disassembler labels addresses with them; the
// simulator takes them wherever an address is asked for.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tms7 {

// True when `name` is read back by the assembler as the same symbol: a name
// that is no keyword, no register (A, B, ST) and no register number (R12, P4).
bool usable_symbol_name(std::string_view name);

struct UserSymbol {
    std::string name;
    std::uint16_t value;
};

// Reads a symbols file: `NAME EQU value` (or `NAME = value`), and lines that
// begin with a name and a number or a number and a name (the form of a map's
// symbol lines). Lines of any other form are skipped. Names the assembler
// could not take back, a second name for one address and a second value for
// one name are skipped with a warning ("line N: ...").
std::vector<UserSymbol> read_symbol_file(std::string_view text, std::vector<std::string>& warnings);

// The names taken from a file so far: each name once, each address once; a
// name the assembler could not take back, a second value for a name and a
// second name for an address are skipped with a warning ("line N: ...").
class SymbolCollector {
public:
    explicit SymbolCollector(std::vector<std::string>& warnings);
    void add(std::string_view name, std::uint32_t value, std::size_t line_number);

    std::vector<UserSymbol> symbols;

private:
    std::vector<std::string>& warnings_;
    std::map<std::string, std::uint16_t, std::less<>> by_name_;
    std::set<std::uint16_t> addresses_;
};

}  // namespace tms7
