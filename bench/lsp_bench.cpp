// Drives the language server tms7lsp through its protocol, as an editor
// does (pipes, Content-Length frames), on a generated firmware of 20,000
// lines (bench/lsp_bench_firmware.cpp), and prints what it measures:
//
//   - from each change (one character typed or taken out again in the
//     middle of a line, an incremental didChange) to the publishDiagnostics
//     of the document's new version, with the debounce delay set to 0:
//     in a module, in the include file every module reads, and in one
//     source of 20,000 lines; then once with the default debounce delay;
//   - the answer time of hover, definition, references, completion,
//     documentSymbol and semanticTokens, each over many repetitions (a
//     method the server does not know, -32601, is skipped and said so);
//   - the server's memory (VmHWM and VmRSS of /proc/PID/status) after the
//     first analysis, after 100 changes and at the end.
//
// Each change alternately makes and removes one error, so that every one
// changes the diagnostics and is answered by a publication.
//
// Built with the tools (target lsp_bench, not a test); run it from the build folder:
//   build/lsp_bench [--server=PATH] [--lines=N] [--edits=N] [--repeat=N] [--keep=DIR]
// --keep writes the firmware into DIR and leaves it there.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp_bench_firmware.h"

namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The server as a child process on two pipes.
class ServerProcess {
public:
    // Starts the server with its standard input and output on the pipes and keeps the other two
    // ends. Its standard error stays that of the benchmark. A program that cannot be started shows
    // up later, when the pipe ends and await or send throws.
    ServerProcess(const std::string& path, const std::string& log) {
        int to_child[2], from_child[2];
        if (::pipe(to_child) != 0 || ::pipe(from_child) != 0) throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        // The child closes its copies of all four ends once two are duplicated onto 0 and 1. If it
        // kept the writing end of its own input, it would not see the end of input when the parent
        // closes that pipe.
        if (pid_ == 0) {
            ::dup2(to_child[0], 0);
            ::dup2(from_child[1], 1);
            ::close(to_child[0]);
            ::close(to_child[1]);
            ::close(from_child[0]);
            ::close(from_child[1]);
            std::string log_option = "--log=" + log;
            ::execl(path.c_str(), path.c_str(), log_option.c_str(), static_cast<char*>(nullptr));
            // Reached only when execl fails. The message goes to standard error because standard
            // output is now the protocol's pipe, and _exit leaves without flushing the output
            // buffers copied from the parent.
            std::fprintf(stderr, "lsp_bench: cannot run %s: %s\n", path.c_str(), std::strerror(errno));
            ::_exit(127);
        }
        ::close(to_child[0]);
        ::close(from_child[1]);
        in_ = to_child[1];
        out_ = from_child[0];
    }
    // The object owns two descriptors and a child; a copy would close and wait for them a second
    // time.
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    // The way out when something threw before finish(): a child still running (waitpid gives 0) is
    // ended with SIGTERM and waited for, so that none is left behind. After finish() only out_
    // remains to be closed.
    ~ServerProcess() {
        if (in_ >= 0) ::close(in_);
        if (out_ >= 0) ::close(out_);
        if (pid_ > 0) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == 0) {
                ::kill(pid_, SIGTERM);
                ::waitpid(pid_, &status, 0);
            }
        }
    }

    // Sends one frame: the length of the body in bytes, a blank line, the body. What the server
    // writes meanwhile is put into input_ and is cut into messages later by take_frame.
    void send(const json& message) {
        std::string body = message.dump();
        std::string frame = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        std::string_view rest = frame;
        // Reads while it writes: the server may be answering at the same time.
        while (!rest.empty()) {
            pollfd fds[2] = {{in_, POLLOUT, 0}, {out_, POLLIN, 0}};
            // Ten seconds in which the server neither reads nor writes end the benchmark, as does
            // a failing poll.
            if (::poll(fds, 2, 10000) <= 0) throw std::runtime_error("the server takes no input");
            if (fds[1].revents & (POLLIN | POLLHUP)) read_some();
            if (fds[0].revents & POLLOUT) {
                ssize_t n = ::write(in_, rest.data(), std::min<std::size_t>(rest.size(), 65536));
                // With SIGPIPE ignored in main, a server that has gone shows as an error of write
                // here. An interrupted write is simply tried again by the next round.
                if (n < 0 && errno != EINTR && errno != EAGAIN) throw std::runtime_error("the server's input closed");
                // write may take less than it was given; `rest` then begins at the first byte not
                // yet sent.
                if (n > 0) rest.remove_prefix(static_cast<std::size_t>(n));
            } else if (fds[0].revents & (POLLERR | POLLHUP)) {
                throw std::runtime_error("the server's input closed");
            }
        }
    }
    // The caller picks the id and waits for it with response(); it must differ from those used
    // before in this process.
    void request(int id, const std::string& method, json params) {
        send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}});
    }
    void notify(const std::string& method, json params) {
        send({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
    }

    // The first message for which `wanted` is true; the others are dropped.
    json await(const std::function<bool(const json&)>& wanted, int timeout_ms = 60000) {
        auto start = Clock::now();
        for (;;) {
            // One read can bring several messages, so those already in input_ are used up before
            // waiting on the pipe. Otherwise an answer that is already here could be waited for
            // until the time is over. Messages after the wanted one stay for the next call.
            while (std::optional<json> m = take_frame()) {
                if (wanted(*m)) return *m;
            }
            // The limit covers the whole wait: messages that are not wanted do not start it anew.
            int left = timeout_ms - static_cast<int>(ms_since(start));
            if (left <= 0) throw std::runtime_error("no answer from the server in time");
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, left) > 0 && !read_some()) throw std::runtime_error("the server ended");
        }
    }
    json response(int id) {
        // The server may send requests of its own, with ids that happen to equal ours. These have
        // a "method", an answer has none.
        return await([id](const json& m) { return m.contains("id") && m["id"] == id && !m.contains("method"); });
    }

    // When the last message `await` returned had come in whole (before it was parsed).
    Clock::time_point arrived() const { return arrived_; }

    // A field of /proc/PID/status in KiB (VmHWM, VmRSS).
    long status_kib(const std::string& field) const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
        std::string line;
        while (std::getline(in, line)) {
            // Compares the name with its colon, so that no longer field name matches. strtol skips
            // the blanks and stops at the unit: "VmRSS:   5120 kB" gives 5120. A missing field or
            // file gives -1.
            if (line.compare(0, field.size() + 1, field + ":") == 0) return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
        }
        return -1;
    }

    // Ends the server in the protocol's order: shutdown, its answer, then exit. Gives the exit
    // status, or -1 if a signal ended it. in_ and pid_ become -1 so that the destructor does not
    // close or wait again; nothing can be sent afterwards.
    int finish() {
        request(999999, "shutdown", nullptr);
        response(999999);
        notify("exit", json::object());
        ::close(in_);
        in_ = -1;
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    // Appends what one read gives. False means the end of the pipe or a real error; an interrupted
    // read is true, so that the caller tries again.
    bool read_some() {
        char buffer[1 << 16];
        ssize_t n = ::read(out_, buffer, sizeof buffer);
        if (n < 0) return errno == EINTR || errno == EAGAIN;
        if (n == 0) return false;
        input_.append(buffer, static_cast<std::size_t>(n));
        read_at_ = Clock::now();
        return true;
    }
    // Takes the next message off input_, or nothing while its header or body is incomplete; at_
    // moves only once the whole frame is there, so the next call starts over at the same place.
    std::optional<json> take_frame() {
        std::size_t end = input_.find("\r\n\r\n", at_);
        if (end == std::string::npos) return std::nullopt;
        std::size_t key = input_.find("Content-Length:", at_);
        if (key == std::string::npos || key > end) throw std::runtime_error("a frame without Content-Length");
        std::size_t length = std::strtoul(input_.c_str() + key + 15, nullptr, 10);
        // For "Content-Length: 40" at the start of the buffer `end` is 18, the body runs from 22
        // to 62, and 62 bytes must have arrived.
        if (input_.size() < end + 4 + length) return std::nullopt;
        json m = json::parse(input_.begin() + static_cast<std::ptrdiff_t>(end + 4),
                             input_.begin() + static_cast<std::ptrdiff_t>(end + 4 + length));
        at_ = end + 4 + length;
        // The time of the latest read, not of now, so that parsing a large message is not counted
        // as the server's time.
        arrived_ = read_at_;
        // Used bytes are dropped once there is more than 1 MiB of them; erasing after every
        // message would move the remaining bytes each time.
        if (at_ > (1u << 20)) {
            input_.erase(0, at_);
            at_ = 0;
        }
        return m;
    }

    // read_at_ is set by every read that brings bytes, arrived_ copies it when a message is taken.
    Clock::time_point read_at_, arrived_;
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    std::string input_;
    // Where the first message not yet taken starts in input_.
    std::size_t at_ = 0;
};

