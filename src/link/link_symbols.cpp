// Symbols: the publics of the linked modules with their final values, and
// every module's externals resolved against them.
#include <unordered_map>

#include "link/link.h"
#include "link/link_text.h"

namespace tms7 {

namespace {

// "(1,2)" for a type list.
std::string type_list_text(const std::string& types) {
    std::string s = "(";
    for (std::size_t i = 0; i < types.size(); ++i) {
        if (i > 0) s += ',';
        // The cast keeps the byte unsigned: where char is signed, a type byte of 0xFF would
        // otherwise print as -1 instead of 255.
        s += std::to_string(static_cast<std::uint8_t>(types[i]));
    }
    return s + ")";
}

// Which external numbers the module's code fields use.
std::array<bool, 256> used_externals(const ObjectModule& module) {
    std::array<bool, 256> used{};
    for (const CodeItem& item : module.items) {
        // A field that takes just a part of the external's value counts as a use too, so an
        // undefined name there is an error, not a warning.
        if (item.kind == ItemKind::external || item.kind == ItemKind::external_part) used[item.number] = true;
    }
    return used;
}

// An external nothing defines, and who declares it.
struct Undefined {
    std::string name;
    std::vector<std::size_t> users;     // modules whose code uses it
    std::vector<std::size_t> declarers; // modules that only declare it
};

// Fills link.publics and maps each name to its index there. Indexes, unlike pointers, stay valid
// while the vector grows.
void collect_publics(Link& link, std::unordered_map<std::string, std::size_t>& by_name) {
    for (std::size_t m = 0; m < link.modules.size(); ++m) {
        const ObjectModule& module = link.module(m);
        for (const ObjectSymbol& p : module.publics) {
            std::uint32_t value = p.value;
            if (p.relocatable) {
                // A relocatable value is an offset until the address of its segment's part is
                // added: offset 0x0010 in a part at 0xF000 becomes 0xF010. A negative part number
                // means there is no address to add, and the offset stays.
                int part = link.modules[m].part_of_segment[p.segment];
                if (part >= 0) value += link.parts[static_cast<std::size_t>(part)].address;
            }
            // The size before the push below is the index the new public will get, so nothing may
            // be appended in between.
            auto [it, fresh] = by_name.try_emplace(p.name, link.publics.size());
            if (!fresh) {
                link.diagnostics.error("public " + p.name + " is defined twice: in " +
                                       link.describe(link.publics[it->second].module) + " and in " +
                                       link.describe(m));
                // The first definition stays in force; a later one is reported but never stored.
                continue;
            }
            link.publics.push_back({p.name, m, value, p.relocatable, p.types});
        }
    }
}

}  // namespace

// Gathers the publics of all modules before looking up any external, so a module may use a name
// that a later module defines.
void resolve_symbols(Link& link) {
    std::unordered_map<std::string, std::size_t> by_name;
    collect_publics(link, by_name);
    std::vector<Undefined> undefined;
    std::unordered_map<std::string, std::size_t> undefined_index;
    for (std::size_t m = 0; m < link.modules.size(); ++m) {
        const ObjectModule& module = link.module(m);
        std::array<bool, 256> used = used_externals(module);
        for (const ExternalDeclaration& e : module.externals) {
            auto it = by_name.find(e.name);
            if (it != by_name.end()) {
                link.modules[m].public_of_external[e.number] = static_cast<int>(it->second);
                const PublicSymbol& p = link.publics[it->second];
                // An empty type list on either side matches anything. A mismatch only warns: the
                // external is already bound above.
                if (!e.types.empty() && !p.types.empty() && e.types != p.types) {
                    link.diagnostics.warning("type lists of " + e.name + " differ: " + type_list_text(e.types) +
                                             " in the EXTERN of " + link.describe(m) + ", " +
                                             type_list_text(p.types) + " in the PUBLIC of " +
                                             link.describe(p.module));
                }
                continue;
            }
            // Grouping by name gives one message per undefined name, however many modules declare
            // it. The vector keeps the order of first appearance, which the map would not.
            auto [u, fresh] = undefined_index.try_emplace(e.name, undefined.size());
            if (fresh) undefined.push_back({e.name, {}, {}});
            // Taken after the push, which may move the entries.
            Undefined& entry = undefined[u->second];
            (used[e.number] ? entry.users : entry.declarers).push_back(m);
        }
    }
    for (const Undefined& u : undefined) {
        // Modules that merely declare the name are listed only when none uses it.
        const std::vector<std::size_t>& who = u.users.empty() ? u.declarers : u.users;
        std::string names;
        for (std::size_t m : who) names += (names.empty() ? "" : ", ") + link.describe(m);
        if (!u.users.empty()) {
            link.diagnostics.error("undefined external " + u.name + " (used by " + names + ")");
        } else {
            link.diagnostics.warning("external " + u.name + " is declared (by " + names +
                                     ") but neither used nor defined");
        }
    }
}

}  // namespace tms7
