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
#include "dbg/commands.h"
#include "dbg/engine.h"
#include "image/image_files.h"
#include "sim/bus.h"
#include "sim/options.h"
#include "sim/program_names.h"

namespace tms7::dbg {

namespace {

using json = nlohmann::json;

constexpr std::size_t MAX_HEADER = 1024;
constexpr std::size_t MAX_BODY = 16u << 20;
constexpr int THREAD_ID = 1;
constexpr int REGISTERS_REF = 1;
constexpr int FLAGS_REF = 2;

std::string hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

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

// A launch argument given as a string or a number, as text.
std::optional<std::string> text_argument(const json& args, const char* name) {
    auto it = args.find(name);
    if (it == args.end() || it->is_null()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_unsigned()) return std::to_string(it->get<std::uint64_t>());
    return std::nullopt;
}

}  // namespace

struct DapAdapter::State {
    Sink out, err;
    std::string input;
    bool resyncing = false;  // skipping to the next header after a bad one
    bool bad_input = false;
    bool finished = false;
    std::int64_t seq = 1;
    std::uint64_t slice_cycles = 1u << 20;
    std::uint64_t step_cycles = 200'000'000;

    // The launched program.
    std::unique_ptr<Image> image;
    std::unique_ptr<sim::ProgramNames> names;
    std::unique_ptr<ConsoleHost> host;
    std::unique_ptr<Debugger> debugger;
    std::string directory;  // the debug file's folder, for relative sources
    bool stop_on_entry = false;
    bool configured = false, launched = false, running = false, ended = false;
    std::string pending_output;
    std::map<std::string, std::vector<int>> source_breakpoints;
    std::vector<int> function_breakpoints, instruction_breakpoints;

    using Handler = void (State::*)(const json& request, json& body);
    struct Failure {
        std::string message;
    };

    void complain(const std::string& text) {
        bad_input = true;
        err("tms7dbg: " + text + "\n");
    }

    void send(json message) {
        message["seq"] = seq++;
        std::string text = message.dump(-1, ' ', false, json::error_handler_t::replace);
        out("Content-Length: " + std::to_string(text.size()) + "\r\n\r\n" + text);
    }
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
        while (!finished) {
            if (resyncing) {
                std::size_t at = input.find("Content-Length:");
                if (at == std::string::npos) {
                    // Keep a tail that may be the start of the next header.
                    if (input.size() > 14) input.erase(0, input.size() - 14);
                    return;
                }
                input.erase(0, at);
                resyncing = false;
            }
            std::size_t end = input.find("\r\n\r\n");
            if (end == std::string::npos) {
                if (input.size() > MAX_HEADER) {
                    complain("a message header longer than " + std::to_string(MAX_HEADER) + " bytes");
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
                if (ec != std::errc() || ptr != number.data() + number.size() || value > MAX_BODY) {
                    good = false;
                    break;
                }
                length = value;
            }
            if (!good || !length) {
                complain("a message header without a good Content-Length");
                input.erase(0, end + 4);
                resyncing = true;
                continue;
            }
            if (input.size() < end + 4 + *length) return;
            std::string body = input.substr(end + 4, *length);
            input.erase(0, end + 4 + *length);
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
        json body = json::object();
        std::function<void()> after;
        try {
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
        if (command == "disconnect") finished = true;
    }
    std::vector<json> followers;  // events to send after the response
    void follow(const std::string& name, json body = json::object()) {
        followers.push_back({{"type", "event"}, {"event", name}, {"body", std::move(body)}});
    }

    Debugger& need_program() {
        if (!debugger) throw Failure{"no program is launched"};
        return *debugger;
    }

    void initialize(const json&, json& body) {
        body = {{"supportsConfigurationDoneRequest", true},
                {"supportsStepBack", true},
                {"supportsConditionalBreakpoints", false},
                {"supportsFunctionBreakpoints", true},
                {"supportsInstructionBreakpoints", true},
                {"supportsReadMemoryRequest", true},
                {"supportsEvaluateForHovers", true},
                {"supportsTerminateRequest", true}};
    }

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
        good = good && load_program_names(options, *loaded_image, *loaded_names, diagnostics);
        std::string text = format_diagnostics("tms7dbg", diagnostics);
        if (!good) throw Failure{text.empty() ? "cannot load " + *program : text};
        if (!text.empty()) follow("output", {{"category", "console"}, {"output", text}});
        DebugConfig config;
        config.machine.chip = options.chip;
        config.machine.mode = options.mode;
        config.machine.acia = options.acia;
        auto console = std::make_unique<ConsoleHost>();
        console->on_output = [this](std::uint8_t byte) { pending_output += static_cast<char>(byte); };
        auto engine = std::make_unique<Debugger>(*loaded_image, config, *console, loaded_names.get());
        if (!engine->ok()) throw Failure{engine->error()};
        bool by_default = false;
        std::string debug_path = sim::debug_info_path(options, by_default);
        if (std::size_t slash = debug_path.find_last_of('/'); slash != std::string::npos) {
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
            if (const LinkedLine* line = names->index()->line_at(address)) b["line"] = line->line;
        }
        return b;
    }

    void drop(std::vector<int>& ids) {
        for (int id : ids) debugger->remove(id);
        ids.clear();
    }

    void set_breakpoints(const json& args, json& body) {
        Debugger& engine = need_program();
        std::string path = args.at("source").value("path", args.at("source").value("name", ""));
        std::vector<int>& ids = source_breakpoints[path];
        drop(ids);
        json list = json::array();
        const json lines = args.contains("breakpoints") ? args["breakpoints"] : json::array();
        std::string file_name;
        std::uint32_t file = 0;
        std::string error;
        bool found = names->index() && names->index()->find_file(path, file, error);
        if (!found && names->index()) {
            std::string base = std::filesystem::path(path).filename().string();
            found = names->index()->find_file(base, file, error);
        }
        if (found) file_name = names->index()->debug().files[file].name;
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
            int id = engine.add_breakpoint(address);
            ids.push_back(id);
            list.push_back(breakpoint_json(id, address));
        }
        body["breakpoints"] = list;
    }