// The times behind one printed row, in the order measured. Without any, each figure is 0.
struct Figures {
    std::vector<double> ms;
    double median() const { return at(0.5); }
    double p95() const { return at(0.95); }
    double max() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
    // The value at place q * n of a sorted copy, rounded down: of 10 times the median is the sixth
    // smallest and p95 the tenth. The cap keeps q = 1 inside the list.
    double at(double q) const {
        if (ms.empty()) return 0;
        std::vector<double> v = ms;
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
    }
};

void row(const std::string& what, const Figures& f, const std::string& note = "") {
    std::printf("  %-52s %6zu %9.2f %9.2f %9.2f  %s\n", what.c_str(), f.ms.size(), f.median(), f.p95(), f.max(),
                note.c_str());
}
void note_row(const std::string& what, const std::string& note) { std::printf("  %-52s %s\n", what.c_str(), note.c_str()); }
// The column widths are those of row() and have to be changed together with them.
void header(const std::string& title) {
    std::printf("\n%s\n  %-52s %6s %9s %9s %9s\n", title.c_str(), "", "n", "median", "p95", "max");
}

// In KiB, as status_kib gives them. A value of -1 stands for a reading that was not made or
// failed.
struct Memory {
    long hwm = 0, rss = 0;
};
std::string memory_text(const Memory& m) {
    if (m.hwm <= 0) return "not measured (fewer than 100 changes)";
    char s[80];
    std::snprintf(s, sizeof s, "VmHWM %6.1f MiB, VmRSS %6.1f MiB", static_cast<double>(m.hwm) / 1024,
                  static_cast<double>(m.rss) / 1024);
    return s;
}

