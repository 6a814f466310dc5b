// Source input: the line buffer, the main and include files of each pass, and
// opening any file of the program with a default extension.
#pragma once

#include <array>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "scanner/token.h"

namespace tms7 {

struct Assembler;

struct OpenFile {
    std::unique_ptr<TextInput> input;    // source files
    std::unique_ptr<Output> output;      // list and object files
    std::string name;                    // as opened, upper case
    std::string host_path;               // where the host found it (with --gnu-errors or --deps)
    bool is_console = false;
    std::uint32_t debug_file = 0xFFFFFFFFu;  // the run's number of the file (--debug-info)
    bool is_open() const { return input || output; }
};

// Lines typed for a source named CON: read once from the console and kept, so
// that the second pass reads the same text as the first. Each opening in the
// first pass starts at the end of what was typed so far; the second pass's
// openings replay the same starts in the same order.
struct ConsoleCapture {
    std::shared_ptr<std::vector<std::string>> lines = std::make_shared<std::vector<std::string>>();
    std::deque<std::size_t> second_pass_starts;
};

enum class FileMode { input, output };

// One attempt of open_file_with_default that failed, for the --gnu-errors
// line that says what was tried.
struct FailedOpen {
    std::string name;  // as opened, extension included
    int error = 0;
    FileMode mode = FileMode::input;
};

inline constexpr int MAX_FILE_LEVEL = 3;
inline constexpr int MAX_LINE_LENGTH = 254;

struct SourceState {
    TextBuffer source_line{};  // [1..line_length], then the end marker
    int line_length = 0;
    bool include_seen = false;
    std::array<std::array<OpenFile, MAX_FILE_LEVEL + 1>, 2> source_files;
    OpenFile list_file;
    OpenFile object_file;
    ConsoleCapture console_capture;
    std::string physical_line;  // the line as read, kept to save allocations
    std::string stored_line;  // the current file line as read, tabs unexpanded (--gnu-errors)
    std::vector<std::string> files_read;  // host paths of source and include files, in first-opening order (--deps)
    std::set<std::string> files_read_set;
    std::vector<FailedOpen> failed_opens;  // since the caller last cleared it
};

// Opens `file` on `name` (adding the default extension when the name has
// none); returns 0 or an errno-style code, writing "Could not open" when asked.
int open_file_with_default(Assembler& as, OpenFile& file, const std::string& name,
                           const char* default_extension, FileMode mode, bool report,
                           bool& is_console);
// The failed attempts as "tried NAME, NAME: REASON": each name once, with the
// reason unless the file was not found.
std::string describe_failed_opens(const std::vector<FailedOpen>& attempts);
// The name under which the file was opened.
const std::string& file_name_of(const OpenFile& file);
// A file name as the program shows it (lower case).
std::string display_name(const std::string& name);
// The base name: without directory, drive and extension.
std::string file_base_name(const std::string& name);

// Ends the run (FatalError) when a write to the output `file` failed.
void check_output(const OpenFile& file);
// The message of a failed write or close of `file`.
std::string write_failure_message(const OpenFile& file, int error);

void read_next_line(Assembler& as);
// The source is finished: the pass ends after the current line, and the
// module loop after the module's pass 2 (END, the end of the main source
// file, a failed include).
void end_source(Assembler& as);
void read_source_line(Assembler& as, OpenFile& file);

}  // namespace tms7
