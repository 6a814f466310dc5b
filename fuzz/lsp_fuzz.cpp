// The language server's transport and dispatch: any bytes after the
// first, fed in two pieces split where the first byte says, give only well-formed frames of
// JSON back and end with an exit code of 0 or 1. No analysis is run (the
// clock stands still), so the input never makes the server read the disk
// beyond the project files of the folders it names.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz_target.h"
#include "lsp/server.h"
#include "lsp/transport.h"

TMS7_FUZZ_TARGET(lsp) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.empty()) return;
    std::size_t split = static_cast<unsigned char>(input[0]);
    input.remove_prefix(1);
    split = split * 37 % (input.size() + 1);
    std::string out;
    tms7::lsp::ServerOptions options;
    tms7::lsp::Server server(
        options, [&](std::string_view b) { out.append(b); }, [](std::string_view) {}, [] { return std::int64_t{0}; });
    server.feed(input.substr(0, split));
    server.feed(input.substr(split));
    server.end_of_input();
    if (!server.done()) tms7::fuzz::fail("not done at the end of input");
    if (server.exit_code() != 0 && server.exit_code() != 1) tms7::fuzz::fail("exit code other than 0 or 1");
    tms7::lsp::FrameDecoder decoder;
    decoder.feed(out);
    decoder.end_of_input();
    tms7::lsp::Frame frame;
    while (decoder.next(frame)) {
        if (frame.kind != tms7::lsp::Frame::Kind::message) tms7::fuzz::fail("a bad frame sent");
        if (nlohmann::json::parse(frame.body, nullptr, false).is_discarded()) tms7::fuzz::fail("a frame that is not JSON");
    }
}
