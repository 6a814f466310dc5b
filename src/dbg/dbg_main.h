// The tms7dbg program: the simulator's options and the debugger's own, the
// image and its names loaded, then a session of commands read line by line
// from a reader the terminal program gives (line editing, a script, or
// standard input).
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tms7::dbg {

struct DbgIo {
    // The next command line without its end, or nothing at the end of input.
    // `prompt` is shown first when the reader is a terminal.
    std::function<std::optional<std::string>(const std::string& prompt)> read_line;
    // For --dap: the bytes of standard input that have come, waiting for
    // some when `wait` (else "" when none are there), or nothing at its end.
    std::function<std::optional<std::string>(bool wait)> read_bytes;
    // Where the session's output and the program's go.
    std::function<void(std::string_view)> write;
    std::function<void(std::string_view)> write_error;
    // True when commands come from a terminal (a prompt, no line numbers).
    bool interactive = false;
    // Whether line editing is built in (told by --help).
    bool line_editing = false;
    // Raised by Ctrl-C to stop a run.
    std::atomic<bool>* stop_flag = nullptr;
    // For a terminal: called with true before a command runs the program and
    // with false after it, so that keys typed meanwhile go to the serial port
    // as they are typed, and the keys typed since the last call.
    std::function<void(bool running)> run_mode;
    std::function<std::string()> poll_keys;
};

// The arguments after the program name; the exit code. `-x FILE` replaces
// io.read_line with the script's lines.
int tms7dbg_main(const std::vector<std::string>& args, DbgIo io);

}  // namespace tms7::dbg
