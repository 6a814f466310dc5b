// The instruction set: one inline function that executes the instruction at
// PC, a switch over the 256 opcodes built from the operations of each group
// and the operand forms of each row. Cycle counts come from OPCODES. Only the
// CPU's step loop includes this header.
//
// Included a second time with TMS7_WATCH_READS defined, it gives the same
// instructions in namespace `watched`, where every read of the register file
// also looks for AT_READ_WATCH: a debugger's read watches cost nothing to
// the plain loop.
#if defined(TMS7_WATCH_READS) ? !defined(TMS7_SIM_INSTRUCTIONS_WATCHED) : !defined(TMS7_SIM_INSTRUCTIONS)
#ifdef TMS7_WATCH_READS
#define TMS7_SIM_INSTRUCTIONS_WATCHED
#else
#define TMS7_SIM_INSTRUCTIONS
#endif

#include <cstdint>

#include "sim/bus.h"
#include "sim/machine.h"
#include "sim/opcodes.h"

// Forces the small helpers of the hot loop inline; the compiler's own
// judgement leaves calls in it that halve its speed.
#define TMS7_INLINE inline __attribute__((always_inline))

namespace tms7::sim::detail {
// Reports an undefined opcode; false when the run stops on it (--strict).
bool undefined_opcode(Machine& m, std::uint8_t op);
}  // namespace tms7::sim::detail

