// Directive tests: whole sources in, the object file's bytes and the reported
// errors out, compared against the record layouts byte by byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "directives/directives.h"
#include "directives/dispatch.h"
#include "keywords/keywords.h"
#include "object/format.h"
#include "support/assembly_run.h"
#include "support/line_fixture.h"
#include "symbols/symbols.h"

namespace {

using tms7::testing::assemble;
using tms7::testing::AssemblyRun;

// Assembles small sources and compares the object file, as a hex string, and the reported error
// lines with expected values built record by record. run_source does the assembling, the *_hex and
// *_location helpers build single records, and object_file or plain_module closes them into a
// whole file with check word and end byte. Tables of ErrorCase go through expect_errors, which
// looks at errors and exit code only. The dispatch and numbering tests at the end skip whole
// sources and call the directive functions on a LineFixture, reading the assembler state directly.
struct ObjectRun {
    std::string object;               // upper-case hex, no separators
    std::vector<std::string> errors;  // the header lines of the diagnostics
    int exit_code = 0;
};

// The loop variable is unsigned so that bytes from 0x80 up index the digit table with 8 to 15
// instead of a negative number. The digits are upper case, as in the snprintf helpers, since the
// results are compared as text.
std::string to_hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Hex written with blanks for reading, made comparable.
std::string squash(const std::string& spaced) {
    std::string out;
    for (char c : spaced) {
        if (c != ' ') out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

// The source is stored as PROG.ZSX and the object is read back from PROG.r12. Errors are taken
// from the console: only lines that begin with "Error in " are kept, in the order printed and with
// repeats.
ObjectRun run_source(const std::string& source) {
    AssemblyRun run = assemble({{"PROG.ZSX", source}}, "PROG,PROG,PROG");
    ObjectRun out;
    out.object = to_hex(run.file("PROG.r12"));
    out.exit_code = run.exit_code;
    std::istringstream console(run.console);
    for (std::string line; std::getline(console, line);) {
        if (line.rfind("Error in ", 0) == 0) out.errors.push_back(line);
    }
    return out;
}

// A symbol name as the object file carries it: length byte, characters.
std::string name_hex(const std::string& name) {
    // Two digits and the terminator. CODE becomes 04434F4445.
    char length[3];
    std::snprintf(length, sizeof length, "%02X", static_cast<unsigned>(name.size()));
    return length + to_hex(name);
}

// Values are written as four bytes, high byte first, so 101H becomes 00000101. A negative value
// passed in appears in two's complement.
std::string long_hex(std::uint32_t v) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(v));
    return text;
}

// The module header with the test platform's date (31.12.2026).
std::string header_hex(const std::string& name = "prog", int kind = 1, int type = 0) {
    // Seven bytes make 14 digits plus the terminator. The defaults kind 1 and type 0 match a
    // module opened by NAME or by its first statement; MODULE gives kind 0 and may set the type.
    char fixed[15];
    std::snprintf(fixed, sizeof fixed, "%02X0302%02X1F0C1A", static_cast<unsigned>(kind),
                  static_cast<unsigned>(type));
    return fixed + name_hex(name);
}

// A location record outside any segment: 101H gives 3A000000000101.
std::string absolute_location(std::uint32_t v) { return "3A0000" + long_hex(v); }

// A location record inside a segment carries the segment's number: offset 2 in segment 1 gives
// 3B0100000002.
std::string segment_location(int segment, std::uint32_t v) {
    char number[3];
    std::snprintf(number, sizeof number, "%02X", static_cast<unsigned>(segment));
    return "3B" + std::string(number) + long_hex(v);
}

// A one-module object file: the module's records, its check word and 0xFF.
std::string object_file(const std::string& module_hex) {
    // The check word starts at zero for the module and takes in its bytes in file order. The word
    // itself and the closing FF are not part of the sum, so they are appended only after the loop.
    std::uint16_t check = 0;
    for (std::size_t i = 0; i + 1 < module_hex.size(); i += 2) {
        check = tms7::update_check(check, static_cast<std::uint8_t>(std::stoul(module_hex.substr(i, 2), nullptr, 16)));
    }
    char word[5];
    std::snprintf(word, sizeof word, "%04X", static_cast<unsigned>(check));
    return module_hex + word + "FF";
}

std::string error_line(int line, const std::string& message) {
    return "Error in " + std::to_string(line) + ": " + message;
}

// The pass 2 records of a module named "prog" without segments, between the
// header's location record and the end record 0x3F.
std::string plain_module(const std::string& body, std::uint32_t end_location, bool had_errors = false) {
    // The first location is the one that follows the header, and end_location is the counter when
    // END is reached. A module with errors has the extra record 3C just before 3F.
    return object_file(header_hex() + absolute_location(0) + squash(body) + absolute_location(end_location) +
                       (had_errors ? "3C3F" : "3F"));
}

// Each item becomes one line, so its position in the list, counted from 1, is the line number in
// the expected errors. Text in the first column is a label, which is why statements without one
// begin with a blank.
std::string lines(std::initializer_list<const char*> source) {
    std::string text;
    for (const char* line : source) text += std::string(line) + "\n";
    return text;
}

}  // namespace

