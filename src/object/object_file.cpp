// Object modules from decoded records: records are taken in file order into
// the module they belong to, the range classes in force are attached to the
// fields they govern, and the structure of every module is checked.
#include "object/object_file.h"

#include <array>
#include <optional>
#include <unordered_set>

#include "object/format.h"
#include "object/object_records.h"

namespace tms7 {

namespace {

// Builds modules from decoded records and stops at the first damage. read_object_file feeds
// complete records to one Builder, whose take acts on the layout: a header opens a module, the
// records after it fill it, and an end record checks it and moves it into the file. The Builder's
// range classes, number flags and segment names belong to the open module and are reset by the
// next header. If no record was refused, stopped turns the reason the scan ended into damage or
// success. damage_text and not_object_text then word a failure for the user.
std::string hex(std::uint64_t value, int digits) {
    static constexpr char chars[] = "0123456789ABCDEF";
    std::string s;
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) s += chars[(value >> shift) & 0xFu];
    return s;
}

// The fields of one relocatable-field tag: what it refers to and whether its
// offset is negative.
struct FieldTag {
    ItemKind kind;
    bool negative;
};

// Tag 0x25 lies in the word group that starts at 0x20: 5 % 4 is 1, an external, and 5 >= 4 makes
// the offset negative. Byte-part tags must not come here, since field_group would count 0x1E and
// 0x1F as byte fields; add_field branches them off first.
FieldTag field_of_tag(std::uint8_t tag) {
    // Indexed by FieldTarget.
    static constexpr ItemKind kinds[FIELD_TARGETS] = {ItemKind::segment_relative, ItemKind::external,
                                                      ItemKind::segment_begin, ItemKind::segment_end};
    return {kinds[field_target(tag)], field_is_negative(tag)};
}

// Big-endian bytes as a number.
std::uint32_t number_of(std::string_view bytes) {
    std::uint32_t v = 0;
    // The cast stops sign extension: where char is signed, a byte FF would otherwise set all the
    // higher bits of v. Four bytes fit; a fifth would push the first one out.
    for (char c : bytes) v = (v << 8) | static_cast<std::uint8_t>(c);
    return v;
}

// The state of one reading. `module` is engaged from a header to its end record, and take tells
// inside from outside by it. The file and the damage are held by reference and must outlive the
// builder.
struct Builder {
    Builder(ObjectFile& f, ObjectDamage& d) : file(f), damage(d) {}

    ObjectFile& file;
    ObjectDamage& damage;
    std::optional<ObjectModule> module;
    // The classes in force are copied into each byte or word field as it is added, so a later
    // class record does not alter earlier items.
    std::uint8_t byte_class = 0;
    std::uint8_t word_class = 0;
    // One flag for each number 0..255, so that check_numbers can test a use without searching the
    // module's lists.
    std::array<bool, 256> has_segment{};
    std::array<bool, 256> has_external{};
    std::unordered_set<std::string> segment_names;

    // Returns false so that a caller can report and leave in one statement. The module's name is
    // read here, so `module` must still hold it when a check fails; outside a module the name is
    // empty and damage_text leaves that part out.
    bool fail(std::size_t offset, std::string message) {
        damage.offset = offset;
        damage.module = module ? module->header.name : std::string();
        damage.message = std::move(message);
        return false;
    }

    bool start_module(const Record& r) {
        // Tested before emplace, so that a header of another format opens no module.
        if (r.format[0] != FORMAT_BYTES[0] || r.format[1] != FORMAT_BYTES[1]) {
            return fail(r.offset, "unknown object format " + hex(r.format[0], 2) + " " + hex(r.format[1], 2) +
                                      " in the module header (expected " + hex(FORMAT_BYTES[0], 2) + " " +
                                      hex(FORMAT_BYTES[1], 2) + ")");
        }
        module.emplace();
        module->offset = r.offset;
        module->header = ModuleHeader{r.tag_byte == TAG_NAME_HEADER, r.module_type, r.day, r.month, r.year,
                                      std::string(r.name)};
        // Numbers, names and classes are local to a module. Without this reset, a second module
        // that also defines segment 0 would be refused as defining it twice, and its first fields
        // would carry the classes of the module before it.
        byte_class = 0;
        word_class = 0;
        has_segment.fill(false);
        has_external.fill(false);
        segment_names.clear();
        return true;
    }

    bool add_segment(const Record& r) {
        if (has_segment[r.number]) {
            return fail(r.offset, "segment number " + std::to_string(r.number) + " defined twice");
        }
        has_segment[r.number] = true;
        // insert tells in `second` whether the name was new, so two segments of one module cannot
        // share a name even under different numbers.
        if (!segment_names.insert(std::string(r.name)).second) {
            return fail(r.offset, "segment " + std::string(r.name) + " defined twice");
        }
        // The segment type is the tag's distance from TAG_RSEG, 0x04 giving 2, so the order of
        // SegmentType has to follow the three segment tags.
        module->segments.push_back(
            {static_cast<SegmentType>(r.tag_byte - TAG_RSEG), r.parameter, r.number, std::string(r.name), r.offset});
        return true;
    }

