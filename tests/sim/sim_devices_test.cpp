// Reset, interrupts, IDLE, timer 1, the serial port, ROM and undefined
// opcodes: small programs and direct accesses with results worked by hand.
#include <gtest/gtest.h>

#include <random>

#include "sim/peripherals.h"
#include "sim/timer.h"
#include "support/sim_support.h"

namespace {

using namespace tms7::sim;
using tms7::Image;
using tms7::sim::testing::TestMachine;

void put(Image& image, std::uint16_t at, const std::vector<std::uint8_t>& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) image.set(static_cast<std::uint16_t>(at + i), bytes[i]);
}

MachineConfig with_acia(std::uint8_t line) {
    MachineConfig config;
    config.acia = AciaPlacement{0x01F0, line};
    return config;
}

TEST(SimReset, VectorStackAndCycles) {
    TestMachine t;
    Image image;
    put(image, 0xFFFE, {0x12, 0x34});
    std::string error;
    ASSERT_TRUE(configure_machine(t.m, {}, image, error)) << error;
    t.m.cpu.pc = 0xABCD;
    t.m.cpu.st = 0xF0;
    reset_cpu(t.m);
    EXPECT_EQ(t.m.cpu.pc, 0x1234);
    EXPECT_EQ(t.m.cpu.sp, 0x01);
    EXPECT_EQ(t.m.cpu.st, 0x00);
    EXPECT_EQ(t.r(0), 0xAB);  // the old PC, pushed with SP = FF
    EXPECT_EQ(t.r(1), 0xCD);
    EXPECT_EQ(t.m.cpu.cycles, 17u);
}

// Reset: IOCNT0 cleared, port A and B latches FF, ports A, C and D inputs;
// the latches of ports C and D back to FF on the NMOS parts only.
TEST(SimReset, PortsAndInterruptControl) {
    for (const char* chip : {"TMS7040", "TMS70C40"}) {
        SCOPED_TRACE(chip);
        TestMachine t;
        MachineConfig config;
        config.chip = find_chip(chip);
        config.mode = MemoryMode::single_chip;
        t.load({0xE0, 0xFE}, config);
        for (std::uint8_t p : {4, 6, 8, 10}) peripheral_write(t.m, p, 0x12);
        for (std::uint8_t p : {9, 11}) peripheral_write(t.m, p, 0xFF);
        peripheral_write(t.m, 0, 0x15);
        reset_cpu(t.m);
        EXPECT_EQ(peripheral_read(t.m, 0), 0x00);
        EXPECT_EQ(peripheral_read(t.m, 6), 0xFF);  // port B: an output, its latch
        EXPECT_EQ(peripheral_read(t.m, 9), 0x00);
        EXPECT_EQ(peripheral_read(t.m, 11), 0x00);
        EXPECT_EQ(peripheral_read(t.m, 8), 0x00);  // inputs: the pins
        for (std::uint8_t p : {9, 11}) peripheral_write(t.m, p, 0xFF);
        std::uint8_t latch = config.chip->cmos ? 0x12 : 0xFF;
        EXPECT_EQ(peripheral_read(t.m, 8), latch);
        EXPECT_EQ(peripheral_read(t.m, 10), latch);
        EXPECT_EQ(t.m.peripherals.port_latch[0], 0xFF);
    }
}

// Timer 1 counted clock by clock, as the chip does, against the lazy count.
TEST(SimTimer, LazyCountMatchesClockByClock) {
    std::mt19937 random(7);
    for (int trial = 0; trial < 200; ++trial) {
        Timer timer;
        timer.tick_cycles = 8;
        timer.prescale = static_cast<std::uint8_t>(random() % 4);
        timer.reload = static_cast<std::uint16_t>(random() % 6);
        std::uint64_t start = random() % 50;
        timer_start(timer, start);
        std::uint16_t reload_later = static_cast<std::uint16_t>(random() % 6);
        std::uint64_t change_at = start + random() % 400;
        int prescaler = timer.prescale, decrementer = timer.reload, reload = timer.reload;
        int underflows = 0, seen = 0;
        for (std::uint64_t now = start; now < start + 1500; ++now) {
            // A clock due at a cycle comes before a write in that cycle.
            if (now > start && (now - start) % 8 == 0 && --prescaler < 0) {
                prescaler = timer.prescale;
                if (--decrementer < 0) {
                    decrementer = reload;
                    ++underflows;
                }
            }
            if (timer_take_underflow(timer, now)) ++seen;
            ASSERT_EQ(seen, underflows) << "trial " << trial << " cycle " << now;
            if (now == change_at) {
                timer_set_reload(timer, reload_later, now);
                reload = reload_later;
            }
            ASSERT_EQ(timer_value(timer, now), decrementer) << "trial " << trial << " cycle " << now;
        }
    }
}