// ---- Segments and location counters ----

TEST(Segments, DefinitionsPrecedeCodeAndEverySwitchWritesTwoLocations) {
    ObjectRun run = run_source(lines({" NAME TEST", " RSEG CODE(3)", "START BYTE 7", " RSEG DATA",
                                      " BYTE 1,2", " RSEG CODE", " BYTE 8", " END START"}));
    // CODE is number 0 and DATA number 1, and both definitions come before the first location. A
    // switch writes the location being left and then the one entered: RSEG DATA writes offset 1 of
    // segment 0, then offset 0 of segment 1. The return to CODE resumes at 1. END START ends the
    // module with 3E, the segment number and the start offset instead of 3F.
    std::string expected = header_hex("TEST") + "020300" + name_hex("CODE") + "020001" + name_hex("DATA") +
                           absolute_location(0) +
                           absolute_location(0) + segment_location(0, 0) + "3607" +
                           segment_location(0, 1) + segment_location(1, 0) + "36013602" +
                           segment_location(1, 2) + segment_location(0, 1) + "3608" +
                           segment_location(0, 2) + "3E00" + long_hex(0);
    EXPECT_EQ(run.object, object_file(expected));
    EXPECT_TRUE(run.errors.empty());
}

TEST(Segments, TypesGiveTheirDefinitionTags) {
    ObjectRun run = run_source(lines({" STACK S(31)", " COMMON C", " RSEG R(0)", " END"}));
    // A definition is the type tag (02 RSEG, 03 STACK, 04 COMMON), the parameter, the segment
    // number and the name. S(31) therefore gives 03 1F 00, and C without a parameter gets 0.
    std::string definitions = squash("03 1F 00") + name_hex("S") + squash("04 00 01") + name_hex("C") +
                              squash("02 00 02") + name_hex("R");
    EXPECT_EQ(run.object.substr(0, header_hex().size() + definitions.size()), header_hex() + definitions);
}

TEST(Segments, ReenteringLabelGetsTheSegmentsLocation) {
    ObjectRun run = run_source(lines({" RSEG CODE", " BYTE 1,2", " RSEG DATA", " BYTE 3",
                                      "AGAIN RSEG CODE", " LONG AGAIN", "ABS ASEG", " LONG ABS", " END"}));
    // CODE was left at 2, so AGAIN is 2 and its LONG is a relocatable record, 32 with segment 0.
    // That LONG moves CODE to 6. ABS takes the absolute counter, still 0, and is written as a
    // plain 38 record.
    std::string expected = header_hex() + "020000" + name_hex("CODE") + "020001" + name_hex("DATA") +
                           absolute_location(0) + absolute_location(0) + segment_location(0, 0) + "36013602" +
                           segment_location(0, 2) + segment_location(1, 0) + "3603" +
                           segment_location(1, 1) + segment_location(0, 2) + "3200" + long_hex(2) +
                           segment_location(0, 6) + absolute_location(0) + "38" + long_hex(0) +
                           absolute_location(4) + "3F";
    EXPECT_EQ(run.object, object_file(expected));
    EXPECT_TRUE(run.errors.empty());
}

