/*
 * Builds an assembler project as strings and writes it to disk, noting the positions where a
 * benchmark can type to cause errors. The definitions and macros come first, because they fill the
 * pools of names that later code draws from. Then the routines, publics and externs of all modules
 * are planned, and only after that are the bodies generated. Each module is generated twice, as
 * its own file and as a part of the single source. The choices share one random state, so an added
 * or removed draw shifts the ones after it.
 */
#include "lsp_bench_firmware.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace lsp_bench {
namespace {

// A fixed sequence: the same firmware on every run.
class Random {
public:
    // Advances the state with wrapping 64-bit arithmetic and uses only its upper 31 bits, the low
    // bits of such a generator being the least random. The result lies in 0 to bound - 1; a bound
    // of 0 would divide by zero, so callers must not pass the size of an empty list.
    std::uint32_t next(std::uint32_t bound) {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(state_ >> 33) % bound;
    }
    // Takes one draw whatever the outcome; chance(30) is true for the draws 0 to 29.
    bool chance(std::uint32_t percent) { return next(100) < percent; }

private:
    std::uint64_t state_ = 0x7d5f3a1c9b2e4d6fULL;
};

// Writes n in base 26 with the lowest digit first: 0 gives "A", 25 gives "Z", 26 gives "AB".
// Different numbers give different strings, which keeps names built from one word apart.
std::string letters(std::size_t n) {
    std::string s;
    // The test comes last so that 0 still yields one letter.
    do {
        s += static_cast<char>('A' + n % 26);
        n /= 26;
    } while (n > 0);
    return s;
}

// Text that already fills the width gets one space instead, so two fields never run together; the
// later columns then shift right.
std::string padded(std::string s, std::size_t width) {
    if (s.size() < width) s.resize(width, ' ');
    else s += ' ';
    return s;
}

// One statement: label, operation, operands, comment, in the usual columns.
std::string statement(const std::string& label, const std::string& op, const std::string& operands = "",
                      const std::string& comment = "") {
    std::string line = padded(label, 8) + op;
    // The operand column is filled even when only a comment follows, so the comment still lands in
    // its own column.
    if (!operands.empty() || !comment.empty()) line = padded(line, 16) + operands;
    if (!comment.empty()) line = padded(line, 32) + comment;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    // Exactly one newline per statement: line positions are found by counting newlines.
    return line + "\n";
}

// The code that picks from these word lists uses their lengths as plain numbers (8, 8, 6, 16 and
// 10), so a list that changes length needs its modulus or bound changed too.
const char* const REGISTER_WORDS[] = {"CNT", "PTR", "TMP", "FLG", "IDX", "SUM", "VAL", "LEN"};
const char* const CONSTANT_WORDS[] = {"BAUD", "MASK", "LIM", "DLY", "OFS", "BIT", "MAX", "MIN"};
const char* const PORT_WORDS[] = {"CTL", "DAT", "STA", "DIR", "CFG", "OUT"};
const char* const ROUTINE_WORDS[] = {"INIT", "READ", "SEND", "POLL", "WAIT", "CALC", "SCAN", "LOAD",
                                     "SAVE", "FILL", "COPY", "TEST", "MOVE", "STEP", "SYNC", "TICK"};
const char* const COMMENT_WORDS[] = {"the state", "next byte", "count down", "the flags", "the buffer",
                                     "one more", "the limit", "the port", "clear it", "the mask"};

// The pools that generated statements pick from, filled by definitions() and macro_library().
// macros and macro_kinds run in parallel: the same index gives a macro and the kind of arguments
// it takes.
struct Names {
    std::vector<std::string> registers, constants, ports, macros;
    std::vector<int> macro_kinds;
};

// The plan of one module, complete before any text is made. The prefix starts the names of its
// routines and variables, so that modules do not clash; routines holds more names than the text
// will use up.
struct Module {
    std::string file, name, prefix, title;
    std::vector<std::string> routines, publics, externs;
};

// Holds the state of one run. The name pools and define_edits_ are only ever appended to, so an
// object is meant for a single call of write().
class Writer {
public:
    explicit Writer(std::size_t target) : target_(target) {}