// Binary, so that the text sent to the server has the bytes of the file. A file that cannot be
// opened gives an empty text.
std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string uri_of(const std::string& path) { return "file://" + path; }

// Lines and characters count from 0, as the protocol wants them and as find_in gives them.
json position(const std::string& uri, std::size_t line, std::size_t character) {
    return {{"textDocument", {{"uri", uri}}}, {"position", {{"line", line}, {"character", character}}}};
}

// The line and column of the first occurrence of `needle` in `text` at or after line `from`.
std::optional<std::pair<std::size_t, std::size_t>> find_in(const std::string& text, const std::string& needle,
                                                           std::size_t from = 0) {
    std::size_t line = 0, start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (line >= from) {
            std::size_t at = text.find(needle, start);
            if (at != std::string::npos && at < end) return std::make_pair(line, at - start);
        }
        start = end + 1;
        ++line;
    }
    return std::nullopt;
}

struct Options {
    std::string server;
    std::size_t lines = 20000;
    int edits = 200;
    int repeat = 200;
    std::string keep;
};

// One server with the documents opened in it, from initialize to finish(). It numbers the requests
// and document versions and remembers whether a typed character is still in place. The firmware is
// held by reference and must outlive the session.
class Session {
public:
    Session(const Options& options, const lsp_bench::Firmware& fw, std::optional<int> debounce)
        : server_(options.server, fw.dir + "/lsp.log"), fw_(fw) {
        json init{{"processId", static_cast<int>(::getpid())},
                  {"capabilities", json::object()},
                  {"workspaceFolders", json::array({{{"uri", uri_of(fw.dir)}, {"name", "firmware"}}})}};
        // Without a value the option is left out altogether, so the server uses its own default.
        if (debounce) init["initializationOptions"] = {{"debounceMs", *debounce}};
        server_.request(next_id_, "initialize", init);
        json answer = server_.response(next_id_++);
        if (!answer.contains("result")) throw std::runtime_error("initialize failed: " + answer.dump());
        capabilities_ = answer["result"]["capabilities"];
        // The protocol wants this after the answer to initialize and before the other messages
        // about documents.
        server_.notify("initialized", json::object());
    }

