// What the simulated machine needs from the world around it: a byte source
// and sink for the serial port, and a place for warnings. The tool gives the
// process's standard streams; tests give memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tms7::sim {

enum class ReceiveResult : std::uint8_t { byte, nothing_yet, ended };

class SimHost {
public:
    virtual ~SimHost() = default;
    // The next input byte if one is there now. `may_wait` says the machine has
    // nothing to do until input comes, so a short wait is welcome.
    virtual ReceiveResult receive(std::uint8_t& byte, bool may_wait) = 0;
    // Sends one byte out; false when it cannot be written.
    virtual bool transmit(std::uint8_t byte) = 0;
    // True once a write of the output failed, by transmit or by any other
    // call that writes out what is buffered.
    virtual bool output_failed() const = 0;
    virtual void warning(std::string_view text) = 0;
};

// A host in memory: input from a string, output and warnings collected; the
// output takes at most `output_room` bytes, the later ones fail.
class MemoryHost : public SimHost {
public:
    explicit MemoryHost(std::string input = {}) : input_(std::move(input)) {}
    ReceiveResult receive(std::uint8_t& byte, bool) override {
        if (position_ >= input_.size()) return ReceiveResult::ended;
        byte = static_cast<std::uint8_t>(input_[position_++]);
        return ReceiveResult::byte;
    }
    bool transmit(std::uint8_t byte) override {
        if (output.size() >= output_room) failed_ = true;
        if (failed_) return false;
        output += static_cast<char>(byte);
        return true;
    }
    bool output_failed() const override { return failed_; }
    void warning(std::string_view text) override {
        warnings += text;
        warnings += '\n';
    }
    std::string output;
    std::string warnings;
    std::size_t output_room = static_cast<std::size_t>(-1);

private:
    bool failed_ = false;
    std::string input_;
    std::size_t position_ = 0;
};

}  // namespace tms7::sim
