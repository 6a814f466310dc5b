// tms7dbg: a debugger for TMS7000 images on the simulated machine. This file
// wires the terminal: line editing when built with libedit, plain lines
// otherwise, Ctrl-C to stop a running program, and the standard streams.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "dbg/dbg_main.h"

#ifdef TMS7_HAVE_LIBEDIT
#include <editline/readline.h>
#endif

namespace {

// Connects the debugger to the terminal by filling a DbgIo with callbacks and passing it to
// tms7dbg_main, whose result is the exit code unless the last flush of standard output fails.
// Commands come in through read_line, and raw bytes through read_bytes. On a terminal, run_mode
// switches to unbuffered keys, and keys_typed collects them only in that mode. The signal handler
// and the debugger share this flag, which read_line clears before each new command.
std::atomic<bool> stop_requested{false};

void stop_on_ctrl_c(int) { stop_requested.store(true); }

// While the program runs, the terminal hands each key over at once and
// leaves echoing to the program; Ctrl-C still interrupts.
termios saved_terminal{};
// True only while saved_terminal holds settings that must be put back, which makes repeated calls
// with the same argument harmless.
bool terminal_raw = false;

void terminal_running(bool running) {
    if (running && !terminal_raw) {
        if (tcgetattr(STDIN_FILENO, &saved_terminal) != 0) return;
        termios raw = saved_terminal;
        // ISIG is left set, which is why Ctrl-C still raises SIGINT.
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        // With both VMIN and VTIME zero, a read returns at once even when no key is waiting.
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) terminal_raw = true;
    } else if (!running && terminal_raw) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
        terminal_raw = false;
    }
}

std::string keys_typed() {
    // Outside raw mode the input belongs to the command reader, so nothing is taken from it here.
    if (!terminal_raw) return {};
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return {};
    char buffer[256];
    ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

std::optional<std::string> read_plain(const std::string& prompt, bool interactive) {
    if (interactive) {
        std::fputs(prompt.c_str(), stdout);
        std::fflush(stdout);
    }
    std::string line;
    int c = 0;
    bool any = false;
    while ((c = std::getchar()) != EOF) {
        any = true;
        if (c == '\n') return line;
        line += static_cast<char>(c);
    }
    // Input "abc" without a final newline yields "abc", and the next call yields nullopt; an empty
    // line is an empty string, not the end.
    if (!any) return std::nullopt;
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    struct sigaction action {};
    // The flags stay zero, without SA_RESTART, so Ctrl-C ends a blocked wait in read_bytes with
    // EINTR.
    action.sa_handler = stop_on_ctrl_c;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);

    tms7::dbg::DbgIo io;
    io.interactive = isatty(STDIN_FILENO) != 0;
    io.stop_flag = &stop_requested;
#ifdef TMS7_HAVE_LIBEDIT
    io.line_editing = true;
#endif
    io.write = [](std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    };
    io.write_error = [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); };
    io.read_line = [&io](const std::string& prompt) -> std::optional<std::string> {
        // A Ctrl-C left over from the previous command must not stop the next one.
        stop_requested.store(false);
#ifdef TMS7_HAVE_LIBEDIT
        if (io.interactive) {
            char* text = readline(prompt.c_str());
            if (text == nullptr) return std::nullopt;
            std::string line(text);
            // readline allocates the line with malloc, so it is freed once copied.
            std::free(text);
            if (!line.empty()) add_history(line.c_str());
            return line;
        }
#endif
        return read_plain(prompt, io.interactive);
    };
    io.read_bytes = [](bool wait) -> std::optional<std::string> {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        int ready = poll(&p, 1, wait ? -1 : 0);
        if (ready == 0) return std::string();
        // An empty string means nothing to read yet, also after a signal; nullopt means the input
        // has ended or failed.
        if (ready < 0) return errno == EINTR ? std::optional<std::string>(std::string()) : std::nullopt;
        char buffer[65536];
        ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) return std::string();
        if (n <= 0) return std::nullopt;
        return std::string(buffer, static_cast<std::size_t>(n));
    };
    if (io.interactive) {
        io.run_mode = terminal_running;
        io.poll_keys = keys_typed;
    }
    std::vector<std::string> args(argv + 1, argv + argc);
    int code = tms7::dbg::tms7dbg_main(args, io);
    // Restores the terminal if the debugger returned while a program still had it in raw mode;
    // otherwise this does nothing.
    terminal_running(false);
    if (std::fflush(stdout) != 0) return 2;
    return code;
}
