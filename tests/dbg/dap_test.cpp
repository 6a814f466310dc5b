// tms7dbg --dap: the adapter driven in memory over a program built by the
// real assembler and linker with debug information, and the tool run on a
// stream of messages.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "dbg/dap.h"
#include "support/link_support.h"

namespace tms7 {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using dbg::DapAdapter;

const char* const SOURCE =
    "* main.zsx: calls ADD3 three times, then idles for ever\n"
    "        NAME    MAIN\n"
    "        ORG     0F000H\n"
    "START   MOV     %60H,B\n"
    "        LDSP\n"
    "        CLR     A\n"
    "        CALL    @ADD3\n"
    "        CALL    @ADD3\n"
    "\n"
    "        CALL    @ADD3\n"
    "        DINT\n"
    "        IDLE\n"
    "ADD3    ADD     %3,A\n"
    "        RETS\n"
    "        ORG     0FFFEH\n"
    "        DATA    START\n"
    "        END     START\n";

std::string frame(const json& message) {
    std::string text = message.dump();
    return "Content-Length: " + std::to_string(text.size()) + "\r\n\r\n" + text;
}

// The program built in a fresh folder, and an adapter whose messages are
// read back as JSON.
struct Client {
    fs::path dir = testing::test_directory();
    std::string out, err;
    DapAdapter adapter{[this](std::string_view t) { out += t; }, [this](std::string_view t) { err += t; }};
    int seq = 0;