    // The text kept here is that of the opening; changes are not applied to it. Positions looked
    // up in it still hold, as a typed Q only moves what follows it on its own line.
    void open(const std::string& file) {
        std::string text = read_text(fw_.dir + "/" + file);
        texts_[file] = text;
        versions_[file] = 1;
        server_.notify("textDocument/didOpen",
                       {{"textDocument", {{"uri", uri_of(fw_.dir + "/" + file)}, {"languageId", "tms7asm"}, {"version", 1}, {"text", text}}}});
    }

    // One change at an edit point: `insert` types a Q there, else the Q is
    // taken out again. Returns the milliseconds to the new diagnostics.
    double change(const lsp_bench::EditPoint& p, bool insert) {
        return change_all({p}, insert, {p.file});
    }

    // One didChange of a change at each of `points` (of one file, applied
    // from the last to the first so that each stands where it was), then
    // waits for the new diagnostics of every file in `watched`: errors
    // after typing, none after taking out.
    double change_all(std::vector<lsp_bench::EditPoint> points, bool insert, std::vector<std::string> watched) {
        // `points` must not be empty, and the first one's file stands for all.
        const std::string& file = points.front().file;
        std::string uri = uri_of(fw_.dir + "/" + file);
        std::int64_t version = ++versions_[file];
        std::sort(points.begin(), points.end(), [](const auto& a, const auto& b) {
            return a.line != b.line ? a.line > b.line : a.column > b.column;
        });
        json changes = json::array();
        for (const lsp_bench::EditPoint& p : points) {
            // Typing replaces an empty range, taking out a range of one character: at column 12
            // these are 12 to 12 with "Q" and 12 to 13 with "".
            json range{{"start", {{"line", p.line}, {"character", p.column}}},
                       {"end", {{"line", p.line}, {"character", p.column + (insert ? 0 : 1)}}}};
            changes.push_back({{"range", range}, {"text", insert ? "Q" : ""}});
        }
        json params{{"textDocument", {{"uri", uri}, {"version", version}}}, {"contentChanges", changes}};
        published_ = 0;
        std::map<std::string, bool> waiting;
        for (const std::string& w : watched) waiting[uri_of(fw_.dir + "/" + w)] = true;
        // Started before the notification is built and written, so both count in the time.
        auto start = Clock::now();
        server_.notify("textDocument/didChange", params);
        while (!waiting.empty()) {
            json published = server_.await([&](const json& m) {
                if (m.value("method", "") != "textDocument/publishDiagnostics") return false;
                const json& p = m["params"];
                std::string u = p["uri"];
                // Diagnostics of an earlier version may still be on their way, so those of the
                // changed document count only with the new version. The other watched files did
                // not change their version, so their next publication is taken.
                return waiting.count(u) != 0 && (u != uri || p.value("version", std::int64_t{-1}) == version);
            });
            const json& p = published["params"];
            // Both wrong cases in one test: no diagnostics after typing, or some after taking out.
            // A server that publishes before it has analysed the change ends the benchmark here
            // instead of giving a time that is too good.
            if (p["diagnostics"].empty() == insert) {
                throw std::runtime_error("the diagnostics of " + p["uri"].get<std::string>() + " are " +
                                         p["diagnostics"].dump().substr(0, 400) + " after " +
                                         (insert ? "typing" : "taking out") + " a character in " + file);
            }
            published_ += p["diagnostics"].size();
            waiting.erase(p["uri"].get<std::string>());
        }
        // With several watched files this is the time to the last of them.
        return std::chrono::duration<double, std::milli>(server_.arrived() - start).count();
    }

