// The Debug Adapter Protocol over the debugger's engine.
#include "dbg/dap.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "common/diagnostics.h"
#include "common/files.h"
#include "debug/debug_index.h"
#include "dbg/commands.h"
#include "dbg/engine.h"
#include "image/image_files.h"
#include "sim/bus.h"
#include "sim/options.h"
#include "sim/program_names.h"
#include "sim/trace.h"

namespace tms7::dbg {

namespace {

using json = nlohmann::json;

// Limits on what one message may take. A header still unfinished after 1024 bytes is treated as
// noise and skipped, and a Content-Length above MAX_BODY (16 << 20, or 16777216 bytes) is refused
// before waiting for that much input to pile up.
constexpr std::size_t MAX_HEADER = 1024;
constexpr std::size_t MAX_BODY = 16u << 20;
constexpr int THREAD_ID = 1;
// Fixed variablesReference values: scopes hands them out and scope_variables switches on them, so
// no table of live references has to be kept or cleared between stops. They start at 1 because
// variables answers 0 to mean "has no children".
constexpr int REGISTERS_REF = 1;
constexpr int FLAGS_REF = 2;
constexpr int PERIPHERALS_REF = 3;
constexpr int WATCHED_REF = 4;
constexpr int STACK_REF = 5;
constexpr std::int64_t MAX_DISASSEMBLY = 4096;  // instructions in one answer

// Uppercase hex with a 0x prefix, padded with zeros to at least `digits` places: hex(0x2A, 4)
// gives 0x002A. A larger value is printed in full, not cut, so callers mask first where the width
// matters. parse_range_id relies on the four-digit form.
std::string hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// Packs three bytes into a 24-bit group and writes it as four 6-bit digits. Missing bytes of the
// last group count as zero bits and their digits become '='. The single byte 0x41 gives v =
// 0x410000, digits 16 and 16, so "QQ==".
std::string base64(const std::vector<std::uint8_t>& bytes) {
    static const char* const digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t v = std::uint32_t{bytes[i]} << 16;
        if (i + 1 < bytes.size()) v |= std::uint32_t{bytes[i + 1]} << 8;
        if (i + 2 < bytes.size()) v |= bytes[i + 2];
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[v & 63] : '=';
    }
    return out;
}

// Strict base64: whole groups of four, padding only at the end.
std::optional<std::vector<std::uint8_t>> unbase64(std::string_view text) {
    // Empty text passes this test and decodes to an empty vector, which write_memory then answers
    // as zero bytes written.
    if (text.size() % 4 != 0) return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        // Padding is counted in the last group alone. In an earlier group pad stays 0, so an '='
        // there reaches digit(), gives -1 and refuses the whole text.
        int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
        // One '=' must be the very last character. "QQ=x" also counts as pad 1, but through its
        // third place, so it is refused here before that place could be read as a digit.
        if (pad == 1 && text[i + 2] == '=') return std::nullopt;
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            // Padded places add zero bits, keeping the group at 24 bits so that the shifts below
            // find each byte in the same position. "QQ==" gives v = 0x410000, and with pad 2 just
            // the top byte 0x41 is kept.
            int d = k >= 4 - pad ? 0 : digit(text[i + static_cast<std::size_t>(k)]);
            if (d < 0) return std::nullopt;
            v = v << 6 | static_cast<std::uint32_t>(d);
        }
        bytes.push_back(static_cast<std::uint8_t>(v >> 16));
        if (pad < 2) bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        if (pad < 1) bytes.push_back(static_cast<std::uint8_t>(v));
    }
    return bytes;
}

// A range of the address space as a data breakpoint's id: "0x2000" or
// "0x2000-0x2003".
std::string range_id(std::uint16_t first, std::uint16_t last) {
    return first == last ? hex(first, 4) : hex(first, 4) + "-" + hex(last, 4);
}

// Reads back what range_id wrote. Each end must be exactly 0x and four hex digits, so "0x20" or a
// trailing character is refused, as is a range whose end lies below its start. Without a dash the
// single address serves as both ends.
std::optional<std::pair<std::uint16_t, std::uint16_t>> parse_range_id(const std::string& id) {
    auto number = [](std::string_view text) -> std::optional<std::uint16_t> {
        // Six characters leave exactly four hex digits, so the value parsed below is at most
        // 0xFFFF and the cast to 16 bits loses nothing.
        if (text.size() != 6 || !text.starts_with("0x")) return std::nullopt;
        unsigned value = 0;
        auto [ptr, ec] = std::from_chars(text.data() + 2, text.data() + text.size(), value, 16);
        if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
        return static_cast<std::uint16_t>(value);
    };
    std::string_view text(id);
    std::size_t dash = text.find('-');
    // Without a dash, find returns npos and substr(0, npos) is the whole text, so the one call
    // covers both forms.
    auto first = number(text.substr(0, dash));
    auto last = dash == std::string_view::npos ? first : number(text.substr(dash + 1));
    if (!first || !last || *last < *first) return std::nullopt;
    return std::make_pair(*first, *last);
}

// A launch argument given as a string or a number, as text.
std::optional<std::string> text_argument(const json& args, const char* name) {
    auto it = args.find(name);
    if (it == args.end() || it->is_null()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_unsigned()) return std::to_string(it->get<std::uint64_t>());
    return std::nullopt;
}

}  // namespace

// One debugging session: framed input, the launched program, and what is waiting to be sent. Bytes
// go from feed to parse, which cuts out messages, then to handle and dispatch, which run one
// handler and answer it. Handlers fill `body`, throw Failure to refuse, and queue events with
// follow so that they come after the response. Continuing just sets `running`; the owner then
// calls run_slice repeatedly, and requests are taken between slices. Stepping runs to its end
// inside the request.
struct DapAdapter::State {
    Sink out, err;
    std::string input;
    bool resyncing = false;  // skipping to the next header after a bad one
    bool bad_input = false;
    bool finished = false;
    std::int64_t seq = 1;
    // Cycles for one slice of a continued program. It bounds how long the adapter is busy before
    // it can look at input again, and so how soon a pause can take effect. The default is 1048576.
    std::uint64_t slice_cycles = 1u << 20;
    // Cycles that one step request may use. A step that reaches this budget is reported as a pause
    // with a description, so stepping over a call that does not return still gets an answer.
    std::uint64_t step_cycles = 200'000'000;

    // The launched program.
    std::unique_ptr<Image> image;
    std::unique_ptr<sim::ProgramNames> names;
    std::unique_ptr<ConsoleHost> host;
    std::unique_ptr<Debugger> debugger;
    std::string directory;  // the debug file's folder, for relative sources
    bool stop_on_entry = false;
    // launch and configurationDone may come in either order. Each sets its own flag and calls
    // start if the other is already set.
    bool configured = false, launched = false, running = false, ended = false;
    // Bytes the program has written but the client has not been told of. Gathering them here gives
    // one output event for a run of bytes instead of one for each byte.
    std::string pending_output;
    // Breakpoint ids by the request that set them. Each set request replaces its own group and
    // leaves the others alone, and report looks an id up here to tell the kinds apart. Source
    // breakpoints are kept per path because one request covers one file.
    std::map<std::string, std::vector<int>> source_breakpoints;
    std::vector<int> function_breakpoints, instruction_breakpoints, data_breakpoints;
    // The command line's session over the same engine: conditions, watch
    // expressions and the REPL's commands; what it says is caught here.
    std::unique_ptr<CommandSession> session;
    std::string session_output;
    bool invalidated_events = false;  // the client takes "invalidated"

    using Handler = void (State::*)(const json& request, json& body);
    // Thrown by a handler to refuse a request; dispatch turns it into a response with success
    // false and this message. It does not derive from std::exception, so it needs its own catch
    // clause there.
    struct Failure {
        std::string message;
    };

    // For input that cannot be answered as a request. It goes to the error sink and not to the
    // client, and it makes exit_code return 2 from then on, even if later messages are good.
    void complain(const std::string& text) {
        bad_input = true;
        err("tms7dbg: " + text + "\n");
    }

