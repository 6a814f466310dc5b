// An MC6850-compatible serial port: control/status at its base address,
// transmit/receive data at base + 1. The transmitter hands each byte to the
// host at once and shows TDRE clear for one character time. The receiver
// stays off from power-on until the program writes a control word that is not
// a master reset; from then on it takes the next byte from the host one
// character time after the previous one was read and after the transmitter
// fell silent, as a terminal that waits for the echo: no input is lost to a
// slow start-up, to overrun, to a master reset, nor to the read that a MOVP
// to the data register makes first.
#pragma once

#include <cstdint>

#include "sim/host.h"
#include "sim/timer.h"

namespace tms7::sim {

// Machine cycles one character takes on the line (ten bits at 9600 baud with
// a 4.9 MHz crystal) and between two looks at an input that had nothing.
inline constexpr std::uint64_t ACIA_CHARACTER_CYCLES = 2560;

// Reads of an unchanging status after the end of the input, with nothing
// received and nothing being sent, after which a program is taken to wait
// for input that cannot come: about 200 million cycles of polling.
inline constexpr std::uint64_t ACIA_STARVED_READS = 10000000;

inline constexpr std::uint8_t ACIA_RDRF = 0x01, ACIA_TDRE = 0x02, ACIA_OVRN = 0x20,
                              ACIA_IRQ = 0x80;

struct Acia {
    std::uint16_t base = 0;
    std::uint8_t line = 0;        // 1 = INT1, 3 = INT3, 0 = not wired
    std::uint8_t control = 0;
    bool in_reset = false;        // counter-divide bits 11 written last
    bool receiver_on = false;     // a control word other than a master reset written since power-on
    std::uint8_t receive_data = 0;
    bool held = false;            // receive_data was dropped by a master reset unread: it comes again
    bool rdrf = false, ovrn = false, tdre = true;
    bool input_ended = false;
    bool output_failed = false;
    std::uint64_t transmit_done = NEVER;   // when TDRE comes back
    std::uint64_t next_receive = NEVER;  // when to look at the input
    std::uint64_t bytes_sent = 0;
    std::uint64_t idle_status_reads = 0;  // see ACIA_STARVED_READS
};

// True once the program has polled the status ACIA_STARVED_READS times
// since the input ended, with nothing left to receive or send.
inline bool acia_starved(const Acia& acia) { return acia.idle_status_reads >= ACIA_STARVED_READS; }

bool acia_irq(const Acia& acia);
std::uint8_t acia_status(const Acia& acia);
// The register at `offset` (0 or 1) as a program reads it, with its effects.
std::uint8_t acia_read(Acia& acia, unsigned offset, std::uint64_t now);
std::uint8_t acia_peek(const Acia& acia, unsigned offset);
void acia_write(Acia& acia, unsigned offset, std::uint8_t value, std::uint64_t now, SimHost& host);
// Brings the port up to `now`: a finished transmission, a received byte.
void acia_update(Acia& acia, std::uint64_t now, bool cpu_waits, SimHost& host);
// The next cycle at which acia_update has something to do.
std::uint64_t acia_next_event(const Acia& acia);
// Whether the port can still raise its interrupt output on its own.
bool acia_may_interrupt(const Acia& acia);

}  // namespace tms7::sim