TEST(Segments, RepeatedEntryInOneMacroExpansionKeepsTheCounter) {
    // Every line of the expansion has the call's line number; only the first
    // entry of CODE declares it.
    ObjectRun run = run_source(lines({" MACRO #TWO", " RSEG CODE", " BYTE 1", " RSEG DATA", " BYTE 2",
                                      " RSEG CODE", " BYTE 3", " ENDMAC", " #TWO", " LONG $", " END"}));
    // The second entry of CODE must resume at 1, where the first one stopped. BYTE 3 then moves it
    // to 2, so LONG $ stores 2 and the segment ends at 6.
    std::string expected = header_hex() + "020000" + name_hex("CODE") + "020001" + name_hex("DATA") +
                           absolute_location(0) + absolute_location(0) + segment_location(0, 0) + "3601" +
                           segment_location(0, 1) + segment_location(1, 0) + "3602" +
                           segment_location(1, 1) + segment_location(0, 1) + "3603" +
                           "3200" + long_hex(2) + segment_location(0, 6) + "3F";
    EXPECT_EQ(run.object, object_file(expected));
    EXPECT_TRUE(run.errors.empty());
}

TEST(Segments, TwoHundredFiftySeventhSegmentGetsNumberZero) {
    std::string source;
    for (int i = 0; i <= 256; ++i) source += " RSEG S" + std::to_string(i) + "\n";
    source += " END\n";
    ObjectRun run = run_source(source);
    EXPECT_EQ(run.errors, std::vector<std::string>{error_line(257, "Too many externals or segments defined")});
    EXPECT_NE(run.object.find("0200FF" + name_hex("S255")), std::string::npos);
    EXPECT_NE(run.object.find("020000" + name_hex("S256")), std::string::npos);
}

TEST(Segments, ParameterOnReentryIsReportedAndIgnored) {
    ObjectRun run = run_source(lines({" RSEG CODE(3)", " RSEG CODE(5)", " END"}));
    // The definition must follow the header directly and keep the first parameter, 3. The search
    // for 0205 would find a definition written with the rejected parameter 5.
    EXPECT_EQ(run.object.find("020300" + name_hex("CODE")), header_hex().size());
    EXPECT_EQ(run.object.find("0205"), std::string::npos);
    std::string error = error_line(2, "Multiple or invalid declaration");
    EXPECT_EQ(run.errors, (std::vector<std::string>{error, error}));  // in both passes
}

struct ErrorCase {
    const char* name;
    std::vector<const char*> source;
    std::vector<std::string> errors;
};

// The error list must match exactly, including order and repeats, so an error reported in both
// passes has to be listed twice. Any error makes the exit code 2, and an empty list expects 0.
void expect_errors(const ErrorCase& c) {
    std::string source;
    for (const char* line : c.source) source += std::string(line) + "\n";
    ObjectRun run = run_source(source);
    EXPECT_EQ(run.errors, c.errors) << c.name;
    EXPECT_EQ(run.exit_code, c.errors.empty() ? 0 : 2) << c.name;
}

TEST(Segments, Misuse) {
    const std::string multiple = error_line(2, "Multiple or invalid declaration");
    const std::string duplicate = error_line(2, "Duplicate label");
    // The conflicts over the segment name itself are reported in both passes, the faulty operands
    // only once. ORG 5 fails inside CODE because 5 is absolute, while L+4 keeps the relocation of
    // L and is accepted.
    const ErrorCase cases[] = {
        {"no name", {" RSEG", " END"}, {error_line(1, "Syntax error")}},
        {"other type", {" RSEG CODE", " COMMON CODE", " END"}, {multiple, multiple}},
        {"name of a label", {"X BYTE 1", " RSEG X", " END"}, {duplicate, duplicate}},
        {"parameter out of range", {" RSEG CODE(32)", " END"}, {error_line(1, "Value out of range")}},
        {"parameter not absolute", {" RSEG CODE", "L BYTE 0", " RSEG DATA(L)", " END"},
         {error_line(3, "Expression is not absolute")}},
        {"org of another relocation", {" RSEG CODE", " ORG 5", " END"},
         {error_line(2, "Expression <> current relocation")}},
        {"org within the segment", {" RSEG CODE", "L BYTE 0", " ORG L+4", " END"}, {}},
    };
    for (const ErrorCase& c : cases) expect_errors(c);
}

TEST(Segments, ParameterOutOfRangeIsWrittenAsZero) {
    ObjectRun run = run_source(lines({" RSEG CODE(32)", " END"}));
    // 32 is one above the largest parameter accepted, 31. The definition is still written, with 0
    // in place of the parameter.
    EXPECT_EQ(run.object.find("020000" + name_hex("CODE")), header_hex().size());
}