// Stopping timer 1 freezes the count where it stands, whatever prescaler
// the stopping write carries; the next start loads the latch again.
TEST(SimTimer, StopFreezesTheCountWithTheRunningPrescaler) {
    for (std::uint8_t stop : {std::uint8_t{0x00}, std::uint8_t{0x03}, std::uint8_t{0x1F}}) {
        SCOPED_TRACE(int{stop});
        TestMachine t;
        t.load({0xE0, 0xFE});
        peripheral_write(t.m, 2, 200);
        peripheral_write(t.m, 3, 0x83);  // start, prescaler 3: a decrement every 4 clocks of 8 cycles
        t.m.cpu.cycles = 10 * 32 + 5;
        EXPECT_EQ(peripheral_read(t.m, 2), 190);
        peripheral_write(t.m, 3, stop);
        EXPECT_EQ(peripheral_read(t.m, 2), 190);
        t.m.cpu.cycles += 10000;
        EXPECT_EQ(peripheral_read(t.m, 2), 190);
        peripheral_write(t.m, 3, 0x80);  // start again, no prescaler
        t.m.cpu.cycles += 8 * 5;
        EXPECT_EQ(peripheral_read(t.m, 2), 195);
    }
}

// The timers of each peripheral-file layout: where their data and control
// registers are, the flag an underflow sets, and the CMOS parts' stop that
// also clears that flag. Data 3, no prescaler: the flag is up after 4 clocks.
TEST(SimTimer, EachLayoutsTimersSetTheirFlags) {
    struct Case {
        const char* chip;
        std::uint8_t data_high, data, control;  // P numbers; data_high 0: an 8-bit timer
        unsigned clock_cycles;
        std::uint8_t flags_register, flag;      // P number of IOCNT0/IOCNT1, the flag bit
        bool stop_clears_flag;
    };
    const Case cases[] = {
        {"TMS7000", 0, 2, 3, 8, 0, 0x08, false},
        {"TMS70C00", 0, 2, 3, 8, 0, 0x08, true},
        {"TMS7040", 0, 2, 3, 8, 0, 0x08, false},
        {"TMS70C40", 0, 2, 3, 8, 0, 0x08, true},
        {"TMS7042", 0, 18, 19, 8, 16, 0x08, false},
        {"TMS7001", 0, 2, 3, 8, 0, 0x08, false},
        {"TMS7001", 0, 18, 19, 8, 16, 0x08, false},
        {"TMS70C02", 12, 13, 15, 8, 0, 0x08, true},
        {"TMS70C02", 16, 17, 19, 2, 2, 0x08, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.chip) + " P" + std::to_string(c.data));
        TestMachine t;
        MachineConfig config;
        config.chip = find_chip(c.chip);
        t.load({0xE0, 0xFE}, config);
        if (c.data_high != 0) peripheral_write(t.m, c.data_high, 0x00);
        peripheral_write(t.m, c.data, 3);
        peripheral_write(t.m, c.control, 0x80);
        t.m.cpu.cycles = 4 * c.clock_cycles - 1;
        update_timers(t.m);
        EXPECT_EQ(peripheral_read(t.m, c.flags_register) & c.flag, 0);
        EXPECT_EQ(peripheral_read(t.m, c.data), 0);
        t.m.cpu.cycles += 1;
        update_timers(t.m);
        EXPECT_EQ(peripheral_read(t.m, c.flags_register) & c.flag, c.flag);
        EXPECT_EQ(peripheral_read(t.m, c.data), 3);
        peripheral_write(t.m, c.control, 0x00);
        EXPECT_EQ(peripheral_read(t.m, c.flags_register) & c.flag, c.stop_clears_flag ? 0 : c.flag);
        peripheral_write(t.m, c.flags_register, c.flag);  // a 1 written to a flag clears it
        EXPECT_EQ(peripheral_read(t.m, c.flags_register) & c.flag, 0);
    }
}

