// tms7lsp as an editor starts it: over pipes, with its exit codes.
#include <gtest/gtest.h>

#include <fstream>

#include "lsp/transport.h"
#include "support/scratch_dir.h"
#include "support/shell_run.h"

namespace {

std::string frame(const std::string& body) { return tms7::lsp::encode_frame(body); }

// Passes the input through a file in the scratch directory, opened as binary so that the CR LF
// pairs and raw bytes of the frames arrive unchanged. The temporary stream is closed at the end of
// its statement, before the shell opens the file.
ShellRun run_with_input(const std::string& name, const std::string& input, const std::string& options = "") {
    std::filesystem::path dir = scratch_dir(name);
    std::ofstream(dir / "input", std::ios::binary) << input;
    return run_in_dir(dir, std::string("'") + TMS7_LSP_PATH + "' " + options + " <input");
}

const std::string INIT = frame(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}})");
const std::string SHUTDOWN = frame(R"({"jsonrpc":"2.0","id":2,"method":"shutdown"})");
// A notification has no id, so no reply to it is due.
const std::string EXIT = frame(R"({"jsonrpc":"2.0","method":"exit"})");

}  // namespace

TEST(LspTool, ExitCodes) {
    struct Case {
        const char* name;
        std::string input;
        int code;
    };
    // The exit code is 0 only when a shutdown request came before exit; leaving without it, or
    // running out of input, gives 1. The garbage case needs its explicit length of 14 because its
    // first byte is NUL, and its blank line ends the bad header so that INIT starts a new frame.
    const Case cases[] = {
        {"clean", INIT + SHUTDOWN + EXIT, 0},
        {"no_shutdown", INIT + EXIT, 1},
        {"end_of_input", INIT, 1},
        {"truncated", INIT + "Content-Length: 100\r\n\r\n{\"jsonrpc\"", 1},
        {"garbage", std::string("\x00\xff garbage\r\n\r\n", 14) + INIT + SHUTDOWN + EXIT, 0},
    };
    for (const Case& c : cases) {
        ShellRun run = run_with_input(std::string("lsp_tool_") + c.name, c.input);
        EXPECT_EQ(run.exit_code, c.code) << c.name << "\n" << run.err;
        // Each input holds a whole INIT, so the initialize reply must be written even when the run
        // ends with code 1.
        EXPECT_NE(run.out.find("\"serverInfo\""), std::string::npos) << c.name;
    }
}

TEST(LspTool, LogFileAndCommandLine) {
    ShellRun run = run_with_input("lsp_tool_log", "Content-Length: x\r\n\r\n" + INIT + SHUTDOWN + EXIT, "--stdio --log=server.log");
    EXPECT_EQ(run.exit_code, 0);
    // Reaches the first run's directory through the parent of another scratch directory, without
    // calling scratch_dir a second time for lsp_tool_log.
    std::ifstream log(scratch_dir("lsp_tool_log_read").parent_path() / "lsp_tool_log" / "server.log");
    std::string text((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(text.find("malformed message header"), std::string::npos);
    // With a log file given, the report of the bad header goes there and standard error stays
    // empty.
    EXPECT_TRUE(run.err.empty());

    ShellRun help = run_in_dir(scratch_dir("lsp_tool_help"), std::string("'") + TMS7_LSP_PATH + "' --help");
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("--log=FILE"), std::string::npos);
    ShellRun version = run_in_dir(scratch_dir("lsp_tool_help"), std::string("'") + TMS7_LSP_PATH + "' --version");
    EXPECT_EQ(version.exit_code, 0);
    // Searching backwards from position 0 can match only there, so this is a test for a prefix.
    EXPECT_EQ(version.out.rfind("tms7lsp ", 0), 0u);
    ShellRun wrong = run_in_dir(scratch_dir("lsp_tool_help"), std::string("'") + TMS7_LSP_PATH + "' --stdoi");
    EXPECT_EQ(wrong.exit_code, 2);
    EXPECT_NE(wrong.err.find("did you mean --stdio?"), std::string::npos);
}
