// Image files as the tools that read them take them: each file read in its
// format (named by an option or implied by its extension), binaries placed by
// the origin or to end at 0xFFFF, several files merged into one image.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/diagnostics.h"
#include "image/image.h"

namespace tms7 {

struct ImageLoad {
    std::vector<std::string> paths;        // "-": standard input
    std::optional<ImageFormat> format;     // for every file; none: each file's by its extension
    std::optional<std::uint16_t> origin;   // a binary's first address; none: it ends at 0xFFFF
    // A binary placed to end at 0xFFFF for want of an origin whose reset
    // vector points where no image holds a byte was most likely linked for
    // another address: a warning, an error, or not looked at.
    enum class Doubt : std::uint8_t { warn, refuse, ignore } doubtful_placement = Doubt::warn;
    std::string refusal_advice{};          // added to the refusal's text
};

// Reads and merges the files of `load` into `image`. False after an error:
// a file that cannot be read, is damaged or holds no byte, an origin with no
// binary to apply to, a byte two files give with different values, a
// refused placement. Errors and warnings go to `diagnostics`.
bool load_image(const ImageLoad& load, Image& image, Diagnostics& diagnostics);

}  // namespace tms7
