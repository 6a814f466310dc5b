// Traces: one line per instruction with the cycle count before it, its
// address, bytes and text as the disassembler writes it, then A, B, SP and
// the ST flags after it; one line per interrupt taken. When the program's
// names are known, a column after the address names it (LOOP+2), and the
// source line can close each instruction's line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "sim/cpu.h"
#include "sim/program_names.h"

namespace tms7::sim {

// Where trace lines go; write returns false when the output failed.
class TraceSink {
public:
    virtual ~TraceSink() = default;
    virtual bool write(std::string_view text) = 0;
};

class StringTraceSink : public TraceSink {
public:
    bool write(std::string_view text) override {
        text_ += text;
        return true;
    }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

class Tracer : public StepObserver {
public:
    explicit Tracer(TraceSink& sink) : sink_(sink) {}
    // Names addresses from `names` when it knows any; `source` adds the
    // source line (file:line and its text) to every instruction.
    void use_names(const ProgramNames* names, bool source);
    ~Tracer() override = default;
    void before_instruction(const Machine& m) override;
    void after_instruction(const Machine& m) override;
    void instruction_not_run(const Machine& m) override;
    void interrupt_taken(const Machine& m, int level, std::uint64_t cycle) override;
    // Writes what is buffered; false when the sink failed now or before.
    bool flush();
    bool failed() const override { return failed_; }

private:
    void append_state(const Machine& m);
    void append_name(std::uint16_t address);
    void append_source(std::uint16_t address);
    void maybe_flush();
    TraceSink& sink_;
    std::string buffer_;
    std::size_t line_start_ = 0;  // where the line of the instruction being run begins
    bool failed_ = false;
    const ProgramNames* names_ = nullptr;  // null: no name column
    bool source_ = false;
    std::uint16_t pc_ = 0;  // the address of the instruction being run
};

// The text of the instruction at `address` as the disassembler writes it,
// and its length, read without side effects.
std::string instruction_text(const Machine& m, std::uint16_t address, std::uint8_t& length);

}  // namespace tms7::sim
