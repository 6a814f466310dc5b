/*
 * Keeps the text of open documents in step with the editor and translates between URIs, paths,
 * protocol positions and byte offsets. Document::set_text and Document::replace change the text
 * together with all that is derived from it: they update the line starts and the NUL count, drop
 * the cached lexer lines and then judge anew whether the document may be assembled. DocumentStore
 * owns the documents by URI and keeps a second map from path to URI, so a search by path takes two
 * look-ups.
 */
#include "lsp/documents.h"

#include <algorithm>

namespace tms7::lsp {
namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Takes an unsigned char so that bytes from 0x80 up fall outside every range and get encoded. The
// slash counts as unreserved to keep the path's separators readable.
bool unreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}

}  // namespace

std::optional<std::string> path_of_uri(std::string_view uri) {
    constexpr std::string_view scheme = "file://";
    if (uri.size() < scheme.size()) return std::nullopt;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        char c = uri[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != scheme[i]) return std::nullopt;
    }
    std::string_view rest = uri.substr(scheme.size());
    std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") return std::nullopt;
    rest.remove_prefix(slash);
    // Query and fragment are cut off before decoding, so an escaped "%3F" or "%23" stays part of
    // the path.
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        // Both hex digits must be present: in "/a%2" the percent sign is at 2 and the size is 4,
        // so the URI is refused.
        if (i + 2 >= rest.size()) return std::nullopt;
        int high = hex_value(rest[i + 1]), low = hex_value(rest[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        char c = static_cast<char>(high * 16 + low);
        // A path with a NUL byte would end early wherever it is passed on as a C string.
        if (c == '\0') return std::nullopt;
        path += c;
        i += 2;
    }
    return path;
}

std::string uri_of_path(std::string_view path) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (char ch : path) {
        // The unsigned copy keeps the shift below from yielding a negative index; the byte C3
        // becomes "%C3".
        auto c = static_cast<unsigned char>(ch);
        if (unreserved(c)) {
            uri += ch;
        } else {
            uri += '%';
            uri += digits[c >> 4];
            uri += digits[c & 15];
        }
    }
    return uri;
}

// Works on the text alone and does not look at the file system. "/a/./b//../c" gives "/a/c", a
// ".." at the root is dropped, and the result begins with a slash even if the input did not.
std::string normal_path(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(at, end - at);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string out;
    for (std::string_view part : parts) {
        out += '/';
        out += part;
    }
    return out.empty() ? "/" : out;
}

// The list already holds 0 for the first line, so an empty text has one line and "a\nb" gets the
// starts 0 and 2.
LineIndex::LineIndex(std::string_view text) {
    for (std::size_t i = text.find('\n'); i != std::string_view::npos; i = text.find('\n', i + 1)) starts_.push_back(i + 1);
}

std::string_view LineIndex::line(std::string_view text, std::size_t line) const {
    if (line >= starts_.size()) return {};
    std::size_t start = std::min(starts_[line], text.size());
    std::size_t end = line + 1 < starts_.size() ? starts_[line + 1] - 1 : text.size();
    end = std::max(start, std::min(end, text.size()));
    std::string_view view = text.substr(start, end - start);
    if (!view.empty() && view.back() == '\r') view.remove_suffix(1);
    return view;
}

std::size_t LineIndex::offset_of(std::string_view text, Position position, PositionEncoding encoding) const {
    // A client may name the line after the last one as the end of a range; that means the end of
    // the text.
    if (position.line >= starts_.size()) return text.size();
    std::string_view line_text = line(text, position.line);
    return starts_[position.line] + byte_of_character(line_text, position.character, encoding);
}