    void set_function_breakpoints(const json& args, json& body) {
        Debugger& engine = need_program();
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
            int id = engine.add_breakpoint(address);
            function_breakpoints.push_back(id);
            list.push_back(breakpoint_json(id, address));
        }
        body["breakpoints"] = list;
    }

    void set_instruction_breakpoints(const json& args, json& body) {
        Debugger& engine = need_program();
        drop(instruction_breakpoints);
        json list = json::array();
        for (const json& requested : args.at("breakpoints")) {
            std::string reference = requested.at("instructionReference").get<std::string>();
            std::int64_t offset = requested.value("offset", std::int64_t{0});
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
            int id = engine.add_breakpoint(address);
            instruction_breakpoints.push_back(id);
            list.push_back(breakpoint_json(id, address));
        }
        body["breakpoints"] = list;
    }

    void set_exception_breakpoints(const json&, json& body) { body["breakpoints"] = json::array(); }

    void threads(const json&, json& body) {
        body["threads"] = json::array({{{"id", THREAD_ID}, {"name", "TMS7000"}}});
    }

    json source_of(const LinkedLine& line) const {
        const DebugFile& file = names->index()->debug().files[line.file];
        std::filesystem::path path = file.path.empty() ? file.name : file.path;
        if (path.is_relative() && !directory.empty()) path = std::filesystem::path(directory) / path;
        std::error_code ec;
        std::filesystem::path absolute = std::filesystem::absolute(path, ec);
        return {{"name", path.filename().string()}, {"path", (ec ? path : absolute).lexically_normal().string()}};
    }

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

    void stack_trace(const json& args, json& body) {
        Debugger& engine = need_program();
        std::vector<std::uint16_t> pcs{engine.machine().cpu.pc};
        const auto& frames = engine.backtrace();
        for (auto it = frames.rbegin(); it != frames.rend(); ++it) pcs.push_back(it->from);
        std::size_t start = args.value("startFrame", std::size_t{0});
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
        body["scopes"] = json::array({{{"name", "Registers"}, {"variablesReference", REGISTERS_REF}, {"expensive", false}},
                                      {{"name", "Flags"}, {"variablesReference", FLAGS_REF}, {"expensive", false}}});
    }

    static json variable(const std::string& name, const std::string& value) {
        return {{"name", name}, {"value", value}, {"variablesReference", 0}};
    }

    void variables(const json& args, json& body) {
        const sim::Machine& m = need_program().machine();
        int ref = args.at("variablesReference").get<int>();
        json list = json::array();
        if (ref == REGISTERS_REF) {
            list.push_back(variable("A", hex(sim::bus_peek(m, 0), 2)));
            list.push_back(variable("B", hex(sim::bus_peek(m, 1), 2)));
            list.push_back(variable("SP", hex(m.cpu.sp, 2)));
            list.push_back(variable("ST", hex(m.cpu.st, 2)));
            list.push_back(variable("PC", hex(m.cpu.pc, 4)));
        } else if (ref == FLAGS_REF) {
            const char* flags[] = {"C", "N", "Z", "I"};
            for (int i = 0; i < 4; ++i) list.push_back(variable(flags[i], (m.cpu.st >> (7 - i)) & 1 ? "1" : "0"));
        }
        body["variables"] = list;
    }

    // ---- Running ----
    bool owns(const std::vector<int>& ids, int id) const {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }

