// Names the user gives for addresses in a symbols file (lines `NAME EQU
// value`, or a tms7link map), and the test of whether a name can stand in
// this assembler's source. The disassembler labels addresses with them; the
// simulator takes them wherever an address is asked for.
#pragma once

#include <cstdint>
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

}  // namespace tms7
