// The linker's steps one at a time: which modules a link takes, where the
// segments and their parts go, and what every relocation record becomes.
#include "link/link_text.h"
#include "support/link_support.h"
#include "support/hex.h"

namespace tms7 {
namespace {

// A Link with the steps up to `last` run over objects assembled from `files`
// (one source per file, each possibly of many modules).
Link link_through(const std::vector<std::string>& files, int last, const std::vector<Placement>& placements = {}) {
    // `last` counts the steps after reading: 0 only reads, 1 also selects modules, 2 also collects
    // segments, 3 also places them. `placements` matters only at 3. Errors don't stop the
    // sequence, so callers look at link.diagnostics themselves.
    Link link;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Inputs are named f1.r12, f2.r12 and so on, in the order of `files`, which is also the
        // order of the link.
        link.inputs.push_back({"f" + std::to_string(i + 1) + ".r12", testing::assemble_object(files[i])});
    }
    read_objects(link);
    if (last >= 1) select_modules(link);
    if (last >= 2) collect_segments(link);
    if (last >= 3) place_segments(link, placements);
    return link;
}

// The selected modules in link order, each followed by "; ", the last one too. A module pulled in
// from a library carries its reason, as in "LA for FA (EXTERN in P); "; a program module has an
// empty reason and shows its name only.
std::string linked_modules(const Link& link) {
    std::string text;
    for (std::size_t m = 0; m < link.modules.size(); ++m) {
        text += link.name_of(m);
        if (!link.modules[m].reason.empty()) text += " for " + link.modules[m].reason;
        text += "; ";
    }
    return text;
}

// One selection: the sources, one per object file, and the text linked_modules must give for them.
struct SelectCase {
    const char* what;
    std::vector<std::string> files;
    const char* linked;
};

TEST(LinkSelect, LibraryModulesArePulledInUntilNothingChanges) {
    // One file of five library modules. LA needs FB and LB needs FC, so asking for FA pulls in a
    // chain of three. FC has two definers, LC and LC2: the first one found is taken, and LC2 stays
    // out without a duplicate error. Nothing asks for FU, so UNUSED is never linked.
    const std::string library =
        "        MODULE  LA\n        PUBLIC  FA\n        EXTERN  FB\nFA      DATA    FB\n        ENDMOD\n"
        "        MODULE  LB\n        PUBLIC  FB\n        EXTERN  FC\nFB      DATA    FC\n        ENDMOD\n"
        "        MODULE  UNUSED\n        PUBLIC  FU\nFU      NOP\n        ENDMOD\n"
        "        MODULE  LC\n        PUBLIC  FC\nFC      NOP\n        ENDMOD\n"
        "        MODULE  LC2\n        PUBLIC  FC\nFC      NOP\n        END\n";
    // The expected texts also fix the order: program modules come first even when the library file
    // precedes them, then library modules in the order they were pulled in. A public defined by
    // the program itself leaves the library's FC untouched.
    const SelectCase cases[] = {
        {"a chain through the library",
         {"        NAME    P\n        EXTERN  FA\n        DATA    FA\n        END\n", library},
         "P; LA for FA (EXTERN in P); LB for FB (EXTERN in LA); LC for FC (EXTERN in LB); "},
        {"the library before the program",
         {library, "        NAME    P\n        EXTERN  FB\n        DATA    FB\n        END\n"},
         "P; LB for FB (EXTERN in P); LC for FC (EXTERN in LB); "},
        {"a public the program defines itself",
         {"        NAME    P\n        PUBLIC  FC\nFC      NOP\n        END\n", library}, "P; "},
        {"a declared but unused external still pulls",
         {"        NAME    P\n        EXTERN  FC\n        END\n", library}, "P; LC for FC (EXTERN in P); "},
        {"every program module is linked",
         {"        NAME    P\n        ENDMOD\n        NAME    Q\n        END\n", library}, "P; Q; "},
    };
    for (const SelectCase& c : cases) {
        SCOPED_TRACE(c.what);
        Link link = link_through(c.files, 1);
        EXPECT_FALSE(link.diagnostics.has_errors());
        EXPECT_EQ(linked_modules(link), c.linked);
    }
}

// Segments and parts as "NAME@START+SIZE[module@address+size ...]".
std::string layout(const Link& link) {
    // Addresses are in hex with at least four digits, sizes in decimal. A segment's parts are
    // indexes into link.parts, so the parts have to be looked up there.
    std::string text;
    for (const LinkSegment& s : link.segments) {
        text += s.name + "@" + link_text::hex(s.start) + "+" + std::to_string(s.size) + "[";
        for (std::size_t p : s.parts) {
            const SegmentPart& part = link.parts[p];
            text += " " + link.name_of(part.module) + "@" + link_text::hex(part.address) + "+" + std::to_string(part.size);
        }
        text += " ] ";
    }
    return text;
}

// One placement: the sources, the values of the --place options without the option name, and the
// text layout() must give.
struct PlaceCase {
    const char* what;
    std::vector<std::string> files;
    std::vector<const char*> placements;
    const char* layout;
};

TEST(LinkPlace, SegmentsAndPartsGoWhereTheirTypeAndAlignmentSay) {
    // The number in parentheses is a power of two: CODE(8) aligns to 256. In the first case P
    // fills F000 to F002, Q moves from F003 to F004, and R moves from F005 to F100, so the segment
    // spans F101 - F000 = 257 bytes, gaps included. BLK asks for 0x41 but Q's part needs an even
    // address, so both overlaid parts start at 0x42. The stack case fills its range exactly: 0x80
    // to 0x97 is 24 bytes. In the origin case the NOP at offset 10H makes the size 17, and
    // stepping back by 8 doesn't shrink it.
    const PlaceCase cases[] = {
        {"parts concatenated in link order, each on its alignment",
         {"        NAME    P\n        RSEG    CODE\n        BSS     3\n        END\n",
          "        NAME    Q\n        RSEG    CODE(2)\n        BSS     1\n        END\n",
          "        NAME    R\n        RSEG    CODE(8)\n        BSS     1\n        END\n"},
         {"CODE=0xF000"},
         "CODE@F000+257[ P@F000+3 Q@F004+1 R@F100+1 ] "},
        {"the segment starts on its largest alignment",
         {"        NAME    P\n        RSEG    CODE\n        BSS     1\n        RSEG    DATA(1)\n        BSS     1\n"
          "        END\n"},
         {"CODE,DATA=0x101"},
         "CODE@0101+1[ P@0101+1 ] DATA@0102+1[ P@0102+1 ] "},
        {"COMMON parts overlay, the largest gives the size",
         {"        NAME    P\n        COMMON  BLK\n        BSS     2\n        END\n",
          "        NAME    Q\n        COMMON  BLK(1)\n        BSS     5\n        END\n"},
         {"BLK=0x41"},
         "BLK@0042+5[ P@0042+2 Q@0042+5 ] "},
        {"STACK parts concatenated; reserved space counts",
         {"        NAME    P\n        STACK   STK\n        BSS     16\n        END\n",
          "        NAME    Q\n        STACK   STK\n        BSS     8\n        END\n"},
         {"STK=0x80-0x97"},
         "STK@0080+24[ P@0080+16 Q@0090+8 ] "},
        {"an origin inside a segment extends it",
         {"        NAME    P\n        RSEG    CODE\n        ORG     $+10H\n        NOP\n        ORG     $-8\n"
          "        END\n"},
         {"CODE=0"},
         "CODE@0000+17[ P@0000+17 ] "},
        {"an empty segment takes no room",
         {"        NAME    P\n        RSEG    NONE\n        RSEG    CODE\n        NOP\n        END\n"},
         {"NONE,CODE=0x200"},
         "NONE@0200+0[ P@0200+0 ] CODE@0200+1[ P@0200+1 ] "},
        {"an empty segment after one that ends at 0xFFFF starts at 0x10000",
         {"        NAME    P\n        RSEG    CODE\n        BSS     2\n        RSEG    NONE\n        END\n"},
         {"CODE,NONE=0xFFFE"},
         "CODE@FFFE+2[ P@FFFE+2 ] NONE@10000+0[ P@10000+0 ] "},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Placement> placements;
        for (const char* text : c.placements) {
            Placement p;
            // A placement that doesn't parse ends the whole test, since the layouts after it would
            // mean nothing.
            ASSERT_TRUE(parse_placement(text, p)) << text;
            placements.push_back(p);
        }
        Link link = link_through(c.files, 3, placements);
        // messages_of takes a LinkResult, so the diagnostics are wrapped in one whose other fields
        // are placeholders. The fields are given by position: a change to their order in
        // LinkResult has to be followed here.
        EXPECT_EQ(testing::messages_of(LinkResult{link.diagnostics, {}, {}, ImageFormat::binary, {}, {}, {}}), "");
        EXPECT_EQ(layout(link), c.layout);
    }
}

// One source line to assemble and link, and the bytes its field must hold afterwards.
struct FieldCase {
    const char* line;
    const char* bytes;  // at the start of CODE, in hex
};

// One field in CODE at 0x1000; DATA at 0x12FF with TABLE at 0x1300, so that
// the low byte of TABLE carries into the high byte; X = 1234FFFFH, Y = -1.
TEST(LinkRelocate, EveryRecordGivesItsBytes) {
    // X and Y are defined in another module, so their values are known only at link time. X ends
    // in FFFFH so that adding 1 carries into its upper word.
    const std::string library =
        "        NAME    Q\n        PUBLIC  X,Y\nX       EQU     1234FFFFH\nY       EQU     -1\n        END\n";
    // The offset has to be added to the full value before a part is cut out. TABLE-2 is 12FEH, so
    // its high byte is 12, not 13; X+1 is 12350000H, so its upper word is 1235. .SFE.DATA is one
    // past the last byte: DATA holds 12FFH and 1300H, which gives 1301H. Y is -1 and fits a byte
    // as FF, while Y+2 wraps round to 1. The last two rows put the field inside an instruction,
    // after its opcode byte.
    const FieldCase cases[] = {
        {"DATA    TABLE", "13 00"},
        {"DATA    TABLE-2", "12 FE"},
        {"BYTE    .HIGH.TABLE", "13"},
        {"BYTE    .LOW.TABLE", "00"},
        {"BYTE    .HIGH.(TABLE-2)", "12"},
        {"BYTE    .LOW.(TABLE-2)", "FE"},
        {"DATA    .HWRD.TABLE", "00 00"},
        {"DATA    .LWRD.(TABLE+100H)", "14 00"},
        {"DATA    .HWRD.(X+1)", "12 35"},
        {"DATA    .LWRD.(X+1)", "00 00"},
        {"BYTE    .HIGH.(X+1),.LOW.(X+2)", "00 01"},
        {"LONG    X+1", "12 35 00 00"},
        {"LONG    TABLE", "00 00 13 00"},
        {"LONG    .SFE.DATA", "00 00 13 01"},
        {"DATA    .SFB.DATA,.SFE.DATA", "12 FF 13 01"},
        {"DATA    .SFB.CODE", "10 00"},
        {"BYTE    Y", "FF"},
        {"BYTE    Y-1", "FE"},
        {"DATA    Y+2", "00 01"},
        {"MOVD    %TABLE+1,R2", "88 13 01 02"},
        {"BR      @TABLE(B)", "AC 13 00"},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.line);
        // The line under test comes first in CODE. DATA starts with one byte of padding, which
        // puts TABLE at 12FFH + 1 = 1300H.
        std::string program = "        NAME    P\n        EXTERN  X,Y\n        RSEG    CODE\n        " + std::string(c.line) +
                              "\n        RSEG    DATA\n        BYTE    0\nTABLE   BYTE    0\n        END\n";
        // The binary image starts at the lowest used address. CODE is placed below DATA, so the
        // field under test is at offset 0 of the image.
        LinkResult result = testing::link_sources({program, library},
                                                  {"--place=CODE=0x1000", "--place=DATA=0x12FF", "-o", "x.bin"});
        ASSERT_EQ(testing::messages_of(result), "");
        std::string expected = c.bytes;
        // Each byte takes two digits and a space, except that the last has no space: "88 13 01 02"
        // has 11 characters, and (11 + 1) / 3 = 4 bytes are compared.
        EXPECT_EQ(testing::hex(result.image.substr(0, (expected.size() + 1) / 3)), expected);
    }
}

}  // namespace
}  // namespace tms7

