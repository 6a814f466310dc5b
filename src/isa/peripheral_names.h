// The names of the TMS7000's on-chip peripheral registers as the data sheets
// call them: P0-P11 of the TMS7000, TMS7020, TMS7040 and their CMOS versions
// (the default part of the toolchain), and the peripheral files of the other
// parts, chosen by the part's name as the simulator takes it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tms7 {

// The register at peripheral number `number` (P0 = 0100H) of the default
// part, or empty for a reserved number or one outside the chip, on the
// external bus.
std::string_view peripheral_register_name(std::uint8_t number);

// The layouts of the peripheral file across the family.
enum class PeripheralFile : std::uint8_t {
    tms7000,   // IOCNT0, timer 1, ports A-D
    tms7001,   // the above plus port A's direction, IOCNT1, the serial port and timers 2 and 3
    tms70cx2,  // the 70Cx2 layout: 16-bit timers, IOCNT2, the serial port at P20-P26
    tms70c46,  // the 70C00 layout plus the E-bus and dock-bus registers
};

// What the register names need to know of a part.
struct ChipRegisters {
    std::string_view name;             // "TMS7000", "TMS70C02"...
    std::uint16_t register_file_size;  // 128 or 256
    PeripheralFile peripheral_file;
};

// Every part, in the simulator's order; the part named `name` (case ignored),
// or null; the default part, the TMS7000.
std::span<const ChipRegisters> chip_register_files();
const ChipRegisters* find_chip_registers(std::string_view name);
const ChipRegisters& default_chip_registers();

// One on-chip register: its number, its names (the first the usual one; a
// register that reads and writes as different registers has more) and what
// it does, in a few words.
struct PeripheralRegister {
    std::uint8_t number;
    std::string_view names[3];
    std::string_view role;
};

// The on-chip registers of a peripheral file, by number.
std::span<const PeripheralRegister> peripheral_registers(PeripheralFile file);
// The register at `number`, or null when the file has none there.
const PeripheralRegister* find_peripheral_register(PeripheralFile file, std::uint8_t number);
// The register named `name` (case ignored), or null.
const PeripheralRegister* find_peripheral_register(PeripheralFile file, std::string_view name);

}  // namespace tms7