    // The sequence number is given at the moment of sending, so queued events are numbered in the
    // order the client sees them. Content-Length counts the bytes of the dumped text, which is why
    // the text is made before the header.
    void send(json message) {
        message["seq"] = seq++;
        // The program may write bytes that are not valid UTF-8. With the default handler dump
        // would throw on them; `replace` puts a replacement character in their place.
        std::string text = message.dump(-1, ' ', false, json::error_handler_t::replace);
        out("Content-Length: " + std::to_string(text.size()) + "\r\n\r\n" + text);
    }
    // Sends an event at once, ahead of the response to any request still being handled. Use follow
    // for events that must come after the response.
    void event(const std::string& name, json body = json::object()) {
        send({{"type", "event"}, {"event", name}, {"body", std::move(body)}});
    }
    void flush_output() {
        if (pending_output.empty()) return;
        event("output", {{"category", "stdout"}, {"output", pending_output}});
        pending_output.clear();
    }

    // ---- Framing ----
    void parse() {
        // Takes as many whole messages as the buffer holds and returns when the rest is
        // incomplete; the next feed carries on from there. `finished` is tested again each time,
        // so messages that follow a disconnect in the same bytes are not handled.
        while (!finished) {
            if (resyncing) {
                std::size_t at = input.find("Content-Length:");
                if (at == std::string::npos) {
                    // Keep a tail that may be the start of the next header.
                    if (input.size() > 14) input.erase(0, input.size() - 14);
                    return;
                }
                // Drops everything before the header name, so the next header starts at the front
                // of the buffer, where the code below expects it.
                input.erase(0, at);
                resyncing = false;
            }
            std::size_t end = input.find("\r\n\r\n");
            if (end == std::string::npos) {
                if (input.size() > MAX_HEADER) {
                    complain("a message header longer than " + std::to_string(MAX_HEADER) + " bytes");
                    // Removing one byte is needed for progress: if the buffer itself starts with
                    // "Content-Length:", the resync would otherwise find the same header again and
                    // loop without end.
                    input.erase(0, 1);
                    resyncing = true;
                    continue;
                }
                return;
            }
            std::optional<std::size_t> length;
            std::string_view header(input.data(), end);
            bool good = end <= MAX_HEADER;
            while (good && !header.empty()) {
                // Walks the header field by field. Fields other than Content-Length are passed
                // over if they have a colon, and a line without one spoils the header. If
                // Content-Length is repeated, the last value counts.
                std::size_t stop = header.find("\r\n");
                std::string_view field = header.substr(0, stop);
                header = stop == std::string_view::npos ? std::string_view() : header.substr(stop + 2);
                std::size_t colon = field.find(':');
                if (colon == std::string_view::npos) {
                    good = false;
                    break;
                }
                if (field.substr(0, colon) != "Content-Length") continue;
                std::string_view number = field.substr(colon + 1);
                while (!number.empty() && number.front() == ' ') number.remove_prefix(1);
                std::size_t value = 0;
                auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
                // The number must fill the rest of the field, so "12x" or an empty value is
                // refused, and so is one too large for size_t, which from_chars reports as an
                // error.
                if (ec != std::errc() || ptr != number.data() + number.size() || value > MAX_BODY) {
                    good = false;
                    break;
                }
                length = value;
            }
            // With no usable length the end of the body is unknown. The header is dropped with its
            // blank line, and the resync then skips the body by looking for the next header.
            if (!good || !length) {
                complain("a message header without a good Content-Length");
                input.erase(0, end + 4);
                resyncing = true;
                continue;
            }
            // The body has not all arrived. Nothing is removed from the buffer, so the header is
            // parsed again on the next feed.
            if (input.size() < end + 4 + *length) return;
            std::string body = input.substr(end + 4, *length);
            // The message leaves the buffer before it is parsed or handled, so a bad body costs
            // that one message. Its length was good, so the next header is where it should be and
            // no resync is needed.
            input.erase(0, end + 4 + *length);
            // The false argument turns exceptions off: bad JSON comes back as a discarded value,
            // which is tested next.
            json message = json::parse(body, nullptr, false);
            if (message.is_discarded() || !message.is_object()) {
                complain("a message that is not a JSON object");
                continue;
            }
            handle(message);
        }
    }

    // ---- Requests ----
    void handle(const json& message) {
        // A response needs the request's seq and command, so a message that lacks either cannot be
        // answered and becomes a complaint instead.
        auto type = message.find("type");
        auto command = message.find("command");
        auto number = message.find("seq");
        if (type == message.end() || *type != "request" || command == message.end() || !command->is_string() ||
            number == message.end() || !number->is_number_integer()) {
            complain("a message that is not a request");
            return;
        }
        dispatch(message, command->get<std::string>(), number->get<std::int64_t>());
    }

    // Runs one request and sends exactly one response for it, then the events it queued. A new
    // request needs a line in this table, and often a capability in initialize so that clients
    // will use it.
    void dispatch(const json& message, const std::string& command, std::int64_t request_seq) {
        static const std::map<std::string, Handler, std::less<>> table = {
            {"initialize", &State::initialize},
            {"launch", &State::launch},
            {"configurationDone", &State::configuration_done},
            {"setBreakpoints", &State::set_breakpoints},
            {"setFunctionBreakpoints", &State::set_function_breakpoints},
            {"setInstructionBreakpoints", &State::set_instruction_breakpoints},
            {"setExceptionBreakpoints", &State::set_exception_breakpoints},
            {"threads", &State::threads},
            {"stackTrace", &State::stack_trace},
            {"scopes", &State::scopes},
            {"variables", &State::variables},
            {"continue", &State::continue_},
            {"next", &State::next},
            {"stepIn", &State::step_in},
            {"stepOut", &State::step_out},
            {"stepBack", &State::step_back},
            {"reverseContinue", &State::reverse_continue},
            {"pause", &State::pause},
            {"evaluate", &State::evaluate},
            {"readMemory", &State::read_memory},
            {"writeMemory", &State::write_memory},
            {"disassemble", &State::disassemble},
            {"setVariable", &State::set_variable},
            {"dataBreakpointInfo", &State::data_breakpoint_info},
            {"setDataBreakpoints", &State::set_data_breakpoints},
            {"disconnect", &State::disconnect},
            {"terminate", &State::terminate},
        };
        json response = {{"type", "response"}, {"request_seq", request_seq}, {"command", command}};
        auto it = table.find(command);
        if (it == table.end()) {
            response["success"] = false;
            response["message"] = "unknown request " + command;
            send(response);
            return;
        }
        // Filled by the handler, and sent if it returns normally. What a handler had written
        // before throwing is dropped.
        json body = json::object();
        std::function<void()> after;
        try {
            // Missing arguments, or arguments that are not an object, become an empty object, so
            // handlers can use value() and at() directly.
            const json args = message.contains("arguments") && message["arguments"].is_object()
                                  ? message["arguments"]
                                  : json::object();
            (this->*(it->second))(args, body);
            response["success"] = true;
            response["body"] = body;
        } catch (const Failure& failure) {
            response["success"] = false;
            response["message"] = failure.message;
        } catch (const json::exception&) {
            response["success"] = false;
            response["message"] = "bad arguments to " + command;
        } catch (const std::exception& e) {
            response["success"] = false;
            response["message"] = e.what();
        }
        send(response);
        // What a request sets off is told after its response.
        for (auto& e : followers) send(std::move(e));
        followers.clear();
        // Set after sending, so that the client gets its answer to disconnect before the adapter
        // reports itself done.
        if (command == "disconnect") finished = true;
    }
    std::vector<json> followers;  // events to send after the response
    void follow(const std::string& name, json body = json::object()) {
        followers.push_back({{"type", "event"}, {"event", name}, {"body", std::move(body)}});
    }

    // Guards handlers that use the engine, the names or the session, all of which are null before
    // a successful launch. Call it before touching any of them.
    Debugger& need_program() {
        if (!debugger) throw Failure{"no program is launched"};
        return *debugger;
    }

