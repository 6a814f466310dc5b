// tms7lsp's server: JSON-RPC over the base protocol's frames, the
// lifecycle (initialize, shutdown, exit), a table of handlers by method,
// the open documents, the workspace and its analyses, and the diagnostics
// published from them. One thread: input is taken as it arrives, requests
// are answered in order, and analyses run when the debounce delay after
// the last change has passed or when a request needs one.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/analysis.h"
#include "lsp/documents.h"
#include "lsp/symbol_index.h"
#include "lsp/transport.h"
#include "lsp/workspace.h"

namespace tms7::lsp {

using json = nlohmann::json;

namespace rpc {
inline constexpr int PARSE_ERROR = -32700;
inline constexpr int INVALID_REQUEST = -32600;
inline constexpr int METHOD_NOT_FOUND = -32601;
inline constexpr int INVALID_PARAMS = -32602;
inline constexpr int INTERNAL_ERROR = -32603;
inline constexpr int SERVER_NOT_INITIALIZED = -32002;
inline constexpr int REQUEST_FAILED = -32803;
inline constexpr int REQUEST_CANCELLED = -32800;
}  // namespace rpc

// Thrown by a handler: the request is answered with this error.
struct RpcError {
    int code = rpc::INTERNAL_ERROR;
    std::string message;
};

class Session;

using RequestHandler = std::function<json(Session& session, const json& params)>;
using NotificationHandler = std::function<void(Session& session, const json& params)>;
// Adds a feature's entries to the initialize result's `capabilities`.
using CapabilityWriter = std::function<void(json& capabilities, const Session& session)>;

// The dispatch table. Each feature file has one function that registers
// its handlers and its capability; features.cpp calls them all.
class Registry {
public:
    void request(const std::string& method, RequestHandler handler);
    void notification(const std::string& method, NotificationHandler handler);
    void capability(CapabilityWriter writer);

    const RequestHandler* find_request(const std::string& method) const;
    const NotificationHandler* find_notification(const std::string& method) const;
    json capabilities(const Session& session) const;

private:
    std::map<std::string, RequestHandler> requests_;
    std::map<std::string, NotificationHandler> notifications_;
    std::vector<CapabilityWriter> capabilities_;
};

// Every feature of the server, in one list (features.cpp).
void register_features(Registry& registry);

struct ServerOptions {
    std::int64_t debounce_ms = 30;  // after a change, before the analysis: an analysis of 20,000 lines takes about 10 ms
    std::string tms7inc;             // the environment's TMS7INC
};

// What handlers work with. Read-only access to documents, workspace and
// analyses; the document and workspace notifications change them through
// the functions below the line.
class Session {
public:
    using Clock = std::function<std::int64_t()>;  // milliseconds, steady
    Session(ServerOptions options, std::function<void(const json&)> send, std::function<void(std::string_view)> log,
            Clock clock);

    PositionEncoding encoding() const { return encoding_; }
    const DocumentStore& documents() const { return documents_; }
    const Workspace& workspace() const { return workspace_; }
    const json& client_capabilities() const { return client_capabilities_; }

    // The path of a params' `textDocument.uri`; throws RpcError
    // INVALID_PARAMS for a missing or non-file URI.
    std::string document_path(const json& params) const;
    // The open document of params' `textDocument.uri`; throws RpcError
    // REQUEST_FAILED when it is not open.
    const Document& open_document(const json& params) const;

    // The analysis covering `path`, brought up to date first: the file's
    // own when it is a root, else the newest of the roots that include it;
    // null when no analysis read the file. See the rule in the manual: a
    // file is a root when it is one of the project's modules, or when no
    // analysed source includes it.
    const Analysis* analysis_of(const std::string& path);
    // The symbol index of each analysis, kept while the analysis is.
    IndexCache& indexes() { return indexes_; }
    // Every analysis that read `path`.
    std::vector<const Analysis*> analyses_of(const std::string& path);
    // The analyses of the whole workspace (the projects' modules, else every
    // source found that no other includes), for look-ups across modules.
    std::vector<const Analysis*> workspace_analyses();

