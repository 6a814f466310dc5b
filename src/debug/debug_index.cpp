/*
 * Turns one linked debug record into lookup tables at construction, then answers queries from them
 * without changing any state. Address queries read two tables with one cell per address, filled by
 * painting spans in order of priority so that the first painter keeps a cell. Macro calls are
 * given pre-order positions, which makes a call and everything nested in it one contiguous range
 * that a binary search can find; the file and line queries rest on this. The tables hold indexes
 * into the stored record, or views of its strings, so that record must stay unchanged while the
 * index lives.
 */
#include "debug/debug_index.h"

#include <algorithm>
#include <numeric>

#include "common/numbers.h"
#include "common/printable.h"

namespace tms7 {

namespace {

// Valid addresses run from 0 to 0xFFFF. This is both the size of the per-address tables and the
// exclusive bound that a lookup checks before it indexes them.
constexpr std::uint32_t ADDRESS_SPACE = 0x10000;

// With the file in the high half, plain integer order is order by file and then by line. The two
// parts can be taken back with a shift and a cast to 32 bits.
std::uint64_t file_line_key(std::uint32_t file, std::uint32_t line) { return (std::uint64_t{file} << 32) | line; }

// Paints cells of an address table: each cell once, by the first painter
// that reaches it, however much the painted spans overlap (each cell is
// skipped over in near-constant time once painted).
class OncePainter {
public:
    // A cell that points to itself is unpainted. The extra cell at 0x10000 is a sentinel: after
    // 0xFFFF is painted, the search for the next free cell lands there, which is beyond `last` and
    // ends the loop. Spans must therefore end below ADDRESS_SPACE.
    OncePainter() : next_(ADDRESS_SPACE + 1) { std::iota(next_.begin(), next_.end(), 0u); }
    template <typename Paint>
    void paint(std::uint32_t first, std::uint32_t last, Paint&& paint) {
        // Starts at the first free cell at or after `first`, which may already lie past `last`;
        // then nothing is painted.
        std::uint32_t a = find(first);
        while (a <= last) {
            paint(a);
            // Links the painted cell to its neighbour, so that later searches pass over it. With 5
            // to 7 painted, a span 4 to 9 paints 4, jumps to 8 and goes on to 9.
            next_[a] = a + 1;
            a = find(a + 1);
        }
    }

private:
    // Follows the links to the first unpainted cell at or after `a`. The second loop then points
    // every cell on the way straight at that result, which keeps long painted runs cheap to cross
    // the next time.
    std::uint32_t find(std::uint32_t a) {
        std::uint32_t root = a;
        while (next_[root] != root) root = next_[root];
        while (next_[a] != root) {
            std::uint32_t up = next_[a];
            next_[a] = root;
            a = up;
        }
        return root;
    }
    std::vector<std::uint32_t> next_;
};

// Sorts `items` by key(item), stably, a 16-bit digit at a time, passing over
// the digits in which no two keys differ: linear time for the index's
// hundred thousand entries.
template <typename T, typename Key>
void radix_sort(std::vector<T>& items, Key key) {
    if (items.size() < 2) return;
    // A bit differs between some two keys exactly where `any` and `every` differ. Keys 0x10005 and
    // 0x10009 give 0x1000D and 0x10001, whose difference 0xC lies in the lowest digit, so one pass
    // is enough.
    std::uint64_t any = 0, every = ~std::uint64_t{0};
    for (const T& x : items) {
        any |= key(x);
        every &= key(x);
    }
    std::vector<T> sorted(items.size());
    // One entry more than there are digit values, because counts are stored one place up. Digits
    // 2, 0, 2 give start[1] = 1 and start[3] = 2; after summing, start[0] = 0 and start[2] = 1,
    // the first slots for digits 0 and 2.
    std::vector<std::uint32_t> start(0x10001);
    for (int shift = 0; shift < 64; shift += 16) {
        if ((((any ^ every) >> shift) & 0xFFFF) == 0) continue;
        std::fill(start.begin(), start.end(), 0);
        for (const T& x : items) start[((key(x) >> shift) & 0xFFFF) + 1] += 1;
        for (std::size_t d = 1; d < start.size(); ++d) start[d] += start[d - 1];
        // Taking the items in their current order and advancing the slot keeps equal digits in
        // order. Each later pass relies on that to preserve the order made by the lower digits.
        for (T& x : items) sorted[start[(key(x) >> shift) & 0xFFFF]++] = std::move(x);
        items.swap(sorted);
    }
}

// Folds ASCII letters only, whatever the locale; other bytes compare as they are.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool same_letters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string_view last_component(std::string_view path) {
    // Both separators count on every host, so a record that holds paths of either style can be
    // searched. A path that ends in a separator gives an empty component.
    std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool is_label(const LinkedSymbol& s) {
    // The range check keeps the label tables to values that an address can reach.
    return s.kind == DebugSymbolKind::label && s.segment != LINKED_NO_VALUE && s.value < ADDRESS_SPACE;
}

// Two records of one definition: a DEFINE or a macro that every later module
// of a source keeps.
bool same_definition(const LinkedSymbol& a, const LinkedSymbol& b) {
    // The module is not compared, since the repeated records come from different modules. Names
    // are not compared either: the candidates passed in were all found under one name.
    return a.kind == b.kind && a.segment == b.segment && a.value == b.value && a.file == b.file && a.line == b.line &&
           a.column == b.column && a.scope == b.scope;
}

}  // namespace

DebugIndex::DebugIndex(LinkedDebug debug) : debug_(std::move(debug)) {
    // Has to run before index_file_lines, which searches the call positions, subtree sizes and
    // expanded-line keys built here.
    index_calls();
    index_addresses();
    index_file_lines();
    index_names();
}

// ---- Addresses ----

void DebugIndex::index_calls() {
    std::size_t n = debug_.calls.size();
    // Calls are numbered from 1; entry 0 stands for the root above all outermost calls. Each size
    // starts at 1 to count the call itself.
    call_pre_.assign(n + 1, 0);
    call_size_.assign(n + 1, 1);
    // A parent always has a smaller number than its calls: subtree sizes from
    // the last call back, pre-order positions from the first on.
    for (std::size_t c = n; c >= 1; --c) {
        // Going from the last call back, a call's own size is complete before it is added to its
        // parent's. A parent number that is not smaller than the call's is left out here and
        // treated as the root below.
        std::uint32_t parent = debug_.calls[c - 1].parent;
        if (parent < c) call_size_[parent] += call_size_[c];
    }
    // For each call, the next free position inside its range. If calls 1 to 4 have parents 0, 1,
    // 0, 1, call 1 has size 3 and the positions become 1, 2, 4, 3: call 1 and its nested calls 2
    // and 4 fill positions 1 to 3.
    std::vector<std::uint32_t> next_slot(n + 1, 0);
    next_slot[0] = 1;
    for (std::size_t c = 1; c <= n; ++c) {
        std::uint32_t parent = debug_.calls[c - 1].parent;
        if (parent >= c) parent = 0;
        call_pre_[c] = next_slot[parent];
        next_slot[parent] += call_size_[c];
        next_slot[c] = call_pre_[c] + 1;
    }
    for (std::uint32_t i = 0; i < debug_.lines.size(); ++i) {
        // Lines outside any macro call, and lines whose call number is not in the table, are left
        // out; the second check also keeps the lookups in call_pre_ within bounds.
        if (debug_.lines[i].call != 0 && debug_.lines[i].call <= n) expanded_lines_.push_back(i);
    }
    // After this sort, the lines made by a call at any depth are neighbours. expanded_keys_ runs
    // parallel to expanded_lines_, so a position found in one is valid in the other.
    radix_sort(expanded_lines_, [&](std::uint32_t i) { return std::uint64_t{call_pre_[debug_.lines[i].call]}; });
    expanded_keys_.reserve(expanded_lines_.size());
    for (std::uint32_t i : expanded_lines_) expanded_keys_.push_back(call_pre_[debug_.lines[i].call]);
}

std::uint32_t DebugIndex::area_of(std::uint32_t module, std::uint32_t segment) {
    std::uint64_t key = (std::uint64_t{module} << 32) | segment;
    // The index offered is the one the new area will get, so the map and the vector stay in step.
    // Areas are referred to by index because the vector may move its elements as it grows.
    auto [it, fresh] = area_index_.try_emplace(key, static_cast<std::uint32_t>(areas_.size()));
    if (fresh) areas_.push_back({module, segment, {}});
    return it->second;
}

void DebugIndex::index_addresses() {
    const std::vector<LinkedLine>& lines = debug_.lines;
    // Nesting depth by call number: 0 for a plain line, 1 for an outermost call. One forward pass
    // is enough because a parent comes before its calls.
    std::vector<std::uint32_t> depth(debug_.calls.size() + 1, 0);
    for (std::size_t c = 1; c <= debug_.calls.size(); ++c) {
        std::uint32_t parent = debug_.calls[c - 1].parent;
        depth[c] = parent < c ? depth[parent] + 1 : 1;
    }
    // Painting order: deepest first, then shortest, then the later line
    // (the lines are taken last first, and the sort keeps their order).
    struct Painting {
        std::uint64_t key;
        std::uint32_t line;
    };
    std::vector<Painting> order(lines.size());
    for (std::uint32_t i = 0; i < lines.size(); ++i) {
        std::uint32_t line = static_cast<std::uint32_t>(lines.size()) - 1 - i;
        std::uint64_t d = lines[line].call < depth.size() ? std::min<std::uint32_t>(depth[lines[line].call], 0xFFFF) : 0;
        // Depth is inverted so that an ascending sort puts the deepest first, and capped so that
        // the subtraction cannot wrap. The low 17 bits leave room for a length of 0x10000. A
        // 3-byte line at depth 2 gets (0xFFFD << 17) | 3, which sorts before a 1-byte line at
        // depth 1 with (0xFFFE << 17) | 1.
        order[i] = {((0xFFFF - d) << 17) | lines[line].length(), line};
    }
    radix_sort(order, [](const Painting& p) { return p.key; });
    line_owner_.assign(ADDRESS_SPACE, 0);
    OncePainter lines_painter;
    for (const Painting& p : order) {
        std::uint32_t i = p.line;
        // Stored one higher than the line index, so that 0 can mean that no line covers the
        // address.
        lines_painter.paint(lines[i].address, lines[i].last, [&](std::uint32_t a) { line_owner_[a] = i + 1; });
    }

    // Areas: the parts in link order, then each module's absolute code.
    area_owner_.assign(ADDRESS_SPACE, NO_AREA);
    // One painter serves both loops below. Cells taken by a part stay with it, and among
    // overlapping parts the earlier one wins.
    OncePainter areas_painter;
    for (const LinkedPart& p : debug_.parts) {
        // An empty part has no last address: size 0 at address 0 would wrap to 0xFFFFFFFF, be
        // clamped to 0xFFFF and claim every free cell.
        if (p.size == 0 || p.address >= ADDRESS_SPACE) continue;
        std::uint32_t area = area_of(p.module, p.segment);
        std::uint32_t last = std::min<std::uint32_t>(p.address + p.size - 1, ADDRESS_SPACE - 1);
        areas_painter.paint(p.address, last, [&](std::uint32_t a) { area_owner_[a] = area; });
    }
    std::vector<std::uint32_t> absolute_area(debug_.modules.size(), NO_AREA);
    for (const LinkedLine& l : lines) {
        if (l.module >= absolute_area.size()) continue;
        std::uint32_t& area = absolute_area[l.module];
        // Lines of all segments come through here, but those inside a part find their cells
        // already painted. Only the remaining cells go to the module's absolute area, which is
        // made at the module's first line.
        if (area == NO_AREA) area = area_of(l.module, LINKED_ABSOLUTE);
        areas_painter.paint(l.address, l.last, [&](std::uint32_t a) { area_owner_[a] = area; });
    }

    // Labels by area, each area's by value, a public one first among equals.
    for (std::uint32_t i = 0; i < debug_.symbols.size(); ++i) {
        const LinkedSymbol& s = debug_.symbols[i];
        if (!is_label(s)) continue;
        // An absolute label goes into this list for addresses that no area owns, and also into its
        // module's absolute area if there is one.
        if (s.segment == LINKED_ABSOLUTE) absolute_labels_.push_back(i);
        // Looks up without creating: an area made now would own no address, so its labels could
        // never be reached.
        auto it = area_index_.find((std::uint64_t{s.module} << 32) | s.segment);
        if (it != area_index_.end()) areas_[it->second].labels.push_back(i);
    }
    // The final comparison by index makes this a total order, so the result does not depend on how
    // std::sort treats equals. symbol_at relies on the public label coming first among equal
    // values.
    auto by_value = [&](std::uint32_t a, std::uint32_t b) {
        const LinkedSymbol& x = debug_.symbols[a];
        const LinkedSymbol& y = debug_.symbols[b];
        if (x.value != y.value) return x.value < y.value;
        bool xp = x.scope == DebugScope::public_, yp = y.scope == DebugScope::public_;
        if (xp != yp) return xp;
        return a < b;
    };
    for (Area& area : areas_) std::sort(area.labels.begin(), area.labels.end(), by_value);
    std::sort(absolute_labels_.begin(), absolute_labels_.end(), by_value);
}

const LinkedLine* DebugIndex::line_at(std::uint32_t address) const {
    if (address >= ADDRESS_SPACE || line_owner_[address] == 0) return nullptr;
    // Points into the stored record, so it is valid only as long as the index is.
    return &debug_.lines[line_owner_[address] - 1];
}

const DebugCall* DebugIndex::call(std::uint32_t number) const {
    // Number 0 means no call. The null returned for it is what normally ends the walk in
    // call_chain.
    if (number == 0 || number > debug_.calls.size()) return nullptr;
    return &debug_.calls[number - 1];
}

std::vector<const DebugCall*> DebugIndex::call_chain(const LinkedLine& line) const {
    std::vector<const DebugCall*> chain;
    std::uint32_t c = line.call;
    while (const DebugCall* frame = call(c)) {
        chain.push_back(frame);
        // Numbers must fall at every step outward. Stopping when they do not guarantees an end
        // even if the parents form a loop.
        if (frame->parent >= c) break;
        c = frame->parent;
    }
    return chain;
}

std::optional<std::uint32_t> DebugIndex::module_at(std::uint32_t address) const {
    if (address >= ADDRESS_SPACE || area_owner_[address] == NO_AREA) return std::nullopt;
    return areas_[area_owner_[address]].module;
}

SymbolOffset DebugIndex::symbol_at(std::uint32_t address) const {
    if (address >= ADDRESS_SPACE) return {};
    // Searching only the labels of the area that owns the address keeps a label of another module
    // or segment from naming it, even if that label is nearer.
    const std::vector<std::uint32_t>& labels =
        area_owner_[address] == NO_AREA ? absolute_labels_ : areas_[area_owner_[address]].labels;
    auto value_below = [&](std::uint32_t v, std::uint32_t s) { return v < debug_.symbols[s].value; };
    auto after = std::upper_bound(labels.begin(), labels.end(), address, value_below);
    if (after == labels.begin()) return {};
    // The search above ends just past the last label at or below the address, so this steps back
    // to the first label with the same value. With a public and a local label at 0xF000 and
    // another at 0xF010, address 0xF002 gives the public one and offset 2.
    std::uint32_t value = debug_.symbols[*(after - 1)].value;
    auto first = std::lower_bound(labels.begin(), after, value,
                                  [&](std::uint32_t s, std::uint32_t v) { return debug_.symbols[s].value < v; });
    const LinkedSymbol& symbol = debug_.symbols[*first];
    return {&symbol, address - symbol.value};
}

std::string DebugIndex::address_name(std::uint32_t address) const {
    SymbolOffset at = symbol_at(address);
    // An empty result tells callers that no label applies. The offset below is written in decimal,
    // so 16 bytes past LOOP gives LOOP+16.
    if (at.symbol == nullptr) return {};
    if (at.offset == 0) return at.symbol->name;
    return at.symbol->name + "+" + std::to_string(at.offset);
}

// ---- Files and lines ----

void DebugIndex::index_file_lines() {
    file_lines_.reserve(debug_.lines.size() + debug_.calls.size());
    for (std::uint32_t i = 0; i < debug_.lines.size(); ++i) {
        // A line index is stored with the top bit clear, which is how addresses_of_line tells it
        // from a call number.
        file_lines_.push_back({file_line_key(debug_.lines[i].file, debug_.lines[i].line), i});
    }
    for (std::uint32_t c = 1; c <= debug_.calls.size(); ++c) {
        // Only calls whose expansion made bytes give their line addresses.
        auto first = std::lower_bound(expanded_keys_.begin(), expanded_keys_.end(), call_pre_[c]);
        if (first == expanded_keys_.end() || *first >= call_pre_[c] + call_size_[c]) continue;
        file_lines_.push_back({file_line_key(debug_.calls[c - 1].file, debug_.calls[c - 1].line), CALL_REF | c});
    }
    radix_sort(file_lines_, [](const FileLineEntry& e) { return e.key; });

    // Lines with code: those of instructions, and the calls whose expansion
    // holds an instruction at any depth (a call's parent has a smaller
    // number, so marks flow up from the last call back).
    std::vector<std::uint8_t> call_has_code(debug_.calls.size() + 1, 0);
    code_lines_.reserve(file_lines_.size());
    for (const LinkedLine& l : debug_.lines) {
        if (l.kind != DebugKind::code) continue;
        code_lines_.push_back(file_line_key(l.file, l.line));
        // Plain lines mark entry 0, which the loop below never reads because it stops at call 1.
        if (l.call < call_has_code.size()) call_has_code[l.call] = 1;
    }
    for (std::size_t c = debug_.calls.size(); c >= 1; --c) {
        if (call_has_code[c] == 0) continue;
        code_lines_.push_back(file_line_key(debug_.calls[c - 1].file, debug_.calls[c - 1].line));
        std::uint32_t parent = debug_.calls[c - 1].parent;
        if (parent < c) call_has_code[parent] = 1;
    }
    radix_sort(code_lines_, [](std::uint64_t key) { return key; });
    // One source line can give many entries, for instance when it makes several instructions or
    // calls. std::unique removes only neighbours, so the sort has to come first.
    code_lines_.erase(std::unique(code_lines_.begin(), code_lines_.end()), code_lines_.end());
    code_lines_.shrink_to_fit();
}

bool DebugIndex::find_file(std::string_view name, std::uint32_t& file, std::string& error) const {
    const std::vector<DebugFile>& files = debug_.files;
    // Collects all matches of one rule, so that a tie can be reported. Each looser rule below is
    // tried only when the stricter ones found nothing: an exact path wins even if other files
    // share its last component.
    auto pick = [&](auto&& matches) {
        std::vector<std::uint32_t> found;
        for (std::uint32_t i = 0; i < files.size(); ++i) {
            if (matches(files[i])) found.push_back(i);
        }
        return found;
    };
    std::vector<std::uint32_t> found = pick([&](const DebugFile& f) { return f.path == name; });
    if (found.empty()) found = pick([&](const DebugFile& f) { return f.name == name; });
    if (found.empty())
        found = pick([&](const DebugFile& f) {
            return last_component(f.path) == name || last_component(f.name) == name;
        });
    if (found.empty())
        found = pick([&](const DebugFile& f) {
            return same_letters(last_component(f.path), name) || same_letters(last_component(f.name), name);
        });
    // Several matches under one rule are an error and do not lead on to the next rule. `file` is
    // set only on success.
    if (found.size() == 1) {
        file = found[0];
        return true;
    }
    if (found.empty()) {
        error = "no source file " + printable_name(name) + " in the debug information";
        return false;
    }
    error = "the file name " + printable_name(name) + " is ambiguous:";
    for (std::size_t k = 0; k < found.size(); ++k) error += (k == 0 ? " " : ", ") + printable_name(files[found[k]].path);
    return false;
}

void DebugIndex::add_span(std::vector<AddressSpan>& spans, const LinkedLine& line) const {
    spans.push_back({line.address, line.last});
}

std::vector<AddressSpan> DebugIndex::addresses_of_line(std::uint32_t file, std::uint32_t line) const {
    // The comparison looks at the key alone, so the 0 in the probe has no effect and all lines and
    // calls at this place are found.
    auto range = std::equal_range(file_lines_.begin(), file_lines_.end(), FileLineEntry{file_line_key(file, line), 0},
                                  [](const FileLineEntry& a, const FileLineEntry& b) { return a.key < b.key; });
    std::vector<AddressSpan> spans;
    for (auto it = range.first; it != range.second; ++it) {
        if ((it->ref & CALL_REF) == 0) {
            add_span(spans, debug_.lines[it->ref]);
            continue;
        }
        std::uint32_t c = it->ref & ~CALL_REF;
        auto first = std::lower_bound(expanded_keys_.begin(), expanded_keys_.end(), call_pre_[c]);
        // The half-open range from the call's position to position plus size covers its own lines
        // and those of all nested calls.
        auto last = std::lower_bound(first, expanded_keys_.end(), call_pre_[c] + call_size_[c]);
        for (auto k = first; k != last; ++k) {
            add_span(spans, debug_.lines[expanded_lines_[static_cast<std::size_t>(k - expanded_keys_.begin())]]);
        }
    }
    std::sort(spans.begin(), spans.end(), [](const AddressSpan& a, const AddressSpan& b) { return a.first < b.first; });
    std::vector<AddressSpan> joined;
    for (const AddressSpan& s : spans) {
        // Spans are inclusive, so 0x10 to 0x12 and 0x13 to 0x15 touch and become 0x10 to 0x15. The
        // maximum is needed because a span may lie wholly inside the one before it, as when a call
        // and a call nested in it are on the same source line.
        if (!joined.empty() && s.first <= joined.back().last + 1) {
            joined.back().last = std::max(joined.back().last, s.last);
        } else {
            joined.push_back(s);
        }
    }
    return joined;
}

std::optional<std::uint32_t> DebugIndex::next_line_with_code(std::uint32_t file, std::uint32_t line) const {
    auto it = std::lower_bound(code_lines_.begin(), code_lines_.end(), file_line_key(file, line));
    // The search runs over all files in one list. Past the last code line of this file it lands on
    // a later file or the end, and both mean there is none.
    if (it == code_lines_.end() || (*it >> 32) != file) return std::nullopt;
    return static_cast<std::uint32_t>(*it);
}

std::vector<std::uint32_t> DebugIndex::lines_with_code(std::uint32_t file) const {
    auto first = std::lower_bound(code_lines_.begin(), code_lines_.end(), file_line_key(file, 0));
    // The two bounds are the smallest and largest possible keys of the file, so its lines form one
    // run. The cast below drops the file half of the key.
    auto last = std::upper_bound(first, code_lines_.end(), file_line_key(file, 0xFFFFFFFFu));
    std::vector<std::uint32_t> lines;
    lines.reserve(static_cast<std::size_t>(last - first));
    for (auto it = first; it != last; ++it) lines.push_back(static_cast<std::uint32_t>(*it));
    return lines;
}

// ---- Names ----

std::vector<std::uint32_t> DebugIndex::named(std::string_view name) const {
    std::vector<std::uint32_t> found;
    auto it = names_.find(name);
    if (it == names_.end()) return found;
    // Follows the chain built by index_names, which yields the symbols in ascending index order.
    for (std::uint32_t s = it->second; s != NO_SYMBOL; s = same_name_next_[s]) found.push_back(s);
    return found;
}

void DebugIndex::index_names() {
    names_.reserve(debug_.symbols.size());
    same_name_next_.assign(debug_.symbols.size(), NO_SYMBOL);
    // Holds the tail of each name's chain, kept under the index of the name's first symbol, so
    // appending takes no walk. For names A, B, A, A the map keeps A at 0, and the links become 0
    // to 2 and 2 to 3.
    std::vector<std::uint32_t> last(debug_.symbols.size(), NO_SYMBOL);
    for (std::uint32_t i = 0; i < debug_.symbols.size(); ++i) {
        // The keys are views of the names inside debug_, not copies, so those strings must not
        // change or move.
        auto [it, fresh] = names_.try_emplace(debug_.symbols[i].name, i);
        if (!fresh) same_name_next_[last[it->second]] = i;
        last[it->second] = i;
    }
}

std::string DebugIndex::qualified_name(const LinkedSymbol& symbol) const {
    // A module number outside the table shows as "?", so that building a message cannot read past
    // the end.
    std::string module = symbol.module < debug_.modules.size() ? debug_.modules[symbol.module].name : "?";
    return module + "." + symbol.name;
}

bool DebugIndex::find_module(std::string_view name, std::uint32_t& module, std::string& error) const {
    std::vector<std::uint32_t> found;
    // The whole list is scanned even after a match, because a second module of the same name must
    // be reported. The message lists object names, since the module names are identical.
    for (std::uint32_t m = 0; m < debug_.modules.size(); ++m) {
        if (debug_.modules[m].name == name) found.push_back(m);
    }
    if (found.size() == 1) {
        module = found[0];
        return true;
    }
    if (found.empty()) {
        error = "no module " + printable_name(name) + " in the debug information";
        return false;
    }
    error = "the module name " + printable_name(name) + " is ambiguous: it is linked from";
    for (std::size_t k = 0; k < found.size(); ++k)
        error += (k == 0 ? " " : ", ") + printable_name(debug_.modules[found[k]].object);
    return false;
}

// One of several symbols of one name: the only one, or several records of
// one definition; otherwise an error naming them all.
const LinkedSymbol* DebugIndex::choose(const std::vector<std::uint32_t>& candidates, std::string_view name,
                                       std::string& error) const {
    // Needs at least one candidate. find_symbol ensures this by returning early when the name is
    // unknown.
    const LinkedSymbol& first = debug_.symbols[candidates[0]];
    bool one = std::all_of(candidates.begin(), candidates.end(),
                           [&](std::uint32_t c) { return same_definition(first, debug_.symbols[c]); });
    if (one) return &first;
    error = "the name " + printable_name(name) + " is ambiguous:";
    for (std::size_t k = 0; k < candidates.size(); ++k)
        error += (k == 0 ? " " : ", ") + printable_name(qualified_name(debug_.symbols[candidates[k]]));
    error += " (write MODULE.NAME)";
    return nullptr;
}

const LinkedSymbol* DebugIndex::find_symbol(std::string_view name, std::optional<std::uint32_t> context_module,
                                            std::string& error) const {
    // Splits at the last dot, so the module part may itself contain dots: A.B.LOOP is LOOP in
    // module A.B. A name with a dot is never retried as an unqualified one.
    std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        std::uint32_t module = 0;
        if (!find_module(name.substr(0, dot), module, error)) return nullptr;
        std::string_view symbol = name.substr(dot + 1);
        for (std::uint32_t s : named(symbol)) {
            if (debug_.symbols[s].module == module) return &debug_.symbols[s];
        }
        error = printable_name(symbol) + " is not defined in module " + printable_name(name.substr(0, dot));
        return nullptr;
    }
    std::vector<std::uint32_t> all = named(name);
    if (all.empty()) {
        error = printable_name(name) + " is not defined";
        return nullptr;
    }
    // The context module wins outright: its local symbol hides a public one of the same name
    // elsewhere.
    if (context_module) {
        for (std::uint32_t s : all) {
            if (debug_.symbols[s].module == *context_module) return &debug_.symbols[s];
        }
    }
    // If there is any public symbol, locals of other modules are ignored and cannot make the name
    // ambiguous.
    std::vector<std::uint32_t> publics;
    for (std::uint32_t s : all) {
        if (debug_.symbols[s].scope == DebugScope::public_) publics.push_back(s);
    }
    return choose(publics.empty() ? all : publics, name, error);
}