    bool add_external(const Record& r) {
        // Only the number has to be new; the same external name may be declared under two numbers.
        if (has_external[r.number]) {
            return fail(r.offset, "external number " + std::to_string(r.number) + " declared twice");
        }
        has_external[r.number] = true;
        module->externals.push_back({r.number, std::string(r.name), std::string(r.types), r.offset});
        return true;
    }

    void add_field(const Record& r) {
        CodeItem item;
        item.offset = r.offset;
        item.code = std::string(r.code);
        // These records carry nothing but their bytes, so number, value and kind keep the defaults
        // of CodeItem.
        if (r.tag->layout == RecordLayout::absolute_field || r.tag->layout == RecordLayout::text) {
            module->items.push_back(std::move(item));
            return;
        }
        item.number = r.number;
        if (r.tag->layout == RecordLayout::byte_part) {
            item.kind = r.tag_byte == TAG_BYTE_PART_EXTERNAL ? ItemKind::external_part : ItemKind::segment_part;
            item.k = r.k;
            // The code byte is byte k and `lower` holds the k bytes below it: k = 1 with code 12
            // and lower 34 gives 0x1234. The lower bytes count because adding an address to them
            // can carry into byte k. With k at most 3 the result fits 32 bits.
            item.value = number_of(std::string(r.code) + std::string(r.lower));
        } else {
            FieldTag f = field_of_tag(r.tag_byte);
            item.kind = f.kind;
            item.value = number_of(r.code);
            std::size_t bits = r.code.size() * 8;
            // A negative tag means that the bytes are the low part of a negative offset: FE in a
            // byte field becomes 0xFE - 0x100, which is -2 modulo 2^32, and 00 becomes -256. The
            // test of `bits` avoids a shift by 32, which is undefined here; long fields have no
            // negative tags.
            if (f.negative && bits < 32) item.value -= std::uint32_t{1} << bits;
            // Class records exist for bytes and words only, so a long field gets 0.
            item.range_class = r.code.size() == 1 ? byte_class : r.code.size() == 2 ? word_class : 0;
        }
        module->items.push_back(std::move(item));
    }

    void add_location(const Record& r) {
        CodeItem item;
        item.kind = ItemKind::location;
        item.relocatable = r.tag->layout == RecordLayout::location_relocatable;
        // An absolute location has the marker word where the number would stand, so r.number is
        // not used for it.
        item.number = item.relocatable ? r.number : 0;
        item.value = r.value;
        item.offset = r.offset;
        module->items.push_back(std::move(item));
    }

    bool end_module(const Record& r) {
        ObjectModule& m = *module;
        // A plain end record matches neither line and leaves `end` as emplace made it.
        if (r.tag->layout == RecordLayout::end_absolute) m.end = {EndKind::absolute, 0, r.value};
        if (r.tag->layout == RecordLayout::end_relocatable) m.end = {EndKind::relocatable, r.number, r.value};
        m.check = r.check_stored;
        // Comes before the number checks: altered bytes can themselves produce an undefined
        // number, and then the mismatch is the more useful message.
        if (!r.check_ok()) {
            return fail(r.offset, "check word " + hex(r.check_stored, 4) + " does not match the module's bytes (" +
                                      hex(r.check_computed, 4) + ")");
        }
        if (!check_numbers(r.offset)) return false;
        // Moved only after both checks, so the file receives no module that failed them, and fail
        // can still read the name. The reset makes take expect a header again, and `m` must not be
        // used after it.
        file.modules.push_back(std::move(m));
        module.reset();
        return true;
    }

    // Every segment and external number the module uses is one it defines.
    bool check_numbers(std::size_t end_offset) {
        // Runs at the end record rather than as records arrive, so a field may use a number that
        // is defined further on in the module. Items are checked first, then publics, locals and
        // the end record, so the damage reported need not be the one with the lowest offset.
        const ObjectModule& m = *module;
        auto no_segment = [&](std::size_t offset, std::uint8_t n) {
            return fail(offset, "segment number " + std::to_string(n) + " is not defined in the module");
        };
        for (const CodeItem& item : m.items) {
            bool external = item.kind == ItemKind::external || item.kind == ItemKind::external_part;
            // An absolute location carries number 0 without meaning a segment; if it counted as a
            // use, a module without a segment 0 would be refused.
            bool uses_segment = item.kind != ItemKind::absolute && !external &&
                                (item.kind != ItemKind::location || item.relocatable);
            if (external && !has_external[item.number]) {
                return fail(item.offset, "external number " + std::to_string(item.number) + " is not declared in the module");
            }
            if (uses_segment && !has_segment[item.number]) return no_segment(item.offset, item.number);
        }
        for (const auto* list : {&m.publics, &m.locals}) {
            for (const ObjectSymbol& s : *list) {
                if (s.relocatable && !has_segment[s.segment]) return no_segment(s.offset, s.segment);
            }
        }
        // The end entry is checked with the offset passed in, that of the end record.
        if (m.end.kind == EndKind::relocatable && !has_segment[m.end.segment]) {
            return no_segment(end_offset, m.end.segment);
        }
        return true;
    }

