// The MC6850-compatible serial port.
#include "sim/acia.h"

namespace tms7::sim {

namespace {

bool receive_interrupt_enabled(const Acia& acia) { return (acia.control & 0x80) != 0; }
// Bits 5 and 6 must read exactly 01: control 0x20 gives 1 and enables the interrupt, 0x60 gives 3
// and does not.
bool transmit_interrupt_enabled(const Acia& acia) { return ((acia.control >> 5) & 3) == 1; }
// A held byte is still wanted after the input has ended, since it is delivered from receive_data
// and not from the host.
bool receiver_wants_input(const Acia& acia) {
    return acia.receiver_on && !acia.in_reset && !acia.rdrf && (acia.held || !acia.input_ended);
}

}  // namespace

// Derived from the flags on every call and stored nowhere, so whoever changes a flag or the
// control word has to refresh the interrupt pins afterwards.
bool acia_irq(const Acia& acia) {
    if (acia.in_reset) return false;
    return (receive_interrupt_enabled(acia) && (acia.rdrf || acia.ovrn)) ||
           (transmit_interrupt_enabled(acia) && acia.tdre);
}

std::uint8_t acia_status(const Acia& acia) {
    std::uint8_t status = 0;
    if (acia.rdrf) status |= ACIA_RDRF;
    if (acia.tdre) status |= ACIA_TDRE;
    if (acia.ovrn) status |= ACIA_OVRN;
    if (acia_irq(acia)) status |= ACIA_IRQ;
    return status;
}

std::uint8_t acia_peek(const Acia& acia, unsigned offset) {
    return offset == 0 ? acia_status(acia) : acia.receive_data;
}

std::uint8_t acia_read(Acia& acia, unsigned offset, std::uint64_t now) {
    if (offset == 0) {
        // Counts only polls made while nothing can arrive or finish any more. Every access to the
        // data register and every write starts the count again.
        bool quiet = acia.input_ended && !acia.held && !acia.rdrf && acia.tdre && acia.transmit_done == NEVER;
        acia.idle_status_reads = quiet ? acia.idle_status_reads + 1 : 0;
        return acia_status(acia);
    }
    acia.idle_status_reads = 0;
    // Only a read that takes a new byte starts the wait for the next one; reading the same byte
    // again leaves the timing alone.
    if (acia.rdrf) acia.next_receive = now + ACIA_CHARACTER_CYCLES;
    acia.rdrf = false;
    acia.ovrn = false;
    return acia.receive_data;
}

void acia_write(Acia& acia, unsigned offset, std::uint8_t value, std::uint64_t now, SimHost& host) {
    acia.idle_status_reads = 0;
    if (offset == 0) {
        acia.control = value;
        if ((value & 3) == 3) {
            // The byte the program has not read goes back to the head of the
            // input rather than being lost.
            if (acia.rdrf) acia.held = true;
            acia.in_reset = true;
            acia.rdrf = acia.ovrn = false;
            acia.tdre = true;
            acia.transmit_done = NEVER;
        } else if (acia.in_reset || !acia.receiver_on) {
            acia.in_reset = false;
            acia.receiver_on = true;
            acia.next_receive = now + ACIA_CHARACTER_CYCLES;
        }
        return;
    }
    if (acia.in_reset) return;  // a port held in reset sends nothing
    // The host gets the byte at once and transmit_done only models the line time. A write while
    // TDRE is clear is sent too and restarts that time.
    if (!host.transmit(value)) acia.output_failed = true;
    ++acia.bytes_sent;
    acia.tdre = false;
    acia.transmit_done = now + ACIA_CHARACTER_CYCLES;
}

void acia_update(Acia& acia, std::uint64_t now, bool cpu_waits, SimHost& host) {
    if (now >= acia.transmit_done) {
        // Like a terminal that waits for the echo, the input goes on one
        // character time after the output has stopped.
        std::uint64_t quiet = acia.transmit_done + ACIA_CHARACTER_CYCLES;
        // With transmit_done 10000 and next_receive 11000, the next look at the input moves to
        // 12560.
        if (acia.next_receive != NEVER && acia.next_receive < quiet) acia.next_receive = quiet;
        acia.tdre = true;
        acia.transmit_done = NEVER;
    }
    // Comes after the block above, because a pending transmission blocks reception and has to be
    // cleared first.
    if (!receiver_wants_input(acia) || now < acia.next_receive || acia.transmit_done != NEVER) return;
    if (acia.held) {
        acia.held = false;
        acia.rdrf = true;
        // No further byte is fetched until acia_read takes this one and sets the time again, which
        // is why input can't overrun.
        acia.next_receive = NEVER;
        return;
    }
    std::uint8_t byte = 0;
    switch (host.receive(byte, cpu_waits)) {
    case ReceiveResult::byte:
        acia.receive_data = byte;
        acia.rdrf = true;
        acia.next_receive = NEVER;
        break;
    case ReceiveResult::nothing_yet: acia.next_receive = now + ACIA_CHARACTER_CYCLES; break;
    // next_receive may stay in the past here, but receiver_wants_input is now false, so
    // acia_next_event returns NEVER.
    case ReceiveResult::ended: acia.input_ended = true; break;
    }
}

std::uint64_t acia_next_event(const Acia& acia) {
    // While a byte goes out the receiver waits for it (acia_update).
    if (acia.transmit_done != NEVER) return acia.transmit_done;
    return receiver_wants_input(acia) ? acia.next_receive : NEVER;
}

bool acia_may_interrupt(const Acia& acia) {
    if (acia.in_reset) return false;
    // TDRE is either set or comes back when the current byte is done, so this interrupt can always
    // still occur.
    if (transmit_interrupt_enabled(acia)) return true;
    return receive_interrupt_enabled(acia) && (acia.rdrf || acia.ovrn || acia.held || !acia.input_ended);
}

}  // namespace tms7::sim
