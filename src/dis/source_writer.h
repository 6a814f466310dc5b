// The source writer: units into modules of at most 4,096 names each (the
// assembler's symbol table), and the text of every module with columns as in
// the assembler's formatted listing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dis/layout.h"
#include "dis/names.h"
#include "image/image.h"

namespace tms7 {

struct SourceRequest {
    std::string module_name;                  // a usable name
    std::vector<std::string> header;          // comment lines at the top, without the "*"
    std::optional<std::uint16_t> start;       // start address for END
    std::size_t name_limit = 4096;            // symbols per module, the module name included
    std::size_t name_characters = 32000;      // characters of those names
};

struct SourceText {
    std::string text;
    std::size_t modules = 0;
};

SourceText write_source(const Image& image, const std::vector<Unit>& units, const AddressNames& names,
                        const SourceRequest& request);

// One source line: label, operation, operands and comment at columns 1, 11,
// 19 and 37 (the formatted listing's fields), each pushed right by one blank
// after a longer field.
std::string source_line(const std::string& label, const std::string& operation, const std::string& operands,
                        const std::string& comment);

}  // namespace tms7