TEST(Location, OrgAndEven) {
    ObjectRun run = run_source(lines({" ORG 101H", "ODD EVEN", " LONG ODD,$", " EVEN", " END"}));
    // ODD gets the counter before EVEN rounds it up, so it is 101H while the code continues at
    // 102H. In LONG ODD,$ the $ is the start of the statement, 102H, not the place of the second
    // value. The second EVEN finds 10AH already even and writes no location record.
    std::string body = absolute_location(0x101) + absolute_location(0x102) + "38" + long_hex(0x101) + "38" +
                       long_hex(0x102);
    EXPECT_EQ(run.object, plain_module(body, 0x10A));
    EXPECT_TRUE(run.errors.empty());
}

TEST(Location, SkippedBranchMovesNothing) {
    ObjectRun skipped = run_source(lines({" BYTE 1", " IF 0", " RSEG CODE", " ASEG", " ORG 10H", " EVEN",
                                          " BYTE 2", " TEXT 'AB'", " BSS 4", " BES 4", " PUBLIC P",
                                          " EXTERN E", "X EQU 1", " ENDIF", " LONG $", " END"}));
    // Nothing in the false branch may move the counter, switch the segment or write a record. The
    // LONG after ENDIF therefore sees $ as 1 and ends the module at 5.
    EXPECT_EQ(skipped.object, plain_module("3601 38" + long_hex(1), 5));
    EXPECT_TRUE(skipped.errors.empty());
}

// ---- Symbol and module directives ----

TEST(SymbolValues, ForwardReferencesAndRedefinableSymbols) {
    ObjectRun run = run_source(lines({"X EQU Y+1", "Y EQU 5", "CNT SET 1", "CNT SET CNT+1", "CNT SET CNT+1",
                                      "F SET 1", "F EQU 2", "Z = X*2", " LONG X,CNT,F,Z", " END"}));
    // X uses Y before its definition and becomes 5+1 = 6. CNT counts 1, 2, 3 because SET may use
    // the symbol's previous value. EQU may fix a symbol that was only SET, so F is 2, and Z is 6*2
    // = 12.
    std::string body = "38" + long_hex(6) + "38" + long_hex(3) + "38" + long_hex(2) + "38" + long_hex(12);
    EXPECT_EQ(run.object, plain_module(body, 16));
    EXPECT_TRUE(run.errors.empty());
}

TEST(SymbolValues, AliasesKeepRelocationAndExternalNumber) {
    ObjectRun run = run_source(lines({" EXTERN E0,E1", " RSEG CODE", " BYTE 0", "L BYTE 0", "AL EQU L+1",
                                      "BL EQU E1+2", " LONG AL,BL", " END"}));
    // L is at offset 1, so AL is offset 2 of segment 0, tag 32. BL stays tied to external number 1
    // with the addend 2, tag 33.
    std::string tail = "3200" + long_hex(2) + "3301" + long_hex(2);
    EXPECT_NE(run.object.find(tail), std::string::npos) << run.object;
    EXPECT_TRUE(run.errors.empty());
}

TEST(SymbolValues, Misuse) {
    // An EQU that repeats a fixed symbol is reported once, also when its operand Z is defined only
    // on a later line. Symbols taken by EXTERN count as defined for EQU.
    const ErrorCase cases[] = {
        {"no label", {" EQU 1", " END"}, {error_line(1, "Syntax error")}},
        {"fixed twice", {"X EQU 1", "X EQU 2", " END"}, {error_line(2, "Duplicate label")}},
        {"fixed twice, forward operand", {"X EQU 1", "X EQU Z", "Z EQU 3", " END"},
         {error_line(2, "Duplicate label")}},
        {"define of a relocatable", {" RSEG CODE", "L BYTE 0", "K DEFINE L", " END"},
         {error_line(3, "Expression is not absolute")}},
        {"equ of a segment", {" RSEG CODE", "X EQU CODE", " END"}, {error_line(2, "Type conflict")}},
        {"set of a byte part", {" EXTERN E", "X SET .LOW.E", " END"},
         {error_line(2, "Operator not allowed here")}},
        {"equ of an external", {" EXTERN E", "E EQU 1", " END"}, {error_line(2, "Duplicate label")}},
    };
    for (const ErrorCase& c : cases) expect_errors(c);
}

