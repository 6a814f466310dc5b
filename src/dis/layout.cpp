// Layout: instructions where the trace found them, data in BYTE, TEXT and
// DATA lines cut at every named address.
#include "dis/layout.h"

#include <algorithm>

namespace tms7 {

namespace {

// A data line places at most 8 bytes, and its operands leave a blank before
// column 37, so that the address and bytes comment stays in its column:
// TEXT of up to 8 characters (a quote counts twice), BYTE of as many values
// as fit (3 to 4: 0F8H takes 4 columns, 12H 3).
constexpr std::uint32_t BYTES_PER_LINE = 8;
constexpr std::uint32_t TEXT_PER_LINE = 8;
constexpr std::uint32_t SHORTEST_TEXT = 4;
constexpr std::size_t OPERAND_WIDTH = 17;

bool printable(std::uint8_t c) { return c >= 0x20 && c <= 0x7E; }

struct Layout {
    const Image& image;
    const Trace& trace;
    const AddressNames& names;
    AddressSet vector_start;
    std::vector<Unit> units;

    // Printable bytes from `p`, at most `limit` and not past `end`.
    std::uint32_t printable_run(std::uint32_t p, std::uint32_t end, std::uint32_t limit) const {
        std::uint32_t n = 0;
        while (p + n < end && n < limit && printable(image.bytes[p + n])) ++n;
        return n;
    }

    // Columns of the TEXT operand of `length` characters from `p`.
    std::size_t quoted_width(std::uint32_t p, std::uint32_t length) const {
        std::size_t width = 2 + length;
        for (std::uint32_t i = 0; i < length; ++i) width += image.bytes[p + i] == '\'' ? 1 : 0;
        return width;
    }

    void add(Unit unit, std::string& note) {
        unit.note = std::move(note);
        note.clear();
        unit.named = names.has(unit.address);
        units.push_back(std::move(unit));
    }

    // TEXT and BYTE lines for [p, end), which holds no name after its first byte.
    void plain_data(std::uint32_t p, std::uint32_t end, std::string& note) {
        while (p < end) {
            std::uint32_t run = printable_run(p, end, TEXT_PER_LINE);
            while (run > 0 && quoted_width(p, run) > OPERAND_WIDTH) --run;
            Unit unit;
            unit.address = static_cast<std::uint16_t>(p);
            if (run >= SHORTEST_TEXT) {
                unit.kind = UNIT_TEXT;
                unit.length = static_cast<std::uint16_t>(run);
            } else {
                std::uint32_t n = 1;
                std::size_t width = hex_byte(image.bytes[p]).size();
                while (n < BYTES_PER_LINE && p + n < end && printable_run(p + n, end, SHORTEST_TEXT) < SHORTEST_TEXT &&
                       width + 1 + hex_byte(image.bytes[p + n]).size() <= OPERAND_WIDTH) {
                    width += 1 + hex_byte(image.bytes[p + n]).size();
                    ++n;
                }
                unit.kind = UNIT_BYTES;
                unit.length = static_cast<std::uint16_t>(n);
            }
            p += unit.length;
            add(std::move(unit), note);
        }
    }

    // Why the flow that arrives at `p` finds no instruction there.
    std::string refused_note(std::uint32_t p) const {
        std::uint8_t bytes[4];
        std::size_t present = 0;
        while (present < 4 && image.has(p + present)) {
            bytes[present] = image.bytes[p + present];
            ++present;
        }
        DecodedInstruction ins = decode_instruction(bytes, present, static_cast<std::uint16_t>(p));
        if (ins.truncated) return "cut off where the image ends (the flow arrives here)";
        if (!ins.defined) return "undefined opcode (the flow arrives here)";
        return ins.text + " (runs into data; the flow arrives here)";
    }

    // Data from `from` to `end`; `note` goes on the first line.
    void data(std::uint32_t from, std::uint32_t end, std::string note) {
        std::uint32_t p = from;
        while (p < end) {
            std::uint32_t piece = p + 1;
            while (piece < end && !names.has(piece) && !vector_start[piece] && !trace.refused[piece]) ++piece;
            if (trace.refused[p] && note.empty()) note = refused_note(p);
            if (vector_start[p] && p + 2 <= piece) {
                Unit unit;
                unit.kind = UNIT_WORD;
                unit.address = static_cast<std::uint16_t>(p);
                unit.length = 2;
                unit.word = static_cast<std::uint16_t>(image.bytes[p] << 8 | image.bytes[p + 1]);
                add(std::move(unit), note);
                p += 2;
                continue;
            }
            plain_data(p, piece, note);
            p = piece;
        }
    }

    // The instruction traced at `pos`; returns the address after what it laid out.
    std::uint32_t instruction(std::uint32_t pos, std::uint32_t end) {
        auto available = static_cast<std::size_t>(std::min<std::uint32_t>(4, end - pos));
        DecodedInstruction ins = decode_instruction(&image.bytes[pos], available, static_cast<std::uint16_t>(pos));
        std::uint32_t after = pos + ins.length;
        for (std::uint32_t q = pos + 1; q < after; ++q) {
            if (trace.start[q]) {
                data(pos, q, ins.text + " (overlaps the instruction at " + hex_word(static_cast<std::uint16_t>(q)) + ")");
                return q;
            }
        }
        std::string reason = reason_for_bytes(image, ins);
        if (!reason.empty()) {
            data(pos, after, ins.text + " (" + reason + ")");
            return after;
        }
        for (std::uint32_t q = pos + 1; q < after; ++q) {
            if (!names.has(q)) continue;
            Unit equ;
            equ.kind = UNIT_EQU;
            equ.address = static_cast<std::uint16_t>(q);
            equ.offset = static_cast<std::uint8_t>(q - pos);
            equ.named = true;
            units.push_back(std::move(equ));
        }
        Unit unit;
        unit.kind = UNIT_INSTRUCTION;
        unit.address = static_cast<std::uint16_t>(pos);
        unit.length = ins.length;
        unit.ins = std::move(ins);
        std::string none;
        add(std::move(unit), none);
        return after;
    }

    void run(const ImageRun& run) {
        std::uint32_t pos = run.first;
        std::uint32_t end = run.first + run.length;
        while (pos < end) {
            if (trace.start[pos]) {
                pos = instruction(pos, end);
                continue;
            }
            std::uint32_t data_end = pos + 1;
            while (data_end < end && !trace.start[data_end]) ++data_end;
            data(pos, data_end, {});
            pos = data_end;
        }
    }
};

}  // namespace

std::string reason_for_bytes(const Image& image, const DecodedInstruction& ins) {
    if (!ins.defined) return ins.truncated ? "cut off" : "undefined opcode";
    for (int i = 0; i < ins.operand_count; ++i) {
        if (ins.operands[static_cast<std::size_t>(i)].kind != OPK_RELATIVE) continue;
        if (ins.target_wraps) return "target wraps around the address space";
        if (!image.has(ins.target)) return "target outside the image";
    }
    return {};
}

std::vector<Unit> lay_out(const Image& image, const Trace& trace, const AddressNames& names) {
    Layout layout{image, trace, names, {}, {}};
    for (const VectorUse& v : trace.vectors) layout.vector_start[v.address] = true;
    for (const ImageRun& run : image_runs(image)) layout.run(run);
    return layout.units;
}

}  // namespace tms7
