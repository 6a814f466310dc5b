/*
 * Delivers source lines one at a time to the running pass and opens the program's files.
 * read_next_line is the entry: it takes a line from the active macro expansion or from the current
 * file, follows include lines itself, and stores body lines of a macro being defined during the
 * first pass. The open files form a stack per pass, indexed by file_level, which open_include
 * pushes and read_file_line pops at the end of an include file. Names are opened through
 * open_file_with_default, which puts console and null devices behind the same interfaces as disk
 * files. Once source_ended is set by a file read or a failed include, read_next_line returns
 * without a new line.
 */
#include "source/source_files.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "assembler.h"
#include "common/byte_scan.h"
#include "listing/diagnostics.h"
#include "listing/formatted_field.h"
#include "listing/listing.h"
#include "platform/buffer_input.h"
#include "scanner/scanner.h"
#include "source/conditional.h"
#include "source/host_files.h"
#include "source/macros.h"

namespace tms7 {

namespace {

// Lines typed for a source named CON are read once from the console and kept,
// so that the second pass reads the same text the first pass did.
class ConsoleInput : public TextInput {
public:
    // The list of lines is shared by all console inputs; start is the index of the first line this
    // one delivers.
    ConsoleInput(Console& console, std::shared_ptr<std::vector<std::string>> lines, std::size_t start)
        : console_(console), lines_(std::move(lines)), next_(start) {}
    bool at_end() override {
        // Lines already kept are replayed without touching the console. Only past the last of them
        // does the test wait for a new line, which it keeps for read_line to deliver.
        if (next_ < lines_->size()) return false;
        if (ended_) return true;
        std::string line;
        // A line starting with Ctrl-Z (0x1A) ends the input, as does a failed read, and is not
        // kept.
        if (!console_.read_line(line) || (!line.empty() && line[0] == '\x1A')) {
            ended_ = true;
            return true;
        }
        lines_->push_back(line);
        return false;
    }
    bool read_line(std::string& line, std::size_t limit, int& error) override {
        error = 0;
        line.clear();
        if (at_end()) return true;
        // The limit cuts only the copy handed out; the kept line stays whole for a replay.
        line = (*lines_)[next_++].substr(0, limit);
        return true;
    }

private:
    Console& console_;
    std::shared_ptr<std::vector<std::string>> lines_;
    std::size_t next_;
    bool ended_ = false;
};

class ConsoleOutput : public Output {
public:
    explicit ConsoleOutput(Console& console) : console_(console) {}
    void write(std::string_view text) override {
        console_.write(text);
        // write returns nothing, so the console's error is copied into this output's own state,
        // where check_output finds it.
        if (console_.error() != 0) set_failure(console_.error());
    }
    bool close(int& error) override {
        // Flushing comes before the test so that an error raised by the flush is reported by this
        // close.
        console_.flush();
        if (console_.error() != 0) set_failure(console_.error());
        error = this->error();
        return error == 0;
    }

private:
    Console& console_;
};

class NullOutput : public Output {
public:
    void write(std::string_view) override {}
    bool close(int& error) override {
        error = 0;
        return true;
    }
};

std::string ascii_lower_string(std::string text) {
    for (char& c : text) c = static_cast<char>(ascii_lower(static_cast<std::uint8_t>(c)));
    return text;
}

std::string ascii_upper_string(std::string text) {
    for (char& c : text) c = static_cast<char>(ascii_upper(static_cast<std::uint8_t>(c)));
    return text;
}

// The colon counts as well, so a drive prefix is split off like a directory.
bool is_path_delimiter(char c) { return c == '/' || c == ':' || c == '\\'; }

}  // namespace

std::string display_name(const std::string& name) { return ascii_lower_string(name); }

std::string file_base_name(const std::string& name) {
    // Only the first 63 characters count, and a blank ends the name earlier. In C:\SRC\PROG.ASM
    // the last dot is at index 11 and the last delimiter before it at 6, which leaves PROG.
    std::size_t limit = name.size() < 63 ? name.size() : 63;
    std::size_t end = name.find(' ');
    if (end == std::string::npos || end > limit) end = limit;
    std::size_t base_end = end;
    for (std::size_t i = end; i > 0; --i) {
        if (name[i - 1] == '.') { base_end = i - 1; break; }
    }
    std::size_t start = 0;
    for (std::size_t i = 0; i < base_end; ++i) {
        if (is_path_delimiter(name[i])) start = i + 1;
    }
    return name.substr(start, base_end - start);
}

int open_file_with_default(Assembler& as, OpenFile& file, const std::string& name,
                           const char* default_extension, FileMode mode, bool report,
                           bool& is_console) {
    bool add_extension = true;
    // Searches backwards and stops at a path delimiter, so a dot in a directory name does not
    // count as an extension. A name that ends in a dot gets none added.
    for (std::size_t i = name.size(); i > 0; --i) {
        char c = name[i - 1];
        if (c == '.') { add_extension = false; break; }
        if (is_path_delimiter(c)) break;
    }
    std::string upper = ascii_upper_string(name);
    // The name is compared before the extension is added, so CON means the console but CON.ASM is
    // an ordinary file. NUL is the null device with any extension.
    is_console = upper == "CON" || upper == "CON:";
    bool is_null = upper == "NUL" || upper == "NUL:" || upper.rfind("NUL.", 0) == 0;
    std::string full = name;
    if (add_extension) full += std::string(".") + ascii_lower_string(default_extension);

    // Assigning a fresh OpenFile releases whatever the slot held before.
    file = OpenFile{};
    file.name = full;
    file.is_console = is_console;
    int error = 0;
    Platform& p = as.platform;
    if (is_console) {
        if (mode == FileMode::output) {
            file.output = std::make_unique<ConsoleOutput>(p.console);
        } else {
            ConsoleCapture& capture = as.source.console_capture;
            std::size_t start = capture.lines->size();
            // The pass is told from the slot: a file in row 1 of source_files is being opened by
            // the second pass.
            bool second_pass = &file >= &as.source.source_files[1][0] &&
                               &file <= &as.source.source_files[1][MAX_FILE_LEVEL];
            if (second_pass && !capture.second_pass_starts.empty()) {
                // Replays the first pass's openings in order. If 5 lines were typed after the
                // first opening and before the next, the queue holds 0 and 5, and the second pass
                // starts its two inputs at those lines.
                start = capture.second_pass_starts.front();
                capture.second_pass_starts.pop_front();
            } else if (!second_pass) {
                capture.second_pass_starts.push_back(start);
            }
            file.input = std::make_unique<ConsoleInput>(p.console, capture.lines, start);
        }
    } else if (is_null) {
        if (mode == FileMode::output) file.output = std::make_unique<NullOutput>();
        else file.input = std::make_unique<BufferInput>(std::string());  // always at its end
    } else if (mode == FileMode::output) {
        file.output = p.files.create_output(full, error);
    } else {
        file.input = p.files.open_input(full, error);
    }
    if (!file.is_open()) {
        // Callers take 0 as success, so a failed open without a code must still return something
        // else.
        if (error == 0) error = EIO;
        // Recorded even when report is false, so that a caller trying several names can describe
        // all attempts afterwards.
        as.source.failed_opens.push_back({full, error, mode});
        if (report) {
            release_console_text(as);  // what --quiet held back comes first, as without it
            p.console.write("Could not open \"" + display_name(full) + "\"   code: " +
                            std::to_string(error) + "\n");
        }
        file = OpenFile{};
        return error;
    }
    if (!is_console && !is_null) note_opened_file(as, file, mode);
    return 0;
}

std::string describe_failed_opens(const std::vector<FailedOpen>& attempts) {
    std::string text = "tried";
    std::set<std::string> named;
    for (const FailedOpen& attempt : attempts) {
        // A name tried twice is shown once, with the reason of its first attempt.
        if (!named.insert(attempt.name).second) continue;
        // The name is already in the set here, so size 1 means the first one shown. Two files that
        // were not found give "tried A.INC, B.INC".
        text += named.size() == 1 ? " " : ", ";
        text += attempt.name;
        if (attempt.error == ENOENT) continue;
        if (attempt.error == EBUSY) {
            text += attempt.mode == FileMode::input ? ": a file this run writes" : ": a file this run reads or writes";
        } else {
            text += std::string(": ") + std::strerror(attempt.error);
        }
    }
    return text;
}

const std::string& file_name_of(const OpenFile& file) { return file.name; }

std::string write_failure_message(const OpenFile& file, int error) {
    return "Could not write \"" + display_name(file.name) + "\"   code: " + std::to_string(error);
}

void check_output(const OpenFile& file) {
    // An entry without an output counts as having no error.
    int error = file.output ? file.output->error() : 0;
    if (error != 0) throw FatalError(write_failure_message(file, error));
}

void read_source_line(Assembler& as, OpenFile& file) {
    std::string_view line;
    int error = 0;
    if (!file.input->read_line_view(line, as.source.physical_line, 255, error)) {
        throw FatalError("Could not read \"" + display_name(file.name) + "\"   code: " + std::to_string(error));
    }
    SourceState& s = as.source;
    // The line goes into the buffer as it is, unless it holds a tab or a NUL.
    // (read_line_view keeps at most 255 characters.)
    std::size_t kept = line.size() < 255 ? line.size() : 255;
    // source_line counts from 1. The copy is made in any case, and a line with tabs is written
    // again from the view below.
    bool special = byte_scan::copy_and_find_either(&s.source_line[1], line.data(), kept, '\t', '\0');
    if (special && line.find('\0') != std::string_view::npos) {
        throw FatalError("\"" + display_name(file.name) + "\" is not a text file (NUL byte in line " +
                         std::to_string(as.pass().file_line_number) + ")");
    }
    // Taken before tabs are expanded, so it keeps the text as it stands in the file.
    if (as.platform.options.gnu_errors || as.debug.places) s.stored_line = line;
    int column = static_cast<int>(kept);
    if (special) {
        // Tabs: the line again, each tab expanded to the next multiple of 8.
        column = 0;
        auto store = [&](std::uint8_t c) {
            if (column < 255) s.source_line[++column] = c;
        };
        for (char ch : line) {
            auto c = static_cast<std::uint8_t>(ch);
            if (c == '\t') {
                // column is the number of characters stored so far. For "AB", a tab and "C" it is
                // 2 at the tab, so 6 blanks follow and C lands in column 9.
                for (int n = 8 - column % 8; n > 0; --n) store(' ');
            } else {
                store(c);
            }
        }
    }
    // The reader and the tab expansion both stop at 255, one more than a line may hold, so
    // reaching 255 shows that the line was too long. It is cut to 254, and the end marker replaces
    // the last character.
    bool too_long = column == 255;
    if (too_long) column = MAX_LINE_LENGTH;
    s.line_length = column;
    s.source_line[column + 1] = END_OF_LINE;
    if (too_long) report_error(as, 0, ERR_LINE_TOO_LONG);
}

namespace {

// The length of an include line's file name: up to the first blank or
// control character, at most 58 characters.
int include_name_length(const SourceState& s) {
    // The name starts at source_line[2], behind the "$", hence the offset of 2.
    int length = 0;
    while (length < 58 && length + 2 <= s.line_length && s.source_line[length + 2] > 32) length += 1;
    return length;
}

// Follows an include line; returns false when the source ended.
bool open_include(Assembler& as) {
    PassState& ps = as.pass();
    SourceState& s = as.source;
    // The main file is level 0, so three include files can be open below it.
    if (ps.file_level >= MAX_FILE_LEVEL) {
        if (as.facts_record.out) facts_include(as, 2, include_name_length(s), false);
        report_error(as, as.driver.pass_index, ERR_FILE_NESTING);
        end_source(as);
        return false;
    }
    ps.saved_file_line[ps.file_level] = ps.file_line_number;
    // The level goes up before the open because it selects the slot to open into; a failure below
    // takes it down again.
    ps.file_level = static_cast<std::int16_t>(ps.file_level + 1);
    std::string name(reinterpret_cast<const char*>(&s.source_line[2]), static_cast<std::size_t>(include_name_length(s)));
    // Starts as a failure, so that an include line without a name takes the error path without
    // trying to open anything.
    int error = 1;
    OpenFile& file = s.source_files[as.driver.pass_index][ps.file_level];
    // Cleared here so that the error detail lists only this include's attempts.
    s.failed_opens.clear();
    if (!name.empty()) error = open_include_file(as, file, name);
    if (error != 0) {
        ps.file_level = static_cast<std::int16_t>(ps.file_level - 1);
        if (as.facts_record.out) facts_include(as, 2, static_cast<int>(name.size()), false);
        std::string detail = name.empty() ? "include line names no file"
                                          : "cannot open include file (" + describe_failed_opens(s.failed_opens) + ")";
        report_error_with_detail(as, as.driver.pass_index, ERR_NO_SUCH_FILE, detail);
        end_source(as);
        return false;
    }
    // Only the line number within the file restarts; line_number goes on counting across files.
    ps.file_line_number = 0;
    s.include_seen = true;
    if (as.debug.places) note_debug_file(as, file, name);
    if (as.debug.enabled && as.driver.pass_index == 1) record_include(as);
    if (as.facts_record.out) facts_include(as, 2, static_cast<int>(name.size()), true);
    return true;
}

// Reads the next line from the running pass's current file; false when
// nothing was obtained (an include file ended, or the source ended).
bool read_file_line(Assembler& as) {
    PassState& ps = as.pass();
    OpenFile& file = as.source.source_files[as.driver.pass_index][ps.file_level];
    if (!file.input->at_end()) {
        // Both counters move before the read, so an error raised while reading names this line.
        ps.file_line_number += 1;
        ps.line_number += 1;
        read_source_line(as, file);
        return true;
    }
    // The main file ran out before the source was ended, which is reported as a missing END.
    if (ps.file_level == 0) {
        resume_assembling(as);
        end_source(as);
        report_error(as, 0, ERR_MISSING_END);
        return false;
    }
    file = OpenFile{};
    ps.file_level = static_cast<std::int16_t>(ps.file_level - 1);
    ps.file_line_number = ps.saved_file_line[ps.file_level];
    return false;
}

}  // namespace

void end_source(Assembler& as) { as.driver.source_ended = true; }

void read_next_line(Assembler& as) {
    DriverState& d = as.driver;
    for (;;) {
        bool obtained = false;
        as.token.line_position = 1;
        as.token.token_length = 0;
        if (d.expanding_macro) {
            obtained = next_macro_line(as);
            // The call just ended, so the loop looks again for where lines now come from: the
            // caller's body or the file.
            if (!obtained) continue;
        } else {
            obtained = read_file_line(as);
            if (d.source_ended) return;
            if (!obtained) continue;
        }
        as.token.line_position = 1;
        // Include lines are handled here and not handed to the caller or stored in a macro body.
        // An include inside a definition is followed at once, and the lines of its file go into
        // the body instead.
        if (as.source.source_line[1] == '$' && as.source.line_length >= 1) {
            format_copy_rest(as);
            list_line(as);
            as.listing.formatted_length = 0;
            // In text that is not being assembled, the include line is listed but its file is not
            // opened.
            if (!d.assembling) continue;
            if (!open_include(as)) return;
            continue;
        }
        // Stored before the caller has looked at the line, so the line that closes the definition
        // goes in too; end_macro_definition removes it.
        if (d.pass_index == 0 && d.defining_macro) append_to_macro_store(as);
        return;
    }
}

}  // namespace tms7
