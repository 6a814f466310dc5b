// Relocation: every code field of every linked module completed with the
// addresses and values now known, checked against the range class announced
// for it, and put into the image, where every byte has one owner.
#include <unordered_map>

#include "link/link.h"
#include "link/link_text.h"
#include "object/format.h"

namespace tms7 {

using link_text::address;

namespace {

// Complaints about single addresses, merged into ranges of consecutive ones.
class ClashList {
public:
    // The message text is the key, so complaints with different texts may interleave and still
    // merge. One text at 0xF000, 0xF001 and 0xF003 gives two runs, 0xF000 to 0xF001 and 0xF003
    // alone.
    void add(const std::string& what, std::uint64_t address) {
        auto it = last_.find(what);
        if (it != last_.end() && runs_[it->second].last + 1 == address) {
            runs_[it->second].last = address;
            return;
        }
        // From here only the new run of this text can grow; the index is taken before the push,
        // when it equals the size.
        last_[what] = runs_.size();
        runs_.push_back({what, address, address});
    }
    void report(Diagnostics& diagnostics) const {
        for (const Run& run : runs_) diagnostics.error(run.what + " at " + link_text::range(run.first, run.last));
    }

private:
    // Both ends are inclusive; a single address has first equal to last.
    struct Run {
        std::string what;
        std::uint64_t first, last;
    };
    std::vector<Run> runs_;
    // Holds indices into runs_, which stay valid when the vector grows.
    std::unordered_map<std::string, std::size_t> last_;
};

// Where a module's field lies, for messages.
struct FieldPlace {
    std::size_t module;
    bool relocatable;
    std::uint8_t segment;  // the module's segment number
    // Counted from the start of the module's own part, or the address itself in absolute code.
    std::uint64_t location;
    std::uint64_t address;
};

// Takes the modules one by one through module(), then finish() once. A piece number names the
// owner of an address: a segment's index, or absolute_piece_ plus the module's index for absolute
// code.
class Relocator {
public:
    explicit Relocator(Link& link)
        : link_(link), owner_(IMAGE_SIZE, -1), writer_(IMAGE_SIZE, -1),
          absolute_piece_(static_cast<int>(link.segments.size())) {
        for (std::size_t s = 0; s < link.segments.size(); ++s) {
            const LinkSegment& segment = link.segments[s];
            // The second bound is needed because an empty segment may start at 0x10000 and an
            // overflowing one may run past the end. Where segments overlap, the one with the
            // higher index keeps the address and put() reports the other.
            for (std::uint64_t a = segment.start; a < segment.start + segment.size && a < IMAGE_SIZE; ++a) {
                owner_[a] = static_cast<int>(s);
            }
        }
    }

    void module(std::size_t m) {
        const ObjectModule& module = link_.module(m);
        // Until the first location record, code is absolute from address 0, the same starting
        // state that part_sizes() uses.
        FieldPlace place{m, false, 0, 0, 0};
        for (const CodeItem& item : module.items) {
            if (item.kind == ItemKind::location) {
                place.relocatable = item.relocatable;
                place.segment = item.number;
                place.location = item.value;
                continue;
            }
            const SegmentPart* part = place.relocatable ? &part_of(m, place.segment) : nullptr;
            // The part's address already includes the segment's start, added by place_one(): a
            // part at 0xF010 and location 4 give 0xF014.
            place.address = (part != nullptr ? part->address : 0) + place.location;
            int piece = part != nullptr ? static_cast<int>(part->segment) : absolute_piece_ + static_cast<int>(m);
            std::string bytes = field_bytes(item, place);
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                put(place.address + i, static_cast<std::uint8_t>(bytes[i]), m, piece);
            }
            // Steps by the stored code size, as part_sizes() does, so that locations agree with
            // the sizes used for the layout.
            place.location += item.code.size();
        }
    }

    void finish() { clashes_.report(link_.diagnostics); }

private:
    // The number must be one for which collect_segments() has entered a part in this module.
    const SegmentPart& part_of(std::size_t m, std::uint8_t number) const {
        return link_.parts[static_cast<std::size_t>(link_.modules[m].part_of_segment[number])];
    }

    std::string piece_name(int piece) const {
        if (piece < absolute_piece_) {
            const LinkSegment& s = link_.segments[static_cast<std::size_t>(piece)];
            return "segment " + s.name;
        }
        return "absolute code of " + link_.describe(static_cast<std::size_t>(piece - absolute_piece_));
    }

    // The value a field refers to before its addend.
    std::uint32_t target(const CodeItem& item, std::size_t m) const {
        switch (item.kind) {
        case ItemKind::segment_relative:
        case ItemKind::segment_part: return part_of(m, item.number).address;
        // The start of the whole linked segment, across all modules, unlike the part address
        // above.
        case ItemKind::segment_begin: return link_.segments[part_of(m, item.number).segment].start;
        case ItemKind::segment_end: {
            const LinkSegment& s = link_.segments[part_of(m, item.number).segment];
            // The first address after the segment: start 0xF000 and size 0x20 give 0xF020.
            return static_cast<std::uint32_t>(s.start + s.size);
        }
        case ItemKind::external:
        case ItemKind::external_part: {
            int p = link_.modules[m].public_of_external[item.number];
            // An external with no public behind it counts as 0, so its field still gets bytes and
            // keeps its place.
            return p >= 0 ? link_.publics[static_cast<std::size_t>(p)].value : 0;
        }
        // Neither kind arrives here: field_bytes() returns absolute code early and module()
        // consumes location records.
        case ItemKind::absolute:
        case ItemKind::location: break;
        }
        return 0;
    }

