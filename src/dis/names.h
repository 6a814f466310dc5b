// Names for addresses: the ones the user gives in a symbols file (lines
// `NAME EQU value`, a tms7link map or debug file), the generated Lxxxx and Dxxxx labels,
// and the test of whether a name can stand in this assembler's source.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "image/image.h"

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

// True when `text` is a tms7link debug file (.dbg): its first line names the format.
bool is_linked_debug_text(std::string_view text);

// The labels of a tms7link debug file that have an address: publics first,
// then the locals of every module, skipped with a warning on the same terms
// as read_symbol_file ("line N: ..." names the symbol's record). False with
// the reader's message ("NAME:LINE: ...") for a damaged file.
bool read_debug_symbols(std::string_view text, std::string_view name, std::vector<UserSymbol>& symbols,
                        std::vector<std::string>& warnings, std::string& error);

// The name of every address that has one.
struct AddressNames {
    std::vector<std::string> name = std::vector<std::string>(IMAGE_SIZE);
    std::bitset<IMAGE_SIZE> named;

    bool has(std::uint32_t address) const { return address < IMAGE_SIZE && named[address]; }
    const std::string& of(std::uint16_t address) const { return name[address]; }
};

}  // namespace tms7
