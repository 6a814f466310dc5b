/*
 * Turns values into tab-separated record lines and back. The writer only appends to one growing
 * string; the reader walks a view of the whole text, where next() splits one line into views and
 * the converters then pick fields by index, field 0 being the record's name. Because those are
 * views, the text must outlive the reader. Failures go through fail(), which stores the message
 * and returns false, so callers can chain checks with || and stop at the first bad field.
 */
#include "debug/debug_text.h"

#include <charconv>

#include "common/printable.h"
#include "debug/debug_format.h"

namespace tms7 {

namespace {

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

// Returns -1 for a character that is no hex digit. Lower case is accepted too, although
// append_escaped() writes upper case.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

// Tab and line feed must be escaped because they separate fields and lines, and a carriage return
// because next() strips one at a line's end. Other control bytes become \xNN, so byte 0x1B is
// written as \x1B. Bytes from 0x80 up pass unchanged.
void append_escaped(std::string& out, std::string_view text) {
    for (char c : text) {
        // Where char is signed, a byte such as 0xC3 would be negative and pass the test for
        // control bytes below.
        auto b = static_cast<unsigned char>(c);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default:
            if (b < 0x20 || b == 0x7F) {
                out += "\\x";
                out += HEX_DIGITS[b >> 4];
                out += HEX_DIGITS[b & 15];
            } else {
                out += c;
            }
        }
    }
}

// Reverses append_escaped(). On false, `out` may hold the part decoded before the bad escape.
bool unescape_field(std::string_view field, std::string& out) {
    out.clear();
    if (field.find('\\') == std::string_view::npos) {
        out.assign(field);
        return true;
    }
    for (std::size_t i = 0; i < field.size(); ++i) {
        char c = field[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i == field.size()) return false;
        switch (field[i]) {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 'x': {
            // Both digits must lie inside the field: in "\x1B" the x is at 1 and the size is 4, so
            // 3 < 4 passes, while "\x1" has size 3 and fails.
            if (i + 2 >= field.size()) return false;
            int high = hex_value(field[i + 1]);
            int low = hex_value(field[i + 2]);
            if (high < 0 || low < 0) return false;
            out += static_cast<char>(high * 16 + low);
            i += 2;
            break;
        }
        default: return false;
        }
    }
    return true;
}

std::string quoted_field(std::string_view field) {
    constexpr std::size_t LIMIT = 40;
    // The cut is made on the raw bytes, before control bytes are expanded, so the limit counts
    // field bytes and not shown characters.
    std::string shown = printable_name(field.substr(0, LIMIT));
    return "\"" + shown + (field.size() > LIMIT ? "...\"" : "\"");
}

void DebugTextWriter::field(std::string_view escaped_text) {
    text += '\t';
    text += escaped_text;
}

void DebugTextWriter::name(std::string_view raw) {
    text += '\t';
    append_escaped(text, raw);
}

void DebugTextWriter::dec(std::uint64_t value) {
    // The largest 64-bit value has 20 digits, so the conversion cannot run out of room and its
    // error code needs no check.
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    text += '\t';
    text.append(digits, result.ptr);
}

// `digits` is a minimum width: 0x1A is written as 001A, and 0x10000 as 10000. The digits are
// collected lowest first and then appended in reverse.
void DebugTextWriter::hex(std::uint64_t value, int digits) {
    char buffer[20];
    int n = 0;
    do {
        buffer[n++] = HEX_DIGITS[value & 15];
        value >>= 4;
    } while (value != 0 || n < digits);
    text += '\t';
    while (n > 0) text += buffer[--n];
}

DebugTextReader::DebugTextReader(std::string_view text, std::string_view file_name)
    : text_(text), file_name_(printable_name(file_name)) {}

bool DebugTextReader::next() {
    fields_.clear();
    // Forgets the last record's field names, so that a message about this line cannot borrow them
    // before fields() has run.
    names_ = nullptr;
    if (position_ >= text_.size()) return false;
    line_number_ += 1;
    const char* p = text_.data() + position_;
    const char* end = text_.data() + text_.size();
    const char* field = p;
    for (; p < end && *p != '\n'; ++p) {
        if (*p == '\t') {
            fields_.emplace_back(field, static_cast<std::size_t>(p - field));
            field = p + 1;
        }
    }
    // Steps over the line feed. After a last line without one this is size + 1, which is why the
    // test at the top uses >=.
    position_ = static_cast<std::size_t>(p - text_.data()) + 1;
    std::string_view last(field, static_cast<std::size_t>(p - field));
    // Accepts CRLF line ends. A carriage return that belongs to a value is written as \r, so none
    // is lost here.
    if (!last.empty() && last.back() == '\r') last.remove_suffix(1);
    // Pushed even when empty, so after a true return there is at least field 0.
    fields_.push_back(last);
    return true;
}

bool DebugTextReader::header(std::string_view format, unsigned version) {
    if (!next() || (fields_.size() == 1 && fields_[0].empty() && position_ >= text_.size())) {
        line_number_ = 1;
        return fail("the file is empty, not a debug file");
    }
    if (fields_[0] != format) {
        return fail("not a " + std::string(format) + " file (the first line is " +
                    quoted_field(text_.substr(0, text_.find('\n'))) + ")");
    }
    std::uint64_t found = 0;
    // The whole field must be consumed as digits. A number too large for 64 bits leaves `found` at
    // 0 and is then reported as a version mismatch.
    if (fields_.size() != 2 || fields_[1].empty() ||
        std::from_chars(fields_[1].data(), fields_[1].data() + fields_[1].size(), found).ptr !=
            fields_[1].data() + fields_[1].size()) {
        return fail("the first line must be \"" + std::string(format) + "<tab>VERSION\"");
    }
    if (found != version) {
        return fail("version " + std::string(fields_[1]) + " of " + std::string(format) +
                    "; this program reads version " + std::to_string(version));
    }
    return true;
}

bool DebugTextReader::fields(const std::vector<std::string_view>& names) {
    // Only the address is kept, so the list must live until the next call of next() or fields().
    names_ = &names;
    if (fields_.size() != names.size() + 1) {
        std::string want = std::to_string(names.size());
        return fail("record " + std::string(fields_[0]) + " has " + std::to_string(fields_.size() - 1) +
                    " fields instead of " + want);
    }
    return true;
}

bool DebugTextReader::dec(std::size_t i, std::uint64_t max, std::uint64_t& out) {
    std::string_view f = fields_[i];
    // No 64-bit number has more than 20 digits, so longer fields are refused unread, leading zeros
    // included. The inner test only chooses the message: digits throughout are too large, anything
    // else is not a number.
    if (f.empty() || f.size() > 20) {
        if (!f.empty() && f.find_first_not_of("0123456789") == std::string_view::npos)
            return fail_field(i, "number too large: " + quoted_field(f) + " (at most " + std::to_string(max) + ")");
        return fail_field(i, "not a decimal number: " + quoted_field(f));
    }
    auto result = std::from_chars(f.data(), f.data() + f.size(), out);
    if (result.ec == std::errc::result_out_of_range)
        return fail_field(i, "number too large: " + quoted_field(f) + " (at most " + std::to_string(max) + ")");
    if (result.ec != std::errc{} || result.ptr != f.data() + f.size())
        return fail_field(i, "not a decimal number: " + quoted_field(f));
    if (out > max) return fail_field(i, "number too large: " + quoted_field(f) + " (at most " + std::to_string(max) + ")");
    return true;
}

bool DebugTextReader::hex(std::size_t i, std::uint64_t max, std::uint64_t& out) {
    std::string_view f = fields_[i];
    auto too_large = [&] {
        char limit[20];
        auto r = std::to_chars(limit, limit + sizeof limit, max, 16);
        std::string shown(limit, r.ptr);
        for (char& c : shown) c = static_cast<char>(c >= 'a' ? c - 32 : c);
        return fail_field(i, "number too large: " + quoted_field(f) + " (at most " + shown + ")");
    };
    if (f.empty()) return fail_field(i, "not a hexadecimal number: \"\"");
    auto result = std::from_chars(f.data(), f.data() + f.size(), out, 16);
    // Junk is tested before range: from_chars passes over all digits even on overflow, so a long
    // number with a stray letter is reported as malformed. A 0x prefix is refused too, since
    // reading stops at the x.
    if (result.ptr != f.data() + f.size() || (result.ec != std::errc{} && result.ec != std::errc::result_out_of_range))
        return fail_field(i, "not a hexadecimal number: " + quoted_field(f));
    if (result.ec == std::errc::result_out_of_range || out > max) return too_large();
    return true;
}

bool DebugTextReader::text(std::size_t i, std::string& out) {
    if (!unescape_field(fields_[i], out)) return fail_field(i, "a backslash that starts no escape in " + quoted_field(fields_[i]));
    return true;
}

bool DebugTextReader::word(std::size_t i, const std::vector<std::string_view>& words, std::size_t& index) {
    for (index = 0; index < words.size(); ++index) {
        if (words[index] == fields_[i]) return true;
    }
    std::string choices;
    // Joins the words as "a, b or c".
    for (std::size_t k = 0; k < words.size(); ++k) choices += (k == 0 ? "" : k + 1 == words.size() ? " or " : ", ") + std::string(words[k]);
    return fail_field(i, quoted_field(fields_[i]) + " is not " + choices);
}

bool DebugTextReader::fail(const std::string& text) {
    error_ = file_name_ + ":" + std::to_string(line_number_) + ": " + text;
    return false;
}

bool DebugTextReader::fail_field(std::size_t i, const std::string& text) {
    std::string field = "field " + std::to_string(i);
    if (names_ != nullptr && i >= 1 && i <= names_->size()) field += " (" + std::string((*names_)[i - 1]) + ")";
    return fail("record " + std::string(fields_[0]) + ", " + field + ": " + text);
}

}  // namespace tms7
