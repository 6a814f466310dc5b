// The documents the client has open: their text as the editor holds it,
// kept up to date by full and incremental changes, and the conversion of
// `file:` URIs to paths and back.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/lexical.h"
#include "lsp/positions.h"

namespace tms7::lsp {

// A document larger than this, or one holding a NUL byte, is kept but never
// assembled: it cannot be a source.
inline constexpr std::size_t MAX_DOCUMENT = std::size_t{16} << 20;

// The path of a `file:` URI (percent-decoded; "file:///a%20b" is "/a b"),
// or nothing for another scheme, a host other than localhost, or a
// malformed escape.
std::optional<std::string> path_of_uri(std::string_view uri);
// The `file:` URI of an absolute path, with every byte outside the
// unreserved characters and "/" percent-encoded.
std::string uri_of_path(std::string_view path);
// An absolute path with "." and ".." and doubled slashes taken out.
std::string normal_path(std::string_view path);

// A protocol position: 0-based line and character in the agreed encoding.
struct Position {
    std::uint32_t line = 0;
    std::uint32_t character = 0;
};

// The start of each line of a text, for going from byte offsets to
// protocol positions and back. A line ends at LF; a CR before it belongs
// to the line end.
class LineIndex {
public:
    LineIndex() = default;
    explicit LineIndex(std::string_view text);
    std::size_t line_count() const { return starts_.size(); }
    // The line's text without its line end; empty beyond the last line.
    std::string_view line(std::string_view text, std::size_t line) const;
    // The byte offset of a position (clamped to the line and the text).
    std::size_t offset_of(std::string_view text, Position position, PositionEncoding encoding) const;
    // Follows the replacement of the bytes [from, to) of the text by
    // `replacement`: the line starts inside the range go, those of the
    // replacement come, the later ones move. Costs the number of lines,
    // not the size of the text.
    void replace(std::size_t from, std::size_t to, std::string_view replacement);

private:
    std::vector<std::size_t> starts_{0};
};

struct Document {
    std::string uri;
    std::string path;  // empty for a URI of another scheme
    std::string language;
    std::int64_t version = 0;
    std::string text;
    LineIndex lines;
    // Why the document is not assembled ("holds a NUL byte", ...); empty when it can be.
    std::string refusal;

    void set_text(std::string text);
    // One change of didChange: the range (in `encoding`) replaced by
    // `replacement`, in place: the text is not copied, the line index is
    // updated rather than built again.
    void replace(Position start, Position end, std::string_view replacement, PositionEncoding encoding);
    // The text's lines as the lexer reads them (macro bodies marked), made on
    // first use after each change and kept until the next.
    const std::vector<LexLine>& lexed() const;

private:
    void judge();
    std::size_t nul_bytes_ = 0;  // in the text
    mutable std::shared_ptr<const std::vector<LexLine>> lexed_;
};

class DocumentStore {
public:
    Document& open(std::string uri, std::string path, std::string language, std::int64_t version, std::string text);
    void close(const std::string& uri);
    // Null for a document that is not open.
    Document* find(const std::string& uri);
    const Document* find(const std::string& uri) const;
    const Document* find_path(const std::string& path) const;
    const std::map<std::string, Document>& all() const { return by_uri_; }

private:
    std::map<std::string, Document> by_uri_;
    std::map<std::string, std::string> uri_by_path_;
};

}  // namespace tms7::lsp
