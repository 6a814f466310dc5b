// Standard input, output and error for the simulator, through POSIX calls so
// that input can be looked at without waiting.
#include "sim/host_io.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/diagnostics.h"

namespace tms7::sim {

namespace {

constexpr std::size_t OUTPUT_FLUSH_SIZE = 4096;
constexpr int IDLE_WAIT_MS = 10;

}  // namespace

StdioHost::StdioHost() : output_is_terminal_(isatty(STDOUT_FILENO) == 1) {}

StdioHost::~StdioHost() { flush(); }

// Reads what standard input has now (or within `timeout_ms`); false when
// nothing came.
bool StdioHost::fill_input(int timeout_ms) {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    int ready = poll(&fd, 1, timeout_ms);
    if (ready < 0) {
        if (errno == EINTR) return false;
        input_ended_ = true;
        return false;
    }
    if (ready == 0) return false;
    if ((fd.revents & POLLNVAL) != 0) {
        input_ended_ = true;
        return false;
    }
    char buffer[4096];
    ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return false;
    if (got <= 0) {
        input_ended_ = true;
        return false;
    }
    input_.assign(buffer, static_cast<std::size_t>(got));
    input_position_ = 0;
    return true;
}

ReceiveResult StdioHost::receive(std::uint8_t& byte, bool may_wait) {
    if (input_position_ >= input_.size()) {
        if (input_ended_) return ReceiveResult::ended;
        flush();  // a program waiting for input shows what it wrote first
        if (!fill_input(may_wait ? IDLE_WAIT_MS : 0)) {
            return input_ended_ ? ReceiveResult::ended : ReceiveResult::nothing_yet;
        }
    }
    byte = static_cast<std::uint8_t>(input_[input_position_++]);
    return ReceiveResult::byte;
}

bool StdioHost::transmit(std::uint8_t byte) {
    if (output_failed_) return false;
    output_ += static_cast<char>(byte);
    if (output_is_terminal_ || output_.size() >= OUTPUT_FLUSH_SIZE) return flush();
    return true;
}

bool StdioHost::flush() {
    std::size_t done = 0;
    while (!output_failed_ && done < output_.size()) {
        ssize_t wrote = ::write(STDOUT_FILENO, output_.data() + done, output_.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            output_failed_ = true;
            output_error_ = std::strerror(errno);
        } else {
            done += static_cast<std::size_t>(wrote);
        }
    }
    output_.clear();
    return !output_failed_;
}

void StdioHost::warning(std::string_view text) {
    flush();
    // The machine's warnings come labelled; the label is the printer's.
    constexpr std::string_view LABEL = "warning: ";
    Diagnostic d{Severity::warning, {}, std::string(text)};
    if (text.rfind(LABEL, 0) == 0) {
        d.text.erase(0, LABEL.size());
    } else {
        d.severity = Severity::report;
    }
    std::string line = format_diagnostic("tms7sim", d);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

bool FileTraceSink::open(const std::string& path, std::string& reason) {
    if (path.empty() || path == "-") {
        stream_ = path.empty() ? stderr : stdout;
        return true;
    }
    if (!file_.open(path, reason)) return false;
    file_.keep_on_interrupt();  // Ctrl-C is how an endless run ends: keep what it traced
    file_open_ = true;
    return true;
}

bool FileTraceSink::write(std::string_view text) {
    if (failed_) return false;
    if (file_open_) {
        failed_ = !file_.write(text);
    } else if (stream_ == nullptr) {
        failed_ = true;
    } else if (std::fwrite(text.data(), 1, text.size(), stream_) != text.size()) {
        failed_ = true;
        error_ = errno;
    }
    return !failed_;
}

bool FileTraceSink::close(std::string& reason) {
    if (file_open_) {
        file_open_ = false;
        // A failed trace leaves only its temporary behind, which close removes.
        if (!file_.close(reason)) failed_ = true;
        return !failed_;
    }
    if (stream_ == nullptr) return !failed_;
    if (std::fflush(stream_) != 0 && !failed_) {
        failed_ = true;
        error_ = errno;
    }
    stream_ = nullptr;
    if (failed_) reason = error_ != 0 ? std::strerror(error_) : "write error";
    return !failed_;
}

FileTraceSink::~FileTraceSink() {
    std::string reason;
    close(reason);
}

}  // namespace tms7::sim
