// The object format's one table against its two users: every record the
// assembler writes is read back whole by the record decoder with the layout
// the writer used, every tag of the table is one the writer produces, and the
// range-class limits of the assembler and the linker are the format's.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "assembler.h"
#include "codegen/object_writer.h"
#include "expr/expression.h"
#include "keywords/keywords.h"
#include "object/format.h"
#include "object/object_records.h"
#include "platform/memory_platform.h"
#include "support/assembly_run.h"
#include "support/hex.h"

namespace tms7 {
namespace {

using tms7::testing::hex;

// Scans `bytes`, which must end with the end-of-file byte, expecting every
// record whole and every check word right; adds the tags seen to `seen` and
// returns the code bytes of the records in file order.
std::string read_back(const std::string& bytes, std::set<std::uint8_t>& seen) {
    std::string code;
    RecordScan scan = scan_records(bytes, [&](const Record& r) {
        EXPECT_TRUE(r.complete()) << "record at " << r.offset << " tag " << int{r.tag_byte};
        seen.insert(r.tag_byte);
        if (r.tag != nullptr && r.tag->layout != RecordLayout::text) code += r.code;
        return true;
    });
    EXPECT_EQ(scan.stop, ScanStop::end_of_file) << hex(bytes);
    EXPECT_EQ(scan.trailing_bytes, 0u);
    EXPECT_FALSE(scan.check_failed);
    return code;
}

// Every value field the writer can produce: each size, relocation kind, sign
// and range selector, the selectors outermost so that every class is
// announced. The code bytes the reader finds are the ones the writer counted
// for the listing.
TEST(ObjectFormat, EveryValueFieldTheWriterProducesIsReadBackWhole) {
    MemoryPlatform mem;
    Platform platform = mem.platform("");
    Assembler as{platform};
    initialise_tables(as);
    std::set<std::uint8_t> seen;
    int files = 0;
    for (int range_class = 0; range_class <= RANGE_CLASSES; ++range_class) {
        for (int size : {SIZE_BYTE, SIZE_WORD, SIZE_LONG}) {
            for (std::uint8_t reloc = RK_ABSOLUTE; reloc <= RK_HWRD_EXTERNAL; ++reloc) {
                for (std::uint32_t value : {0x12u, 0xFFFFFFFEu}) {
                    SCOPED_TRACE(::testing::Message() << "size " << size << " reloc " << int{reloc} << " class "
                                                      << range_class << " value " << value);
                    int error = 0;
                    std::string name = "V" + std::to_string(++files) + ".R12";
                    as.source.object_file.output = mem.create_output(name, error);
                    ASSERT_EQ(error, 0);
                    as.location.line_byte_count = 0;
                    emit_value(as, size, value, reloc, 1, range_class);
                    as.source.object_file.output->write_byte(TAG_END_OF_FILE);
                    as.source.object_file.output->close(error);
                    std::string listed;
                    for (int i = 1; i <= as.location.line_byte_count; ++i) {
                        listed += static_cast<char>(as.listing.line_bytes[static_cast<std::size_t>(i)]);
                    }
                    EXPECT_EQ(hex(read_back(mem.files[name], seen)), hex(listed));
                    if (::testing::Test::HasFailure()) return;  // one case tells the fault
                }
            }
        }
    }
    as.source.object_file.output.reset();

    // The records written by the directives and the driver, with the fields
    // the writer adds to them, in whole modules.
    const char* const source =
        "        NAME    MAIN(3)\n"
        "        EXTERN  EXT(1,2)\n"
        "        PUBLIC  START,K(4)\n"
        "K       EQU     5\n"
        "        RSEG    CODE(1)\n"
        "START   LDA     @EXT\n"
        "NEAR    TEXT    'AB'\n"
        "        STACK   STK\n"
        "        COMMON  BLK\n"
        "        ENDMOD  START\n"
        "        MODULE  LIB\n"
        "        ASEG\n"
        "        ORG     100H\n"
        "FAR     NOP\n"
        "        ENDMOD  100H\n"
        "        NAME    BAD\n"
        "        BYTE    NOWHERE\n"
        "        END\n";
    testing::AssemblyRun run = testing::assemble({{"t.zsx", source}}, "t,NUL,t.r12,S");
    read_back(run.file("t.r12"), seen);

    std::set<std::uint8_t> all;
    for (const RecordTag& tag : all_record_tags()) all.insert(tag.tag);
    std::set<std::uint8_t> unwritten, unknown;
    for (std::uint8_t tag : all) {
        if (!seen.count(tag)) unwritten.insert(tag);
    }
    for (std::uint8_t tag : seen) {
        if (!all.count(tag)) unknown.insert(tag);
    }
    EXPECT_EQ(hex(std::string(unwritten.begin(), unwritten.end())), "") << "tags the writer never produced";
    EXPECT_EQ(hex(std::string(unknown.begin(), unknown.end())), "") << "tags outside the table";
}

// The table's own entries agree with the tag arithmetic the writer and the
// reader use: one entry per tag, the class tags exactly the range classes,
// and every relocatable field's name, number and width those of its group,
// target and sign.
TEST(ObjectFormat, TableEntriesFollowTheTagGroups) {
    int previous = -1;
    for (const RecordTag& tag : all_record_tags()) {
        SCOPED_TRACE(tag.name);
        EXPECT_GT(int{tag.tag}, previous) << "tags out of order or twice";
        previous = tag.tag;
        EXPECT_EQ(find_record_tag(tag.tag), &tag);
        std::string name = tag.name;
        switch (tag.layout) {
        case RecordLayout::byte_class:
            EXPECT_LT(tag.tag - TAG_BYTE_CLASS, RANGE_CLASSES);
            break;
        case RecordLayout::word_class:
            EXPECT_LT(tag.tag - TAG_WORD_CLASS, RANGE_CLASSES);
            break;
        case RecordLayout::relocatable_field: {
            static const char* const prefixes[FIELD_TARGETS] = {"REL-", "EXT-", "SFB-", "SFE-"};
            std::uint8_t group = field_group(tag.tag);
            FieldTarget target = field_target(tag.tag);
            bool negative = field_is_negative(tag.tag);
            EXPECT_EQ(field_tag(group, target, negative), tag.tag);
            EXPECT_EQ(name.substr(0, 4), prefixes[target]);
            EXPECT_EQ(name.ends_with("-NEG"), negative);
            EXPECT_EQ(std::string(tag.number_label), target == TARGET_EXTERNAL ? "ext" : "seg");
            int width = group == TAG_BYTE_FIELD ? 1 : group == TAG_WORD_FIELD ? 2 : 4;
            EXPECT_EQ(tag.code_bytes, width);
            EXPECT_FALSE(group == TAG_LONG_FIELD && negative) << "a long field has no negative form";
            break;
        }
        default: break;
        }
    }
    int tags = 0;
    for (int b = 0; b < 256; ++b) tags += find_record_tag(static_cast<std::uint8_t>(b)) != nullptr;
    EXPECT_EQ(tags, static_cast<int>(all_record_tags().size()));
}

// The limits the assembler checks absolute fields against by range class are
// those the linker checks relocated fields against; selector 6, used for
// relocatable offsets, has the limits of class 0.
TEST(ObjectFormat, AssemblerRangeLimitsAreTheFormatsClassLimits) {
    for (int c = 0; c <= RANGE_CLASSES; ++c) {
        SCOPED_TRACE(c);
        const ClassLimits& byte = byte_class_limits[c == RANGE_CLASSES ? 0 : c];
        const ClassLimits& word = word_class_limits[c == RANGE_CLASSES ? 0 : c];
        EXPECT_EQ(byte_value_limits[c].lower, byte.lower);
        EXPECT_EQ(byte_value_limits[c].upper, byte.upper);
        EXPECT_EQ(word_value_limits[c].lower, word.lower);
        EXPECT_EQ(word_value_limits[c].upper, word.upper);
    }
}

TEST(ObjectFormat, CheckWordOfAKnownString) {
    static_assert(check_word("abc") == 0x1CE9);
    EXPECT_EQ(check_word(std::string("abc")), 0x1CE9);
}

}  // namespace
}  // namespace tms7
