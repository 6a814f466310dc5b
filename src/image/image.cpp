/*
 * Converts between a sparse 64 KiB image in memory and its three file forms. Each reader first
 * resets the image it is given; the text readers then take lines from a LineReader, check a
 * record's digits, length and checksum, and only then use its fields. A read that fails midway
 * leaves the bytes stored so far in the image, so callers must go by the returned bool. The Intel
 * HEX and S-record writers walk image_runs, so absent addresses produce no records, while raw
 * binary has no way to show a gap and needs a fill byte.
 */
#include "image/image.h"

#include <algorithm>
#include <cstdio>

namespace tms7 {

namespace {

constexpr char HEX[] = "0123456789ABCDEF";

void append_hex_byte(std::string& out, std::uint8_t b) {
    out += HEX[b >> 4];
    out += HEX[b & 15];
}

// Returns -1 for a character that is no hex digit; decode_hex relies on the negative value to
// reject it.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Characters a line may carry around its record: spaces, tabs, the CR of a
// DOS line end and the DOS end-of-file mark ^Z.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\x1A'; }

// Lines of a text image, each without its line end and blanks, numbered from 1.
class LineReader {
public:
    explicit LineReader(std::string_view text) : rest_(text) {}
    // Hands out a view into the caller's text, which must outlive it. Blank lines are returned and
    // counted too, so that number() agrees with what an editor shows; a final line end does not
    // produce one more empty line.
    bool next(std::string_view& line) {
        if (rest_.empty()) return false;
        auto end = rest_.find('\n');
        line = rest_.substr(0, end);
        // The npos case needs its own branch: npos + 1 wraps to 0, and the reader would start
        // again at the top of the text for ever.
        rest_ = end == std::string_view::npos ? std::string_view{} : rest_.substr(end + 1);
        while (!line.empty() && blank(line.back())) line.remove_suffix(1);
        while (!line.empty() && blank(line.front())) line.remove_prefix(1);
        ++number_;
        return true;
    }
    std::size_t number() const { return number_; }

private:
    std::string_view rest_;
    std::size_t number_ = 0;
};

// The bytes of a record's hex digits after its lead-in, or false.
bool decode_hex(std::string_view digits, std::vector<std::uint8_t>& bytes) {
    // The callers reuse one vector for all records, so the previous record has to go first. An
    // empty digit string succeeds with no bytes, which is why callers check the size before they
    // index.
    bytes.clear();
    if (digits.size() % 2 != 0) return false;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        int high = hex_value(digits[i]);
        int low = hex_value(digits[i + 1]);
        if (high < 0 || low < 0) return false;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return true;
}

// Pads to four digits but does not cut longer values: 0x12 becomes 0x0012.
std::string hex4(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
    return text;
}

// Stores `data` from `address` on; false with the reason when a byte falls
// above 0xFFFF or is already present with another value.
bool store(Image& image, std::uint64_t address, const std::uint8_t* data, std::size_t count,
           std::string& reason) {
    // Bytes ahead of the failing one stay stored. The same byte given twice with the same value is
    // accepted, and a count of 0 succeeds whatever the address is.
    for (std::size_t i = 0; i < count; ++i) {
        std::uint64_t at = address + i;
        // This test must come before the narrowing to 16 bits, or a byte for 0x10000 would
        // silently land at 0x0000.
        if (at >= IMAGE_SIZE) {
            reason = "address above 0xFFFF";
            return false;
        }
        auto a = static_cast<std::uint16_t>(at);
        if (image.present[a] && image.bytes[a] != data[i]) {
            reason = "address " + hex4(a) + " given twice with different bytes";
            return false;
        }
        image.set(a, data[i]);
    }
    return true;
}

std::string at_line(std::size_t line, const std::string& what) {
    return "line " + std::to_string(line) + ": " + what;
}

// After the record that ends a file only blank lines may follow: anything
// else is a second file appended or a damaged one, never dropped unread.
bool only_blank_lines_follow(LineReader& lines, std::size_t end_line, const std::string& end_record,
                             std::string& error) {
    // Continues with the caller's own reader, so the scan starts just behind the end record and
    // the line number in the message is that of the extra text.
    std::string_view line;
    while (lines.next(line)) {
        if (line.empty()) continue;
        error = at_line(lines.number(), "text after the " + end_record + " in line " +
                                            std::to_string(end_line) + ": a file ends there");
        return false;
    }
    return true;
}

}  // namespace

// The result 0 is ambiguous: it also stands for an image whose lowest byte really is at address 0.
// Use empty() to tell them apart.
std::uint16_t Image::lowest() const {
    // The counter is 32 bits wide because a 16-bit one would wrap before reaching IMAGE_SIZE, and
    // an empty image would never end the loop.
    for (std::uint32_t a = 0; a < IMAGE_SIZE; ++a)
        if (present[a]) return static_cast<std::uint16_t>(a);
    return 0;
}

std::uint16_t Image::highest() const {
    // The test sees the value before the decrement, so the body runs from 0xFFFF down to and
    // including 0 without an unsigned counter having to go negative.
    for (std::uint32_t a = IMAGE_SIZE; a-- > 0;)
        if (present[a]) return static_cast<std::uint16_t>(a);
    return 0;
}

// With bytes at 0xF000-0xF001 and 0xFFFE-0xFFFF the result is {0xF000, 2} and {0xFFFE, 2};
// neighbouring runs are always separated by at least one absent address.
std::vector<ImageRun> image_runs(const Image& image) {
    std::vector<ImageRun> runs;
    std::uint32_t a = 0;
    while (a < IMAGE_SIZE) {
        if (!image.present[a]) {
            ++a;
            continue;
        }
        std::uint32_t first = a;
        while (a < IMAGE_SIZE && image.present[a]) ++a;
        // The length stays 32 bits wide, since a completely filled image is one run of 0x10000
        // bytes, which 16 bits cannot hold.
        runs.push_back({static_cast<std::uint16_t>(first), a - first});
    }
    return runs;
}

// Matches exact lower-case names only, unlike the file name extensions below; nullopt leaves the
// complaint about an unknown name to the caller.
std::optional<ImageFormat> image_format_named(std::string_view name) {
    if (name == "bin" || name == "binary") return ImageFormat::binary;
    if (name == "ihex" || name == "hex") return ImageFormat::intel_hex;
    if (name == "srec" || name == "s19") return ImageFormat::srecord;
    return std::nullopt;
}

ImageFormat image_format_for_path(std::string_view path) {
    // The directory part is cut off first so that a dot in it is not taken for an extension:
    // "out.hex/rom" counts as binary.
    auto slash = path.find_last_of('/');
    std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto dot = base.find_last_of('.');
    if (dot == std::string_view::npos) return ImageFormat::binary;
    std::string ext;
    for (char c : base.substr(dot + 1)) ext += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (ext == "hex" || ext == "ihx") return ImageFormat::intel_hex;
    if (ext == "s19" || ext == "s28" || ext == "srec" || ext == "mot") return ImageFormat::srecord;
    return ImageFormat::binary;
}

namespace {

void append_ihex_record(std::string& out, std::uint8_t type, std::uint16_t address,
                        const std::uint8_t* data, std::size_t count) {
    // The sum runs over count, both address bytes, type and data. The count has one byte in the
    // record, so callers must pass at most 255 data bytes; the writers here pass 16 or fewer.
    std::uint8_t sum = static_cast<std::uint8_t>(count + (address >> 8) + (address & 0xFF) + type);
    out += ':';
    append_hex_byte(out, static_cast<std::uint8_t>(count));
    append_hex_byte(out, static_cast<std::uint8_t>(address >> 8));
    append_hex_byte(out, static_cast<std::uint8_t>(address));
    append_hex_byte(out, type);
    for (std::size_t i = 0; i < count; ++i) {
        append_hex_byte(out, data[i]);
        sum = static_cast<std::uint8_t>(sum + data[i]);
    }
    // The checksum is the two's complement, which makes all bytes of the record add up to 0 modulo
    // 256. For the end record the sum is 1, the checksum FF and the line :00000001FF.
    append_hex_byte(out, static_cast<std::uint8_t>(-sum));
    out += '\n';
}

void append_srecord(std::string& out, char type, std::uint16_t address, const std::uint8_t* data,
                    std::size_t count) {
    // The length byte covers what follows it: two address bytes, the data and the checksum. It
    // therefore limits the data to 252 bytes.
    std::uint8_t length = static_cast<std::uint8_t>(count + 3);
    std::uint8_t sum = static_cast<std::uint8_t>(length + (address >> 8) + (address & 0xFF));
    out += 'S';
    out += type;
    append_hex_byte(out, length);
    append_hex_byte(out, static_cast<std::uint8_t>(address >> 8));
    append_hex_byte(out, static_cast<std::uint8_t>(address));
    for (std::size_t i = 0; i < count; ++i) {
        append_hex_byte(out, data[i]);
        sum = static_cast<std::uint8_t>(sum + data[i]);
    }
    // Here the checksum is the one's complement, unlike in Intel HEX. An S9 record with address 0
    // has length 3 and sum 3, so it ends in FC: S9030000FC.
    append_hex_byte(out, static_cast<std::uint8_t>(~sum));
    out += '\n';
}

}  // namespace

std::string write_intel_hex(const Image& image) {
    std::string out;
    for (const ImageRun& run : image_runs(image)) {
        // Records are cut from the start of the run, not at multiples of 16: a run of 20 bytes at
        // 0xF008 gives 16 bytes at 0xF008 and 4 at 0xF018.
        for (std::uint32_t done = 0; done < run.length; done += 16) {
            std::uint32_t count = std::min<std::uint32_t>(16, run.length - done);
            auto address = static_cast<std::uint16_t>(run.first + done);
            append_ihex_record(out, 0x00, address, &image.bytes[address], count);
        }
    }
    if (image.start) {
        // The type 05 field is 32 bits, high byte first; a 16-bit start address leaves its upper
        // half zero.
        std::uint8_t start[4] = {0, 0, static_cast<std::uint8_t>(*image.start >> 8),
                                 static_cast<std::uint8_t>(*image.start)};
        append_ihex_record(out, 0x05, 0, start, 4);
    }
    append_ihex_record(out, 0x01, 0, nullptr, 0);
    return out;
}

std::string write_srecord(const Image& image, std::string_view header) {
    std::string out;
    // Cutting the header also keeps its record length within the single length byte.
    std::string_view name = header.substr(0, 32);
    append_srecord(out, '0', 0, reinterpret_cast<const std::uint8_t*>(name.data()), name.size());
    std::uint32_t records = 0;
    for (const ImageRun& run : image_runs(image)) {
        for (std::uint32_t done = 0; done < run.length; done += 16) {
            std::uint32_t count = std::min<std::uint32_t>(16, run.length - done);
            auto address = static_cast<std::uint16_t>(run.first + done);
            append_srecord(out, '1', address, &image.bytes[address], count);
            ++records;
        }
    }
    // The S5 count field holds 16 bits; 64 KiB in 16-byte records is 4096 at most.
    append_srecord(out, '5', static_cast<std::uint16_t>(records), nullptr, 0);
    append_srecord(out, '9', image.start.value_or(0), nullptr, 0);
    return out;
}

std::string write_binary(const Image& image, std::uint16_t first, std::uint16_t last,
                         std::uint8_t fill) {
    std::string out;
    // A reversed range gives an empty string; without this return the subtraction below would go
    // negative and ask for an enormous reservation.
    if (last < first) return out;
    out.reserve(static_cast<std::size_t>(last - first) + 1);
    // With a 16-bit counter the loop could not end when last is 0xFFFF.
    for (std::uint32_t a = first; a <= last; ++a)
        out += static_cast<char>(image.present[a] ? image.bytes[a] : fill);
    return out;
}

bool read_intel_hex(std::string_view text, Image& image, std::string& error) {
    image = Image{};
    LineReader lines(text);
    std::string_view line;
    // The base set by a type 02 or 04 record applies to all data records after it, until another
    // such record replaces it.
    std::uint32_t base = 0;
    std::vector<std::uint8_t> record;
    while (lines.next(line)) {
        if (line.empty()) continue;
        std::size_t n = lines.number();
        if (line[0] != ':') {
            error = at_line(n, "not an Intel HEX record (no ':')");
            return false;
        }
        // Five bytes are the least a record can have: count, two address bytes, type and checksum.
        // After this check record[0] to record[3] can be read freely.
        if (!decode_hex(line.substr(1), record) || record.size() < 5) {
            error = at_line(n, "bad hex digits or record too short");
            return false;
        }
        std::size_t count = record[0];
        if (record.size() != count + 5) {
            error = at_line(n, "record length does not match its count byte");
            return false;
        }
        std::uint8_t sum = 0;
        // The stored checksum is included in the sum, so an intact record comes out as 0.
        for (std::uint8_t b : record) sum = static_cast<std::uint8_t>(sum + b);
        if (sum != 0) {
            error = at_line(n, "bad checksum");
            return false;
        }
        std::uint32_t address = static_cast<std::uint32_t>(record[1]) << 8 | record[2];
        const std::uint8_t* data = record.data() + 4;
        std::string reason;
        switch (record[3]) {
        case 0x00:
            if (!store(image, std::uint64_t{base} + address, data, count, reason)) {
                error = at_line(n, reason);
                return false;
            }
            break;
        case 0x01:
            // Ends the whole read, not just this record; success depends only on what comes after
            // it.
            return only_blank_lines_follow(lines, n, "end record (type 01)", error);
        case 0x02:
        case 0x04:
            if (count != 2) {
                error = at_line(n, "address record needs 2 data bytes");
                return false;
            }
            // Type 02 holds a segment in units of 16 bytes, type 04 the upper 16 address bits:
            // 0x0F00 in a type 02 record gives base 0xF000, while 0x0001 in a type 04 record gives
            // 0x10000. Too high a base is no error in itself; store refuses the data that follows.
            base = (static_cast<std::uint32_t>(data[0]) << 8 | data[1]) << (record[3] == 0x02 ? 4 : 16);
            break;
        case 0x03:
        case 0x05: {
            if (count != 4) {
                error = at_line(n, "start address record needs 4 data bytes");
                return false;
            }
            std::uint32_t high = static_cast<std::uint32_t>(data[0]) << 8 | data[1];
            std::uint32_t low = static_cast<std::uint32_t>(data[2]) << 8 | data[3];
            // Type 03 is a segment and offset pair, so 0x0F00 and 0x0010 give 0xF010; type 05 is
            // one linear 32-bit address. If a file has several start records, the last one wins.
            std::uint64_t start = record[3] == 0x03 ? std::uint64_t{high} * 16 + low
                                                    : std::uint64_t{high} << 16 | low;
            if (start >= IMAGE_SIZE) {
                error = at_line(n, "start address above 0xFFFF");
                return false;
            }
            image.start = static_cast<std::uint16_t>(start);
            break;
        }
        default:
            error = at_line(n, "unknown record type " + std::to_string(record[3]));
            return false;
        }
    }
    // Reached only when the lines run out, since the end record returns from inside the loop.
    error = "no end record (type 01): the file is cut short";
    return false;
}

bool read_srecord(std::string_view text, Image& image, std::string& error) {
    image = Image{};
    LineReader lines(text);
    std::string_view line;
    std::vector<std::uint8_t> record;
    std::uint32_t data_records = 0;
    // Whether the last record read is an S5/S6 count that matched: a file
    // may end there without a termination record (S7, S8, S9).
    bool ends_with_count = false;
    while (lines.next(line)) {
        if (line.empty()) continue;
        std::size_t n = lines.number();
        // Cleared for every record that is not blank, so a matching count followed by more data
        // does not pass as the end of the file.
        ends_with_count = false;
        if (line.size() < 2 || (line[0] != 'S' && line[0] != 's') || line[1] < '0' || line[1] > '9') {
            error = at_line(n, "not an S-record");
            return false;
        }
        int type = line[1] - '0';
        if (!decode_hex(line.substr(2), record) || record.size() < 3) {
            error = at_line(n, "bad hex digits or record too short");
            return false;
        }
        // The count byte does not count itself, hence the 1.
        if (record.size() != std::size_t{record[0]} + 1) {
            error = at_line(n, "record length does not match its count byte");
            return false;
        }
        std::uint8_t sum = 0;
        // Stops short of the last byte, the checksum, which is compared with the complement of
        // this sum.
        for (std::size_t i = 0; i + 1 < record.size(); ++i) sum = static_cast<std::uint8_t>(sum + record[i]);
        if (static_cast<std::uint8_t>(~sum) != record.back()) {
            error = at_line(n, "bad checksum");
            return false;
        }
        // Indexed by the type digit: how many bytes the address field has. In S5 and S6 that field
        // carries the record count instead. The 0 for S4 is never used as a width, because the
        // type is refused next.
        static constexpr int address_bytes[10] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};
        int width = address_bytes[type];
        // The 2 stands for the count byte and the checksum. This bound keeps the address loop
        // inside the record and the subtraction for count from wrapping below zero.
        if (type == 4 || record.size() < static_cast<std::size_t>(width) + 2) {
            error = at_line(n, "bad record type or address");
            return false;
        }
        std::uint64_t address = 0;
        for (int i = 0; i < width; ++i) address = address << 8 | record[1 + i];
        const std::uint8_t* data = record.data() + 1 + width;
        std::size_t count = record.size() - 2 - static_cast<std::size_t>(width);
        std::string reason;
        // S0 matches none of these branches: its header is checked like any other record and then
        // dropped.
        if (type >= 1 && type <= 3) {
            if (!store(image, address, data, count, reason)) {
                error = at_line(n, reason);
                return false;
            }
            ++data_records;
        } else if (type == 5 || type == 6) {
            // Only S1 to S3 records are counted, not the S0 header, which agrees with the number
            // write_srecord puts into its S5.
            if (address != data_records) {
                error = at_line(n, "the record count S" + std::to_string(type) + " says " + std::to_string(address) +
                                       " data records, the file has " + std::to_string(data_records) +
                                       " before it: records are missing or added");
                return false;
            }
            ends_with_count = true;
        } else if (type >= 7) {
            // S7 and S8 carry 32 and 24 bits, so the range must be checked before the value is
            // narrowed.
            if (address >= IMAGE_SIZE) {
                error = at_line(n, "start address above 0xFFFF");
                return false;
            }
            // Address 0 is how a termination record says "no start address"
            // (tms7link writes it so); 0000H is the register file, where no
            // program starts.
            if (address != 0) image.start = static_cast<std::uint16_t>(address);
            return only_blank_lines_follow(lines, n, "termination record S" + std::to_string(type), error);
        }
    }
    if (ends_with_count) return true;
    error = "no end record (S7, S8 or S9, or a record count S5 as the last record): the file is cut short";
    return false;
}