TEST(SymbolValues, DefineSurvivesIntoTheNextModule) {
    ObjectRun run = run_source(lines({" NAME MA", "K DEFINE 10", "L EQU 20", " ENDMOD", " NAME MB", " LONG K", " END"}));
    EXPECT_TRUE(run.errors.empty());
    std::string second = header_hex("MB") + absolute_location(0) + "38" + long_hex(10) + absolute_location(4) + "3F";
    // Two check bytes and the closing FF make the last 6 digits, so the second module's records
    // end just before them. The size is asserted first because the subtraction below is unsigned
    // and would wrap on a short file.
    ASSERT_GE(run.object.size(), second.size() + 6);
    EXPECT_EQ(run.object.substr(run.object.size() - second.size() - 6, second.size()), second);
}

TEST(NameLists, PublicAndExternRecordsWithTypeLists) {
    ObjectRun run = run_source(lines({" PUBLIC PA,PB(1,2)", " EXTERN E(7),F", " RSEG CODE", "PA EQU 1234H",
                                      "PB BYTE 0", " END"}));
    // Name records follow the definitions, in source order. A public symbol has tag 06 when
    // absolute and 07 with the segment number when relocatable, then value, name and type list. An
    // external has tag 05, its number, name and type list. The list starts with its length, so
    // (1,2) is 020102 and no list is 00.
    std::string expected = header_hex() + "020000" + name_hex("CODE") + absolute_location(0) +
                           "060000" + long_hex(0x1234) + name_hex("PA") + "00" +
                           "0700" + long_hex(0) + name_hex("PB") + "020102" +
                           "0500" + name_hex("E") + "0107" +
                           "0501" + name_hex("F") + "00" +
                           absolute_location(0) + segment_location(0, 0) + "3600" + segment_location(0, 1) + "3F";
    EXPECT_EQ(run.object, object_file(expected));
    EXPECT_TRUE(run.errors.empty());
}

TEST(NameLists, FaultyItemsWriteNothingOfTheirOwn) {
    struct Case {
        const char* line;
        std::string records;
        std::string error;
    };
    const std::string a = "060000" + long_hex(1) + name_hex("PA");
    // An item with a bad name is skipped together with its type list, and the next item is still
    // handled. A list that breaks off keeps the types read so far: PA(1,2 gives 020102 and PA(1,
    // gives 0101. A type out of range is kept in the list as 0.
    const Case cases[] = {
        {" PUBLIC 1(2),PA", a + "00", error_line(1, "Invalid label")},
        {" PUBLIC PA(1,2", a + "020102", error_line(1, "Syntax error")},
        {" PUBLIC PA(1,", a + "0101", error_line(1, "Syntax error")},
        {" PUBLIC PA,", a + "00", error_line(1, "Syntax error")},
        {" PUBLIC PA(256)", a + "0100", error_line(1, "Value out of range")},
    };
    for (const Case& c : cases) {
        ObjectRun run = run_source(lines({c.line, "PA EQU 1", " END"}));
        EXPECT_EQ(run.object, plain_module(c.records, 0, true)) << c.line;
        EXPECT_EQ(run.errors, std::vector<std::string>{c.error}) << c.line;
    }
}

TEST(NameLists, PublicOfAnUndefinedSymbolWritesValueZero) {
    ObjectRun run = run_source(lines({" PUBLIC U", " END"}));
    // The record is written although the symbol has no value, and the 3C record before the end
    // marks the module as faulty.
    EXPECT_EQ(run.object, plain_module("060000" + long_hex(0) + name_hex("U") + "00", 0, true));
    EXPECT_EQ(run.errors, std::vector<std::string>{error_line(1, "Undefined label: U")});
}

TEST(NameLists, Misuse) {
    const std::string multiple_1 = error_line(1, "Multiple or invalid declaration");
    const std::string multiple_2 = error_line(2, "Multiple or invalid declaration");
    // A conflict between PUBLIC and a later SET is reported at the PUBLIC line, not at the SET
    // line. For a PUBLIC of an external both declaring lines are reported.
    const ErrorCase cases[] = {
        {"public twice", {" PUBLIC PA", " PUBLIC PA", "PA EQU 1", " END"}, {multiple_2}},
        {"public of an external", {" EXTERN E", " PUBLIC E", " END"}, {multiple_1, multiple_2}},
        {"public of a set symbol", {" PUBLIC S", "S SET 1", " END"}, {multiple_1}},
        {"extern of a defined symbol", {"PA EQU 1", " EXTERN PA", " END"}, {error_line(2, "Duplicate label")}},
        {"junk after an item", {" PUBLIC PA+PB", "PA EQU 1", "PB EQU 2", " END"}, {error_line(1, "Syntax error")}},
    };
    for (const ErrorCase& c : cases) expect_errors(c);
}

