/*
 * Answers which on-chip registers a part of the family has, by number or by name, from tables
 * fixed at compile time. A part's name leads to its row in CHIPS, the layout in that row leads
 * through peripheral_registers to one register table, and both register searches scan that table
 * from the front. The lookup by bare number at the top takes no part and serves the default layout
 * alone. Results are pointers, spans and views into constant data, so they stay valid for the
 * whole run and nobody frees them.
 */
#include "isa/peripheral_names.h"

#include <array>

namespace tms7 {

std::string_view peripheral_register_name(std::uint8_t number) {
    // Indexed directly by register number, with an empty string holding the place of each gap. It
    // repeats the numbers and names of TMS7000_FILE, so a change to one has to be made in the
    // other.
    static constexpr std::array<std::string_view, 12> NAMES = {
        "IOCNT0", "", "T1DATA", "T1CTL", "APORT", "", "BPORT", "", "CPORT", "CDDR", "DPORT", "DDDR",
    };
    // A gap and a number past the end give the same empty answer: 5 picks an empty entry, 12 fails
    // the bound.
    return number < NAMES.size() ? NAMES[number] : std::string_view();
}

namespace {

// The TMS7000 has to stay the first row, because default_chip_registers returns row 0 without a
// search.
constexpr std::array<ChipRegisters, 13> CHIPS = {{
    {"TMS7000", 128, PeripheralFile::tms7000},
    {"TMS7001", 128, PeripheralFile::tms7001},
    {"TMS7002", 256, PeripheralFile::tms7001},
    {"TMS7020", 128, PeripheralFile::tms7000},
    {"TMS7040", 128, PeripheralFile::tms7000},
    {"TMS7041", 128, PeripheralFile::tms7001},
    {"TMS7042", 256, PeripheralFile::tms7001},
    {"TMS70C00", 128, PeripheralFile::tms7000},
    {"TMS70C02", 256, PeripheralFile::tms70cx2},
    {"TMS70C20", 128, PeripheralFile::tms7000},
    {"TMS70C40", 128, PeripheralFile::tms7000},
    {"TMS70C42", 256, PeripheralFile::tms70cx2},
    {"TMS70C46", 128, PeripheralFile::tms70c46},
}};

// A register that keeps its number and meaning in several layouts is defined once here and listed
// in each of them.
constexpr PeripheralRegister IOCNT0{0, {"IOCNT0"}, "interrupt enables and flags of INT1-INT3, memory mode"};
constexpr PeripheralRegister T1DATA{2, {"T1DATA"}, "timer 1: reload value (write), decrementer (read)"};
constexpr PeripheralRegister T1CTL{3, {"T1CTL"}, "timer 1: prescaler, clock source, start (write); capture latch (read)"};
constexpr PeripheralRegister APORT{4, {"APORT"}, "port A data"};
constexpr PeripheralRegister ADDR{5, {"ADDR"}, "port A direction (1 = output)"};
constexpr PeripheralRegister BPORT{6, {"BPORT"}, "port B data (output)"};
constexpr PeripheralRegister CPORT{8, {"CPORT"}, "port C data"};
constexpr PeripheralRegister CDDR{9, {"CDDR"}, "port C direction (1 = output)"};
constexpr PeripheralRegister DPORT{10, {"DPORT"}, "port D data"};
constexpr PeripheralRegister DDDR{11, {"DDDR"}, "port D direction (1 = output)"};

constexpr PeripheralRegister TMS7000_FILE[] = {IOCNT0, T1DATA, T1CTL, APORT, BPORT, CPORT, CDDR, DPORT, DDDR};

// Three names on one row mean one address: a search for SMODE, SCTL0 or SSTAT ends at P17 in this
// layout.
constexpr PeripheralRegister TMS7001_FILE[] = {
    IOCNT0, T1DATA, T1CTL, APORT, ADDR, BPORT, CPORT, CDDR, DPORT, DDDR,
    {16, {"IOCNT1"}, "interrupt enables and flags of INT4 and INT5"},
    {17, {"SMODE", "SCTL0", "SSTAT"}, "serial port: mode (first write), control (later writes), status (read)"},
    {18, {"T2DATA"}, "timer 2: reload value (write), decrementer (read)"},
    {19, {"T2CTL"}, "timer 2: prescaler, clock source, cascade, start"},
    {20, {"T3DATA"}, "timer 3 (baud rate): reload value"},
    {21, {"SCTL1"}, "serial port: clock source, timer 3 control and prescaler"},
    {22, {"RXBUF"}, "serial port: received character"},
    {23, {"TXBUF"}, "serial port: character to transmit"},
};

// T1DATA and T1CTL are absent because timer 1 sits at P12-P15 here and P2 is IOCNT1. A name
// therefore means nothing without its layout: SCTL0 is P21 here but P17 in the TMS7001 layout.
constexpr PeripheralRegister TMS70CX2_FILE[] = {
    IOCNT0,
    {1, {"IOCNT2"}, "INT1 and INT3 polarity and edge or level sensing"},
    {2, {"IOCNT1"}, "interrupt enables and flags of INT4 and INT5"},
    APORT, ADDR, BPORT, CPORT, CDDR, DPORT, DDDR,
    {12, {"T1MSB"}, "timer 1 (16-bit): data, high byte"},
    {13, {"T1LSB"}, "timer 1 (16-bit): data, low byte"},
    {14, {"T1CTL1"}, "timer 1: toggle output on B1"},
    {15, {"T1CTL0"}, "timer 1: start, clock source, halt during IDLE"},
    {16, {"T2MSB"}, "timer 2 (16-bit): data, high byte"},
    {17, {"T2LSB"}, "timer 2 (16-bit): data, low byte"},
    {18, {"T2CTL1"}, "timer 2: cascade from timer 1, toggle output on B0"},
    {19, {"T2CTL0"}, "timer 2: start, clock source, halt during IDLE"},
    {20, {"SMODE"}, "serial port: mode"},
    {21, {"SCTL0"}, "serial port: control"},
    {22, {"SSTAT"}, "serial port: status"},
    {23, {"T3DATA"}, "timer 3 (baud rate): reload value"},
    {24, {"SCTL1"}, "serial port: clock source, timer 3 control and prescaler"},
    {25, {"RXBUF"}, "serial port: received character"},
    {26, {"TXBUF"}, "serial port: character to transmit"},
};

// The rows with {} have a role but no name, so they can be found by number only.
constexpr PeripheralRegister TMS70C46_FILE[] = {
    IOCNT0, T1DATA, T1CTL, APORT, BPORT, CPORT, CDDR, DPORT, DDDR,
    {12, {}, "E-bus data"},
    {14, {}, "dock-bus data"},
    {15, {}, "dock-bus status"},
    {24, {}, "control: external data bus enable, slow-memory clock divider"},
};

bool same_ignoring_case(std::string_view a, std::string_view b) {
    // Equal lengths are settled first, which keeps b[i] in range in the loop below.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Folds only the ASCII letters, so the result does not depend on the locale.
        auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
        if (upper(a[i]) != upper(b[i])) return false;
    }
    return true;
}

}  // namespace

