// Segments: every linked module's parts of every named segment, with their
// sizes and alignment, then laid out in the --place ranges.
#include <algorithm>

#include "link/link.h"
#include "link/link_text.h"

namespace tms7 {

using link_text::address;

namespace {

constexpr std::uint8_t MAX_ALIGNMENT = 15;

std::uint64_t align_up(std::uint64_t value, std::uint8_t alignment) {
    std::uint64_t unit = std::uint64_t{1} << alignment;
    return (value + unit - 1) & ~(unit - 1);
}

// The size of each of the module's parts: the highest location it reaches in
// the segment, by code and by location records (reserved space included).
std::array<std::uint64_t, 256> part_sizes(const ObjectModule& module) {
    std::array<std::uint64_t, 256> size{};
    bool relocatable = false;
    std::uint8_t segment = 0;
    std::uint64_t location = 0;
    for (const CodeItem& item : module.items) {
        if (item.kind == ItemKind::location) {
            relocatable = item.relocatable;
            segment = item.number;
            location = item.value;
        } else {
            location += item.code.size();
        }
        if (relocatable) size[segment] = std::max(size[segment], location);
    }
    return size;
}

}  // namespace

const char* segment_type_name(SegmentType type) {
    switch (type) {
    case SegmentType::rseg: return "RSEG";
    case SegmentType::stack: return "STACK";
    case SegmentType::common: return "COMMON";
    }
    return "?";
}

void collect_segments(Link& link) {
    for (std::size_t m = 0; m < link.modules.size(); ++m) {
        const ObjectModule& module = link.module(m);
        std::array<std::uint64_t, 256> sizes = part_sizes(module);
        for (const SegmentDefinition& def : module.segments) {
            if (def.parameter > MAX_ALIGNMENT) {
                link.diagnostics.error("segment " + def.name + " in " + link.describe(m) + " asks for alignment 2^" +
                                       std::to_string(def.parameter) + ": at most 2^15 is possible");
                continue;
            }
            int s = link.find_segment(def.name);
            if (s >= 0 && link.segments[static_cast<std::size_t>(s)].type != def.type) {
                const LinkSegment& segment = link.segments[static_cast<std::size_t>(s)];
                link.diagnostics.error("segment " + def.name + " is " + segment_type_name(segment.type) + " in " +
                                       link.describe(link.parts[segment.parts.front()].module) + " but " +
                                       segment_type_name(def.type) + " in " + link.describe(m));
                continue;
            }
            if (s < 0) {
                link.segments.push_back({def.name, def.type, {}, 0, 0, 0, -1});
                s = static_cast<int>(link.segments.size() - 1);
                link.segment_index[def.name] = link.segments.size() - 1;
            }
            link.parts.push_back({m, def.number, sizes[def.number], def.parameter, 0, static_cast<std::size_t>(s)});
            link.modules[m].part_of_segment[def.number] = static_cast<int>(link.parts.size() - 1);
            link.segments[static_cast<std::size_t>(s)].parts.push_back(link.parts.size() - 1);
        }
    }
    // Part offsets within their segment: the segment starts on the largest
    // alignment of its parts, so the offsets stay right wherever it is placed.
    for (LinkSegment& segment : link.segments) {
        for (std::size_t p : segment.parts) segment.alignment = std::max(segment.alignment, link.parts[p].alignment);
        std::uint64_t cursor = 0;
        for (std::size_t p : segment.parts) {
            SegmentPart& part = link.parts[p];
            if (segment.type == SegmentType::common) {
                part.address = 0;
                segment.size = std::max(segment.size, part.size);
            } else {
                cursor = align_up(cursor, part.alignment);
                part.address = static_cast<std::uint32_t>(std::min<std::uint64_t>(cursor, 0xFFFFFFFFu));
                cursor += part.size;
                segment.size = cursor;
            }
        }
    }
}

namespace {

// Lays out one --place list.
void place_one(Link& link, const std::vector<Placement>& placements, int index) {
    const Placement& placement = placements[static_cast<std::size_t>(index)];
    std::uint64_t cursor = placement.first;
    for (const std::string& name : placement.segments) {
        int s = link.find_segment(name);
        if (s < 0) {
            link.diagnostics.warning("--place=" + placement.text + " names segment " + name +
                                     ", which no linked module uses");
            continue;
        }
        LinkSegment& segment = link.segments[static_cast<std::size_t>(s)];
        if (segment.placement >= 0) {
            link.diagnostics.error("segment " + name + " is placed twice: by --place=" +
                                   placements[static_cast<std::size_t>(segment.placement)].text + " and by --place=" +
                                   placement.text);
            continue;
        }
        segment.placement = index;
        std::uint64_t start = align_up(cursor, segment.alignment);
        std::uint64_t end = start + segment.size;  // first address after it
        if (end > std::uint64_t{placement.last} + 1) {
            link.diagnostics.error("segment " + name + " (" + link_text::bytes(segment.size) + " from " +
                                   address(start) + ") does not fit in --place=" + placement.text + ": it would end at " +
                                   address(end - (segment.size > 0 ? 1 : 0)) + ", after the last address " +
                                   address(placement.last) + " (" + link_text::bytes(end - placement.last - 1) +
                                   " too many)");
            // The segments after it go where it would have started; it
            // takes part in no overlap of its own.
            segment.overflowed = true;
            end = start;
        }
        // An empty segment right after one that ends at 0xFFFF starts at 0x10000,
        // where its .SFB. and .SFE. equal the .SFE. of the one before it.
        segment.start = static_cast<std::uint32_t>(std::min<std::uint64_t>(start, IMAGE_SIZE));
        for (std::size_t p : segment.parts) link.parts[p].address += segment.start;
        cursor = end;
    }
}

// Segments of different --place lists that share addresses. Each segment
// that begins inside an earlier one is reported once, with the earlier one
// that reaches farthest, so the messages stay as many as the segments. A
// segment that did not fit its range has no addresses of its own.
void check_segment_overlaps(Link& link) {
    std::vector<std::size_t> placed;
    for (std::size_t s = 0; s < link.segments.size(); ++s) {
        const LinkSegment& segment = link.segments[s];
        if (segment.placement >= 0 && segment.size > 0 && !segment.overflowed) placed.push_back(s);
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [&](std::size_t a, std::size_t b) { return link.segments[a].start < link.segments[b].start; });
    const LinkSegment* farthest = nullptr;  // of the segments so far, the one that ends last
    for (std::size_t s : placed) {
        const LinkSegment& b = link.segments[s];
        if (farthest != nullptr && farthest->start + farthest->size > b.start) {
            std::uint64_t last = std::min(farthest->start + farthest->size, b.start + b.size) - 1;
            link.diagnostics.error("segments " + farthest->name + " and " + b.name + " overlap at " +
                                   link_text::range(b.start, last));
        }
        if (farthest == nullptr || b.start + b.size > farthest->start + farthest->size) farthest = &b;
    }
}

}  // namespace

void place_segments(Link& link, const std::vector<Placement>& placements) {
    for (std::size_t i = 0; i < placements.size(); ++i) place_one(link, placements, static_cast<int>(i));
    for (const LinkSegment& segment : link.segments) {
        if (segment.placement >= 0) continue;
        const std::size_t user = link.parts[segment.parts.front()].module;
        link.diagnostics.error("segment " + segment.name + " (used by " + link.describe(user) +
                               ") is not placed: add --place=" + segment.name + "=ADDRESS");
    }
    check_segment_overlaps(link);
}

}  // namespace tms7
