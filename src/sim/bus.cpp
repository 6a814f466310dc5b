// The address space: region and attribute of each address, and the accesses
// that need more than a byte of memory.
#include "sim/bus.h"

#include "sim/peripherals.h"
#include "sim/sim_text.h"

namespace tms7::sim {

namespace {

// RAM needs no hook because the plain memory byte serves both directions. ROM and empty space hook
// writes only, as those must not change memory.
constexpr std::uint8_t attributes_of(Region region) {
    switch (region) {
    case Region::ram: return 0;
    case Region::rom: return AT_WRITE_HOOK;
    case Region::none: return AT_WRITE_HOOK;  // reads give the 00 kept in memory
    case Region::on_chip:
    case Region::acia: return AT_READ_HOOK | AT_WRITE_HOOK;
    }
    return 0;
}

// last is included. The 32-bit counter lets the loop end when last is 0xFFFF, where a 16-bit one
// would wrap. Attributes are replaced whole, so a read watch set earlier on these addresses is
// lost.
void set_region(Machine& m, std::uint32_t first, std::uint32_t last, Region region) {
    for (std::uint32_t a = first; a <= last; ++a) {
        m.regions[a] = region;
        m.attributes[a] = attributes_of(region);
    }
}

// The regions a part and a mode give before images and devices.
void lay_out(Machine& m) {
    const ChipInfo& chip = *m.chip;
    MemoryMode mode = m.mode;
    // Peripheral mode differs from the two external memory modes here: it opens the addresses from
    // 0100H to 01FFH but nothing above them.
    bool external_pfile = mode != MemoryMode::single_chip;
    bool external_memory = mode == MemoryMode::full || mode == MemoryMode::microprocessor;
    bool rom_on_chip = chip.rom_first != 0 && mode != MemoryMode::microprocessor;

    set_region(m, 0x0000, 0x00FF, Region::ram);
    // With a register file of 128 bytes, 0080H to 00FFH become empty: reads give 00 and writes
    // vanish.
    if (chip.register_file_size < 256) set_region(m, chip.register_file_size, 0x00FF, Region::none);
    for (std::uint32_t n = 0; n < 256; ++n) {
        Region region = m.on_chip_roles[n] != PR_EXTERNAL ? Region::on_chip
                        : external_pfile                  ? Region::ram
                                                          : Region::none;
        set_region(m, 0x100 + n, 0x100 + n, region);
    }
    // A chip with rom_first F000H gets its external range up to EFFFH; without on-chip ROM it runs
    // to FFFFH.
    std::uint32_t top = rom_on_chip ? chip.rom_first - 1u : 0xFFFFu;
    set_region(m, 0x0200, top, external_memory ? Region::ram : Region::none);
    if (rom_on_chip) {
        set_region(m, chip.rom_first, 0xFFFF, Region::rom);
        // Filled before load_image runs, so ROM bytes that the image doesn't cover read as FFH.
        for (std::uint32_t a = chip.rom_first; a <= 0xFFFF; ++a) m.memory[a] = 0xFF;  // unprogrammed
    }
}

std::string where(const Machine& m, std::uint32_t address) {
    if (address < 0x100) return "on the register file";
    if (m.regions[address] == Region::on_chip) return "on an on-chip peripheral register";
    // The region alone doesn't prove on-chip ROM, since load_image also marks image bytes in
    // external memory as ROM. Hence the test against rom_first and the mode.
    if (m.regions[address] == Region::rom && m.chip->rom_first != 0 && address >= m.chip->rom_first &&
        m.mode != MemoryMode::microprocessor) {
        return "on the on-chip ROM";
    }
    return "where " + std::string(memory_mode_name(m.mode)) + " mode has no memory";
}

// Image bytes on the register file or on on-chip peripheral registers (an
// image of the whole address space, as dumps of a running system are) are
// left out with one warning; bytes where the mode has no memory are an error.
bool load_image(Machine& m, const Image& image, std::string& error) {
    bool rom_on_chip = m.chip->rom_first != 0 && m.mode != MemoryMode::microprocessor;
    std::uint32_t skipped = 0, first_skipped = 0;
    for (const ImageRun& run : image_runs(image)) {
        for (std::uint32_t a = run.first; a < run.first + run.length; ++a) {
            Region region = m.regions[a];
            bool on_chip_rom = rom_on_chip && a >= m.chip->rom_first;
            // Tested before the region check below, because the register file is RAM by region and
            // would otherwise be loaded.
            if (a < 0x100 || region == Region::on_chip) {
                if (skipped++ == 0) first_skipped = a;
                continue;
            }
            // On-chip ROM is let through by its address, as its region is already ROM. Everywhere
            // else a byte has to land on RAM.
            if (region != Region::ram && !on_chip_rom) {
                error = "image byte at " + hex4(a) + "H falls " + where(m, a);
                return false;
            }
            // Only the loaded bytes turn into ROM, even in external memory, so a program can't
            // overwrite its own image while the RAM around it stays writable.
            set_region(m, a, a, Region::rom);
            m.memory[a] = static_cast<char8_t>(image.bytes[a]);
        }
    }
    if (skipped > 0 && m.host != nullptr) {
        m.host->warning("warning: " + std::to_string(skipped) + " image byte" + (skipped == 1 ? "" : "s") +
                        " on the register file or on-chip peripheral registers (the first at " +
                        hex4(first_skipped) + "H) not loaded");
    }
    return true;
}

// Has to run after load_image, because image bytes are recognised by their ROM region. Both
// addresses are checked before anything changes, so a failure leaves the regions as they were.
bool place_acia(Machine& m, const AciaPlacement& placement, std::string& error) {
    for (std::uint32_t a = placement.base; a <= placement.base + 1u; ++a) {
        // A base of FFFFH reaches 10000H in the second round. The test stands first to keep that
        // value from indexing m.regions.
        if (a > 0xFFFF) {
            error = "the serial port at " + hex4(placement.base) + "H needs two addresses below 10000H";
            return false;
        }
        // ROM outside the on-chip range can only come from the image. On-chip ROM falls through to
        // the next test, where the message names it.
        if (m.regions[a] == Region::rom && (m.chip->rom_first == 0 || a < m.chip->rom_first ||
                                            m.mode == MemoryMode::microprocessor)) {
            error = "the serial port at " + hex4(placement.base) + "H overlaps image bytes at " + hex4(a) + "H";
            return false;
        }
        if (a < 0x100 || m.regions[a] != Region::ram) {
            error = "the serial port at " + hex4(placement.base) + "H falls " + where(m, a);
            return false;
        }
    }
    set_region(m, placement.base, placement.base + 1u, Region::acia);
    m.has_acia = true;
    // A fresh port starts as at power-on, with the receiver off until the program writes a control
    // word.
    m.acia = Acia{};
    m.acia.base = placement.base;
    m.acia.line = placement.line;
    return true;
}

void warn_rom_write(Machine& m, std::uint16_t address, std::uint8_t value) {
    if (m.run.warned_rom_write) return;
    m.run.warned_rom_write = true;
    m.host->warning("warning: write of " + hex2(value) + "H to ROM at " + hex4(address) +
                    "H ignored (instruction at " + hex4(m.cpu.instruction_pc) +
                    "H); later writes to ROM are not reported");
    m.run.next_event = 0;  // the warning wrote out buffered output: see whether it failed
}

}  // namespace

// The steps depend on each other: the roles feed lay_out, the image needs the regions, and the
// serial port needs the loaded image. On false the machine is left partly set up and must not be
// run.
bool configure_machine(Machine& m, const MachineConfig& config, const Image& image, std::string& error) {
    // Saved because the assignment below clears the whole machine, including the host pointer.
    SimHost* host = m.host;
    m = Machine{};
    m.host = host;
    m.chip = config.chip != nullptr ? config.chip : &default_chip();
    m.mode = config.mode;
    m.register_file_size = m.chip->register_file_size;
    // These two modes have no external memory, so without on-chip ROM there would be nowhere to
    // put a program.
    if (m.chip->rom_first == 0 && (m.mode == MemoryMode::single_chip || m.mode == MemoryMode::peripheral)) {
        error = std::string(m.chip->name) + " has no on-chip ROM, so " + std::string(memory_mode_name(m.mode)) +
                " mode has no program memory; use --mode=full or --mode=microprocessor";
        return false;
    }
    m.on_chip_roles = peripheral_roles(*m.chip, m.mode);
    lay_out(m);
    if (!load_image(m, image, error)) return false;
    if (config.acia && !place_acia(m, *config.acia, error)) return false;
    reset_peripherals(m);
    return true;
}

void note_read(Machine& m, std::uint16_t address) {
    // The first stop reason is kept; a later watched read doesn't replace it.
    if ((m.attributes[address] & AT_READ_WATCH) == 0 || m.run.stop != StopReason::none) return;
    // With instruction_pc F006H and pc F009H, reads of F006H to F008H pass, while a read of F009H
    // stops the run.
    if (address >= m.cpu.instruction_pc && address < m.cpu.pc) return;  // a fetch of the instruction itself
    m.read_address = address;
    m.run.stop = StopReason::watched_read;
    m.run.stop_pc = m.cpu.instruction_pc;
}

// A watched read is only noted; it still completes with its effects and returns its value.
std::uint8_t bus_read_slow(Machine& m, std::uint16_t address) {
    if (m.watch_reads) note_read(m, address);
    switch (m.regions[address]) {
    case Region::on_chip: return peripheral_read(m, static_cast<std::uint8_t>(address));
    case Region::acia: {
        std::uint8_t value = acia_read(m.acia, address - m.acia.base, m.cpu.cycles);
        // Reading the data register clears RDRF and OVRN, which can drop the interrupt, and sets a
        // new receive time. The pins are therefore refreshed and the stored event time is
        // discarded.
        update_interrupt_lines(m);
        m.run.next_event = 0;
        return value;
    }
    default: return static_cast<std::uint8_t>(m.memory[address]);
    }
}

void bus_write_slow(Machine& m, std::uint16_t address, std::uint8_t value) {
    switch (m.regions[address]) {
    case Region::ram: m.memory[address] = static_cast<char8_t>(value); break;
    case Region::rom: warn_rom_write(m, address, value); break;
    case Region::none: break;
    case Region::on_chip: peripheral_write(m, static_cast<std::uint8_t>(address), value); break;
    case Region::acia:
        acia_write(m.acia, address - m.acia.base, value, m.cpu.cycles, *m.host);
        update_interrupt_lines(m);
        m.run.next_event = 0;
        break;
    }
}

// Reads without side effects: the machine is const, and acia_peek neither clears RDRF nor counts
// as a status poll.
std::uint8_t bus_peek(const Machine& m, std::uint16_t address) {
    switch (m.regions[address]) {
    case Region::on_chip: return peripheral_peek(m, static_cast<std::uint8_t>(address));
    case Region::acia: return acia_peek(m.acia, address - m.acia.base);
    default: return static_cast<std::uint8_t>(m.memory[address]);
    }
}

void bus_poke(Machine& m, std::uint16_t address, std::uint8_t value) {
    switch (m.regions[address]) {
    case Region::ram:
    // Unlike a program's write, a poke changes ROM, and does so without a warning.
    case Region::rom: m.memory[address] = static_cast<char8_t>(value); break;
    case Region::none: break;
    case Region::on_chip: {
        std::uint8_t role = m.on_chip_roles[address & 0xFF];
        // For a port the value is set on the pins as well as written to the register. Port A has
        // index 0.
        if (role >= PR_PORT_A && role <= PR_PORT_D) set_port_pins(m, role - PR_PORT_A, value);
        peripheral_write(m, static_cast<std::uint8_t>(address), value);
        break;
    }
    // Has the full effect of a program's write: a poke to the data register sends the byte to the
    // host.
    case Region::acia: bus_write_slow(m, address, value); break;
    }
}

void update_interrupt_lines(Machine& m) {
    Peripherals& p = m.peripherals;
    bool irq = m.has_acia && acia_irq(m.acia);
    bool pin3 = irq && m.acia.line == 3;
    if (pin3 && !p.pin3) p.timer1.capture = static_cast<std::uint8_t>(timer_value(p.timer1, m.cpu.cycles));
    p.pin1 = irq && m.acia.line == 1;
    p.pin3 = pin3;
}

}  // namespace tms7::sim
