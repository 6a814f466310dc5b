/*
 * Loads image files into one memory image, going through the paths in order: each is read whole,
 * parsed into an image of its own and then merged byte by byte into the shared one. The first
 * error stops the load, and what was merged before it stays in the result. Binaries placed without
 * an origin are set aside and checked against the merged image after the last file.
 */
#include "image/image_files.h"

#include <memory>
#include <utility>

#include "common/files.h"
#include "common/printable.h"

namespace tms7 {

namespace {

// Fixed width, filled from the right: 0x1F with 4 digits gives "001F". Digits beyond the width are
// dropped.
std::string hex_digits(unsigned value, int digits) {
    static const char HEX[] = "0123456789ABCDEF";
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = HEX[value & 0xF];
    return text;
}

// Bytes that overlap with equal values are accepted. On a conflict the bytes merged so far remain
// in `image`.
bool merge(const Image& part, const std::string& path, Image& image, Diagnostics& diagnostics) {
    for (const ImageRun& run : image_runs(part)) {
        // The 32-bit counter lets a run that includes 0xFFFF end at 0x10000; a 16-bit one would
        // wrap to 0 and not stop.
        for (std::uint32_t a = run.first; a < run.first + run.length; ++a) {
            if (image.has(a) && image.bytes[a] != part.bytes[a]) {
                diagnostics.error("the byte at " + hex_digits(a, 4) + "H (" + hex_digits(part.bytes[a], 2) +
                                      "H) differs from the one an earlier image puts there (" +
                                      hex_digits(image.bytes[a], 2) + "H)",
                                  Place{path});
                return false;
            }
            image.set(static_cast<std::uint16_t>(a), part.bytes[a]);
        }
    }
    // The first start address wins; a later one is dropped without a message.
    if (!image.start && part.start) image.start = part.start;
    return true;
}

}  // namespace

bool load_image(const ImageLoad& load, Image& image, Diagnostics& diagnostics) {
    auto format_of = [&load](const std::string& path) {
        return load.format ? *load.format : image_format_for_path(path);
    };
    if (load.origin) {
        bool binary = false;
        for (const std::string& path : load.paths) binary = binary || format_of(path) == ImageFormat::binary;
        // One binary among the files is enough for the origin to be accepted.
        if (!binary && !load.paths.empty()) {
            const std::string& path = load.paths.front();
            diagnostics.error("--origin applies to binary images only; " + printable_name(path) +
                              " is read as Intel HEX or S-records (--format=bin reads it as binary)");
            return false;
        }
    }
    // Binaries placed to end at 0xFFFF for want of an origin; judged once every
    // image is in, since another image may hold what the vector points to.
    std::vector<std::pair<std::string, std::unique_ptr<Image>>> placed;
    for (const std::string& path : load.paths) {
        std::string bytes;
        std::string reason;
        if (!read_whole_file(path, bytes, reason)) {
            diagnostics.error("cannot read " + printable_name(path) + ": " + reason);
            return false;
        }
        ImageFormat format = format_of(path);
        auto part = std::make_unique<Image>();
        if (!read_image(bytes, format, load.origin, *part, reason)) {
            // The place is worked out in its own statement, before `reason` is moved away.
            Place where = place_in_file(path, reason);
            diagnostics.error(std::move(reason), std::move(where));
            return false;
        }
        if (part->empty()) {
            diagnostics.error(printable_name(path) + " holds no bytes");
            return false;
        }
        if (!merge(*part, path, image, diagnostics)) return false;
        // The part is kept after merging because the check needs the binary alone as well as the
        // full image.
        if (!load.origin && format == ImageFormat::binary) placed.emplace_back(path, std::move(part));
    }
    if (load.doubtful_placement == ImageLoad::Doubt::ignore) return true;
    for (const auto& [path, binary] : placed) {
        std::string doubt = default_placement_doubt(*binary, image);
        if (doubt.empty()) continue;
        if (load.doubtful_placement == ImageLoad::Doubt::warn) {
            diagnostics.warning(std::move(doubt), Place{path});
            continue;
        }
        diagnostics.error(doubt + load.refusal_advice, Place{path});
        return false;
    }
    return true;
}

}  // namespace tms7
