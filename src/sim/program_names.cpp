// The program's names: loading, checking against the image, resolving.
#include "sim/program_names.h"

#include <algorithm>
#include <filesystem>

#include "common/files.h"
#include "common/numbers.h"
#include "common/printable.h"
#include "debug/debug_format.h"
#include "isa/symbol_file.h"
#include "sim/sim_text.h"

namespace tms7::sim {

namespace {

// Gives addresses names and source lines, and turns names typed by the user into addresses.
// load_program_names() reads the linked debug information, checks it against the image, appends a
// symbols file as one more module and hands the result to install(), which builds the index that
// the lookups use. Without an index the address lookups return empty results. Source files are
// read only when a line of theirs is first wanted, and then kept. resolve_option_names() runs
// after loading, since it replaces the names in the options by addresses through resolve().
constexpr std::uint32_t ADDRESS_SPACE = 0x10000;
// Bounds the name column in install(), so that one very long label does not widen it without
// limit.
constexpr std::size_t NAME_COLUMN_LIMIT = 24;

// Splits at both kinds of slash, so "SRC\MAIN.ASM" and "src/main.asm" both lose their folder.
std::string_view last_component(std::string_view path) {
    std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Empty text does not count, so "NAME:" is not taken for a source line.
bool all_digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Keeps the final slash, so a relative path can be appended directly: "out/prog.dbg" gives "out/",
// and "prog.dbg" gives an empty string.
std::string folder_of(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool file_exists(const std::string& path) {
    std::error_code ignored;
    // The error_code form reports a failed query as false instead of throwing.
    return std::filesystem::is_regular_file(path, ignored);
}

// The names of a symbols file as a debug record: one module named by the
// file's path (which no module of the program can be called, since module
// names hold no dot: FILE.NAME still qualifies a name), its names public
// absolute labels. Names `taken` already has are
// left out (a map repeats the publics the debug information holds).
LinkedDebug symbols_record(const std::vector<UserSymbol>& symbols, const std::string& path, const DebugIndex* taken) {
    LinkedDebug d;
    d.modules.push_back({path, path, 0, true, true});
    for (const UserSymbol& s : symbols) {
        std::string ignored;
        if (taken != nullptr && taken->find_symbol(s.name, std::nullopt, ignored) != nullptr) continue;
        LinkedSymbol symbol;
        symbol.name = s.name;
        symbol.kind = DebugSymbolKind::label;
        symbol.scope = DebugScope::public_;
        // Counts within this record only; merge_symbols() renumbers it.
        symbol.module = 0;
        symbol.segment = LINKED_ABSOLUTE;
        symbol.value = s.value;
        d.symbols.push_back(std::move(symbol));
    }
    return d;
}

// `extra` (a symbols record) appended to `debug` as one more module.
void merge_symbols(LinkedDebug& debug, LinkedDebug extra) {
    // Taken before the append, so it is the index the new module will get: 3 when there are
    // modules 0 to 2.
    auto module = static_cast<std::uint32_t>(debug.modules.size());
    debug.modules.push_back(std::move(extra.modules[0]));
    for (LinkedSymbol& s : extra.symbols) {
        s.module = module;
        debug.symbols.push_back(std::move(s));
    }
}

}  // namespace

// ---- Names ----

void ProgramNames::install(LinkedDebug debug, std::string directory) {
    std::size_t width = 0;
    for (const LinkedSymbol& s : debug.symbols) {
        // Only labels with a value inside the address space can be shown beside an address, so the
        // others do not widen the column.
        if (s.kind == DebugSymbolKind::label && s.segment != LINKED_NO_VALUE && s.value < ADDRESS_SPACE) {
            width = std::max(width, s.name.size());
        }
    }
    // Four more than the longest label, up to the limit: 9 characters give 13, and 30 give 24.
    name_width_ = std::min(width + 4, NAME_COLUMN_LIMIT);
    // Moves `debug` away, so the width has to be measured before this.
    index_ = std::make_unique<DebugIndex>(std::move(debug));
    directory_ = std::move(directory);
    // The cached texts are keyed by file numbers of the previous index, which mean nothing in the
    // new one.
    sources_.clear();
}

std::string ProgramNames::address_name(std::uint16_t address) const {
    return index_ ? index_->address_name(address) : std::string();
}

// Needs an installed index, which its callers check first. A file number beyond the table gives
// "?".
std::string ProgramNames::file_label(std::uint32_t file) const {
    const std::vector<DebugFile>& files = index_->debug().files;
    if (file >= files.size()) return "?";
    const DebugFile& f = files[file];
    return printable_name(last_component(f.path.empty() ? f.name : f.path));
}

std::string ProgramNames::line_place(std::uint16_t address) const {
    if (!index_) return {};
    const LinkedLine* line = index_->line_at(address);
    if (line == nullptr) return {};
    return file_label(line->file) + ":" + std::to_string(line->line);
}

// Text to append straight after an address, hence the leading space: " (START, MAIN.ASM:12)" with
// both parts, " (START)" or " (MAIN.ASM:12)" with one, nothing with neither.
std::string ProgramNames::describe(std::uint16_t address) const {
    std::string name = address_name(address);
    std::string place = line_place(address);
    if (name.empty() && place.empty()) return {};
    // One of the two is empty here, so joining them yields the other.
    if (name.empty() || place.empty()) return " (" + name + place + ")";
    return " (" + name + ", " + place + ")";
}

std::optional<std::string> ProgramNames::source_text(std::uint16_t address) const {
    if (!index_) return std::nullopt;
    const LinkedLine* line = index_->line_at(address);
    if (line == nullptr) return std::nullopt;
    return file_line_text(line->file, line->line);
}

std::optional<std::string> ProgramNames::file_line_text(std::uint32_t file, std::uint32_t line) const {
    if (!index_ || line == 0) return std::nullopt;
    SourceFile& source = sources_[file];
    if (!source.read) {
        // Set before the attempt, so a file that cannot be read is not tried again for each line.
        source.read = true;
        const std::vector<DebugFile>& files = index_->debug().files;
        if (file < files.size()) {
            const std::string& path = files[file].path;
            std::string reason;
            bool ok = !path.empty() && read_whole_file(path, source.text, reason);
            // A relative path is tried as it stands first, then from the folder of the debug
            // information, so a program can be run from another directory.
            if (!ok && !path.empty() && path[0] != '/' && !directory_.empty()) {
                ok = read_whole_file(directory_ + path, source.text, reason);
            }
            if (!ok) source.text.clear();
        }
        if (!source.text.empty()) source.starts.push_back(0);
        for (std::size_t i = 0; i < source.text.size(); ++i) {
            if (source.text[i] == '\n' && i + 1 < source.text.size()) source.starts.push_back(i + 1);
        }
    }
    if (line > source.starts.size()) return std::nullopt;
    std::size_t from = source.starts[line - 1];
    std::size_t to = source.text.find('\n', from);
    if (to == std::string::npos) to = source.text.size();
    std::string text = source.text.substr(from, to - from);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\x1A')) text.pop_back();
    for (char& c : text) {
        if (c == '\t') c = ' ';
    }
    return text;
}

// Accepts FILE:LINE or a name. `address` and `note` are written only on success and `error` on
// failure; a note goes with a line that had to be moved.
bool ProgramNames::resolve(std::string_view text, std::optional<std::uint32_t> context_module, std::uint16_t& address,
                           std::string& note, std::string& error) const {
    // The last colon decides, and only with nothing but digits after it; other text goes to the
    // name lookup whole.
    std::size_t colon = text.rfind(':');
    if (colon != std::string_view::npos && all_digits(text.substr(colon + 1))) {
        if (!has_lines()) {
            error = printable_name(text) + ": a source line needs debug information (a .dbg file)";
            return false;
        }
        std::string_view file_name = text.substr(0, colon);
        auto wanted = parse_number(text.substr(colon + 1), 0xFFFFFFFF);
        std::uint32_t file = 0;
        // The file is looked up only once the number has parsed, so `error` is still unset when
        // the number is at fault.
        if (!wanted || !index_->find_file(file_name, file, error)) {
            if (!wanted) error = printable_name(text) + ": the line number is too large";
            return false;
        }
        auto line = index_->next_line_with_code(file, *wanted);
        std::vector<AddressSpan> spans;
        if (line) spans = index_->addresses_of_line(file, *line);
        // Covers both cases: no later line with code, and a line without addresses.
        if (spans.empty()) {
            error = "no code at or after line " + std::to_string(*wanted) + " of " + file_label(file);
            return false;
        }
        // A line may have code in several places; the first span is taken.
        address = static_cast<std::uint16_t>(spans.front().first);
        if (*line != *wanted) {
            note = file_label(file) + ":" + std::to_string(*wanted) + " has no code; taking the next line with code, " +
                   file_label(file) + ":" + std::to_string(*line) + " at " + hex4(address) + "H";
        }
        return true;
    }
    if (!known()) {
        error = printable_name(text) + ": names need debug information or symbols (--debug-info=FILE, --symbols=FILE)";
        return false;
    }
    auto value = index_->resolve(text, context_module, error);
    if (!value) return false;
    // Checked before narrowing to 16 bits, where 10005H would silently become 0005H.
    if (*value >= ADDRESS_SPACE) {
        error = printable_name(text) + " lies outside the address space (0 to FFFFH)";
        return false;
    }
    address = static_cast<std::uint16_t>(*value);
    return true;
}

// ---- Loading ----

std::string debug_info_path(const SimOptions& options, bool& by_default) {
    by_default = false;
    if (options.no_debug_info) return {};
    if (!options.debug_info_path.empty()) return options.debug_info_path;
    if (options.images.empty() || options.images[0] == "-") return {};
    std::string path = default_linked_debug_name(options.images[0]);
    if (!file_exists(path)) return {};
    by_default = true;
    return path;
}

// Returns the first line whose addresses are not all filled in the image, or null if they all are.
// Running totals make each check one subtraction: a line at F000H-F002H with bytes only at F000H
// and F001H counts 2 against a length of 3 and is returned. The table has one entry beyond the
// address space because a line ending at FFFFH looks up index 10000H.
const LinkedLine* line_off_image(const LinkedDebug& debug, const Image& image) {
    // present_before[a]: how many image bytes lie below address a.
    std::vector<std::uint32_t> present_before(ADDRESS_SPACE + 1, 0);
    for (std::uint32_t a = 0; a < ADDRESS_SPACE; ++a) present_before[a + 1] = present_before[a] + (image.has(a) ? 1 : 0);
    for (const LinkedLine& line : debug.lines) {
        // A reversed range is reported at once, since the subtraction below needs the end at or
        // after the start.
        if (line.last < line.address) return &line;
        if (present_before[std::uint32_t{line.last} + 1] - present_before[line.address] != line.length()) return &line;
    }
    return nullptr;
}

// False means the run should not start, and an error has been reported. Debug information that
// does not fit the image only warns, even if named explicitly; one that does not parse is an error
// unless it was found by default. An unreadable file is an error either way.
bool load_program_names(const SimOptions& options, const Image& image, ProgramNames& names, Diagnostics& diagnostics) {
    bool by_default = false;
    std::string path = debug_info_path(options, by_default);
    LinkedDebug debug;
    bool have_debug = false;
    if (!path.empty()) {
        std::string text, reason, error;
        if (!read_whole_file(path, text, reason)) {
            diagnostics.error("cannot read " + printable_name(path) + ": " + reason);
            return false;
        }
        if (!parse_linked_debug(text, path, debug, error)) {
            if (!by_default) {
                diagnostics.error(error);
                return false;
            }
            diagnostics.warning(error + "; running without its names (--no-debug-info does not look for it)");
        } else if (const LinkedLine* off = line_off_image(debug, image)) {
            diagnostics.warning(printable_name(path) + " does not belong to the image: its line at " +
                                hex4(off->address) + "H-" + hex4(off->last) + "H has no bytes there; running "
                                "without its names (link again with --debug-info)");
        } else {
            have_debug = true;
        }
    }
    // Rejected information may already have filled the record, and none of it should mix with the
    // symbols file.
    if (!have_debug) debug = LinkedDebug{};
    bool have_symbols = false;
    if (!options.symbols_path.empty()) {
        std::string text, reason;
        if (!read_whole_file(options.symbols_path, text, reason)) {
            diagnostics.error("cannot read " + printable_name(options.symbols_path) + ": " + reason);
            return false;
        }
        std::vector<std::string> warnings;
        std::vector<UserSymbol> symbols = read_symbol_file(text, warnings);
        for (std::string& w : warnings) {
            // The place has to be worked out before the warning's text is moved away.
            Place where = place_in_file(options.symbols_path, w);
            diagnostics.warning(std::move(w), std::move(where));
        }
        std::unique_ptr<DebugIndex> taken;
        // Built before the merge, so it knows the debug information's names alone.
        if (have_debug) taken = std::make_unique<DebugIndex>(debug);
        merge_symbols(debug, symbols_record(symbols, options.symbols_path, taken.get()));
        have_symbols = true;
    }
    if (have_debug || have_symbols) names.install(std::move(debug), have_debug ? folder_of(path) : std::string());
    // Asked only after install(), because the answer comes from the installed names.
    if (options.trace_source && !names.has_lines()) {
        diagnostics.error("--trace-source needs debug information with source lines (--debug-info=FILE)");
        return false;
    }
    return true;
}

// Carries on after a failure, so that one run reports every name that does not resolve; the result
// is false if there was one.
bool resolve_option_names(SimOptions& options, const ProgramNames& names, Diagnostics& diagnostics) {
    bool ok = true;
    auto one = [&](const std::string& option, const std::string& text, std::optional<std::uint32_t> context,
                   std::uint16_t& address) {
        std::string note, error;
        if (!names.resolve(text, context, address, note, error)) {
            diagnostics.error(option + ": " + error);
            ok = false;
            return false;
        }
        if (!note.empty()) diagnostics.add(Severity::note, option + ": " + note);
        return true;
    };
    // The module of the routine named by --call, in which the names of the later options are
    // looked up. That is why --call is resolved first; without a name there it stays empty.
    std::optional<std::uint32_t> context;
    if (!options.call_name.empty()) {
        std::uint16_t address = 0;
        if (one("--call", options.call_name, std::nullopt, address)) {
            options.call = address;
            if (names.index() != nullptr) context = names.index()->module_at(address);
        }
    }
    for (const std::string& text : options.until_names) {
        std::uint16_t address = 0;
        if (one("--until", text, context, address)) options.until.push_back(address);
    }
    for (auto [option, list] : {std::pair{"--set", &options.sets}, std::pair{"--expect", &options.expects}}) {
        for (Assignment& a : *list) {
            // The address goes straight into the assignment. The result can be ignored, since a
            // failure has already cleared `ok`.
            if (a.target == Assignment::MEMORY && !a.address_name.empty()) one(option, a.address_name, context, a.index);
        }
    }
    return ok;
}

}  // namespace tms7::sim
