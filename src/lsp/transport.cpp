/*
 * Turns a byte stream cut at arbitrary points into whole message bodies, and frames outgoing
 * bodies the same way. Input runs through a state machine that gathers a header, reads its length,
 * then collects or skips that many bytes, keeping its position between calls. Results and
 * complaints share one queue in stream order, so a caller feeds bytes and then drains the queue.
 */
#include "lsp/transport.h"

#include <algorithm>
#include <cctype>

namespace tms7::lsp {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold for bytes above 127.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The header's Content-Length, or an explanation of why there is none.
bool read_content_length(std::string_view header, std::size_t& length, std::string& complaint) {
    bool found = false;
    while (!header.empty()) {
        std::size_t end = header.find("\r\n");
        // The end mark was cut off before the call, so the last line has no CRLF; end is then npos
        // and substr takes all that remains.
        std::string_view line = header.substr(0, end);
        header.remove_prefix(end == std::string_view::npos ? header.size() : end + 2);
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            complaint = "header line without a colon";
            return false;
        }
        std::string name = lower(trim(line.substr(0, colon)));
        std::string_view value = trim(line.substr(colon + 1));
        if (name != "content-length") continue;  // Content-Type and others are accepted as they are
        // Twenty digits are enough for the largest 64-bit number. Signs, inner spaces and an empty
        // value are refused here.
        if (value.empty() || value.size() > 20 ||
            !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            complaint = "Content-Length is not a number";
            return false;
        }
        std::size_t n = 0;
        for (char c : value) {
            if (n > MAX_BODY * 10) break;  // far beyond the bound already
            n = n * 10 + static_cast<std::size_t>(c - '0');
        }
        // A repeated line with the same number is accepted; only a conflict makes the length
        // ambiguous.
        if (found && n != length) {
            complaint = "two different Content-Length lines";
            return false;
        }
        length = n;
        found = true;
    }
    if (!found) complaint = "header without Content-Length";
    return found;
}

}  // namespace

void FrameDecoder::feed(std::string_view bytes) {
    while (!bytes.empty()) {
        switch (state_) {
        case State::header:
        case State::skipping_header: {
            // Blank lines between frames are tolerated.
            if (state_ == State::header && header_.empty() && (bytes.front() == '\r' || bytes.front() == '\n')) {
                bytes.remove_prefix(1);
                break;
            }
            std::size_t before = header_.size();
            // Bounds header_ to MAX_HEADER + 4 bytes however large the piece is. The result is at
            // least 1, so the loop always advances.
            std::size_t take = std::min(bytes.size(), MAX_HEADER + 4 - std::min(header_.size(), MAX_HEADER));
            header_.append(bytes.substr(0, take));
            // The end mark may be split between pieces, so the search backs up three bytes: with
            // 40 bytes held it starts at 37.
            std::size_t search_from = before >= 3 ? before - 3 : 0;
            std::size_t end = header_.find("\r\n\r\n", search_from);
            if (end == std::string::npos) {
                bytes.remove_prefix(take);
                if (header_.size() > MAX_HEADER) {
                    // Only the first overflow is reported; later rounds for the same header are
                    // already in skipping_header.
                    if (state_ == State::header) frames_.push_back({Frame::Kind::bad_header, "header too long"});
                    state_ = State::skipping_header;
                    header_.erase(0, header_.size() - 3);  // keep what may begin the end mark
                }
                break;
            }
            // Counts only this piece's share of the header. With 20 bytes held and the mark found
            // at 18, 18 + 4 - 20 = 2 bytes are consumed and the rest belongs to the body.
            bytes.remove_prefix(end + 4 - before);
            header_.resize(end);
            if (state_ == State::skipping_header) {
                header_.clear();
                state_ = State::header;
                break;
            }
            finish_header();
            break;
        }
        case State::body: {
            // Never zero here: finish_header does not enter this state for an empty body, and a
            // full body leaves it at once.
            std::size_t take = std::min(bytes.size(), length_ - body_.size());
            body_.append(bytes.substr(0, take));
            bytes.remove_prefix(take);
            if (body_.size() == length_) {
                frames_.push_back({Frame::Kind::message, std::move(body_)});
                body_.clear();
                state_ = State::header;
            }
            break;
        }
        case State::skipping_body: {
            std::size_t take = std::min(bytes.size(), remaining_);
            remaining_ -= take;
            bytes.remove_prefix(take);
            if (remaining_ == 0) state_ = State::header;
            break;
        }
        }
    }
}

void FrameDecoder::finish_header() {
    std::string complaint;
    std::size_t length = 0;
    bool ok = read_content_length(header_, length, complaint);
    // An empty header_ in the header state is what inside_frame() takes as being between frames,
    // so it is cleared before every exit.
    header_.clear();
    if (!ok) {
        frames_.push_back({Frame::Kind::bad_header, complaint});
        // Without a usable length there is no body to skip, so decoding resumes right after the
        // empty line.
        state_ = State::header;
        return;
    }
    if (length > MAX_BODY) {
        frames_.push_back({Frame::Kind::too_large, "message of " + std::to_string(length) + " bytes is over the bound of " +
                                                       std::to_string(MAX_BODY)});
        remaining_ = length;
        state_ = State::skipping_body;
        return;
    }
    length_ = length;
    body_.clear();
    // Queued at once, since in the body state an empty message would wait until more bytes
    // arrived.
    if (length == 0) {
        frames_.push_back({Frame::Kind::message, {}});
        return;
    }
    // Reserves at most 1 MiB up front, so a header announcing a large body does not claim that
    // memory before the bytes come.
    body_.reserve(std::min<std::size_t>(length, std::size_t{1} << 20));
    state_ = State::body;
}

void FrameDecoder::end_of_input() {
    if (inside_frame()) {
        std::string what = state_ == State::body ? "the input ended " + std::to_string(length_ - body_.size()) +
                                                       " bytes before the end of a message"
                                                 : std::string("the input ended inside a message header");
        // An oversized message was already reported as too_large when its header was read.
        if (state_ != State::skipping_body) frames_.push_back({Frame::Kind::truncated, what});
    }
    // Resets only the reading state; frames already queued can still be taken with next().
    state_ = State::header;
    header_.clear();
    body_.clear();
}

bool FrameDecoder::next(Frame& frame) {
    if (frames_.empty()) return false;
    frame = std::move(frames_.front());
    frames_.pop_front();
    return true;
}

std::string encode_frame(std::string_view body) {
    std::string out = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    out.append(body);
    return out;
}

}  // namespace tms7::lsp