std::span<const ChipRegisters> chip_register_files() { return CHIPS; }

const ChipRegisters* find_chip_registers(std::string_view name) {
    for (const ChipRegisters& chip : CHIPS) {
        if (same_ignoring_case(chip.name, name)) return &chip;
    }
    return nullptr;
}

const ChipRegisters& default_chip_registers() { return CHIPS[0]; }

std::span<const PeripheralRegister> peripheral_registers(PeripheralFile file) {
    // Each array converts to a span of its own length, so a new row needs no count changed
    // elsewhere.
    switch (file) {
    case PeripheralFile::tms7000: return TMS7000_FILE;
    case PeripheralFile::tms7001: return TMS7001_FILE;
    case PeripheralFile::tms70cx2: return TMS70CX2_FILE;
    case PeripheralFile::tms70c46: return TMS70C46_FILE;
    }
    // Reached only by a value outside the four enumerators; the empty span makes both searches
    // return null.
    return {};
}

const PeripheralRegister* find_peripheral_register(PeripheralFile file, std::uint8_t number) {
    for (const PeripheralRegister& r : peripheral_registers(file)) {
        if (r.number == number) return &r;
    }
    return nullptr;
}

const PeripheralRegister* find_peripheral_register(PeripheralFile file, std::string_view name) {
    // An empty query finds nothing, although unnamed registers and unused name places hold empty
    // strings.
    if (name.empty()) return nullptr;
    for (const PeripheralRegister& r : peripheral_registers(file)) {
        for (std::string_view n : r.names) {
            if (!n.empty() && same_ignoring_case(n, name)) return &r;
        }
    }
    return nullptr;
}

}  // namespace tms7