    // Can be answered before a program is launched. The client's support for "invalidated" is
    // remembered here for changed, and each capability announced must have its handler in
    // dispatch's table or its field read by one.
    void initialize(const json& args, json& body) {
        invalidated_events = args.value("supportsInvalidatedEvent", false);
        body = {{"supportsConfigurationDoneRequest", true},
                {"supportsStepBack", true},
                {"supportsConditionalBreakpoints", true},
                {"supportsHitConditionalBreakpoints", true},
                {"supportsFunctionBreakpoints", true},
                {"supportsInstructionBreakpoints", true},
                {"supportsDataBreakpoints", true},
                {"supportsReadMemoryRequest", true},
                {"supportsWriteMemoryRequest", true},
                {"supportsDisassembleRequest", true},
                {"supportsSetVariable", true},
                {"supportsEvaluateForHovers", true},
                {"supportsTerminateRequest", true}};
    }

    // Builds everything in local variables and hands it to the members near the end, so a launch
    // refused for a bad image or option leaves `debugger` null and the client may try again. The
    // arguments become command-line options, which gives them the same parsing and error texts as
    // the simulator's own.
    void launch(const json& args, json& body) {
        (void)body;
        if (debugger) throw Failure{"a program is already launched"};
        const bool entry = args.value("stopOnEntry", false);
        auto program = text_argument(args, "program");
        if (!program || program->empty()) throw Failure{"launch needs the image as \"program\""};
        std::vector<std::string> sim_args;
        for (const char* name : {"chip", "mode", "origin", "acia"}) {
            if (auto value = text_argument(args, name)) sim_args.push_back(std::string("--") + name + "=" + *value);
        }
        if (auto value = text_argument(args, "debugInfo")) sim_args.push_back("--debug-info=" + *value);
        // Ends the options, so that an image whose name starts with a dash is still taken as a
        // file.
        sim_args.push_back("--");
        sim_args.push_back(*program);
        sim::SimOptions options;
        std::string error;
        if (!sim::parse_sim_options(sim_args, options, error)) throw Failure{error};
        auto loaded_image = std::make_unique<Image>();
        Diagnostics diagnostics;
        ImageLoad load{options.images, std::nullopt, options.origin, ImageLoad::Doubt::refuse, ""};
        bool good = load_image(load, *loaded_image, diagnostics);
        auto loaded_names = std::make_unique<sim::ProgramNames>();
        // The names are loaded only if the image was, since they are worked out from it. Both
        // steps add to the same diagnostics.
        good = good && load_program_names(options, *loaded_image, *loaded_names, diagnostics);
        std::string text = format_diagnostics("tms7dbg", diagnostics);
        // On failure the diagnostics become the refusal's message. On success any that were given,
        // such as warnings, go to the client's console after the response.
        if (!good) throw Failure{text.empty() ? "cannot load " + *program : text};
        if (!text.empty()) follow("output", {{"category", "console"}, {"output", text}});
        // Serial input: text with C escapes, or a file's bytes.
        std::string serial;
        if (auto value = text_argument(args, "input")) {
            std::string why;
            if (!decode_escapes(*value, serial, why)) throw Failure{"input: " + why};
        }
        if (auto file = text_argument(args, "inputFile")) {
            std::string bytes, why;
            if (!read_whole_file(*file, bytes, why)) throw Failure{"inputFile " + *file + ": " + why};
            // With both arguments given, the text comes first and the file's bytes follow it.
            serial += bytes;
        }
        DebugConfig config;
        config.machine.chip = options.chip;
        config.machine.mode = options.mode;
        config.machine.acia = options.acia;
        auto console = std::make_unique<ConsoleHost>();
        console->feed(serial);
        auto engine = std::make_unique<Debugger>(*loaded_image, config, *console, loaded_names.get());
        // Tested before the session is made, so a session is never set up over an engine that
        // could not start.
        if (!engine->ok()) throw Failure{engine->error()};
        // The session keeps using these objects, so they live on the heap: moving the unique_ptrs
        // into the members below does not change the objects' addresses.
        session = std::make_unique<CommandSession>(*engine, *loaded_names, *console,
                                                   [this](std::string_view t) { session_output += t; });
        // The program's output goes to output events, not to the session's lines.
        console->on_output = [this](std::uint8_t byte) { pending_output += static_cast<char>(byte); };
        // Warnings are sent at once through event and not queued, so they can come before the
        // response to the request that caused them.
        console->on_warning = [this](std::string_view t) {
            event("output", {{"category", "console"}, {"output", "warning: " + std::string(t) + "\n"}});
        };
        bool by_default = false;
        std::string debug_path = sim::debug_info_path(options, by_default);
        if (std::size_t slash = debug_path.find_last_of('/'); slash != std::string::npos) {
            // The slash is kept. A debug file named without a folder leaves `directory` empty, and
            // source_of then resolves relative paths against the working directory.
            directory = debug_path.substr(0, slash + 1);
        }
        image = std::move(loaded_image);
        names = std::move(loaded_names);
        host = std::move(console);
        debugger = std::move(engine);
        stop_on_entry = entry;
        launched = true;
        // Breakpoints need the program's lines: configuration is asked for
        // once it is loaded.
        follow("initialized");
        if (configured) start();
    }

    void configuration_done(const json&, json&) {
        configured = true;
        if (launched) start();
    }

    // Both launch and configurationDone have come: stop at entry or run.
    void start() {
        if (stop_on_entry) {
            follow("stopped", {{"reason", "entry"}, {"threadId", THREAD_ID}, {"allThreadsStopped", true}});
        } else {
            running = true;
        }
    }

    // A breakpoint's place as the client shows it.
    json breakpoint_json(int id, std::uint16_t address) const {
        json b = {{"id", id}, {"verified", true}, {"instructionReference", hex(address, 4)}};
        if (names->index()) {
            // The line belongs to the address the breakpoint really has, so it can differ from the
            // one asked for, and the client can move its marker. Without debug information there
            // is no line here; set_breakpoints then puts in the requested one.
            if (const LinkedLine* line = names->index()->line_at(address)) b["line"] = line->line;
        }
        return b;
    }

    // The request's condition (none for a blank one), tried once as the
    // command line tries it; false with the reply of a refused one.
    bool requested_condition(const json& requested, Condition& condition, std::string& text, json& refusal) const {
        text = requested.value("condition", std::string());
        std::string why;
        if (text.find_first_not_of(" \t") != std::string::npos && !session->make_condition(text, condition, why)) {
            refusal = {{"verified", false}, {"message", "the condition: " + why}};
            return false;
        }
        return true;
    }

    // A breakpoint at `address` with the request's condition and hit count.
    json add_breakpoint(const json& requested, std::uint16_t address, std::vector<int>& ids) {
        Debugger& engine = *debugger;
        std::string condition_text;
        std::string hit_text = requested.value("hitCondition", std::string());
        Condition condition;
        json refusal;
        if (!requested_condition(requested, condition, condition_text, refusal)) return refusal;
        std::optional<HitRule> rule;
        // The assignment inside the test keeps the parsed rule for use below. Blank text skips
        // parsing and leaves `rule` empty, which means no hit count.
        if (hit_text.find_first_not_of(" \t") != std::string::npos && !(rule = parse_hit_rule(hit_text))) {
            return {{"verified", false}, {"message", "a hit count is N, >= N, == N, > N, < N or % N"}};
        }
        int id = engine.add_breakpoint(address);
        if (condition) engine.set_condition(id, std::move(condition), condition_text);
        if (rule) engine.set_hit_rule(id, *rule, hit_text);
        ids.push_back(id);
        return breakpoint_json(id, address);
    }

    // Removes a group from the engine and forgets its ids. Set requests carry the full new list,
    // so each one starts by dropping the old group; otherwise unchanged breakpoints would be added
    // twice.
    void drop(std::vector<int>& ids) {
        for (int id : ids) debugger->remove(id);
        ids.clear();
    }

