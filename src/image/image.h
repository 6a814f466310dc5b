// ROM images: the bytes a linked program puts at the TMS7000's 16-bit
// addresses, and their file formats (raw binary, Intel HEX, Motorola
// S-records), read and written by one piece of code for every tool.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tms7 {

inline constexpr std::uint32_t IMAGE_SIZE = 0x10000;

// Which addresses hold a byte, and the byte; plus the start address when the
// file gives one.
struct Image {
    std::array<std::uint8_t, IMAGE_SIZE> bytes{};
    std::bitset<IMAGE_SIZE> present;
    std::optional<std::uint16_t> start;

    bool has(std::uint32_t address) const { return address < IMAGE_SIZE && present[address]; }
    void set(std::uint16_t address, std::uint8_t value) {
        bytes[address] = value;
        present[address] = true;
    }
    bool empty() const { return present.none(); }
    // Lowest and highest address present (0 and 0 for an empty image).
    std::uint16_t lowest() const;
    std::uint16_t highest() const;
};

// A run of consecutive present addresses.
struct ImageRun {
    std::uint16_t first;
    std::uint32_t length;
};
// The runs of present bytes in ascending order.
std::vector<ImageRun> image_runs(const Image& image);

enum class ImageFormat { binary, intel_hex, srecord };

// "bin", "ihex", "srec" as typed in --format=...
std::optional<ImageFormat> image_format_named(std::string_view name);
// The format a file name implies: .hex .ihx -> Intel HEX; .s19 .s28 .srec
// .mot -> S-records; anything else binary (case ignored).
ImageFormat image_format_for_path(std::string_view path);

// Intel HEX: type 00 records of 16 data bytes (shorter at the end of a run),
// a type 05 start record when a start exists, the type 01 end record; lines
// end with LF.
std::string write_intel_hex(const Image& image);
// S-records: S0 with `header` (at most 32 characters kept), S1 data records of
// 16 bytes, S5 with the record count, S9 with the start address, or 0 for
// none (read_srecord takes 0 back as none).
std::string write_srecord(const Image& image, std::string_view header);
// The bytes from `first` to `last` inclusive, absent bytes as `fill`.
std::string write_binary(const Image& image, std::uint16_t first, std::uint16_t last,
                         std::uint8_t fill);

// Readers: true with the image filled, or false with a message naming the line
// (text formats) or the offset (binary) in `error`. A byte given twice with
// different values, an address above 0xFFFF, a bad checksum, a bad character,
// a missing end record or any text after it is an error; blank lines, spaces,
// CR and ^Z are not. S-records may end with a matching S5/S6 record count
// instead of S7/S8/S9 (a count that does not match is an error), and a
// termination record with address 0 gives no start address. Safe on any input.
bool read_intel_hex(std::string_view text, Image& image, std::string& error);
bool read_srecord(std::string_view text, Image& image, std::string& error);
// A binary image whose first byte sits at `origin`; without an origin it ends
// at 0xFFFF. Longer than the space from origin to 0xFFFF is an error.
bool read_binary(std::string_view bytes, std::optional<std::uint16_t> origin, Image& image,
                 std::string& error);
// For a binary that was placed to end at 0xFFFF for want of an origin: a
// sentence saying why that placement looks wrong, or empty. It looks wrong
// when the reset vector (its last two bytes) points to an address that
// `covering` (the binary, or all images loaded with it) does not hold, as it
// does for a binary that tms7link wrote for a lower address without vectors.
std::string default_placement_doubt(const Image& binary, const Image& covering);
// Reads by `format`.
bool read_image(std::string_view content, ImageFormat format,
                std::optional<std::uint16_t> origin, Image& image, std::string& error);

}  // namespace tms7
