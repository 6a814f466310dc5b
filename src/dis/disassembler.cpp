// The disassembly pipeline and its summary.
#include "dis/disassembler.h"

#include <unordered_set>

#include "common/files.h"
#include "common/version.h"
#include "dis/layout.h"
#include "dis/source_writer.h"
#include "isa/decode.h"

namespace tms7 {

namespace {

// Turns a ROM image into assembler source and a short report on it. disassemble() runs its steps
// in a fixed order, since each needs the one before: the trace finds the labels, assign_names
// turns them into names, lay_out cuts the image at those names, and write_source makes the text.
// DisResult gathers the trace, the text and the counts on the way, and summary_of reads them at
// the end. module_name_for serves twice: for the module name, and for the file the summary
// suggests when the source goes to standard output.
constexpr std::size_t LISTED_ITEMS = 8;  // entry points and indirect branches named in the summary

// Four hexadecimal digits: F00A.
std::string hex4(std::uint16_t a) {
    // hex_word gives assembler notation, 0F00AH or 1234H: a six-character result loses its leading
    // zero, then every result its H.
    std::string h = hex_word(a);
    if (h.size() == 6) h.erase(0, 1);
    h.pop_back();
    return h;
}

// The user's names, then Lxxxx for code and Dxxxx for data labels in the
// image (with "_" added while such a name is taken by the user already).
AddressNames assign_names(const Image& image, const Trace& trace, const std::vector<UserSymbol>& symbols) {
    AddressNames names;
    std::unordered_set<std::string> taken;
    for (const UserSymbol& s : symbols) {
        // The first symbol for an address wins. A later one is dropped before its name reaches
        // `taken`, so it holds back no generated label.
        if (names.named[s.value]) continue;
        names.name[s.value] = s.name;
        names.named[s.value] = true;
        taken.insert(s.name);
    }
    for (std::uint32_t a = 0; a < IMAGE_SIZE; ++a) {
        if (names.named[a] || !image.has(a) || !(trace.code_label[a] || trace.data_label[a])) continue;
        // An address with both kinds of label gets the L. Generated names already differ by their
        // address, so only the user's names can clash.
        std::string name = (trace.code_label[a] ? "L" : "D") + hex4(static_cast<std::uint16_t>(a));
        while (taken.count(name)) name += '_';
        names.name[a] = name;
        names.named[a] = true;
    }
    return names;
}

std::string vector_name(const VectorUse& v) {
    if (v.trap_number == 0) return "reset";
    if (v.trap_number <= 5) return "INT" + std::to_string(v.trap_number);
    return "TRAP " + std::to_string(v.trap_number);
}

// Ten items give the first eight, then ", ... (2 more)".
std::string address_list(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size() && i < LISTED_ITEMS; ++i) text += (i ? ", " : "") + items[i];
    if (items.size() > LISTED_ITEMS) text += ", ... (" + std::to_string(items.size() - LISTED_ITEMS) + " more)";
    return text;
}

// The directory is cut off first, so that a dot in it is not taken for an extension. A name
// without a dot, or with only a leading one as in .rom, gets .bin.
std::string extension_of(const std::string& path) {
    std::string file = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    std::size_t dot = file.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? std::string(".bin") : file.substr(dot);
}

std::string summary_of(const Image& image, const DisRequest& request, const DisResult& result) {
    std::vector<std::string> entries;
    for (std::uint16_t e : result.trace.entry_points) {
        std::string why;
        for (const VectorUse& v : result.trace.vectors) {
            // Several vectors may share a target, as in F00A (reset, INT1).
            if (v.target == e) why += (why.empty() ? "" : ", ") + vector_name(v);
        }
        if (why.empty()) why = image.start && *image.start == e ? "start address" : "--entry";
        entries.push_back(hex4(e) + " (" + why + ")");
    }
    std::vector<std::string> indirect;
    for (const IndirectBranch& b : result.trace.indirect) indirect.push_back(hex4(b.address) + (b.call ? " CALL" : " BR"));
    std::string s = "tms7dis: " + request.image_name + " -> " + request.source_name + "\n";
    s += "  image          " + std::to_string(image.present.count()) + " bytes, " + hex4(image.lowest()) + "-" +
         hex4(image.highest()) + "\n";
    s += "  code           " + std::to_string(result.code_bytes) + " bytes\n";
    s += "  data           " + std::to_string(result.data_bytes) + " bytes\n";
    s += "  entry points   " + std::to_string(entries.size()) + (entries.empty() ? "" : ": " + address_list(entries)) + "\n";
    s += "  indirect branches not followed  " + std::to_string(indirect.size()) +
         (indirect.empty() ? "" : ": " + address_list(indirect)) + "\n";
    s += "  modules        " + std::to_string(result.modules) + "\n";
    bool piped = request.source_name == "-";
    // For dumps/rom.bin this gives rom.zsx, and the commands below then name rom.r12 and
    // rom.relinked.bin.
    std::string source = piped ? module_name_for(request.image_name) + ".zsx" : request.source_name;
    std::string base = path_base_name(source);
    // Written to standard output, the source is in no file yet: the commands
    // name the file it would be saved in.
    s += std::string(piped ? "save the source as " + source + "; it re-assembles and links with:\n"
                           : "re-assemble and link with:\n");
    s += "  tms7asm " + source + " && tms7link " + base + ".r12 -o " + base + ".relinked" +
         extension_of(request.image_name) + "\n";
    return s;
}

}  // namespace