TEST(NameLists, TwoHundredFiftySeventhExternalGetsNumberZero) {
    std::string source;
    for (int i = 0; i <= 256; ++i) source += " EXTERN E" + std::to_string(i) + "\n";
    source += " END\n";
    ObjectRun run = run_source(source);
    EXPECT_EQ(run.errors, std::vector<std::string>{error_line(257, "Too many externals or segments defined")});
    EXPECT_NE(run.object.find("05FF" + name_hex("E255") + "00"), std::string::npos);
    EXPECT_NE(run.object.find("0500" + name_hex("E256") + "00"), std::string::npos);
}

TEST(Modules, HeadersAndStartAddresses) {
    struct Case {
        std::vector<const char*> source;
        std::string expected;
    };
    // A start address replaces the end record 3F: 3D0000 and the value when absolute, 3E with
    // segment number and offset when relocatable. The type 300 does not fit its byte, so the
    // header carries 0 and 3C marks the error.
    const Case cases[] = {
        {{" MODULE M(5)", " END"}, header_hex("M", 0, 5) + absolute_location(0) + absolute_location(0) + "3F"},
        {{" NAME N(300)", " END"}, header_hex("N", 1, 0) + absolute_location(0) + absolute_location(0) + "3C3F"},
        {{" ORG 100H", "S BYTE 0", " END S"},
         header_hex() + absolute_location(0) + absolute_location(0x100) + "3600" + absolute_location(0x101) +
             "3D0000" + long_hex(0x100)},
        {{" RSEG CODE", " BYTE 0", "S BYTE 0", " END S"},
         header_hex() + "020000" + name_hex("CODE") + absolute_location(0) + absolute_location(0) +
             segment_location(0, 0) + "36003600" + segment_location(0, 2) + "3E00" + long_hex(1)},
    };
    for (const Case& c : cases) {
        std::string source;
        for (const char* line : c.source) source += std::string(line) + "\n";
        ObjectRun run = run_source(source);
        EXPECT_EQ(run.object, object_file(c.expected)) << source;
    }
}

TEST(Modules, Misuse) {
    const std::string unmatched_macro = error_line(2, "Unmatched MACRO or ENDMAC");
    // NAME and END inside a macro definition are reported at their own line. ENDMOD is reported
    // there too, and again when the macro is called, this time at the line of the call, 4.
    const ErrorCase cases[] = {
        {"name without a name", {" NAME", " END"}, {error_line(1, "Syntax error")}},
        {"name after code", {" BYTE 0", " NAME X", " END"},
         {error_line(2, "Unmatched NAME, MODULE, END or ENDMOD"), error_line(2, "Unmatched NAME, MODULE, END or ENDMOD")}},
        {"module type out of range", {" MODULE M(300)", " END"}, {error_line(1, "Value out of range")}},
        {"start address external", {" EXTERN E", " END E"}, {error_line(2, "Type conflict")}},
        {"end in a false branch", {" IF 0", " END"},
         {error_line(2, "Bad ELSE or ENDIF nesting"), error_line(2, "Bad ELSE or ENDIF nesting")}},
        {"name in a macro definition", {" MACRO #M", " NAME X", " ENDMAC", " END"}, {unmatched_macro}},
        {"end in a macro definition", {" MACRO #M", " END", " ENDMAC", " END"}, {unmatched_macro}},
        {"endmod in an expansion", {" MACRO #M", " ENDMOD", " ENDMAC", " #M", " END"},
         {unmatched_macro, error_line(4, "Unmatched MACRO or ENDMAC")}},
    };
    for (const ErrorCase& c : cases) expect_errors(c);
}

TEST(Modules, SecondModuleWithoutNameIsReported) {
    ObjectRun run = run_source(lines({" BYTE 1", " ENDMOD", " BYTE 2", " END"}));
    // The first module may open without a NAME, the second may not. The count is asserted first
    // because the next line reads element 0.
    ASSERT_EQ(run.errors.size(), 2u);
    EXPECT_NE(run.errors[0].find("Unmatched NAME, MODULE, END or ENDMOD"), std::string::npos);
}

// ---- Data and storage directives ----

