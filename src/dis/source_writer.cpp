// The source writer: module boundaries by counting names, PUBLIC and EXTERN
// for the names one module takes from another, and the lines themselves.
#include "dis/source_writer.h"

#include <algorithm>
#include <unordered_set>

#include "isa/decode.h"
#include "isa/peripheral_names.h"
#include "isa/source_layout.h"

namespace tms7 {

namespace {

// Writes the units as the source text of one or more modules. write_source first splits the units
// by the number and length of the names they need, then records in module_of which module defines
// each named address, and from that works out what each module exports, imports or defines by EQU.
// Only then does a ModuleWriter per module append its lines to the one output string. The split
// and the declarations both take their names from references_of, and name_for must follow the same
// rules when it chooses between a name and a number.
constexpr std::size_t DECLARATION_WIDTH = 48;  // characters of names on one PUBLIC or EXTERN line

// A named address in a unit's text. `relative` marks the target of a relative operand, which is
// never imported: from another module it is written as a number.
struct Reference {
    std::uint16_t address;
    bool relative;
};

// Operands whose value may be replaced by a name. 16-bit immediates count too, so an immediate
// equal to a labelled address is written as that label. references_of and unit_line both ask here,
// which keeps the declared names in step with the written ones.
bool address_operand(OperandKind kind) {
    return kind == OPK_RELATIVE || kind == OPK_DIRECT || kind == OPK_INDEXED || kind == OPK_IMMEDIATE16 ||
           kind == OPK_IMMEDIATE16_B;
}

// The on-chip registers an instruction reads or writes, by their names: a Pn
// operand, or a direct address in the peripheral file (0100H-01FFH).
std::string register_names(const DecodedInstruction& ins) {
    std::string text;
    for (int i = 0; i < ins.operand_count; ++i) {
        const DecodedOperand& op = ins.operands[static_cast<std::size_t>(i)];
        // The cast below keeps the low byte, so the direct address 0105H looks up the same
        // register as port 5.
        bool peripheral = op.kind == OPK_PORT || (op.kind == OPK_DIRECT && (op.value >> 8) == 0x01);
        std::string_view name = peripheral ? peripheral_register_name(static_cast<std::uint8_t>(op.value)) : "";
        if (!name.empty()) text += (text.empty() ? "" : ",") + std::string(name);
    }
    return text;
}

// The named addresses a unit's text refers to.
std::vector<Reference> references_of(const Unit& unit, const AddressNames& names) {
    // The list may hold an address twice, when two operands share it; the callers remove the
    // duplicates.
    std::vector<Reference> refs;
    if (unit.kind == UNIT_WORD && names.has(unit.word)) refs.push_back({unit.word, false});
    if (unit.kind != UNIT_INSTRUCTION) return refs;
    for (int i = 0; i < unit.ins.operand_count; ++i) {
        const DecodedOperand& op = unit.ins.operands[static_cast<std::size_t>(i)];
        if (address_operand(op.kind) && names.has(op.value)) refs.push_back({op.value, op.kind == OPK_RELATIVE});
    }
    return refs;
}

struct ModuleSpan {
    std::size_t first;
    std::size_t end;
};

// Cuts the units into modules so that no module needs more names than the
// assembler holds. EQU units stay with the instruction they point into.
std::vector<ModuleSpan> split_modules(const std::vector<Unit>& units, const AddressNames& names,
                                      const SourceRequest& request) {
    std::vector<ModuleSpan> spans;
    // The last module that counted each address. A name is new to the current module when its
    // stamp differs, so nothing has to be cleared between modules.
    std::vector<int> stamp(IMAGE_SIZE, -1);
    int module = 0;
    std::size_t count = 1;
    // The module's own name takes one place in the count, and the 4 extra characters leave room
    // for a suffix up to _999.
    std::size_t characters = request.module_name.size() + 4;
    std::size_t first = 0;
    std::size_t i = 0;
    while (i < units.size()) {
        std::size_t group_end = i;
        while (group_end + 1 < units.size() && units[group_end].kind == UNIT_EQU) ++group_end;
        std::vector<std::uint16_t> fresh;
        auto consider = [&](std::uint16_t a) {
            // Stamps are set only once the group is accepted, so a repeat within the group has to
            // be looked for in `fresh`.
            if (stamp[a] != module && std::find(fresh.begin(), fresh.end(), a) == fresh.end()) fresh.push_back(a);
        };
        for (std::size_t k = i; k <= group_end; ++k) {
            if (units[k].named) consider(units[k].address);
            // Relative targets count even if they end up in another module and are written as
            // numbers, because the boundaries are not known yet. The count can only come out too
            // high.
            for (const Reference& r : references_of(units[k], names)) consider(r.address);
        }
        std::size_t fresh_characters = 0;
        for (std::uint16_t a : fresh) fresh_characters += names.of(a).size();
        // With a limit of 4096 and 4095 names counted, a group with 2 new ones starts another
        // module. The test i > first lets a group that exceeds the limit by itself through;
        // without it, the loop would cut empty modules forever.
        if (i > first && (count + fresh.size() > request.name_limit ||
                          characters + fresh_characters > request.name_characters)) {
            spans.push_back({first, i});
            first = i;
            ++module;
            count = 1;
            characters = request.module_name.size() + 4;
            continue;  // count the group again for the new module
        }
        for (std::uint16_t a : fresh) stamp[a] = module;
        count += fresh.size();
        characters += fresh_characters;
        i = group_end + 1;
    }
    // The last module has no cut after it. An empty unit list still gives one empty span, so the
    // source keeps its NAME and END lines.
    spans.push_back({first, units.size()});
    return spans;
}

// Two bytes 52 FF at F006 give "F006  52 FF"; a length of 0 leaves just the address.
std::string bytes_comment(const Image& image, std::uint16_t address, std::uint32_t length) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    for (int shift = 12; shift >= 0; shift -= 4) text += digits[(address >> shift) & 0xF];
    text += ' ';
    for (std::uint32_t i = 0; i < length; ++i) {
        std::uint8_t b = image.bytes[address + i];
        text += ' ';
        text += digits[b >> 4];
        text += digits[b & 0xF];
    }
    return text;
}

std::string quoted(const Image& image, std::uint16_t address, std::uint32_t length) {
    std::string text = "'";
    for (std::uint32_t i = 0; i < length; ++i) {
        char c = static_cast<char>(image.bytes[address + i]);
        text += c;
        // A quote inside the string is doubled, so it's becomes 'it''s'. The layout counts it as
        // two columns for the same reason.
        if (c == '\'') text += c;
    }
    return text + "'";
}

// Appends the lines of one module to the shared text. It holds references only, so the image,
// units, names and module table must outlive it.
struct ModuleWriter {
    const Image& image;
    const std::vector<Unit>& units;
    const AddressNames& names;
    const std::vector<int>& module_of;  // defining module of each named address in the image
    int module;
    std::string& out;

