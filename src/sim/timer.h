// An on-chip decrementing timer with a prescaler, counted lazily: its state is
// worked out from the cycle count when a program reads it or when its next
// underflow is due, so a running timer costs nothing per instruction.
#pragma once

#include <cstdint>
#include <limits>

namespace tms7::sim {

inline constexpr std::uint64_t NEVER = std::numeric_limits<std::uint64_t>::max();

struct Timer {
    std::uint16_t reload = 0;     // the data latch written by the program
    std::uint8_t prescale = 0;    // prescaler reload (0-31)
    std::uint8_t control = 0;     // last value written to the control register
    std::uint8_t capture = 0;     // decrementer captured on an #INT3 edge
    std::uint8_t tick_cycles = 8; // machine cycles per timer clock
    bool running = false;
    // The decrementer and the prescaler as they were at `origin`.
    std::uint64_t origin = 0;
    std::uint16_t origin_value = 0;
    std::uint32_t origin_phase = 1;  // timer clocks until the next decrement (1..prescale+1)
    std::uint64_t next_underflow = NEVER;
};

// The decrementer at cycle `now`.
std::uint16_t timer_value(const Timer& timer, std::uint64_t now);
// Loads the decrementer from the latch and the prescaler and starts counting.
void timer_start(Timer& timer, std::uint64_t now);
// Stops it where it stands.
void timer_stop(Timer& timer, std::uint64_t now);
// A new data latch; the count in progress goes on and reloads from it.
void timer_set_reload(Timer& timer, std::uint16_t reload, std::uint64_t now);
// True when an underflow came due at or before `now`; moves the next one past `now`.
bool timer_take_underflow(Timer& timer, std::uint64_t now);

}  // namespace tms7::sim