    Firmware write(const std::string& dir) {
        Firmware fw;
        fw.dir = dir;
        std::filesystem::create_directories(dir + "/src");
        std::filesystem::create_directories(dir + "/include");
        std::filesystem::create_directories(dir + "/single");
        // Must run before any module_text(): pick() on a pool that is still empty would divide by
        // zero.
        std::string defs = definitions(), macros = macro_library();
        std::size_t include_lines = count(defs) + count(macros);
        fw.includes = {"include/defs.zsx", "include/macros.zsx"};
        const char* const module_names[][3] = {{"main", "MAIN", "M"},
                                               {"serial", "SERIAL", "S"},
                                               {"timer", "TIMER", "T"},
                                               {"control", "CONTROL", "C"},
                                               {"display", "DISPLAY", "D"}};
        std::vector<Module> modules;
        for (const auto& m : module_names) {
            Module mod;
            mod.file = std::string("src/") + m[0] + ".zsx";
            mod.name = m[1];
            mod.prefix = m[2];
            mod.title = m[0];
            modules.push_back(mod);
        }
        // Each module offers its first routines to the others; every other
        // module uses some of them.
        std::size_t per_module = (target_ > include_lines ? target_ - include_lines : 1000) / modules.size();
        // A routine takes at least 17 lines, so one name per 16 lines is enough. With 3893 lines
        // per module this gives 244 names.
        std::size_t routines = per_module / 16 + 1;  // more than the lines take
        for (Module& m : modules) {
            for (std::size_t i = 0; i < routines; ++i) {
                m.routines.push_back(m.prefix + ROUTINE_WORDS[i % 16] + letters(i / 16));
            }
            for (std::size_t i = 0; i < routines && i < 24; ++i) m.publics.push_back(m.routines[i]);
        }
        // A separate pass, because it reads the publics of every other module, which must all be
        // in place.
        for (Module& m : modules) {
            for (const Module& other : modules) {
                if (&other == &m) continue;
                for (std::size_t i = 0; i < other.publics.size() && i < 8; ++i) {
                    // Steps of 3 from a start set by the module's prefix let modules import
                    // different selections. For "M" (77) and 24 publics the indexes are 5, 8, 11
                    // and so on up to 23, then 2.
                    m.externs.push_back(other.publics[(i * 3 + m.prefix[0]) % other.publics.size()]);
                }
            }
            std::sort(m.externs.begin(), m.externs.end());
            // Some list lengths make the steps meet the same name again, and unique() drops only
            // neighbours, hence the sort before it.
            m.externs.erase(std::unique(m.externs.begin(), m.externs.end()), m.externs.end());
        }
        std::string single = "* firmware.zsx: every module of the generated firmware in one source.\n";
        fw.module_lines = include_lines;
        for (std::size_t k = 0; k < modules.size(); ++k) {
            std::vector<std::size_t> edits;
            // The text made for the single source below uses the same names but later draws, so
            // the bodies of the two versions differ.
            std::string text = module_text(modules[k], per_module, k == 0, true, edits);
            fw.module_lines += count(text);
            write_file(dir + "/" + modules[k].file, text);
            fw.modules.push_back(modules[k].file);
            for (std::size_t line : edits) fw.edit_points.push_back({modules[k].file, line, edit_column_});
            // In one source, DEFINEs and macros last from the first module to the end.
            std::vector<std::size_t> single_edits;
            // Only the first part includes the definitions and macros. Each part gets a fifth of
            // their line count as extra code, which keeps the single source about as long as the
            // whole project.
            std::string part = module_text(modules[k], per_module + include_lines / modules.size(), k == 0, k == 0, single_edits);
            // Counted before the part is appended, so base + line is the line's 0-based position
            // in the joined text. The first part has base 1, for the heading.
            std::size_t base = count(single);
            if (k + 1 < modules.size()) {
                // The last " END" is the closing statement, as nothing follows it; an earlier
                // ENDIF is not hit. Everything from there on, including an operand, gives way to
                // ENDMOD. One line replaces one line, so the edit positions stay right.
                std::size_t end = part.rfind(" END");
                part.replace(end, std::string::npos, " ENDMOD\n");
            }
            single += part;
            for (std::size_t line : single_edits) fw.edit_points.push_back({"single/firmware.zsx", base + line, edit_column_});
        }
        write_file(dir + "/single/firmware.zsx", single);
        fw.single = "single/firmware.zsx";
        fw.single_lines = count(single);
        write_file(dir + "/include/defs.zsx", defs);
        write_file(dir + "/include/macros.zsx", macros);
        for (std::size_t line : define_edits_) fw.edit_points.push_back({"include/defs.zsx", line, define_edit_column_});
        // Column 1 lies inside the label FLAGS, which starts at column 0.
        fw.rename_point = {"include/defs.zsx", rename_line_, 1};
        std::string toml = "# The generated firmware of bench/lsp_bench\ninclude = [\"include\"]\nchip = \"TMS7000\"\nmodules = [";
        for (std::size_t k = 0; k < fw.modules.size(); ++k) toml += (k ? ", \"" : "\"") + fw.modules[k] + "\"";
        toml += "]\n\n[commands]\nassemble = \"make\"\n";
        write_file(dir + "/tms7.toml", toml);
        return fw;
    }

private:
    // For a text still being built, the result is also the 0-based number of the line to be added
    // next.
    static std::size_t count(const std::string& text) {
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    }