// Timer 1 with data 9 and no prescale underflows every 80 cycles; each
// interrupt increments R10.
Image timer_program(bool idle) {
    Image image;
    put(image, 0xF000, {0x52, 0x5F, 0x0D,   // MOV %5F,B; LDSP
                        0xA2, 0x09, 0x02,   // MOVP %9,P2
                        0xA2, 0x80, 0x03,   // MOVP %80,P3: start at cycle 23
                        0xA2, 0x04, 0x00,   // MOVP %4,P0: INT2 enabled
                        0x05});             // EINT
    if (idle) put(image, 0xF00D, {0x01, 0xE0, 0xFD});  // IDLE; JMP back to it
    else put(image, 0xF00D, {0xE0, 0xFE});            // JMP $
    put(image, 0xF020, {0xD3, 0x0A, 0x0B});            // INC R10; RETI
    put(image, 0xFFFA, {0xF0, 0x20});
    put(image, 0xFFFE, {0xF0, 0x00});
    return image;
}

TEST(SimInterrupts, TimerInterruptFrameAndReti) {
    TestMachine t;
    t.load_image(timer_program(false));
    t.run_cycles(23 + 80);
    EXPECT_EQ(t.r(10), 0);
    t.instructions(1);  // the first instruction after the interrupt entry: INC R10
    EXPECT_EQ(t.r(10), 1);
    EXPECT_EQ(t.m.cpu.sp, 0x62);
    EXPECT_EQ(t.r(0x60), 0xF0);  // ST as it was (after EINT)
    EXPECT_EQ(t.r(0x61), 0xF0);  // PC high
    EXPECT_EQ(t.r(0x62), 0x0D);  // PC low: the JMP
    t.instructions(1);           // RETI
    EXPECT_EQ(t.m.cpu.pc, 0xF00D);
    EXPECT_EQ(t.m.cpu.st, 0xF0);
    EXPECT_EQ(t.m.cpu.sp, 0x5F);
    t.run_cycles(23 + 80 * 10 + 40 - t.m.cpu.cycles);
    EXPECT_EQ(t.r(10), 10);
}

// All five levels pending at once on a TMS7001 (INT1 and INT3 as pin levels,
// INT2, INT4 and INT5 as flags): taken one after the other, INT1 first, each
// through its vector, the flags of INT2, INT4 and INT5 cleared as each is
// taken; nothing is taken while ST.I is clear.
TEST(SimInterrupts, FiveLevelsInPriorityOrderThroughTheirVectors) {
    TestMachine t;
    Image image;
    put(image, 0xF000, {0x52, 0x5F, 0x0D, 0xE0, 0xFE});  // MOV %5F,B; LDSP; JMP $
    for (int level = 1; level <= 5; ++level) {
        auto handler = static_cast<std::uint16_t>(0xF100 + 0x10 * level);
        put(image, handler, {0x0B});  // RETI
        put(image, interrupt_vector(level), {static_cast<std::uint8_t>(handler >> 8), static_cast<std::uint8_t>(handler)});
    }
    put(image, 0xFFFE, {0xF0, 0x00});
    MachineConfig config;
    config.chip = find_chip("TMS7001");
    t.load_image(image, config);
    t.instructions(2);
    bus_write(t.m, 0x100, 0x15);  // INT1, INT2, INT3 enabled
    bus_write(t.m, 0x110, 0x05);  // INT4, INT5 enabled
    Peripherals& p = t.m.peripherals;
    p.iocnt0 |= 0x08;
    p.iocnt1 |= 0x0A;
    p.pin1 = p.pin3 = true;
    EXPECT_EQ(pending_interrupts(t.m), 0x1F);
    t.instructions(1);
    EXPECT_EQ(t.m.cpu.instruction_pc, 0xF003) << "interrupts are off";
    t.m.cpu.st = ST_I;
    t.m.run.next_event = 0;
    // INT1 is a level: taken again after its RETI until the pin goes inactive.
    const std::uint16_t order[] = {0xF110, 0xF110, 0xF120, 0xF130, 0xF140, 0xF150, 0xF003};
    for (std::size_t i = 0; i < std::size(order); ++i) {
        SCOPED_TRACE(i);
        std::uint64_t before = t.m.cpu.cycles;
        t.instructions(1);  // the interrupt (19 cycles) and its RETI (9)
        EXPECT_EQ(t.m.cpu.instruction_pc, order[i]);
        EXPECT_EQ(t.m.cpu.cycles - before, order[i] == 0xF003 ? 7u : 28u);
        EXPECT_EQ(t.m.cpu.sp, 0x5F);
        if (i == 1) p.pin1 = false;
        if (i == 3) p.pin3 = false;
    }
    EXPECT_EQ(p.iocnt0 & 0x08, 0);
    EXPECT_EQ(p.iocnt1 & 0x0A, 0);
}

