// The map: what went in, where every segment and module part went, how full
// each --place range is, every public by name and by address, and the
// warnings. Plain text in columns.
#include <algorithm>

#include "link/link.h"
#include "link/link_text.h"

namespace tms7 {

using link_text::hex;

namespace {

// Rows of cells written with every column as wide as its widest cell.
class Table {
public:
    // The heading is stored as row 0, so it takes part in the column widths, and a table of one
    // row has no data.
    explicit Table(std::vector<std::string> heading) { rows_.push_back(std::move(heading)); }
    void row(std::vector<std::string> cells) { rows_.push_back(std::move(cells)); }

    // An empty table is the word "none".
    void write(std::string& out) const {
        if (rows_.size() == 1) {
            out += "none\n";
            return;
        }
        std::vector<std::size_t> width;
        for (const auto& row : rows_) {
            // Rows may differ in length; the widths grow to fit the longest one.
            if (width.size() < row.size()) width.resize(row.size(), 0);
            for (std::size_t c = 0; c < row.size(); ++c) width[c] = std::max(width[c], row[c].size());
        }
        for (const auto& row : rows_) {
            std::string line;
            for (std::size_t c = 0; c < row.size(); ++c) {
                line += row[c];
                // Pads to the column width plus two spaces between columns: in a column 6 wide, a
                // cell of 2 characters gets 6 spaces. The last cell is not padded.
                if (c + 1 < row.size()) line.append(width[c] - row[c].size() + 2, ' ');
            }
            while (!line.empty() && line.back() == ' ') line.pop_back();
            out += line + '\n';
        }
    }

private:
    std::vector<std::vector<std::string>> rows_;
};

// 7 gives 07, and 12 stays 12.
std::string two_digits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

std::string date_text(const ModuleHeader& h) {
    return two_digits(h.day) + "/" + two_digits(h.month) + "/" + two_digits(h.year);
}

void section(std::string& out, const char* title) {
    out += '\n';
    out += title;
    out += '\n';
}

// Lists every module of every file, linked or not, in command-line order rather than link order.
void write_inputs(std::string& out, const Link& link) {
    section(out, "Modules");
    Table table({"File", "Module", "Kind", "Date", "Type", "Linked"});
    std::vector<std::vector<const LinkedModule*>> linked(link.objects.size());
    for (std::size_t f = 0; f < link.objects.size(); ++f) linked[f].resize(link.objects[f].modules.size());
    // Turns the link order into a lookup by file and module; a null pointer left in the table
    // means the module was not taken.
    for (const LinkedModule& m : link.modules) linked[m.input][m.index] = &m;
    for (std::size_t f = 0; f < link.objects.size(); ++f) {
        for (std::size_t i = 0; i < link.objects[f].modules.size(); ++i) {
            const ModuleHeader& h = link.objects[f].modules[i].header;
            std::string why = h.program ? "always (program)" : "no: nothing needs it";
            // The reason was stored when select_modules pulled the module in: the public, and the
            // module whose EXTERN asked for it.
            if (!h.program && linked[f][i] != nullptr) why = "for " + linked[f][i]->reason;
            table.row({link.inputs[f].path, h.name, h.program ? "program" : "library", date_text(h),
                       std::to_string(h.module_type), why});
        }
    }
    table.write(out);
}

// "F000-F01F" or "-" for an empty piece.
std::string extent(std::uint64_t start, std::uint64_t size) {
    return size == 0 ? "-" : hex(start + size - 1);
}

// Each segment is followed by its parts, indented by two spaces and with an empty type cell to
// keep the columns in line.
void write_segments(std::string& out, const Link& link) {
    section(out, "Segments");
    Table table({"Segment", "Type", "Start", "End", "Size", "Align"});
    for (const LinkSegment& s : link.segments) {
        table.row({s.name, segment_type_name(s.type), hex(s.start), extent(s.start, s.size), hex(s.size),
                   std::to_string(1u << s.alignment)});
        for (std::size_t p : s.parts) {
            const SegmentPart& part = link.parts[p];
            table.row({"  " + link.name_of(part.module), "", hex(part.address), extent(part.address, part.size),
                       hex(part.size), std::to_string(1u << part.alignment)});
        }
    }
    table.write(out);
    // Without absolute code the whole section is left out, heading included.
    if (link.absolute_runs.empty()) return;
    section(out, "Absolute code");
    Table absolute({"Module", "Start", "End", "Size"});
    for (const AbsoluteRun& run : link.absolute_runs) {
        // Both ends belong to the run, hence the + 1: FFFE to FFFF is 2 bytes.
        absolute.row({link.name_of(run.module), hex(run.first), hex(run.last), hex(run.last - run.first + 1)});
    }
    absolute.write(out);
}

// Used: the addresses of the range that a segment or absolute code occupies
// (alignment gaps inside a segment included); free: the rest. One pass over
// the segments and the address space, whatever the number of ranges.
void write_memory(std::string& out, const Link& link, const LinkOptions& options) {
    if (options.placements.empty()) return;
    // Covering pieces starting minus ending at each address, then summed up
    // into the count of occupied addresses below each address.
    std::vector<std::int32_t> starts(IMAGE_SIZE + 1, 0);
    // Takes a half-open piece, with end one past its last address. The end is cut to the address
    // space so the index stays inside the vector, and an empty piece adds nothing.
    auto cover = [&](std::uint64_t first, std::uint64_t end) {
        end = std::min<std::uint64_t>(end, IMAGE_SIZE);
        if (first >= end) return;
        starts[first] += 1;
        starts[end] -= 1;
    };
    std::vector<std::string> names(options.placements.size());
    for (const LinkSegment& s : link.segments) {
        // A segment that no --place option holds is not counted as used.
        if (s.placement < 0) continue;
        cover(s.start, s.start + s.size);
        std::string& list = names[static_cast<std::size_t>(s.placement)];
        if (!list.empty()) list += ',';
        list += s.name;
    }
    // The last address is inclusive, so one is added to get the end, widened first so the sum
    // cannot wrap.
    for (const AbsoluteRun& run : link.absolute_runs) cover(run.first, std::uint64_t{run.last} + 1);
    std::vector<std::uint32_t> occupied_below(IMAGE_SIZE + 1, 0);
    std::int32_t depth = 0;
    for (std::uint32_t a = 0; a < IMAGE_SIZE; ++a) {
        // The depth is the number of pieces over this address, and an address counts once however
        // many overlap. Pieces 10-13 and 12-15 put +1 at 10 and 12 and -1 at 14 and 16, which
        // makes 6 occupied addresses, not 8.
        depth += starts[a];
        occupied_below[a + 1] = occupied_below[a] + (depth > 0 ? 1 : 0);
    }
    section(out, "Memory");
    Table table({"Range", "Segments", "Size", "Used", "Free"});
    for (std::size_t i = 0; i < options.placements.size(); ++i) {
        const Placement& p = options.placements[i];
        // Occupied addresses up to and including last, minus those below first. Needs first <=
        // last, and last below IMAGE_SIZE.
        std::uint32_t used = occupied_below[p.last + 1] - occupied_below[p.first];
        std::uint32_t size = p.last - p.first + 1;
        table.row({hex(p.first) + "-" + hex(p.last), names[i].empty() ? "-" : names[i], hex(size), hex(used),
                   hex(size - used)});
    }
    table.write(out);
}

// Sorts pointers, because the link is const and its publics must keep their order: modules refer
// to them by index.
void write_publics(std::string& out, const Link& link) {
    std::vector<const PublicSymbol*> order;
    for (const PublicSymbol& p : link.publics) order.push_back(&p);
    // Reads order by reference, so each call prints the publics as sorted at that moment.
    auto rows = [&](const char* title) {
        section(out, title);
        Table table({"Public", "Value", "Kind", "Module"});
        for (const PublicSymbol* p : order) {
            table.row({p->name, hex(p->value), p->relocatable ? "rel" : "abs", link.name_of(p->module)});
        }
        table.write(out);
    };
    std::sort(order.begin(), order.end(), [](const PublicSymbol* a, const PublicSymbol* b) { return a->name < b->name; });
    rows("Publics by name");
    // The stable sort keeps the name order from above among publics that have the same value.
    std::stable_sort(order.begin(), order.end(),
                     [](const PublicSymbol* a, const PublicSymbol* b) { return a->value < b->value; });
    rows("Publics by address");
}

}  // namespace

// Shows the warnings collected up to this call, so it has to run after the steps whose warnings
// belong in the map.
std::string write_map(const Link& link, const LinkOptions& options) {
    std::string out = "tms7link map of " + output_name(link, options) + "\n";
    write_inputs(out, link);
    write_segments(out, link);
    write_memory(out, link, options);
    write_publics(out, link);
    section(out, "Start address");
    if (link.image.start) {
        // start_module can be read here because find_start_address sets it whenever it sets a
        // start address.
        out += hex(*link.image.start) + " (" + link.name_of(*link.start_module) + ")\n";
    } else {
        out += "none\n";
    }
    std::vector<std::string> warnings;
    for (const Diagnostic& m : link.diagnostics.messages) {
        if (!m.is_error()) warnings.push_back(m.text);
    }
    section(out, "Warnings");
    if (warnings.empty()) out += "none\n";
    for (const std::string& w : warnings) out += w + '\n';
    return out;
}

}  // namespace tms7
