// tms7dbg --dap: the Debug Adapter Protocol, as editors speak it to a
// debugger. Messages are framed as "Content-Length: N\r\n\r\n" and N bytes
// of JSON; requests are dispatched by their command through a table. A
// continue runs in slices of cycles, so that a pause read between two
// slices stops it without a second thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tms7::dbg {

class DapAdapter {
public:
    using Sink = std::function<void(std::string_view)>;
    // `out` takes the framed messages for the client, `err` the adapter's
    // own complaints (malformed input).
    DapAdapter(Sink out, Sink err);
    ~DapAdapter();
    DapAdapter(const DapAdapter&) = delete;
    DapAdapter& operator=(const DapAdapter&) = delete;

    // Bytes as they arrive; every complete message among them is handled.
    void feed(std::string_view bytes);
    // The end of input: a message left half-read is an error.
    void end_of_input();
    // A continue is under way: run_slice carries it on.
    bool running() const;
    void run_slice();
    // A disconnect was handled.
    bool done() const;
    // 0, or 2 after malformed input.
    int exit_code() const;
    // Cycles per slice of a continue, and the most a step may take.
    void set_slice_cycles(std::uint64_t cycles);
    void set_step_cycles(std::uint64_t cycles);

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace tms7::dbg
