// The names of the program being run: the linked debug information (.dbg)
// that tms7link writes beside the image, a symbols file (a tms7link map or
// NAME EQU value lines), or both, behind the look-ups of debug/debug_index.h.
// The options' addresses given by name are resolved here; traces and
// messages name addresses and source lines through it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/diagnostics.h"
#include "debug/debug_index.h"
#include "image/image.h"
#include "sim/options.h"

namespace tms7::sim {

class ProgramNames {
public:
    // True when names are known (from debug information or symbols).
    bool known() const { return index_ != nullptr; }
    // True when source lines are known (from debug information).
    bool has_lines() const { return known() && !index_->debug().lines.empty(); }
    const DebugIndex* index() const { return index_.get(); }

    // Installs a record (the simulator's own records: a loaded file, or the
    // symbols of a symbols file as absolute labels). `directory` is where
    // relative source paths are also looked for.
    void install(LinkedDebug debug, std::string directory = {});

    // "LOOP+2", or "" when no label names the address.
    std::string address_name(std::uint16_t address) const;
    // "main.zsx:17": the file (the last part of its path) and line of the
    // instruction at `address`, or "".
    std::string line_place(std::uint16_t address) const;
    // " (LOOP+2, main.zsx:17)", " (LOOP+2)", or "" when neither is known.
    std::string describe(std::uint16_t address) const;
    // The source text of the line covering `address` (tabs as blanks, no
    // line end), or nothing when the file cannot be read or has no such
    // line. Each file is read once.
    std::optional<std::string> source_text(std::uint16_t address) const;
    // The same for line `line` of file number `file` of the debug information.
    std::optional<std::string> file_line_text(std::uint32_t file, std::uint32_t line) const;
    // The widest name address_name gives, for the trace's name column.
    std::size_t name_width() const { return name_width_; }

    // An address as typed: NAME, NAME+N, NAME-N, MODULE.NAME, FILE:LINE or a
    // number. False with the message. For a FILE:LINE without code, `note`
    // says which line was taken instead.
    bool resolve(std::string_view text, std::optional<std::uint32_t> context_module, std::uint16_t& address,
                 std::string& note, std::string& error) const;

private:
    struct SourceFile {
        bool read = false;
        std::string text;
        std::vector<std::size_t> starts;  // where each line begins
    };
    std::string file_label(std::uint32_t file) const;

    std::unique_ptr<DebugIndex> index_;
    std::string directory_;
    std::size_t name_width_ = 0;
    mutable std::unordered_map<std::uint32_t, SourceFile> sources_;
};

// The name of the debug information to read: --debug-info's, or the first
// image's base name with .dbg when that file exists, or "" for none.
std::string debug_info_path(const SimOptions& options, bool& by_default);

// The first line of the debug record whose bytes lie where `image` has none,
// or nullptr when every line lies on image bytes: a record made for another
// link of the program (or another program) does.
const LinkedLine* line_off_image(const LinkedDebug& debug, const Image& image);

// Loads what the options ask for into `names`: the debug information
// (checked against the image) and the symbols file. False after an error
// (a file that cannot be read, a damaged file named by --debug-info); a
// damaged default file, or one that does not belong to the image, gives a
// warning and no names from it.
bool load_program_names(const SimOptions& options, const Image& image, ProgramNames& names,
                        Diagnostics& diagnostics);

// Resolves the addresses of `options` given by name (--call, --until, @NAME
// of --set and --expect) into numbers. False with the errors in
// `diagnostics`; notes on FILE:LINE without code go there too.
bool resolve_option_names(SimOptions& options, const ProgramNames& names, Diagnostics& diagnostics);

}  // namespace tms7::sim