    static void write_file(const std::string& path, const std::string& text) {
        std::ofstream out(path, std::ios::binary);
        out << text;
        // Closed before the check, so that an error while flushing the last buffered data is
        // noticed as well.
        out.close();
        if (!out) throw std::runtime_error("cannot write " + path);
    }

    std::string definitions() {
        std::string s = "* defs.zsx: the board of the generated firmware, and the register map\n"
                        "* that every module shares. DEFINE keeps each name for every later module.\n*\n"
                        "* Peripheral file\n";
        for (std::size_t i = 0; i < 48; ++i) {
            std::string name = std::string("P") + PORT_WORDS[i % 6] + letters(i / 6);
            names_.ports.push_back(name);
            s += statement(name, "DEFINE", "P" + std::to_string(4 + i), std::string(COMMENT_WORDS[i % 10]));
        }
        s += "*\n* Register map: A and B are R0 and R1, R2:R3 the table pointer.\n";
        // Taken just before the FLAGS statement is added, so it is that statement's line; nothing
        // may be inserted between the two.
        rename_line_ = count(s);
        s += statement("FLAGS", "DEFINE", "R19", "tested by every routine");
        for (std::size_t i = 0; i < 96; ++i) {
            std::string name = REGISTER_WORDS[i % 8] + letters(i / 8);
            names_.registers.push_back(name);
            s += statement(name, "DEFINE", "R" + std::to_string(20 + i));
        }
        s += "*\n* Constants\n";
        for (std::size_t i = 0; i < 200; ++i) {
            std::string name = CONSTANT_WORDS[i % 8] + letters(i / 8);
            names_.constants.push_back(name);
            std::uint32_t v = random_.next(256);
            char hex[8];
            // The leading 0 makes the number start with a digit even for values such as 0FFH. The
            // longest result is 4 characters and the terminator.
            std::snprintf(hex, sizeof hex, "0%02XH", v);
            s += statement(name, "DEFINE", random_.chance(50) ? std::to_string(v) : std::string(hex),
                           random_.chance(30) ? std::string(COMMENT_WORDS[v % 10]) : std::string());
        }
        s += "*\n* Settings of other boards, kept for reference.\n";
        for (std::size_t i = 0; i < 24; ++i) {
            // Steps of 7 spread the references over the constants: OLDB gets MINA+2. The OLD names
            // go into no pool, so the modules do not refer to them and an edit here stays local.
            std::string value = names_.constants[(i * 7) % names_.constants.size()];
            define_edits_.push_back(count(s));
            // The operand starts at column 16, since DEFINE at column 8 ends before it; 17 is the
            // second letter of the name.
            define_edit_column_ = 17;  // inside the constant's name
            s += statement("OLD" + letters(i), "DEFINE", value + "+" + std::to_string(i + 1));
        }
        return s;
    }

    std::string macro_library() {
        std::string s = "* macros.zsx: the macro library of the generated firmware.\n";
        for (std::size_t i = 0; i < 24; ++i) {
            // The kind fixes both the body and the second argument: kind 3 expects a port, the
            // others a register. plain() relies on this when it writes a call.
            int kind = static_cast<int>(i % 5);
            std::string name = std::string("#") + (kind == 0   ? "SET"
                                                   : kind == 1 ? "ADD"
                                                   : kind == 2 ? "INC"
                                                   : kind == 3 ? "WAIT"
                                                               : "CLIP") +
                               letters(i / 5);
            names_.macros.push_back(name);
            names_.macro_kinds.push_back(kind);
            s += "*\n";
            switch (kind) {
            case 0:
                s += "* " + name + " value,Rn: loads the register.\n" + statement("", "MACRO", name) +
                     statement("", "MOV", "%\\0,\\1");
                break;
            case 1:
                s += "* " + name + " value,Rn: adds the value to the register. Uses A.\n" + statement("", "MACRO", name) +
                     statement("", "MOV", "\\1,A") + statement("", "ADD", "%\\0,A") + statement("", "MOV", "A,\\1");
                break;
            case 2:
                s += "* " + name + " value,Rn: adds 1 to the register, the value to B.\n" + statement("", "MACRO", name) +
                     statement("", "ADD", "%1,\\1") + statement("", "ADC", "%\\0,B");
                break;
            case 3:
                s += "* " + name + " mask,Pn: waits until one of the mask bits is set.\n" + statement("", "MACRO", name) +
                     statement("W\\@", "BTJZP", "%\\0,\\1,W\\<");
                break;
            default:
                s += "* " + name + " value,Rn: loads the value, at most 100.\n" + statement("", "MACRO", name) +
                     statement("", "IF", "\\0>100") + statement("", "MOV", "%100,\\1") + statement("", "ELSE") +
                     statement("", "MOV", "%\\0,\\1") + statement("", "ENDIF");
                break;
            }
            s += statement("", "ENDMAC");
        }
        return s;
    }

