// Timer arithmetic: the count after e timer clocks from a known state.
//
// From the state at `origin` (decrementer v0, p0 clocks until its next
// decrement), decrement j happens at clock p0 + (j-1)(prescale+1); after the
// decrement that takes it below zero the decrementer reloads from the latch,
// so underflows then come every (reload+1)(prescale+1) clocks.
#include "sim/timer.h"

namespace tms7::sim {

namespace {

std::uint64_t clocks_since_origin(const Timer& timer, std::uint64_t now) {
    return now <= timer.origin ? 0 : (now - timer.origin) / timer.tick_cycles;
}

// Decrements done after `clocks` timer clocks.
std::uint64_t decrements_after(const Timer& timer, std::uint64_t clocks) {
    if (clocks < timer.origin_phase) return 0;
    return 1 + (clocks - timer.origin_phase) / (std::uint64_t{timer.prescale} + 1);
}

// The clock of decrement number `j` (1-based).
std::uint64_t clock_of_decrement(const Timer& timer, std::uint64_t j) {
    return timer.origin_phase + (j - 1) * (std::uint64_t{timer.prescale} + 1);
}

// The cycle of the first underflow later than `now`.
std::uint64_t underflow_after(const Timer& timer, std::uint64_t now) {
    std::uint64_t period = std::uint64_t{timer.reload} + 1;
    std::uint64_t j = std::uint64_t{timer.origin_value} + 1;  // first underflowing decrement
    std::uint64_t done = decrements_after(timer, clocks_since_origin(timer, now));
    if (done >= j) j += ((done - j) / period + 1) * period;
    return timer.origin + clock_of_decrement(timer, j) * timer.tick_cycles;
}

// Takes the state at `now` as the new origin.
void rebase(Timer& timer, std::uint64_t now) {
    std::uint64_t clocks = clocks_since_origin(timer, now);
    std::uint64_t done = decrements_after(timer, clocks);
    std::uint32_t step = std::uint32_t{timer.prescale} + 1;
    std::uint32_t phase =
        done == 0 ? static_cast<std::uint32_t>(timer.origin_phase - clocks)
                  : static_cast<std::uint32_t>(step - (clocks - clock_of_decrement(timer, done)) % step);
    timer.origin_value = timer_value(timer, now);
    timer.origin_phase = phase;
    timer.origin = timer.origin + clocks * timer.tick_cycles;
}

}  // namespace

std::uint16_t timer_value(const Timer& timer, std::uint64_t now) {
    if (!timer.running) return timer.origin_value;
    std::uint64_t done = decrements_after(timer, clocks_since_origin(timer, now));
    if (done <= timer.origin_value) return static_cast<std::uint16_t>(timer.origin_value - done);
    std::uint64_t since_reload = (done - timer.origin_value - 1) % (std::uint64_t{timer.reload} + 1);
    return static_cast<std::uint16_t>(timer.reload - since_reload);
}

void timer_start(Timer& timer, std::uint64_t now) {
    timer.running = true;
    timer.origin = now;
    timer.origin_value = timer.reload;
    timer.origin_phase = std::uint32_t{timer.prescale} + 1;
    timer.next_underflow = underflow_after(timer, now);
}

void timer_stop(Timer& timer, std::uint64_t now) {
    if (!timer.running) return;
    rebase(timer, now);
    timer.running = false;
    timer.next_underflow = NEVER;
}

void timer_set_reload(Timer& timer, std::uint16_t reload, std::uint64_t now) {
    if (timer.running) rebase(timer, now);
    timer.reload = reload;
    if (timer.running) timer.next_underflow = underflow_after(timer, now);
}

bool timer_take_underflow(Timer& timer, std::uint64_t now) {
    if (!timer.running || now < timer.next_underflow) return false;
    timer.next_underflow = underflow_after(timer, now);
    return true;
}

}  // namespace tms7::sim
