// The on-chip peripheral file: interrupt control, timers, I/O ports and the
// registers of the on-chip serial port (kept as bytes; that port is not
// modelled, its transmitter always reads ready).
#include "sim/peripherals.h"

namespace tms7::sim {

namespace {

struct RoleAt {
    std::uint8_t number;
    PeripheralRole role;
};

// The whole map of the tms7000 layout, and the base on which the tms7001 and tms70c46 layouts
// place their extra entries.
constexpr RoleAt COMMON[] = {
    {0, PR_IOCNT0}, {1, PR_STORAGE}, {2, PR_T1DATA}, {3, PR_T1CTL},   {4, PR_PORT_A}, {5, PR_STORAGE},
    {6, PR_PORT_B}, {7, PR_STORAGE}, {8, PR_PORT_C}, {9, PR_DDR_C}, {10, PR_PORT_D}, {11, PR_DDR_D},
};
// Placed over COMMON: P5 changes from plain storage to the direction register of port A, and P16
// to P23 are added.
constexpr RoleAt TMS7001_EXTRA[] = {
    {5, PR_DDR_A},     {16, PR_IOCNT1},  {17, PR_SERIAL_STATUS}, {18, PR_T2DATA},
    {19, PR_T2CTL},    {20, PR_STORAGE}, {21, PR_STORAGE},       {22, PR_STORAGE},
    {23, PR_STORAGE},
};
// Complete in itself and placed without COMMON, since P1 to P3 have other roles in this layout.
constexpr RoleAt TMS70CX2[] = {
    {0, PR_IOCNT0},   {1, PR_IOCNT2},   {2, PR_IOCNT1},   {3, PR_STORAGE},  {4, PR_PORT_A},
    {5, PR_DDR_A},    {6, PR_PORT_B},   {7, PR_STORAGE},  {8, PR_PORT_C},   {9, PR_DDR_C},
    {10, PR_PORT_D},  {11, PR_DDR_D},   {12, PR_T1MSB},   {13, PR_T1LSB},   {14, PR_STORAGE},
    {15, PR_T1CTL0},  {16, PR_T2MSB},   {17, PR_T2LSB},   {18, PR_T2CTL1},  {19, PR_T2CTL0},
    {20, PR_STORAGE}, {21, PR_STORAGE}, {22, PR_SERIAL_STATUS}, {23, PR_STORAGE},
    {24, PR_STORAGE}, {25, PR_STORAGE}, {26, PR_STORAGE},
};
constexpr RoleAt TMS70C46_EXTRA[] = {{12, PR_STORAGE}, {14, PR_STORAGE}, {15, PR_STORAGE}, {24, PR_STORAGE}};

// Entries overwrite what is there and unlisted numbers keep their role, so a table of extras has
// to be placed after its base.
template <std::size_t N>
void place(std::array<std::uint8_t, 256>& roles, const RoleAt (&table)[N]) {
    for (const RoleAt& entry : table) roles[entry.number] = entry.role;
}

// Serial transmitter ready and empty.
constexpr std::uint8_t SERIAL_READY = 0x05;

// Decided bit by bit: a direction bit of 1 reads back the output latch, 0 reads the pin. With
// direction 0x0F, pins 0xA5 and latch 0x3C the result is 0xA0 | 0x0C = 0xAC.
std::uint8_t port_value(const Peripherals& p, unsigned port) {
    return static_cast<std::uint8_t>((p.port_pins[port] & ~p.port_ddr[port]) |
                                     (p.port_latch[port] & p.port_ddr[port]));
}

// Bits 1 and 5 show the present state of the two interrupt pins, whatever the stored byte holds
// there.
std::uint8_t iocnt0_value(const Peripherals& p) {
    return static_cast<std::uint8_t>((p.iocnt0 & ~0x22) | (p.pin1 ? 0x02 : 0) | (p.pin3 ? 0x20 : 0));
}

// Enable and mode bits take the written value; a 1 written to a flag clears it.
std::uint8_t write_control(std::uint8_t old, std::uint8_t value, std::uint8_t flags) {
    // With flags 0x2A and old 0x08, writing 0x01 gives 0x09: the pending flag survives. Writing
    // 0x09 next gives 0x01. A write can therefore clear a flag but never set one.
    return static_cast<std::uint8_t>((value & ~flags) | (old & flags & ~value));
}

// A timer control write: bit 7 loads and starts, 0 stops. A timer clocked
// from a pin or cascaded from another timer has no source here and stands.
void write_timer_control(Machine& m, Timer& timer, std::uint8_t value, bool counts, std::uint8_t& flags,
                         std::uint8_t flag_bit) {
    std::uint64_t now = m.cpu.cycles;
    timer_stop(timer, now);  // the count so far, with the prescaler it ran with
    timer.control = value;
    timer.prescale = value & 0x1F;
    if ((value & 0x80) != 0 && counts) {
        timer_start(timer, now);
    } else {
        // A start without a clock source still loads the timer, so it reads as its reload value
        // and stays there.
        if ((value & 0x80) != 0) timer.origin_value = timer.reload;
        // On CMOS chips stopping a timer also drops its pending underflow flag; `flags` is the
        // control register that holds it, iocnt0 for timer 1 and iocnt1 for timer 2.
        if ((value & 0x80) == 0 && m.chip->cmos) flags = static_cast<std::uint8_t>(flags & ~flag_bit);
    }
}

std::uint8_t timer_low(const Machine& m, const Timer& timer) {
    return static_cast<std::uint8_t>(timer_value(timer, m.cpu.cycles) & 0xFF);
}

}  // namespace

// The layout's tables come first and the memory mode then overrides ports C and D. Numbers in no
// table keep the zero role.
std::array<std::uint8_t, 256> peripheral_roles(const ChipInfo& chip, MemoryMode mode) {
    std::array<std::uint8_t, 256> roles{};
    switch (chip.layout) {
    case PeripheralLayout::tms7000: place(roles, COMMON); break;
    case PeripheralLayout::tms7001:
        place(roles, COMMON);
        place(roles, TMS7001_EXTRA);
        break;
    case PeripheralLayout::tms70cx2: place(roles, TMS70CX2); break;
    case PeripheralLayout::tms70c46:
        place(roles, COMMON);
        place(roles, TMS70C46_EXTRA);
        break;
    }
    // The expansion modes take port C for the address/data bus, and port D
    // for the high address byte where external memory is reached.
    if (mode != MemoryMode::single_chip) roles[8] = roles[9] = PR_EXTERNAL;
    // So peripheral mode gives up P8 and P9 only, these two modes P8 to P11, and single-chip mode
    // none.
    if (mode == MemoryMode::full || mode == MemoryMode::microprocessor) roles[10] = roles[11] = PR_EXTERNAL;
    return roles;
}

// Storage bytes, pin levels and the 70Cx2 MSB latches are not touched and keep their values
// through a reset.
void reset_peripherals(Machine& m) {
    Peripherals& p = m.peripherals;
    bool cmos = m.chip->cmos;
    p.iocnt0 = p.iocnt1 = p.iocnt2 = 0;
    p.port_latch[0] = p.port_latch[1] = 0xFF;
    // On CMOS chips the latches of ports C and D also survive the reset.
    if (!cmos) p.port_latch[2] = p.port_latch[3] = 0xFF;
    p.port_ddr[0] = p.port_ddr[2] = p.port_ddr[3] = 0;
    // Port B is all outputs. No role gives access to its direction, so peripheral_write cannot
    // change this, and reading the port returns its latch.
    p.port_ddr[1] = 0xFF;
    p.serial_mode_next = 1;
    std::uint64_t now = m.cpu.cycles;
    timer_stop(p.timer1, now);
    timer_stop(p.timer2, now);
    p.timer1.tick_cycles = 8;
    p.timer2.tick_cycles = m.chip->layout == PeripheralLayout::tms70cx2 ? 2 : 8;
}

// Changes nothing in the machine: timer values are worked out from the current cycle count. Roles
// without a case, among them PR_T2CTL1, read back the stored byte.
std::uint8_t peripheral_peek(const Machine& m, std::uint8_t number) {
    const Peripherals& p = m.peripherals;
    switch (m.on_chip_roles[number]) {
    case PR_IOCNT0: return iocnt0_value(p);
    case PR_IOCNT1: return p.iocnt1;
    case PR_IOCNT2: return p.iocnt2;
    case PR_T1DATA: case PR_T1LSB: return timer_low(m, p.timer1);
    case PR_T2DATA: case PR_T2LSB: return timer_low(m, p.timer2);
    case PR_T1MSB: return static_cast<std::uint8_t>(timer_value(p.timer1, m.cpu.cycles) >> 8);
    case PR_T2MSB: return static_cast<std::uint8_t>(timer_value(p.timer2, m.cpu.cycles) >> 8);
    // These two read the capture value, not the control byte last written; only the CTL0 roles
    // return that.
    case PR_T1CTL: return p.timer1.capture;
    case PR_T2CTL: return p.timer2.capture;
    case PR_T1CTL0: return p.timer1.control;
    case PR_T2CTL0: return p.timer2.control;
    case PR_PORT_A: return port_value(p, 0);
    case PR_PORT_B: return port_value(p, 1);
    case PR_PORT_C: return port_value(p, 2);
    case PR_PORT_D: return port_value(p, 3);
    case PR_DDR_A: return p.port_ddr[0];
    case PR_DDR_C: return p.port_ddr[2];
    case PR_DDR_D: return p.port_ddr[3];
    case PR_SERIAL_STATUS: return SERIAL_READY;
    default: return p.storage[number];
    }
}

std::uint8_t peripheral_read(Machine& m, std::uint8_t number) { return peripheral_peek(m, number); }

void peripheral_write(Machine& m, std::uint8_t number, std::uint8_t value) {
    Peripherals& p = m.peripherals;
    std::uint64_t now = m.cpu.cycles;
    bool is_70cx2 = m.chip->layout == PeripheralLayout::tms70cx2;
    switch (m.on_chip_roles[number]) {
    case PR_IOCNT0: p.iocnt0 = write_control(p.iocnt0, value, 0x2A); break;
    case PR_IOCNT1: p.iocnt1 = write_control(p.iocnt1, value, 0x0A); break;
    case PR_IOCNT2: p.iocnt2 = value; break;
    case PR_T1DATA: timer_set_reload(p.timer1, value, now); break;
    case PR_T2DATA: timer_set_reload(p.timer2, value, now); break;
    case PR_T1MSB: p.t1_latch_high = value; break;
    case PR_T2MSB: p.t2_latch_high = value; break;
    // The high byte waits in its latch until the low byte is written, and only then does the
    // reload value change: 0x12 to the MSB and 0x34 to the LSB set 0x1234. Writing the LSB alone
    // reuses the last high byte.
    case PR_T1LSB: timer_set_reload(p.timer1, static_cast<std::uint16_t>(p.t1_latch_high << 8 | value), now); break;
    case PR_T2LSB: timer_set_reload(p.timer2, static_cast<std::uint16_t>(p.t2_latch_high << 8 | value), now); break;
    case PR_T1CTL:
    case PR_T1CTL0: write_timer_control(m, p.timer1, value, (value & 0x40) == 0, p.iocnt0, 0x08); break;
    case PR_T2CTL:
        // Either of bits 5 and 6 selects a source that is not simulated, so the timer then does
        // not count.
        write_timer_control(m, p.timer2, value, (value & 0x60) == 0, p.iocnt1, 0x08);
        break;
    case PR_T2CTL0:
        // The register just below, PR_T2CTL1, has a say through its bit 7. It is looked at only
        // here, so it must be written before this one to take effect.
        write_timer_control(m, p.timer2, value, (value & 0x40) == 0 && (p.storage[number - 1] & 0x80) == 0,
                            p.iocnt1, 0x08);
        break;
    case PR_T2CTL1: p.storage[number] = value; break;
    case PR_PORT_A: p.port_latch[0] = value; break;
    case PR_PORT_B: p.port_latch[1] = value; break;
    case PR_PORT_C: p.port_latch[2] = value; break;
    case PR_PORT_D: p.port_latch[3] = value; break;
    case PR_DDR_A: p.port_ddr[0] = value; break;
    case PR_DDR_C: p.port_ddr[2] = value; break;
    case PR_DDR_D: p.port_ddr[3] = value; break;
    case PR_SERIAL_STATUS:
        // After a reset the first write is taken as the mode byte. Later ones are not, until a
        // write with bit 6 set makes the next one a mode byte again. The byte is stored either
        // way, though reads return SERIAL_READY.
        if (!is_70cx2 && p.serial_mode_next != 0) {
            p.serial_mode_next = 0;
        } else if (!is_70cx2 && (value & 0x40) != 0) {
            p.serial_mode_next = 1;
        }
        p.storage[number] = value;
        break;
    default: p.storage[number] = value; break;
    }
    // Any write may move an underflow or change an interrupt enable or flag, so the time of the
    // next event is no longer valid; 0 makes it due at once.
    m.run.next_event = 0;
}

void set_port_pins(Machine& m, unsigned port, std::uint8_t value) {
    // The mask keeps the index within the four ports. The new level is seen only through bits
    // whose direction is input.
    m.peripherals.port_pins[port & 3] = value;
}

// Turns underflows up to the current cycle into flag bit 3 of the timer's control register, where
// it stays until the program clears it or the peripherals are reset, or, on CMOS chips, the timer
// is stopped.
void update_timers(Machine& m) {
    Peripherals& p = m.peripherals;
    std::uint64_t now = m.cpu.cycles;
    if (timer_take_underflow(p.timer1, now)) p.iocnt0 |= 0x08;
    if (timer_take_underflow(p.timer2, now)) p.iocnt1 |= 0x08;
}

// The earlier of the two underflows, in machine cycles.
std::uint64_t timers_next_event(const Machine& m) {
    const Peripherals& p = m.peripherals;
    return p.timer1.next_underflow < p.timer2.next_underflow ? p.timer1.next_underflow
                                                              : p.timer2.next_underflow;
}

}  // namespace tms7::sim