    const std::string& pick(const std::vector<std::string>& v) { return v[random_.next(static_cast<std::uint32_t>(v.size()))]; }

    // Returns one random instruction, always exactly one line. Two of the twelve numbers lead to a
    // macro call, making it twice as likely as each other form.
    std::string plain(const Module& m, const std::string& table, const std::vector<std::string>& vars) {
        switch (random_.next(12)) {
        case 0: return statement("", "MOV", pick(names_.registers) + ",A", random_.chance(30) ? COMMENT_WORDS[random_.next(10)] : "");
        case 1: return statement("", "MOV", "%" + pick(names_.constants) + ",B");
        case 2: return statement("", "ADD", pick(names_.registers) + ",A");
        case 3: return statement("", "AND", "%0FH,A", "low digit");
        case 4: return statement("", random_.chance(50) ? "MOVP" : "MOVP",
                                 random_.chance(50) ? "A," + pick(names_.ports) : pick(names_.ports) + ",A");
        case 5:
        case 6: {
            std::size_t k = random_.next(static_cast<std::uint32_t>(names_.macros.size()));
            std::string arg = names_.macro_kinds[k] == 3 ? pick(names_.ports) : pick(names_.registers);
            return statement("", names_.macros[k], pick(names_.constants) + "," + arg);
        }
        case 7: return statement("", "CMP", "%" + pick(names_.constants) + ",A");
        case 8: return statement("", random_.chance(50) ? "INC" : "DEC", pick(names_.registers));
        // A routine without a table gets SWAP here, so no statement names a table that is not
        // written.
        case 9: return table.empty() ? statement("", "SWAP", "A") : statement("", "LDA", "@" + table + "(B)");
        case 10: return statement("", random_.chance(50) ? "LDA" : "STA", "@" + pick(vars));
        default: (void)m; return statement("", "RL", "A");
        }
    }

