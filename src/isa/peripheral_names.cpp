#include "isa/peripheral_names.h"

#include <array>

namespace tms7 {

std::string_view peripheral_register_name(std::uint8_t number) {
    static constexpr std::array<std::string_view, 12> NAMES = {
        "IOCNT0", "", "T1DATA", "T1CTL", "APORT", "", "BPORT", "", "CPORT", "CDDR", "DPORT", "DDDR",
    };
    return number < NAMES.size() ? NAMES[number] : std::string_view();
}

}  // namespace tms7
