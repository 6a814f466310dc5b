// The server's JSON-RPC and lifecycle, in memory: errors for bad messages,
// unknown methods, requests out of order, cancellation, shutdown and exit.
#include <gtest/gtest.h>

#include "lsp/documents.h"
#include "lsp_client.h"

using json = nlohmann::json;

TEST(LspServer, InitializeNegotiatesEncodingAndAnnouncesSync) {
    struct Case {
        json encodings;
        std::string chosen;
    };
    // UTF-8 is chosen even when the client lists it second; an offer without a supported encoding,
    // or no offer, falls back to UTF-16, the protocol's default.
    for (const Case& c : {Case{json::array({"utf-16", "utf-8"}), "utf-8"}, Case{json::array({"utf-32"}), "utf-16"},
                          Case{json(), "utf-16"}}) {
        LspClient client;
        json caps = json::object();
        // A null stands for a client that sends no positionEncodings key, which differs from
        // sending an empty list.
        if (!c.encodings.is_null()) caps["general"]["positionEncodings"] = c.encodings;
        client.request(1, "initialize", {{"capabilities", caps}});
        auto messages = client.take();
        const json* r = LspClient::response(messages, 1);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ((*r)["result"]["capabilities"]["positionEncoding"], c.chosen);
        // 2 is the protocol's incremental sync: the client sends changed ranges instead of whole
        // texts.
        EXPECT_EQ((*r)["result"]["capabilities"]["textDocumentSync"]["change"], 2);
        EXPECT_EQ((*r)["result"]["serverInfo"]["name"], "tms7lsp");
    }
}

TEST(LspServer, ErrorsForBadMessagesAndOrder) {
    LspClient client;
    client.request(1, "textDocument/hover");  // before initialize
    client.server.feed(tms7::lsp::encode_frame("{not json"));
    client.server.feed(tms7::lsp::encode_frame("[1,2]"));
    client.server.feed(tms7::lsp::encode_frame(R"({"jsonrpc":"2.0","id":{"x":1},"method":"a"})"));
    // The method is invalid but the id is usable, so the error comes back under id 9; the object
    // id above cannot be echoed and is answered with a null id.
    client.server.feed(tms7::lsp::encode_frame(R"({"jsonrpc":"2.0","id":9,"method":7})"));
    client.initialize();
    client.request(2, "no/such/method");
    client.notify("no/such/notification");
    client.notify("$/setTrace", {{"value", "off"}});
    // A second initialize is an invalid request, even though the first one succeeded.
    client.request(3, "initialize", {{"capabilities", json::object()}});
    auto messages = client.take();
    // Gives 0 both for a missing reply and for a reply without an error, so a failed expectation
    // below can mean either.
    auto code = [&](const json& id) {
        const json* r = LspClient::response(messages, id);
        return r != nullptr && r->contains("error") ? (*r)["error"]["code"].get<int>() : 0;
    };
    // The protocol's codes: -32002 is server not initialized, -32601 method not found, -32600
    // invalid request, and -32700 below a parse error.
    EXPECT_EQ(code(1), -32002);
    EXPECT_EQ(code(2), -32601);
    EXPECT_EQ(code(3), -32600);
    EXPECT_EQ(code(9), -32600);
    int parse_errors = 0, invalid = 0;
    for (const json& m : messages) {
        if (m.contains("error") && m["id"].is_null()) {
            parse_errors += m["error"]["code"] == -32700;
            invalid += m["error"]["code"] == -32600;
        }
    }
    EXPECT_EQ(parse_errors, 1);
    EXPECT_EQ(invalid, 2);  // the array and the object id
    EXPECT_NE(client.log.find("no/such/notification"), std::string::npos);
    EXPECT_EQ(client.log.find("setTrace"), std::string::npos);  // $/ notifications are dropped silently
    EXPECT_FALSE(client.server.done());
}

