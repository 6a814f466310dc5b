// The pipeline's frame: reading the objects, choosing the modules, the start
// address, the image file's bytes, and run_link that calls the steps in order.
#include "link/link.h"

#include <deque>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "common/files.h"
#include "common/printable.h"
#include "link/link_text.h"

namespace tms7 {

using link_text::address;

// The index m counts the modules taken into the link, not those of a file, so a library module
// that was not pulled in has no text here.
std::string Link::describe(std::size_t m) const {
    return "module " + name_of(m) + " (" + printable_name(inputs[modules[m].input].path) + ")";
}

// A name that no segment has gives -1, so callers must test the result before using it as an
// index.
int Link::find_segment(const std::string& name) const {
    auto it = segment_index.find(name);
    return it == segment_index.end() ? -1 : static_cast<int>(it->second);
}

// The slots of objects stay parallel to inputs even for a file that fails, because Link::module
// uses one index for both. A bad file does not end the loop, so one run reports them all.
void read_objects(Link& link) {
    link.objects.resize(link.inputs.size());
    for (std::size_t i = 0; i < link.inputs.size(); ++i) {
        const LinkInput& input = link.inputs[i];
        ObjectDamage damage;
        if (!read_object_file(input.bytes, link.objects[i], damage)) {
            // Drops whatever the failed read left behind; the empty slot remains to keep the
            // indexes in step.
            link.objects[i].modules.clear();
            std::string not_object = not_object_text(input.bytes);
            const std::string name = printable_name(input.path);
            link.diagnostics.error(not_object.empty() ? name + ": " + damage_text(damage) : name + " is " + not_object);
            continue;
        }
        if (link.objects[i].modules.empty()) link.diagnostics.warning(printable_name(input.path) + " holds no module");
        for (const ObjectModule& m : link.objects[i].modules) {
            // This is checked for library modules too, before anything is selected, so even one
            // that nothing needs stops the link.
            if (m.assembled_with_errors) {
                link.diagnostics.error("module " + m.header.name + " in " + printable_name(input.path) +
                                       " was assembled with errors");
            }
        }
    }
}

namespace {

// A needed public and the module whose EXTERN asks for it.
struct Need {
    std::string name;
    // Index into Link::modules, which stays valid while that vector grows.
    std::size_t by;
};

// Appends the module to the link, marks its publics as defined and queues its externals. Names
// already defined are queued as well; select_modules drops them when their turn comes.
void take_module(Link& link, std::size_t input, std::size_t index, std::string reason,
                 std::unordered_set<std::string>& defined, std::deque<Need>& needs) {
    LinkedModule linked;
    linked.input = input;
    linked.index = index;
    linked.reason = std::move(reason);
    link.modules.push_back(linked);
    const ObjectModule& m = link.objects[input].modules[index];
    for (const ObjectSymbol& p : m.publics) defined.insert(p.name);
    for (const ExternalDeclaration& e : m.externals) needs.push_back({e.name, link.modules.size() - 1});
}

}  // namespace

// Takes all program modules first, then works through the queue of needed names until it is empty.
// A library module taken on the way queues its own needs: if MAIN needs A, L1 defines A and needs
// B, and L2 defines B, the link order is MAIN, L1, L2. The loop ends because each module pulled in
// defines a name that was undefined until then.
void select_modules(Link& link) {
    std::unordered_set<std::string> defined;
    std::deque<Need> needs;
    // Library modules by the publics they define, in command-line order.
    std::unordered_map<std::string, std::vector<std::pair<std::size_t, std::size_t>>> library;
    for (std::size_t f = 0; f < link.objects.size(); ++f) {
        for (std::size_t i = 0; i < link.objects[f].modules.size(); ++i) {
            const ObjectModule& m = link.objects[f].modules[i];
            if (m.header.program) {
                // The needs queued here wait until all files are seen, since a later file may
                // define the name.
                take_module(link, f, i, "", defined, needs);
            } else {
                for (const ObjectSymbol& p : m.publics) library[p.name].push_back({f, i});
            }
        }
    }
    if (link.modules.empty()) {
        link.diagnostics.error("no program module to link: modules opened with MODULE are library modules, "
                               "linked only when a program module needs one of their publics");
        return;
    }
    // The key packs both indexes into one number, file 2 and module 5 giving 0x200000005, so it
    // relies on a 64-bit size_t.
    std::unordered_set<std::size_t> pulled;  // f << 32 | i
    while (!needs.empty()) {
        // A copy, because the queue element is gone after pop_front and the name is still used
        // below.
        Need need = needs.front();
        needs.pop_front();
        // Tested when the name leaves the queue, not when it enters: several modules may ask for
        // one name, and a module taken meanwhile may have defined it.
        if (defined.contains(need.name)) continue;
        auto it = library.find(need.name);
        // No message here; externals are resolved in a later step.
        if (it == library.end()) continue;
        // The first module on the command line that defines the name wins. Another module defining
        // it stays out unless one of its other publics is needed.
        for (auto [f, i] : it->second) {
            if (!pulled.insert((f << 32) | i).second) continue;
            take_module(link, f, i, need.name + " (EXTERN in " + link.name_of(need.by) + ")", defined, needs);
            break;
        }
    }
}

// The first program module whose END has an address decides; later ones that differ only cause a
// warning. Needs the part addresses, so it must run after place_segments.
void find_start_address(Link& link) {
    std::optional<std::uint32_t> start;
    for (std::size_t m = 0; m < link.modules.size(); ++m) {
        const ObjectModule& module = link.module(m);
        if (!module.header.program || module.end.kind == EndKind::none) continue;
        std::uint32_t value = module.end.address;
        if (module.end.kind == EndKind::relocatable) {
            // A relocatable address counts from the start of the module's own part: 0x10 in a part
            // at 0xF000 gives 0xF010.
            int part = link.modules[m].part_of_segment[module.end.segment];
            if (part >= 0) value += link.parts[static_cast<std::size_t>(part)].address;
        }
        if (!start) {
            // Checked before the value is narrowed to 16 bits below, where 0x10000 would turn into
            // 0.
            if (value > 0xFFFF) {
                link.diagnostics.error(link.describe(m) + ": start address " + address(value) + " lies above 0xFFFF");
                return;
            }
            start = value;
            link.start_module = m;
        } else if (value != *start) {
            link.diagnostics.warning(link.describe(m) + " gives the start address " + address(value) + ", but " +
                                     link.describe(*link.start_module) + " gave " + address(*start) +
                                     " first: the first holds");
        }
    }
    if (start) link.image.start = static_cast<std::uint16_t>(*start);
}

// Bytes outside the range are reported as errors but do not stop the formatting; run_link discards
// the result when there are errors.
std::string image_file_bytes(Link& link, const LinkOptions& options, ImageFormat format) {
    const Image& image = link.image;
    if (options.range) {
        // Start of the current run of outside bytes, if one is open. Neighbouring bytes share one
        // message: with the range F000-FFFF, bytes at 0100 to 0102 are reported once.
        std::optional<std::uint32_t> outside_first;
        auto report = [&](std::uint32_t last) {
            const bool one = *outside_first == last;
            link.diagnostics.error((one ? "byte at " : "bytes at ") + link_text::range(*outside_first, last) +
                                   (one ? " lies" : " lie") + " outside --range=" + address(options.range->first) +
                                   "-" + address(options.range->last));
            outside_first.reset();
        };
        for (std::uint32_t a = 0; a < IMAGE_SIZE; ++a) {
            bool outside = image.present[a] && (a < options.range->first || a > options.range->last);
            if (outside && !outside_first) outside_first = a;
            // The run ended one address earlier. At address 0 no run can be open yet, so a - 1
            // does not wrap.
            if (!outside && outside_first) report(a - 1);
        }
        // A run that reaches the top of the address space has no later address to close it.
        if (outside_first) report(IMAGE_SIZE - 1);
    }
    if (image.empty() && !options.range) link.diagnostics.warning("the image is empty: no module gives any byte");
    switch (format) {
    case ImageFormat::intel_hex: return write_intel_hex(image);
    case ImageFormat::srecord:
        // The first linked module is a program module; the view points into link.objects, which
        // outlives the call.
        return write_srecord(image, link.modules.empty() ? std::string_view() : link.name_of(0));
    case ImageFormat::binary:
        if (options.range) return write_binary(image, options.range->first, options.range->last, options.fill);
        // An empty image has no lowest or highest address to write between.
        if (image.empty()) return std::string();
        return write_binary(image, image.lowest(), image.highest(), options.fill);
    }
    return std::string();
}

std::string default_output_name(const LinkOptions& options, const std::string& program_file) {
    if (!options.output.empty()) return options.output;
    if (program_file.empty() && options.objects.empty()) return "a.hex";
    return path_base_name(program_file.empty() ? options.objects.front() : program_file) + ".hex";
}

std::string output_name(const Link& link, const LinkOptions& options) {
    // The modules start with the program modules in command-line order.
    if (link.modules.empty()) return default_output_name(options);
    return default_output_name(options, link.inputs[link.modules.front().input].path);
}

ImageFormat output_format(const LinkOptions& options, const std::string& output) {
    return options.format ? *options.format : image_format_for_path(output);
}

LinkResult run_link(std::vector<LinkInput> inputs, const LinkOptions& options) {
    Link link;
    link.inputs = std::move(inputs);
    LinkResult result;
    // Each group of steps needs the ones before it to have succeeded.
    read_objects(link);
    if (!link.diagnostics.has_errors()) select_modules(link);
    if (!link.diagnostics.has_errors()) collect_segments(link);
    // Placing and resolving share one check, so errors from both show up in the same run.
    if (!link.diagnostics.has_errors()) {
        place_segments(link, options.placements);
        resolve_symbols(link);
    }
    if (!link.diagnostics.has_errors()) relocate(link);
    if (!link.diagnostics.has_errors()) find_start_address(link);
    // Set even when the link failed; output_name copes with an empty module list.
    result.output = output_name(link, options);
    if (!link.diagnostics.has_errors()) {
        result.format = output_format(options, result.output);
        result.image = image_file_bytes(link, options, result.format);
    }
    // Checked again because image_file_bytes can itself report errors after the image text was
    // made.
    if (!link.diagnostics.has_errors()) {
        if (!options.map.empty()) result.map = write_map(link, options);
        if (options.debug_info) {
            result.debug_output = debug_output_name(options, result.output);
            result.debug = link_debug_text(link, options);
        }
    } else {
        result.image.clear();
    }
    // Moved last, since every step above may still add messages.
    result.diagnostics = std::move(link.diagnostics);
    return result;
}

}  // namespace tms7
