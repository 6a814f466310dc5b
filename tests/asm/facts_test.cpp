// What a run records about its sources for editors (Platform::facts): the
// places of every symbol's definition, declarations and uses, macros,
// includes, blocks and modules, and the body lines of expansion diagnostics.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "facts/source_facts.h"
#include "platform/memory_platform.h"

namespace tms7 {
namespace {

struct FactsRun {
    SourceFacts facts;
    std::map<std::string, std::string> files;
    std::string console;
    std::string errors;
    int exit_code = 0;
};

struct CollectingSink : DiagnosticSink {
    std::vector<AssemblerDiagnostic> received;
    void receive(const AssemblerDiagnostic& d) override { received.push_back(d); }
};

FactsRun run(const std::map<std::string, std::string>& sources, bool with_facts = true,
             const std::string& tail = "MAIN,MAIN,MAIN,X") {
    MemoryPlatform mem;
    mem.files = sources;
    Platform platform = mem.platform(tail);
    platform.options.never_prompt = true;
    FactsRun r;
    if (with_facts) platform.facts = &r.facts;
    r.exit_code = run_assembler(platform);
    r.files = mem.files;
    r.console = mem.console_output;
    r.errors = mem.error_output;
    return r;
}

[[maybe_unused]] FactsRun run(const std::string& main) { return run({{"MAIN.zsx", main}}); }

std::string text_of(const FactPlace& p) {
    if (p.file == FACT_NONE) return "-";
    return std::to_string(p.file) + ":" + std::to_string(p.line) + ":" + std::to_string(p.column) + "+" +
           std::to_string(p.length);
}

std::string text_of(const FactReference& r) {
    return text_of(r.place) + (r.exact ? "" : "?") + (r.in_expansion ? "m" : "");
}

// Everything recorded, one line each, for comparing whole runs.
std::string dump(const SourceFacts& f) {
    std::string out;
    for (const FactFile& file : f.files) {
        out += "file " + file.name + " " + file.path + " " +
               (file.included_from == FACT_NONE ? std::string("-") : std::to_string(file.included_from)) + ":" +
               std::to_string(file.include_line) + "\n";
    }
    for (const FactModule& m : f.modules) {
        out += "module " + m.name + (m.program ? " program " : " module ") + std::to_string(m.file) + ":" +
               std::to_string(m.first_line) + "-" + std::to_string(m.last_line) + "\n";
    }
    for (const FactSymbol& s : f.symbols) {
        out += "symbol " + s.name + " m" + std::to_string(s.module) + " k" + std::to_string(int(s.kind)) + " s" +
               std::to_string(int(s.scope)) + (s.has_value ? " =" + std::to_string(s.value) : std::string(" -")) +
               " [" + s.segment + "] def " + text_of(s.definition) + " decl";
        for (const FactPlace& p : s.declarations) out += " " + text_of(p);
        out += " refs";
        for (const FactReference& r : s.references) out += " " + text_of(r);
        out += "\n";
    }
    for (const FactSetValue& v : f.set_values) {
        out += "set " + std::to_string(v.symbol) + " " + text_of(v.place) + " =" + std::to_string(v.value) + "\n";
    }
    for (const FactMacro& m : f.macros) {
        out += "macro " + std::to_string(m.symbol) + " " + std::to_string(m.file) + ":" +
               std::to_string(m.first_line) + "-" + std::to_string(m.last_line) + " (";
        for (const std::string& p : m.parameters) out += p + " ";
        out += ")";
        for (const std::string& h : m.head) out += " |" + h;
        out += "\n";
    }
    for (const FactInclude& i : f.includes) {
        out += "include " + text_of(i.name) + " " +
               (i.opened == FACT_NONE ? std::string("-") : std::to_string(i.opened)) + "\n";
    }
    for (const FactBlock& b : f.blocks) {
        out += "block " + std::to_string(int(b.kind)) + " " + std::to_string(b.file) + ":" +
               std::to_string(b.first_line) + "-" + std::to_string(b.last_line);
        for (std::uint32_t e : b.else_lines) out += " else " + std::to_string(e);
        out += "\n";
    }
    return out;
}

TEST(Facts, Explore) {
    FactsRun r = run({{"MAIN.zsx",
        " NAME M\n"
        "VALUE EQU 5\n"
        "ARG EQU 6\n"
        "LAB1 EQU 7\n"
        " MACRO #USE\n"
        " MOV %VALUE,A\n"
        " MOV %\\0,A\n"
        " MOV %LAB\\1,A\n"
        " ENDMAC\n"
        " #USE ARG,1\n"
        " MACRO #OUTER\n"
        " #USE \\0,1\n"
        " ENDMAC\n"
        "\t#OUTER\tARG\n"
        "$A.inc\n"
        "CNT SET 1\n"
        " MOV %CNT,A\n"
        "CNT SET CNT+1\n"
        " IF 1\n"
        " IF 0\n"
        " NOP\n"
        " ELSE\n"
        " NOP\n"
        " ENDIF\n"
        " ENDIF\n"
        " RSEG CODE\n"
        " RSEG DATA\n"
        " RSEG CODE\n"
        " END\n"}, {"A.inc", "$B.inc\n NOP\n"}, {"B.inc", "BL NOP\n"}});
    std::cout << dump(r.facts) << r.console;
}

}  // namespace
}  // namespace tms7
