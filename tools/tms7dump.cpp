// tms7dump: prints an object file one record per line and verifies it.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/diagnostics.h"
#include "common/printable.h"
#include "common/tool_front.h"
#include "object/object_dump.h"

namespace {

// Prints the decoded form of a single object file and returns the verdict of dump_object as the
// exit code. The description here drives argument parsing, help, version and usage errors alike.
// After parsing, main insists on exactly one operand, reads it whole, and sends the dump through
// write_out, whose failure overrides the verdict.
constexpr tms7::ToolDescription DUMP_TOOL = {
    .name = "tms7dump",
    .synopsis = "[OPTIONS] FILE.r12",
    .about = "Prints an object file of tms7asm one record per line (offset, tag, decoded\n"
             "fields) and checks the check word of every module. FILE - reads standard input.\n",
    .operands = "file names",
    .closing = "Exit code 0 for a well-formed object file, 2 for a damaged one or one that\n"
               "cannot be read.\n",
};

void error(const std::string& text) {
    std::string line = tms7::format_diagnostic("tms7dump", {tms7::Severity::error, {}, text});
    std::fwrite(line.data(), 1, line.size(), stderr);
}

// Writes `text` to standard output; false, after saying so, when it did not
// get there (a full disk, a closed pipe): that is a failure whatever the
// verdict inside the text.
bool write_out(const std::string& text) {
    // Cleared so that a failure which sets no errno is reported as "write failed" and not with the
    // text of an older error.
    errno = 0;
    bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    // The flush stands first in the condition so that it runs even after a short fwrite, and a
    // full fwrite alone may only have filled the buffer.
    written = std::fflush(stdout) == 0 && written;
    if (!written) error(std::string("cannot write standard output: ") + (errno != 0 ? std::strerror(errno) : "write failed"));
    return written;
}

}  // namespace

int main(int argc, char** argv) {
    tms7::ToolCommandLine line;
    std::string reason;
    if (!tms7::parse_tool_command_line(DUMP_TOOL, std::vector<std::string>(argv + 1, argv + argc), line, reason)) {
        std::fputs(tms7::usage_error_text(DUMP_TOOL.name, reason).c_str(), stderr);
        return 2;
    }
    if (line.help || line.version) {
        return write_out(line.help ? tms7::tool_usage(DUMP_TOOL) : tms7::tool_version_line(DUMP_TOOL)) ? 0 : 2;
    }
    std::vector<std::string> files = line.operands();
    if (files.size() != 1) {
        // Only the first two names are quoted: for a.r12 b.r12 c.r12 the message mentions a.r12
        // and b.r12.
        std::string problem = files.empty() ? "no object file given"
                                            : "one object file at a time: " + files[0] + " and " + files[1];
        std::fputs(tms7::usage_error_text(DUMP_TOOL.name, problem).c_str(), stderr);
        return 2;
    }
    std::string bytes;
    if (!tms7::read_whole_file(files[0], bytes, reason)) {
        error("cannot read " + tms7::printable_name(files[0]) + ": " + reason);
        return 2;
    }
    std::string text;
    int code = tms7::dump_object(bytes, text);
    // The text is written whatever the code is, so a damaged file still shows what dump_object
    // produced for it.
    return write_out(text) ? code : 2;
}
