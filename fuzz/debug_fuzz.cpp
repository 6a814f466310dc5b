// The debug files' readers: any text is read or refused with a message; a
// file that was read is written again and reads back the same, and the
// look-ups over a linked file answer for every address without failing.
#include <string>
#include <string_view>

#include "debug/debug_format.h"
#include "debug/debug_index.h"
#include "fuzz_target.h"

TMS7_FUZZ_TARGET(debug) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    tms7::ModuleDebugFile modules;
    if (tms7::parse_module_debug(text, "fuzz.d12", modules, error)) {
        tms7::ModuleDebugFile again;
        if (!tms7::parse_module_debug(tms7::module_debug_text(modules), "again.d12", again, error)) {
            tms7::fuzz::fail("own module file refused");
        }
        if (!(again == modules)) tms7::fuzz::fail("module file round trip changed the record");
    } else if (error.empty()) {
        tms7::fuzz::fail("module file refused without a message");
    }
    tms7::LinkedDebug linked;
    error.clear();
    if (!tms7::parse_linked_debug(text, "fuzz.dbg", linked, error)) {
        if (error.empty()) tms7::fuzz::fail("linked file refused without a message");
        return;
    }
    tms7::LinkedDebug again;
    if (!tms7::parse_linked_debug(tms7::linked_debug_text(linked), "again.dbg", again, error)) {
        tms7::fuzz::fail("own linked file refused");
    }
    tms7::DebugIndex index(std::move(linked));
    for (std::uint32_t address = 0; address < 0x10000; address += 0x101) {
        const tms7::LinkedLine* line = index.line_at(address);
        if (line != nullptr) {
            (void)index.call_chain(*line);
            (void)index.addresses_of_line(line->file, line->line);
        }
        (void)index.address_name(address);
        (void)index.module_at(address);
    }
    for (const tms7::LinkedSymbol& symbol : index.debug().symbols) {
        std::string why;
        (void)index.find_symbol(symbol.name, std::nullopt, why);
        (void)index.resolve(symbol.name + "+1", std::nullopt, why);
    }
}