    // Locals are built without types, since their records close with the LOCAL_END byte where
    // publics have a type list. An absolute symbol gets segment 0, which check_numbers ignores
    // because `relocatable` is false.
    ObjectSymbol symbol_of(const Record& r, bool with_types) const {
        bool relocatable = r.tag->layout == RecordLayout::public_relocatable ||
                           r.tag->layout == RecordLayout::local_relocatable;
        return ObjectSymbol{relocatable, relocatable ? r.number : std::uint8_t{0}, r.value, std::string(r.name),
                            with_types ? std::string(r.types) : std::string(), r.offset};
    }

    // Takes one complete record into the module it belongs to.
    bool take(const Record& r) {
        RecordLayout layout = r.tag->layout;
        if (!module) {
            if (layout == RecordLayout::header) return start_module(r);
            // Accepted without further action; stopped looks afterwards for bytes that follow it.
            if (layout == RecordLayout::end_of_file) return true;
            return fail(r.offset, std::string("record ") + r.tag->name + " (tag " + hex(r.tag_byte, 2) +
                                      ") outside a module: a module header is expected");
        }
        // Each layout has its own case and there is no default, so a compiler can warn when a new
        // one is added. Without a case, its records would fall through to the final return and be
        // ignored.
        switch (layout) {
        case RecordLayout::header:
            return fail(r.offset, "module header inside the module: its end record is missing");
        case RecordLayout::end_of_file:
            return fail(r.offset, "end-of-file byte inside the module: its end record is missing");
        case RecordLayout::segment: return add_segment(r);
        case RecordLayout::external: return add_external(r);
        case RecordLayout::public_absolute:
        case RecordLayout::public_relocatable: module->publics.push_back(symbol_of(r, true)); return true;
        case RecordLayout::local_absolute:
        case RecordLayout::local_relocatable: module->locals.push_back(symbol_of(r, false)); return true;
        case RecordLayout::byte_class: byte_class = static_cast<std::uint8_t>(r.tag_byte - TAG_BYTE_CLASS); return true;
        case RecordLayout::word_class: word_class = static_cast<std::uint8_t>(r.tag_byte - TAG_WORD_CLASS); return true;
        case RecordLayout::relocatable_field:
        case RecordLayout::byte_part:
        case RecordLayout::absolute_field:
        case RecordLayout::text: add_field(r); return true;
        case RecordLayout::location_absolute:
        case RecordLayout::location_relocatable: add_location(r); return true;
        // Not damage: the module is still read to its end, and only the flag tells that the
        // assembler reported errors.
        case RecordLayout::error_marker: module->assembled_with_errors = true; return true;
        case RecordLayout::end_absolute:
        case RecordLayout::end_relocatable:
        case RecordLayout::end_plain: return end_module(r);
        }
        return true;
    }

    // The damage that made the scan stop early, or the lack of an end byte.
    bool stopped(const RecordScan& scan, std::size_t size) {
        const Record* last = &scan.last;
        switch (scan.stop) {
        case ScanStop::unknown_tag: return fail(last->offset, "unknown record tag " + hex(last->tag_byte, 2));
        case ScanStop::truncated:
            return fail(last->offset, std::string("the file ends inside a record ") + last->tag->name + " (tag " +
                                          hex(last->tag_byte, 2) + ")");
        case ScanStop::invalid_part:
            return fail(last->offset, "byte number " + std::to_string(last->k) + " of a byte-part record is not 0..3");
        case ScanStop::no_end_of_file:
            if (size == 0) return fail(0, "the file is empty");
            // Asked before the message about the end-of-file byte, because with a module still
            // open its end record is missing as well.
            if (module) return fail(size, "the file ends inside the module: its end record is missing");
            return fail(size, "the end-of-file byte FF after the last module is missing");
        case ScanStop::end_of_file: break;
        }
        if (scan.trailing_bytes > 0) {
            // Points at the first byte after the end-of-file byte: 3 trailing bytes in a file of
            // 100 give offset 97.
            return fail(size - scan.trailing_bytes,
                        std::to_string(scan.trailing_bytes) +
                            (scan.trailing_bytes == 1 ? " byte follows" : " bytes follow") + " the end-of-file byte");
        }
        return true;
    }
};

}  // namespace