std::string module_name_for(const std::string& image_path) {
    std::string name = image_path == "-" ? std::string("rom") : path_base_name(image_path);
    for (char& c : name) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) c = '_';
    }
    if (name.size() > 32) name.resize(32);
    if (name.empty()) return "rom";
    // The prefix comes after the cut, so a name can reach 36 characters. One refused even with the
    // prefix is given up for plain rom.
    if (!usable_symbol_name(name)) name = "rom_" + name;
    if (!usable_symbol_name(name)) name = "rom";
    return name;
}

DisResult disassemble(const Image& image, const DisRequest& request) {
    DisResult result;
    TraceRequest trace = request.trace;
    if (image.start) trace.entries.insert(trace.entries.begin(), *image.start);  // the start record of a HEX or S-record file
    result.trace = trace_program(image, trace);
    AddressNames names = assign_names(image, result.trace, request.symbols);
    std::vector<Unit> units = lay_out(image, result.trace, names);

    SourceRequest source;
    source.module_name = module_name_for(request.image_name);
    std::unordered_set<std::string> used;
    for (std::uint32_t a = 0; a < IMAGE_SIZE; ++a) {
        if (names.named[a]) used.insert(names.name[a]);
    }
    // The module names (NAME, NAME_2, ...) must not be names of labels.
    auto collides = [&](const std::string& base) {
        for (const std::string& n : used) {
            // With the base rom, the labels rom and rom_2 collide, but romfont and rom_ do not.
            // The loop below ends because each _m makes the base longer, until no label can match
            // it.
            if (n == base || (n.size() > base.size() + 1 && n.compare(0, base.size() + 1, base + "_") == 0)) return true;
        }
        return false;
    };
    while (collides(source.module_name)) source.module_name += "_m";
    // The first comment line names the toolchain as sources written so far
    // do; it does not follow the --version line.
    source.header = {"tms7dis (tms7asm toolchain) " + std::string(TOOLCHAIN_VERSION) + " from " + request.image_name,
                     "Assembled by tms7asm and linked by tms7link, it gives back the same bytes."};
    source.start = image.start;
    source.name_limit = request.name_limit;
    SourceText text = write_source(image, units, names, source);
    result.source = std::move(text.text);
    result.modules = text.modules;
    for (std::uint32_t a = 0; a < IMAGE_SIZE; ++a) {
        if (!image.has(a)) continue;
        // A byte counts by the trace's mark, not by how it is written: an instruction put out as
        // BYTE values still counts as code where the trace marks it.
        if (result.trace.code[a]) ++result.code_bytes;
        else ++result.data_bytes;
    }
    result.summary = summary_of(image, request, result);
    return result;
}

}  // namespace tms7
