// The linker in memory. The input is a line of options (read as the -f file
// "opts": --place, --fill, --range, --format, -o ...), then object files, each
// after the separator "=OBJ=". Every module's check word is set right before
// the link, so that changed bytes reach the linker's steps instead of stopping
// at the reader. A link must end with errors or with an image that the image
// readers take back.
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_target.h"
#include "image/image.h"
#include "link/link.h"
#include "link/link_options.h"
#include "object/object_records.h"

namespace {

constexpr std::string_view SEPARATOR = "=OBJ=";
constexpr std::size_t MAX_OBJECTS = 8;

// Rewrites the check word of every module that the record scan reaches.
void correct_check_words(std::string& bytes) {
    std::vector<std::pair<std::size_t, std::uint16_t>> fixes;
    tms7::scan_records(bytes, [&](const tms7::Record& r) {
        if (!r.complete()) return true;
        std::span<const tms7::RecordField> fields = tms7::record_fields(r.tag->layout);
        if (fields.empty() || fields.back() != tms7::RecordField::check_word) return true;
        fixes.push_back({r.offset + r.size - 2, r.check_computed});
        return true;
    });
    for (auto [at, check] : fixes) {
        if (at + 1 >= bytes.size()) continue;
        bytes[at] = static_cast<char>(check >> 8);
        bytes[at + 1] = static_cast<char>(check & 0xFF);
    }
}

}  // namespace

TMS7_FUZZ_TARGET(link) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t first = input.find(SEPARATOR);
    std::string_view option_text = input.substr(0, first);
    if (option_text.size() > 200 || first == std::string_view::npos) return;

    std::vector<tms7::LinkInput> inputs;
    std::vector<std::string> arguments = {"-f", "opts"};
    std::size_t at = first + SEPARATOR.size();
    while (inputs.size() < MAX_OBJECTS) {
        std::size_t next = input.find(SEPARATOR, at);
        std::string name = "m" + std::to_string(inputs.size() + 1) + ".r12";
        std::string bytes(input.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
        correct_check_words(bytes);
        inputs.push_back({name, std::move(bytes)});
        arguments.push_back(name);
        if (next == std::string_view::npos) break;
        at = next + SEPARATOR.size();
    }

    tms7::LinkOptions options;
    std::string error;
    auto read_options = [&](const std::string& path, std::string& text, std::string& reason) {
        if (path != "opts") {
            reason = "no such file";
            return false;
        }
        text = std::string(option_text);
        return true;
    };
    if (!tms7::parse_link_arguments(arguments, read_options, options, error)) {
        if (error.empty()) tms7::fuzz::fail("options refused without a message");
        return;
    }

    // The map is made only when asked for; ask for it, so that it is made too.
    if (options.map.empty()) options.map = "link.map";
    tms7::LinkResult result = tms7::run_link(std::move(inputs), options);
    bool failed = result.diagnostics.has_errors();
    for (const tms7::Diagnostic& m : result.diagnostics.messages) {
        if (m.text.empty()) tms7::fuzz::fail("a message without text");
    }
    if (failed) {
        if (!result.image.empty() || !result.map.empty()) tms7::fuzz::fail("output from a failed link");
        return;
    }
    if (result.map.empty()) tms7::fuzz::fail("a link without a map");
    if (result.format == tms7::ImageFormat::binary) {
        if (result.image.size() > tms7::IMAGE_SIZE) tms7::fuzz::fail("binary image above 64 KiB");
        bool empty_warned = false;
        for (const tms7::Diagnostic& m : result.diagnostics.messages) {
            empty_warned = empty_warned || m.text.find("the image is empty") != std::string::npos;
        }
        if (result.image.empty() && !empty_warned && !options.range) tms7::fuzz::fail("no image and no warning");
        if (options.range && result.image.size() != std::size_t{options.range->last} - options.range->first + 1) {
            tms7::fuzz::fail("binary image not the size of --range");
        }
        return;
    }
    static tms7::Image image;
    image = tms7::Image{};
    bool read = result.format == tms7::ImageFormat::intel_hex ? tms7::read_intel_hex(result.image, image, error)
                                                              : tms7::read_srecord(result.image, image, error);
    if (!read) tms7::fuzz::fail("the linked image does not read back");
}
