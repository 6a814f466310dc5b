// A client with a project in a scratch folder, for the tests of the editing
// features: files written to disk, documents opened, requests answered.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "lsp/documents.h"
#include "lsp_client.h"
#include "support/scratch_dir.h"

struct EditingClient {
    using json = nlohmann::json;
    std::filesystem::path dir;
    LspClient client;
    int next_id = 100;

    explicit EditingClient(const std::string& name) : dir(scratch_dir(name)) {}
    // Initializes with the client's `capabilities` and the folder as the workspace (write its files first).
    void start(json capabilities = json::object()) {
        json params{{"capabilities", capabilities},
                    {"workspaceFolders", json::array({{{"uri", uri("")}, {"name", "w"}}})}};
        client.initialize(params);
        auto messages = client.take();
        if (const json* r = LspClient::response(messages, 0)) initialize_result = (*r)["result"];
    }
    json initialize_result;
    std::string uri(const std::string& relative) const {
        std::filesystem::path p = relative.empty() ? dir : dir / relative;
        return tms7::lsp::uri_of_path(tms7::lsp::normal_path(p.string()));
    }
    void write(const std::string& relative, const std::string& text) const {
        std::filesystem::create_directories((dir / relative).parent_path());
        std::ofstream(dir / relative, std::ios::binary) << text;
    }
    void open(const std::string& relative, const std::string& text) {
        client.notify("textDocument/didOpen",
                      {{"textDocument", {{"uri", uri(relative)}, {"languageId", "tms7"}, {"version", 1}, {"text", text}}}});
        client.wait();
        client.take();
    }
    // The whole response (result or error) of one request.
    json call(const std::string& method, json params) {
        int id = next_id++;
        client.request(id, method, std::move(params));
        auto messages = client.take();
        const json* r = LspClient::response(messages, id);
        last_messages = messages;
        return r != nullptr ? *r : json();
    }
    json at(const std::string& relative, std::uint32_t line, std::uint32_t character) const {
        return {{"textDocument", {{"uri", uri(relative)}}}, {"position", {{"line", line}, {"character", character}}}};
    }
    std::vector<json> last_messages;
};
