// The on-chip peripheral file of each part: which register answers at each
// P number, and what reading and writing it does.
#pragma once

#include <array>
#include <cstdint>

#include "sim/chip.h"
#include "sim/machine.h"

namespace tms7::sim {

enum PeripheralRole : std::uint8_t {
    PR_EXTERNAL = 0,  // not on chip: the external bus (or nothing in single-chip mode)
    PR_STORAGE,       // a register kept as a plain byte
    PR_IOCNT0,
    PR_IOCNT1,
    PR_IOCNT2,
    PR_T1DATA,        // 8-bit timers: data latch / decrementer
    PR_T1CTL,         // control / capture latch
    PR_T2DATA,
    PR_T2CTL,
    PR_T1MSB,         // 16-bit timers of the 70Cx2
    PR_T1LSB,
    PR_T1CTL0,
    PR_T2MSB,
    PR_T2LSB,
    PR_T2CTL0,
    PR_T2CTL1,
    PR_PORT_A, PR_PORT_B, PR_PORT_C, PR_PORT_D,
    PR_DDR_A, PR_DDR_C, PR_DDR_D,
    PR_SERIAL_STATUS, // a serial status register: the transmitter is always ready
};

// The roles of P0-P255 for `chip` in `mode`.
std::array<std::uint8_t, 256> peripheral_roles(const ChipInfo& chip, MemoryMode mode);

// Reset values of the peripheral registers.
void reset_peripherals(Machine& m);
std::uint8_t peripheral_read(Machine& m, std::uint8_t number);
std::uint8_t peripheral_peek(const Machine& m, std::uint8_t number);
void peripheral_write(Machine& m, std::uint8_t number, std::uint8_t value);
// Sets the level of a port's input pins (ports A-D as 0-3).
void set_port_pins(Machine& m, unsigned port, std::uint8_t value);
// Counts the timers up to the current cycle and raises their interrupt flags.
void update_timers(Machine& m);
std::uint64_t timers_next_event(const Machine& m);

}  // namespace tms7::sim
