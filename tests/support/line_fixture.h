// An assembler context primed with one source line, for tests of the rooms
// that read tokens.
#pragma once

#include <memory>
#include <string>

#include "assembler.h"
#include "keywords/keywords.h"
#include "platform/memory_platform.h"
#include "scanner/scanner.h"

namespace tms7::testing {

struct LineFixture {
    MemoryPlatform mem;
    Platform platform = mem.platform("");
    std::unique_ptr<Assembler> owned = std::make_unique<Assembler>(platform);
    Assembler& as = *owned;

    explicit LineFixture(int pass_index = 0) {
        initialise_tables(as);
        as.driver.pass_index = static_cast<std::uint8_t>(pass_index);
    }

    // Puts `text` into the line buffer and scans its first token.
    void set_line(const std::string& text) {
        SourceState& s = as.source;
        s.line_length = static_cast<int>(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) s.source_line[i + 1] = static_cast<std::uint8_t>(text[i]);
        s.source_line[text.size() + 1] = END_OF_LINE;
        as.driver.line_error_reported = false;
        start_line(as);
        next_token(as);
    }

    std::string token_text() const {
        std::string t;
        for (int i = 1; i <= as.token.token_length; ++i) t += static_cast<char>(as.token.token_text[i]);
        return t;
    }
};

}  // namespace tms7::testing