TEST(DataDirectives, BytesRangesAndRecords) {
    struct Case {
        const char* line;
        const char* body;
        std::uint32_t end_location;
        bool range_error;
    };
    // A minus before a string negates its last character: C is 43, and 100H-43H is BD. An empty
    // string has no last character and gives only the length 00. BYTE accepts -128 to 255 and DATA
    // -32768 to 65535; beyond that the error is reported and the low bits are still written, so
    // -129 gives 7F and 65536 gives 0000.
    const Case cases[] = {
        {" TEXT 'AB''C'", "39 04 41 42 27 43", 4, false},
        {" TEXT -'ABC'", "39 03 41 42 BD", 3, false},
        {" TEXT -''", "39 00", 0, false},
        {" TEXT ''", "39 00", 0, false},
        {" BYTE 1,255,-128", "36 01 36 FF 36 80", 3, false},
        {" BYTE 'A'", "36 41", 1, false},
        {" BYTE 256", "36 00", 1, true},
        {" BYTE -129", "36 7F", 1, true},
        {" DATA 1234H", "37 12 34", 2, false},
        {" DATA -1,-32768,65535", "37 FF FF 37 80 00 37 FF FF", 6, false},
        {" DATA 65536", "37 00 00", 2, true},
        {" DATA -32769", "37 7F FF", 2, true},
        {" LONG 1,-1", "38 00 00 00 01 38 FF FF FF FF", 8, false},
    };
    for (const Case& c : cases) {
        ObjectRun run = run_source(lines({c.line, " END"}));
        EXPECT_EQ(run.object, plain_module(c.body, c.end_location, c.range_error)) << c.line;
        std::vector<std::string> errors;
        if (c.range_error) errors.push_back(error_line(1, "Value out of range"));
        EXPECT_EQ(run.errors, errors) << c.line;
    }
}

TEST(DataDirectives, LabelsAfterDataHaveTheirValuesInPassOne) {
    ObjectRun run = run_source(lines({" BYTE NEXT-HERE", "HERE DATA 1,2", " TEXT 'XYZ'", "NEXT LONG 0", " END"}));
    // The first byte needs both labels before they are defined. HERE is 1, and NEXT is 1 plus 4
    // bytes of DATA plus 3 of TEXT, which is 8, so the byte is 7. This works only if pass 1 counts
    // the same lengths that pass 2 writes.
    std::string body = "36 07 37 00 01 37 00 02 39 03 58 59 5A 38 00 00 00 00";
    EXPECT_EQ(run.object, plain_module(body, 1 + 4 + 3 + 4));
    EXPECT_TRUE(run.errors.empty());
}

TEST(DataDirectives, TextWithoutAString) {
    ObjectRun run = run_source(lines({" TEXT 5", " END"}));
    // Without a string no text record is written at all, unlike TEXT '' which writes 39 with
    // length 0.
    EXPECT_EQ(run.object, plain_module("", 0, true));
    EXPECT_EQ(run.errors, std::vector<std::string>{error_line(1, "Syntax error")});
}

TEST(DataDirectives, LongTextIsEmittedAndCountedWhole) {
    const std::string text(200, 'Q');
    ObjectRun run = run_source(" TEXT '" + text + "'\n LONG $\n END\n");
    // C8 is 200, the length byte of a single record. The LONG after it must see the counter at
    // 200.
    std::string body = "39C8";
    for (int i = 0; i < 200; ++i) body += "51";
    EXPECT_EQ(run.object, plain_module(body + "38" + long_hex(200), 204));
    EXPECT_TRUE(run.errors.empty());
}

TEST(StorageDirectives, BssAndBesLabelsAndCounter) {
    ObjectRun run = run_source(lines({" ORG 100H", "L1 BES 10", "L2 BSS 10", " LONG L1,L2,$", " BSS -2", " LONG $",
                                      " END"}));
    // A BES label gets the address after the reserved space and a BSS label the one before it. L1
    // is therefore 100H+10 = 10AH, and L2 has the same value. The counter goes on to 114H, three
    // LONG values bring it to 120H, and BSS -2 moves it back to 11EH.
    std::string body = absolute_location(0x100) + absolute_location(0x10A) + absolute_location(0x114) + "38" +
                       long_hex(0x10A) + "38" + long_hex(0x100 + 10) + "38" + long_hex(0x114) +
                       absolute_location(0x11E) + "38" + long_hex(0x11E);
    EXPECT_EQ(run.object, plain_module(body, 0x122));
    EXPECT_TRUE(run.errors.empty());
}