    // Tells the client how a run ended.
    void report(const StopEvent& e, const char* step_reason = "step") {
        flush_output();
        json stop = {{"threadId", THREAD_ID}, {"allThreadsStopped", true}};
        switch (e.kind) {
        case StopKind::program_stop: {
            ended = true;
            const sim::StopReason r = e.machine_reason;
            int code = r == sim::StopReason::idle || r == sim::StopReason::returned ||
                               r == sim::StopReason::input_exhausted
                           ? 0
                           : 1;
            follow("exited", {{"exitCode", code}});
            follow("terminated");
            return;
        }
        case StopKind::breakpoint:
            stop["reason"] = owns(function_breakpoints, e.id)      ? "function breakpoint"
                             : owns(instruction_breakpoints, e.id) ? "instruction breakpoint"
                                                                   : "breakpoint";
            stop["hitBreakpointIds"] = json::array({e.id});
            break;
        case StopKind::watchpoint: stop["reason"] = "data breakpoint"; break;
        case StopKind::interrupted: stop["reason"] = "pause"; break;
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
        if (!running) return;
        running = false;
        flush_output();
        follow("stopped", {{"reason", "pause"}, {"threadId", THREAD_ID}, {"allThreadsStopped", true}});
    }

    void slice() {
        Debugger& engine = *debugger;
        engine.set_cycle_budget(slice_cycles);
        StopEvent e = engine.cont();
        if (e.kind == StopKind::cycle_limit) {
            // A slice ending on a breakpoint's address: the next one would
            // step off it unseen.
            std::uint16_t pc = engine.machine().cpu.pc;
            for (const Breakpoint& b : engine.breakpoints()) {
                if (b.enabled && b.address == pc && !b.condition) {
                    e.kind = StopKind::breakpoint;
                    e.id = b.id;
                    break;
                }
            }
        }
        if (e.kind == StopKind::cycle_limit) {
            flush_output();
            return;
        }
        running = false;
        report(e);
        for (auto& f : followers) send(std::move(f));
        followers.clear();
    }

    void evaluate(const json& args, json& body) {
        const sim::Machine& m = need_program().machine();
        std::string text = args.at("expression").get<std::string>();
        std::string upper = text;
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
            if (n < m.register_file_size) value = hex(sim::bus_peek(m, static_cast<std::uint16_t>(n)), 2);
        }
        if (!value) {
            std::string error;
            if (!names->index()) throw Failure{"no names are known"};
            auto number = names->index()->resolve(text, names->index()->module_at(m.cpu.pc), error);
            if (!number) throw Failure{error};
            value = hex(*number & 0xFFFF, 4);
            body["memoryReference"] = *value;
        }
        body["result"] = *value;
        body["variablesReference"] = 0;
    }

    void read_memory(const json& args, json& body) {
        const sim::Machine& m = need_program().machine();
        std::string reference = args.at("memoryReference").get<std::string>();
        std::uint16_t address = 0;
        std::string note, why;
        if (!names->resolve(reference, std::nullopt, address, note, why)) throw Failure{why};
        std::int64_t offset = args.value("offset", std::int64_t{0});
        std::int64_t count = args.at("count").get<std::int64_t>();
        std::int64_t start = offset < -0xFFFF || offset > 0xFFFF ? -1 : std::int64_t{address} + offset;
        if (start < 0 || start > 0xFFFF || count < 0) throw Failure{"the range lies outside the address space"};
        count = std::min<std::int64_t>(count, 0x10000 - start);
        std::vector<std::uint8_t> bytes;
        for (std::int64_t i = 0; i < count; ++i) bytes.push_back(sim::bus_peek(m, static_cast<std::uint16_t>(start + i)));
        body["address"] = hex(static_cast<unsigned>(start), 4);
        body["data"] = base64(bytes);
    }

    void disconnect(const json&, json&) { running = false; }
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

void DapAdapter::feed(std::string_view bytes) {
    if (state_->finished) return;
    state_->input.append(bytes);
    state_->parse();
}

void DapAdapter::end_of_input() {
    if (!state_->finished && !state_->resyncing &&
        state_->input.find_first_not_of(" \t\r\n") != std::string::npos) {
        state_->complain("the input ends inside a message");
    }
    state_->input.clear();
    state_->running = false;
}

bool DapAdapter::running() const { return state_->running && !state_->finished; }
void DapAdapter::run_slice() {
    if (running()) state_->slice();
}
bool DapAdapter::done() const { return state_->finished; }
int DapAdapter::exit_code() const { return state_->bad_input ? 2 : 0; }
void DapAdapter::set_slice_cycles(std::uint64_t cycles) { state_->slice_cycles = cycles; }
void DapAdapter::set_step_cycles(std::uint64_t cycles) { state_->step_cycles = cycles; }

}  // namespace tms7::dbg