    // `count` changes at `points` in turn, a character typed then taken out;
    // with `first`, the time of the first goes there (it waits for the
    // analyses of the open too).
    Figures edits(const std::vector<lsp_bench::EditPoint>& points, int count, double* first,
                  const std::function<void(int)>& after = {}) {
        Figures f;
        for (int i = 0; i < count; ++i) {
            // The count runs on over calls: changes 0 and 1 type and take out at the first point,
            // 2 and 3 at the second. Calls that follow one another on a file must therefore pass
            // the same points, or a Q would be taken out where none was typed.
            int k = changes_++;
            const lsp_bench::EditPoint& p = points[static_cast<std::size_t>(k / 2) % points.size()];
            double ms = change(p, k % 2 == 0);
            // The first time is then left out of the figures, which hold count - 1 values.
            if (i == 0 && first != nullptr) *first = ms;
            else f.ms.push_back(ms);
            if (after) after(i + 1);
        }
        return f;
    }

    // Takes out the character the last change typed, if it typed one.
    void settle(const std::vector<lsp_bench::EditPoint>& points) {
        // After the opening change and 200 more, 201 are made and the last one typed; one further
        // change takes that Q out. `points` must be those of that change.
        if (changes_ % 2 == 1) edits(points, 1, nullptr);
    }

    // A request repeated `repeat` times; nothing when the server does not know it.
    std::optional<Figures> time_request(const std::string& method, const json& params, int repeat, std::string& note) {
        // The requests run one after the other, each sent when the one before is answered. Any
        // error ends the series and drops the times taken so far; `note` then tells why, else it
        // sums up the first answer.
        Figures f;
        for (int i = 0; i < repeat; ++i) {
            int id = next_id_++;
            auto start = Clock::now();
            server_.request(id, method, params);
            json answer = server_.response(id);
            double ms = std::chrono::duration<double, std::milli>(server_.arrived() - start).count();
            if (answer.contains("error")) {
                int code = answer["error"].value("code", 0);
                note = code == -32601 ? "not served yet (-32601): skipped"
                                      : "error " + std::to_string(code) + ": " + answer["error"].value("message", "");
                return std::nullopt;
            }
            if (i == 0) note = summary(answer["result"]);
            f.ms.push_back(ms);
        }
        return f;
    }

    std::size_t published() const { return published_; }
    Memory memory() const { return {server_.status_kib("VmHWM"), server_.status_kib("VmRSS")}; }
    int finish() { return server_.finish(); }
    // Only for files given to open(); for others the text is empty.
    const std::string& text(const std::string& file) { return texts_[file]; }

private:
    static std::string summary(const json& result) {
        if (result.is_null()) return "answer: null";
        if (result.is_array()) return "answer: " + std::to_string(result.size()) + " items";
        if (result.is_object() && result.contains("data") && result["data"].is_array()) {
            // The protocol packs each token into five integers, so 500 numbers are 100 tokens.
            return "answer: " + std::to_string(result["data"].size() / 5) + " tokens";
        }
        if (result.is_object() && result.contains("items") && result["items"].is_array()) {
            return "answer: " + std::to_string(result["items"].size()) + " items";
        }
        return "answer: " + std::to_string(result.dump().size()) + " bytes";
    }