    std::string field_bytes(const CodeItem& item, const FieldPlace& place) {
        if (item.kind == ItemKind::absolute) return item.code;
        std::uint64_t base = target(item, place.module);
        // With base 0xF0F8, value 8 and k 1 the sum is 0xF100 and the byte 0xF1; adding only the
        // high bytes would give 0xF0. These single bytes skip the range check.
        if (item.kind == ItemKind::segment_part || item.kind == ItemKind::external_part) {
            // Byte k of the sum: the carried lower bytes give the carry into it.
            return std::string(1, static_cast<char>(((base + item.value) >> (8 * item.k)) & 0xFF));
        }
        // Cutting to 32 bits lets a negative addend wrap: base 0x10 plus 0xFFFFFFF0 gives 0.
        auto value = static_cast<std::uint32_t>(base + item.value);
        std::size_t width = item.code.size();
        // A value out of range is reported but still stored, cut to the field's width, so the rest
        // of the module is checked too.
        if (width <= 2) check_range(item, place, static_cast<std::int32_t>(value));
        std::string bytes(width, '\0');
        // Most significant byte first: 0xF012 in two bytes becomes F0 12.
        for (std::size_t i = 0; i < width; ++i) bytes[width - 1 - i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        return bytes;
    }

    void check_range(const CodeItem& item, const FieldPlace& place, std::int32_t value) {
        bool byte = item.code.size() == 1;
        // The remainder keeps the index inside the tables, while the message below shows the class
        // as the object gave it.
        const ClassLimits& limits = (byte ? byte_class_limits : word_class_limits)[item.range_class % RANGE_CLASSES];
        if (value >= limits.lower && value <= limits.upper) return;
        std::string where = link_.describe(place.module) + ", ";
        if (place.relocatable) {
            where += "segment " + link_.segments[part_of(place.module, place.segment).segment].name + " offset " +
                     address(place.location) + " (address " + address(place.address) + ")";
        } else {
            where += "absolute address " + address(place.address);
        }
        link_.diagnostics.error(where + ": value " + link_text::signed_value(value) + " is outside " +
                                std::to_string(limits.lower) + ".." + std::to_string(limits.upper) + " (" +
                                (byte ? "byte" : "word") + " field, range class " +
                                std::to_string(item.range_class) + ")");
    }

    // The order of the tests matters: bounds before any indexing, then the owner, then the writer.
    // A byte that fails a test is not stored, so the first one written stays in the image.
    void put(std::uint64_t a, std::uint8_t value, std::size_t m, int piece) {
        if (a >= IMAGE_SIZE) {
            clashes_.add(piece_name(piece) + " lies above 0xFFFF", a);
            return;
        }
        int& owner = owner_[a];
        // Absolute code claims free addresses as it comes; segments claimed theirs in the
        // constructor.
        if (owner < 0 && piece >= absolute_piece_) owner = piece;
        if (owner != piece) {
            clashes_.add(piece_name(piece) + " overlaps " + piece_name(owner), a);
            return;
        }
        int& writer = writer_[a];
        // An error even when both bytes are equal, and in COMMON segments too.
        if (writer == static_cast<int>(m)) {
            clashes_.add(link_.describe(m) + " writes twice to the same address", a);
            return;
        }
        // Another module can only have written here in a COMMON segment, whose parts all start at
        // offset 0; absolute pieces differ by module and other parts do not overlap. Two modules
        // giving 0x55 agree, while 0x55 and 0xAA clash.
        if (writer >= 0 && link_.image.bytes[a] != value) {
            clashes_.add("COMMON segment " + link_.segments[static_cast<std::size_t>(piece)].name + ": " +
                             link_.describe(static_cast<std::size_t>(writer)) + " and " + link_.describe(m) +
                             " give different bytes",
                         a);
            return;
        }
        // Remembering just the latest module is enough because relocate() finishes one module
        // before the next.
        writer = static_cast<int>(m);
        link_.image.set(static_cast<std::uint16_t>(a), value);
        if (piece >= absolute_piece_) note_absolute(m, a);
    }

    void note_absolute(std::size_t m, std::uint64_t a) {
        auto& runs = link_.absolute_runs;
        // Only the newest run can grow, so a module that returns to an earlier area starts another
        // run there.
        if (!runs.empty() && runs.back().module == m && runs.back().last + 1 == a) {
            runs.back().last = static_cast<std::uint32_t>(a);
        } else {
            runs.push_back({m, static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(a)});
        }
    }

    Link& link_;
    std::vector<int> owner_;   // per address: segment index, or absolute_piece_ + module
    std::vector<int> writer_;  // per address: the module that wrote the byte
    int absolute_piece_;
    // Held back until finish() so that neighbouring bytes merge; range errors go to the
    // diagnostics at once and therefore come first.
    ClashList clashes_;
};

}  // namespace

// Needs the segments placed and the publics' values set beforehand. Without the closing finish()
// the collected clashes would never be reported.
void relocate(Link& link) {
    Relocator relocator(link);
    for (std::size_t m = 0; m < link.modules.size(); ++m) relocator.module(m);
    relocator.finish();
}

}  // namespace tms7
