// Platform interfaces: console, files, clock and the command-line tail.
// The assembler reaches the operating system only through these, so a whole
// assembly can run in memory (see memory_platform.h) or on the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tms7 {

struct SourceFacts;

// A text file opened for reading, line by line.
class TextInput {
public:
    virtual ~TextInput() = default;
    // True when no further line can be read.
    virtual bool at_end() = 0;
    // Reads the next physical line (without its line end) into `line`, keeping at
    // most `limit` characters; the rest of a longer line is skipped. A CR before
    // the LF is no part of the line; a Ctrl-Z ends the file. Returns false and
    // sets `error` (an errno value) when the read failed.
    virtual bool read_line(std::string& line, std::size_t limit, int& error) = 0;
    // The same line as read_line, handed out as `view`: into the input's own
    // buffer when it holds the whole line (valid until the next read), else
    // into `line`. Saves copying every line once more.
    virtual bool read_line_view(std::string_view& view, std::string& line, std::size_t limit, int& error) {
        bool ok = read_line(line, limit, error);
        view = line;
        return ok;
    }
};

// A text or byte file opened for writing. Output is buffered.
class Output {
public:
    virtual ~Output() = default;
    virtual void write(std::string_view text) = 0;
    // One byte: the object writer's unit, so an implementation may take it faster.
    virtual void write_byte(std::uint8_t b) {
        char c = static_cast<char>(b);
        write(std::string_view(&c, 1));
    }
    // Stores `b` without a call when the implementation's buffer has room
    // (only while error() is 0); false when write_byte must take it.
    bool write_byte_in_room(std::uint8_t b) {
        if (room_ == room_end_) return false;
        *room_++ = static_cast<char>(b);
        return true;
    }
    // Where `n` bytes may be stored straight into the implementation's buffer,
    // to be taken with take_room(n); null when the room is smaller (write
    // must take them). Saves building a text elsewhere and copying it.
    char* room_for(std::size_t n) {
        return static_cast<std::size_t>(room_end_ - room_) >= n ? room_ : nullptr;
    }
    void take_room(std::size_t n) { room_ += n; }
    // The errno of the first failed write, 0 while all went well. Output is
    // buffered, so a failure shows once a buffer could not be written. Not
    // virtual: the object writer asks after every byte.
    int error() const { return failure_; }
    // Flushes and closes; false (with `error`) when any write or the close failed.
    virtual bool close(int& error) = 0;

protected:
    // Keeps the first failure; no byte goes into the room after one.
    void set_failure(int error) {
        if (failure_ == 0) failure_ = error;
        room_end_ = room_;
    }
    // The free part of the implementation's buffer, [room_, room_end_): empty
    // unless the implementation sets it.
    char* room_ = nullptr;
    char* room_end_ = nullptr;

private:
    int failure_ = 0;
};

class Console {
public:
    virtual ~Console() = default;
    virtual void write(std::string_view text) = 0;
    virtual void flush() = 0;
    // The errno of the first failed write, 0 while all went well.
    virtual int error() const { return 0; }
    // Reads one typed line without its line end; false at the end of input.
    virtual bool read_line(std::string& line) = 0;
    // Text for the error stream (standard error), apart from the console text.
    virtual void write_error(std::string_view text) = 0;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Each returns nullptr and sets `error` to a nonzero errno value on failure.
    virtual std::unique_ptr<TextInput> open_input(const std::string& name, int& error) = 0;
    virtual std::unique_ptr<Output> create_output(const std::string& name, int& error) = 0;
    // The path under which `name`, just opened or created, is found on this
    // file system (the name itself where names need no resolving).
    virtual std::string host_path_of(const std::string& name) { return name; }
    // Writes a small file whole; it appears under `name` only once complete.
    // False with the reason when it cannot be written.
    virtual bool write_whole_file(const std::string& name, std::string_view bytes, std::string& reason) = 0;
    // A file this run writes with write_whole_file at its end: from now on
    // it is refused as an input (EBUSY), like the files create_output made.
    virtual void reserve_output(const std::string& name) = 0;
};

struct DateTime {
    int seconds = 0, minutes = 0, hours = 0, day = 1, month = 1, year = 1980;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual DateTime now() = 0;
};

// Settings of one run that come from the `--` options and the environment.
// None of them changes a byte of the object file or the listing.
struct RunOptions {
    bool gnu_errors = false;                // each diagnostic also as FILE:LINE:COL on the error stream
    bool quiet = false;                     // banner and summaries on the console only after an error
    std::vector<std::string> include_dirs;  // where include files not found by their own name are sought
    std::string deps_file;                  // a make rule of the files read, written after the run
    bool never_prompt = false;              // a question that would be asked ends the run instead
    bool debug_info = false;                // a module debug file is written after the run
    std::string debug_file{};               // its name; empty: the object's with .d12
};

// One diagnostic of a run as a program embedding the assembler receives it:
// the place and text that --gnu-errors writes, without parsing the console.
struct AssemblerDiagnostic {
    enum class Kind : std::uint8_t {
        error,       // an error of a source line (code is its error code)
        file_error,  // a file that cannot be used, belonging to no line
        fatal,       // the condition that ended the run
    };
    Kind kind = Kind::error;
    int code = -1;     // the error code of a line's error, else -1
    int pass = 0;      // 0 pass 1, 1 pass 2 (an error reported in both passes comes twice)
    std::string file;  // the path the file was opened by, else its name as written; "" for none
    int line = 0;      // 1-based; 0 when the fault belongs to no line
    int column = 0;    // 1-based, a tab counting one; 0 when unknown
    std::string text;  // the message, as --gnu-errors writes it
    // For a line of a macro expansion (then file, line and column are those
    // of the outermost call): the macros being expanded, innermost first.
    std::vector<std::string> macros;
    // For each of `macros`: where the body line being expanded stands in
    // that macro's definition (the path its file was opened by, 1-based line).
    struct BodyLine {
        std::string file;
        int line = 0;
    };
    std::vector<BodyLine> macro_lines;
};

class DiagnosticSink {
public:
    virtual ~DiagnosticSink() = default;
    virtual void receive(const AssemblerDiagnostic& diagnostic) = 0;
};

// What one run of the assembler is given by its environment.
struct Platform {
    Console& console;
    FileSystem& files;
    Clock& clock;
    std::string command_tail;  // the arguments that are no `--` options, joined by single blanks
    RunOptions options{};
    DiagnosticSink* diagnostic_sink = nullptr;  // receives every diagnostic when set
    SourceFacts* facts = nullptr;               // filled with what the run learns of its sources when set
};

}  // namespace tms7
