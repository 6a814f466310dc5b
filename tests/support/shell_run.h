// Runs a shell command in a folder and captures its exit code and both
// output streams.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/scratch_dir.h"

struct ShellRun {
    int exit_code = -1;
    std::string out, err;
};

// Runs `command` through the shell in `dir`, standard input from /dev/null
// unless the command redirects it. The streams are captured in a folder of
// their own, so `dir` (which may be part of the source tree) holds only what
// the command wrote.
inline ShellRun run_in_dir(const std::filesystem::path& dir, const std::string& command) {
    static const std::filesystem::path captures = scratch_dir("captured_streams");
    const std::filesystem::path out = captures / "stdout", err = captures / "stderr";
    std::string line = "cd '" + dir.string() + "' && { " + command + "\n} </dev/null >'" + out.string() + "' 2>'" +
                       err.string() + "'";
    int status = std::system(line.c_str());
    auto read = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    ShellRun run;
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = read(out);
    run.err = read(err);
    return run;
}