    ServerProcess server_;
    const lsp_bench::Firmware& fw_;
    json capabilities_;
    int next_id_ = 1;
    int changes_ = 0;  // made so far: even ones type, odd ones take out
    std::size_t published_ = 0;  // diagnostics in the publications the last change waited for
    std::map<std::string, std::string> texts_;
    std::map<std::string, std::int64_t> versions_;
};

std::vector<lsp_bench::EditPoint> points_in(const lsp_bench::Firmware& fw, const std::string& file) {
    std::vector<lsp_bench::EditPoint> out;
    for (const auto& p : fw.edit_points) {
        if (p.file == file) out.push_back(p);
    }
    // An empty list must not get to edits(), which divides by its size.
    if (out.empty()) throw std::runtime_error("no edit point in " + file);
    return out;
}

void requests(Session& s, const lsp_bench::Firmware& fw, const std::string& file, int repeat) {
    const std::string& text = s.text(file);
    std::string uri = uri_of(fw.dir + "/" + file);
    // Starting at the middle line keeps the requests away from the top of the document, where a
    // search from the start would end early.
    std::size_t middle = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) / 2;
    // A register of the definitions used in the middle of the source, and a
    // routine of another module called there.
    auto reg = find_in(text, "MOV     CNT", middle);
    auto call = find_in(text, "CALL    @", middle);
    // A routine's first letter is its module's, as is the module NAME's.
    auto line_text = [&](std::size_t line) {
        std::size_t start = 0;
        for (std::size_t l = 0; l < line && start != std::string::npos; ++l) start = text.find('\n', start) + 1;
        return text.substr(start, text.find('\n', start) - start);
    };
    // Looks for a call that leaves its module: goes up from the call to the nearest NAME line and
    // compares first letters. Under a NAME starting with A a call of A... is passed over and one
    // of B... is taken. The nearest NAME counts because one document may hold several modules.
    while (call) {
        std::string name_line;
        for (std::size_t l = call->first; l-- > 0;) {
            name_line = line_text(l);
            if (name_line.compare(0, 16, "        NAME    ") == 0) break;
        }
        // The prefix of the NAME line is 16 characters long, so the name starts at 16; "CALL    @"
        // is 9 long, so the routine starts 9 after the match.
        if (name_line.size() > 16 && line_text(call->first)[call->second + 9] != name_line[16]) break;
        call = find_in(text, "CALL    @", call->first + 1);
    }
    if (!reg || !call) throw std::runtime_error("no register use or call in " + file);
    const std::pair<std::size_t, std::size_t> at_register = reg.value(), at_routine = call.value();
    struct Case {
        std::string label, method;
        json params;
    };
    // The register's name starts 8 after the match, so + 9 is on its second letter. For the
    // routine, which starts at + 9, it is + 10.
    json at_reg = position(uri, at_register.first, at_register.second + 9);
    json at_call = position(uri, at_routine.first, at_routine.second + 10);
    json refs = at_reg;
    refs["context"] = {{"includeDeclaration", true}};
    // Behind the first two letters of the register's name, as if it were being typed.
    json completion = position(uri, at_register.first, at_register.second + 10);
    json whole = {{"textDocument", {{"uri", uri}}}};
    std::vector<Case> cases = {
        {"hover: register of the definitions", "textDocument/hover", at_reg},
        {"hover: routine of another module", "textDocument/hover", at_call},
        {"definition: register of the definitions", "textDocument/definition", at_reg},
        {"definition: routine of another module", "textDocument/definition", at_call},
        {"references: register of the definitions", "textDocument/references", refs},
        {"completion: in an operand", "textDocument/completion", completion},
        {"documentSymbol", "textDocument/documentSymbol", whole},
        {"semanticTokens/full", "textDocument/semanticTokens/full", whole},
    };
    for (const Case& c : cases) {
        std::string note;
        std::optional<Figures> f = s.time_request(c.method, c.params, repeat, note);
        if (f) row(c.label, *f, note);
        else note_row(c.label, note);
    }
}

