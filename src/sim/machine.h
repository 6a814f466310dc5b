// The simulated machine: the CPU's registers, the 64 KB address space with
// what answers at each address, the on-chip peripherals, the serial port and
// the controls of a run. Plain data; the operations are in cpu.h and bus.h.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>

#include "sim/acia.h"
#include "sim/chip.h"
#include "sim/host.h"
#include "sim/timer.h"

namespace tms7::sim {

inline constexpr std::uint8_t ST_C = 0x80, ST_N = 0x40, ST_Z = 0x20, ST_I = 0x10;

struct CpuState {
    std::uint16_t pc = 0;
    std::uint8_t sp = 0;
    std::uint8_t st = 0;
    bool idle = false;               // in IDLE, waiting for an interrupt
    std::uint16_t instruction_pc = 0;  // address of the instruction being executed
    std::uint64_t cycles = 0;
    std::uint64_t instructions = 0;
    std::uint64_t interrupts = 0;  // interrupts taken (a debugger tells them from jumps by it)
};

// What answers at an address.
enum class Region : std::uint8_t {
    ram,        // register file or external RAM
    rom,        // image bytes, on-chip or external ROM
    none,       // nothing: reads 00, writes are ignored
    on_chip,    // an on-chip peripheral register
    acia,       // the serial port
};

// Per-address attribute bits: the fast paths of the CPU test one byte.
inline constexpr std::uint8_t AT_READ_HOOK = 0x01;   // reads go through bus_read_slow
inline constexpr std::uint8_t AT_WRITE_HOOK = 0x02;  // writes go through bus_write_slow
inline constexpr std::uint8_t AT_BREAK = 0x04;       // stop before executing here
inline constexpr std::uint8_t AT_READ_WATCH = 0x08;  // a read stops the run once the instruction is done

// The on-chip peripheral registers that have state of their own.
struct Peripherals {
    std::uint8_t iocnt0 = 0, iocnt1 = 0, iocnt2 = 0;
    std::uint8_t port_latch[4] = {0xFF, 0xFF, 0xFF, 0xFF};  // A, B, C, D
    std::uint8_t port_ddr[4] = {0, 0xFF, 0, 0};
    std::uint8_t port_pins[4] = {0, 0, 0, 0};
    std::uint8_t t1_latch_high = 0, t2_latch_high = 0;  // 70Cx2 MSB latches
    std::uint8_t serial_mode_next = 1;                  // 7001: next P17 write is SMODE
    std::array<std::uint8_t, 256> storage{};            // registers kept as plain bytes
    Timer timer1, timer2;
    bool pin1 = false, pin3 = false;                    // #INT1 and #INT3 (active)
};

enum class StopReason : std::uint8_t {
    none,
    cycle_limit,
    address,          // --until
    output_limit,
    idle,             // IDLE that nothing can end
    returned,         // the routine under test returned
    undefined_opcode, // with --strict
    output_error,
    trace_error,
    input_exhausted,  // a program polling the serial port for input after its end
    watched_read,     // an instruction read a byte marked AT_READ_WATCH (Machine::watch_reads)
};

struct RunControl {
    std::uint64_t cycle_limit = NEVER;
    std::uint64_t output_limit = NEVER;
    std::uint64_t next_event = 0;    // when service_events must run next
    bool strict = false;
    bool call_mode = false;
    std::uint16_t return_address = 0;
    std::uint8_t return_sp = 0;      // SP expected when the routine returns
    StopReason stop = StopReason::none;
    std::uint16_t stop_pc = 0;
    std::uint8_t stop_opcode = 0;
    std::bitset<256> warned_opcodes;
    bool warned_rom_write = false;
};

struct Machine {
    CpuState cpu;
    // char8_t: a byte type that, unlike unsigned char, does not alias every
    // other object, so the CPU's registers stay in machine registers across
    // the stores of the hot loop.
    std::array<char8_t, 0x10000> memory{};
    std::array<std::uint8_t, 0x10000> attributes{};
    std::array<Region, 0x10000> regions{};
    std::array<std::uint8_t, 256> on_chip_roles{};  // PeripheralRole per P number
    const ChipInfo* chip = nullptr;
    MemoryMode mode = MemoryMode::microprocessor;
    std::uint16_t register_file_size = 128;
    Peripherals peripherals;
    bool has_acia = false;
    Acia acia;
    RunControl run;
    SimHost* host = nullptr;
    // Set by a debugger with read watches: step() and run() then execute
    // with reads of the register file, which bypass the bus, looking at
    // AT_READ_WATCH too (bus_read_slow looks at it for the rest). The
    // watched byte read is in read_address.
    bool watch_reads = false;
    std::uint16_t read_address = 0;
};

}  // namespace tms7::sim