TEST(SimInterrupts, IdleWakesOnTheTimerAndReturnsPastIt) {
    TestMachine t;
    t.load_image(timer_program(true));
    t.run_cycles(23 + 80 * 10 + 40);
    EXPECT_EQ(t.r(10), 10);
    EXPECT_EQ(t.m.run.stop, StopReason::cycle_limit);
    // The interrupt ended the IDLE in 17 cycles, at the underflow itself.
    TestMachine u;
    u.load_image(timer_program(true));
    u.run_cycles(23 + 80);
    u.resume(NEVER);
    step(u.m);  // the interrupt entry and the first instruction of the handler
    EXPECT_EQ(u.m.cpu.cycles, 23u + 80u + 17u + 7u);
    EXPECT_EQ(u.r(0x62), 0x0E);  // return address: past the IDLE
}

// A peripheral access takes effect at the first cycle of its instruction: the
// timer counts from the first cycle of the MOVP that starts it, whose own 11
// cycles are already timer time, so its flag comes 80 cycles after the MOVP
// began (cycle 103), not after it ended (114).
TEST(SimTimer, CountsFromTheFirstCycleOfTheStartingInstruction) {
    TestMachine t;
    t.load_image(timer_program(false));
    t.instructions(4);  // up to and with MOVP %80,P3 (cycles 23-33)
    ASSERT_EQ(t.m.cpu.cycles, 34u);
    EXPECT_EQ(bus_peek(t.m, 0x102), 8) << "one clock of 8 cycles has passed";
    t.m.cpu.cycles = 102;
    update_timers(t.m);
    EXPECT_EQ(t.m.peripherals.iocnt0 & 0x08, 0);
    t.m.cpu.cycles = 103;
    update_timers(t.m);
    EXPECT_EQ(t.m.peripherals.iocnt0 & 0x08, 0x08);
}

// IDLE ends at the very cycle of the event, or when its own 6 cycles are over
// if the event falls within them; the interrupt entry takes 17 cycles.
TEST(SimInterrupts, IdleEndsAtTheEventOrAtItsOwnEnd) {
    struct Case {
        unsigned nops;             // NOPs (5 cycles) before the IDLE, which begins at 50 + 5 x nops
        std::uint64_t handler_at;  // the cycle the handler's first instruction begins
    };
    const Case cases[] = {
        {0, 103 + 17},        // IDLE from 50 to 56, the underflow at 103
        {10, 106 + 17},       // IDLE from 100 to 106: the underflow at 103 falls within it
        {11, 103 + 2 + 19},   // NOP from 100 to 105 runs on, the interrupt comes before the IDLE
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nops);
        Image image = timer_program(true);
        std::vector<std::uint8_t> code(c.nops, 0x00);
        code.insert(code.end(), {0x01, 0xE0, 0xFD});  // IDLE; JMP back to it
        put(image, 0xF00D, code);
        TestMachine t;
        t.load_image(image);
        t.m.attributes[0xF020] |= AT_BREAK;
        t.run_cycles(1000);
        EXPECT_EQ(t.m.run.stop, StopReason::address);
        EXPECT_EQ(t.m.cpu.cycles, c.handler_at);
    }
}

TEST(SimInterrupts, IdleEndsTheRunWhenNothingCanWakeIt) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> code;
    };
    const Case cases[] = {
        {"interrupts disabled", {0x06, 0x01}},                              // DINT; IDLE
        {"no source enabled", {0x05, 0x01}},                                // EINT; IDLE
        {"timer enabled but stopped", {0xA2, 0x04, 0x00, 0x05, 0x01}},      // INT2 on, timer off
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestMachine t;
        t.load(c.code);
        t.run_cycles(1000000);
        EXPECT_EQ(t.m.run.stop, StopReason::idle);
        EXPECT_LT(t.m.cpu.cycles, 100u);
    }
}

TEST(SimInterrupts, PriorityIsInt1BeforeInt2) {
    TestMachine t("x");
    Image image;
    put(image, 0xF000, {0x52, 0x5F, 0x0D, 0xA2, 0x80, 0xF0,  // serial port: receive interrupt on
                        0xA2, 0x05, 0x00,                    // INT1 and INT2 enabled
                        0xE0, 0xFE});                        // JMP $ (interrupts still off)
    put(image, 0xFFFC, {0x11, 0x11});
    put(image, 0xFFFA, {0x22, 0x22});
    put(image, 0xFFFE, {0xF0, 0x00});
    t.load_image(image, with_acia(1));
    t.run_cycles(3000);  // a byte has arrived
    t.m.peripherals.iocnt0 |= 0x08;  // and timer 1 has underflowed
    EXPECT_EQ(pending_interrupts(t.m), 0x03);
    EXPECT_EQ(bus_peek(t.m, 0x100) & 0x0A, 0x0A);  // both flags read as set
    t.m.cpu.st |= ST_I;
    t.m.run.next_event = 0;
    t.instructions(1);
    EXPECT_EQ(t.m.cpu.instruction_pc, 0x1111);
}

