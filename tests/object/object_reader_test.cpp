// Object-file reader: modules as plain values from an assembled source, every
// kind of damage reported with its offset and module, and arbitrary bytes
// never crashing.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "object/format.h"
#include "object/object_dump.h"
#include "object/object_file.h"
#include "support/assembly_run.h"
#include "support/hex.h"

namespace tms7 {
namespace {

using testing::bytes;

// `module` must run from the header tag through the end tag, because the check covers all of those
// bytes. The check goes in high byte first. No end-of-file byte is added, so a caller that wants a
// complete file appends FF itself.
std::string with_check(const std::string& module) {
    std::uint16_t check = 0;
    for (char c : module) check = update_check(check, static_cast<std::uint8_t>(c));
    return module + static_cast<char>(check >> 8) + static_cast<char>(check & 0xFF);
}

// Header of a program module named M, dated 1/1/26.
std::string header(int tag = 0x01) { return bytes({tag, 0x03, 0x02, 0x00, 1, 1, 26, 1, 'M'}); }

// The order of the RSEG lines fixes the numbers the test expects: CODE is segment 0, DATA is
// segment 1, and EXT, the one external, is number 0. MAIN ends with a start address and LIB
// without one, which covers two kinds of end record. Adding or moving a relocatable operand in
// MAIN means changing the `expected` table too.
const char* const two_modules =
    "        NAME    MAIN(7)\n"
    "        EXTERN  EXT(1,2)\n"
    "        PUBLIC  START,K\n"
    "K       EQU     5\n"
    "        RSEG    CODE(1)\n"
    "START   LDA     @TABLE-2\n"
    "        MOV     %.HIGH.TABLE,A\n"
    "        MOV     %.LOW.EXT,B\n"
    "        DATA    EXT+3,.SFE.(DATA)\n"
    "        BYTE    .SFB.CODE\n"
    "        RSEG    DATA\n"
    "TABLE   BSS     4\n"
    "        ENDMOD  START\n"
    "        MODULE  LIB\n"
    "        COMMON  BLOCK\n"
    "        TEXT    'AB'\n"
    "        END\n";

ObjectFile read_assembled(const std::string& source) {
    testing::AssemblyRun run = testing::assemble({{"t.zsx", source}}, "t,NUL,t.r12");
    // gtest's ASSERT macros need a function that returns void, so these checks are EXPECTs. After
    // a failure the function still returns `file`, perhaps empty, and the caller must check the
    // module count before it indexes.
    EXPECT_EQ(run.exit_code, 0) << run.console;
    ObjectFile file;
    ObjectDamage damage;
    EXPECT_TRUE(read_object_file(run.file("t.r12"), file, damage)) << damage.message;
    return file;
}

TEST(ObjectReader, ModulesOfAnAssembledSource) {
    ObjectFile file = read_assembled(two_modules);
    ASSERT_EQ(file.modules.size(), 2u);
    const ObjectModule& main = file.modules[0];
    EXPECT_TRUE(main.header.program);
    EXPECT_EQ(main.header.name, "MAIN");
    EXPECT_EQ(main.header.module_type, 7);
    ASSERT_EQ(main.segments.size(), 2u);
    EXPECT_EQ(main.segments[0].name, "CODE");
    EXPECT_EQ(main.segments[0].parameter, 1);
    EXPECT_EQ(main.segments[1].number, 1);
    ASSERT_EQ(main.externals.size(), 1u);
    EXPECT_EQ(main.externals[0].types, bytes({1, 2}));
    ASSERT_EQ(main.publics.size(), 2u);
    EXPECT_TRUE(main.publics[0].relocatable);
    EXPECT_FALSE(main.publics[1].relocatable);
    EXPECT_EQ(main.publics[1].value, 5u);
    EXPECT_EQ(main.end.kind, EndKind::relocatable);
    EXPECT_FALSE(main.assembled_with_errors);

    // The relocatable fields in order, with what the linker needs of each.
    struct Expected {
        ItemKind kind;
        std::uint8_t number, k, range_class;
        std::uint32_t value;
    };
    // Offsets are held modulo 2^32: TABLE is at offset 0 of DATA, so TABLE-2 becomes 0xFFFFFFFE.
    const Expected expected[] = {
        {ItemKind::segment_relative, 1, 0, 3, 0xFFFFFFFEu},  // @TABLE-2: negative offset
        {ItemKind::segment_part, 1, 1, 0, 0x0000},            // .HIGH.TABLE: bytes 1 and 0
        {ItemKind::external_part, 0, 0, 0, 0x00},             // .LOW.EXT
        {ItemKind::external, 0, 0, 1, 3},                     // EXT+3
        {ItemKind::segment_end, 1, 0, 1, 0},                  // .SFE.(DATA)
        {ItemKind::segment_begin, 0, 0, 1, 0},                // .SFB.CODE
    };
    std::size_t next = 0;
    for (const CodeItem& item : main.items) {
        if (item.kind == ItemKind::absolute || item.kind == ItemKind::location) continue;
        // Stops before the table is read past its end when there are too many fields; the
        // comparison after the loop catches too few.
        ASSERT_LT(next, std::size(expected));
        const Expected& e = expected[next++];
        SCOPED_TRACE(next);
        EXPECT_EQ(item.kind, e.kind);
        EXPECT_EQ(item.number, e.number);
        EXPECT_EQ(item.k, e.k);
        EXPECT_EQ(item.range_class, e.range_class);
        EXPECT_EQ(item.value, e.value);
    }
    EXPECT_EQ(next, std::size(expected));

    const ObjectModule& lib = file.modules[1];
    EXPECT_FALSE(lib.header.program);
    ASSERT_EQ(lib.segments.size(), 1u);
    EXPECT_EQ(lib.segments[0].type, SegmentType::common);
    EXPECT_EQ(lib.end.kind, EndKind::none);
    bool text_found = false;
    // One matching item is enough, but both letters must be in it: 'A' and 'B' in separate items
    // would not count.
    for (const CodeItem& item : lib.items) text_found |= item.kind == ItemKind::absolute && item.code == "AB";
    EXPECT_TRUE(text_found);
}

// For a bad record, `offset` is where that record starts, not the byte where reading failed: the
// record cut off in "truncated" starts at 9 although the file ends at 11. `module` is empty when
// the damage is not inside a module.
struct DamageCase {
    const char* what;
    std::string file;
    std::size_t offset;
    const char* module;
    const char* message;  // the start of the message
};

TEST(ObjectReader, DamageIsReportedWithOffsetAndModule) {
    const std::string end = bytes({0x3F});
    // The smallest complete module: 9 header bytes, the end tag and 2 check bytes, 12 in all. A
    // missing FF is therefore reported at 12, and with FF in place the first surplus byte is at
    // 13.
    const std::string good = with_check(header() + end);
    std::string wrong_check = good;
    // Only the stored check changes, so the records still decode and the mismatch is the sole
    // damage. It is reported at the end tag, offset 9.
    wrong_check.back() = static_cast<char>(wrong_check.back() ^ 1);
    // Rows with an undeclared or repeated number carry a correct check word, so that a wrong check
    // cannot be the reason given. In "segment number twice" the first definition takes 5 bytes
    // from offset 9, which puts the second, the one reported, at 14.
    const DamageCase cases[] = {
        {"empty", "", 0, "", "the file is empty"},
        {"no end byte", good, 12, "", "the end-of-file byte FF after the last module is missing"},
        {"unknown tag", header() + bytes({0x28}), 9, "M", "unknown record tag 28"},
        {"truncated", header() + bytes({0x37, 0x12}), 9, "M", "the file ends inside a record ABS-WORD"},
        {"byte number 4", header() + bytes({0x1E, 0x00, 0x04}), 9, "M", "byte number 4 of a byte-part record"},
        {"wrong check word", wrong_check + bytes({0xFF}), 9, "M", "check word"},
        {"bytes after the end", good + bytes({0xFF, 0x00}), 13, "", "1 byte follows the end-of-file byte"},
        {"record before a header", bytes({0x36, 0x01, 0xFF}), 0, "", "record ABS-BYTE (tag 36) outside a module"},
        {"header inside a module", header() + header() + bytes({0xFF}), 9, "M", "module header inside the module"},
        {"no end record", header() + bytes({0xFF}), 9, "M", "end-of-file byte inside the module"},
        {"file ends in a module", header(), 9, "M", "the file ends inside the module"},
        {"undeclared external", with_check(header() + bytes({0x17, 0x03, 0x00}) + end) + bytes({0xFF}), 9, "M",
         "external number 3 is not declared"},
        {"undefined segment", with_check(header() + bytes({0x3B, 0x02, 0, 0, 0, 0}) + end) + bytes({0xFF}), 9, "M",
         "segment number 2 is not defined"},
        {"segment number twice",
         with_check(header() + bytes({0x02, 0, 0, 1, 'A', 0x02, 0, 0, 1, 'B'}) + end) + bytes({0xFF}), 14, "M",
         "segment number 0 defined twice"},
        {"other format", bytes({0x01, 0x04, 0x02, 0, 1, 1, 26, 1, 'M'}), 0, "", "unknown object format 04 02"},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.what);
        ObjectFile file;
        ObjectDamage damage;
        ASSERT_FALSE(read_object_file(c.file, file, damage));
        EXPECT_EQ(damage.offset, c.offset);
        EXPECT_EQ(damage.module, c.module);
        // With position 0, rfind can match only at the very start, which makes this a prefix test.
        EXPECT_EQ(damage.message.rfind(c.message, 0), 0u) << damage.message;
    }
}

TEST(ObjectReader, AFileOfOnlyTheEndByteHoldsNoModule) {
    ObjectFile file;
    ObjectDamage damage;
    EXPECT_TRUE(read_object_file(bytes({0xFF}), file, damage));
    EXPECT_TRUE(file.modules.empty());
}

// Any bytes give a verdict; a file the reader accepts the dump accepts too.
TEST(ObjectReader, DamagedAndRandomFilesNeverCrash) {
    testing::AssemblyRun run = testing::assemble({{"t.zsx", two_modules}}, "t,NUL,t.r12");
    const std::string good = run.file("t.r12");
    // The fixed seed gives the same inputs on every run, so a failure can be repeated.
    std::mt19937 random(99);
    // One input in four is cut by at least one byte, one in four is up to 79 bytes with values 00
    // to 3F, and the rest have one to three bytes overwritten. An overwrite can hit on the value
    // already there, so an accepted input is no failure.
    for (int i = 0; i < 4000; ++i) {
        std::string input = good;
        if (i % 4 == 0) {
            input.resize(random() % input.size());
        } else if (i % 4 == 1) {
            input.resize(random() % 80);
            for (char& c : input) c = static_cast<char>(random() & 0x3F);
        } else {
            for (int k = 0; k < 1 + i % 3; ++k) input[random() % input.size()] = static_cast<char>(random());
        }
        ObjectFile file;
        ObjectDamage damage;
        bool ok = read_object_file(input, file, damage);
        if (!ok) {
            EXPECT_FALSE(damage.message.empty());
            // Equality is allowed because damage can lie at the end of the file, one past its last
            // byte.
            EXPECT_LE(damage.offset, input.size());
        }
        std::string text;
        if (ok) {
            EXPECT_EQ(dump_object(input, text), 0) << text;
        }
    }
}

}  // namespace
}  // namespace tms7
