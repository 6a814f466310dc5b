// Names for addresses: the ones the user gives in a symbols file (read in
// isa/symbol_file.h) and the generated Lxxxx and Dxxxx labels.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "image/image.h"
#include "isa/symbol_file.h"

namespace tms7 {

// The name of every address that has one.
struct AddressNames {
    std::vector<std::string> name = std::vector<std::string>(IMAGE_SIZE);
    std::bitset<IMAGE_SIZE> named;

    bool has(std::uint32_t address) const { return address < IMAGE_SIZE && named[address]; }
    const std::string& of(std::uint16_t address) const { return name[address]; }
};

}  // namespace tms7