    // Generates one module of roughly the given number of lines. It appends to edits the 0-based
    // lines, within the returned text, of the MOV statements to type in, and sets edit_column_ to
    // match. The name pools and the module's plan must be ready.
    std::string module_text(const Module& m, std::size_t lines, bool first, bool includes,
                            std::vector<std::size_t>& edits) {
        std::string s = "* " + m.title + ".zsx: the " + m.title + " module of the generated firmware.\n";
        s += statement("", "NAME", m.name);
        if (includes) s += "$defs\n$macros\n";
        for (std::size_t i = 0; i < m.externs.size(); i += 6) {
            std::string list;
            for (std::size_t j = i; j < m.externs.size() && j < i + 6; ++j) list += (j > i ? "," : "") + m.externs[j];
            s += statement("", "EXTERN", list);
        }
        for (std::size_t i = 0; i < m.publics.size(); i += 6) {
            std::string list;
            for (std::size_t j = i; j < m.publics.size() && j < i + 6; ++j) list += (j > i ? "," : "") + m.publics[j];
            s += statement("", "PUBLIC", list);
        }
        std::vector<std::string> vars;
        for (std::size_t i = 0; i < 40; ++i) vars.push_back(m.prefix + "V" + REGISTER_WORDS[i % 8] + letters(i / 8));
        // Tables are collected apart while the routines are written, since each loop pass may add
        // to both; they are appended after the code.
        std::string tables = "*\n* Tables\n" + statement("", "RSEG", "TABLES");
        s += "*\n" + statement("", "RSEG", "CODE");
        if (first) {
            s += "* Start-up: the stack, then the main loop.\n";
            s += statement("RESET", "MOV", "%0C0H,B", "the stack grows upwards") + statement("", "LDSP") +
                 statement("", "EINT");
            s += statement("FOREVER", "CALL", "@" + m.routines[0]) + statement("", "JMP", "FOREVER");
        }
        // Leaves room for what follows the tables, 51 lines in the first module and 44 in the
        // others, and for some of the last routine's overrun. Small sizes are used as they are, to
        // avoid wrapping below zero.
        std::size_t budget = lines > 60 ? lines - 60 : lines;
        for (std::size_t r = 0; r < m.routines.size() && count(s) + count(tables) < budget; ++r) {
            const std::string& name = m.routines[r];
            // An empty string means that the routine has no table; the checks further down depend
            // on it.
            std::string table = random_.chance(60) ? name + "T" : std::string();
            s += "*\n* " + name + ": " + COMMENT_WORDS[random_.next(10)] + ", then " + COMMENT_WORDS[random_.next(10)] +
                 ".\n";
            s += statement(name, "PUSH", "B");
            for (std::uint32_t i = 0, n = 2 + random_.next(3); i < n; ++i) s += plain(m, table, vars);
            // An edit point in the middle third: the register of a MOV, as a typist would touch it.
            std::size_t line = count(s);
            if (line > budget / 3 && line < 2 * budget / 3) {
                edits.push_back(line);
                edit_column_ = 17;
            }
            // Has to follow the recording directly, and its operand has to begin with the
            // register, or the recorded line and column would point elsewhere.
            s += statement("", "MOV", pick(names_.registers) + ",A", "the value");
            s += statement("", random_.chance(50) ? "JNE" : "JZ", name + "1");
            if (!table.empty()) s += statement("", "MOVD", "%" + table + ",R3", "the table");
            s += statement(name + "1", "MOV", pick(names_.registers) + ",A");
            for (std::uint32_t i = 0, n = 2 + random_.next(4); i < n; ++i) s += plain(m, table, vars);
            s += statement("", "DJNZ", pick(names_.registers) + "," + name + "1");
            if (random_.chance(40)) {
                // Drawn once, so that the condition and both branches name the same constant.
                std::string k = pick(names_.constants);
                s += statement("", "IF", k + ">64") + statement("", "ADD", "%" + k + ",A") + statement("", "ELSE") +
                     statement("", "SUB", "%" + k + ",A") + statement("", "ENDIF");
            }
            if (!m.externs.empty() && random_.chance(60)) s += statement("", "CALL", "@" + pick(m.externs));
            // Calls only routines already written, so calls within a module cannot form a loop.
            // The test of r also keeps next() from getting a bound of 0.
            if (r > 0 && random_.chance(50)) s += statement("", "CALL", "@" + m.routines[random_.next(static_cast<std::uint32_t>(r))]);
            for (std::uint32_t i = 0, n = 1 + random_.next(3); i < n; ++i) s += plain(m, table, vars);
            // This use in every routine is what makes an edit of the FLAGS definition reach every
            // module.
            s += statement("", "BTJO", "%01H,FLAGS," + name + "2");
            s += statement("", "INC", pick(names_.registers));
            s += statement(name + "2", "MOV", "A," + pick(names_.registers));
            s += statement("", "POP", "B") + statement("", "RETS");
            if (!table.empty()) {
                // Lists the routine and its two local labels, so the table refers back into the
                // code.
                tables += statement(table, "DATA", name + "," + name + "1," + name + "2");
                if (random_.chance(50)) {
                    tables += statement("", "BYTE", std::to_string(random_.next(256)) + "," + pick(names_.constants) + ",0");
                } else {
                    tables += statement("", "TEXT", "'" + name + " ready'");
                }
            }
        }
        s += tables;
        s += "*\n* Variables\n" + statement("", "RSEG", "RAM");
        for (const std::string& v : vars) s += statement(v, "BSS", random_.chance(30) ? "2" : "1");
        if (first) {
            s += "*\n" + statement("", "STACK", "STK") + statement("", "BSS", "32");
            s += "* The vectors at the top of the address space.\n" + statement("", "ASEG") +
                 statement("", "ORG", "0FFF8H") + statement("", "DATA", "RESET,RESET,RESET,RESET");
            // RESET exists only in the first module, so only there can END and the vectors name
            // it.
            s += statement("", "END", "RESET");
        } else {
            // END has to stay the last statement: write() searches for it from the end when it
            // joins the modules.
            s += statement("", "END");
        }
        return s;
    }

    std::size_t target_;
    Random random_;
    Names names_;
    // Lines in the definitions file, gathered by definitions() and turned into edit points at the
    // end of write().
    std::vector<std::size_t> define_edits_;
    std::size_t edit_column_ = 0, define_edit_column_ = 0, rename_line_ = 0;
};

}  // namespace

// A new Writer each time, so every call starts from the same seed and with empty pools.
Firmware write_firmware(const std::string& dir, std::size_t lines) { return Writer(lines).write(dir); }

}  // namespace lsp_bench