    // Finds the client's file in the debug information, turns each line into an address and sets a
    // breakpoint there. The answer holds one entry per requested line in the same order, verified
    // or not, because the client matches them by position.
    void set_breakpoints(const json& args, json& body) {
        need_program();
        std::string path = args.at("source").value("path", args.at("source").value("name", ""));
        // Made empty on first use. An empty list of breakpoints for a path therefore just clears
        // that file.
        std::vector<int>& ids = source_breakpoints[path];
        drop(ids);
        json list = json::array();
        const json lines = args.contains("breakpoints") ? args["breakpoints"] : json::array();
        std::string file_name;
        std::uint32_t file = 0;
        std::string error;
        bool found = names->index() && names->index()->find_file(path, file, error);
        if (!found && names->index()) {
            // The client's path may differ from the one recorded when the program was built, so a
            // failed search is tried again with the bare file name.
            std::string base = std::filesystem::path(path).filename().string();
            found = names->index()->find_file(base, file, error);
        }
        // Lines are resolved under the file's name in the debug information, not the client's
        // path, so both searches end in the same form, such as "main.asm:12".
        if (found) file_name = names->index()->debug().files[file].name;
        // Replaces the search's error: without any lines, the lack of them is the more useful
        // reason to show.
        if (!names->has_lines()) error = "no debug information with source lines";
        for (const json& requested : lines) {
            auto line = requested.at("line").get<std::uint32_t>();
            if (!found) {
                list.push_back({{"verified", false}, {"line", line}, {"message", error}});
                continue;
            }
            std::uint16_t address = 0;
            std::string note, why;
            if (!names->resolve(file_name + ":" + std::to_string(line), std::nullopt, address, note, why)) {
                list.push_back({{"verified", false}, {"line", line}, {"message", why}});
                continue;
            }
            json b = add_breakpoint(requested, address, ids);
            // Covers a refused condition or hit count, and an address that has no line of its own.
            if (!b.contains("line")) b["line"] = line;
            list.push_back(b);
        }
        body["breakpoints"] = list;
    }

    // Like set_breakpoints, but there is one group for the whole program, and each name goes to
    // the resolver as it stands.
    void set_function_breakpoints(const json& args, json& body) {
        need_program();
        drop(function_breakpoints);
        json list = json::array();
        for (const json& requested : args.at("breakpoints")) {
            std::string name = requested.at("name").get<std::string>();
            std::uint16_t address = 0;
            std::string note, why;
            if (!names->resolve(name, std::nullopt, address, note, why)) {
                list.push_back({{"verified", false}, {"message", why}});
                continue;
            }
            list.push_back(add_breakpoint(requested, address, function_breakpoints));
        }
        body["breakpoints"] = list;
    }

    void set_instruction_breakpoints(const json& args, json& body) {
        need_program();
        drop(instruction_breakpoints);
        json list = json::array();
        for (const json& requested : args.at("breakpoints")) {
            std::string reference = requested.at("instructionReference").get<std::string>();
            std::int64_t offset = requested.value("offset", std::int64_t{0});
            // An offset of more than the whole address space in either direction is refused before
            // it is added. The refused entry still takes its place in the answer, so the entries
            // stay in the order of the request.
            if (offset < -0xFFFF || offset > 0xFFFF) {
                list.push_back({{"verified", false}, {"message", "the offset lies outside the address space"}});
                continue;
            }
            std::uint16_t address = 0;
            std::string note, why;
            if (!names->resolve(reference, std::nullopt, address, note, why)) {
                list.push_back({{"verified", false}, {"message", why}});
                continue;
            }
            address = static_cast<std::uint16_t>(address + offset);
            list.push_back(add_breakpoint(requested, address, instruction_breakpoints));
        }
        body["breakpoints"] = list;
    }

    // No exception filters are announced, but clients may send this request anyway, so it is
    // answered with an empty list.
    void set_exception_breakpoints(const json&, json& body) { body["breakpoints"] = json::array(); }

    void threads(const json&, json& body) {
        body["threads"] = json::array({{{"id", THREAD_ID}, {"name", "TMS7000"}}});
    }

    // Gives the full path a client needs to open the file. The recorded path is used if there is
    // one, otherwise the name, and a relative one is joined to the debug file's folder. Needs
    // names->index() not to be null.
    json source_of(const LinkedLine& line) const {
        const DebugFile& file = names->index()->debug().files[line.file];
        std::filesystem::path path = file.path.empty() ? file.name : file.path;
        if (path.is_relative() && !directory.empty()) path = std::filesystem::path(directory) / path;
        std::error_code ec;
        std::filesystem::path absolute = std::filesystem::absolute(path, ec);
        // If the absolute path cannot be formed, the path is sent as it was. lexically_normal
        // folds "." and ".." in the text without looking at the disk.
        return {{"name", path.filename().string()}, {"path", (ec ? path : absolute).lexically_normal().string()}};
    }

    // The frame is named by its address if no name is known. Line and column 0 with no source tell
    // the client there is nothing to open, and a recorded column of 0 is raised to 1 when there is
    // a source.
    json frame(int id, std::uint16_t pc) const {
        std::string name = names->address_name(pc);
        json f = {{"id", id}, {"name", name.empty() ? hex(pc, 4) : name}, {"line", 0}, {"column", 0},
                  {"instructionPointerReference", hex(pc, 4)}};
        if (names->index()) {
            if (const LinkedLine* line = names->index()->line_at(pc)) {
                f["source"] = source_of(*line);
                f["line"] = line->line;
                f["column"] = std::max<std::uint32_t>(line->column, 1);
            }
        }
        return f;
    }

    // Frame 0 is the current PC. The others come from the engine's backtrace read from its back,
    // so its last entry becomes frame 1.
    void stack_trace(const json& args, json& body) {
        Debugger& engine = need_program();
        std::vector<std::uint16_t> pcs{engine.machine().cpu.pc};
        const auto& frames = engine.backtrace();
        for (auto it = frames.rbegin(); it != frames.rend(); ++it) pcs.push_back(it->from);
        std::size_t start = args.value("startFrame", std::size_t{0});
        // Zero levels, also the default, means all frames. totalFrames counts them all even when a
        // window was asked for, so the client knows there are more to fetch.
        std::size_t levels = args.value("levels", std::size_t{0});
        json list = json::array();
        for (std::size_t i = start; i < pcs.size() && (levels == 0 || i < start + levels); ++i) {
            list.push_back(frame(static_cast<int>(i), pcs[i]));
        }
        body["stackFrames"] = list;
        body["totalFrames"] = pcs.size();
    }

    void scopes(const json&, json& body) {
        need_program();
        json list = json::array();
        for (auto [name, ref] : {std::pair{"Registers", REGISTERS_REF}, std::pair{"Flags", FLAGS_REF},
                                 std::pair{"Peripherals", PERIPHERALS_REF}, std::pair{"Watched", WATCHED_REF},
                                 std::pair{"Stack", STACK_REF}}) {
            list.push_back({{"name", name}, {"variablesReference", ref}, {"expensive", false}});
        }
        body["scopes"] = list;
    }

    // One variable of a scope: its value, and for a byte of the address
    // space where it lies and how `set` names it.
    struct Variable {
        std::string name, value;
        std::optional<std::pair<std::uint16_t, std::uint16_t>> bytes;
        std::string target;  // for set: A, SP, P5, @0x2000 ("" when it cannot be set)
    };

    // Shows at most 16 bytes, and " ..." when the range is longer: 0x2000-0x200F is shown whole,
    // 0x2000-0x2010 is cut. A range of several bytes gets no target, which is how set_variable
    // knows to refuse it.
    Variable memory_variable(const std::string& name, std::uint16_t first, std::uint16_t last) const {
        const sim::Machine& m = debugger->machine();
        std::string value;
        // The counter is wider than an address so that the loop ends when `last` is 0xFFFF; a
        // 16-bit counter would wrap to 0 and stay below it.
        for (std::uint32_t a = first; a <= last && a < first + 16u; ++a) {
            value += (value.empty() ? "" : " ") + hex(sim::bus_peek(m, static_cast<std::uint16_t>(a)), 2);
        }
        if (last - first >= 16) value += " ...";
        return {name, value, std::make_pair(first, last), first == last ? "@" + hex(first, 4) : std::string()};
    }