    Client() {
        testing::write_file(dir / "main.zsx", SOURCE);
        EXPECT_EQ(testing::run_tool(TMS7_ASM_PATH, dir, "--debug-info main,main").exit_code, 0);
        EXPECT_EQ(testing::run_tool(TMS7_LINK_PATH, dir, "--debug-info main.r12 -o prog.hex").exit_code, 0);
        adapter.set_slice_cycles(5);
    }
    // The messages sent since the last call, each checked for its frame.
    std::vector<json> messages() {
        std::vector<json> list;
        std::size_t at = 0;
        while (at < out.size()) {
            std::size_t end = out.find("\r\n\r\n", at);
            EXPECT_NE(end, std::string::npos);
            EXPECT_EQ(out.compare(at, 16, "Content-Length: "), 0);
            std::size_t length = std::stoul(out.substr(at + 16, end - at - 16));
            list.push_back(json::parse(out.substr(end + 4, length)));
            at = end + 4 + length;
        }
        out.clear();
        return list;
    }
    // Sends a request (its bytes in `pieces` parts) and runs what it starts to
    // its stop; the messages that came back.
    std::vector<json> send(const std::string& command, json args = json::object(), std::size_t pieces = 1) {
        std::string text = frame({{"seq", ++seq}, {"type", "request"}, {"command", command}, {"arguments", args}});
        std::size_t step = (text.size() + pieces - 1) / pieces;
        for (std::size_t at = 0; at < text.size(); at += step) adapter.feed(text.substr(at, step));
        for (int i = 0; adapter.running() && i < 100000; ++i) adapter.run_slice();
        EXPECT_FALSE(adapter.running());
        return messages();
    }
    json response(const std::vector<json>& list) {
        for (const json& m : list) {
            if (m["type"] == "response") return m;
        }
        ADD_FAILURE() << "no response";
        return json::object();
    }
    json event(const std::vector<json>& list, const std::string& name) {
        for (const json& m : list) {
            if (m["type"] == "event" && m["event"] == name) return m["body"];
        }
        ADD_FAILURE() << "no " << name << " event";
        return json::object();
    }
    json launch(bool stop_on_entry) {
        auto init = send("initialize", {{"adapterID", "tms7"}});
        EXPECT_TRUE(response(init)["body"]["supportsStepBack"]);
        auto launched = send("launch", {{"program", (dir / "prog.hex").string()}, {"stopOnEntry", stop_on_entry}});
        EXPECT_TRUE(response(launched)["success"]);
        EXPECT_EQ(launched.back()["event"], "initialized");
        return json::object();
    }
    std::string reg(const std::string& name) {
        const json reply = response(send("variables", {{"variablesReference", 1}}));
        for (const json& v : reply["body"]["variables"]) {
            if (v["name"] == name) return v["value"];
        }
        return "";
    }
};

TEST(DapAdapter, BreakpointStackVariablesStepsAndTheEnd) {
    Client c;
    c.launch(false);
    // Line 9 is blank: the breakpoint moves to line 10. An unknown file is unverified.
    json set = c.response(c.send("setBreakpoints", {{"source", {{"path", (c.dir / "main.zsx").string()}}},
                                                     {"breakpoints", {{{"line", 9}}, {{"line", 13}}}}}));
    ASSERT_TRUE(set["success"]);
    EXPECT_TRUE(set["body"]["breakpoints"][0]["verified"]);
    EXPECT_EQ(set["body"]["breakpoints"][0]["line"], 10);
    EXPECT_EQ(set["body"]["breakpoints"][1]["line"], 13);
    json unknown = c.response(c.send("setBreakpoints", {{"source", {{"path", "/nowhere/other.zsx"}}},
                                                         {"breakpoints", {{{"line", 3}}}}}));
    EXPECT_FALSE(unknown["body"]["breakpoints"][0]["verified"]);
    EXPECT_TRUE(unknown["body"]["breakpoints"][0].contains("message"));

    // configurationDone runs the program: the first stop is in ADD3, called from line 7.
    auto run = c.send("configurationDone");
    EXPECT_EQ(c.event(run, "stopped")["reason"], "breakpoint");
    json stack = c.response(c.send("stackTrace", {{"threadId", 1}}))["body"]["stackFrames"];
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_EQ(stack[0]["name"], "ADD3");
    EXPECT_EQ(stack[0]["line"], 13);
    EXPECT_EQ(stack[1]["line"], 7);  // the line of the call
    EXPECT_EQ(fs::path(stack[0]["source"]["path"].get<std::string>()).filename(), "main.zsx");
    EXPECT_EQ(c.reg("A"), "0x00");
    EXPECT_EQ(c.reg("PC"), "0xF00F");

    // next runs the line (A = 3); stepBack undoes it.
    EXPECT_EQ(c.event(c.send("next", {{"threadId", 1}}), "stopped")["reason"], "step");
    EXPECT_EQ(c.reg("A"), "0x03");
    EXPECT_EQ(c.event(c.send("stepBack", {{"threadId", 1}}), "stopped")["reason"], "step");
    EXPECT_EQ(c.reg("A"), "0x00");
    EXPECT_EQ(c.response(c.send("evaluate", {{"expression", "ADD3"}}))["body"]["result"], "0xF00F");
    EXPECT_EQ(c.response(c.send("evaluate", {{"expression", "pc"}}))["body"]["result"], "0xF00F");
    // Arguments of the wrong kind or out of range get error responses.
    EXPECT_FALSE(c.response(c.send("evaluate", {{"expression", "NOSUCH"}}))["success"]);
    EXPECT_FALSE(c.response(c.send("evaluate", {{"expression", 5}}))["success"]);
    EXPECT_FALSE(c.response(c.send("variables", json::object()))["success"]);
    EXPECT_FALSE(c.response(c.send("readMemory", {{"memoryReference", "START"}, {"count", 1},
                                                  {"offset", 0x7FFFFFFFFFFFFFFF}}))["success"]);
    EXPECT_FALSE(c.response(c.send("setInstructionBreakpoints",
                                   {{"breakpoints", {{{"instructionReference", "START"}, {"offset", -0x7FFFFFFFFFFFFFFF}}}}}))
                     ["body"]["breakpoints"][0]["verified"]);
    // MOV %60H,B (52 60), LDSP (0D), CLR A (B5).
    EXPECT_EQ(c.response(c.send("readMemory", {{"memoryReference", "START"}, {"count", 4}}))["body"]["data"], "UmANtQ==");

    // Without breakpoints the program runs to its IDLE and ends.
    c.send("setBreakpoints", {{"source", {{"path", (c.dir / "main.zsx").string()}}}, {"breakpoints", json::array()}});
    auto end = c.send("continue", {{"threadId", 1}});
    EXPECT_EQ(c.event(end, "exited")["exitCode"], 0);
    c.event(end, "terminated");
    c.send("disconnect");
    EXPECT_TRUE(c.adapter.done());
    EXPECT_EQ(c.adapter.exit_code(), 0);
    EXPECT_EQ(c.err, "");
}

TEST(DapAdapter, EntryFunctionAndInstructionBreakpointsPauseAndReverseContinue) {
    Client c;
    c.launch(true);
    EXPECT_EQ(c.event(c.send("configurationDone"), "stopped")["reason"], "entry");
    EXPECT_EQ(c.reg("PC"), "0xF000");
    json fn = c.response(c.send("setFunctionBreakpoints", {{"breakpoints", {{{"name", "ADD3"}}, {{"name", "NONE"}}}}}));
    EXPECT_TRUE(fn["body"]["breakpoints"][0]["verified"]);
    EXPECT_FALSE(fn["body"]["breakpoints"][1]["verified"]);
    EXPECT_EQ(c.event(c.send("continue"), "stopped")["reason"], "function breakpoint");
    EXPECT_EQ(c.event(c.send("stepOut"), "stopped")["reason"], "step");
    EXPECT_EQ(c.reg("PC"), "0xF007");
    c.send("setFunctionBreakpoints", {{"breakpoints", json::array()}});
    c.send("setInstructionBreakpoints", {{"breakpoints", {{{"instructionReference", "0xF00D"}}}}});
    EXPECT_EQ(c.event(c.send("continue"), "stopped")["reason"], "instruction breakpoint");
    // Back to where the function breakpoint stood is the oldest moment: the run goes back to reset.
    c.send("setInstructionBreakpoints", {{"breakpoints", json::array()}});
    c.event(c.send("reverseContinue"), "stopped");
    EXPECT_EQ(c.reg("PC"), "0xF000");

    // A pause between two slices of a continue stops it.
    std::string text = frame({{"seq", 90}, {"type", "request"}, {"command", "continue"}, {"arguments", json::object()}});
    c.adapter.feed(text);
    ASSERT_TRUE(c.adapter.running());
    c.adapter.run_slice();
    c.adapter.feed(frame({{"seq", 91}, {"type", "request"}, {"command", "pause"}, {"arguments", json::object()}}));
    EXPECT_FALSE(c.adapter.running());
    EXPECT_EQ(c.event(c.messages(), "stopped")["reason"], "pause");
}

// ADD3 (F00F) is reached three times, A being 0, 3 and 6 there.
TEST(DapAdapter, ConditionsDataBreakpointsMemoryAndDisassembly) {
    Client c;
    c.launch(true);
    json caps = c.response(c.send("initialize", {{"adapterID", "tms7"}}))["body"];
    for (const char* cap : {"supportsConditionalBreakpoints", "supportsHitConditionalBreakpoints",
                            "supportsDataBreakpoints", "supportsWriteMemoryRequest", "supportsDisassembleRequest",
                            "supportsSetVariable"}) {
        EXPECT_TRUE(caps[cap]) << cap;
    }
    c.send("configurationDone");
    // A condition and a hit count; bad ones are unverified with a message.
    json fn = c.response(c.send("setFunctionBreakpoints",
                                {{"breakpoints", {{{"name", "ADD3"}, {"condition", "A == 6"}},
                                                  {{"name", "ADD3"}, {"condition", "NOSUCH > 1"}},
                                                  {{"name", "ADD3"}, {"hitCondition", "% x"}}}}}))["body"];
    EXPECT_TRUE(fn["breakpoints"][0]["verified"]);
    EXPECT_FALSE(fn["breakpoints"][1]["verified"]);
    EXPECT_FALSE(fn["breakpoints"][2]["verified"]);
    EXPECT_EQ(c.event(c.send("continue"), "stopped")["reason"], "function breakpoint");
    EXPECT_EQ(c.reg("A"), "0x06");
    c.send("reverseContinue");  // conditions hold going back too: to reset, as A is 6 only once
    EXPECT_EQ(c.reg("PC"), "0xF000");
    c.send("setFunctionBreakpoints", {{"breakpoints", {{{"name", "ADD3"}, {"hitCondition", "2"}}}}});
    c.send("continue");
    EXPECT_EQ(c.reg("A"), "0x03");
    c.send("setFunctionBreakpoints", {{"breakpoints", json::array()}});

    // A data breakpoint on A: the stop after the ADD that wrote it.
    json info = c.response(c.send("dataBreakpointInfo", {{"name", "A"}}))["body"];
    EXPECT_EQ(info["dataId"], "0x0000");
    json set = c.response(c.send("setDataBreakpoints", {{"breakpoints", {{{"dataId", info["dataId"]}}}}}))["body"];
    ASSERT_TRUE(set["breakpoints"][0]["verified"]);
    json stop = c.event(c.send("continue"), "stopped");
    EXPECT_EQ(stop["reason"], "data breakpoint");
    EXPECT_EQ(stop["hitBreakpointIds"][0], set["breakpoints"][0]["id"]);
    EXPECT_EQ(c.reg("A"), "0x06");
    EXPECT_EQ(c.reg("PC"), "0xF011");
    c.send("setDataBreakpoints", {{"breakpoints", json::array()}});

    // Memory written, read back, and undone by going back before the write.
    json wrote = c.response(c.send("writeMemory", {{"memoryReference", "0x0040"}, {"data", "q80="}}));
    ASSERT_TRUE(wrote["success"]) << wrote;
    EXPECT_EQ(wrote["body"]["bytesWritten"], 2);
    EXPECT_EQ(c.response(c.send("readMemory", {{"memoryReference", "0x003F"}, {"count", 3}}))["body"]["data"], "AKvN");
    c.send("stepBack");
    EXPECT_EQ(c.response(c.send("readMemory", {{"memoryReference", "0x0040"}, {"count", 2}}))["body"]["data"], "AAA=");

    // Around ADD3: two instructions before it, itself with its symbol and line.
    json dis = c.response(c.send("disassemble", {{"memoryReference", "ADD3"}, {"instructionOffset", -2},
                                                 {"instructionCount", 4}}))["body"]["instructions"];
    ASSERT_EQ(dis.size(), 4u);
    EXPECT_EQ(dis[0]["address"], "0xF00D");  // DINT
    EXPECT_EQ(dis[1]["address"], "0xF00E");  // IDLE
    EXPECT_EQ(dis[2]["symbol"], "ADD3");
    EXPECT_EQ(dis[2]["instructionBytes"], "28 03");
    EXPECT_EQ(dis[2]["line"], 13);
    EXPECT_EQ(dis[3]["address"], "0xF011");
    json start = c.response(c.send("disassemble", {{"memoryReference", "0x0001"}, {"instructionOffset", -3},
                                                   {"instructionCount", 4}}))["body"]["instructions"];
    ASSERT_EQ(start.size(), 4u);
    EXPECT_EQ(start[0]["presentationHint"], "invalid");  // before 0000
    EXPECT_EQ(start[2]["address"], "0x0000");
    EXPECT_EQ(start[3]["address"], "0x0001");

    // Watch and REPL evaluation; setVariable through set.
    EXPECT_EQ(c.response(c.send("evaluate", {{"expression", "A+1"}, {"context", "watch"}}))["body"]["result"], "0x04");
    EXPECT_EQ(c.response(c.send("evaluate", {{"expression", "A == 3"}, {"context", "hover"}}))["body"]["result"],
              "true");
    std::string said =
        c.response(c.send("evaluate", {{"expression", "print/x A"}, {"context", "repl"}}))["body"]["result"];
    EXPECT_EQ(said, "03H");
    auto stepped = c.send("evaluate", {{"expression", "stepi"}, {"context", "repl"}});
    EXPECT_EQ(c.event(stepped, "stopped")["reason"], "step");
    json changed = c.response(c.send("setVariable", {{"variablesReference", 1}, {"name", "B"}, {"value", "0x42"}}));
    EXPECT_EQ(changed["body"]["value"], "0x42");
    EXPECT_EQ(c.reg("B"), "0x42");
    c.send("setVariable", {{"variablesReference", 2}, {"name", "C"}, {"value", "1"}});
    EXPECT_EQ(std::stoul(c.reg("ST"), nullptr, 16) & 0x80, 0x80u);
    json scopes = c.response(c.send("scopes", {{"frameId", 0}}))["body"]["scopes"];
    ASSERT_EQ(scopes.size(), 5u);
    json stack = c.response(c.send("variables", {{"variablesReference", scopes[4]["variablesReference"]}}))["body"];
    EXPECT_EQ(stack["variables"][2]["name"].get<std::string>().substr(0, 2), "SP");
}

// A data breakpoint's condition is looked at after the instruction that
// wrote or read, both ways: ADD3 takes A from 0 to 3, 6 and 9.
TEST(DapAdapter, DataBreakpointsWithAConditionStopOnlyWhereItHolds) {
    struct Case {
        const char* access;
        const char* condition;
        const char* a;  // A at the stop after F00F's ADD
    };
    for (const Case& k : {Case{"write", "A == 9", "0x09"}, Case{"readWrite", "A == 6", "0x06"},
                          Case{"read", "A > 2", "0x03"}}) {
        SCOPED_TRACE(k.condition);
        Client c;
        c.launch(true);
        c.send("configurationDone");
        json set = c.response(c.send("setDataBreakpoints",
                                     {{"breakpoints", {{{"dataId", "0x0000"}, {"accessType", k.access},
                                                        {"condition", k.condition}}}}}))["body"];
        ASSERT_TRUE(set["breakpoints"][0]["verified"]) << set;
        json stop = c.event(c.send("continue"), "stopped");
        EXPECT_EQ(stop["reason"], "data breakpoint");
        EXPECT_EQ(c.reg("A"), k.a);
        EXPECT_EQ(c.reg("PC"), "0xF011");
        std::string listed =
            c.response(c.send("evaluate", {{"expression", "info breakpoints"}, {"context", "repl"}}))["body"]["result"];
        EXPECT_NE(listed.find("stop only if " + std::string(k.condition)), std::string::npos) << listed;
        // No earlier write or read of A has it hold: back to reset.
        c.send("reverseContinue");
        EXPECT_EQ(c.reg("PC"), "0xF000");
        EXPECT_EQ(c.err, "");
    }
    // The REPL lists a breakpoint's hit count as the command line does.
    Client c;
    c.launch(true);
    c.send("configurationDone");
    c.send("setFunctionBreakpoints", {{"breakpoints", {{{"name", "ADD3"}, {"hitCondition", "% 2"}}}}});
    std::string listed =
        c.response(c.send("evaluate", {{"expression", "info breakpoints"}, {"context", "repl"}}))["body"]["result"];
    EXPECT_NE(listed.find("        stop only at hits % 2"), std::string::npos) << listed;
}

// Each bad request gets an error response or an unverified breakpoint with
// the reason, and the adapter goes on.
TEST(DapAdapter, BadMemoryDataAndVariableRequests) {
    Client c;
    c.launch(true);
    c.send("configurationDone");
    const std::vector<std::pair<std::string, json>> failing = {
        {"writeMemory", {{"memoryReference", "0x2000"}, {"data", "q80"}}},     // not whole groups
        {"writeMemory", {{"memoryReference", "0x2000"}, {"data", "q=8="}}},    // padding too early
        {"writeMemory", {{"memoryReference", "0x2000"}, {"data", "a*=="}}},    // not a digit
        {"writeMemory", {{"memoryReference", "0xFFFF"}, {"data", "q80="}}},    // runs past FFFF
        {"writeMemory", {{"memoryReference", "0x2000"}, {"offset", -0x2001}, {"data", "qw=="}}},
        {"writeMemory", {{"memoryReference", "NOSUCH"}, {"data", "qw=="}}},
        {"readMemory", {{"memoryReference", "0x2000"}, {"offset", 0x10000}, {"count", 1}}},
        {"disassemble", {{"memoryReference", "0x2000"}, {"instructionCount", 100000}}},
        {"disassemble", {{"memoryReference", "0x2000"}, {"offset", -0x3000}, {"instructionCount", 1}}},
        {"variables", {{"variablesReference", 99}}},
        {"setVariable", {{"variablesReference", 99}, {"name", "A"}, {"value", "1"}}},
        {"setVariable", {{"variablesReference", 1}, {"name", "Q"}, {"value", "1"}}},
        {"setVariable", {{"variablesReference", 1}, {"name", "A"}, {"value", "300"}}},
        {"setVariable", {{"variablesReference", 2}, {"name", "Z"}, {"value", "2"}}},
        {"evaluate", {{"expression", "A == NOSUCH"}, {"context", "watch"}}},
    };
    for (const auto& [command, args] : failing) {
        json reply = c.response(c.send(command, args));
        EXPECT_FALSE(reply["success"]) << command << " " << args;
        EXPECT_TRUE(reply.contains("message")) << command << " " << args;
    }
    // A partial write stops at FFFF.
    json partial = c.response(c.send("writeMemory", {{"memoryReference", "0xFFFF"}, {"data", "q80="}, {"allowPartial", true}}));
    EXPECT_EQ(partial["body"]["bytesWritten"], 1);
    // An unknown name has no data id; an id not given out is unverified.
    for (const json& args : {json{{"name", "NOSUCH"}}, json{{"name", "PC"}}, json{{"name", "0xFFFF"}, {"bytes", 2}},
                             json{{"name", "Q"}, {"variablesReference", 1}}}) {
        json info = c.response(c.send("dataBreakpointInfo", args));
        EXPECT_TRUE(info["success"]) << args;
        EXPECT_TRUE(info["body"]["dataId"].is_null()) << args;
        EXPECT_FALSE(info["body"]["description"].get<std::string>().empty()) << args;
    }
    json set = c.response(c.send("setDataBreakpoints",
                                 {{"breakpoints", {{{"dataId", "ADD3"}}, {{"dataId", "0x0010-0x0001"}},
                                                   {{"dataId", "0x0010"}, {"accessType", "execute"}},
                                                   {{"dataId", "0x0010"}, {"condition", "A == NOSUCH"}},
                                                   {{"dataId", "0x0010"}, {"hitCondition", "2"}}}}}))["body"];
    for (const json& b : set["breakpoints"]) {
        EXPECT_FALSE(b["verified"]) << b;
        EXPECT_TRUE(b.contains("message")) << b;
    }
    EXPECT_TRUE(c.adapter.running() == false);
    EXPECT_EQ(c.err, "");
}

TEST(DapAdapter, FramingAndBadInput) {
    Client c;
    // A request cut in many pieces is read whole; two in one piece both.
    auto init = c.send("initialize", json::object(), 7);
    EXPECT_TRUE(c.response(init)["success"]);
    c.adapter.feed(frame({{"seq", 5}, {"type", "request"}, {"command", "threads"}}) +
                   frame({{"seq", 6}, {"type", "request"}, {"command", "nosuch"}}));
    auto both = c.messages();
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0]["body"]["threads"].size(), 1u);
    EXPECT_FALSE(both[1]["success"]);
    EXPECT_EQ(both[1]["request_seq"], 6);
    EXPECT_NE(both[1]["message"].get<std::string>().find("nosuch"), std::string::npos);
    // Requests that need a program, before one is launched.
    EXPECT_FALSE(c.response(c.send("stackTrace"))["success"]);
    EXPECT_FALSE(c.response(c.send("launch", {{"program", (c.dir / "missing.hex").string()}}))["success"]);

    // Each bad message is reported and the next one still answered.
    const std::vector<std::string> bad = {
        "Content-Length: 5\r\n\r\n{bad}",
        "Content-Length: x\r\n\r\n{}",
        "Content-Length: 99999999999999999999\r\n\r\n",
        "no header at all\r\n\r\n",
        "Content-Length: 2\r\n\r\n[]",
        "Content-Length: 12\r\n\r\n{\"seq\":1}   ",
        frame({{"type", 1}, {"command", "threads"}, {"seq", 1}}),
        frame({{"type", "request"}, {"command", "threads"}, {"seq", "x"}}),
        frame({{"type", "request"}, {"command", 5}, {"seq", 1}}),
    };
    for (const std::string& text : bad) {
        c.err.clear();
        c.adapter.feed(text);
        c.adapter.feed(frame({{"seq", 7}, {"type", "request"}, {"command", "threads"}}));
        auto answers = c.messages();
        EXPECT_NE(c.err, "") << text;
        ASSERT_EQ(answers.size(), 1u) << text;
        EXPECT_EQ(answers[0]["command"], "threads") << text;
    }
    EXPECT_EQ(c.adapter.exit_code(), 2);

    // The input ending inside a message.
    Client cut;
    cut.adapter.feed("Content-Length: 50\r\n\r\n{\"seq\":");
    cut.adapter.end_of_input();
    EXPECT_NE(cut.err, "");
    EXPECT_EQ(cut.adapter.exit_code(), 2);
}

TEST(DapAdapter, ToolSpeaksOverItsStandardStreams) {
    Client c;
    std::string input = frame({{"seq", 1}, {"type", "request"}, {"command", "initialize"}}) +
                        frame({{"seq", 2}, {"type", "request"}, {"command", "disconnect"}});
    testing::write_file(c.dir / "in.txt", input);
    testing::ToolRun run = testing::run_tool(TMS7_DBG_PATH, c.dir, "--dap < in.txt");
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_NE(run.out.find("\"command\":\"disconnect\""), std::string::npos) << run.out;
    testing::write_file(c.dir / "cut.txt", "Content-Length: 10\r\n\r\n{");
    EXPECT_EQ(testing::run_tool(TMS7_DBG_PATH, c.dir, "--dap < cut.txt").exit_code, 2);
    EXPECT_EQ(testing::run_tool(TMS7_DBG_PATH, c.dir, "--dap prog.hex < cut.txt").exit_code, 2);
}

}  // namespace
}  // namespace tms7
