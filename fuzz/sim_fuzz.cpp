// The simulator running any bytes for at most 20,000 cycles. The input: a
// byte that picks the part (low nibble, modulo the nine parts) and the memory
// mode (bits 4-5); a byte of flags; then the image, which ends at FFFF (so its
// last two bytes are the reset vector) or, on a part with on-chip ROM outside
// microprocessor mode, fills the on-chip ROM from its first address.
//   flag 0x01  the reset vector points at the image's first byte
//   flag 0x02  --strict: an undefined opcode stops the run
//   flag 0x04  a serial port at 01F0H, on INT1 (or INT3 with flag 0x08)
//   flag 0x10  --call of the image's first byte instead of a reset
//   flag 0x20  traced (to a string), for 2,000 cycles
//   bits 6-7   that many times 8 bytes of serial input from the image's start
// The run ends with a summary whatever the bytes do; a run that stops with
// exit code 2 (--strict) says why in it.
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_target.h"
#include "sim/session.h"
#include "sim/trace.h"

namespace {

constexpr const char* CHIPS[] = {"TMS7000",  "TMS7001",  "TMS7002",  "TMS70C00", "TMS70C02",
                                 "TMS70C20", "TMS70C40", "TMS70C42", "TMS70C46", "TMS7020",
                                 "TMS7040",  "TMS7041",  "TMS7042"};

}  // namespace

TMS7_FUZZ_TARGET(sim) {
    if (size < 3) return;
    using namespace tms7::sim;
    const std::uint8_t part = data[0], flags = data[1];
    std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);

    SimOptions options;
    options.chip = find_chip(CHIPS[(part & 0x0F) % std::size(CHIPS)]);
    if (options.chip == nullptr) tms7::fuzz::fail("a part of the table is not found by name");
    options.mode = static_cast<MemoryMode>((part >> 4) & 3);
    const bool on_chip_rom = options.chip->rom_first != 0 && options.mode != MemoryMode::microprocessor;
    // On-chip ROM holds the whole image; elsewhere it stays clear of the
    // register file, the peripheral file and the serial port.
    std::size_t room = on_chip_rom ? tms7::IMAGE_SIZE - options.chip->rom_first : 0x10000 - 0x200;
    if (bytes.size() > room) bytes = bytes.substr(bytes.size() - room);
    const std::uint32_t first = on_chip_rom ? options.chip->rom_first : tms7::IMAGE_SIZE - bytes.size();

    auto image = std::make_unique<tms7::Image>();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        image->set(static_cast<std::uint16_t>(first + i), static_cast<std::uint8_t>(bytes[i]));
    }
    if (flags & 0x01) {
        image->set(0xFFFE, static_cast<std::uint8_t>(first >> 8));
        image->set(0xFFFF, static_cast<std::uint8_t>(first & 0xFF));
    }
    options.strict = (flags & 0x02) != 0;
    if (flags & 0x04) options.acia = AciaPlacement{0x01F0, static_cast<std::uint8_t>((flags & 0x08) ? 3 : 1)};
    if (flags & 0x10) options.call = static_cast<std::uint16_t>(first);
    options.trace = (flags & 0x20) != 0;
    options.cycles = options.trace ? 2000 : 20000;
    MemoryHost host(std::string(bytes.substr(0, 8 * (flags >> 6))));
    StringTraceSink trace;

    SimulationResult result = simulate(options, *image, host, &trace);
    if (result.exit_code < 0 || result.exit_code > 2) tms7::fuzz::fail("exit code other than 0, 1 or 2");
    if (result.summary.empty() && result.diagnostics.messages.empty()) tms7::fuzz::fail("neither a summary nor a message");
}