std::optional<std::uint32_t> DebugIndex::resolve(std::string_view text, std::optional<std::uint32_t> context_module,
                                                 std::string& error) const {
    // The offset follows the last sign (a module name may hold a dash).
    std::size_t sign = text.find_last_of("+-");
    // A sign in first place is part of the base, not an operator. With npos the substr below takes
    // the whole text, and the offset stays 0.
    if (sign == 0) sign = std::string_view::npos;
    std::string_view base = text.substr(0, sign);
    std::uint32_t offset = 0;
    bool negative = false;
    if (sign != std::string_view::npos) {
        negative = text[sign] == '-';
        auto n = parse_number(text.substr(sign + 1));
        if (!n) {
            error = "not a number after " + std::string(1, text[sign]) + ": " + printable_name(text);
            return std::nullopt;
        }
        offset = *n;
    }
    std::uint32_t value = 0;
    // Also guards the look at base[0] below.
    if (base.empty()) {
        error = "no address or name: " + printable_name(text);
        return std::nullopt;
    }
    // Only a leading digit or $ marks a number. 0F000H is read as one, while F000H is looked up as
    // a symbol.
    if ((base[0] >= '0' && base[0] <= '9') || base[0] == '$') {
        auto n = parse_number(base);
        if (!n) {
            error = "not a number: " + printable_name(base);
            return std::nullopt;
        }
        value = *n;
    } else {
        const LinkedSymbol* symbol = find_symbol(base, context_module, error);
        if (symbol == nullptr) return std::nullopt;
        // A symbol without a value can be found by name but has nothing to add the offset to.
        if (symbol->segment == LINKED_NO_VALUE) {
            error = printable_name(base) + " is a macro, not a value";
            return std::nullopt;
        }
        value = symbol->value;
    }
    // Unsigned arithmetic wraps: 0-1 gives 0xFFFFFFFF. The result is not limited to the address
    // space, and the address lookups above return an empty answer for values beyond it.
    return negative ? value - offset : value + offset;
}

}  // namespace tms7