TEST(SimSerial, StatusTransmitAndMasterReset) {
    TestMachine t;
    t.load({0xE0, 0xFE}, with_acia(0));
    EXPECT_EQ(bus_read(t.m, 0x1F0), ACIA_TDRE);
    bus_write(t.m, 0x1F1, 'A');
    EXPECT_EQ(t.host.output, "A");
    EXPECT_EQ(bus_read(t.m, 0x1F0), 0);
    t.run_cycles(ACIA_CHARACTER_CYCLES + 10);
    EXPECT_EQ(bus_read(t.m, 0x1F0) & ACIA_TDRE, ACIA_TDRE);
    bus_write(t.m, 0x1F0, 0x03);  // master reset: what is sent in reset is dropped
    bus_write(t.m, 0x1F1, 'B');
    bus_write(t.m, 0x1F0, 0x15);
    bus_write(t.m, 0x1F1, 'C');
    EXPECT_EQ(t.host.output, "AC");
    bus_write(t.m, 0x1F0, 0x35);  // transmit interrupt enabled: IRQ once TDRE is back
    EXPECT_EQ(bus_read(t.m, 0x1F0) & ACIA_IRQ, 0);
    t.run_cycles(ACIA_CHARACTER_CYCLES + 10);
    EXPECT_EQ(bus_read(t.m, 0x1F0), ACIA_TDRE | ACIA_IRQ);
}

TEST(SimSerial, ReceiveOneByteAtATimeAndMovpReadsFirst) {
    TestMachine t("ab");
    // MOVP A,P241 writes the data register but reads it first, as the chip does.
    t.load({0x82, 0xF1, 0xE0, 0xFE}, with_acia(0));
    bus_write(t.m, 0x1F0, 0x03);
    bus_write(t.m, 0x1F0, 0x15);
    t.run_cycles(ACIA_CHARACTER_CYCLES * 3);
    EXPECT_EQ(bus_peek(t.m, 0x1F0) & ACIA_RDRF, ACIA_RDRF);  // 'a' is held, 'b' waits
    EXPECT_EQ(bus_read(t.m, 0x1F1), 'a');
    EXPECT_EQ(bus_peek(t.m, 0x1F0) & ACIA_RDRF, 0);
    t.run_cycles(ACIA_CHARACTER_CYCLES + 10);
    EXPECT_EQ(bus_peek(t.m, 0x1F1), 'b');
    t.m.cpu.pc = 0xF000;
    t.instructions(1);  // MOVP A,P241
    EXPECT_EQ(bus_peek(t.m, 0x1F0) & ACIA_RDRF, 0);
    EXPECT_EQ(t.host.output, std::string(2, '\0'));  // A = 0 sent at the start and now
}

// The receiver is off until the program writes a control word that is not a
// master reset, however long its start-up takes; the first byte comes one
// character time after that word. A master reset drops no byte: one received
// but not read comes again once the port is set up again.
TEST(SimSerial, ReceiverWaitsForTheSetUpAndAMasterResetLosesNothing) {
    const std::uint64_t start_up = 50 * ACIA_CHARACTER_CYCLES;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> writes;  // control words after the start-up
        bool receives;
    };
    const Case cases[] = {
        {"never set up", {}, false},
        {"master reset only", {0x03}, false},
        {"master reset, then the control word", {0x03, 0x15}, true},
        {"a control word without a master reset", {0x15}, true},
        {"set up, then reset again", {0x03, 0x15, 0x03}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestMachine t("xyz");
        t.load({0xE0, 0xFE}, with_acia(0));
        t.run_cycles(start_up);
        EXPECT_EQ(bus_peek(t.m, 0x1F0) & ACIA_RDRF, 0);
        for (std::uint8_t word : c.writes) bus_write(t.m, 0x1F0, word);
        t.run_cycles(ACIA_CHARACTER_CYCLES - 10);
        EXPECT_EQ(bus_peek(t.m, 0x1F0) & ACIA_RDRF, 0) << "not before one character time";
        t.run_cycles(20);
        EXPECT_EQ(bus_peek(t.m, 0x1F0) & ACIA_RDRF, c.receives ? ACIA_RDRF : 0);
        if (c.receives) {
            EXPECT_EQ(bus_read(t.m, 0x1F1), 'x');
        }
    }
    // 'x' arrives, the program resets the port before reading it, and sets it
    // up again: 'x' comes again, then 'y' and 'z'.
    TestMachine t("xyz");
    t.load({0xE0, 0xFE}, with_acia(0));
    bus_write(t.m, 0x1F0, 0x15);
    t.run_cycles(2 * ACIA_CHARACTER_CYCLES);
    EXPECT_EQ(bus_peek(t.m, 0x1F0) & ACIA_RDRF, ACIA_RDRF);
    bus_write(t.m, 0x1F0, 0x03);
    EXPECT_EQ(bus_peek(t.m, 0x1F0), ACIA_TDRE);
    t.run_cycles(2 * ACIA_CHARACTER_CYCLES);
    EXPECT_EQ(bus_peek(t.m, 0x1F0) & ACIA_RDRF, 0) << "nothing while in reset";
    bus_write(t.m, 0x1F0, 0x15);
    std::string received;
    for (int i = 0; i < 3; ++i) {
        t.run_cycles(ACIA_CHARACTER_CYCLES + 10);
        EXPECT_EQ(bus_peek(t.m, 0x1F0) & ACIA_RDRF, ACIA_RDRF);
        received += static_cast<char>(bus_read(t.m, 0x1F1));
    }
    EXPECT_EQ(received, "xyz");
}