int run(const Options& options) {
    std::string dir = options.keep;
    // Only a folder made here is removed at the end, not one named by --keep.
    bool remove = dir.empty();
    if (remove) {
        // mkdtemp writes the name it chose over the X's, so `pattern` is the folder's path
        // afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "lsp_bench.XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
        dir = pattern;
    } else {
        std::filesystem::create_directories(dir);
        dir = std::filesystem::absolute(dir).lexically_normal().string();
    }
    lsp_bench::Firmware fw = lsp_bench::write_firmware(dir, options.lines);
    std::printf("tms7lsp benchmark: %s\n", options.server.c_str());
    std::printf("firmware in %s: %zu lines in %zu modules and %zu include files; %s of %zu lines\n", fw.dir.c_str(),
                fw.module_lines, fw.modules.size(), fw.includes.size(), fw.single.c_str(), fw.single_lines);
    std::printf("each change types a character in the middle of a line or takes it out again (one error made or\n"
                "mended); times in milliseconds, from the change sent to the diagnostics of its version received\n"
                "(before they are parsed).\n");

    const std::string module = fw.modules[0];
    // Stays at -1 when fewer than 100 changes are asked for, and memory_text then says so.
    Memory after_open, after_100{-1, -1}, at_end;
    auto memory_at = [&](Session& s, int done) {
        if (done == 100) after_100 = s.memory();
    };

    {
        // Each block has a server of its own, so the memory and times of one document are not
        // mixed with what an earlier block left in the server.
        Session s(options, fw, 0);
        std::string module_text = read_text(fw.dir + "/" + module);
        header("Changes to " + module + " (" + std::to_string(std::count(module_text.begin(), module_text.end(), '\n')) +
               " lines), debounce 0; the workspace's " + std::to_string(fw.modules.size()) + " modules analysed at the open");
        s.open(module);
        double first = 0;
        after_open = {};
        Figures f = s.edits(points_in(fw, module), 1, &first);
        // The first change has been answered by now, so the analyses it waited for are in this
        // figure.
        after_open = s.memory();
        Figures rest = s.edits(points_in(fw, module), options.edits, nullptr, [&](int done) { memory_at(s, done); });
        row("open, the first analyses and the first change", Figures{{first}});
        row("change -> diagnostics", rest);
        header("Requests on " + module + " (after the analyses)");
        requests(s, fw, module, options.repeat);
        at_end = s.memory();
        std::printf("  memory: after the first analyses %s\n", memory_text(after_open).c_str());
        std::printf("          after 100 changes        %s\n", memory_text(after_100).c_str());
        std::printf("          at the end               %s\n", memory_text(at_end).c_str());
        s.finish();
    }
    {
        Session s(options, fw, 0);
        const std::string& defs = fw.includes[0];
        header("Changes to " + defs + ", read by every module: all " + std::to_string(fw.modules.size()) +
               " modules analysed again, debounce 0");
        s.open(defs);
        double first = 0;
        s.edits(points_in(fw, defs), 1, &first);
        Figures rest = s.edits(points_in(fw, defs), options.edits, nullptr);
        row("open, the first analyses and the first change", Figures{{first}});
        row("change -> diagnostics", rest);
        // The name of the register every routine tests changed where it is
        // defined: each use in every module is an error.
        s.settle(points_in(fw, defs));
        Figures renames;
        std::size_t made = 0;
        // A tenth of the changes, as each waits for all modules: 200 give 20, that is 10 pairs. At
        // least two, so that a typed character is also taken out. These do not count in the
        // session's changes_, so `i` decides the turn.
        for (int i = 0; i < std::max(2, options.edits / 10); ++i) {
            renames.ms.push_back(s.change_all({fw.rename_point}, i % 2 == 0, fw.modules));
            // Read after the first change, which types; after taking out the number is 0.
            if (i == 0) made = s.published();
        }
        row("change making errors in every module -> diagnostics", renames, std::to_string(made) + " diagnostics");
        std::printf("  memory: at the end %s\n", memory_text(s.memory()).c_str());
        s.finish();
    }
    {
        Session s(options, fw, 0);
        header("Changes to " + fw.single + " (" + std::to_string(fw.single_lines) + " lines in one document), debounce 0");
        s.open(fw.single);
        double first = 0;
        s.edits(points_in(fw, fw.single), 1, &first);
        Memory open_memory = s.memory();
        Memory hundred{-1, -1};
        Figures rest = s.edits(points_in(fw, fw.single), options.edits, nullptr, [&](int done) {
            if (done == 100) hundred = s.memory();
        });
        row("open, the first analyses and the first change", Figures{{first}});
        row("change -> diagnostics", rest);
        // One didChange with a change at every edit point, as a replace-all
        // sends it, then one that undoes them.
        std::vector<lsp_bench::EditPoint> all = points_in(fw, fw.single);
        // Every point gets a Q next, so none may still have one from the changes before.
        s.settle(all);
        Figures many;
        for (int i = 0; i < std::max(2, options.edits / 10); ++i) many.ms.push_back(s.change_all(all, i % 2 == 0, {fw.single}));
        row("one didChange of " + std::to_string(all.size()) + " changes -> diagnostics", many);
        header("Requests on " + fw.single);
        requests(s, fw, fw.single, options.repeat);
        std::printf("  memory: after the first analyses %s\n", memory_text(open_memory).c_str());
        std::printf("          after 100 changes        %s\n", memory_text(hundred).c_str());
        std::printf("          at the end               %s\n", memory_text(s.memory()).c_str());
        s.finish();
    }
    {
        Session s(options, fw, std::nullopt);
        header("Changes to " + module + " with the default debounce delay (30 ms)");
        s.open(module);
        // Its time is dropped, as it includes the analyses of the opening.
        s.edits(points_in(fw, module), 1, nullptr);
        Figures rest = s.edits(points_in(fw, module), std::min(options.edits, 20), nullptr);
        row("change -> diagnostics, the delay included", rest);
        s.finish();
    }
    // Reached only when no session threw; after a failure the firmware stays on the disk.
    if (remove) std::filesystem::remove_all(dir);
    else std::printf("\nthe firmware is kept in %s\n", dir.c_str());
    return 0;
}