    // Messages to the client, and the server's log.
    void notify(const std::string& method, json params);
    void log(std::string_view text);
    void show_message(int type, const std::string& text);  // window/showMessage
    // True once the request being handled was cancelled (input is read to know).
    bool cancelled();

    // ----- used by the core handlers and the server -----
    void set_encoding(PositionEncoding e) { encoding_ = e; }
    void set_client_capabilities(json c) { client_capabilities_ = std::move(c); }
    void set_debounce(std::int64_t ms) { options_.debounce_ms = ms; }
    Workspace& mutable_workspace() { return workspace_; }
    void did_open(const json& params);
    void did_change(const json& params);
    void did_close(const json& params);
    void did_save(const json& params);
    void watched_files_changed(const json& params);
    void folders_changed(const json& params);
    // Runs the analyses that are due (all pending ones with `force`) and publishes.
    void run_due(bool force);
    // When the next analysis is due; nothing when none is pending.
    std::optional<std::int64_t> next_deadline() const;
    std::function<void()> poll_input;  // reads input that has arrived, for cancellation
    std::function<bool()> current_cancelled;

private:
    struct Root {
        Analysis analysis;
        bool from_workspace = false;  // a project's module or a source found in a folder
    };
    void mark_dirty_for(const std::string& path);
    void schedule();
    void scan_workspace();
    void reanalyse(const std::string& root);
    void drop_root(const std::string& root);
    void drop_unneeded_roots();
    bool is_included_elsewhere(const std::string& path) const;
    void config_changed(const std::string& path, const std::string* text);
    void publish_diagnostics();
    json diagnostics_of_file(const std::string& path, const std::vector<const Analysis*>& analyses) const;

    ServerOptions options_;
    std::function<void(const json&)> send_;
    std::function<void(std::string_view)> log_;
    Clock clock_;
    PositionEncoding encoding_ = PositionEncoding::utf16;
    json client_capabilities_ = json::object();
    DocumentStore documents_;
    Workspace workspace_;
    std::map<std::string, Root> roots_;
    IndexCache indexes_;
    std::set<std::string> dirty_;
    std::optional<std::int64_t> deadline_;
    bool scanned_ = false;
    std::uint64_t generation_ = 0;
    std::map<std::string, json> published_;  // by URI, what was last sent
};

// Reads frames, answers requests, runs the lifecycle. Feed it bytes; it
// sends framed messages through `out` and log lines through `log`.
class Server {
public:
    Server(ServerOptions options, std::function<void(std::string_view)> out, std::function<void(std::string_view)> log,
           Session::Clock clock = {});

    // Bytes as they arrive: frames are read and queued, cancellations noted.
    void absorb(std::string_view bytes);
    // Handles every queued message in order.
    void dispatch();
    // absorb, then dispatch.
    void feed(std::string_view bytes);
    // The end of input: a partial frame is reported, pending analyses are dropped.
    void end_of_input();
    bool done() const { return done_; }
    // 0 after shutdown and exit, 1 after exit without shutdown or the end of input before exit.
    int exit_code() const { return exit_code_; }
    Session& session() { return *session_; }

private:
    struct Pending {
        json message;
        bool cancelled = false;
    };
    void take_frames();
    void handle(Pending& pending);
    void respond(const json& id, json result);
    void respond_error(const json& id, int code, const std::string& message);
    void send(const json& message);
    json initialize(const json& params);

    std::function<void(std::string_view)> out_;
    std::function<void(std::string_view)> log_;
    Registry registry_;
    std::unique_ptr<Session> session_;
    FrameDecoder decoder_;
    std::deque<Pending> queue_;
    const json* current_id_ = nullptr;
    bool current_cancelled_ = false;
    bool initialized_ = false;
    bool shutdown_ = false;
    bool done_ = false;
    int exit_code_ = 1;
};

// Serves on file descriptors (standard input and output) until exit or the
// end of input; returns the exit code.
int serve_stdio(Server& server, int in_fd, int out_fd);

}  // namespace tms7::lsp
