// The table of parts and memory-mode names.
#include "sim/chip.h"

#include <array>

#include "sim/sim_text.h"

namespace tms7::sim {

namespace {

// Answers look-ups of parts and memory modes from two constant tables, searched row by row, with
// names compared regardless of case. A part is handed out as a pointer or reference into its
// table, which lasts as long as the program, so nobody frees it. The order of the parts matters in
// one place: the first row is the default part.
constexpr std::array<ChipInfo, 13> CHIPS = {{
    {"TMS7000", 128, 0x0000, PeripheralLayout::tms7000, false},
    {"TMS7001", 128, 0x0000, PeripheralLayout::tms7001, false},
    {"TMS7002", 256, 0x0000, PeripheralLayout::tms7001, false},
    {"TMS7020", 128, 0xF800, PeripheralLayout::tms7000, false},
    {"TMS7040", 128, 0xF000, PeripheralLayout::tms7000, false},
    {"TMS7041", 128, 0xF000, PeripheralLayout::tms7001, false},
    {"TMS7042", 256, 0xF000, PeripheralLayout::tms7001, false},
    {"TMS70C00", 128, 0x0000, PeripheralLayout::tms7000, true},
    {"TMS70C02", 256, 0x0000, PeripheralLayout::tms70cx2, true},
    {"TMS70C20", 128, 0xF800, PeripheralLayout::tms7000, true},
    {"TMS70C40", 128, 0xF000, PeripheralLayout::tms7000, true},
    {"TMS70C42", 256, 0xF000, PeripheralLayout::tms70cx2, true},
    {"TMS70C46", 128, 0xF000, PeripheralLayout::tms70c46, true},
}};

struct ModeName {
    std::string_view name;
    MemoryMode mode;
};

constexpr std::array<ModeName, 4> MODES = {{
    {"single-chip", MemoryMode::single_chip},
    {"peripheral", MemoryMode::peripheral},
    {"full", MemoryMode::full},
    {"microprocessor", MemoryMode::microprocessor},
}};

}  // namespace

const ChipInfo* find_chip(std::string_view name) {
    for (const ChipInfo& chip : CHIPS) {
        if (equal_ignoring_case(chip.name, name)) return &chip;
    }
    // An unknown name gives null, so a caller must test the result before using it.
    return nullptr;
}

const ChipInfo& default_chip() { return CHIPS[0]; }

std::string_view chip_names() {
    // Written out by hand: a part added to or removed from CHIPS has to be changed here as well.
    return "TMS7000, TMS7001, TMS7002, TMS7020, TMS7040, TMS7041, TMS7042, TMS70C00, TMS70C02, TMS70C20, "
           "TMS70C40, TMS70C42, TMS70C46";
}

std::optional<MemoryMode> memory_mode_named(std::string_view name) {
    for (const ModeName& entry : MODES) {
        if (equal_ignoring_case(entry.name, name)) return entry.mode;
    }
    return std::nullopt;
}

std::string_view memory_mode_name(MemoryMode mode) {
    for (const ModeName& entry : MODES) {
        if (entry.mode == mode) return entry.name;
    }
    // Reached only by a value that has no row in MODES, such as an integer cast to the type.
    return "?";
}

}  // namespace tms7::sim
