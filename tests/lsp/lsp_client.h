// An in-memory client of the server for tests: frames messages, feeds them
// to a Server, reads back what it sent, and drives its clock by hand.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/server.h"
#include "lsp/transport.h"

struct LspClient {
    using json = nlohmann::json;
    std::string output, log;
    std::int64_t now = 0;
    tms7::lsp::Server server;

    explicit LspClient(tms7::lsp::ServerOptions options = {})
        : server(options, [this](std::string_view b) { output.append(b); }, [this](std::string_view t) { log.append(t); },
                 [this] { return now; }) {}

    static std::string frame(const json& message) { return tms7::lsp::encode_frame(message.dump()); }
    void send(const json& message) { server.feed(frame(message)); }
    void request(int id, const std::string& method, json params = json::object()) {
        send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
    }
    void notify(const std::string& method, json params = json::object()) {
        send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
    }
    void initialize(json params = json::object()) {
        if (!params.contains("capabilities")) params["capabilities"] = json::object();
        request(0, "initialize", params);
        notify("initialized");
    }
    // Lets the debounce delay pass.
    void wait(std::int64_t ms = 1000) {
        now += ms;
        server.session().run_due(false);
    }
    // Every message the server sent so far, taken out of `output`.
    std::vector<json> take() {
        tms7::lsp::FrameDecoder decoder;
        decoder.feed(output);
        output.clear();
        std::vector<json> out;
        tms7::lsp::Frame f;
        while (decoder.next(f)) out.push_back(json::parse(f.body));
        return out;
    }
    static const json* response(const std::vector<json>& messages, const json& id) {
        for (const json& m : messages) {
            if (m.contains("id") && m["id"] == id && !m.contains("method")) return &m;
        }
        return nullptr;
    }
    // The last diagnostics published for `uri` among `messages`; null when none.
    static const json* diagnostics(const std::vector<json>& messages, const std::string& uri) {
        const json* last = nullptr;
        for (const json& m : messages) {
            if (m.value("method", "") == "textDocument/publishDiagnostics" && m["params"]["uri"] == uri) {
                last = &m["params"]["diagnostics"];
            }
        }
        return last;
    }
};
