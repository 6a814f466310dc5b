// Names for addresses: the ones the user gives in a symbols file (read in
// isa/symbol_file.h) or a tms7link debug file, and the generated Lxxxx and
// Dxxxx labels.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "image/image.h"
#include "isa/symbol_file.h"

namespace tms7 {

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