TEST(LspServer, ShutdownThenExitEndsWithZeroAndExitAloneWithOne) {
    LspClient clean;
    clean.initialize();
    clean.request(5, "shutdown");
    // After shutdown the state is checked before the method name: the unknown method gets -32600
    // here, not -32601.
    clean.request(6, "no/such/method");
    clean.notify("exit");
    auto messages = clean.take();
    ASSERT_NE(LspClient::response(messages, 5), nullptr);
    EXPECT_TRUE((*LspClient::response(messages, 5))["result"].is_null());
    EXPECT_EQ((*LspClient::response(messages, 6))["error"]["code"], -32600);
    EXPECT_TRUE(clean.server.done());
    EXPECT_EQ(clean.server.exit_code(), 0);

    // exit without a shutdown before it still ends the server, but with code 1.
    LspClient abrupt;
    abrupt.initialize();
    abrupt.notify("exit");
    EXPECT_TRUE(abrupt.server.done());
    EXPECT_EQ(abrupt.server.exit_code(), 1);

    LspClient ended;
    ended.initialize();
    // The header promises 50 bytes and only one follows, so the input ends inside a message; that
    // ends the server with code 1 and a line in the log.
    ended.server.feed("Content-Length: 50\r\n\r\n{");
    ended.server.end_of_input();
    EXPECT_TRUE(ended.server.done());
    EXPECT_EQ(ended.server.exit_code(), 1);
    EXPECT_NE(ended.log.find("ended"), std::string::npos);
}

TEST(LspServer, CancelledRequestStillQueuedIsAnsweredWithRequestCancelled) {
    LspClient client;
    client.initialize();
    // Drops the reply to initialize, so later takes hold only what this test causes.
    client.take();
    // The request and its cancellation arrive together: the request has not run yet.
    std::string bytes = LspClient::frame({{"jsonrpc", "2.0"}, {"id", 7}, {"method", "no/such/method"}}) +
                        LspClient::frame({{"jsonrpc", "2.0"}, {"method", "$/cancelRequest"}, {"params", {{"id", 7}}}}) +
                        LspClient::frame({{"jsonrpc", "2.0"}, {"id", 8}, {"method", "no/such/method"}});
    // Absorbing and dispatching are separate steps here, so all three frames are read before the
    // first request runs.
    client.server.absorb(bytes);
    client.server.dispatch();
    auto messages = client.take();
    // -32800 is the protocol's code for a cancelled request. Request 8 gets its ordinary error, so
    // the cancellation touched only the matching id.
    EXPECT_EQ((*LspClient::response(messages, 7))["error"]["code"], -32800);
    EXPECT_EQ((*LspClient::response(messages, 8))["error"]["code"], -32601);
    // A cancellation of an answered or unknown request changes nothing.
    client.notify("$/cancelRequest", {{"id", 7}});
    EXPECT_TRUE(client.take().empty());
}

TEST(LspServer, UrisAndPaths) {
    using tms7::lsp::path_of_uri;
    // %23 is an escaped #. The scheme is matched without regard to case, and localhost counts as
    // no host; other hosts, cut escapes and NUL bytes are refused.
    EXPECT_EQ(path_of_uri("file:///a%20b/c%23.zsx").value(), "/a b/c#.zsx");
    EXPECT_EQ(path_of_uri("FILE://localhost/x").value(), "/x");
    EXPECT_FALSE(path_of_uri("untitled:Untitled-1"));
    EXPECT_FALSE(path_of_uri("file://host/x"));
    EXPECT_FALSE(path_of_uri("file:///bad%2"));
    EXPECT_FALSE(path_of_uri("file:///nul%00"));
    EXPECT_EQ(tms7::lsp::uri_of_path("/a b/é.zsx"), "file:///a%20b/%C3%A9.zsx");
    // The % of the path must itself be escaped, or %z would be read back as a broken escape.
    EXPECT_EQ(path_of_uri(tms7::lsp::uri_of_path("/x y/%z")).value(), "/x y/%z");
    EXPECT_EQ(tms7::lsp::normal_path("/a/./b/../c//d"), "/a/c/d");
}

TEST(LspServer, IncrementalChangesInEitherEncoding) {
    tms7::lsp::Document doc;
    doc.set_text("ab\xC3\xA9" "cd\nline2\n");
    // After "é": UTF-16 counts it as one character, UTF-8 as two bytes.
    doc.replace({0, 3}, {0, 4}, "X", tms7::lsp::PositionEncoding::utf16);
    // Characters 0 to 2 are a, b and é, so the range from 3 to 4 covers only the c.
    EXPECT_EQ(doc.text, "ab\xC3\xA9Xd\nline2\n");
    doc.replace({0, 4}, {1, 1}, "", tms7::lsp::PositionEncoding::utf8);
    // In UTF-8 é takes columns 2 and 3, so column 4 is the X. The range runs from there over the
    // line break and the l of line2, which joins the two lines.
    EXPECT_EQ(doc.text, "ab\xC3\xA9ine2\n");
    doc.replace({9, 0}, {9, 0}, "end", tms7::lsp::PositionEncoding::utf16);  // beyond the end: appended
    EXPECT_EQ(doc.text, "ab\xC3\xA9ine2\nend");
}