namespace tms7 {
namespace {

// The arguments for one link of the same small program, and the image they must give.
struct WriteCase {
    std::vector<std::string> arguments;
    const char* image;  // hex, or text for the text formats
};

// Bytes 11 22 at 0x100 and 33 at 0x103; start address 0x100.
TEST(LinkWrite, ImageFilesOfEveryFormat) {
    const std::string program =
        "        NAME    W\n        ORG     100H\nS       BYTE    11H,22H\n        ORG     103H\n"
        "        BYTE    33H\n        END     S\n";
    // Without --range a binary image runs from the lowest to the highest used address, here 0x100
    // to 0x103, and the gap at 0x102 gets the fill byte, 0xFF by default. The range 0xFE to 0x104
    // adds two fill bytes in front and one behind. The text formats leave the gap out and write
    // two data records. The file extension chooses the format unless --format is given, as for
    // w.img. The S0 record holds the module name, 57 being the letter W.
    const WriteCase cases[] = {
        {{"-o", "w.bin"}, "11 22 FF 33"},
        {{"-o", "w.bin", "--fill=0"}, "11 22 00 33"},
        {{"-o", "w.bin", "--range=0xFE-0x104", "--fill=0xAA"}, "AA AA 11 22 AA 33 AA"},
        {{"-o", "w.hex"}, ":020100001122CA\n:0101030033C8\n:0400000500000100F6\n:00000001FF\n"},
        {{"-o", "w.img", "--format=ihex"}, ":020100001122CA\n:0101030033C8\n:0400000500000100F6\n:00000001FF\n"},
        {{"-o", "w.mot"}, "S004000057A4\nS10501001122C6\nS104010333C4\nS5030002FA\nS9030100FB\n"},
    };
    for (const WriteCase& c : cases) {
        // The trace reads two arguments, so a case needs at least two.
        SCOPED_TRACE(c.arguments.front() + " " + c.arguments[1]);
        LinkResult result = testing::link_sources({program}, c.arguments);
        ASSERT_EQ(testing::messages_of(result), "");
        // Binary images are compared as hex digits; the text formats are compared as they are,
        // line ends included.
        bool binary = result.format == ImageFormat::binary;
        EXPECT_EQ(binary ? testing::hex(result.image) : result.image, c.image);
    }
}

// The map is made when --map asks for it, and only then.
TEST(LinkWrite, TheMapOnlyWhenAskedFor) {
    const std::string program = "        NAME    W\n        RSEG    CODE\n        NOP\n        END\n";
    LinkResult without = testing::link_sources({program}, {"--place=CODE=0xF000"});
    LinkResult with = testing::link_sources({program}, {"--place=CODE=0xF000", "--map=w.map"});
    EXPECT_EQ(without.map, "");
    // rfind with position 0 tests for a prefix: it looks at the start of the text only.
    EXPECT_EQ(with.map.rfind("tms7link map of m1.hex\n", 0), 0u) << with.map;
    // Asking for a map must not change the image.
    EXPECT_EQ(without.image, with.image);
    // No -o was given, so the output name comes from the input, which link_sources calls m1.
    EXPECT_EQ(without.output, "m1.hex");
}

// Used counts every address of a range that a placed segment or absolute
// code occupies, whichever option placed it.
TEST(LinkWrite, TheMemoryTableOfTheMap) {
    // CODE takes 0x100 to 0x10F, DATA moves from 0x11D up to 0x120 for its alignment of 4 and ends
    // at 0x123, and the absolute bytes sit at 0x1FF and 0x200, on both sides of the end of CODE's
    // range.
    const std::string program =
        "        NAME    W\n        RSEG    CODE\n        BSS     10H\n        RSEG    DATA(2)\n        BSS     4\n"
        "        RSEG    EMPTY\n        ASEG\n        ORG     1FFH\n        BYTE    1,2\n        END\n";
    // The ranges overlap on purpose. NONE and NOTHING name segments that the program doesn't have,
    // and =0 gives a start without an end.
    LinkResult result =
        testing::link_sources({program}, {"--place=CODE=0x100-0x1FF", "--place=DATA=0x11D-0x13F",
                                          "--place=NONE,EMPTY=0", "--place=NOTHING=0x300-0x30F", "--map=-"});
    ASSERT_FALSE(result.diagnostics.has_errors()) << testing::messages_of(result);
    std::size_t memory = result.map.find("\nMemory\n");
    ASSERT_NE(memory, std::string::npos) << result.map;
    // The table runs from its heading to the next blank line.
    std::string table = result.map.substr(memory, result.map.find("\n\n", memory + 1) - memory);
    // CODE's range counts 0x10 bytes of CODE, 4 of DATA and the one absolute byte at 0x1FF: 0x15
    // used, 0xEB free. The range from 0 also sees the byte at 0x200, hence 0x16, and without an
    // end it reaches 0xFFFF. Unknown segment names are left out of the list, and a range with none
    // left shows a dash.
    EXPECT_EQ(table,
              "\nMemory\n"
              "Range      Segments  Size   Used  Free\n"
              "0100-01FF  CODE      0100   0015  00EB\n"
              "011D-013F  DATA      0023   0004  001F\n"
              "0000-FFFF  EMPTY     10000  0016  FFEA\n"
              "0300-030F  -         0010   0000  0010");
}

}  // namespace
}  // namespace tms7