    // The text for a named address in this module, or the number.
    std::string name_for(std::uint16_t address, bool relative) const {
        if (!names.has(address)) return {};
        // Each module that refers to a name outside the image defines it by its own EQU, so the
        // name is known here.
        if (!image.has(address)) return names.of(address);
        int home = module_of[address];
        // A negative home means that no unit defines the name. A relative target in another module
        // gets no EXTERN from names_across_modules, so writing its name would leave it undeclared.
        if (home < 0 || (relative && home != module)) return {};
        return names.of(address);
    }

    std::string label_of(const Unit& unit) const { return unit.named ? names.of(unit.address) : std::string(); }

    void unit_line(const Unit& unit) {
        std::string comment = bytes_comment(image, unit.address, unit.length);
        switch (unit.kind) {
        case UNIT_INSTRUCTION: {
            AddressNamer namer = [this](const DecodedOperand& op) {
                return address_operand(op.kind) ? name_for(op.value, op.kind == OPK_RELATIVE) : std::string();
            };
            std::string text = instruction_text(unit.ins, namer);
            // Split at the first blank, so that operation and operands go to their own columns. An
            // instruction without operands has no blank.
            std::size_t blank = text.find(' ');
            std::string operation = text.substr(0, blank);
            std::string operands = blank == std::string::npos ? std::string() : text.substr(blank + 1);
            if (unit.ins.flow == FLOW_INDIRECT_JUMP || unit.ins.flow == FLOW_INDIRECT_CALL) {
                comment += "  indirect: not traced";
            }
            std::string registers = register_names(unit.ins);
            if (!registers.empty()) comment += "  " + registers;
            out += source_line(label_of(unit), operation, operands, comment);
            FlowKind flow = unit.ins.flow;
            // Calls are left out, indirect ones too, since the flow comes back to the next line.
            if (flow == FLOW_JUMP || flow == FLOW_RETURN || flow == FLOW_INDIRECT_JUMP) out += "\n";  // the flow ends here
            break;
        }
        case UNIT_BYTES: {
            std::string values;
            for (std::uint32_t i = 0; i < unit.length; ++i) {
                if (i > 0) values += ',';
                values += hex_byte(image.bytes[unit.address + i]);
            }
            if (!unit.note.empty()) comment += "  " + unit.note;
            out += source_line(label_of(unit), "BYTE", values, comment);
            break;
        }
        case UNIT_TEXT: out += source_line(label_of(unit), "TEXT", quoted(image, unit.address, unit.length), comment); break;
        case UNIT_WORD: {
            std::string target = name_for(unit.word, false);
            out += source_line(label_of(unit), "DATA", target.empty() ? hex_word(unit.word) : target, comment);
            break;
        }
        case UNIT_EQU:
            // The line stands just before its instruction, where $ is still the instruction's
            // first byte, so $+1 names the second.
            out += source_line(names.of(unit.address), "EQU", "$+" + std::to_string(unit.offset),
                               bytes_comment(image, unit.address, 0));
            break;
        }
    }