// The 3 stands for the two dashes and the equals sign: "--lines=500" is compared over 8 characters
// and gives "500". Without a match `value` is left as it was.
bool take(const std::string& arg, const std::string& name, std::string& value) {
    if (arg.compare(0, name.size() + 3, "--" + name + "=") != 0) return false;
    value = arg.substr(name.size() + 3);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::error_code ec;
    // The server is expected beside this program. If the link cannot be read the bare name is
    // used, which execl looks for in the current folder, not along PATH.
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    options.server = ec ? "tms7lsp" : (self.parent_path() / "tms7lsp").string();
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i], value;
        if (take(arg, "server", value)) options.server = value;
        else if (take(arg, "lines", value)) options.lines = std::strtoul(value.c_str(), nullptr, 10);
        else if (take(arg, "edits", value)) options.edits = std::atoi(value.c_str());
        else if (take(arg, "repeat", value)) options.repeat = std::atoi(value.c_str());
        else if (take(arg, "keep", value)) options.keep = value;
        else {
            std::fprintf(stderr, "usage: lsp_bench [--server=PATH] [--lines=N] [--edits=N] [--repeat=N] [--keep=DIR]\n");
            return 2;
        }
    }
    // Values that are not numbers were read as 0 and are refused here too.
    if (options.lines < 2000 || options.edits < 2 || options.repeat < 1) {
        std::fprintf(stderr, "lsp_bench: --lines is at least 2000, --edits at least 2, --repeat at least 1\n");
        return 2;
    }
    // Without this a server that ends early would kill the benchmark at the next write; now send
    // throws and the message below is printed. The server inherits the setting, as an ignored
    // signal stays ignored across exec.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        return run(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lsp_bench: %s\n", e.what());
        return 1;
    }
}