    // The names a source line uses that name a place in the address space.
    std::vector<std::pair<std::string, std::uint16_t>> line_symbols(std::uint16_t pc) const {
        std::vector<std::pair<std::string, std::uint16_t>> found;
        auto text = names->source_text(pc);
        if (!text || !names->index()) return found;
        std::string_view line = *text;
        if (std::size_t comment = line.find(';'); comment != std::string_view::npos) line = line.substr(0, comment);
        // A line starting with '*' is treated as a comment and gives no names.
        if (!line.empty() && line.front() == '*') return found;
        auto word_char = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; };
        auto module = names->index()->module_at(pc);
        for (std::size_t i = 0; i < line.size();) {
            if (line[i] == '\'') {  // a character constant
                // Skips to the closing quote so that letters in a constant are not taken for
                // symbols; without a closing quote the rest of the line is skipped.
                std::size_t end = line.find('\'', i + 1);
                i = end == std::string_view::npos ? line.size() : end + 1;
                continue;
            }
            // A run that starts with a digit is a number and is passed over whole, so the H of 12H
            // is not looked up as a name.
            if (!word_char(line[i]) || std::isdigit(static_cast<unsigned char>(line[i]))) {
                while (i < line.size() && word_char(line[i]) && line[i] != '\'') ++i;
                if (i < line.size() && !word_char(line[i])) ++i;
                continue;
            }
            std::size_t start = i;
            while (i < line.size() && word_char(line[i])) ++i;
            std::string word(line.substr(start, i - start));
            std::string why;
            auto value = names->index()->resolve(word, module, why);
            // A value above 0xFFFF cannot be an address here, so it is left out of the watched
            // bytes.
            if (!value || *value > 0xFFFF) continue;
            if (std::none_of(found.begin(), found.end(), [&](const auto& f) { return f.first == word; })) {
                found.emplace_back(word, static_cast<std::uint16_t>(*value));
            }
        }
        return found;
    }

    // Builds the rows of one scope from the machine as it is now. variables shows them,
    // set_variable finds its target in them and data_place their bytes, so a row's name must be
    // unique within its scope: the first match wins.
    std::vector<Variable> scope_variables(int ref) const {
        const sim::Machine& m = debugger->machine();
        std::vector<Variable> list;
        switch (ref) {
        case REGISTERS_REF:
            // A and B are bytes 0 and 1 of the address space, so they carry a place and can have
            // data breakpoints. SP, ST and PC live in the processor and have none.
            list.push_back({"A", hex(sim::bus_peek(m, 0), 2), std::make_pair(0, 0), "A"});
            list.push_back({"B", hex(sim::bus_peek(m, 1), 2), std::make_pair(1, 1), "B"});
            list.push_back({"SP", hex(m.cpu.sp, 2), std::nullopt, "SP"});
            list.push_back({"ST", hex(m.cpu.st, 2), std::nullopt, "ST"});
            list.push_back({"PC", hex(m.cpu.pc, 4), std::nullopt, "PC"});
            break;
        case FLAGS_REF: {
            const char* flags[] = {"C", "N", "Z", "I"};
            for (int i = 0; i < 4; ++i) {
                list.push_back({flags[i], (m.cpu.st >> (7 - i)) & 1 ? "1" : "0", std::nullopt, flags[i]});
            }
            break;
        }
        case PERIPHERALS_REF:
            // The registers that answer on chip, and the serial port's.
            for (unsigned n = 0; n < 0x100; ++n) {
                // Peripheral register n sits at 0x100 + n, so P5 is the byte at 0x0105.
                auto address = static_cast<std::uint16_t>(0x100 + n);
                sim::Region region = m.regions[address];
                if (region != sim::Region::on_chip && region != sim::Region::acia) continue;
                std::string name = "P" + std::to_string(n);
                list.push_back({name, hex(sim::bus_peek(m, address), 2), std::make_pair(address, address), name});
            }
            break;
        case WATCHED_REF: {
            for (const Watchpoint& w : debugger->watchpoints()) {
                // Watchpoints made through the command line's commands belong to no request of the
                // client, so they are not listed.
                if (!owns(data_breakpoints, w.id)) continue;
                std::string name = names->address_name(w.first);
                list.push_back(memory_variable(name.empty() ? range_id(w.first, w.last) : name, w.first, w.last));
            }
            for (const auto& symbol : line_symbols(m.cpu.pc)) {
                const std::string& name = symbol.first;
                // A symbol on the current line that is already shown as a data breakpoint is not
                // listed again.
                if (std::none_of(list.begin(), list.end(), [&](const Variable& v) { return v.name == name; })) {
                    list.push_back(memory_variable(name, symbol.second, symbol.second));
                }
            }
            break;
        }
        case STACK_REF:
            // The stack grows up from its base in the register file: the
            // byte at SP is the last pushed, then the older ones below it.
            for (int k = 2; k >= -13; --k) {
                // The cast wraps as an 8-bit register number does. With SP at 5 and 128 registers,
                // k = -6 gives 255, which the next test leaves out, so rows below the start of the
                // register file disappear.
                auto address = static_cast<std::uint8_t>(m.cpu.sp + k);
                if (address >= m.register_file_size) continue;
                std::string name = k == 0 ? "SP" : k > 0 ? "SP+" + std::to_string(k) : "SP" + std::to_string(k);
                Variable v = memory_variable(name + " (R" + std::to_string(address) + ")", address, address);
                list.push_back(v);
            }
            break;
        default: throw Failure{"no variables have the reference " + std::to_string(ref)};
        }
        return list;
    }

    void variables(const json& args, json& body) {
        need_program();
        int ref = args.at("variablesReference").get<int>();
        json list = json::array();
        for (const Variable& v : scope_variables(ref)) {
            json item = {{"name", v.name}, {"value", v.value}, {"variablesReference", 0}};
            if (!v.target.empty()) item["evaluateName"] = v.target;
            // Lets the client open its memory view at this variable; the text is resolved again by
            // memory_start.
            if (v.bytes) item["memoryReference"] = hex(v.bytes->first, 4);
            list.push_back(item);
        }
        body["variables"] = list;
    }

    // Runs one of the command line's commands; what it said.
    std::string command(const std::string& line) {
        session_output.clear();
        session->execute(line);
        session->end_program_line();
        std::string text = std::move(session_output);
        session_output.clear();
        return text;
    }

    // The client shows the machine again after a change made by hand.
    void changed() {
        if (invalidated_events) follow("invalidated", {{"areas", json::array({"variables"})}});
    }

    // Goes through the command line's `set`, so the same parsing and rules apply as when a user
    // types it. The scope's rows are built first, because the client gives just a name and the
    // target is kept in the row.
    void set_variable(const json& args, json& body) {
        need_stopped();
        int ref = args.at("variablesReference").get<int>();
        std::string name = args.at("name").get<std::string>();
        std::string value = args.at("value").get<std::string>();
        std::vector<Variable> list = scope_variables(ref);
        auto it = std::find_if(list.begin(), list.end(), [&](const Variable& v) { return v.name == name; });
        if (it == list.end()) throw Failure{"no variable " + name + " here"};
        if (it->target.empty()) throw Failure{name + " is more than one byte: set its bytes with writeMemory"};
        std::string target = it->target, expression = value;
        if (ref == FLAGS_REF) {
            // A flag is a bit of ST.
            std::int64_t bit = 0;
            std::string why;
            if (!session->value_of(value, bit, why)) throw Failure{why};
            if (bit != 0 && bit != 1) throw Failure{"a flag is 0 or 1"};
            // The row's position gives the bit: Z is row 2, so the mask is 0x80 >> 2 = 0x20. With
            // ST at 0x90, setting Z writes 0xB0, sent as "set ST = 176", and the other bits are
            // kept.
            unsigned mask = 0x80u >> (it - list.begin());
            unsigned st = debugger->machine().cpu.st;
            target = "ST";
            expression = std::to_string(bit ? (st | mask) : (st & ~mask & 0xFFu));
        }
        std::string said = command("set " + target + " = " + expression);
        // The command reports failure in its text and not by a return value, so the text is
        // searched for the marker. What follows its seven characters is the message for the
        // client.
        if (std::size_t at = said.find("error: "); at != std::string::npos) {
            std::string message = said.substr(at + 7);
            while (!message.empty() && message.back() == '\n') message.pop_back();
            throw Failure{message};
        }
        // The rows are built again so the client sees what the machine now holds, which need not
        // be the text it sent. If the row is no longer there, the given text is echoed.
        for (const Variable& v : scope_variables(ref)) {
            if (v.name == name) body["value"] = v.value;
        }
        if (!body.contains("value")) body["value"] = value;
        body["variablesReference"] = 0;
        changed();
    }

    // ---- Running ----
    bool owns(const std::vector<int>& ids, int id) const {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }

    // Tells the client how a run ended.
    void report(const StopEvent& e, const char* step_reason = "step") {
        // The program's output goes out first, so the client has it all before it hears of the
        // stop or the exit.
        flush_output();
        json stop = {{"threadId", THREAD_ID}, {"allThreadsStopped", true}};
        switch (e.kind) {
        case StopKind::program_stop: {
            ended = true;
            const sim::StopReason r = e.machine_reason;
            // Going idle, returning or running out of input counts as a normal end with code 0;
            // any other reason gives 1. The client gets "exited" and "terminated" and no
            // "stopped", since there is nothing left to step.
            int code = r == sim::StopReason::idle || r == sim::StopReason::returned ||
                               r == sim::StopReason::input_exhausted
                           ? 0
                           : 1;
            follow("exited", {{"exitCode", code}});
            follow("terminated");
            return;
        }
        case StopKind::breakpoint:
            // The id is looked up in the function and instruction groups. One found in neither,
            // from a source line or a typed command, is called plainly a breakpoint.
            stop["reason"] = owns(function_breakpoints, e.id)      ? "function breakpoint"
                             : owns(instruction_breakpoints, e.id) ? "instruction breakpoint"
                                                                   : "breakpoint";
            stop["hitBreakpointIds"] = json::array({e.id});
            break;
        case StopKind::watchpoint: {
            stop["reason"] = "data breakpoint";
            // An id of 0 names no breakpoint, so no list of hits is sent with it.
            if (e.id != 0) stop["hitBreakpointIds"] = json::array({e.id});
            std::string name = names->address_name(e.address);
            stop["description"] = hex(e.address, 4) + (name.empty() ? "" : " (" + name + ")") +
                                  (e.read ? " read, value " + hex(e.new_value, 2)
                                          : " changed from " + hex(e.old_value, 2) + " to " + hex(e.new_value, 2)) +
                                  " by the instruction at " + hex(e.instruction_pc, 4);
            break;
        }
        case StopKind::interrupted: stop["reason"] = "pause"; break;
        // Seen here just after steps, since slice handles its own limit before it would report.
        // That is why the text gives step_cycles.
        case StopKind::cycle_limit:
            stop["reason"] = "pause";
            stop["description"] = "stopped after " + std::to_string(step_cycles) + " cycles";
            break;
        case StopKind::history_start:
            stop["reason"] = step_reason;
            stop["description"] = "the oldest recorded moment";
            break;
        default: stop["reason"] = step_reason;
        }
        follow("stopped", stop);
    }

    // For requests that move or change the machine. Between slices the program is halted but still
    // counts as running, and a step or write taken then would act at a point the client was never
    // shown.
    Debugger& need_stopped() {
        Debugger& engine = need_program();
        if (running) throw Failure{"the program is running"};
        return engine;
    }

    template <typename Step>
    void step_with(Step step) {
        Debugger& engine = need_stopped();
        engine.set_cycle_budget(step_cycles);
        report(step(engine));
    }

    // Answers at once; the program moves when run_slice is next called.
    void continue_(const json&, json& body) {
        need_stopped();
        running = true;
        body["allThreadsContinued"] = true;
    }
    void next(const json&, json&) { step_with([](Debugger& d) { return d.next(); }); }
    void step_in(const json&, json&) { step_with([](Debugger& d) { return d.step(); }); }
    void step_out(const json&, json&) { step_with([](Debugger& d) { return d.finish(); }); }
    void step_back(const json&, json&) { step_with([](Debugger& d) { return d.reverse_next(); }); }
    void reverse_continue(const json&, json&) {
        step_with([](Debugger& d) { return d.reverse_continue(); });
    }

    void pause(const json&, json&) {
        need_program();
        // Already stopped: the request succeeds with no event, since the client has heard of that
        // stop. This also covers a pause that crosses with a breakpoint on its way out.
        if (!running) return;
        running = false;
        flush_output();
        follow("stopped", {{"reason", "pause"}, {"threadId", THREAD_ID}, {"allThreadsStopped", true}});
    }

    // Runs the program for one budget of cycles. Using it up just means there is more to run, so
    // `running` stays set and the client gets the output so far. Any other stop ends the run.
    void slice() {
        Debugger& engine = *debugger;
        engine.set_cycle_budget(slice_cycles);
        StopEvent e = engine.cont();
        if (e.kind == StopKind::cycle_limit) {
            flush_output();
            return;
        }
        running = false;
        report(e);
        // No request is being answered here, so dispatch will not send the queued events; slice
        // has to do it itself.
        for (auto& f : followers) send(std::move(f));
        followers.clear();
    }

    // In the "repl" context the text is a command and may change the machine, so the program must
    // be stopped. Otherwise it is a value, tried in turn as a register, a symbol and an
    // expression, which is allowed while the program runs and then shows the state between two
    // slices.
    void evaluate(const json& args, json& body) {
        const sim::Machine& m = need_program().machine();
        std::string text = args.at("expression").get<std::string>();
        std::string context = args.value("context", std::string("hover"));
        body["variablesReference"] = 0;
        if (context == "repl") {
            // Any command of the command line, and what it says.
            need_stopped();
            std::uint64_t cycles = m.cpu.cycles;
            std::string said = command(text);
            while (!said.empty() && said.back() == '\n') said.pop_back();
            body["result"] = said;
            flush_output();
            // A changed cycle count means the command moved the program, so the client must fetch
            // its stack again. The test is for any difference, so a count that went down is
            // noticed too. Otherwise memory or registers may have been set, and just the variables
            // are refreshed.
            if (m.cpu.cycles != cycles) {
                follow("stopped", {{"reason", "step"}, {"threadId", THREAD_ID}, {"allThreadsStopped", true},
                                   {"description", "after " + text}});
            } else {
                changed();
            }
            return;
        }
        std::string upper = text;
        // Registers are matched without regard to case. The original text is kept for symbols and
        // expressions.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::optional<std::string> value;
        if (upper == "A") value = hex(sim::bus_peek(m, 0), 2);
        else if (upper == "B") value = hex(sim::bus_peek(m, 1), 2);
        else if (upper == "SP") value = hex(m.cpu.sp, 2);
        else if (upper == "ST") value = hex(m.cpu.st, 2);
        else if (upper == "PC") value = hex(m.cpu.pc, 4);
        else if (upper.size() > 1 && upper[0] == 'R' &&
                 upper.find_first_not_of("0123456789", 1) == std::string::npos && upper.size() <= 4) {
            unsigned n = static_cast<unsigned>(std::stoul(upper.substr(1)));
            // At most three digits reach stoul, so it cannot overflow. A number past the register
            // file, such as R200 with 128 registers, is left without a value and goes on to be
            // looked up as a symbol.
            if (n < m.register_file_size) value = hex(sim::bus_peek(m, static_cast<std::uint16_t>(n)), 2);
        }
        if (!value && names->index()) {
            // A name: its address, which the client may show as memory.
            std::string error;
            if (auto number = names->index()->resolve(text, names->index()->module_at(m.cpu.pc), error)) {
                value = hex(*number & 0xFFFF, 4);
                body["memoryReference"] = *value;
            }
        }
        if (!value) {
            // An expression as print takes it, or a comparison.
            std::string why;
            // One of these characters sends the text to the condition parser, which answers true
            // or false; anything else is taken as a number.
            bool comparison = text.find_first_of("=<>!") != std::string::npos;
            if (comparison) {
                bool holds = false;
                if (!session->test_condition(text, holds, why)) throw Failure{why};
                value = holds ? "true" : "false";
            } else {
                std::int64_t number = 0;
                if (!session->value_of(text, number, why)) throw Failure{why};
                // Shown as two digits up to 0xFF and four above, with the full number added if it
                // does not fit 16 bits: 300 gives 0x012C, -1 gives 0xFFFF (-1) and 70000 gives
                // 0x1170 (70000).
                auto bits = static_cast<unsigned>(number & 0xFFFF);
                value = hex(bits, bits > 0xFF ? 4 : 2);
                if (number < 0 || number > 0xFFFF) *value += " (" + std::to_string(number) + ")";
            }
        }
        body["result"] = *value;
    }

    void read_memory(const json& args, json& body) {
        const sim::Machine& m = need_program().machine();
        std::int64_t start = memory_start(args);
        std::int64_t count = args.at("count").get<std::int64_t>();
        if (start < 0 || start > 0xFFFF || count < 0) throw Failure{"the range lies outside the address space"};
        // A read past the end is shortened, not refused: 32 bytes from 0xFFF0 give 16. The start
        // itself must lie inside the address space.
        count = std::min<std::int64_t>(count, 0x10000 - start);
        std::vector<std::uint8_t> bytes;
        for (std::int64_t i = 0; i < count; ++i) bytes.push_back(sim::bus_peek(m, static_cast<std::uint16_t>(start + i)));
        body["address"] = hex(static_cast<unsigned>(start), 4);
        body["data"] = base64(bytes);
    }

    // memoryReference plus offset as an address; nothing outside the address space.
    std::int64_t memory_start(const json& args) const {
        std::string reference = args.at("memoryReference").get<std::string>();
        std::uint16_t address = 0;
        std::string note, why;
        if (!names->resolve(reference, std::nullopt, address, note, why)) throw Failure{why};
        std::int64_t offset = args.value("offset", std::int64_t{0});
        if (offset < -0xFFFF || offset > 0xFFFF) return -1;
        return std::int64_t{address} + offset;
    }

    void write_memory(const json& args, json& body) {
        Debugger& engine = need_stopped();
        std::int64_t start = memory_start(args);
        // Decoded and measured before anything is written, so a refused request leaves memory as
        // it was.
        auto bytes = unbase64(args.at("data").get<std::string>());
        if (!bytes) throw Failure{"the data is not base64"};
        if (start < 0 || start > 0xFFFF) throw Failure{"the range lies outside the address space"};
        std::int64_t room = 0x10000 - start;
        if (static_cast<std::int64_t>(bytes->size()) > room) {
            // Without allowPartial a write that does not fit is refused whole. With it, the bytes
            // that fit are written and bytesWritten tells the client how many.
            if (!args.value("allowPartial", false)) throw Failure{"the range lies outside the address space"};
            bytes->resize(static_cast<std::size_t>(room));
        }
        // A change from outside the program, kept in the history as set's are.
        auto first = static_cast<std::uint16_t>(start);
        if (!bytes->empty()) {
            // The function holds its own copy of the bytes and so does not depend on this call's
            // variables. An empty write skips it and makes no change, but is still answered with
            // 0.
            engine.modify([first, data = *bytes](sim::Machine& m) {
                for (std::size_t i = 0; i < data.size(); ++i) {
                    sim::bus_poke(m, static_cast<std::uint16_t>(first + i), data[i]);
                }
            });
        }
        body["bytesWritten"] = bytes->size();
        changed();
    }

    // The start of each of `count` instructions before `target`, decoded
    // from a place known to start one (a source line's first byte) or from
    // far enough back that the decoding falls into step; fewer near 0000.
    std::vector<std::uint16_t> instructions_before(std::uint16_t target, std::int64_t count) const {
        const sim::Machine& m = debugger->machine();
        // Allows four bytes for each instruction and 16 more for the decoding to settle. For 10
        // instructions before 0xF100 this starts at 0xF100 - 56 = 0xF0C8.
        std::int64_t back = std::max<std::int64_t>(0, std::int64_t{target} - 4 * count - 16);
        std::vector<std::int64_t> starts{back};
        if (names->index()) {
            if (const LinkedLine* line = names->index()->line_at(static_cast<std::uint16_t>(back))) {
                // A source line's start is tried first, because decoding from there does not begin
                // in the middle of an instruction. The guesses at `back` and the three bytes after
                // it follow.
                if (line->address <= target) starts.insert(starts.begin(), line->address);
            }
        }
        for (int k = 1; k <= 3; ++k) starts.push_back(back + k);
        for (std::int64_t from : starts) {
            std::vector<std::uint16_t> list;
            std::int64_t a = from;
            while (a < target) {
                list.push_back(static_cast<std::uint16_t>(a));
                std::uint8_t length = 1;
                sim::instruction_text(m, static_cast<std::uint16_t>(a), length);
                // At least one byte per round, so the loop ends whatever the decoder reports.
                a += std::max<std::uint8_t>(length, 1);
            }
            // The last instruction ran over the target, so this start was out of step with the
            // code and the next one is tried.
            if (a != target) continue;
            if (static_cast<std::int64_t>(list.size()) > count) {
                // Drops the oldest, keeping the `count` nearest to the target. The list can be
                // shorter than asked; disassemble pads for that.
                list.erase(list.begin(), list.end() - count);
            }
            return list;
        }
        // No decoding meets the target: one byte each.
        std::vector<std::uint16_t> list;
        for (std::int64_t a = std::max<std::int64_t>(0, target - count); a < target; ++a) {
            list.push_back(static_cast<std::uint16_t>(a));
        }
        return list;
    }

    // Also gives back the length through its parameter, so that disassemble can move on to the
    // next address. The length is at least 1.
    json instruction(std::uint16_t address, std::uint8_t& length) const {
        const sim::Machine& m = debugger->machine();
        length = 1;
        std::string text = sim::instruction_text(m, address, length);
        length = std::max<std::uint8_t>(length, 1);
        std::string bytes;
        // An instruction at the very end of the address space shows just the bytes that exist, and
        // does not wrap round to 0000.
        for (unsigned i = 0; i < length && address + i <= 0xFFFF; ++i) {
            char two[4];
            std::snprintf(two, sizeof two, "%02X", sim::bus_peek(m, static_cast<std::uint16_t>(address + i)));
            bytes += (bytes.empty() ? "" : " ") + std::string(two);
        }
        json j = {{"address", hex(address, 4)}, {"instructionBytes", bytes}, {"instruction", text}};
        if (const DebugIndex* index = names->index()) {
            SymbolOffset s = index->symbol_at(address);
            // The label appears just on the instruction it names, not on those that follow it.
            if (s.symbol != nullptr && s.offset == 0) j["symbol"] = s.symbol->name;
            if (const LinkedLine* line = index->line_at(address)) {
                j["location"] = source_of(*line);
                j["line"] = line->line;
                if (line->column > 0) j["column"] = line->column;
            }
        }
        return j;
    }

    // Returns exactly instructionCount rows, since clients lay out their view by counting rows.
    // Places outside the address space are filled with invalid ones.
    void disassemble(const json& args, json& body) {
        need_program();
        std::int64_t start = memory_start(args);
        std::int64_t skip = args.value("instructionOffset", std::int64_t{0});
        std::int64_t count = args.at("instructionCount").get<std::int64_t>();
        if (count < 0 || count > MAX_DISASSEMBLY) {
            throw Failure{"instructionCount goes from 0 to " + std::to_string(MAX_DISASSEMBLY)};
        }
        if (start < 0 || start > 0xFFFF || skip < -0x10000 || skip > 0x10000) {
            throw Failure{"the range lies outside the address space"};
        }
        // Where the answer begins, and how many places before 0000 it pads.
        std::int64_t padding = 0, at = start;
        if (skip < 0) {
            std::vector<std::uint16_t> before = instructions_before(static_cast<std::uint16_t>(start), -skip);
            // If five instructions are asked for before 0x0002 and two are found, three invalid
            // rows come first and decoding then starts at the earliest one found.
            padding = -skip - static_cast<std::int64_t>(before.size());
            if (!before.empty()) at = before.front();
            // Going back has been done by moving `at`, so there is nothing left to skip forward.
            skip = 0;
        }
        json list = json::array();
        auto invalid = [&](std::int64_t where) {
            // The address is held within 0000 to FFFF so that it still prints as four digits; the
            // hint tells the client that the row is not real.
            list.push_back({{"address", hex(static_cast<unsigned>(std::clamp<std::int64_t>(where, 0, 0xFFFF)), 4)},
                            {"instruction", ""},
                            {"presentationHint", "invalid"}});
        };
        for (std::int64_t i = 0; i < padding && static_cast<std::int64_t>(list.size()) < count; ++i) invalid(0);
        while (static_cast<std::int64_t>(list.size()) < count) {
            // Past the end each round adds an invalid row, so the list still reaches `count` and
            // the loop ends, even if instructions were left to skip.
            if (at > 0xFFFF) {
                invalid(at);
                continue;
            }
            std::uint8_t length = 1;
            json j = instruction(static_cast<std::uint16_t>(at), length);
            at += length;
            // Skipping forward has to decode each instruction, since its length is what leads to
            // the next one.
            if (skip > 0) {
                --skip;
                continue;
            }
            list.push_back(std::move(j));
        }
        body["instructions"] = list;
    }

    // A name as the client shows it (a register, a symbol, @ADDR, an
    // address) as the bytes it stands for; nothing with the reason.
    std::optional<std::pair<std::uint16_t, std::uint16_t>> data_place(const json& args, std::string& why) const {
        std::string name = args.at("name").get<std::string>();
        std::int64_t count = args.value("bytes", std::int64_t{1});
        if (count < 1 || count > 0x10000) {
            why = "bytes goes from 1 to 65536";
            return std::nullopt;
        }
        auto span = [&](std::int64_t first) -> std::optional<std::pair<std::uint16_t, std::uint16_t>> {
            // Refused and not shortened, unlike a memory read: a range cut at the end would watch
            // less than the client asked for. Four bytes at 0x2000 give 0x2000 to 0x2003.
            if (first + count - 1 > 0xFFFF) {
                why = "the range lies outside the address space";
                return std::nullopt;
            }
            return std::make_pair(static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(first + count - 1));
        };
        // With a scope given, the name is one of its rows, and the row's own bytes are the answer
        // whatever "bytes" says. Without a scope, the name is read as a register, an address or a
        // symbol.
        if (args.contains("variablesReference") && args["variablesReference"].is_number_integer()) {
            int ref = args["variablesReference"].get<int>();
            for (const Variable& v : scope_variables(ref)) {
                if (v.name != name) continue;
                if (!v.bytes) {
                    why = name + " is not in the address space";
                    return std::nullopt;
                }
                return v.bytes;
            }
            why = "no variable " + name + " here";
            return std::nullopt;
        }
        std::string text = name;
        while (!text.empty() && text.front() == ' ') text.erase(0, 1);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        std::string upper = text;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (upper == "A") return span(0);
        if (upper == "B") return span(1);
        if (upper == "SP" || upper == "ST" || upper == "PC") {
            why = upper + " is a register of the processor, not a byte of the address space";
            return std::nullopt;
        }
        if (upper.size() >= 2 && (upper[0] == 'R' || upper[0] == 'P') &&
            upper.find_first_not_of("0123456789", 1) == std::string::npos && upper.size() <= 4) {
            unsigned n = static_cast<unsigned>(std::stoul(upper.substr(1)));
            // R and P numbers map straight to addresses: R200 is 0x00C8 and P5 is 0x0105. A larger
            // number, such as P300, is tried as a symbol below.
            if (n < 256) return span(upper[0] == 'R' ? n : 0x100 + n);
        }
        if (!text.empty() && text.front() == '@') text.erase(0, 1);
        std::uint16_t address = 0;
        std::string note;
        // Symbols are looked up from the module the PC is in, so a name local to that module can
        // be found; without debug information no module is passed.
        if (!names->resolve(text, names->index() ? names->index()->module_at(debugger->machine().cpu.pc)
                                                 : std::optional<std::uint32_t>(),
                            address, note, why)) {
            return std::nullopt;
        }
        return span(address);
    }

    // A place that cannot be watched is a normal answer and not a failure: dataId is null and the
    // description says why.
    void data_breakpoint_info(const json& args, json& body) {
        need_program();
        std::string why;
        auto place = data_place(args, why);
        if (!place) {
            body["dataId"] = nullptr;
            body["description"] = why;
            return;
        }
        std::string name = names->address_name(place->first);
        body["dataId"] = range_id(place->first, place->second);
        body["description"] = args.at("name").get<std::string>() + " (" + range_id(place->first, place->second) +
                              (name.empty() || name == args["name"] ? "" : ", " + name) + ")";
        body["accessTypes"] = json::array({"write", "read", "readWrite"});
        // The id is the address range in text and refers to nothing held by this session, so the
        // client can keep it and send it again later.
        body["canPersist"] = true;
    }

    // Replaces all the client's data breakpoints. Each entry is checked in full before a
    // watchpoint is made, and a refused one still takes its place in the answer. The ids kept here
    // also decide what the Watched scope lists.
    void set_data_breakpoints(const json& args, json& body) {
        Debugger& engine = need_program();
        drop(data_breakpoints);
        json list = json::array();
        for (const json& requested : args.at("breakpoints")) {
            std::string id_text = requested.at("dataId").get<std::string>();
            std::string access = requested.value("accessType", std::string("write"));
            auto range = parse_range_id(id_text);
            if (!range) {
                list.push_back({{"verified", false}, {"message", "no data breakpoint is known as " + id_text}});
                continue;
            }
            if (access != "write" && access != "read" && access != "readWrite") {
                list.push_back({{"verified", false}, {"message", "the access type is write, read or readWrite"}});
                continue;
            }
            if (requested.value("hitCondition", std::string()).find_first_not_of(" \t") != std::string::npos) {
                list.push_back({{"verified", false}, {"message", "a data breakpoint takes no hit count"}});
                continue;
            }
            // A condition is looked at after the instruction that wrote or read.
            std::string condition_text;
            Condition condition;
            json refusal;
            if (!requested_condition(requested, condition, condition_text, refusal)) {
                list.push_back(std::move(refusal));
                continue;
            }
            WatchKind kind = access == "write" ? WatchKind::write : access == "read" ? WatchKind::read
                                                                                      : WatchKind::access;
            int id = engine.add_watchpoint(range->first, range->second, kind);
            if (condition) engine.set_condition(id, std::move(condition), condition_text);
            data_breakpoints.push_back(id);
            list.push_back({{"id", id}, {"verified", true}, {"description", range_id(range->first, range->second)}});
        }
        body["breakpoints"] = list;
    }

    // Just stops the running; dispatch sets `finished` once the response has gone out.
    void disconnect(const json&, json&) { running = false; }
    // Ends the debugging but not the connection: `finished` stays unset, so the client can still
    // send its disconnect and get an answer.
    void terminate(const json&, json&) {
        running = false;
        follow("terminated");
    }
};

