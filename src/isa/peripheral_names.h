// The names of the TMS7000's on-chip peripheral registers (P0-P11 of the
// TMS7000, TMS7020, TMS7040 and their CMOS versions, the default part of
// the toolchain), as the data sheets call them.
#pragma once

#include <cstdint>
#include <string_view>

namespace tms7 {

// The register at peripheral number `number` (P0 = 0100H), or empty for a
// reserved number or one outside the chip, on the external bus.
std::string_view peripheral_register_name(std::uint8_t number);

}  // namespace tms7