    // PUBLIC or EXTERN lines of a few names each, well inside the line length.
    void declarations(const char* directive, const std::vector<std::uint16_t>& addresses) {
        std::string list;
        for (std::size_t k = 0; k < addresses.size(); ++k) {
            if (!list.empty()) list += ',';
            list += names.of(addresses[k]);
            // The width is tested after a name is added, so a line may run past it by part of a
            // name. Labels of five characters go nine to a line: eight make 47 characters, the
            // ninth 53.
            if (list.size() >= DECLARATION_WIDTH || k + 1 == addresses.size()) {
                out += source_line("", directive, list, "");
                list.clear();
            }
        }
    }

    // The units of the module, with an ORG wherever the location is not the
    // one the previous unit left. An EQU sits at the instruction it points into.
    void body(const ModuleSpan& span) {
        // No unit can start here, so the first unit of each module gets an ORG.
        std::uint32_t next = IMAGE_SIZE + 1;
        for (std::size_t k = span.first; k < span.end; ++k) {
            const Unit& unit = units[k];
            std::uint32_t place = unit.kind == UNIT_EQU ? static_cast<std::uint32_t>(unit.address - unit.offset)
                                                        : unit.address;
            if (place != next) out += source_line("", "ORG", hex_word(static_cast<std::uint16_t>(place)), "");
            // An EQU has length 0 and leaves the location at its instruction. For a name at F001
            // with offset 1, the ORG is F000 and the instruction that follows needs none.
            next = place + unit.length;
            unit_line(unit);
        }
    }
};

}  // namespace

std::string source_line(const std::string& label, const std::string& operation, const std::string& operands,
                        const std::string& comment) {
    return lay_out_source_line(label, operation, operands, comment) + "\n";
}