// An echo program driven by the receive interrupt on INT1; when the input
// ends nothing can end its IDLE any more.
TEST(SimSerial, InterruptDrivenEchoStopsWhenInputEnds) {
    for (std::uint8_t line : {1, 3}) {
        SCOPED_TRACE(line);
        TestMachine t("hello\n");
        Image image;
        put(image, 0xF000, {0x52, 0x5F, 0x0D,                  // stack
                            0xA2, 0x03, 0xF0, 0xA2, 0x95, 0xF0,  // reset; 8N1, receive interrupt
                            0xA2, static_cast<std::uint8_t>(line == 1 ? 0x01 : 0x10), 0x00,
                            0x05, 0x01, 0xE0, 0xFD});            // EINT; IDLE; JMP back
        put(image, 0xF020, {0x80, 0xF1,                          // MOVP P241,A
                            0xA7, 0x02, 0xF0, 0xFC,              // BTJZP %2,P240,$ (TDRE)
                            0x82, 0xF1, 0x0B});                  // MOVP A,P241; RETI
        put(image, line == 1 ? 0xFFFC : 0xFFF8, {0xF0, 0x20});
        put(image, 0xFFFE, {0xF0, 0x00});
        t.load_image(image, with_acia(line));
        t.run_cycles(10000000);
        EXPECT_EQ(t.host.output, "hello\n");
        EXPECT_EQ(t.m.run.stop, StopReason::idle);
    }
}

TEST(SimBus, RomWritesAreIgnoredAndReportedOnce) {
    TestMachine t;
    t.load({0x8B, 0xF0, 0x00, 0x8B, 0xF0, 0x01, 0xE0, 0xFE});  // STA @F000; STA @F001
    t.r(0);
    t.instructions(2);
    EXPECT_EQ(bus_peek(t.m, 0xF000), 0x8B);
    EXPECT_EQ(bus_peek(t.m, 0xF001), 0xF0);
    EXPECT_EQ(t.host.warnings,
              "warning: write of 00H to ROM at F000H ignored (instruction at F000H); later writes to ROM are "
              "not reported\n");
}

TEST(SimBus, UndefinedOpcodesWarnOnceOrStopWhenStrict) {
    TestMachine t;
    t.load({0x02, 0x02, 0xB1, 0xE0, 0xFE});
    t.r(1);
    tms7::sim::bus_poke(t.m, 1, 0x80);
    t.instructions(3);
    EXPECT_EQ(t.m.cpu.cycles, 15u);
    EXPECT_EQ(t.r(0), 0x80);  // B1 executes as MOV B,A
    EXPECT_EQ(t.host.warnings,
              "warning: undefined opcode 02H at F000H executed as a one-byte no-op (5 cycles); reported once per "
              "opcode\n"
              "warning: undocumented opcode B1H at F002H executed as MOV B,A; reported once per opcode\n");

    TestMachine strict;
    strict.load({0x00, 0x02});
    strict.m.run.strict = true;
    strict.instructions(5);
    EXPECT_EQ(strict.m.run.stop, StopReason::undefined_opcode);
    EXPECT_EQ(strict.m.run.stop_pc, 0xF001);
    EXPECT_EQ(strict.m.cpu.pc, 0xF001);
    EXPECT_EQ(strict.m.cpu.instructions, 1u);
}

