// The linked debug file: the assembler's module records (.d12) of the linked
// modules, matched to their object modules by name and check word, moved to
// the addresses the link gave their segments.
#include <filesystem>
#include <optional>
#include <system_error>

#include "common/printable.h"
#include "debug/debug_format.h"
#include "debug/debug_info.h"
#include "link/link.h"

namespace tms7 {

namespace {

// Where the .d12 of `object` may be: beside it, then in each folder.
std::vector<std::string> module_debug_candidates(const std::string& object, const std::vector<std::string>& dirs) {
    std::string beside = default_module_debug_name(object);
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is the
    // leaf: obj/a.d12 gives a.d12, and a.d12 stays as it is.
    std::string leaf = beside.substr(beside.find_last_of('/') + 1);
    std::vector<std::string> names{beside};
    for (const std::string& dir : dirs) {
        // An empty folder name would turn into the root folder, and back() must not be called on
        // an empty string.
        if (dir.empty()) continue;
        names.push_back(dir.back() == '/' ? dir + leaf : dir + "/" + leaf);
    }
    return names;
}

// Links are not followed, so a dangling link counts as existing: it then fails to load and is
// reported, not passed over for a later folder. A path that cannot be examined counts as absent.
bool exists(const std::string& path) {
    std::error_code code;
    return std::filesystem::symlink_status(path, code).type() != std::filesystem::file_type::not_found && !code;
}

// "neither a nor b exists", "a does not exist", "none of a, b, c exists".
std::string none_exists(const std::vector<std::string>& names) {
    // There is at least one name, since the place beside the object is always a candidate.
    if (names.size() == 1) return printable_name(names[0]) + " does not exist";
    if (names.size() == 2) return "neither " + printable_name(names[0]) + " nor " + printable_name(names[1]) + " exists";
    std::string text = "none of ";
    for (std::size_t i = 0; i < names.size(); ++i) text += (i == 0 ? "" : ", ") + printable_name(names[i]);
    return text + " exists";
}

// The .d12 of one object file, read once for all its linked modules.
struct ObjectDebug {
    // Tells "not tried yet" from "tried and failed", so a failed search is not repeated for the
    // object's other modules.
    bool looked = false;
    std::optional<ModuleDebugFile> file;
    std::string path;     // the file read
    std::string failure;  // why there is none
};

// The first candidate that exists decides, even if it cannot be loaded; later folders are then not
// tried. On success file is set, otherwise failure says why.
void look_for_debug(const std::string& object, const LinkOptions& options, ObjectDebug& found) {
    found.looked = true;
    if (object == "-") {
        found.failure = "an object read from standard input has no .d12 file beside it";
        return;
    }
    std::vector<std::string> names = module_debug_candidates(object, options.debug_dirs);
    for (const std::string& name : names) {
        if (!exists(name)) continue;
        found.path = name;
        ModuleDebugFile file;
        std::string error;
        if (load_module_debug(name, file, error)) {
            found.file = std::move(file);
        } else {
            found.failure = error;
        }
        return;
    }
    found.failure = none_exists(names);
}

// Carries the number over unchanged, so both enums must give the same value to the same type.
DebugSegmentType debug_type(SegmentType type) { return static_cast<DebugSegmentType>(static_cast<std::uint8_t>(type)); }

}  // namespace

std::string debug_output_name(const LinkOptions& options, const std::string& image_output) {
    return options.debug_file.empty() ? default_linked_debug_name(image_output) : options.debug_file;
}

// Builds one entry for each linked module, in link order, and hands them with the segments to
// relocate_debug. A module without a record still gets its entry with its parts, so positions
// match link.modules.
std::string link_debug_text(Link& link, const LinkOptions& options) {
    // Sized once and kept to the end of the function, because modules holds pointers obtained from
    // the files stored here.
    std::vector<ObjectDebug> found(link.inputs.size());
    // The linked modules of each object whose file gives none, for one warning per file.
    std::vector<std::vector<std::size_t>> without(link.inputs.size());
    std::vector<DebugModuleInput> modules;
    modules.reserve(link.modules.size());
    for (std::size_t m = 0; m < link.modules.size(); ++m) {
        const LinkedModule& linked = link.modules[m];
        const ObjectModule& object = link.module(m);
        DebugModuleInput input;
        input.name = object.header.name;
        input.object = link.inputs[linked.input].path;
        input.check = object.check;
        input.program = object.header.program;
        // The array index is the module's own segment number, 0 to 255, so it fits the 8-bit
        // field; -1 marks a number without a part.
        for (std::size_t n = 0; n < linked.part_of_segment.size(); ++n) {
            if (linked.part_of_segment[n] < 0) continue;
            const SegmentPart& p = link.parts[static_cast<std::size_t>(linked.part_of_segment[n])];
            input.parts.push_back({static_cast<std::uint8_t>(n), static_cast<std::uint32_t>(p.segment), p.address,
                                   static_cast<std::uint32_t>(p.size)});
        }
        ObjectDebug& debug = found[linked.input];
        if (!debug.looked) look_for_debug(input.object, options, debug);
        if (!debug.file) {
            without[linked.input].push_back(m);
        } else {
            std::string why;
            input.debug = matching_module_debug(*debug.file, linked.index, input.name, input.check, why);
            // The file was read but has no matching record for this module. That can differ
            // between modules of one file, so each gets its own warning with its reason.
            if (input.debug == nullptr) {
                link.diagnostics.warning(link.describe(m) + " has no debug information: " +
                                         printable_name(debug.path) + " " + why);
            }
        }
        modules.push_back(std::move(input));
    }
    for (std::size_t f = 0; f < without.size(); ++f) {
        if (without[f].empty()) continue;
        std::string names;
        // Lists the modules in link order. The failure text is present because a module lands in
        // this list only after its file was looked for.
        for (std::size_t m : without[f]) names += (names.empty() ? "" : ", ") + link.name_of(m);
        const bool one = without[f].size() == 1;
        link.diagnostics.warning((one ? "module " : "modules ") + names + " (" + printable_name(link.inputs[f].path) +
                                 (one ? ") has" : ") have") + " no debug information: " + found[f].failure);
    }

    std::vector<LinkedSegment> segments;
    segments.reserve(link.segments.size());
    // Must keep the order of link.segments, because the parts above refer to segments by their
    // index there.
    for (const LinkSegment& s : link.segments) {
        segments.push_back({s.name, debug_type(s.type), s.start, static_cast<std::uint32_t>(s.size)});
    }
    std::vector<std::string> warnings;
    LinkedDebug linked = relocate_debug(modules, std::move(segments), warnings);
    // These warnings come back in a separate list and join the link's own, after those about
    // missing records.
    for (std::string& w : warnings) link.diagnostics.warning(std::move(w));
    return linked_debug_text(linked);
}

}  // namespace tms7
