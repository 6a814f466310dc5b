// Listing pages and lines: output to the list file, page ejects and headers,
// the listing line with its location and code bytes, continuation lines, and
// the formatted source field built while the driver reads a statement.
#include "listing/listing.h"

#include <array>
#include <cstring>

#include "assembler.h"
#include "common/byte_scan.h"
#include "keywords/keywords.h"
#include "listing/formatted_field.h"
#include "listing/listing_text.h"
#include "scanner/scanner.h"

namespace tms7 {

using listing_text::put_hex_byte;
using listing_text::put_number;

namespace {

constexpr int FORMATTED_LIMIT = 255;
constexpr int TITLE_COLUMNS = 70;
constexpr int SUBTITLE_COLUMNS = 80;
constexpr int HEADER_LINES = 3;
constexpr int CODE_BYTES_ON_LINE = 4;
constexpr int CODE_FIELD_PAIRS = 5;  // 10 columns

std::int16_t wrap16(int v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }

// Appends one character at formatted_length + 1; everything beyond the last
// position lands on that position.
void format_append(ListingState& l, std::uint8_t c) {
    int position = l.formatted_length + 1;
    if (position > FORMATTED_LIMIT) position = FORMATTED_LIMIT;
    if (position < 1) position = 1;
    l.formatted_line[position] = c;
    l.formatted_length = position;
}

// format_append of each of the n characters from `text` (or of n times `fill`
// when text is null), in one piece: what does not fit overwrites the last
// position, so the last character ends there. `text_room` is how many bytes
// may be read from `text`: the copy goes in words of eight where the source
// and the formatted line have room for that (bytes after the formatted
// length are never read), short copies of variable length being slow.
void format_append_run(ListingState& l, const std::uint8_t* text, std::uint8_t fill, int n, int text_room = 0) {
    if (n <= 0) return;
    int length = l.formatted_length < 0 ? 0 : l.formatted_length;
    if (length > FORMATTED_LIMIT - 1) length = FORMATTED_LIMIT - 1;
    int room = FORMATTED_LIMIT - length;
    int k = n < room ? n : room;
    std::uint8_t* target = &l.formatted_line[static_cast<std::size_t>(length) + 1];
    int words = (k + 7) / 8;
    bool target_room = length + 8 * words < TEXT_BUFFER_SIZE;
    if (text) {
        if (target_room && 8 * words <= text_room) {
            for (int i = 0; i < words; ++i) std::memcpy(target + 8 * i, text + 8 * i, 8);
        } else {
            std::memcpy(target, text, static_cast<std::size_t>(k));
        }
    } else {
        if (target_room) {
            for (int i = 0; i < words; ++i) std::memset(target + 8 * i, fill, 8);
        } else {
            std::memset(target, fill, static_cast<std::size_t>(k));
        }
    }
    length += k;
    if (n > k) l.formatted_line[FORMATTED_LIMIT] = text ? text[n - 1] : fill;
    l.formatted_length = length;
}

// The code bytes kept for this statement: all of them up to the buffer's size.
int stored_byte_count(const Assembler& as) {
    int count = as.location.line_byte_count;
    if (count < 0) return 0;
    return count < LINE_BYTES_LIMIT ? count : LINE_BYTES_LIMIT;
}

// The listing line is put together in a fixed buffer: its fields have fixed
// widths but for numbers of more digits than their field, and the source
// part is at most 255 characters.
constexpr std::size_t LINE_TEXT_ROOM = 160 + TEXT_BUFFER_SIZE;

// n (0..16) blanks: always sixteen are stored, the buffer has room for them.
char* put_spaces(char* out, int n) {
    std::memset(out, ' ', 16);
    return out + n;
}

// "00" to "99".
constexpr std::array<char[2], 100> build_digit_pairs() {
    std::array<char[2], 100> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[static_cast<std::size_t>(i)][0] = static_cast<char>('0' + i / 10);
        pairs[static_cast<std::size_t>(i)][1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}
constexpr std::array<char[2], 100> digit_pairs = build_digit_pairs();

// x (0..99999) as five digits in the first five bytes of a word (the first
// digit in the lowest byte): the pairs from the table, the divisions not
// waiting for each other.
std::uint64_t five_digits(std::uint32_t x) {
    std::uint32_t rest = x % 10000;
    const char* high = digit_pairs[rest / 100];
    const char* low = digit_pairs[rest % 100];
    const unsigned char digits[8] = {static_cast<unsigned char>('0' + x / 10000),
                                     static_cast<unsigned char>(high[0]), static_cast<unsigned char>(high[1]),
                                     static_cast<unsigned char>(low[0]), static_cast<unsigned char>(low[1]),
                                     0, 0, 0};
    std::uint64_t word;
    std::memcpy(&word, digits, sizeof word);
    return word;
}

// v right-aligned in `width` columns as listing_text::put_number writes it,
// the usual line number (five columns, below 10,000,000) without a call:
// the leading zeros blanked, or six or seven digits. Eight bytes are stored
// for it: the listing line's buffer has room.
char* put_count(char* out, std::int64_t v, int width) {
    if (width != 5 || v < 0 || v >= 10000000) return put_number(out, v, static_cast<std::size_t>(width));
    auto x = static_cast<std::uint32_t>(v);
    std::uint64_t word = five_digits(x % 100000);
    if (x < 100000) {
        int blanks = x >= 10000 ? 0 : x >= 1000 ? 1 : x >= 100 ? 2 : x >= 10 ? 3 : 4;
        std::uint64_t blank_bytes = (std::uint64_t{1} << (8 * blanks)) - 1;
        word = (word & ~blank_bytes) | (0x2020202020202020ull & blank_bytes);
        std::memcpy(out, &word, sizeof word);
        return out + 5;
    }
    std::uint32_t lead = x / 100000;  // 1..99
    if (lead < 10) {
        *out++ = static_cast<char>('0' + lead);
    } else {
        std::memcpy(out, digit_pairs[lead], 2);
        out += 2;
    }
    std::memcpy(out, &word, sizeof word);
    return out + 5;
}

}  // namespace

void list_write(Assembler& as, std::string_view text) {
    OpenFile& file = as.source.list_file;
    if (!file.output) return;
    file.output->write(text);
    check_output(file);
}

void write_hex_byte(std::string& out, std::uint32_t b) {
    out += hex_digits[(b & 0xFF) >> 4];
    out += hex_digits[b & 0x0F];
}

void write_hex_word(std::string& out, std::uint32_t v) {
    write_hex_byte(out, v >> 8);
    write_hex_byte(out, v);
}

namespace {

// Whether a full page gets a page header (list_new_page writes one).
bool page_headers_shown(const Assembler& as) {
    const ListingState& l = as.listing;
    return as.pass().lstpag > 0 && l.listing_enabled && l.list_this_line;
}

}  // namespace

void list_new_page(Assembler& as) {
    ListingState& l = as.listing;
    if (!page_headers_shown(as) || l.page_line <= HEADER_LINES) return;
    // Put together in place: short listing pages make this frequent.
    char header[1 + TITLE_COLUMNS + 4 + 8 + 1 + SUBTITLE_COLUMNS + 2];
    char* out = header;
    if (!l.list_to_console) *out++ = '\f';
    std::memcpy(out, &l.title[1], TITLE_COLUMNS);
    out += TITLE_COLUMNS;
    std::memcpy(out, "Page", 4);
    out = put_number(out + 4, l.page_number, 4);
    *out++ = '\n';
    std::memcpy(out, &l.subtitle[1], SUBTITLE_COLUMNS);
    out += SUBTITLE_COLUMNS;
    *out++ = '\n';
    *out++ = '\n';
    list_write(as, std::string_view(header, static_cast<std::size_t>(out - header)));
    l.page_number = wrap16(l.page_number + 1);
    l.page_line = HEADER_LINES;
}

void list_advance(Assembler& as, int n) {
    ListingState& l = as.listing;
    int length = l.page_length > 0 ? l.page_length : 1;
    int line = l.page_line;
    bool page_full = false;
    if (n == 1 && line >= 0 && line + 1 < length) {
        line += 1;  // the usual step within the page: (line + 1) % length without the division
    } else {
        for (int i = 0; i < n; ++i) {
            line = (line + 1) % length;
            if (line == 0) page_full = true;
        }
    }
    l.page_line = wrap16(line);
    if (!page_full) return;
    l.page_line = HEADER_LINES + 1;
    list_new_page(as);
    if (n > 1) l.page_line = wrap16(l.page_line + n);
}

void list_end_line(Assembler& as) {
    list_write(as, "\n");
    list_advance(as, 1);
}

void list_write_lines(Assembler& as, std::string_view text, std::size_t lines, std::size_t line_length) {
    ListingState& l = as.listing;
    int length = l.page_length > 0 ? l.page_length : 1;
    bool headers = page_headers_shown(as);
    // Without page headers the text goes in one piece; the lines are counted after.
    if (!headers) list_write(as, text);
    std::size_t at = 0;
    while (lines > 0) {
        // The lines that list_advance steps over within the page, without a page break.
        int line = l.page_line;
        std::size_t within = line >= 0 && line + 1 < length ? static_cast<std::size_t>(length - 1 - line) : 0;
        std::size_t n = within == 0 ? 1 : within < lines ? within : lines;
        if (headers) {
            std::size_t end = at;
            if (line_length > 0) {
                end += n * line_length;
            } else {
                for (std::size_t i = 0; i < n && end < text.size(); ++i) {
                    const void* line_end = std::memchr(text.data() + end, '\n', text.size() - end);
                    end = line_end ? static_cast<std::size_t>(static_cast<const char*>(line_end) - text.data()) + 1
                                   : text.size();
                }
            }
            if (end > text.size()) end = text.size();
            list_write(as, text.substr(at, end - at));
            at = end;
        }
        if (within == 0) {
            list_advance(as, 1);  // the page is full: a page break, with its header
        } else {
            l.page_line = wrap16(line + static_cast<int>(n));
        }
        lines -= n;
    }
}

namespace {

// Bytes 5 and on, four per line, each line led by the location of its first
// byte: put together in one piece and written as whole lines.
void list_continuation_lines(Assembler& as) {
    const ListingState& l = as.listing;
    int stored = stored_byte_count(as);
    int indent = as.pass().lstwid > 0 ? 14 : 7;
    constexpr int MOST_LINES = (LINE_BYTES_LIMIT - CODE_BYTES_ON_LINE + 3) / 4;
    char text[MOST_LINES * (14 + 4 + 1 + 8 + 1) + 1];
    char* out = text;
    std::size_t lines = 0;
    for (int i = CODE_BYTES_ON_LINE + 1; i <= stored; ++i) {
        if (i % 4 == 1) {
            if (lines > 0) *out++ = '\n';
            lines += 1;
            std::memset(out, ' ', static_cast<std::size_t>(indent));
            out += indent;
            std::uint32_t location = as.location.line_location + static_cast<std::uint32_t>(i - 1);
            out = put_hex_byte(out, location >> 8);
            out = put_hex_byte(out, location);
            *out++ = ' ';
        }
        out = put_hex_byte(out, l.line_bytes[static_cast<std::size_t>(i)]);
    }
    *out++ = '\n';
    list_write_lines(as, std::string_view(text, static_cast<std::size_t>(out - text)), lines > 0 ? lines : 1);
}

}  // namespace

void list_line(Assembler& as) {
    const DriverState& d = as.driver;
    const ListingState& l = as.listing;
    if (d.pass_index != 1 || !l.listing_enabled || !l.list_this_line) return;
    const PassState& ps = as.pass();
    // The line is put together in the list file's buffer where it has room.
    Output* output = as.source.list_file.output.get();
    char local_text[LINE_TEXT_ROOM];
    char* in_room = output ? output->room_for(LINE_TEXT_ROOM) : nullptr;
    char* text = in_room ? in_room : local_text;
    char* out = text;
    // Line number, and with a wide listing the file level and the line in the
    // file; a line from a macro expansion shows "/" and blanks instead.
    if (d.expanding_macro) {
        out = put_spaces(out, 4);
        *out++ = '/';
        if (ps.lstwid > 0) out = put_spaces(out, 7);
    } else {
        out = put_count(out, ps.line_number, 5);
        if (ps.lstwid > 0) {
            out = put_count(out, ps.file_level, 2);
            out = put_count(out, ps.file_line_number, 5);
        }
    }
    out = put_spaces(out, 2);
    if (!d.assembling || d.hide_location) {
        out = put_spaces(out, 4);
    } else {
        out = put_hex_byte(out, as.location.line_location >> 8);
        out = put_hex_byte(out, as.location.line_location);
    }
    *out++ = ' ';
    int shown = stored_byte_count(as);
    if (shown > CODE_BYTES_ON_LINE) shown = CODE_BYTES_ON_LINE;
    for (int i = 1; i <= shown; ++i) out = put_hex_byte(out, l.line_bytes[static_cast<std::size_t>(i)]);
    out = put_spaces(out, 2 * (CODE_FIELD_PAIRS - shown));
    // The formatted field or the source line, up to its end marker.
    const std::uint8_t* first;
    std::size_t limit;
    if (ps.lstfor > 0 && !d.hide_location) {
        first = l.formatted_line.data() + 1;
        int length = l.formatted_length < FORMATTED_LIMIT ? l.formatted_length : FORMATTED_LIMIT;
        limit = length > 0 ? static_cast<std::size_t>(length) : 0;
    } else {
        first = as.source.source_line.data() + 1;
        limit = as.source.source_line.size() - 1;
    }
    std::size_t length = byte_scan::find(first, limit, END_OF_LINE);
    // In words of eight where the text buffer has room for the last word's
    // rest (256 bytes from its position 1); the line buffer always has.
    if (length <= 248) {
        for (std::size_t i = 0; i < length; i += 8) std::memcpy(out + i, first + i, 8);
    } else {
        std::memcpy(out, first, length);
    }
    out += length;
    *out++ = '\n';
    if (in_room) output->take_room(static_cast<std::size_t>(out - text));  // cannot fail
    else list_write(as, std::string_view(text, static_cast<std::size_t>(out - text)));
    list_advance(as, 1);
    if (as.location.line_byte_count > CODE_BYTES_ON_LINE && ps.lstcod > 0) list_continuation_lines(as);
}

void start_line_for_listing(Assembler& as) {
    ListingState& l = as.listing;
    l.format_this_line = as.pass().lstfor > 0;
    l.label_length = 0;
    l.label_colon = false;
}

void note_statement_for_listing(Assembler& as, bool lstfor_statement) {
    ListingState& l = as.listing;
    if (l.format_this_line || !lstfor_statement) return;
    // The field as the line would have built it so far: the label (and its
    // colon), the tab, and the operation, which is still the current token.
    l.format_this_line = true;
    if (!formatting(as)) return;
    l.formatted_length = 0;
    const SourceState& s = as.source;
    if (l.label_length > 0) {
        int length = l.label_length < TEXT_BUFFER_SIZE ? l.label_length : TEXT_BUFFER_SIZE - 1;
        format_append_run(l, &s.source_line[static_cast<std::size_t>(l.label_start)], 0, length,
                          TEXT_BUFFER_SIZE - l.label_start);
    }
    if (l.label_colon) {
        static constexpr std::uint8_t colon = ':';
        format_append_run(l, &colon, 0, 1, 1);
    }
    format_tab(as, 1);
    format_copy_token(as);
}

void add_format_tab(Assembler& as, int n) {
    ListingState& l = as.listing;
    if (as.token.token_text[1] == END_OF_LINE) {
        format_append(l, END_OF_LINE);
        return;
    }
    int column = n == 1 ? l.tab_opcode : n == 2 ? l.tab_operand : l.tab_comment;
    if (l.formatted_length + 1 > column) {
        format_append(l, ' ');
        return;
    }
    format_append_run(l, nullptr, ' ', column - l.formatted_length);
}

void add_format_token(Assembler& as) {
    const TokenState& t = as.token;
    int length = t.token_length < TEXT_BUFFER_SIZE ? t.token_length : TEXT_BUFFER_SIZE - 1;
    format_append_run(as.listing, &t.token_text[1], 0, length, TEXT_BUFFER_SIZE - 1);
}

void add_format_operand(Assembler& as) {
    const SourceState& s = as.source;
    int first = as.driver.operand_start < 1 ? 1 : as.driver.operand_start;
    int last = as.token.line_position - as.token.token_length - 1;
    if (last > s.line_length) last = s.line_length;
    if (last > MAX_LINE_LENGTH) last = MAX_LINE_LENGTH;
    while (last >= first && is_blank_char(s.source_line[last])) --last;
    if (last >= first) {
        format_append_run(as.listing, &s.source_line[static_cast<std::size_t>(first)], 0, last - first + 1,
                          TEXT_BUFFER_SIZE - first);
    }
}

void add_format_rest(Assembler& as) {
    const SourceState& s = as.source;
    int first = as.token.line_position < 1 ? 1 : as.token.line_position;
    int last = s.line_length <= MAX_LINE_LENGTH ? s.line_length : MAX_LINE_LENGTH;
    if (last >= first) {
        format_append_run(as.listing, &s.source_line[static_cast<std::size_t>(first)], 0, last - first + 1,
                          TEXT_BUFFER_SIZE - first);
    }
    format_append(as.listing, END_OF_LINE);
}

}  // namespace tms7