void LineIndex::replace(std::size_t from, std::size_t to, std::string_view replacement) {
    // The starts after a line end in [from, to) lie in (from, to].
    auto first = std::upper_bound(starts_.begin(), starts_.end(), from);
    // A start equal to `from` stays, because its line end lies before the range; one equal to `to`
    // goes, because its line end is the last byte replaced. The 0 at the front is therefore never
    // removed.
    auto last = std::upper_bound(first, starts_.end(), to);
    std::size_t removed = to - from;
    // These starts are greater than `to`, so subtracting first cannot wrap. Replacing [1, 2) of
    // "a\nb\nc" by "xy" drops the start 2 and moves 4 to 5.
    for (auto it = last; it != starts_.end(); ++it) *it = *it - removed + replacement.size();
    std::vector<std::size_t> added;
    for (std::size_t i = replacement.find('\n'); i != std::string_view::npos; i = replacement.find('\n', i + 1)) {
        added.push_back(from + i + 1);
    }
    // Overwrites what it can, then erases or inserts the difference.
    auto kept = static_cast<std::size_t>(last - first);
    std::size_t common = std::min(kept, added.size());
    std::copy(added.begin(), added.begin() + static_cast<std::ptrdiff_t>(common), first);
    auto at = first + static_cast<std::ptrdiff_t>(common);
    if (kept > common) starts_.erase(at, last);
    else starts_.insert(at, added.begin() + static_cast<std::ptrdiff_t>(common), added.end());
}

// Runs after every change of the text, so an edit that removes the last NUL byte or enough text
// lifts the refusal. Size is tested first and is the reason given when both apply.
void Document::judge() {
    if (text.size() > MAX_DOCUMENT) refusal = "is larger than " + std::to_string(MAX_DOCUMENT >> 20) + " MiB";
    else if (nul_bytes_ != 0) refusal = "holds a NUL byte: it is not a text file";
    else refusal.clear();
}

void Document::set_text(std::string new_text) {
    text = std::move(new_text);
    lexed_.reset();
    lines = LineIndex(text);
    nul_bytes_ = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\0'));
    judge();
}

void Document::replace(Position start, Position end, std::string_view replacement, PositionEncoding encoding) {
    // Both offsets must be taken while text and line index still describe the old state.
    std::size_t from = lines.offset_of(text, start, encoding);
    std::size_t to = lines.offset_of(text, end, encoding);
    // A range given backwards is taken as the same range forwards.
    if (to < from) std::swap(from, to);
    auto range = text.begin() + static_cast<std::ptrdiff_t>(from);
    // Only the removed and the inserted bytes are counted, which spares a scan of the whole text.
    // The removed ones must be counted before the text changes, as they are gone afterwards.
    nul_bytes_ -= static_cast<std::size_t>(std::count(range, range + static_cast<std::ptrdiff_t>(to - from), '\0'));
    nul_bytes_ += static_cast<std::size_t>(std::count(replacement.begin(), replacement.end(), '\0'));
    text.replace(from, to - from, replacement);
    lexed_.reset();
    // Reads `replacement` again after the text was changed, so it must not be a view into this
    // document's own text.
    lines.replace(from, to, replacement);
    judge();
}

// The reference holds until the next change drops the cached lines; a caller must not keep it
// across an edit.
const std::vector<LexLine>& Document::lexed() const {
    if (!lexed_) lexed_ = std::make_shared<const std::vector<LexLine>>(lex_source(text));
    return *lexed_;
}

Document& DocumentStore::open(std::string uri, std::string path, std::string language, std::int64_t version,
                              std::string text) {
    // Opening a URI again starts from a fresh document and removes the entry of its former path,
    // which may differ from the new one.
    close(uri);
    Document& doc = by_uri_[uri];
    doc.uri = uri;
    doc.path = std::move(path);
    doc.language = std::move(language);
    doc.version = version;
    doc.set_text(std::move(text));
    // If two URIs lead to the same path, the one opened last is found by it.
    if (!doc.path.empty()) uri_by_path_[doc.path] = uri;
    return doc;
}

void DocumentStore::close(const std::string& uri) {
    auto found = by_uri_.find(uri);
    if (found == by_uri_.end()) return;
    auto path = uri_by_path_.find(found->second.path);
    // The path entry goes only if it still names this URI; another document opened later under the
    // same path may have taken it over.
    if (path != uri_by_path_.end() && path->second == uri) uri_by_path_.erase(path);
    by_uri_.erase(found);
}

Document* DocumentStore::find(const std::string& uri) {
    auto found = by_uri_.find(uri);
    return found == by_uri_.end() ? nullptr : &found->second;
}

const Document* DocumentStore::find(const std::string& uri) const {
    auto found = by_uri_.find(uri);
    return found == by_uri_.end() ? nullptr : &found->second;
}

const Document* DocumentStore::find_path(const std::string& path) const {
    auto found = uri_by_path_.find(path);
    return found == uri_by_path_.end() ? nullptr : find(found->second);
}

}  // namespace tms7::lsp
