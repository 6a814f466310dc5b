// The parts of the TMS7000 family the simulator models, and the memory modes
// that decide which addresses reach on-chip ROM and which the external bus.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tms7::sim {

// Peripheral-file layouts: which on-chip register answers at each P number.
enum class PeripheralLayout : std::uint8_t {
    tms7000,   // IOCNT0, timer 1, ports A-D
    tms7001,   // the above plus IOCNT1, serial port, timers 2 and 3 at P16-P23
    tms70cx2,  // the 70Cx2 layout: 16-bit timers, IOCNT2, serial port at P20-P26
    tms70c46,  // the 70C00 layout plus the E-bus and dock-bus registers
};

struct ChipInfo {
    std::string_view name;
    std::uint16_t register_file_size;  // 128 or 256
    std::uint16_t rom_first;           // first on-chip ROM address; 0 = no ROM
    PeripheralLayout layout;
    bool cmos;
};

// Memory modes. In the expansion modes the chip's own peripheral registers
// stay on chip and the rest of the peripheral file is on the external bus.
enum class MemoryMode : std::uint8_t {
    single_chip,     // register file, on-chip registers and on-chip ROM only
    peripheral,      // plus the external peripheral file (0100-01FF)
    full,            // plus external memory from 0200 up to the on-chip ROM
    microprocessor,  // everything external but the register file and on-chip registers
};

// The chip named `name` (case ignored), or nothing.
const ChipInfo* find_chip(std::string_view name);
// The default part, the TMS7000.
const ChipInfo& default_chip();
// The names of every part, separated by ", ", for messages and --help.
std::string_view chip_names();

std::optional<MemoryMode> memory_mode_named(std::string_view name);
std::string_view memory_mode_name(MemoryMode mode);

}  // namespace tms7::sim
