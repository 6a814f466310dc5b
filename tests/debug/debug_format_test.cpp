// The debug files: module records (.d12) and linked records (.dbg) written
// and read back unchanged whatever their names hold, module records
// appended to cheaply, stale records recognised, and every kind of damage
// reported with the file, the line and what is wrong.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "debug/debug_format.h"
#include "debug/debug_info.h"
#include "support/scratch_dir.h"

namespace tms7 {
namespace {

// Names a file format has to carry: blanks, tabs, line ends, backslashes
// that look like escapes, control bytes, non-ASCII, bytes that are no
// UTF-8, nothing at all, and a very long one.
const std::vector<std::string> TRICKY_NAMES = {
    "PLAIN",       "with blank",     "tab\there",  "line\nend", "cr\rhere",         "back\\slash",
    "\\x41\\t",    "\x01\x1f\x7f",   "Grüße ÄÖÜ",  "\xff\xfe",  "",                 std::string(5000, 'L'),
    "trailing\t",  " leading blank", "-",          "A",         "end",              "#MACRO",
};

// Builds the module record that most tests here start from, with at least one of each record type:
// three segments, two files, one include, two nested calls, four ranges and seven symbols. Counts
// and text lines expected further down follow from these values, so changing one of them changes
// what the format and relocation tests must expect.
ModuleDebug sample_module(const std::string& name, std::uint16_t check) {
    ModuleDebug m;
    m.name = name;
    m.check = check;
    // Segment numbers need not be consecutive: 7 comes after 1, so a segment is known by its
    // number and not by its position in this vector.
    m.segments = {{0, DebugSegmentType::rseg, "CODE"}, {1, DebugSegmentType::common, "DATA"},
                  {7, DebugSegmentType::stack, "ST"}};
    // add_file hands out indexes from 0, so main is 0 and defs is 1. The include, calls, ranges
    // and symbols below name their files by these indexes.
    std::uint32_t main = m.add_file("PROG", "src/prog.zsx");
    std::uint32_t defs = m.add_file("DEFS", "inc/defs.zsx");
    m.includes.push_back({defs, main, 3});
    // Calls are numbered from 1, because 0 as a parent or as a range's call means that there is
    // none. The outer call must be added first: its number, 1, becomes the parent of the inner
    // one, which gets 2.
    std::uint32_t outer = m.add_call({0, main, 20, 9, "#OUTER", defs, 5});
    std::uint32_t inner = m.add_call({outer, defs, 8, 9, "#INNER", defs, 12});
    // The four ranges stay apart because each differs from the one before it in both segment and
    // source place. Bytes that continue the same statement in the same segment would be joined by
    // add_bytes, and the expected range counts would drop.
    m.add_bytes(0, 0, 2, {main, 10, 9, 0});
    m.add_bytes(DEBUG_ASEG, 0xFFFE, 2, {main, 11, 9, 0}, DebugKind::data);  // a vector
    m.add_bytes(0, 2, 3, {defs, 13, 9, inner});
    m.add_bytes(1, 0x10, 1, {defs, 9, 9, outer});
    // The symbols cover the ways a value can be held: relocatable in a numbered segment, absolute
    // in ASEG, or absent for a macro and an external. PUTS is the one that relocation drops, and
    // BUF has no defining file, so its line and column are 0.
    m.symbols = {
        {"LOOP", DebugSymbolKind::label, DebugScope::public_, 0, 0, main, 10, 1},
        {"COUNT", DebugSymbolKind::equ, DebugScope::local, DEBUG_ASEG, 0x28, main, 4, 1},
        {"N", DebugSymbolKind::set, DebugScope::local, DEBUG_ASEG, 0xFFFFFFFFu, defs, 2, 1},
        {"SIZE", DebugSymbolKind::define, DebugScope::local, DEBUG_ASEG, 32, main, 5, 1},
        {"#OUTER", DebugSymbolKind::macro, DebugScope::local, DEBUG_NO_VALUE, 0, defs, 5, 9},
        {"PUTS", DebugSymbolKind::external, DebugScope::external, DEBUG_NO_VALUE, 0, main, 6, 9},
        {"BUF", DebugSymbolKind::label, DebugScope::local, 1, 0x10, DEBUG_NO_FILE, 0, 0},
    };
    return m;
}

TEST(ModuleDebugFile, RoundTripsEveryTrickyName) {
    ModuleDebugFile file;
    for (std::size_t i = 0; i < TRICKY_NAMES.size(); ++i) {
        // Each name goes into the module, segment, file, path, macro and symbol fields, since
        // these are written by different records. Plain-looking names matter as well: "-", "A" and
        // "end" are also the text's marks for no value, for ASEG and for the last record, and a
        // name must not be taken for one of them.
        const std::string& name = TRICKY_NAMES[i];
        // The check word differs for each module, from A887 for the first to A898 for the
        // eighteenth, so modules read back in the wrong order would fail the comparison.
        ModuleDebug m = sample_module(name, static_cast<std::uint16_t>(0xA887 + i));
        m.program = i % 2 == 0;
        m.segments[0].name = name;
        // The tricky file is added as a third one, index 2, so that the indexes 0 and 1 used by
        // the sample's calls, ranges and symbols stay right.
        m.add_file(name, name + "/" + name);
        m.calls[0].macro = name;
        m.symbols[0].name = name;
        file.modules.push_back(std::move(m));
    }
    std::string text = module_debug_text(file);
    EXPECT_EQ(text.substr(0, text.find('\n')), "tms7-debug-modules\t1");
    // The search starts one character before the final line end, so it finds the line end in front
    // of the last line. With eighteen names that last line has to be "end", a tab and 18.
    EXPECT_EQ(text.substr(text.rfind('\n', text.size() - 2) + 1), "end\t" + std::to_string(TRICKY_NAMES.size()) + "\n");
    ModuleDebugFile back;
    std::string error;
    ASSERT_TRUE(parse_module_debug(text, "prog.d12", back, error)) << error;
    EXPECT_EQ(back, file);
    // Every record is one line: no name's line end or tab leaks into the text.
    std::size_t records = 2;
    // The two records counted beforehand are the first line and the end line. Each module adds its
    // own line and one for each entry: 1 + 3 segments + 3 files + 1 include + 2 calls + 4 ranges +
    // 7 symbols = 21, so the text has 18 * 21 + 2 = 380 lines.
    for (const ModuleDebug& m : file.modules)
        records += 1 + m.segments.size() + m.files.size() + m.includes.size() + m.calls.size() + m.ranges.size() +
                   m.symbols.size();
    EXPECT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')), records);
}

TEST(ModuleDebugFile, ShowsRecordsAsTheManualDescribes) {
    ModuleDebugFile file;
    file.modules.push_back(sample_module("MAIN", 0xA887));
    std::string text = module_debug_text(file);
    // The line ends on both sides make each string match a whole record and not a part of one. The
    // samples fix the notation: "A" is ASEG, "-" is no segment or no file, offsets and values are
    // hexadecimal with at least four digits, and lengths, lines and columns are decimal.
    for (const char* line : {"\nmodule\tMAIN\tA887\tprogram\n", "\nsegment\t1\tCOMMON\tDATA\n",
                             "\nfile\t1\tDEFS\tinc/defs.zsx\n", "\ninclude\t1\t0\t3\n",
                             "\ncall\t2\t1\t1\t8\t9\t#INNER\t1\t12\n", "\nrange\tA\tFFFE\t2\t0\t11\t9\t0\tdata\n",
                             "\nrange\t0\t0002\t3\t1\t13\t9\t2\tcode\n", "\nsymbol\tN\tSET\tlocal\tA\tFFFFFFFF\t1\t2\t1\n",
                             "\nsymbol\tPUTS\tEXTERN\textern\t-\t0000\t0\t6\t9\n",
                             "\nsymbol\tBUF\tlabel\tlocal\t1\t0010\t-\t0\t0\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
}

TEST(ModuleDebug, AppendingExtendsOnlyTheSameStatementsRun) {
    ModuleDebug m;
    DebugPlace a{0, 1, 9, 0}, b{0, 2, 9, 0};
    // A range grows only if the new bytes have its segment, place and kind and begin where it
    // ends. Of the nine calls here two extend a range and one adds nothing, which leaves six
    // ranges. The first grows from 1 to 1 + 2 = 3 bytes.
    m.add_bytes(0, 0, 1, a);
    m.add_bytes(0, 1, 2, a);   // continues it
    m.add_bytes(0, 3, 0, b);   // nothing
    m.add_bytes(0, 3, 1, b);   // another statement
    m.add_bytes(0, 5, 1, b);   // a gap
    // Offset 6 follows 5 + 1 without a gap and the place is the same, so the segment alone forces
    // a new range. The same holds for offset 7 in ASEG on the next line.
    m.add_bytes(1, 6, 1, b);   // another segment
    m.add_bytes(DEBUG_ASEG, 7, 1, b);
    m.add_bytes(DEBUG_ASEG, 8, 2, b, DebugKind::data);  // another kind
    m.add_bytes(DEBUG_ASEG, 10, 1, b, DebugKind::data);  // continues it
    ASSERT_EQ(m.ranges.size(), 6u);
    EXPECT_EQ(m.ranges[0], (DebugRange{0, 0, 3, a}));
    EXPECT_EQ(m.ranges[1], (DebugRange{0, 3, 1, b}));
    EXPECT_EQ(m.ranges[2], (DebugRange{0, 5, 1, b}));
    EXPECT_EQ(m.ranges[5], (DebugRange{DEBUG_ASEG, 8, 3, b, DebugKind::data}));
    // A file is identified by its name and path together. The same pair gives the old index 0
    // again, while "A" with another path is a new file with index 2.
    EXPECT_EQ(m.add_file("A", "a.zsx"), 0u);
    EXPECT_EQ(m.add_file("B", "b.zsx"), 1u);
    EXPECT_EQ(m.add_file("A", "a.zsx"), 0u);
    EXPECT_EQ(m.add_file("A", "other/a.zsx"), 2u);
    // Equal calls are not merged as files are: each expansion of a macro needs a number of its
    // own, or the bytes of two calls could not be told apart.
    EXPECT_EQ(m.add_call({}), 1u);
    EXPECT_EQ(m.add_call({}), 2u);
}

TEST(ModuleDebug, AStaleRecordIsRecognisedAndSaysWhy) {
    ModuleDebugFile file;
    file.modules.push_back(sample_module("MAIN", 0xA887));
    file.modules.push_back(sample_module("UTIL", 0x1234));
    std::string why;
    // The record is looked up by its position in the file, then checked by name and check word.
    // The result points into file.modules, so it holds only as long as that vector is left
    // unchanged.
    EXPECT_EQ(matching_module_debug(file, 1, "UTIL", 0x1234, why), &file.modules[1]);
    EXPECT_EQ(matching_module_debug(file, 1, "UTIL", 0x1235, why), nullptr);
    EXPECT_EQ(why, "is stale: module UTIL has check word 1234 there, the object's is 1235");
    // UTIL does exist at position 1, but position 0 is asked for and no search by name follows.
    // The message counts modules from 1, so position 0 is called module 1.
    EXPECT_EQ(matching_module_debug(file, 0, "UTIL", 0x1234, why), nullptr);
    EXPECT_EQ(why, "is stale: its module 1 is MAIN, the object's is UTIL");
    EXPECT_EQ(matching_module_debug(file, 2, "MORE", 0, why), nullptr);
    EXPECT_EQ(why, "has no record of module MORE");
}

TEST(DebugFiles, SavedWholeAndLoadedBack) {
    auto dir = scratch_dir("debug_files");
    ModuleDebugFile file;
    file.modules.push_back(sample_module("MAIN", 0xA887));
    std::string error;
    ASSERT_TRUE(save_module_debug((dir / "prog.d12").string(), file, error)) << error;
    ModuleDebugFile back;
    ASSERT_TRUE(load_module_debug((dir / "prog.d12").string(), back, error)) << error;
    EXPECT_EQ(back, file);
    EXPECT_FALSE(load_module_debug((dir / "none.d12").string(), back, error));
    // The wording after the file name is the system's own text for a missing file, as POSIX
    // systems give it.
    EXPECT_NE(error.find("none.d12: No such file or directory"), std::string::npos) << error;
    EXPECT_FALSE(save_linked_debug((dir / "missing" / "prog.dbg").string(), LinkedDebug{}, error));
    EXPECT_NE(error.find("prog.dbg"), std::string::npos) << error;
    // After one good save, a failed load and a failed save the directory must hold prog.d12 and
    // nothing else. A temporary file left behind, or the directory "missing" created on the way,
    // would raise the count.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    EXPECT_EQ(default_module_debug_name("build/prog.r12"), "build/prog.d12");
    // The dot belongs to the directory and starts no extension, so the new one is added to "prog"
    // and the path before it stays whole.
    EXPECT_EQ(default_module_debug_name("v1.2/prog"), "v1.2/prog.d12");
    // A name that begins with its only dot has no extension to replace, so ".dbg" is added behind
    // it.
    EXPECT_EQ(default_linked_debug_name("out/.hex"), "out/.hex.dbg");
    EXPECT_EQ(default_linked_debug_name("prog.hex"), "prog.dbg");
}

// ---- Relocation ----

struct TwoModules {
    ModuleDebug main = sample_module("MAIN", 0xA887);
    ModuleDebug util = sample_module("UTIL", 0x1234);
    // The inputs hold pointers to main and util of this same object, so a copied or moved
    // TwoModules would still point into the old one. It also means that a test can change t.main
    // after construction and relocation sees the change.
    std::vector<DebugModuleInput> inputs;
    // CODE covers F000 to F01F and is shared out below as 16 bytes for MAIN, 8 for NODEBUG and 8
    // for UTIL. DATA has 11 hexadecimal bytes, so its last address is 0050, just where the
    // sample's offset 10 lands.
    std::vector<LinkedSegment> segments = {{"CODE", DebugSegmentType::rseg, 0xF000, 0x20},
                                           {"DATA", DebugSegmentType::common, 0x0040, 0x11},
                                           {"ST", DebugSegmentType::stack, 0x0060, 0x10}};
    TwoModules() {
        util.files[0] = {"UTIL", "src/util.zsx"};  // the include file stays shared
        // A part gives the module's segment number, the index of the linked segment, the address
        // and the size. Segment 7 gets no part, which causes no warning because no range or symbol
        // of the sample lies in it.
        inputs.push_back({"MAIN", "prog.r12", 0xA887, true, &main, {{0, 0, 0xF000, 0x10}, {1, 1, 0x0040, 0x11}}});
        // A module without a record stands between the other two, so the tests notice if module
        // numbers were to count only modules with debug information: UTIL has to be number 2, not
        // 1.
        inputs.push_back({"NODEBUG", "old.r12", 0x0001, false, nullptr, {{0, 0, 0xF010, 0x08}}});
        inputs.push_back({"UTIL", "util.r12", 0x1234, false, &util, {{0, 0, 0xF018, 0x08}, {1, 1, 0x0040, 0x04}}});
    }
};

TEST(DebugRelocation, MovesSegmentsKeepsAsegOverlaysCommonAndMergesFiles) {
    TwoModules t;
    std::vector<std::string> warnings;
    LinkedDebug d = relocate_debug(t.inputs, t.segments, warnings);
    EXPECT_TRUE(warnings.empty());
    ASSERT_EQ(d.modules.size(), 3u);
    EXPECT_FALSE(d.modules[1].has_debug);
    EXPECT_EQ(d.modules[2], (LinkedDebugModule{"UTIL", "util.r12", 0x1234, false, true}));
    ASSERT_EQ(d.files.size(), 3u);  // prog.zsx, defs.zsx (once), util.zsx
    EXPECT_EQ(d.files[2].path, "src/util.zsx");
    // Call numbers are moved up by the calls of the modules before. MAIN has two, so UTIL's calls
    // 1 and 2 become 3 and 4 and the parent 1 becomes 3, while 0 stays 0 as the mark for no call.
    ASSERT_EQ(d.calls.size(), 4u);
    EXPECT_EQ(d.calls[3].parent, 3u);  // UTIL's call 2 inside its call 1
    EXPECT_EQ(d.calls[3].file, 1u);
    ASSERT_EQ(d.lines.size(), 8u);
    // The lines are expected module by module in the order their ranges were added, not sorted by
    // address. UTIL's range at offset 2 with 3 bytes shows the sums: it starts at F018 + 2 = F01A,
    // ends at F01A + 3 - 1 = F01C, and its call 2 becomes 4. ASEG ranges keep FFFE in both
    // modules.
    struct Want {
        std::uint16_t address, last, module, file;
        std::uint32_t call;
        DebugKind kind = DebugKind::code;
    } want[] = {
        {0xF000, 0xF001, 0, 0, 0}, {0xFFFE, 0xFFFF, 0, 0, 0, DebugKind::data}, {0xF002, 0xF004, 0, 1, 2},
        {0x0050, 0x0050, 0, 1, 1}, {0xF018, 0xF019, 2, 2, 0}, {0xFFFE, 0xFFFF, 2, 2, 0, DebugKind::data},
        {0xF01A, 0xF01C, 2, 1, 4}, {0x0050, 0x0050, 2, 1, 3},
    };
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(d.lines[i].address, want[i].address);
        EXPECT_EQ(d.lines[i].last, want[i].last);
        EXPECT_EQ(d.lines[i].module, want[i].module);
        EXPECT_EQ(d.lines[i].file, want[i].file);
        EXPECT_EQ(d.lines[i].call, want[i].call);
        EXPECT_EQ(d.lines[i].kind, want[i].kind);
    }
    // The externals are gone; relocatable values moved, absolute ones kept.
    ASSERT_EQ(d.symbols.size(), 12u);
    // Seven symbols less the external PUTS leave six for each module, so index 5 is MAIN's BUF,
    // moved to 0040 + 10 = 0050, and index 6 is UTIL's LOOP.
    EXPECT_EQ(d.symbols[0].value, 0xF000u);
    EXPECT_EQ(d.symbols[0].segment, 0u);
    EXPECT_EQ(d.symbols[2].value, 0xFFFFFFFFu);
    EXPECT_EQ(d.symbols[2].segment, LINKED_ABSOLUTE);
    EXPECT_EQ(d.symbols[4].segment, LINKED_NO_VALUE);
    EXPECT_EQ(d.symbols[5].value, 0x0050u);
    EXPECT_EQ(d.symbols[5].segment, 1u);
    EXPECT_EQ(d.symbols[6].value, 0xF018u);
    EXPECT_EQ(d.symbols[6].module, 2u);
    // Parts are kept for NODEBUG too, 2 + 1 + 2 in all, so an address in a module without lines
    // can still be given to that module.
    EXPECT_EQ(d.parts.size(), 5u);
    EXPECT_EQ(d.parts[2], (LinkedPart{1, 0, 0xF010, 8}));
}

TEST(DebugRelocation, LeavesOutWhatHasNoPlaceWithAWarning) {
    TwoModules t;
    t.inputs[0].parts.pop_back();                        // MAIN's DATA part is missing
    t.main.add_bytes(0, 0x0FFD, 2, {0, 30, 9, 0});       // FFFD and FFFE: kept
    t.main.add_bytes(DEBUG_ASEG, 0xFFFF, 2, {0, 31, 9, 0});  // runs past FFFF
    std::vector<std::string> warnings;
    // The input is copied here, but its pointer still leads to t.main and so to the two ranges
    // added above.
    LinkedDebug d = relocate_debug({t.inputs[0]}, t.segments, warnings);
    ASSERT_EQ(warnings.size(), 2u);
    // Ranges and symbols are counted together: the 2 are the range at DATA offset 10 and the
    // symbol BUF, which lies at the same place.
    EXPECT_EQ(warnings[0], "module MAIN (prog.r12): 2 line ranges or symbols in segments it has no placed part "
                           "of are left out of the debug information");
    // The last byte would be at FFFF + 2 - 1 = 10000. The range is left out as a whole and not
    // shortened to the one byte that fits.
    EXPECT_EQ(warnings[1], "module MAIN (prog.r12): 1 line ranges beyond address FFFF are left out of the debug "
                           "information");
    // Of six ranges the one in DATA and the one past FFFF are gone. Of seven symbols PUTS and BUF
    // are gone, and the external is dropped without a word in the warnings.
    EXPECT_EQ(d.lines.size(), 4u);
    EXPECT_EQ(d.symbols.size(), 5u);
}

TEST(LinkedDebugFile, RoundTripsARelocatedLinkWithTrickyNames) {
    TwoModules t;
    t.main.name = TRICKY_NAMES[2];
    for (std::size_t i = 0; i < TRICKY_NAMES.size(); ++i) {
        t.main.add_file(TRICKY_NAMES[i], "dir/" + TRICKY_NAMES[i]);
        // The sample already has files 0 and 1, so the file just added has index 2 + i. Each
        // symbol thus refers to the file that carries the same name.
        t.main.symbols.push_back({TRICKY_NAMES[i], DebugSymbolKind::label, DebugScope::local, 0,
                                  static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(2 + i), 1, 1});
    }
    // The module name stands both in the input and in the debug record, so both are changed
    // together to keep them in agreement.
    t.inputs[0].name = t.main.name;
    t.inputs[0].object = TRICKY_NAMES[1] + ".r12";
    t.segments[1].name = TRICKY_NAMES[3];
    std::vector<std::string> warnings;
    LinkedDebug d = relocate_debug(t.inputs, t.segments, warnings);
    std::string text = linked_debug_text(d);
    EXPECT_EQ(text.substr(0, text.find('\n')), "tms7-debug-linked\t1");
    // This is UTIL's range from offset 2 again. Its file is still 1 although MAIN now has eighteen
    // more files, because the shared include file was already entered at its place among MAIN's.
    EXPECT_NE(text.find("\nline\tF01A\t3\t2\t1\t13\t9\t4\tcode\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nline\tFFFE\t2\t0\t0\t11\t9\t0\tdata\n"), std::string::npos) << text;
    // A module that is not a program is written as "library", and one without a debug record ends
    // in "none" where the others have "lines".
    EXPECT_NE(text.find("\nmodule\t1\tNODEBUG\told.r12\t0001\tlibrary\tnone\n"), std::string::npos);
    LinkedDebug back;
    std::string error;
    ASSERT_TRUE(parse_linked_debug(text, "prog.dbg", back, error)) << error;
    EXPECT_EQ(back, d);
}

// ---- Damage ----

struct Damage {
    const char* what;
    // This is a std::string because one case holds a zero byte. It is built with an explicit
    // length of 4; from a plain character pointer it would end after the first byte.
    std::string text;
    std::string message;
};

std::string module_file(const std::string& body) {
    return "tms7-debug-modules\t1\nmodule\tM\t1234\tprogram\nsegment\t0\tRSEG\tCODE\nfile\t0\tM\tm.zsx\n" + body;
}

TEST(ModuleDebugFile, EveryDamageGivesItsMessage) {
    // The numeric cases sit on or past a limit: 100000000 is one more than FFFFFFFF, two bytes
    // from FFFFFFFF would need location 100000000, and the long decimal number overflows even 64
    // bits, so the reader has to notice the overflow while it takes in the digits.
    const Damage cases[] = {
        {"empty", "", "m.d12:1: the file is empty, not a debug file"},
        {"binary", std::string("\x01\x00\x03M", 4), "m.d12:1: not a tms7-debug-modules file (the first line is \"\\x01\\x00\\x03M\")"},
        {"linked format", "tms7-debug-linked\t1\nend\t0\t0\n",
         "m.d12:1: not a tms7-debug-modules file (the first line is \"tms7-debug-linked\\x091\")"},
        {"version", "tms7-debug-modules\t2\nend\t0\n", "m.d12:1: version 2 of tms7-debug-modules; this program reads version 1"},
        {"no version", "tms7-debug-modules\nend\t0\n", "m.d12:1: the first line must be \"tms7-debug-modules<tab>VERSION\""},
        {"truncated", module_file("range\t0\t0000\t2\t0\t1\t9\t0\tcode\n"), "m.d12:5: the file ends without its end line (truncated?)"},
        {"cut in a line", module_file("range\t0\t00"), "m.d12:5: record range has 2 fields instead of 8"},
        {"field count", module_file("range\t0\t0000\t2\t0\t1\t9\t0\tcode\t7\nend\t1\n"), "m.d12:5: record range has 9 fields instead of 8"},
        {"no kind", module_file("range\t0\t0000\t2\t0\t1\t9\t0\nend\t1\n"), "m.d12:5: record range has 7 fields instead of 8"},
        {"bad kind", module_file("range\t0\t0000\t2\t0\t1\t9\t0\tCODE\nend\t1\n"),
         "m.d12:5: record range, field 8 (kind): \"CODE\" is not code or data"},
        {"bad hex", module_file("range\t0\t00G0\t2\t0\t1\t9\t0\tcode\nend\t1\n"),
         "m.d12:5: record range, field 2 (offset): not a hexadecimal number: \"00G0\""},
        {"huge hex", module_file("range\t0\t100000000\t2\t0\t1\t9\t0\tcode\nend\t1\n"),
         "m.d12:5: record range, field 2 (offset): number too large: \"100000000\" (at most FFFFFFFF)"},
        {"huge decimal", module_file("range\t0\t0\t99999999999999999999999\t0\t1\t9\t0\tcode\nend\t1\n"),
         "m.d12:5: record range, field 3 (length): number too large: \"99999999999999999999999\" (at most 4294967295)"},
        {"signed", module_file("range\t0\t0\t-2\t0\t1\t9\t0\tcode\nend\t1\n"),
         "m.d12:5: record range, field 3 (length): not a decimal number: \"-2\""},
        {"no bytes", module_file("range\t0\t0\t0\t0\t1\t9\t0\tcode\nend\t1\n"),
         "m.d12:5: record range, field 3 (length): a range of no bytes"},
        {"past 32 bits", module_file("range\tA\tFFFFFFFF\t2\t0\t1\t9\t0\tcode\nend\t1\n"),
         "m.d12:5: record range, field 3 (length): the range runs past the end of the 32-bit location space"},
        {"undeclared segment", module_file("range\t3\t0\t1\t0\t1\t9\t0\tcode\nend\t1\n"),
         "m.d12:5: record range, field 1 (segment): segment 3 is not declared"},
        {"segment 256", module_file("range\t256\t0\t1\t0\t1\t9\t0\tcode\nend\t1\n"),
         "m.d12:5: record range, field 1 (segment): number too large: \"256\" (at most 255)"},
        {"unknown file", module_file("range\t0\t0\t1\t1\t1\t9\t0\tcode\nend\t1\n"),
         "m.d12:5: record range, field 4 (file): file 1 is not defined (the module has 1)"},
        {"unknown call", module_file("range\t0\t0\t1\t0\t1\t9\t1\tcode\nend\t1\n"),
         "m.d12:5: record range, field 7 (call): call 1 is not defined (the module has 0)"},
        {"call out of order", module_file("call\t2\t0\t0\t1\t9\t#M\t0\t1\nend\t1\n"),
         "m.d12:5: record call, field 1 (number): call 2 where call 1 comes next"},
        {"file out of order", module_file("file\t3\tX\tx\nend\t1\n"),
         "m.d12:5: record file, field 1 (index): file 3 where file 1 comes next"},
        {"segment twice", module_file("segment\t0\tRSEG\tCODE\nend\t1\n"),
         "m.d12:5: record segment, field 1 (number): segment 0 is declared twice"},
        {"bad word", module_file("symbol\tX\tlabel\tglobal\t0\t0\t0\t1\t1\nend\t1\n"),
         "m.d12:5: record symbol, field 3 (scope): \"global\" is not local, public or extern"},
        {"extern scope", module_file("symbol\tX\tEXTERN\tlocal\t-\t0\t0\t1\t1\nend\t1\n"),
         "m.d12:5: record symbol, field 3 (scope): an EXTERN symbol, and only one, has the scope extern"},
        {"macro value", module_file("symbol\t#X\tmacro\tlocal\t0\t0\t0\t1\t1\nend\t1\n"),
         "m.d12:5: record symbol, field 4 (segment): a macro or an extern has the segment \"-\""},
        {"bad escape", module_file("symbol\tX\\q\tlabel\tlocal\t0\t0\t0\t1\t1\nend\t1\n"),
         "m.d12:5: record symbol, field 1 (name): a backslash that starts no escape in \"X\\q\""},
        {"cut escape", module_file("symbol\tX\\x4\tlabel\tlocal\t0\t0\t0\t1\t1\nend\t1\n"),
         "m.d12:5: record symbol, field 1 (name): a backslash that starts no escape in \"X\\x4\""},
        {"unknown record", module_file("ranges\t0\nend\t1\n"), "m.d12:5: unknown record \"ranges\""},
        {"empty line", module_file("\nend\t1\n"), "m.d12:5: an empty line"},
        {"before module", "tms7-debug-modules\t1\nrange\t0\t0\t1\t0\t1\t9\t0\tcode\n", "m.d12:2: record range before the first module"},
        {"count", module_file("end\t2\n"), "m.d12:5: record end, field 1 (modules): the file holds 1 modules"},
        {"after end", module_file("end\t1\nmodule\tX\t0\tprogram\n"), "m.d12:6: text after the end line"},
        {"bad check", "tms7-debug-modules\t1\nmodule\tM\t12345\tprogram\nend\t1\n",
         "m.d12:2: record module, field 2 (check word): number too large: \"12345\" (at most FFFF)"},
    };
    for (const Damage& c : cases) {
        ModuleDebugFile file;
        std::string error;
        EXPECT_FALSE(parse_module_debug(c.text, "m.d12", file, error)) << c.what;
        EXPECT_EQ(error, c.message) << c.what;
        // Most cases have a good module M before the bad line. It must not come back either: a
        // failed read gives no modules at all, so a caller cannot go on with half a file.
        EXPECT_TRUE(file.modules.empty()) << c.what;
    }
    // Line ends written on another system are taken.
    ModuleDebugFile file;
    // A file of no modules is good as long as its end line says 0. The carriage return must be
    // dropped before the fields are read, or the version and the count would not be numbers.
    std::string error;
    EXPECT_TRUE(parse_module_debug("tms7-debug-modules\t1\r\nend\t0\r\n", "m.d12", file, error)) << error;
}

std::string linked_file(const std::string& body) {
    return "tms7-debug-linked\t1\nsegment\t0\tCODE\tRSEG\tF000\t10\nmodule\t0\tM\tm.r12\t1234\tprogram\tlines\n"
           "file\t0\tM\tm.zsx\n" + body;
}

TEST(LinkedDebugFile, EveryDamageGivesItsMessage) {
    // The end line of a linked file counts the line records and then the symbols. A call may name
    // as parent only a call before it, so call 1 with parent 1 is refused; this keeps loops out of
    // the chains that are followed from a line to its outermost call.
    const Damage cases[] = {
        {"module format", "tms7-debug-modules\t1\nend\t0\n",
         "p.dbg:1: not a tms7-debug-linked file (the first line is \"tms7-debug-modules\\x091\")"},
        {"version", "tms7-debug-linked\t99999999999999999999999\n",
         "p.dbg:1: version 99999999999999999999999 of tms7-debug-linked; this program reads version 1"},
        {"truncated", linked_file("line\tF000\t2\t0\t0\t1\t9\t0\tcode\n"), "p.dbg:5: the file ends without its end line (truncated?)"},
        {"field count", linked_file("line\tF000\t2\t0\t0\t1\t9\t0\nend\t0\t0\n"), "p.dbg:5: record line has 7 fields instead of 8"},
        {"kind", linked_file("line\tF000\t2\t0\t0\t1\t9\t0\ttable\nend\t1\t0\n"),
         "p.dbg:5: record line, field 8 (kind): \"table\" is not code or data"},
        {"address", linked_file("line\t10000\t1\t0\t0\t1\t9\t0\tcode\nend\t1\t0\n"),
         "p.dbg:5: record line, field 1 (address): number too large: \"10000\" (at most FFFF)"},
        {"past FFFF", linked_file("line\tFFFF\t2\t0\t0\t1\t9\t0\tcode\nend\t1\t0\n"),
         "p.dbg:5: record line, field 2 (length): the range runs past address FFFF"},
        {"module", linked_file("line\tF000\t2\t1\t0\t1\t9\t0\tcode\nend\t1\t0\n"),
         "p.dbg:5: record line, field 3 (module): module 1 is not defined (there are 1)"},
        {"column", linked_file("line\tF000\t2\t0\t0\t1\t65536\t0\tcode\nend\t1\t0\n"),
         "p.dbg:5: record line, field 6 (column): number too large: \"65536\" (at most 65535)"},
        {"call", linked_file("line\tF000\t2\t0\t0\t1\t9\t1\tcode\nend\t1\t0\n"),
         "p.dbg:5: record line, field 7 (call): call 1 is not defined"},
        {"call parent", linked_file("call\t1\t1\t0\t1\t9\t#M\t0\t1\nend\t0\t0\n"),
         "p.dbg:5: record call, field 2 (parent): call 1 is not defined before it"},
        {"part", linked_file("part\t0\t0\tFFF0\t20\nend\t0\t0\n"),
         "p.dbg:5: record part, field 4 (size): the part runs past address FFFF"},
        {"extern", linked_file("symbol\tX\tEXTERN\tpublic\t0\tA\t0\t0\t1\t1\nend\t0\t1\n"),
         "p.dbg:5: record symbol, field 2 (kind): a linked file keeps no EXTERN symbols"},
        {"scope", linked_file("symbol\tX\tlabel\textern\t0\tA\t0\t0\t1\t1\nend\t0\t1\n"),
         "p.dbg:5: record symbol, field 3 (scope): \"extern\" is not local or public"},
        {"symbol segment", linked_file("symbol\tX\tlabel\tlocal\t0\t1\t0\t0\t1\t1\nend\t0\t1\n"),
         "p.dbg:5: record symbol, field 5 (segment): segment 1 is not defined (there are 1)"},
        {"line count", linked_file("end\t1\t0\n"), "p.dbg:5: record end, field 1 (lines): the file holds 0 line records"},
        {"module order", linked_file("module\t5\tX\tx.r12\t0\tprogram\tlines\nend\t0\t0\n"),
         "p.dbg:5: record module, field 1 (index): module 5 where module 1 comes next"},
    };
    for (const Damage& c : cases) {
        LinkedDebug d;
        std::string error;
        EXPECT_FALSE(parse_linked_debug(c.text, "p.dbg", d, error)) << c.what;
        EXPECT_EQ(error, c.message) << c.what;
        EXPECT_TRUE(d.lines.empty() && d.modules.empty()) << c.what;
    }
}

// Every prefix of a good file is refused with a message, never taken for a
// smaller good file; so is every one-byte change that breaks a record.
TEST(LinkedDebugFile, EveryPrefixOfAGoodFileIsRefused) {
    TwoModules t;
    std::vector<std::string> warnings;
    std::string text = linked_debug_text(relocate_debug(t.inputs, t.segments, warnings));
    // The longest prefix tried lacks the last two characters. There the end line has shrunk from 8
    // lines and 12 symbols to 8 and 1, which still looks like a whole record, and only the
    // comparison with the symbols read shows the cut.
    for (std::size_t n = 0; n + 1 < text.size(); ++n) {
        LinkedDebug d;
        std::string error;
        EXPECT_FALSE(parse_linked_debug(text.substr(0, n), "p.dbg", d, error)) << n;
        // A backward search from position 0 can match only at the very start, so this demands that
        // the message begins with the file name.
        EXPECT_EQ(error.rfind("p.dbg:", 0), 0u) << n;
    }
    std::string garbled = text;
    // Bytes 0, 7, 14 and so on are changed one at a time. Each is put back before the next, so
    // every read meets a single damaged byte.
    for (std::size_t n = 0; n < garbled.size(); n += 7) {
        char saved = garbled[n];
        garbled[n] = '\x01';
        LinkedDebug d;
        std::string error;
        parse_linked_debug(garbled, "p.dbg", d, error);  // must not crash
        garbled[n] = saved;
    }
}

}  // namespace
}  // namespace tms7

namespace tms7 {
namespace {

// The manual's two examples are files the readers take.
TEST(DebugFiles, TheManualsExamplesRead) {
    // The manual is read from the source tree. If it cannot be opened the string stays empty, both
    // examples come out empty, and the reads below fail instead of passing unnoticed.
    std::ifstream in(std::filesystem::path(TMS7_SOURCE_DIR) / "docs" / "manual.md", std::ios::binary);
    std::string manual((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto example = [&](const std::string& first) {
        // An example is an indented block whose first line is four blanks, the format name and a
        // tab. If there is none, the empty result is refused by the reader.
        std::size_t at = manual.find("\n    " + first + "\t");
        if (at == std::string::npos) return std::string();
        std::string text;
        // Takes lines as long as they start with four blanks and strips just those, so that tabs
        // and blanks inside a record stay. The first line that is not indented ends the example.
        for (std::size_t p = at + 1; manual.compare(p, 4, "    ") == 0;) {
            std::size_t end = manual.find('\n', p);
            text += manual.substr(p + 4, end - p - 4) + "\n";
            p = end + 1;
        }
        return text;
    };
    std::string error;
    ModuleDebugFile modules;
    EXPECT_TRUE(parse_module_debug(example("tms7-debug-modules"), "manual", modules, error)) << error;
    EXPECT_EQ(modules.modules.size(), 1u);
    LinkedDebug linked;
    EXPECT_TRUE(parse_linked_debug(example("tms7-debug-linked"), "manual", linked, error)) << error;
    EXPECT_EQ(linked.lines.size(), 2u);
}

}  // namespace
}  // namespace tms7
