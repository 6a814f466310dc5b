// The disassembler's round trip: any image, disassembled, assembled and
// linked in memory, gives back the same bytes at the same addresses.
// The input: an origin byte (the image starts at its value times 256), a byte
// of flags, a byte of parameters, then the parameters the flags ask for and
// the image bytes (at most 2 KiB).
//   flag 0x01  the image ends at FFFF instead (its last bytes are the vectors)
//   flag 0x02  a small name limit, 8 + (parameters & 31): several modules
//   flag 0x04  (parameters >> 5) entry points, two bytes each (offsets)
//   flag 0x08  a data range: offset (two bytes) and length (one byte)
//   flag 0x10  a start address, as a HEX file's start record gives one (offset)
//   flag 0x20  a hole: the image from offset (two bytes) on moves up by (one byte) + 1
#include <cstdio>
#include <string>
#include <string_view>

#include "support/dis_support.h"
#include "fuzz_target.h"

namespace {

constexpr std::size_t MAX_IMAGE = 2048;

struct Reader {
    std::string_view bytes;
    std::size_t at = 0;
    bool take(std::size_t n, std::uint32_t& value) {
        if (bytes.size() - at < n) return false;
        value = 0;
        for (std::size_t i = 0; i < n; ++i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
        at += n;
        return true;
    }
};

}  // namespace

TMS7_FUZZ_TARGET(disassemble) {
    Reader in{std::string_view(reinterpret_cast<const char*>(data), size)};
    std::uint32_t origin = 0, flags = 0, parameters = 0;
    if (!in.take(1, origin) || !in.take(1, flags) || !in.take(1, parameters)) return;
    tms7::DisRequest request;
    std::vector<std::uint32_t> entry_offsets;
    std::uint32_t data_offset = 0, data_length = 0, start_offset = 0, hole_offset = 0, hole_size = 0;
    if (flags & 0x02) request.name_limit = 8 + (parameters & 31);
    if (flags & 0x04) {
        for (std::uint32_t i = 0, offset = 0; i < (parameters >> 5) && in.take(2, offset); ++i) {
            entry_offsets.push_back(offset);
        }
    }
    if ((flags & 0x08) && !(in.take(2, data_offset) && in.take(1, data_length))) return;
    if ((flags & 0x10) && !in.take(2, start_offset)) return;
    if ((flags & 0x20) && !(in.take(2, hole_offset) && in.take(1, hole_size))) return;
    std::string_view bytes = in.bytes.substr(in.at, MAX_IMAGE);
    if (bytes.empty()) return;

    // Where each byte goes: from the origin, or so that the last one is at
    // FFFF; bytes after the hole move up, and those beyond FFFF are dropped.
    std::uint32_t gap = (flags & 0x20) ? hole_size + 1 : 0;
    hole_offset = bytes.empty() ? 0 : hole_offset % bytes.size();
    std::uint32_t span = static_cast<std::uint32_t>(bytes.size()) + (hole_offset > 0 ? gap : 0);
    std::uint32_t base = (flags & 0x01) ? (span >= tms7::IMAGE_SIZE ? 0 : tms7::IMAGE_SIZE - span) : origin << 8;
    tms7::Image image;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::uint32_t address = base + static_cast<std::uint32_t>(i) + (hole_offset > 0 && i >= hole_offset ? gap : 0);
        if (address < tms7::IMAGE_SIZE) image.set(static_cast<std::uint16_t>(address), static_cast<std::uint8_t>(bytes[i]));
    }
    auto at = [&](std::uint32_t offset) { return static_cast<std::uint16_t>(base + offset % span); };
    for (std::uint32_t offset : entry_offsets) request.trace.entries.push_back(at(offset));
    if (flags & 0x08) {
        std::uint16_t first = at(data_offset);
        request.trace.data.push_back({first, static_cast<std::uint16_t>(std::min<std::uint32_t>(first + data_length, 0xFFFF))});
    }
    if (flags & 0x10) image.start = at(start_offset);

    tms7::testing::RoundTrip rt = tms7::testing::round_trip(image, request);
    if (!rt.failure.empty()) {
        std::fprintf(stderr, "%s\n--- source ---\n%s\n", rt.failure.c_str(), rt.dis.source.c_str());
        tms7::fuzz::fail("the round trip changed the image");
    }
}