namespace {

// The names a module exports, takes from other modules, and defines itself
// because they lie outside the image.
struct ModuleNames {
    std::vector<std::uint16_t> publics;
    std::vector<std::uint16_t> externs;
    std::vector<std::uint16_t> outside;
};

void sort_unique(std::vector<std::uint16_t>& v) {
    std::sort(v.begin(), v.end());
    // std::unique drops only neighbouring repeats, hence the sort before it. The declarations come
    // out in address order.
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

std::vector<ModuleNames> names_across_modules(const Image& image, const std::vector<Unit>& units,
                                              const AddressNames& names, const std::vector<ModuleSpan>& spans,
                                              const std::vector<int>& module_of) {
    std::vector<ModuleNames> modules(spans.size());
    for (std::size_t m = 0; m < spans.size(); ++m) {
        for (std::size_t k = spans[m].first; k < spans[m].end; ++k) {
            for (const Reference& r : references_of(units[k], names)) {
                if (!image.has(r.address)) {
                    modules[m].outside.push_back(r.address);
                    continue;
                }
                int home = module_of[r.address];
                // The same cases as in name_for: these references need no EXTERN. If the two
                // disagree, a name is used without a declaration.
                if (home < 0 || home == static_cast<int>(m) || r.relative) continue;
                modules[m].externs.push_back(r.address);
                // Import and export are recorded together, so every EXTERN has its PUBLIC. A later
                // module can still add to an earlier one's publics, which is why sorting waits
                // until all units are seen.
                modules[static_cast<std::size_t>(home)].publics.push_back(r.address);
            }
        }
    }
    for (ModuleNames& n : modules) {
        sort_unique(n.publics);
        sort_unique(n.externs);
        sort_unique(n.outside);
    }
    return modules;
}

}  // namespace

SourceText write_source(const Image& image, const std::vector<Unit>& units, const AddressNames& names,
                        const SourceRequest& request) {
    std::vector<ModuleSpan> spans = split_modules(units, names, request);
    // -1 stands for an address that no unit defines. The table must be complete before the
    // references are sorted out, as they may point to later modules.
    std::vector<int> module_of(IMAGE_SIZE, -1);
    for (std::size_t m = 0; m < spans.size(); ++m) {
        for (std::size_t k = spans[m].first; k < spans[m].end; ++k) {
            if (units[k].named && image.has(units[k].address)) module_of[units[k].address] = static_cast<int>(m);
        }
    }
    std::vector<ModuleNames> across = names_across_modules(image, units, names, spans, module_of);
    SourceText result;
    result.modules = spans.size();
    std::string& out = result.text;
    for (const std::string& line : request.header) out += "* " + line + "\n";
    for (std::size_t m = 0; m < spans.size(); ++m) {
        // The modules are called rom, rom_2, rom_3 and so on; disassemble() has chosen a base that
        // keeps these apart from the labels.
        std::string name = m == 0 ? request.module_name : request.module_name + "_" + std::to_string(m + 1);
        out += "\n" + source_line("", "NAME", name, "") + source_line("", "ASEG", "", "");
        ModuleWriter writer{image, units, names, module_of, static_cast<int>(m), out};
        writer.declarations("PUBLIC", across[m].publics);
        writer.declarations("EXTERN", across[m].externs);
        for (std::uint16_t a : across[m].outside) out += source_line(names.of(a), "EQU", hex_word(a), "");
        writer.body(spans[m]);
        if (m + 1 < spans.size()) {
            out += source_line("", "ENDMOD", "", "");
            continue;
        }
        std::string start;
        if (request.start) {
            // Only the last module's END carries the start address. No EXTERN is made for it, so
            // it goes by name only if this module defines it, and otherwise as a number such as
            // 0F006H.
            bool here = image.has(*request.start) && module_of[*request.start] == static_cast<int>(m);
            start = here ? names.of(*request.start) : hex_word(*request.start);
        }
        out += source_line("", "END", start, "");
    }
    return result;
}

}  // namespace tms7