// At most one entry can match in a module read here, since add_segment refuses a repeated number.
// The pointer leads into `segments`, so it holds only while the module and that list stay
// unchanged. An undefined number gives nullptr.
const SegmentDefinition* ObjectModule::segment(std::uint8_t number) const {
    for (const SegmentDefinition& s : segments) {
        if (s.number == number) return &s;
    }
    return nullptr;
}

// Works as segment does, with add_external keeping the numbers unique.
const ExternalDeclaration* ObjectModule::external(std::uint8_t number) const {
    for (const ExternalDeclaration& e : externals) {
        if (e.number == number) return &e;
    }
    return nullptr;
}

std::string damage_text(const ObjectDamage& damage) {
    std::string where = damage.module.empty() ? std::string() : "module " + damage.module + ", ";
    int digits = 4;
    while (digits < 16 && (damage.offset >> (digits * 4)) != 0) digits += 1;
    std::string raw = where + "byte 0x" + hex(damage.offset, digits) + ": " + damage.message;
    // Names come from the damaged file: a control character or a byte above
    // 7EH is shown as \xNN, so that the message stays one readable line.
    std::string text;
    // Filters the whole line and not just the module name, because the message can contain a
    // segment name from the file as well.
    for (char ch : raw) {
        auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7F) {
            text += ch;
        } else {
            text += "\\x" + hex(c, 2);
        }
    }
    return text;
}

// On failure `file` keeps the modules completed before the damage, so a caller has to go by the
// result and not by the list. On success `damage` is left untouched.
bool read_object_file(std::string_view bytes, ObjectFile& file, ObjectDamage& damage) {
    file.modules.clear();
    Builder builder(file, damage);
    bool taken = true;
    RecordScan scan = scan_records(bytes, [&](const Record& r) {
        // An incomplete record is not given to the builder. `taken` stays true, so stopped names
        // the cause from the scan's own result.
        if (!r.complete()) return false;
        taken = builder.take(r);
        return taken;
    });
    // The builder has already described the record it refused; going on to stopped could replace
    // that message.
    if (!taken) return false;
    return builder.stopped(scan, bytes.size());
}

namespace {

// Whether `bytes` begin as an object file does, as far as they go: with a
// module header's tag (00 or 01) and at least one of the format's two bytes
// (03 02), so that an object of another format version is named by the
// reader; or as the end-of-file byte alone.
bool starts_like_object(std::string_view bytes) {
    if (bytes.empty()) return true;  // the reader says that it is empty
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    // The end-of-file byte alone is a file without modules; with anything after it, the file is
    // taken for another kind.
    if (byte(0) == TAG_END_OF_FILE) return bytes.size() == 1;
    if (byte(0) != TAG_MODULE_HEADER && byte(0) != TAG_NAME_HEADER) return false;
    // One matching format byte is enough: 01 03 05 and 01 07 02 are left to the reader, 01 07 05
    // is not. A lone tag byte passes, as there is nothing to compare, but 01 07 fails without a
    // third byte to speak for it.
    return bytes.size() < 2 || byte(1) == FORMAT_BYTES[0] || (bytes.size() >= 3 && byte(2) == FORMAT_BYTES[1]);
}

// The first bytes of a file, quoted: printable characters as they are, the
// others escaped ("\t", "\x1A"); "..." after the quote when there is more.
std::string first_bytes_text(std::string_view bytes) {
    constexpr std::size_t shown = 16;
    std::string text = "\"";
    // substr stops at the end of the data, so a file shorter than 16 bytes is shown whole.
    for (char c : bytes.substr(0, shown)) {
        auto b = static_cast<std::uint8_t>(c);
        if (c == '"' || c == '\\') {
            text += '\\';
            text += c;
        } else if (c == '\n') {
            text += "\\n";
        } else if (c == '\r') {
            text += "\\r";
        } else if (c == '\t') {
            text += "\\t";
        } else if (b >= 0x20 && b < 0x7F) {
            text += c;
        } else {
            text += "\\x" + hex(b, 2);
        }
    }
    text += '"';
    if (bytes.size() > shown) text += "...";
    return text;
}

}  // namespace

std::string not_object_text(std::string_view bytes) {
    // An empty result says only that the beginning looks right, not that the file is well formed.
    // It suits a caller whose read has failed and who then falls back on damage_text.
    if (starts_like_object(bytes)) return std::string();
    return "not an object file (it starts with " + first_bytes_text(bytes) + ")";
}

}  // namespace tms7
