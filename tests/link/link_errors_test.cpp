// Every error and warning of the linker provoked once: the message, and for
// errors no image and no map.
#include <algorithm>

#include "link/link_text.h"
#include "support/link_support.h"

namespace tms7 {
namespace {

// A row of the table in EachErrorAndWarning, linked as a run of its own. The loop there assembles
// the sources, links them with the options, and then checks severity, message, image and map
// against the row.
struct MessageCase {
    const char* what;
    std::vector<std::string> sources;    // one object each: m1.r12, m2.r12, ...
    std::vector<std::string> arguments;  // options
    // Selects the prefix the message must carry, and with it which checks on image and map apply.
    bool error;
    // Written without the severity prefix and the line break, because the loop adds both before it
    // searches. The text must therefore run to the end of the line: a message cut short here would
    // not be found.
    const char* message;                 // a line of the messages
};

// A module with one NOP in the relocatable segment CODE. The source itself fixes no address:
// 0xF000 comes from the --place option a test passes, and other tests put the same module at 0.
// Linked without a placement for CODE, it ends in the "is not placed" error.
const std::string code_at_f000 = "        NAME    P\n        RSEG    CODE\n        NOP\n        END\n";

TEST(LinkMessages, EachErrorAndWarning) {
    // With no last address given, the range runs up to 0xFFFF, so the small segments below fit and
    // the case under test is the only reason to fail.
    const std::string place_code = "--place=CODE=0xF000";
    // The addresses in the messages follow from the sources. BSS 20 at 0xF000 takes 0xF000-0xF013,
    // and 0xF013 less 0xF00F gives the 4 bytes too many. Blocks of 16 bytes at 0x100 and 0x108
    // share 0x108-0x10F. DATA gives two bytes per value, so DATA 1,2 at 0x100 fills 0x100-0x103
    // and a word at 0x101 collides at 0x101-0x102. The range class errors name the operand byte,
    // one after the opcode: 0x0001 for code starting at 0, 0xF001 for CODE at 0xF000.
    const MessageCase cases[] = {
        {"no program module", {"        MODULE  L\n        NOP\n        END\n"}, {}, true,
         "no program module to link: modules opened with MODULE are library modules, linked only when a program "
         "module needs one of their publics"},
        {"segment types differ", {code_at_f000, "        NAME    Q\n        COMMON  CODE\n        END\n"}, {place_code},
         true, "segment CODE is RSEG in module P (m1.r12) but COMMON in module Q (m2.r12)"},
        {"alignment too large", {"        NAME    P\n        RSEG    CODE(16)\n        END\n"}, {place_code}, true,
         "segment CODE in module P (m1.r12) asks for alignment 2^16: at most 2^15 is possible"},
        {"segment not placed", {code_at_f000}, {}, true,
         "segment CODE (used by module P (m1.r12)) is not placed: add --place=CODE=ADDRESS"},
        {"segment placed twice", {code_at_f000}, {place_code, "--place=CODE=0x100"}, true,
         "segment CODE is placed twice: by --place=CODE=0xF000 and by --place=CODE=0x100"},
        {"segment does not fit", {"        NAME    P\n        RSEG    CODE\n        BSS     20\n        END\n"},
         {"--place=CODE=0xF000-0xF00F"}, true,
         "segment CODE (20 bytes from 0xF000) does not fit in --place=CODE=0xF000-0xF00F: it would end at 0xF013, "
         "after the last address 0xF00F (4 bytes too many)"},
        {"segment runs past 0xFFFF", {"        NAME    P\n        RSEG    CODE\n        BSS     2\n        END\n"},
         {"--place=CODE=0xFFFF"}, true,
         "segment CODE (2 bytes from 0xFFFF) does not fit in --place=CODE=0xFFFF: it would end at 0x10000, after "
         "the last address 0xFFFF (1 byte too many)"},
        {"segments overlap",
         {"        NAME    P\n        RSEG    ONE\n        BSS     16\n        RSEG    TWO\n        BSS     16\n        END\n"},
         {"--place=ONE=0x100", "--place=TWO=0x108"}, true, "segments ONE and TWO overlap at 0x0108-0x010F"},
        {"absolute code on a segment", {code_at_f000, "        NAME    Q\n        ORG     0F000H\n        NOP\n        END\n"},
         {place_code}, true, "absolute code of module Q (m2.r12) overlaps segment CODE at 0xF000"},
        {"absolute code of two modules",
         {"        NAME    P\n        ORG     100H\n        DATA    1,2\n        END\n",
          "        NAME    Q\n        ORG     101H\n        DATA    3\n        END\n"},
         {}, true, "absolute code of module Q (m2.r12) overlaps absolute code of module P (m1.r12) at 0x0101-0x0102"},
        {"a module writes an address twice",
         {"        NAME    P\n        ORG     100H\n        DATA    1\n        ORG     101H\n        BYTE    2\n        END\n"},
         {}, true, "module P (m1.r12) writes twice to the same address at 0x0101"},
        {"absolute code above 0xFFFF", {"        NAME    P\n        ORG     0FFFFH\n        DATA    1\n        END\n"}, {},
         true, "absolute code of module P (m1.r12) lies above 0xFFFF at 0x10000"},
        {"COMMON blocks disagree",
         {"        NAME    P\n        COMMON  C\n        BYTE    1,2\n        END\n",
          "        NAME    Q\n        COMMON  C\n        BYTE    1,3\n        END\n"},
         {"--place=C=0x200"}, true,
         "COMMON segment C: module P (m1.r12) and module Q (m2.r12) give different bytes at 0x0201"},
        {"undefined external",
         {"        NAME    P\n        EXTERN  X\n        CALL    @X\n        END\n",
          "        NAME    Q\n        EXTERN  X\n        DATA    X\n        END\n"},
         {}, true, "undefined external X (used by module P (m1.r12), module Q (m2.r12))"},
        {"public defined twice",
         {"        NAME    P\n        PUBLIC  X\nX       EQU     1\n        END\n",
          "        NAME    Q\n        PUBLIC  X\nX       EQU     2\n        END\n"},
         {}, true, "public X is defined twice: in module P (m1.r12) and in module Q (m2.r12)"},
        {"value outside its range class",
         {"        NAME    P\n        EXTERN  X\n        MOV     %X,A\n        END\n",
          "        NAME    Q\n        PUBLIC  X\n        RSEG    CODE\nX       NOP\n        END\n"},
         {place_code}, true,
         "module P (m1.r12), absolute address 0x0001: value 0xF000 (61440) is outside -128..255 (byte field, range "
         "class 1)"},
        {"register relocated above 255",
         {"        NAME    P\n        EXTERN  X\n        RSEG    CODE\n        MOV     A,X\n        END\n",
          "        NAME    Q\n        PUBLIC  X\nX       EQU     256\n        END\n"},
         {place_code}, true,
         "module P (m1.r12), segment CODE offset 0x0001 (address 0xF001): value 0x0100 (256) is outside 0..255 "
         "(byte field, range class 3)"},
        {"start address above 0xFFFF", {"        NAME    P\n        END     12345H\n"}, {}, true,
         "module P (m1.r12): start address 0x12345 lies above 0xFFFF"},
        {"bytes outside --range",
         {"        NAME    P\n        ORG     0EFFFH\n        DATA    1\n        END\n"}, {"--range=0xF000-0xFFFF"},
         true, "byte at 0xEFFF lies outside --range=0xF000-0xFFFF"},
        {"type lists differ",
         {"        NAME    P\n        EXTERN  X(1,2)\n        DATA    X\n        END\n",
          "        NAME    Q\n        PUBLIC  X(1,3)\nX       EQU     1\n        END\n"},
         {}, false,
         "type lists of X differ: (1,2) in the EXTERN of module P (m1.r12), (1,3) in the PUBLIC of module Q "
         "(m2.r12)"},
        {"external neither used nor defined", {"        NAME    P\n        EXTERN  X\n        NOP\n        END\n"}, {},
         false, "external X is declared (by module P (m1.r12)) but neither used nor defined"},
        {"two start addresses",
         {"        NAME    P\n        ORG     100H\nS       NOP\n        END     S\n",
          "        NAME    Q\n        ORG     200H\nS       NOP\n        END     S\n"},
         {}, false,
         "module Q (m2.r12) gives the start address 0x0200, but module P (m1.r12) gave 0x0100 first: the first holds"},
        {"--place of an unused segment", {code_at_f000}, {"--place=CODE,DATA=0xF000"}, false,
         "--place=CODE,DATA=0xF000 names segment DATA, which no linked module uses"},
        {"empty image", {"        NAME    P\n        END\n"}, {}, false, "the image is empty: no module gives any byte"},
    };
    // A failed expectation does not end the loop, so one run shows every row that went wrong; the
    // trace names the row.
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> arguments = c.arguments;
        // The map is requested in every row: a warning has to show up in it, and an error has to
        // leave it empty although it was asked for.
        arguments.push_back("--map=out.map");
        LinkResult result = testing::link_sources(c.sources, arguments);
        std::string messages = testing::messages_of(result);
        // Prefix and line break are part of the search text, so a message of the right wording but
        // the wrong severity, or with words added at its end, does not match.
        std::string line = std::string(c.error ? "error: " : "warning: ") + c.message + "\n";
        // A search instead of a comparison: a row may cause further messages beside the one it is
        // about. The tests below compare the whole text where the absence of others matters.
        EXPECT_NE(messages.find(line), std::string::npos) << messages;
        // This also limits those further messages: a warning row fails as soon as the link reports
        // any error.
        EXPECT_EQ(result.diagnostics.has_errors(), c.error) << messages;
        if (c.error) {
            EXPECT_TRUE(result.image.empty());
            EXPECT_TRUE(result.map.empty());
        } else {
            // Searched without the "warning: " prefix, so the map is free to introduce its
            // warnings in its own way.
            EXPECT_NE(result.map.find(c.message), std::string::npos) << "the map lists the warning";
        }
    }
}

// Two kinds of bad input are told apart by how the file begins. Content that cannot be an object
// is quoted back to the user, while an empty file or one that starts like an object gets a message
// with the byte position of the damage.
TEST(LinkMessages, AFileThatIsNoObjectIsCalledSo) {
    // Serves twice: cut or patched, it makes the damaged files, and whole, it is the good second
    // input of each link.
    const std::string object = testing::assemble_object(code_at_f000);
    struct Case {
        std::string bytes;
        std::string message;
    };
    // At most 16 bytes are quoted: eight spaces, NAME and four spaces make 16, and the dots show
    // that more follows, while the 13 bytes of the ORG line appear without dots. Strings
    // containing a zero byte need an explicit length, or they would end at it. The literal before
    // ELF is split because E would otherwise be read as a further hex digit. The last row replaces
    // bytes 1 and 2, the format number after the tag 01. Without its final FF, an object is one
    // byte shorter, so the error position is the length of the shortened file.
    const Case cases[] = {
        {"        NAME    MAIN\n        END\n",
         "error: main.zsx is not an object file (it starts with \"        NAME    \"...)\n"},
        {"\tORG\t0F000H\r\n", "error: main.zsx is not an object file (it starts with \"\\tORG\\t0F000H\\r\\n\")\n"},
        {"say \"a\\b\"", "error: main.zsx is not an object file (it starts with \"say \\\"a\\\\b\\\"\")\n"},
        {std::string("\x7F" "ELF\x02\x01\x01\x00", 8),
         "error: main.zsx is not an object file (it starts with \"\\x7FELF\\x02\\x01\\x01\\x00\")\n"},
        {std::string("\xFF\xFEN\x00", 4), "error: main.zsx is not an object file (it starts with \"\\xFF\\xFEN\\x00\")\n"},
        {std::string("\x00\x00\x00", 3), "error: main.zsx is not an object file (it starts with \"\\x00\\x00\\x00\")\n"},
        // What begins as an object is a damaged one and gets the reader's verdict.
        {"", "error: main.zsx: byte 0x0000: the file is empty\n"},
        {object.substr(0, 1), "error: main.zsx: byte 0x0000: the file ends inside a record NAME-HEADER (tag 01)\n"},
        {object.substr(0, object.size() - 1),
         "error: main.zsx: byte " + link_text::address(object.size() - 1) +
             ": the end-of-file byte FF after the last module is missing\n"},
        {object.substr(0, 1) + "\x03\x07" + object.substr(3),
         "error: main.zsx: byte 0x0000: unknown object format 03 07 in the module header (expected 03 02)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // CODE is placed and ok.r12 is intact, so the bad file is the only possible source of
        // messages.
        LinkResult result = testing::link_objects({{"main.zsx", c.bytes}, {"ok.r12", object}}, {"--place=CODE=0"});
        // The comparison covers the whole text: the bad file gets exactly one message, with no
        // follow-up errors.
        EXPECT_EQ(testing::messages_of(result), c.message);
        // The good module alone does not yield an image once another input was refused.
        EXPECT_TRUE(result.image.empty());
    }
    // A lone end-of-file byte is an object of no modules.
    LinkResult result = testing::link_objects({{"none.r12", "\xFF"}, {"ok.r12", object}}, {"--place=CODE=0"});
    // A warning and nothing else: the modules of the other file are linked without complaint.
    EXPECT_EQ(testing::messages_of(result), "warning: none.r12 holds no module\n");
}

TEST(LinkMessages, ASegmentThatDoesNotFitOverlapsNothing) {
    // TWO does not fit behind ONE; THREE, placed where TWO would have gone,
    // and FOUR, placed in ONE's range after TWO, are not said to overlap it.
    const std::string source = "        NAME    P\n        RSEG    ONE\n        BSS     16\n        RSEG    TWO\n"
                               "        BSS     4\n        RSEG    FOUR\n        BSS     1\n        RSEG    THREE\n"
                               "        BSS     16\n        END\n";
    // ONE fills 0x100-0x10F completely, so TWO would start at 0x110, which is also where THREE is
    // placed.
    LinkResult result =
        testing::link_sources({source}, {"--place=ONE,TWO,FOUR=0x100-0x10F", "--place=THREE=0x110", "--map=out.map"});
    // FOUR is reported from 0x0110, not 0x0114: a segment that does not fit leaves the next start
    // address where it was. That is why FOUR is 1 byte too many and not 5.
    EXPECT_EQ(testing::messages_of(result),
              "error: segment TWO (4 bytes from 0x0110) does not fit in --place=ONE,TWO,FOUR=0x100-0x10F: it would end at "
              "0x0113, after the last address 0x010F (4 bytes too many)\n"
              "error: segment FOUR (1 byte from 0x0110) does not fit in --place=ONE,TWO,FOUR=0x100-0x10F: it would end at "
              "0x0110, after the last address 0x010F (1 byte too many)\n");
    // Real overlaps of the others are still found.
    result = testing::link_sources({source}, {"--place=ONE,TWO=0x100-0x10F", "--place=THREE,FOUR=0x10F"});
    // THREE now takes 0x10F-0x11E and shares just 0x10F with ONE, so a single address is printed
    // instead of a range. TWO would have covered 0x110-0x113 inside THREE, yet no overlap is
    // reported for it. FOUR follows THREE at 0x11F and is clear of both.
    EXPECT_EQ(testing::messages_of(result),
              "error: segment TWO (4 bytes from 0x0110) does not fit in --place=ONE,TWO=0x100-0x10F: it would end at "
              "0x0113, after the last address 0x010F (4 bytes too many)\n"
              "error: segments ONE and THREE overlap at 0x010F\n");
}

TEST(LinkMessages, EachOverlappingSegmentIsReportedOnce) {
    // ONE 0x100-0x10F, TWO inside it, THREE from inside it to 0x115, FOUR
    // after ONE but inside THREE: each with the earlier one reaching farthest.
    const std::string source = "        NAME    P\n        RSEG    ONE\n        BSS     16\n        RSEG    TWO\n"
                               "        BSS     4\n        RSEG    THREE\n        BSS     16\n        RSEG    FOUR\n"
                               "        BSS     8\n        END\n";
    // The sizes 16, 4, 16 and 8 give ONE 0x100-0x10F, TWO 0x104-0x107, THREE 0x106-0x115 and FOUR
    // 0x112-0x119.
    LinkResult result = testing::link_sources(
        {source}, {"--place=ONE=0x100", "--place=TWO=0x104", "--place=THREE=0x106", "--place=FOUR=0x112"});
    // THREE also shares 0x106-0x107 with TWO, but is reported against ONE alone, which reaches
    // farther. Each range ends at the smaller of the two last addresses: 0x10F for ONE and THREE,
    // 0x115 for THREE and FOUR.
    EXPECT_EQ(testing::messages_of(result),
              "error: segments ONE and TWO overlap at 0x0104-0x0107\n"
              "error: segments ONE and THREE overlap at 0x0106-0x010F\n"
              "error: segments THREE and FOUR overlap at 0x0112-0x0115\n");
    // Many segments on one address: one message each, not one per pair.
    std::string many = "        NAME    P\n";
    // Every segment gets a placement of its own. Names listed together in one --place would be
    // laid out one behind the other and not overlap.
    std::vector<std::string> places;
    for (int i = 0; i < 250; ++i) {
        many += "        RSEG    S" + std::to_string(i) + "\n        BYTE    0\n";
        places.push_back("--place=S" + std::to_string(i) + "=0x200");
    }
    result = testing::link_sources({many + "        END\n"}, places);
    std::string messages = testing::messages_of(result);
    // Every segment but the first gives one line, 250 - 1 = 249. One line per pair would be 250 *
    // 249 / 2 = 31125.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 249);
    // All segments end at 0x200, and on such a tie the earliest stays the partner. Were it
    // replaced each time, the last line would name S248 and S249.
    EXPECT_NE(messages.find("error: segments S0 and S249 overlap at 0x0200\n"), std::string::npos) << messages;
}

TEST(LinkMessages, ModulesAssembledWithErrorsAreRefused) {
    // FOO is no instruction, but the assembler still writes an object file, and that object
    // records the failure for the linker to find.
    testing::AssemblyRun run = testing::assemble({{"t.zsx", "        NAME    BAD\n        FOO\n        END\n"}}, "t,NUL,t.r12");
    // Stops the test here if the assembly did not fail, since the link below would then prove
    // nothing.
    ASSERT_EQ(run.exit_code, 2);
    LinkResult result = testing::link_objects({{"bad.r12", run.file("t.r12")}}, {});
    // The message combines the module name from the object with the file name given to the link,
    // not the t.r12 it was assembled as.
    EXPECT_EQ(testing::messages_of(result), "error: module BAD in bad.r12 was assembled with errors\n");
    EXPECT_TRUE(result.image.empty());
}

TEST(LinkMessages, AFileWithoutModulesIsOnlyAWarning) {
    // The placement is needed for p.r12, whose segment CODE would otherwise add an error to the
    // expected text.
    LinkResult result = testing::link_objects({{"empty.r12", std::string(1, '\xFF')}, {"p.r12", testing::assemble_object(code_at_f000)}},
                                              {"--place=CODE=0"});
    EXPECT_EQ(testing::messages_of(result), "warning: empty.r12 holds no module\n");
}

}  // namespace
}  // namespace tms7