DapAdapter::DapAdapter(Sink out, Sink err) : state_(std::make_unique<State>()) {
    state_->out = std::move(out);
    state_->err = std::move(err);
}
DapAdapter::~DapAdapter() = default;

// Takes bytes in pieces of any size, since a message may be split or several may come together.
// Complete messages are handled before this returns, and their answers go to the sink given at
// construction.
void DapAdapter::feed(std::string_view bytes) {
    if (state_->finished) return;
    state_->input.append(bytes);
    state_->parse();
}

void DapAdapter::end_of_input() {
    // Text left in the buffer is the start of a message that will not be completed. Nothing is
    // said while resyncing, because those bytes belong to input already complained about.
    if (!state_->finished && !state_->resyncing &&
        state_->input.find_first_not_of(" \t\r\n") != std::string::npos) {
        state_->complain("the input ends inside a message");
    }
    state_->input.clear();
    // With no more input a pause could not arrive, so a continued program is not run any further.
    state_->running = false;
}

bool DapAdapter::running() const { return state_->running && !state_->finished; }
// Does nothing when the program is stopped or the session is finished, so the owner may call it in
// its loop without testing first.
void DapAdapter::run_slice() {
    if (running()) state_->slice();
}
bool DapAdapter::done() const { return state_->finished; }
// 2 if any input could not be read as a request, otherwise 0. A refused request or the program's
// own exit code does not change it.
int DapAdapter::exit_code() const { return state_->bad_input ? 2 : 0; }
void DapAdapter::set_slice_cycles(std::uint64_t cycles) { state_->slice_cycles = cycles; }
void DapAdapter::set_step_cycles(std::uint64_t cycles) { state_->step_cycles = cycles; }

}  // namespace tms7::dbg