TEST(SimBus, LayoutErrorsNameTheAddress) {
    struct Case {
        const char* chip;
        MemoryMode mode;
        std::uint16_t image_at;
        std::optional<std::uint16_t> acia;
        const char* error;  // empty: accepted
    };
    const Case cases[] = {
        {"TMS7000", MemoryMode::microprocessor, 0x0200, 0x01F0, ""},
        {"TMS7000", MemoryMode::single_chip, 0xF000, {},
         "TMS7000 has no on-chip ROM, so single-chip mode has no program memory; use --mode=full or "
         "--mode=microprocessor"},
        {"TMS70C40", MemoryMode::single_chip, 0xF000, {}, ""},
        {"TMS70C40", MemoryMode::single_chip, 0xE000, {}, "image byte at E000H falls where single-chip mode has no memory"},
        {"TMS70C40", MemoryMode::peripheral, 0xF000, 0x01F0, ""},
        {"TMS70C40", MemoryMode::peripheral, 0xF000, 0x0200,
         "the serial port at 0200H falls where peripheral mode has no memory"},
        {"TMS70C40", MemoryMode::full, 0x2000, 0x0200, ""},
        {"TMS70C40", MemoryMode::full, 0xF000, 0xF800, "the serial port at F800H falls on the on-chip ROM"},
        {"TMS7000", MemoryMode::microprocessor, 0x2000, 0x2000, "the serial port at 2000H overlaps image bytes at 2000H"},
        {"TMS7001", MemoryMode::microprocessor, 0xF000, 0x0110, "the serial port at 0110H falls on an on-chip peripheral register"},
        {"TMS7000", MemoryMode::microprocessor, 0xF000, 0x0110, ""},
        {"TMS7000", MemoryMode::microprocessor, 0xF000, 0xFFFF, "the serial port at FFFFH needs two addresses below 10000H"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.chip) + " " + std::string(memory_mode_name(c.mode)));
        TestMachine t;
        Image image;
        put(image, c.image_at, {0x00});
        MachineConfig config;
        config.chip = find_chip(c.chip);
        config.mode = c.mode;
        if (c.acia) config.acia = AciaPlacement{*c.acia, 1};
        std::string error;
        bool ok = configure_machine(t.m, config, image, error);
        EXPECT_EQ(ok, std::string(c.error).empty());
        EXPECT_EQ(error, c.error);
    }
}

// An image of the whole address space, as a dump of a running system gives:
// the bytes on the register file and on on-chip peripheral registers are left
// out with one warning, the rest is loaded.
TEST(SimBus, WholeAddressSpaceImageSkipsOnChipRegisters) {
    Image image;
    for (std::uint32_t a = 0; a <= 0xFFFF; ++a) image.set(static_cast<std::uint16_t>(a), 0x5A);
    TestMachine t;
    std::string error;
    ASSERT_TRUE(configure_machine(t.m, {}, image, error)) << error;
    // TMS7000: 256 register-file addresses and the on-chip peripheral registers.
    std::uint32_t on_chip = 0;
    for (std::uint32_t a = 0x100; a < 0x200; ++a) on_chip += t.m.regions[a] == Region::on_chip;
    EXPECT_EQ(t.host.warnings, "warning: " + std::to_string(256 + on_chip) +
                                   " image bytes on the register file or on-chip peripheral registers (the first "
                                   "at 0000H) not loaded\n");
    EXPECT_EQ(t.m.regions[0x1FF], Region::rom);
    EXPECT_EQ(static_cast<unsigned>(t.m.memory[0x1FF]), 0x5Au);
    EXPECT_NE(static_cast<unsigned>(t.m.memory[0x0010]), 0x5Au);
}

