// The command line, the prompts and the option letters: obtains and opens the
// source, list and object files and sets the listing switches.
#include <string>

#include "assembler.h"
#include "driver/driver.h"
#include "listing/diagnostics.h"
#include "scanner/scanner.h"
#include "source/source_files.h"

namespace tms7 {

namespace {

constexpr std::size_t INPUT_LIMIT = 255;
// A name of 58 characters is accepted and one of 59 is refused, whereas an input line over
// INPUT_LIMIT is cut without a message.
constexpr std::size_t NAME_LIMIT = 58;
constexpr std::size_t OPTIONS_LIMIT = 58;

enum class FileKind { source, list, object };

// The current input line: the command-line tail first, typed lines afterwards.
struct InputLine {
    std::string input_text;
    std::size_t input_position = 1;  // 1-based
    int input_lines_read = 0;
    bool no_prompt = false;
    bool last_answer_failed = false;  // the last name could not be opened or was too long

    bool more_input() const { return input_position <= input_text.size(); }
    // Gives the upper-case form, so option letters may be typed in either case; names are
    // collected with current_raw_char to keep their case. Past the end both give a blank, so a
    // loop that skips blanks must also test more_input or it would not stop.
    char current_input_char() const {
        if (!more_input()) return ' ';
        return static_cast<char>(ascii_upper(static_cast<std::uint8_t>(input_text[input_position - 1])));
    }
    char current_raw_char() const { return more_input() ? input_text[input_position - 1] : ' '; }
    void advance_input() { input_position += 1; }
    // One past the last character makes more_input false, so the next reader has to ask for a new
    // line if prompts are allowed.
    void discard_rest() { input_position = input_text.size() + 1; }
};

// Reads the next input line; `asked_for` names what the question is about
// (the first line, the command-line tail, answers none).
void next_input_line(Assembler& as, InputLine& in, const char* asked_for) {
    if (in.input_lines_read == 0) {
        in.input_text = as.platform.command_tail;
    } else {
        // The prompt has no line end, so it is flushed before the program waits for the answer.
        as.platform.console.flush();
        if (!as.platform.console.read_line(in.input_text)) {
            as.platform.console.write("\n");
            throw FatalError("End of input while waiting for an answer (" + std::string(asked_for) + ")");
        }
    }
    if (in.input_text.size() > INPUT_LIMIT) in.input_text.resize(INPUT_LIMIT);
    in.input_position = 1;
    in.input_lines_read += 1;
}

// The extension here is shown in the prompt; the one used for opening is chosen in open_by_kind,
// so the two must be kept in step.
struct FileRequest {
    const char* prompt;
    FileKind kind;
    const char* extension;
};

const char* kind_name(FileKind kind) {
    switch (kind) {
    case FileKind::source: return "source file";
    case FileKind::list: return "list file";
    case FileKind::object: return "object file";
    }
    return "file";
}

// With --no-prompt, a question that would be asked ends the run instead;
// `fault` says why it would be asked.
void refuse_question(Assembler& as, const std::string& fault) {
    if (as.platform.options.never_prompt) throw FatalError(fault + ", and --no-prompt forbids asking");
}

// Three outcomes: a nonzero error means try again, a zero error with name_given means the file is
// open, and a zero error without it means that no name was given and no default exists.
struct FileResult {
    bool name_given = false;
    int error = 0;
};

// Opens the file of the given kind. failed_opens is cleared first, so that the message at the end
// describes the attempts of this call and not those of an earlier name.
FileResult open_by_kind(Assembler& as, FileKind kind, const std::string& name) {
    FileResult r{true, 0};
    bool is_console = false;
    SourceState& s = as.source;
    s.failed_opens.clear();
    switch (kind) {
    case FileKind::source: {
        const char* ext = "zsx";
        r.error = open_file_with_default(as, s.source_files[0][0], name, ext, FileMode::input, false, is_console);
        // The second default extension is tried after the first has failed. `ext` keeps the one
        // that worked, so the second handle below is opened with the same extension as the first.
        if (r.error != 0) {
            ext = "s12";
            r.error = open_file_with_default(as, s.source_files[0][0], name, ext, FileMode::input, true, is_console);
        }
        if (r.error == 0) {
            // The source is opened twice, in source_files[0] and source_files[1], and both must
            // succeed before the name is noted for the debug file.
            r.error = open_file_with_default(as, s.source_files[1][0], name, ext, FileMode::input, true, is_console);
        }
        if (r.error == 0) {
            note_debug_file(as, s.source_files[0][0], name);
            note_debug_file(as, s.source_files[1][0], name);
        }
        break;
    }
    case FileKind::list:
        r.error = open_file_with_default(as, s.list_file, name, "lst", FileMode::output, true, is_console);
        // Tested together with the error, so a failed open leaves the flag false.
        as.listing.list_to_console = r.error == 0 && is_console;
        break;
    case FileKind::object:
        r.error = open_file_with_default(as, s.object_file, name, "r12", FileMode::output, true, is_console);
        break;
    }
    if (r.error != 0) {
        report_file_error(as, name, std::string("cannot open ") + kind_name(kind) + " (" +
                                        describe_failed_opens(s.failed_opens) + ")");
    }
    return r;
}

// Reads one field from the current line, asks for a new line if this one is used up and prompts
// are allowed, and opens the file. The caller repeats the call while an error is returned.
FileResult get_file(Assembler& as, InputLine& in, const FileRequest& request) {
    std::string name;
    // The source must be open by now, because the object file's default is its base name. Source
    // and list start with an empty name.
    if (request.kind == FileKind::object) name = file_base_name(file_name_of(as.source.source_files[0][0]));
    // Skips the comma on which the previous field stopped. In "a,,b" the list file's call skips
    // the first comma and stops at the second with nothing taken, and the object file's call then
    // reads "b".
    if (in.current_input_char() == ',') in.advance_input();
    if (!in.no_prompt && !in.more_input()) {
        // The trailing blanks of the prompt are removed, so that the default name and extension
        // follow the bracket directly.
        std::string prompt = request.prompt;
        while (!prompt.empty() && prompt.back() == ' ') prompt.pop_back();
        prompt += display_name(name) + "." + request.extension;
        if (request.kind == FileKind::source) prompt += "/.s12";
        prompt += "]=";
        std::string what = kind_name(request.kind);
        // Stands before the write, so that with --no-prompt the run ends without showing a
        // question.
        refuse_question(as, in.last_answer_failed ? "no usable " + what : "no " + what + " given");
        as.platform.console.write(prompt);
        next_input_line(as, in, kind_name(request.kind));
    }
    while (in.more_input() && in.current_input_char() == ' ') in.advance_input();
    std::string typed;
    std::size_t taken = 0;
    // `typed` stops growing at NAME_LIMIT while `taken` goes on counting. The whole field is thus
    // consumed and its excess length is still known below.
    while (in.more_input() && in.current_input_char() != ' ' && in.current_input_char() != ',') {
        if (typed.size() < NAME_LIMIT) typed += in.current_raw_char();
        taken += 1;
        in.advance_input();
    }
    // An empty answer keeps the default name.
    if (taken > 0) name = typed;
    FileResult r;
    in.last_answer_failed = taken > NAME_LIMIT;
    if (taken > NAME_LIMIT) {
        release_console_text(as);
        as.platform.console.write("Too long parameter\n");
        r.error = 1;
        return r;
    }
    if (name.empty()) return r;
    r = open_by_kind(as, request.kind, name);
    if (r.error != 0) {
        in.last_answer_failed = true;
        // After a failed open the rest of the line is dropped and prompts are switched on, so the
        // next call asks again instead of taking a later field as the name.
        in.no_prompt = false;
        in.discard_rest();
    }
    return r;
}

void print_option_help(Console& console) {
    console.write(
        "Options available:\n"
        "   X     Cross reference and symbol table\n"
        "   P=nn  Paged list with <nn> lines/page\n"
        "   E     List only errors\n"
        "   F     Formatted list\n"
        "   W     Wide list with file nest level\n"
        "   S     Put local symbols in object\n");
}

// The letters of one options field, each flag also serving to detect a repeated letter. They reach
// the listing and pass state after the whole field has proved valid.
struct OptionLetters {
    bool x = false, p = false, e = false, f = false, w = false, s = false;
    int page_length = 44;
};

// Negative, so it differs from every character value that `take` returns as an unsigned char.
constexpr int END_MARK = -1;

// Scans the option letters of the input line; false when they are invalid.
bool scan_options(InputLine& in, OptionLetters& seen, std::string& text) {
    bool valid = true;
    // Takes one character and adds it to `text` in lower case, leaving out separators. Text that
    // would exceed OPTIONS_LIMIT makes the field invalid.
    auto take = [&]() -> int {
        if (!in.more_input()) return END_MARK;
        char c = in.current_input_char();
        in.advance_input();
        if (c != ' ' && c != ',') {
            if (text.size() >= OPTIONS_LIMIT) valid = false;
            else text += static_cast<char>(ascii_lower(static_cast<std::uint8_t>(c)));
        }
        return static_cast<unsigned char>(c);
    };
    auto is_digit = [](int c) { return c >= '0' && c <= '9'; };
    int c = take();
    while (c != END_MARK && valid) {
        if (c == ' ' || c == ',') {
            c = take();
            continue;
        }
        bool* flag = nullptr;
        switch (c) {
        case 'E': flag = &seen.e; break;
        case 'F': flag = &seen.f; break;
        case 'P': flag = &seen.p; break;
        case 'S': flag = &seen.s; break;
        case 'W': flag = &seen.w; break;
        case 'X': flag = &seen.x; break;
        default: return false;
        }
        // The letter just read is already the last character of `text`, so the blank goes in
        // before it. "P=60X" has become "p=60x" when X is handled, and turns into "p=60 x".
        if (text.size() > 1) {
            if (text.size() >= OPTIONS_LIMIT) valid = false;
            else text.insert(text.size() - 1, 1, ' ');
        }
        // The same letter twice, as in "XX", is an error.
        if (*flag) valid = false;
        *flag = true;
        if (c != 'P') {
            c = take();
            continue;
        }
        c = take();
        if (c != '=') return false;
        c = take();
        if (!is_digit(c)) return false;
        int nn = 0;
        while (is_digit(c)) {
            nn = nn * 10 + (c - '0');
            // Checked after each digit, which also keeps nn from overflowing: "P=1515" is refused
            // once nn reaches 151. The lower bound has to wait for the last digit, since "P=60"
            // passes through 6.
            if (nn > 150) return false;
            // The character after the number is now in `c`, so the outer loop goes on with it
            // without another take.
            c = take();
        }
        if (nn < 10) return false;
        seen.page_length = nn;
    }
    return valid;
}

// Repeats until a field is valid; an empty field is valid and leaves the defaults. Results are
// stored after the scan, so a refused field changes no switch.
void read_options(Assembler& as, InputLine& in) {
    for (;;) {
        std::string text;
        OptionLetters seen;
        if (in.current_input_char() == ',') in.advance_input();
        if (!in.no_prompt && !in.more_input()) {
            refuse_question(as, "invalid options");
            as.platform.console.write("Options=");
            next_input_line(as, in, "options");
        }
        if (!scan_options(in, seen, text)) {
            release_console_text(as);
            print_option_help(as.platform.console);
            // Makes the next round ask for a fresh line; with --no-prompt it ends the run instead.
            in.discard_rest();
            in.no_prompt = false;
            in.last_answer_failed = true;
            continue;
        }
        as.listing.options_text = text;
        as.listing.page_length = 44;
        as.listing.xref_enabled = false;
        PassState& ps = as.driver.pass_states[0];
        // Clears the whole record of the first pass before the letters are applied. setup_files
        // copies it to the second pass afterwards.
        ps = PassState{};
        if (seen.x) as.listing.xref_enabled = true;
        if (seen.p) {
            as.listing.page_length = static_cast<std::int16_t>(seen.page_length);
            ps.lstpag = 1;
        }
        // E only clears the flag, so setup_files must have set listing_enabled from the list file
        // before calling this.
        if (seen.e) as.listing.listing_enabled = false;
        if (seen.f) ps.lstfor = 1;
        if (seen.w) ps.lstwid = 1;
        if (seen.s) ps.locsym = 1;
        return;
    }
}

}  // namespace

// Obtains the files in a fixed order: the source first, because its name gives the object file's
// default, then the list file, the object file and the options.
void setup_files(Assembler& as) {
    InputLine in;
    next_input_line(as, in, "the command line");
    in.no_prompt = true;
    FileResult r;
    do {
        r = get_file(as, in, {"Source file [   ", FileKind::source, "zsx"});
        // The first round reads the command tail without asking. An empty tail gives no name, and
        // the second round then prompts.
        in.no_prompt = false;
    } while (r.error != 0 || !r.name_given);
    // When the command tail was enough for the source, missing later fields take their defaults
    // silently. Once a line has been typed, each later field may be asked for.
    in.no_prompt = in.input_lines_read == 1;
    do {
        r = get_file(as, in, {"List file [     ", FileKind::list, "lst"});
    } while (r.error != 0);
    // Without a list file the console is opened in its place, so that list_file is usable, but
    // listing_enabled is cleared below.
    if (!r.name_given) {
        bool is_console = false;
        open_file_with_default(as, as.source.list_file, "con", "lst", FileMode::output, true, is_console);
        as.listing.list_to_console = is_console;
    }
    as.listing.listing_enabled = r.name_given;
    for (;;) {
        r = get_file(as, in, {"Object file [   ", FileKind::object, "r12"});
        if (r.error == 0 && r.name_given) break;
        // An empty default name (a source named CON: or ".zsx") must be asked for.
        if (r.error == 0) in.no_prompt = false;
    }
    read_options(as, in);
    as.driver.pass_states[1] = as.driver.pass_states[0];
}

}  // namespace tms7
