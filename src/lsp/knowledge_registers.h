// The registers: A, B and ST, the register file (Rn) and the peripheral file
// (Pn) with the names a part gives its on-chip peripheral registers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/knowledge_completion.h"

namespace tms7::lsp {

enum class RegisterSpace : std::uint8_t { register_file, peripheral_file };

struct RegisterWord {
    RegisterSpace space = RegisterSpace::register_file;
    std::uint8_t number = 0;
};

// The register a word names as the scanner reads it: R12, .R12, P4, .P4 (any
// case; one digit, two without a leading zero, or three up to 255), A (R0)
// and B (R1). Nothing for R05, R256 or any other word.
std::optional<RegisterWord> register_word(std::string_view word);

// The hover of a register word, of ST, or of a peripheral register's name on
// `chip` (a part name as the simulator takes it, such as TMS70C02; empty or
// unknown: the TMS7000). Nothing for any other word.
// `source_defines`: the source gives the name a value of its own, so the
// advice to write the port or define the name is left out.
std::optional<std::string> register_hover(std::string_view word, std::string_view chip, bool source_defines = false);

// A, B, ST, Rn and Pn as snippets, and each peripheral register of `chip` by
// its name, inserting its Pn.
std::vector<CompletionEntry> register_completions(std::string_view chip);

}  // namespace tms7::lsp