TEST(StorageDirectives, Misuse) {
    // The size must be known in pass 1, since the addresses of all later labels depend on it. A
    // definition further down comes too late.
    const ErrorCase cases[] = {
        {"relocatable size", {" RSEG CODE", "L BYTE 0", " BSS L", " END"}, {error_line(3, "Expression is not absolute")}},
        {"undefined size is reported in pass 1", {" BES LATER", "LATER EQU 1", " END"},
         {error_line(1, "Undefined label: LATER")}},
    };
    for (const ErrorCase& c : cases) expect_errors(c);
}

// ---- Dispatch ----

// Every statement except NAME, MODULE and the listing controls opens the module.
TEST(Dispatch, ImplicitModuleStartByStatementClass) {
    using namespace tms7;
    const std::vector<int> no_start = {KC_NAME, KC_MODULE, KC_TITL, KC_PTITL, KC_STITL, KC_PSTITL, KC_PAGE,
                                       KC_PAGSIZ, KC_LSTCOD, KC_LSTCND, KC_LSTXRF, KC_LSTFOR, KC_LSTEXP,
                                       KC_LSTOUT, KC_LSTWID, KC_LSTPAG, KC_LSTMAC};
    for (int c = 0; c <= KC_TRAP; ++c) {
        // A new fixture for each class keeps one statement's effect from reaching the next. The
        // handlers run on a blank line and may report errors; only the flag that dispatch clears
        // when it opens the module is checked.
        tms7::testing::LineFixture f;
        f.set_line(" ");
        f.as.driver.statement_class = static_cast<std::uint8_t>(c);
        f.as.driver.keyword_index = 0;
        f.as.driver.module_header_allowed = true;
        dispatch_statement(f.as);
        bool opened = !f.as.driver.module_header_allowed;
        bool expected = std::find(no_start.begin(), no_start.end(), c) == no_start.end();
        EXPECT_EQ(opened, expected) << "statement class " << c;
    }
}

TEST(Dispatch, StoresTheKeywordOpcode) {
    tms7::testing::LineFixture f;
    f.set_line(" ");
    int index = -1;
    for (int i = 0; i < tms7::KEYWORD_COUNT; ++i) {
        // Exactly three characters are taken from the table entry, so the name needs no
        // terminator. If several entries match, the last one is used.
        if (std::string(tms7::keyword_table[i].keyword_name, 3) == "ADD") index = i;
    }
    ASSERT_GE(index, 0);
    f.as.driver.keyword_index = index;
    f.as.driver.statement_class = tms7::keyword_table[index].keyword_class;
    tms7::dispatch_statement(f.as);
    EXPECT_EQ(f.as.location.current_opcode, 0x18);
}

// Once 256 numbers are given out, further segments and externals get number 0
// and the counters stay where they are.
TEST(Numbering, CountersStopAtTheirLimit) {
    using namespace tms7;
    tms7::testing::LineFixture f(0);
    // Presetting both counters to the limit replaces the 256 declarations otherwise needed to get
    // there.
    f.as.driver.segment_counter = MAX_MODULE_NUMBERS;
    f.as.driver.external_counter = MAX_MODULE_NUMBERS;
    f.set_line("CODE");
    f.as.driver.statement_class = KC_RSEG;
    segment_directive(f.as);
    EXPECT_EQ(f.as.driver.segment_counter, MAX_MODULE_NUMBERS);
    const SymbolEntry& seg = symbol_at(f.as, f.as.location.current_segment_symbol);
    // Past the limit the segment is still entered as a defined, fixed symbol and becomes the
    // current one, only with number 0.
    EXPECT_EQ(seg.attributes, ATTR_DEFINED | ATTR_FIXED);
    EXPECT_EQ(f.as.location.current_segment_number, 0);

    f.set_line("EXT1");
    f.as.driver.statement_class = KC_EXTERN;
    name_list_directive(f.as);
    EXPECT_EQ(f.as.driver.external_counter, MAX_MODULE_NUMBERS);
    // The name is set up again because enter_symbol reads it from the line. The attributes checked
    // below show that it returns the entry the directive made.
    f.set_line("EXT1");
    const SymbolEntry& ext = symbol_at(f.as, enter_symbol(f.as));
    EXPECT_EQ(ext.kind, external);
    EXPECT_EQ(ext.attributes, ATTR_DEFINED | ATTR_FIXED);
    // One error from the segment and one from the external.
    EXPECT_EQ(f.as.driver.module_error_count, 2);
}
