/*
 * Runs a JSON-RPC language server: bytes are cut into frames, parsed and queued, then handled one
 * at a time by registered handlers. Taking in input and running handlers are separate steps, so a
 * cancellation can reach a request that still waits or one that is running. The flags for
 * initialized, shut down and done decide which messages are accepted. The loop at the end drives
 * this from a file descriptor and runs the session's due work between rounds of messages.
 */
#include "lsp/server.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "common/version.h"

namespace tms7::lsp {

// A second registration for the same method replaces the first.
void Registry::request(const std::string& method, RequestHandler handler) { requests_[method] = std::move(handler); }

void Registry::notification(const std::string& method, NotificationHandler handler) {
    notifications_[method] = std::move(handler);
}

void Registry::capability(CapabilityWriter writer) { capabilities_.push_back(std::move(writer)); }

// The pointer leads into the registry's own map; null means that nothing is registered, which
// handle() answers with METHOD_NOT_FOUND.
const RequestHandler* Registry::find_request(const std::string& method) const {
    auto found = requests_.find(method);
    return found == requests_.end() ? nullptr : &found->second;
}

const NotificationHandler* Registry::find_notification(const std::string& method) const {
    auto found = notifications_.find(method);
    return found == notifications_.end() ? nullptr : &found->second;
}

// The writers fill one shared object in order of registration, so a later one can add to or
// replace what an earlier one wrote.
json Registry::capabilities(const Session& session) const {
    json caps = json::object();
    for (const CapabilityWriter& writer : capabilities_) writer(caps, session);
    return caps;
}

namespace {

// A steady clock doesn't jump when the system time is set. serve_stdio measures deadlines against
// it, so a server run there needs a session clock with the same origin and unit.
std::int64_t steady_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Null and fractional numbers are refused.
bool valid_id(const json& id) { return id.is_number_integer() || id.is_string(); }

}  // namespace

// The session's callbacks capture `this`, so the server must stay at its address as long as the
// session may call them.
Server::Server(ServerOptions options, std::function<void(std::string_view)> out,
               std::function<void(std::string_view)> log, Session::Clock clock)
    : out_(std::move(out)), log_(std::move(log)) {
    if (!clock) clock = steady_ms;
    session_ = std::make_unique<Session>(
        std::move(options), [this](const json& m) { send(m); }, log_, std::move(clock));
    session_->current_cancelled = [this] { return current_cancelled_; };
    register_features(registry_);
}

void Server::send(const json& message) {
    // With `replace`, invalid UTF-8 in a string, such as bytes quoted from a source, becomes
    // U+FFFD; by default dump would throw and the message would be lost.
    out_(encode_frame(message.dump(-1, ' ', false, json::error_handler_t::replace)));
}

void Server::respond(const json& id, json result) {
    send(json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

void Server::respond_error(const json& id, int code, const std::string& message) {
    send(json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

// Only queues messages and marks cancellations, without running a handler. That lets serve_stdio's
// poll_input call it while a handler is at work.
void Server::absorb(std::string_view bytes) {
    if (done_) return;
    decoder_.feed(bytes);
    take_frames();
}

void Server::take_frames() {
    Frame frame;
    while (decoder_.next(frame)) {
        // For the three kinds other than `message`, the body holds a description of the problem.
        // The loop then goes on with the next frame.
        switch (frame.kind) {
        case Frame::Kind::bad_header:
            log_("tms7lsp: malformed message header (" + frame.body + "): skipped\n");
            continue;
        case Frame::Kind::truncated:
            log_("tms7lsp: " + frame.body + "\n");
            continue;
        case Frame::Kind::too_large:
            log_("tms7lsp: " + frame.body + ": skipped\n");
            // The id is null because the request's own id was never read.
            respond_error(nullptr, rpc::INVALID_REQUEST, frame.body);
            continue;
        case Frame::Kind::message: break;
        }
        // The `false` makes a parse error return a discarded value instead of throwing.
        json message = json::parse(frame.body, nullptr, false);
        if (message.is_discarded()) {
            log_("tms7lsp: a message is not valid JSON\n");
            respond_error(nullptr, rpc::PARSE_ERROR, "the message is not valid JSON");
            continue;
        }
        // A cancellation takes effect at once on a request still queued.
        if (message.is_object() && message.value("method", json()) == "$/cancelRequest") {
            const json* params = message.contains("params") ? &message["params"] : nullptr;
            if (params != nullptr && params->is_object() && params->contains("id")) {
                const json& id = (*params)["id"];
                for (Pending& p : queue_) {
                    // Ids compare as JSON values, so 1 and "1" differ. The request keeps its place
                    // in the queue and gets its error answer when its turn comes.
                    if (p.message.is_object() && p.message.value("id", json()) == id && !p.cancelled) p.cancelled = true;
                }
                // current_id_ is set only while a request handler runs, so this matches when input
                // is absorbed in the middle of one.
                if (current_id_ != nullptr && *current_id_ == id) current_cancelled_ = true;
            }
            continue;
        }
        queue_.push_back({std::move(message), false});
    }
}

void Server::dispatch() {
    while (!queue_.empty() && !done_) {
        // Moved out and popped before it is handled, so input absorbed by a running handler can
        // extend the queue without touching this message.
        Pending pending = std::move(queue_.front());
        queue_.pop_front();
        handle(pending);
    }
}

// Queues everything in `bytes` before the first handler runs, so a cancellation in the same piece
// still reaches its request.
void Server::feed(std::string_view bytes) {
    absorb(bytes);
    dispatch();
}

// The decoder is told first so that it can report a message cut short; complete ones still queued
// are then handled. If one of them is `exit`, the exit code it set stays.
void Server::end_of_input() {
    decoder_.end_of_input();
    take_frames();
    dispatch();
    if (!done_) {
        log_("tms7lsp: the input ended before exit\n");
        exit_code_ = shutdown_ ? 0 : 1;
        done_ = true;
    }
}

// Checks the form first, then splits on the presence of an id: a handler's failure goes to the log
// for a notification and back as an error for a request. The state tests for requests run in a
// fixed order, so a second initialize after shutdown is told that it was sent already.
void Server::handle(Pending& pending) {
    json& message = pending.message;
    if (!message.is_object()) {
        respond_error(nullptr, rpc::INVALID_REQUEST, "a message must be a JSON object");
        return;
    }
    bool has_id = message.contains("id");
    json id = has_id ? message["id"] : json();
    auto method_it = message.find("method");
    if (method_it == message.end()) {
        // A response to a request of the server's (none needs an answer), or garbage.
        if (!has_id || (!message.contains("result") && !message.contains("error"))) {
            // An id of a wrong type is not echoed; null takes its place.
            respond_error(has_id && valid_id(id) ? id : json(), rpc::INVALID_REQUEST, "a message without a method");
        }
        return;
    }
    if (!method_it->is_string() || (has_id && !valid_id(id))) {
        respond_error(has_id && valid_id(id) ? id : json(), rpc::INVALID_REQUEST,
                      "method must be a string and id a number or a string");
        return;
    }
    std::string method = method_it->get<std::string>();
    // Missing params read as an empty object, while an explicit null fails the test below.
    json params = message.contains("params") ? message["params"] : json::object();
    if (!params.is_object() && !params.is_array()) {
        if (has_id) respond_error(id, rpc::INVALID_REQUEST, "params must be an object or an array");
        return;
    }

    if (!has_id) {  // a notification
        // Tested before the state check, so exit works even without initialize; the code is 0 only
        // after a shutdown.
        if (method == "exit") {
            exit_code_ = shutdown_ ? 0 : 1;
            done_ = true;
            return;
        }
        if (!initialized_ || shutdown_) return;
        const NotificationHandler* handler = registry_.find_notification(method);
        if (handler == nullptr) {
            // rfind at position 0 tests for a prefix. The protocol lets a server ignore "$/"
            // notifications, so these leave no log line.
            if (method.rfind("$/", 0) != 0) log_("tms7lsp: notification " + method + " ignored\n");
            return;
        }
        try {
            (*handler)(*session_, params);
        } catch (const RpcError& e) {
            log_("tms7lsp: " + method + ": " + e.message + "\n");
        } catch (const std::exception& e) {
            log_("tms7lsp: " + method + ": " + e.what() + "\n");
        }
        return;
    }

    // A cancelled request still needs an answer, as the client waits for one for its id.
    if (pending.cancelled) {
        respond_error(id, rpc::REQUEST_CANCELLED, "the request was cancelled");
        return;
    }
    if (method == "initialize") {
        if (initialized_) {
            respond_error(id, rpc::INVALID_REQUEST, "initialize was sent already");
            return;
        }
        try {
            respond(id, initialize(params));
            // Set only after initialize() returned and its answer was sent; when it throws, the
            // client may try again.
            initialized_ = true;
        } catch (const std::exception& e) {
            respond_error(id, rpc::INVALID_PARAMS, std::string("initialize: ") + e.what());
        }
        return;
    }
    if (!initialized_) {
        respond_error(id, rpc::SERVER_NOT_INITIALIZED, "the server is not initialized");
        return;
    }
    if (shutdown_) {
        respond_error(id, rpc::INVALID_REQUEST, "the server is shut down");
        return;
    }
    if (method == "shutdown") {
        // Later requests are refused from here on, but the server keeps running until exit or the
        // end of input.
        shutdown_ = true;
        respond(id, nullptr);
        return;
    }
    const RequestHandler* handler = registry_.find_request(method);
    if (handler == nullptr) {
        respond_error(id, rpc::METHOD_NOT_FOUND, "unknown method " + method);
        return;
    }
    // Lets take_frames match a cancellation against the running request. The flag is cleared so
    // that nothing carries over from an earlier one.
    current_id_ = &id;
    current_cancelled_ = false;
    try {
        json result = (*handler)(*session_, params);
        // A cancellation wins even when the handler ran to its end: the result is dropped.
        if (current_cancelled_) respond_error(id, rpc::REQUEST_CANCELLED, "the request was cancelled");
        else respond(id, std::move(result));
    } catch (const RpcError& e) {
        respond_error(id, e.code, e.message);
    } catch (const json::exception& e) {
        // A JSON access error in a handler, such as a wrong type or a missing key, is put down to
        // the client's params. It must be caught ahead of std::exception, its base class.
        respond_error(id, rpc::INVALID_PARAMS, e.what());
    } catch (const std::bad_alloc&) {
        respond_error(id, rpc::INTERNAL_ERROR, "out of memory");
    } catch (const std::exception& e) {
        respond_error(id, rpc::INTERNAL_ERROR, e.what());
    }
    // `id` is a local of this call, so the pointer must not outlive it.
    current_id_ = nullptr;
    current_cancelled_ = false;
}

// Optional fields of the wrong type are passed over rather than refused. Client capabilities,
// encoding and folders are set on the session before the capability writers run, because the
// writers are given that session.
json Server::initialize(const json& params) {
    Session& s = *session_;
    json caps = params.is_object() ? params.value("capabilities", json::object()) : json::object();
    if (!caps.is_object()) caps = json::object();
    s.set_client_capabilities(caps);
    // UTF-8 when the client offers it, UTF-16 (every client's) otherwise.
    PositionEncoding encoding = PositionEncoding::utf16;
    if (caps.contains("general") && caps["general"].is_object()) {
        const json& general = caps["general"];
        if (general.contains("positionEncodings") && general["positionEncodings"].is_array()) {
            for (const json& e : general["positionEncodings"]) {
                // The client's order of preference has no effect: ["utf-16", "utf-8"] still
                // selects UTF-8.
                if (e == "utf-8") encoding = PositionEncoding::utf8;
            }
        }
    }
    s.set_encoding(encoding);
    if (params.is_object() && params.contains("initializationOptions") && params["initializationOptions"].is_object()) {
        const json& options = params["initializationOptions"];
        if (options.contains("debounceMs") && options["debounceMs"].is_number_integer()) {
            std::int64_t ms = options["debounceMs"].get<std::int64_t>();
            // A value outside 0 to 10000 leaves the session's setting unchanged.
            if (ms >= 0 && ms <= 10000) s.set_debounce(ms);
        }
    }
    Workspace& w = s.mutable_workspace();
    bool added = false;
    if (params.is_object() && params.contains("workspaceFolders") && params["workspaceFolders"].is_array()) {
        for (const json& folder : params["workspaceFolders"]) {
            if (!folder.is_object() || !folder.contains("uri") || !folder["uri"].is_string()) continue;
            std::string uri = folder["uri"].get<std::string>();
            std::optional<std::string> path = path_of_uri(uri);
            if (!path) {
                s.log("tms7lsp: workspace folder " + uri + " is not a file: URI: ignored\n");
                continue;
            }
            w.add_folder(uri, normal_path(*path));
            added = true;
        }
    }
    // rootUri is a fallback for when no listed folder was accepted, which includes a list with no
    // file: URI in it.
    if (!added && params.is_object() && params.contains("rootUri") && params["rootUri"].is_string()) {
        std::string uri = params["rootUri"].get<std::string>();
        if (std::optional<std::string> path = path_of_uri(uri)) w.add_folder(uri, normal_path(*path));
    }
    json capabilities = registry_.capabilities(s);
    // Written after the writers have run, so it always names the encoding set on the session
    // above.
    capabilities["positionEncoding"] = encoding == PositionEncoding::utf8 ? "utf-8" : "utf-16";
    return json{{"capabilities", capabilities},
                {"serverInfo", {{"name", "tms7lsp"}, {"version", std::string(TOOLCHAIN_VERSION)}}}};
}

// Each round waits for input or the next deadline, takes in what has arrived, handles the queue
// and then runs due work.
int serve_stdio(Server& server, int in_fd, int out_fd) {
    (void)out_fd;
    std::string buffer(std::size_t{1} << 16, '\0');
    bool input_open = true;
    // Reads what has arrived without waiting; false at the end of input.
    auto read_available = [&](int timeout_ms) {
        pollfd p{in_fd, POLLIN, 0};
        int ready = ::poll(&p, 1, timeout_ms);
        // An interrupted call counts as nothing arrived and the loop goes round again; other
        // errors end the input.
        if (ready < 0) return errno == EINTR;
        if (ready == 0) return true;
        ssize_t n = ::read(in_fd, buffer.data(), buffer.size());
        if (n < 0) return errno == EINTR || errno == EAGAIN;
        // A read of 0 bytes is the end of the input, unlike a poll that timed out.
        if (n == 0) return false;
        server.absorb(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        return true;
    };
    // Lets the session look for new input during a handler without waiting, so that a cancellation
    // can be seen before the handler returns.
    server.session().poll_input = [&] {
        if (input_open && !read_available(0)) input_open = false;
    };
    while (!server.done() && input_open) {
        // Without a deadline, -1 makes poll wait until input arrives.
        int timeout = -1;
        if (auto deadline = server.session().next_deadline()) {
            std::int64_t wait = *deadline - steady_ms();
            // A deadline already past gives 0, one 250 ms away 250, one 90000 ms away 60000. The
            // cap keeps the value within int; waking early only starts another round.
            timeout = wait < 0 ? 0 : static_cast<int>(std::min<std::int64_t>(wait, 60000));
        }
        if (!read_available(timeout)) input_open = false;
        // Whatever else is there already, so that a cancellation reaches its request.
        for (int i = 0; i < 64 && input_open; ++i) {
            pollfd p{in_fd, POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0) break;
            if (!read_available(0)) input_open = false;
        }
        server.dispatch();
        if (!server.done()) server.session().run_due(false);
    }
    // The callback refers to locals of this function, so it must be gone before the return.
    server.session().poll_input = nullptr;
    // Reached without `exit` when the input closed: handles what is left and settles the exit
    // code.
    if (!server.done()) server.end_of_input();
    return server.exit_code();
}

}  // namespace tms7::lsp
