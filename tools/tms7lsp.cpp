// tms7lsp: the language server of the toolchain, over standard input and output.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/tool_front.h"
#include "lsp/server.h"

namespace {

// Starts the language server on standard input and output and returns the code of serve_stdio. The
// option identifiers tie the table below to the loop in main that looks for the log file. Protocol
// bytes leave through one callback and log text through another, both handed to the server when it
// is built. The log therefore has to be chosen first, and it goes to standard error by default
// because standard output carries the protocol.
enum Option { STDIO = 1, LOG };

constexpr tms7::ToolOption LSP_OPTIONS[] = {
    {STDIO, "stdio", 0, tms7::OptionValue::none, {}, "speak the protocol over standard input and output (the default)"},
    {LOG, "log", 0, tms7::OptionValue::required, "FILE", "append the server's log to FILE (default: standard error)"},
};

constexpr tms7::ToolDescription LSP_TOOL = {
    .name = "tms7lsp",
    .synopsis = "[--stdio] [--log=FILE]",
    .about = "The Language Server Protocol server of the toolchain: an editor starts it and\n"
             "talks to it over standard input and output. It assembles the sources the editor\n"
             "has open with tms7asm's own assembler, in memory, and reports its errors.\n",
    .options = LSP_OPTIONS,
    .closing = "Exit code 0 after shutdown and exit, 1 when the editor ends it otherwise,\n"
               "2 for a usage error.\n",
    .letters = false,
    .separate_values = false,
};

}  // namespace

int main(int argc, char** argv) {
    tms7::ToolCommandLine line;
    std::string reason;
    if (!tms7::parse_tool_command_line(LSP_TOOL, std::vector<std::string>(argv + 1, argv + argc), line, reason)) {
        std::fputs(tms7::usage_error_text(LSP_TOOL.name, reason).c_str(), stderr);
        return 2;
    }
    if (line.help || line.version) {
        std::string text = line.help ? tms7::tool_usage(LSP_TOOL) : tms7::tool_version_line(LSP_TOOL);
        std::fputs(text.c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 2;
    }
    // The parser collects operands without refusing them, so they are turned away here, with the
    // first one named.
    if (!line.operands().empty()) {
        std::fputs(tms7::usage_error_text(LSP_TOOL.name, "no operands are taken: " + line.operands()[0]).c_str(), stderr);
        return 2;
    }
    std::FILE* log = stderr;
    for (const tms7::ToolArgument& argument : line.arguments) {
        // Entries without an option are skipped before the id is read; --stdio needs no action, as
        // it names the default.
        if (argument.option == nullptr || argument.option->id != LOG) continue;
        log = std::fopen(argument.value.c_str(), "a");
        if (log == nullptr) {
            std::fprintf(stderr, "tms7lsp: error: cannot open log file %s: %s\n", argument.value.c_str(),
                         std::strerror(errno));
            return 2;
        }
    }
    // A write to an editor that has gone away then fails with an error instead of killing the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    // Once set, this stays set, and later messages are dropped without another write.
    bool output_failed = false;
    auto out = [&](std::string_view bytes) {
        while (!bytes.empty() && !output_failed) {
            ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
            // A signal that arrives before any byte was written is no failure, so the same bytes
            // are tried again.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                output_failed = true;
                break;
            }
            // write may accept only part: after 4096 of 10000 bytes, the loop goes on with the
            // remaining 5904.
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    };
    auto write_log = [log](std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), log);
        // Flushed after each text so that the log is complete up to that point even if the process
        // is killed.
        std::fflush(log);
    };
    tms7::lsp::ServerOptions options;
    // getenv returns null for an unset variable, and the option then keeps its default.
    if (const char* inc = std::getenv("TMS7INC")) options.tms7inc = inc;
    tms7::lsp::Server server(options, out, write_log);
    int code = tms7::lsp::serve_stdio(server, STDIN_FILENO, STDOUT_FILENO);
    // Closed only after serving has ended, since write_log holds this pointer; standard error is
    // not ours to close.
    if (log != stderr) std::fclose(log);
    return code;
}