bool read_binary(std::string_view bytes, std::optional<std::uint16_t> origin, Image& image,
                 std::string& error) {
    image = Image{};
    if (bytes.empty()) {
        error = "empty image";
        return false;
    }
    // Without an origin, 4096 bytes start at 0x10000 - 0x1000 = 0xF000. The min stops the
    // subtraction from wrapping for an oversized file: first becomes 0 and the size check below
    // rejects it.
    std::uint32_t first = origin ? *origin : IMAGE_SIZE - static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size(), IMAGE_SIZE));
    if (bytes.size() > IMAGE_SIZE - first) {
        error = "image of " + std::to_string(bytes.size()) + " bytes does not fit between " +
                hex4(first) + " and 0xFFFF";
        return false;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i)
        image.set(static_cast<std::uint16_t>(first + i), static_cast<std::uint8_t>(bytes[i]));
    return true;
}

std::string default_placement_doubt(const Image& binary, const Image& covering) {
    // Without both vector bytes there is nothing to judge by, so no doubt is raised.
    if (!binary.has(0xFFFE) || !binary.has(0xFFFF)) return std::string();
    // The vector is stored high byte first: F0 at 0xFFFE and 06 at 0xFFFF point to 0xF006. It is
    // looked up in `covering`, since the code it points to may come from another image loaded
    // alongside.
    auto vector = static_cast<std::uint16_t>(binary.bytes[0xFFFE] << 8 | binary.bytes[0xFFFF]);
    if (covering.has(vector)) return std::string();
    return "placed at " + hex4(binary.lowest()) +
           "-0xFFFF (ending at 0xFFFF, as no --origin is given), its last two bytes, the reset vector, point to " +
           hex4(vector) + " where the image holds no byte: a binary written by tms7link starts at the lowest "
           "address of the link; give that address as --origin=ADDR";
}

// The origin matters for binary only; the text formats carry their own addresses and ignore it.
bool read_image(std::string_view content, ImageFormat format, std::optional<std::uint16_t> origin,
                Image& image, std::string& error) {
    switch (format) {
    case ImageFormat::intel_hex: return read_intel_hex(content, image, error);
    case ImageFormat::srecord: return read_srecord(content, image, error);
    case ImageFormat::binary: break;
    }
    return read_binary(content, origin, image, error);
}

}  // namespace tms7
