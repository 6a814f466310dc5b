// Where code goes: the location counters, the current segment and what the
// line's label will receive.
#pragma once

#include <bitset>
#include <cstdint>

#include "object/format.h"
#include "symbols/symbol_entry.h"

namespace tms7 {

// Segment and external numbers run from 0 to 255 within a module.
inline constexpr std::uint16_t MAX_MODULE_NUMBERS = MODULE_NUMBERS;

struct LocationState {
    std::uint32_t location_counter = 0;
    std::uint32_t absolute_location_counter = 0;
    std::uint32_t line_location = 0;
    std::uint8_t current_segment_kind = 0;     // 0 absolute, 1 relocatable
    std::uint16_t current_segment_number = 0;
    int current_segment_symbol = 0;            // symbol slot
    std::uint8_t label_kind = 0;
    std::uint16_t label_flags = 0;
    std::int16_t line_byte_count = 0;
    std::uint16_t current_opcode = 0;

    // Segments entered in the running pass, by symbol slot (cleared at the
    // start of every pass). Lines of one macro expansion share a line number,
    // so only the first entry of a segment in a pass can be its declaring line.
    std::bitset<SYMBOL_SLOTS> segments_entered;
};

}  // namespace tms7
