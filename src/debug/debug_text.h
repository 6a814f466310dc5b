// The line-and-field plumbing shared by the debug file writers and readers:
// fields appended with their separators and escapes, and a reader that
// splits lines into fields and converts them, with messages that name the
// file, the line, the record and the field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tms7 {

// Appends records field by field: begin() starts a line with the record's
// name, the others add a tab and the field, end() the line feed.
class DebugTextWriter {
public:
    std::string text;
    void begin(std::string_view record) { text += record; }
    void field(std::string_view escaped_text);
    void name(std::string_view raw);  // escaped
    void dec(std::uint64_t value);
    void hex(std::uint64_t value, int digits = 4);
    void end() { text += '\n'; }
};

class DebugTextReader {
public:
    DebugTextReader(std::string_view text, std::string_view file_name);

    // The first line: `format` and the version. False with a message for
    // another format, another version, or no such line.
    bool header(std::string_view format, unsigned version);
    // Moves to the next line; false at the end of the text.
    bool next();
    std::string_view record() const { return fields_.empty() ? std::string_view{} : fields_[0]; }
    std::size_t line_number() const { return line_number_; }

    // Checks the line has the record's fields (`names`, the record's own name
    // not counted) and remembers their names for the messages.
    bool fields(const std::vector<std::string_view>& names);
    // Field i (1-based) as a number of at most `max`.
    bool dec(std::size_t i, std::uint64_t max, std::uint64_t& out);
    bool hex(std::size_t i, std::uint64_t max, std::uint64_t& out);
    template <typename T>
    bool dec_as(std::size_t i, std::uint64_t max, T& out) {
        std::uint64_t v = 0;
        if (!dec(i, max, v)) return false;
        out = static_cast<T>(v);
        return true;
    }
    template <typename T>
    bool hex_as(std::size_t i, std::uint64_t max, T& out) {
        std::uint64_t v = 0;
        if (!hex(i, max, v)) return false;
        out = static_cast<T>(v);
        return true;
    }
    // Field i unescaped.
    bool text(std::size_t i, std::string& out);
    // Field i exactly as written.
    std::string_view raw(std::size_t i) const { return fields_[i]; }
    // Field i is one of `words`; its index in `index`.
    bool word(std::size_t i, const std::vector<std::string_view>& words, std::size_t& index);

    // Sets the message "NAME:LINE: text" and returns false.
    bool fail(const std::string& text);
    // The same for field i: "NAME:LINE: record R, field i (F): text".
    bool fail_field(std::size_t i, const std::string& text);
    const std::string& error() const { return error_; }

private:
    std::string_view text_;
    std::string file_name_;
    std::size_t position_ = 0;
    std::size_t line_number_ = 0;
    std::vector<std::string_view> fields_;
    const std::vector<std::string_view>* names_ = nullptr;
    std::string error_;
};

// A field's text for a message: quoted, control bytes as \xNN, long ones cut.
std::string quoted_field(std::string_view field);

}  // namespace tms7
