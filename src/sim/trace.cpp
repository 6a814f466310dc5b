// Trace lines.
#include "sim/trace.h"

#include "isa/decode.h"
#include "sim/bus.h"
#include "sim/sim_text.h"

namespace tms7::sim {

namespace {

// Builds trace text in one buffer and hands it to the sink in blocks of at least 65536 bytes, with
// a last flush for the rest. An instruction's line is made in two halves: before_instruction
// writes the cycle, address, bytes and text, and after_instruction adds the resulting registers
// and the source. pc_ and line_start_ link the halves, and instruction_not_run uses the latter to
// take an unfinished line back. Interrupts get a whole line at once.
constexpr std::size_t FLUSH_SIZE = 1 << 16;
constexpr std::size_t BYTES_WIDTH = 13;  // "88 12 34 05  "
constexpr std::size_t TEXT_WIDTH = 24;

// Text wider than the column is kept whole and pushes the rest of the line to the right.
void append_padded(std::string& out, std::string_view text, std::size_t width) {
    out += text;
    if (text.size() < width) out.append(width - text.size(), ' ');
}

void append_cycles(std::string& out, std::uint64_t cycles) {
    std::string digits = std::to_string(cycles);
    if (digits.size() < 10) out.append(10 - digits.size(), ' ');
    out += digits;
    out += "  ";
}

}  // namespace

// Peeks four bytes whatever the instruction's length, and the address wraps at 16 bits: from FFFEH
// they come from FFFEH, FFFFH, 0000H and 0001H.
std::string instruction_text(const Machine& m, std::uint16_t address, std::uint8_t& length) {
    std::uint8_t bytes[4];
    for (unsigned i = 0; i < 4; ++i) bytes[i] = bus_peek(m, static_cast<std::uint16_t>(address + i));
    DecodedInstruction decoded = decode_instruction(bytes, 4, address);
    length = decoded.length;
    return decoded.text;
}

// Afterwards a non-null names_ means the names are usable, and source_ implies names_, so
// append_source needs no null test of its own.
void Tracer::use_names(const ProgramNames* names, bool source) {
    names_ = names != nullptr && names->known() ? names : nullptr;
    source_ = names_ != nullptr && source;
}

// An address without a name still fills the column with blanks, which keeps the later columns
// aligned.
void Tracer::append_name(std::uint16_t address) {
    if (names_ == nullptr) return;
    append_padded(buffer_, names_->address_name(address), names_->name_width());
    buffer_ += "  ";
}

// Placed last on the line because its width varies. If the source file cannot be read, the file
// and line number still appear alone.
void Tracer::append_source(std::uint16_t address) {
    if (!source_) return;
    std::string place = names_->line_place(address);
    if (place.empty()) return;
    buffer_ += "  ";
    buffer_ += place;
    if (auto text = names_->source_text(address)) {
        buffer_ += "  ";
        buffer_ += *text;
    }
}

void Tracer::before_instruction(const Machine& m) {
    std::uint16_t pc = m.cpu.pc;
    pc_ = pc;
    std::uint8_t length = 1;
    std::string text = instruction_text(m, pc, length);
    // Noted before anything is appended. It stays valid until the line is finished or dropped only
    // if the buffer is not flushed in between.
    line_start_ = buffer_.size();
    append_cycles(buffer_, m.cpu.cycles);
    append_hex(buffer_, pc, 4);
    buffer_ += "  ";
    append_name(pc);
    std::string bytes;
    for (unsigned i = 0; i < length && i < 4; ++i) {
        append_hex(bytes, bus_peek(m, static_cast<std::uint16_t>(pc + i)), 2);
        bytes += ' ';
    }
    append_padded(buffer_, bytes, BYTES_WIDTH);
    append_padded(buffer_, text, TEXT_WIDTH);
    buffer_ += ' ';
}

void Tracer::append_state(const Machine& m) {
    buffer_ += "A=";
    append_hex(buffer_, static_cast<std::uint8_t>(m.memory[0]), 2);
    buffer_ += " B=";
    append_hex(buffer_, static_cast<std::uint8_t>(m.memory[1]), 2);
    buffer_ += " SP=";
    append_hex(buffer_, m.cpu.sp, 2);
    buffer_ += " ST=";
    std::uint8_t st = m.cpu.st;
    buffer_ += (st & ST_C) ? 'C' : '-';
    buffer_ += (st & ST_N) ? 'N' : '-';
    buffer_ += (st & ST_Z) ? 'Z' : '-';
    buffer_ += (st & ST_I) ? 'I' : '-';
}

// Uses the address saved by before_instruction, since PC has moved on by now.
void Tracer::after_instruction(const Machine& m) {
    append_state(m);
    append_source(pc_);
    buffer_ += '\n';
    maybe_flush();
}

// The run stopped before the instruction: its line goes.
void Tracer::instruction_not_run(const Machine&) { buffer_.resize(line_start_); }

// The level is written as one digit, so it must lie in 0-9. PC already holds the handler's address
// here, and the name column names the handler.
void Tracer::interrupt_taken(const Machine& m, int level, std::uint64_t cycle) {
    append_cycles(buffer_, cycle);
    buffer_ += "INT";
    buffer_ += static_cast<char>('0' + level);
    buffer_ += "  ";
    append_name(m.cpu.pc);
    buffer_ += "vector ";
    append_hex(buffer_, interrupt_vector(level), 4);
    buffer_ += " to ";
    append_hex(buffer_, m.cpu.pc, 4);
    // "INTn  vector VVVV to PPPP" is 25 characters; the state lines up with
    // that of the instruction lines ("PPPP  " + bytes + text + " ").
    buffer_.append(6 + BYTES_WIDTH + TEXT_WIDTH + 1 - 25, ' ');
    append_state(m);
    buffer_ += '\n';
    maybe_flush();
}

// Called only after a complete line, so a half-built line is not sent to the sink from here.
void Tracer::maybe_flush() {
    if (buffer_.size() >= FLUSH_SIZE) flush();
}

// A failure is permanent: later text is discarded without another write, and each later call
// returns false. The buffer is emptied either way, so it does not keep growing after a failure.
bool Tracer::flush() {
    if (!failed_ && !buffer_.empty() && !sink_.write(buffer_)) failed_ = true;
    buffer_.clear();
    return !failed_;
}

}  // namespace tms7::sim