// What answers at each address for each part and memory mode: r RAM (the
// register file or external memory), n nothing, o an on-chip peripheral
// register, R on-chip ROM. Addresses: R127, R128, R255, P0, P1, P5, P8 (port
// C), P10 (port D), P12, P16, P23, P24, P26, P27, P255, 0200, EFFF, F000,
// F7FF, F800, FFFD.
TEST(SimBus, MemoryMapOfEachPartAndMode) {
    const std::uint16_t addresses[] = {0x007F, 0x0080, 0x00FF, 0x0100, 0x0101, 0x0105, 0x0108,
                                       0x010A, 0x010C, 0x0110, 0x0117, 0x0118, 0x011A, 0x011B,
                                       0x01FF, 0x0200, 0xEFFF, 0xF000, 0xF7FF, 0xF800, 0xFFFD};
    struct Case {
        const char* chip;
        MemoryMode mode;
        const char* map;
    };
    //                                           R127   P0      P12     P27     F7FF
    const Case cases[] = {
        {"TMS7000", MemoryMode::microprocessor,  "rnn" "ooorr" "rrrrr" "rrrrr" "rrr"},
        {"TMS7000", MemoryMode::full,            "rnn" "ooorr" "rrrrr" "rrrrr" "rrr"},
        {"TMS7001", MemoryMode::microprocessor,  "rnn" "ooorr" "roorr" "rrrrr" "rrr"},
        {"TMS7002", MemoryMode::full,            "rrr" "ooorr" "roorr" "rrrrr" "rrr"},
        {"TMS70C00", MemoryMode::microprocessor, "rnn" "ooorr" "rrrrr" "rrrrr" "rrr"},
        {"TMS7020", MemoryMode::single_chip,     "rnn" "ooooo" "nnnnn" "nnnnn" "nRR"},
        {"TMS7040", MemoryMode::full,            "rnn" "ooorr" "rrrrr" "rrrrR" "RRR"},
        {"TMS7041", MemoryMode::single_chip,     "rnn" "ooooo" "noonn" "nnnnR" "RRR"},
        {"TMS7042", MemoryMode::peripheral,      "rrr" "oooro" "roorr" "rrnnR" "RRR"},
        {"TMS70C40", MemoryMode::single_chip,    "rnn" "ooooo" "nnnnn" "nnnnR" "RRR"},
        {"TMS70C40", MemoryMode::peripheral,     "rnn" "oooro" "rrrrr" "rrnnR" "RRR"},
        {"TMS70C40", MemoryMode::full,           "rnn" "ooorr" "rrrrr" "rrrrR" "RRR"},
        {"TMS70C40", MemoryMode::microprocessor, "rnn" "ooorr" "rrrrr" "rrrrr" "rrr"},
        {"TMS70C20", MemoryMode::single_chip,    "rnn" "ooooo" "nnnnn" "nnnnn" "nRR"},
        {"TMS70C20", MemoryMode::full,           "rnn" "ooorr" "rrrrr" "rrrrr" "rRR"},
        {"TMS70C46", MemoryMode::single_chip,    "rnn" "ooooo" "onnon" "nnnnR" "RRR"},
        {"TMS70C02", MemoryMode::microprocessor, "rrr" "ooorr" "ooooo" "rrrrr" "rrr"},
        {"TMS70C42", MemoryMode::single_chip,    "rrr" "ooooo" "ooooo" "nnnnR" "RRR"},
        {"TMS70C42", MemoryMode::peripheral,     "rrr" "oooro" "ooooo" "rrnnR" "RRR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.chip) + " " + std::string(memory_mode_name(c.mode)));
        ASSERT_EQ(std::string(c.map).size(), std::size(addresses));
        TestMachine t;
        MachineConfig config;
        config.chip = find_chip(c.chip);
        config.mode = c.mode;
        t.load_image(Image{}, config);
        for (std::size_t i = 0; i < std::size(addresses); ++i) {
            std::uint16_t a = addresses[i];
            char got = '?';
            switch (t.m.regions[a]) {
            case Region::ram: got = 'r'; break;
            case Region::none: got = 'n'; break;
            case Region::on_chip: got = 'o'; break;
            case Region::rom: got = 'R'; break;
            case Region::acia: break;
            }
            EXPECT_EQ(got, c.map[i]) << "at " << std::hex << a;
        }
    }
}

TEST(SimBus, RandomImagesRunAMillionCycles) {
    std::mt19937 random(1234);
    const char* chips[] = {"TMS7000", "TMS7001", "TMS70C02", "TMS70C42", "TMS70C46"};
    for (int trial = 0; trial < 10; ++trial) {
        SCOPED_TRACE(trial);
        Image image;
        for (std::uint32_t a = 0x0200; a <= 0xFFFF; ++a) {
            if (a < 0x8000 || a >= 0xF000) image.set(static_cast<std::uint16_t>(a), static_cast<std::uint8_t>(random()));
        }
        TestMachine t(std::string(300, 'x'));
        MachineConfig config;
        config.chip = find_chip(chips[trial % 5]);
        config.acia = AciaPlacement{0x01F0, static_cast<std::uint8_t>(trial % 2 ? 1 : 3)};
        t.load_image(image, config);
        t.run_cycles(1000000);
        EXPECT_NE(t.m.run.stop, StopReason::none);
        EXPECT_GE(t.m.cpu.cycles, t.m.run.stop == StopReason::cycle_limit ? 1000000u : 0u);
    }
}

}  // namespace
