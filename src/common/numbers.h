// Numbers typed on the command lines of the tools: 0xF000, 0F000H, $F000 or
// decimal 61440.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tms7 {

// The value of `text` as an unsigned number no larger than `max`; nothing when
// the text is empty, has a stray character or is larger than `max`.
std::optional<std::uint32_t> parse_number(std::string_view text, std::uint32_t max = 0xFFFFFFFFu);

// An inclusive address range typed as START-END (each a number up to 0xFFFF).
struct AddressRange {
    std::uint16_t first = 0;
    std::uint16_t last = 0;
};
std::optional<AddressRange> parse_address_range(std::string_view text);

}  // namespace tms7