#ifdef TMS7_WATCH_READS
namespace tms7::sim::watched {
using detail::undefined_opcode;
#else
namespace tms7::sim::detail {
#endif

TMS7_INLINE std::uint8_t fetch(Machine& m) { return bus_read(m, m.cpu.pc++); }
TMS7_INLINE std::uint8_t reg(Machine& m, std::uint8_t n) {
#ifdef TMS7_WATCH_READS
    if (m.attributes[n] & AT_READ_WATCH) note_read(m, n);
#endif
    return static_cast<std::uint8_t>(m.memory[n]);
}
TMS7_INLINE void set_reg(Machine& m, std::uint8_t n, std::uint8_t v) {
    if (n < m.register_file_size) m.memory[n] = static_cast<char8_t>(v);
}
// A register pair named by its low register: R(n-1) high, Rn low.
TMS7_INLINE std::uint16_t pair(Machine& m, std::uint8_t n) {
    return static_cast<std::uint16_t>(reg(m, static_cast<std::uint8_t>(n - 1)) << 8 | reg(m, n));
}
TMS7_INLINE void set_pair(Machine& m, std::uint8_t n, std::uint16_t v) {
    set_reg(m, static_cast<std::uint8_t>(n - 1), static_cast<std::uint8_t>(v >> 8));
    set_reg(m, n, static_cast<std::uint8_t>(v));
}

TMS7_INLINE std::uint8_t nz(std::uint8_t v) {
    return static_cast<std::uint8_t>(((v & 0x80) >> 1) | (v == 0 ? ST_Z : 0));
}
TMS7_INLINE void set_flags(Machine& m, bool carry, std::uint8_t v) {
    m.cpu.st = static_cast<std::uint8_t>((m.cpu.st & ST_I) | (carry ? ST_C : 0) | nz(v));
}
// MOVD, DECD and MPY: N from bit 15, Z from the high byte.
TMS7_INLINE void set_flags16(Machine& m, bool carry, std::uint16_t v) {
    m.cpu.st = static_cast<std::uint8_t>((m.cpu.st & ST_I) | (carry ? ST_C : 0) | ((v >> 9) & ST_N) |
                                         ((v >> 8) == 0 ? ST_Z : 0));
}
TMS7_INLINE bool carry(const Machine& m) { return (m.cpu.st & ST_C) != 0; }

TMS7_INLINE void push(Machine& m, std::uint8_t v) {
    ++m.cpu.sp;
    set_reg(m, m.cpu.sp, v);
}
TMS7_INLINE std::uint8_t pop(Machine& m) { return reg(m, m.cpu.sp--); }
TMS7_INLINE void push_pc(Machine& m) {
    push(m, static_cast<std::uint8_t>(m.cpu.pc >> 8));
    push(m, static_cast<std::uint8_t>(m.cpu.pc));
}
TMS7_INLINE void pop_pc(Machine& m) {
    std::uint8_t low = pop(m);
    std::uint8_t high = pop(m);
    m.cpu.pc = static_cast<std::uint16_t>(high << 8 | low);
}
TMS7_INLINE std::uint16_t read16(Machine& m, std::uint16_t address) {
    std::uint8_t high = bus_read(m, address);
    std::uint8_t low = bus_read(m, static_cast<std::uint16_t>(address + 1));
    return static_cast<std::uint16_t>(high << 8 | low);
}
TMS7_INLINE void relative(Machine& m, std::uint8_t offset) {
    m.cpu.pc = static_cast<std::uint16_t>(m.cpu.pc + static_cast<std::int8_t>(offset));
}
// A conditional branch: the offset is the instruction's last byte.
TMS7_INLINE void branch_if(Machine& m, bool taken) {
    std::uint8_t offset = fetch(m);
    if (taken) {
        relative(m, offset);
        m.cpu.cycles += BRANCH_TAKEN_CYCLES;
    }
}

// The operations of the dual-operand columns 2-F.
enum DualOp { MOV = 2, AND, OR, XOR, BTJO, BTJZ, ADD, ADC, SUB, SBB, MPY, CMP, DAC, DSB };

inline constexpr std::uint8_t BCD_ADJUST[6] = {0x00, 0x06, 0x00, 0x66, 0x60, 0x66};

TMS7_INLINE std::uint8_t decimal_add(Machine& m, std::uint8_t s, std::uint8_t d) {
    int cin = carry(m) ? 1 : 0;
    int k = 0;
    if ((d & 15) + (s & 15) + cin >= 10) k |= 1;
    int high = (d >> 4) + (s >> 4);
    if (high == 9) k |= 2;
    else if (high > 9) k |= 4;
    auto r = static_cast<std::uint8_t>(d + s + cin + BCD_ADJUST[k]);
    set_flags(m, k >= 3, r);
    return r;
}

TMS7_INLINE std::uint8_t decimal_subtract(Machine& m, std::uint8_t s, std::uint8_t d) {
    int bin = carry(m) ? 0 : 1;
    int k = 0;
    if ((d & 15) - bin < (s & 15)) k |= 1;
    if ((d >> 4) == (s >> 4)) k |= 2;
    else if ((d >> 4) < (s >> 4)) k |= 4;
    auto r = static_cast<std::uint8_t>(d - s - bin - BCD_ADJUST[k]);
    set_flags(m, k <= 2, r);
    return r;
}

// d op s with the flags set; the value to store (CMP: the difference, unused).
template <int OP>
TMS7_INLINE std::uint8_t alu(Machine& m, std::uint8_t s, std::uint8_t d) {
    unsigned t = 0;
    if constexpr (OP == MOV) t = s;
    if constexpr (OP == AND) t = d & s;
    if constexpr (OP == OR) t = d | s;
    if constexpr (OP == XOR) t = d ^ s;
    if constexpr (OP <= XOR) {
        set_flags(m, false, static_cast<std::uint8_t>(t));
        return static_cast<std::uint8_t>(t);
    }
    if constexpr (OP == ADD || OP == ADC) {
        t = unsigned{d} + s + (OP == ADC && carry(m) ? 1u : 0u);
        set_flags(m, t > 0xFF, static_cast<std::uint8_t>(t));
        return static_cast<std::uint8_t>(t);
    }
    if constexpr (OP == SUB || OP == SBB || OP == CMP) {
        unsigned borrow = (OP == SBB && !carry(m)) ? 1u : 0u;
        t = unsigned{d} - s - borrow;
        set_flags(m, unsigned{d} >= unsigned{s} + borrow, static_cast<std::uint8_t>(t));
        return static_cast<std::uint8_t>(t);
    }
    if constexpr (OP == DAC) return decimal_add(m, s, d);
    if constexpr (OP == DSB) return decimal_subtract(m, s, d);
    return 0;
}

template <int OP>
TMS7_INLINE void bit_test(Machine& m, std::uint8_t s, std::uint8_t d) {
    auto t = static_cast<std::uint8_t>(OP == BTJO ? (d & s) : (~d & s));
    set_flags(m, false, t);
    branch_if(m, t != 0);
}

// A dual-operand instruction whose destination is register `dn`.
template <int OP>
TMS7_INLINE void dual(Machine& m, std::uint8_t s, std::uint8_t dn) {
    std::uint8_t d = OP == MOV ? 0 : reg(m, dn);  // MOV does not read its destination
    if constexpr (OP == MPY) {
        auto product = static_cast<std::uint16_t>(unsigned{d} * s);
        set_pair(m, 1, product);
        set_flags16(m, false, product);
    } else if constexpr (OP == BTJO || OP == BTJZ) {
        bit_test<OP>(m, s, d);
    } else if constexpr (OP == CMP) {
        alu<OP>(m, s, d);
    } else {
        set_reg(m, dn, alu<OP>(m, s, d));
    }
}

// A peripheral-file instruction on Pn: the port is read first even by MOVP,
// as the chip does.
template <int OP>
TMS7_INLINE void dual_p(Machine& m, std::uint8_t s, std::uint8_t pn) {
    auto address = static_cast<std::uint16_t>(0x100 | pn);
    std::uint8_t d = bus_read(m, address);
    if constexpr (OP == BTJO || OP == BTJZ) {
        bit_test<OP>(m, s, d);
    } else {
        bus_write(m, address, alu<OP>(m, s, d));
    }
}

// The single-operand columns 2-F on register `n` (A = 0, B = 1).
template <unsigned column>
TMS7_INLINE void single(Machine& m, std::uint8_t n) {
    std::uint8_t v = column == 0x5 || column == 0x9 ? 0 : reg(m, n);  // CLR and POP do not read it
    std::uint8_t r = 0;
    bool c = false;
    switch (column) {
    case 0x2: r = static_cast<std::uint8_t>(v - 1); c = v != 0; break;             // DEC
    case 0x3: r = static_cast<std::uint8_t>(v + 1); c = v == 0xFF; break;          // INC
    case 0x4: r = static_cast<std::uint8_t>(~v); break;                            // INV
    case 0x5: r = 0; break;                                                        // CLR
    case 0x6: r = reg(m, 1); set_reg(m, 1, v); break;                              // XCHB
    case 0x7: r = static_cast<std::uint8_t>(v << 4 | v >> 4); c = (r & 1) != 0; break;  // SWAP
    case 0x8: push(m, v); set_flags(m, false, v); return;                          // PUSH
    case 0x9: r = pop(m); break;                                                   // POP
    case 0xA:                                                                      // DJNZ
        r = static_cast<std::uint8_t>(v - 1);
        set_reg(m, n, r);
        branch_if(m, r != 0);
        return;
    case 0xB: {                                                                    // DECD
        std::uint16_t p = pair(m, n);
        auto q = static_cast<std::uint16_t>(p - 1);
        set_pair(m, n, q);
        set_flags16(m, p != 0, q);
        return;
    }
    case 0xC: r = static_cast<std::uint8_t>(v >> 1 | v << 7); c = (v & 1) != 0; break;           // RR
    case 0xD: r = static_cast<std::uint8_t>(v >> 1 | (carry(m) ? 0x80 : 0)); c = (v & 1) != 0; break;  // RRC
    case 0xE: r = static_cast<std::uint8_t>(v << 1 | v >> 7); c = (v & 0x80) != 0; break;        // RL
    case 0xF: r = static_cast<std::uint8_t>(v << 1 | (carry(m) ? 1 : 0)); c = (v & 0x80) != 0; break;  // RLC
    default: return;
    }
    set_reg(m, n, r);
    set_flags(m, c, r);
}

TMS7_INLINE std::uint16_t direct_address(Machine& m) {
    std::uint8_t high = fetch(m);
    std::uint8_t low = fetch(m);
    return static_cast<std::uint16_t>(high << 8 | low);
}
TMS7_INLINE std::uint16_t indexed_address(Machine& m) {
    return static_cast<std::uint16_t>(direct_address(m) + reg(m, 1));
}
TMS7_INLINE std::uint16_t indirect_address(Machine& m) { return pair(m, fetch(m)); }

// LDA, STA, BR, CMPA, CALL (columns A-E of rows 8-A) at `ea`.
template <unsigned column>
TMS7_INLINE void extended(Machine& m, std::uint16_t ea) {
    switch (column) {
    case 0xA: {
        std::uint8_t v = bus_read(m, ea);
        set_reg(m, 0, v);
        set_flags(m, false, v);
        break;
    }
    case 0xB: bus_write(m, ea, reg(m, 0)); set_flags(m, false, reg(m, 0)); break;
    case 0xC: m.cpu.pc = ea; break;
    case 0xD: alu<CMP>(m, bus_read(m, ea), reg(m, 0)); break;
    case 0xE: push_pc(m); m.cpu.pc = ea; break;
    default: break;
    }
}

TMS7_INLINE void movd(Machine& m, std::uint16_t value, std::uint8_t dn) {
    set_pair(m, dn, value);
    set_flags16(m, false, value);
}

TMS7_INLINE bool jump_condition(std::uint8_t op, std::uint8_t st) {
    switch (op & 7) {
    case 0: return true;
    case 1: return (st & ST_N) != 0;
    case 2: return (st & ST_Z) != 0;
    case 3: return (st & ST_C) != 0;
    case 4: return (st & (ST_N | ST_Z)) == 0;
    case 5: return (st & ST_N) == 0;
    case 6: return (st & ST_Z) == 0;
    default: return (st & ST_C) == 0;
    }
}

#define TMS7_DUAL_ROW(ROW, SRC, DST)                                              \
    case ROW | 0x2: { auto s = SRC; auto d = DST; dual<MOV>(m, s, d); break; }   \
    case ROW | 0x3: { auto s = SRC; auto d = DST; dual<AND>(m, s, d); break; }   \
    case ROW | 0x4: { auto s = SRC; auto d = DST; dual<OR>(m, s, d); break; }    \
    case ROW | 0x5: { auto s = SRC; auto d = DST; dual<XOR>(m, s, d); break; }   \
    case ROW | 0x6: { auto s = SRC; auto d = DST; dual<BTJO>(m, s, d); break; }  \
    case ROW | 0x7: { auto s = SRC; auto d = DST; dual<BTJZ>(m, s, d); break; }  \
    case ROW | 0x8: { auto s = SRC; auto d = DST; dual<ADD>(m, s, d); break; }   \
    case ROW | 0x9: { auto s = SRC; auto d = DST; dual<ADC>(m, s, d); break; }   \
    case ROW | 0xA: { auto s = SRC; auto d = DST; dual<SUB>(m, s, d); break; }   \
    case ROW | 0xB: { auto s = SRC; auto d = DST; dual<SBB>(m, s, d); break; }   \
    case ROW | 0xC: { auto s = SRC; auto d = DST; dual<MPY>(m, s, d); break; }   \
    case ROW | 0xD: { auto s = SRC; auto d = DST; dual<CMP>(m, s, d); break; }   \
    case ROW | 0xE: { auto s = SRC; auto d = DST; dual<DAC>(m, s, d); break; }   \
    case ROW | 0xF: { auto s = SRC; auto d = DST; dual<DSB>(m, s, d); break; }

#define TMS7_PERIPHERAL_ROW(ROW, SRC)                                                    \
    case ROW | 0x2: { auto s = SRC; auto p = fetch(m); dual_p<MOV>(m, s, p); break; }   \
    case ROW | 0x3: { auto s = SRC; auto p = fetch(m); dual_p<AND>(m, s, p); break; }   \
    case ROW | 0x4: { auto s = SRC; auto p = fetch(m); dual_p<OR>(m, s, p); break; }    \
    case ROW | 0x5: { auto s = SRC; auto p = fetch(m); dual_p<XOR>(m, s, p); break; }   \
    case ROW | 0x6: { auto s = SRC; auto p = fetch(m); dual_p<BTJO>(m, s, p); break; }  \
    case ROW | 0x7: { auto s = SRC; auto p = fetch(m); dual_p<BTJZ>(m, s, p); break; }

#define TMS7_SINGLE_ROW(ROW, WHERE)                                     \
    case ROW | 0x2: { auto n = WHERE; single<0x2>(m, n); break; }      \
    case ROW | 0x3: { auto n = WHERE; single<0x3>(m, n); break; }      \
    case ROW | 0x4: { auto n = WHERE; single<0x4>(m, n); break; }      \
    case ROW | 0x5: { auto n = WHERE; single<0x5>(m, n); break; }      \
    case ROW | 0x6: { auto n = WHERE; single<0x6>(m, n); break; }      \
    case ROW | 0x7: { auto n = WHERE; single<0x7>(m, n); break; }      \
    case ROW | 0x8: { auto n = WHERE; single<0x8>(m, n); break; }      \
    case ROW | 0x9: { auto n = WHERE; single<0x9>(m, n); break; }      \
    case ROW | 0xA: { auto n = WHERE; single<0xA>(m, n); break; }      \
    case ROW | 0xB: { auto n = WHERE; single<0xB>(m, n); break; }      \
    case ROW | 0xC: { auto n = WHERE; single<0xC>(m, n); break; }      \
    case ROW | 0xD: { auto n = WHERE; single<0xD>(m, n); break; }      \
    case ROW | 0xE: { auto n = WHERE; single<0xE>(m, n); break; }      \
    case ROW | 0xF: { auto n = WHERE; single<0xF>(m, n); break; }

#define TMS7_EXTENDED_ROW(ROW, EA)                                  \
    case ROW | 0xA: { auto ea = EA; extended<0xA>(m, ea); break; }  \
    case ROW | 0xB: { auto ea = EA; extended<0xB>(m, ea); break; }  \
    case ROW | 0xC: { auto ea = EA; extended<0xC>(m, ea); break; }  \
    case ROW | 0xD: { auto ea = EA; extended<0xD>(m, ea); break; }  \
    case ROW | 0xE: { auto ea = EA; extended<0xE>(m, ea); break; }

// Executes the instruction at PC. False when it did not run (an undefined
// opcode under --strict).
TMS7_INLINE bool execute(Machine& m) {
    CpuState& c = m.cpu;
    c.instruction_pc = c.pc;
    std::uint8_t op = fetch(m);
    switch (op) {
    case 0x00: break;                                                   // NOP
    case 0x01: c.idle = true; m.run.next_event = 0; break;             // IDLE
    case 0x05: c.st |= 0xF0; m.run.next_event = 0; break;              // EINT
    case 0x06: c.st = 0; break;                                         // DINT
    case 0x07: c.st = static_cast<std::uint8_t>((c.st & ST_I) | ST_C | ST_Z); break;  // SETC
    case 0x08: c.st = pop(m) & 0xF0; m.run.next_event = 0; break;      // POP ST
    case 0x09: set_reg(m, 1, c.sp); break;                              // STSP
    case 0x0A: pop_pc(m); break;                                        // RETS
    case 0x0B: pop_pc(m); c.st = pop(m) & 0xF0; m.run.next_event = 0; break;  // RETI
    case 0x0D: c.sp = reg(m, 1); break;                                 // LDSP
    case 0x0E: push(m, c.st); break;                                    // PUSH ST

    TMS7_DUAL_ROW(0x10, reg(m, fetch(m)), std::uint8_t{0})
    TMS7_DUAL_ROW(0x20, fetch(m), std::uint8_t{0})
    TMS7_DUAL_ROW(0x30, reg(m, fetch(m)), std::uint8_t{1})
    TMS7_DUAL_ROW(0x40, reg(m, fetch(m)), fetch(m))
    TMS7_DUAL_ROW(0x50, fetch(m), std::uint8_t{1})
    TMS7_DUAL_ROW(0x60, reg(m, 1), std::uint8_t{0})
    TMS7_DUAL_ROW(0x70, fetch(m), fetch(m))

    case 0x80: { std::uint8_t v = bus_read(m, 0x100 | fetch(m)); set_reg(m, 0, v); set_flags(m, false, v); break; }
    case 0x91: { std::uint8_t v = bus_read(m, 0x100 | fetch(m)); set_reg(m, 1, v); set_flags(m, false, v); break; }
    TMS7_PERIPHERAL_ROW(0x80, reg(m, 0))
    TMS7_PERIPHERAL_ROW(0x90, reg(m, 1))
    TMS7_PERIPHERAL_ROW(0xA0, fetch(m))

    case 0x88: { auto v = direct_address(m); auto d = fetch(m); movd(m, v, d); break; }
    case 0xA8: { auto v = indexed_address(m); auto d = fetch(m); movd(m, v, d); break; }
    case 0x98: { auto s = fetch(m); auto d = fetch(m); movd(m, pair(m, s), d); break; }
    TMS7_EXTENDED_ROW(0x80, direct_address(m))
    TMS7_EXTENDED_ROW(0x90, indirect_address(m))
    TMS7_EXTENDED_ROW(0xA0, indexed_address(m))

    case 0xB0: set_flags(m, false, reg(m, 0)); break;                   // TSTA / CLRC
    case 0xC0: set_reg(m, 1, reg(m, 0)); set_flags(m, false, reg(m, 0)); break;  // MOV A,B
    case 0xC1: set_flags(m, false, reg(m, 1)); break;                   // TSTB
    case 0xD0: { auto d = fetch(m); set_reg(m, d, reg(m, 0)); set_flags(m, false, reg(m, 0)); break; }
    case 0xD1: { auto d = fetch(m); set_reg(m, d, reg(m, 1)); set_flags(m, false, reg(m, 1)); break; }
    TMS7_SINGLE_ROW(0xB0, std::uint8_t{0})
    TMS7_SINGLE_ROW(0xC0, std::uint8_t{1})
    TMS7_SINGLE_ROW(0xD0, fetch(m))

    case 0xE0: relative(m, fetch(m)); break;                            // JMP
    case 0xE1: case 0xE2: case 0xE3: case 0xE4: case 0xE5: case 0xE6: case 0xE7:
        branch_if(m, jump_condition(op, c.st));
        break;
    case 0xE8: case 0xE9: case 0xEA: case 0xEB: case 0xEC: case 0xED: case 0xEE: case 0xEF:
    case 0xF0: case 0xF1: case 0xF2: case 0xF3: case 0xF4: case 0xF5: case 0xF6: case 0xF7:
    case 0xF8: case 0xF9: case 0xFA: case 0xFB: case 0xFC: case 0xFD: case 0xFE: case 0xFF:
        push_pc(m);                                                     // TRAP n
        c.pc = read16(m, static_cast<std::uint16_t>(0xFF00 | ((op << 1) & 0xFF)));
        break;

    default:
        if (!undefined_opcode(m, op)) return false;
        if (op == 0xB1) {  // undocumented: MOV B,A
            set_reg(m, 0, reg(m, 1));
            set_flags(m, false, reg(m, 1));
        }
        break;
    }
    c.cycles += OPCODES[op].cycles;
    ++c.instructions;
    return true;
}

#undef TMS7_DUAL_ROW
#undef TMS7_PERIPHERAL_ROW
#undef TMS7_SINGLE_ROW
#undef TMS7_EXTENDED_ROW
#undef TMS7_INLINE

}  // namespace tms7::sim::detail or watched

#endif
