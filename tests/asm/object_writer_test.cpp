// Object writer: records, value fields with their relocation tags and range
// classes, pass gating, counting and the check word.
#include <gtest/gtest.h>

#include "support/hex.h"

#include <string>
#include <vector>

#include "assembler.h"
#include "codegen/object_writer.h"
#include "expr/expression.h"
#include "keywords/keywords.h"
#include "object/object_dump.h"
#include "platform/memory_platform.h"

namespace tms7 {
namespace {

using tms7::testing::hex;

// An assembler in pass 2 (pass_index 1) writing into an in-memory object file.
struct WriterTest : ::testing::Test {
    // Members are constructed in declaration order, and each of these three is built from the one
    // before it, so the order must stay.
    MemoryPlatform mem;
    Platform platform = mem.platform("");
    Assembler as{platform};

    void SetUp() override {
        // The header tests expect the module name "blink", which is this file name without
        // directory and extension, in lower case. It is set before the tables are initialised and
        // the default module symbol is taken over.
        as.source.source_files[0][0].name = "C:\\WORK\\BLINK.ZSX";
        initialise_tables(as);
        as.driver.module_name_symbol = as.driver.default_module_symbol;
        // The order is second, minute, hour, day, month, year; the header tests find the last
        // three as 1F 0C 1A.
        as.driver.date_time = {56, 34, 12, 31, 12, 2026};
        int error = 0;
        as.source.object_file.output = mem.create_output("T.R12", error);
        ASSERT_EQ(error, 0);
    }

    // Closes and releases the output before the bytes are read, so a test calls it after the last
    // emit whose bytes it wants to see. Further calls return the same contents.
    std::string object() {
        int error = 0;
        if (as.source.object_file.output) as.source.object_file.output->close(error);
        as.source.object_file.output.reset();
        return mem.files["T.R12"];
    }
    // Entry 0 of line_bytes is not used; the first code byte of a line is at index 1. The count
    // goes on past the buffer's limit, so the loop needs both bounds.
    std::string listed_bytes() const {
        std::string s;
        for (int i = 1; i <= as.location.line_byte_count && i <= LINE_BYTES_LIMIT; ++i) {
            s += static_cast<char>(as.listing.line_bytes[i]);
        }
        return s;
    }
};

// The check word is computed twice, directly and as a side effect of emitting. Both must agree,
// because the word written at the end of a module is the one gathered while emitting.
TEST_F(WriterTest, CheckWordOfAbcIs1CE9) {
    std::uint16_t check = 0;
    for (char c : std::string("abc")) check = update_check(check, static_cast<std::uint8_t>(c));
    EXPECT_EQ(check, 0x1CE9);

    for (char c : std::string("abc")) emit_object_byte(as, static_cast<unsigned char>(c));
    EXPECT_EQ(as.object.object_check, 0x1CE9);
    EXPECT_EQ(object(), "abc");
}

// The raw 3F is not a code byte, so the count stays at the two bytes of the word. Counts are kept
// for each pass separately, while the check word belongs to what is really written and stays 0.
TEST_F(WriterTest, PassOneCountsCodeBytesButWritesNothing) {
    as.driver.pass_index = 0;
    emit_value(as, SIZE_WORD, 0x1234, RK_ABSOLUTE, 0, 3);
    emit_object_byte(as, 0x3F);
    EXPECT_EQ(object(), "");
    EXPECT_EQ(as.object.object_check, 0);
    EXPECT_EQ(as.location.line_byte_count, 2);
    EXPECT_EQ(as.driver.pass_states[0].code_byte_count, 2u);
    EXPECT_EQ(as.driver.pass_states[1].code_byte_count, 0u);
    EXPECT_EQ(hex(listed_bytes()), "12 34");
}

// Pass 1 only counts and keeps a field's code bytes: for every size and
// relocation kind they are the bytes pass 2 writes and keeps.
TEST_F(WriterTest, PassOneKeepsTheCodeBytesOfPassTwoForEveryKind) {
    for (int size : {SIZE_BYTE, SIZE_WORD, SIZE_LONG}) {
        for (std::uint8_t reloc = RK_ABSOLUTE; reloc <= RK_HWRD_EXTERNAL; ++reloc) {
            SCOPED_TRACE("size " + std::to_string(size) + " kind " + std::to_string(reloc));
            std::string kept[2];
            for (std::uint8_t pass : {0, 1}) {
                as.driver.pass_index = pass;
                // Restarting the line count makes both passes fill the listing buffer from index
                // 1, so the kept bytes can be compared directly. The value is out of range for
                // some sizes, but a range error in pass 2 does not change the number of bytes.
                as.location.line_byte_count = 0;
                as.pass().code_byte_count = 0;
                emit_value(as, size, 0x89ABCDEFu, reloc, 2, 0);
                kept[pass] = listed_bytes();
                EXPECT_EQ(as.pass().code_byte_count, kept[pass].size());
            }
            EXPECT_EQ(hex(kept[0]), hex(kept[1]));
            EXPECT_EQ(kept[0].size(), size == SIZE_BYTE ? 1u : size == SIZE_WORD ? 2u : 4u);
        }
    }
}

// Byte 160 is the last one kept for the listing. Bytes 161 to 170 still reach the file and both
// counters, so addresses do not depend on the buffer size.
TEST_F(WriterTest, ListingKeepsOnly160BytesButAllAreWrittenAndCounted) {
    for (int i = 1; i <= 170; ++i) emit_code_byte(as, static_cast<std::uint32_t>(i));
    EXPECT_EQ(as.location.line_byte_count, 170);
    EXPECT_EQ(as.pass().code_byte_count, 170u);
    EXPECT_EQ(as.listing.line_bytes[160], 160);
    std::string written = object();
    ASSERT_EQ(written.size(), 170u);
    EXPECT_EQ(static_cast<unsigned char>(written[169]), 170);
}

// The counter is a signed 16-bit value: -1 steps to 0, and 32767 steps to -32768. Emitting has to
// cope with such counts as well as with a normal line.
TEST_F(WriterTest, LineByteCountWrapsAt16Bits) {
    as.location.line_byte_count = -1;
    emit_code_byte(as, 1);
    EXPECT_EQ(as.location.line_byte_count, 0);
    as.location.line_byte_count = 32767;
    emit_code_byte(as, 1);
    EXPECT_EQ(as.location.line_byte_count, -32768);
}

// A word takes only the low 16 bits of its argument, so ABCD is dropped without an error here;
// range checks belong to emit_value.
TEST_F(WriterTest, WordsAndLongsAreWrittenHighByteFirst) {
    emit_object_word(as, 0xABCD1234);
    emit_object_long(as, 0x12345678);
    EXPECT_EQ(hex(object()), "12 34 12 34 56 78");
}

// One call of emit_value with its expected effects. The first five fields are its arguments in
// order, the rest is what the file, the counters and the console must show.
struct ValueCase {
    int size;
    std::uint32_t value;
    std::uint8_t reloc;
    // Segment or external number, written after the tag of a relocated field; absolute fields do
    // not write it.
    std::uint16_t number;
    int range_class;
    const char* bytes;   // object file
    // Tags, numbers, part selectors and range announcements are not counted, so "0D 16 02 10" is
    // one code byte.
    int code_bytes;      // counted code bytes
    const char* error;   // console message, "" for none
};

// In "0D 16 02 10", 0D announces range class 3 for bytes, 16 is the tag, 02 the segment and 10 the
// value. Part records such as "1E 01 03 12 34 56 78" hold a part number after the segment, then
// the value from that byte down: part 3 has four bytes, part 2 has three. They announce no range
// class. An out-of-range value is reported and still written, cut to the field, as 256 becomes 00.
const ValueCase value_cases[] = {
    // Absolute fields and their range classes.
    {SIZE_BYTE, 0x8A, RK_ABSOLUTE, 0, 3, "36 8A", 1, ""},
    {SIZE_BYTE, 0xFFFFFFFF, RK_ABSOLUTE, 0, 1, "36 FF", 1, ""},
    {SIZE_BYTE, 256, RK_ABSOLUTE, 0, 1, "36 00", 1, "Value out of range"},
    {SIZE_BYTE, 0xFFFFFF7F, RK_ABSOLUTE, 0, 1, "36 7F", 1, "Value out of range"},
    {SIZE_BYTE, 128, RK_ABSOLUTE, 0, 2, "36 80", 1, "Value out of range"},
    {SIZE_BYTE, 0xFFFFFF00, RK_ABSOLUTE, 0, 0, "36 00", 1, ""},
    {SIZE_BYTE, 0xFFFFFFFF, RK_ABSOLUTE, 0, 3, "36 FF", 1, "Value out of range"},
    {SIZE_BYTE, 127, RK_ABSOLUTE, 0, 5, "36 7F", 1, "Value out of range"},
    {SIZE_BYTE, 200, RK_ABSOLUTE, 0, 4, "36 C8", 1, "Value out of range"},
    {SIZE_WORD, 0x1234, RK_ABSOLUTE, 0, 3, "37 12 34", 2, ""},
    {SIZE_WORD, 0xFFFFFFFF, RK_ABSOLUTE, 0, 1, "37 FF FF", 2, ""},
    {SIZE_WORD, 0xFFFFFFFF, RK_ABSOLUTE, 0, 3, "37 FF FF", 2, "Value out of range"},
    {SIZE_WORD, 0x10000, RK_ABSOLUTE, 0, 0, "37 00 00", 2, "Value out of range"},
    {SIZE_LONG, 0x12345678, RK_ABSOLUTE, 0, 3, "38 12 34 56 78", 4, ""},
    // Relocatable, external, segment begin and end; negative offsets add 4.
    {SIZE_BYTE, 0x10, RK_RELOCATABLE, 2, 0, "16 02 10", 1, ""},
    {SIZE_BYTE, 0x10, RK_RELOCATABLE, 2, 3, "0D 16 02 10", 1, ""},
    {SIZE_BYTE, 0xFFFFFFFE, RK_RELOCATABLE, 2, 0, "1A 02 FE", 1, ""},
    {SIZE_BYTE, 5, RK_EXTERNAL, 1, 0, "17 01 05", 1, ""},
    {SIZE_BYTE, 0xFFFFFFFF, RK_EXTERNAL, 1, 0, "1B 01 FF", 1, ""},
    {SIZE_BYTE, 0, RK_SEGMENT_BEGIN, 3, 0, "18 03 00", 1, ""},
    {SIZE_BYTE, 0, RK_SEGMENT_END, 3, 0, "19 03 00", 1, ""},
    {SIZE_BYTE, 300, RK_RELOCATABLE, 2, 0, "16 02 2C", 1, "Value out of range"},
    {SIZE_BYTE, 1, RK_RELOCATABLE, 2, 6, "16 02 01", 1, ""},  // selector 6 is class 0
    {SIZE_WORD, 0x0104, RK_RELOCATABLE, 2, 3, "13 20 02 01 04", 2, ""},
    {SIZE_WORD, 0xFFFFFFFE, RK_EXTERNAL, 0, 0, "25 00 FF FE", 2, ""},
    {SIZE_WORD, 0, RK_SEGMENT_BEGIN, 1, 0, "22 01 00 00", 2, ""},
    {SIZE_WORD, 0, RK_SEGMENT_END, 1, 0, "23 01 00 00", 2, ""},
    {SIZE_WORD, 0x10000, RK_RELOCATABLE, 1, 0, "20 01 00 00", 2, "Value out of range"},
    {SIZE_LONG, 0x12345678, RK_RELOCATABLE, 1, 0, "32 01 12 34 56 78", 4, ""},
    {SIZE_LONG, 1, RK_EXTERNAL, 4, 0, "33 04 00 00 00 01", 4, ""},
    {SIZE_LONG, 0, RK_SEGMENT_BEGIN, 1, 0, "34 01 00 00 00 00", 4, ""},
    {SIZE_LONG, 0, RK_SEGMENT_END, 1, 0, "35 01 00 00 00 00", 4, ""},
    // Byte parts in byte fields; word parts as two byte parts.
    {SIZE_BYTE, 0x1234, RK_LOW_RELOCATABLE, 2, 3, "1E 02 00 34", 1, ""},
    {SIZE_BYTE, 0x1234, RK_HIGH_RELOCATABLE, 2, 3, "1E 02 01 12 34", 1, ""},
    {SIZE_BYTE, 0x1234, RK_LOW_EXTERNAL, 0, 3, "1F 00 00 34", 1, ""},
    {SIZE_BYTE, 0x1234, RK_HIGH_EXTERNAL, 0, 3, "1F 00 01 12 34", 1, ""},
    {SIZE_WORD, 0, RK_HWRD_EXTERNAL, 0, 1, "1F 00 03 00 00 00 00 1F 00 02 00 00 00", 2, ""},
    {SIZE_WORD, 0x12345678, RK_HWRD_EXTERNAL, 0, 1, "1F 00 03 12 34 56 78 1F 00 02 34 56 78", 2, ""},
    {SIZE_WORD, 0x12345678, RK_HWRD_RELOCATABLE, 1, 1, "1E 01 03 12 34 56 78 1E 01 02 34 56 78", 2, ""},
    {SIZE_WORD, 0x12345678, RK_LWRD_RELOCATABLE, 1, 1, "1E 01 01 56 78 1E 01 00 78", 2, ""},
    {SIZE_WORD, 0x12345678, RK_LWRD_EXTERNAL, 1, 1, "1F 01 01 56 78 1F 01 00 78", 2, ""},
    // Kinds that do not fit the field: reported, written with tag 1E or 32.
    {SIZE_BYTE, 0, RK_SEGMENT, 2, 3, "1E 02 00 00", 1, "Type conflict"},
    {SIZE_BYTE, 0x1234, RK_LWRD_EXTERNAL, 2, 3, "1E 02 00 34", 1, "Operator not allowed here"},
    {SIZE_BYTE, 0x1234, RK_HWRD_RELOCATABLE, 2, 3, "1E 02 00 34", 1, "Operator not allowed here"},
    {SIZE_WORD, 0x1234, RK_SEGMENT, 2, 3, "1E 02 01 12 34 1E 02 00 34", 2, "Type conflict"},
    {SIZE_WORD, 0x1234, RK_LOW_EXTERNAL, 2, 3, "1E 02 01 12 34 1E 02 00 34", 2, "Operator not allowed here"},
    {SIZE_LONG, 1, RK_SEGMENT, 2, 0, "32 02 00 00 00 01", 4, "Type conflict"},
    {SIZE_LONG, 1, RK_HIGH_EXTERNAL, 2, 0, "32 02 00 00 00 01", 4, "Operator not allowed here"},
};

TEST_F(WriterTest, ValueFieldsByKindSizeAndRange) {
    for (const ValueCase& c : value_cases) {
        SCOPED_TRACE(c.bytes);
        // A new assembler for each row keeps the announced range class and the error count of one
        // row from changing the next. Without it, a second class 3 row would lack its 0D.
        MemoryPlatform m;
        Platform p = m.platform("");
        Assembler a{p};
        initialise_tables(a);
        int error = 0;
        a.source.object_file.output = m.create_output("V.R12", error);
        emit_value(a, c.size, c.value, c.reloc, c.number, c.range_class);
        a.source.object_file.output->close(error);
        EXPECT_EQ(hex(m.files["V.R12"]), c.bytes);
        EXPECT_EQ(a.location.line_byte_count, c.code_bytes);
        // The count must be exactly 1: a kind that does not fit, with a value too large for the
        // field, such as 0x1234 in a byte, gives only the message about the kind.
        EXPECT_EQ(a.driver.module_error_count, c.error[0] ? 1 : 0);
        if (c.error[0]) {
            EXPECT_NE(m.console_output.find(c.error), std::string::npos) << m.console_output;
        }
    }
}

// Both calls would be errors in pass 2. In pass 1 they stay silent but still take one byte each,
// so the addresses of later lines come out the same.
TEST_F(WriterTest, ValueErrorsAreReportedInPassTwoOnly) {
    as.driver.pass_index = 0;
    emit_value(as, SIZE_BYTE, 256, RK_ABSOLUTE, 0, 1);
    emit_value(as, SIZE_BYTE, 0, RK_SEGMENT, 0, 1);
    EXPECT_EQ(as.driver.module_error_count, 0);
    EXPECT_EQ(as.location.line_byte_count, 2);
}

// Bytes and words remember their class separately, both starting at 0. The first byte field sends
// 0D, the second nothing, the word its own 13, and the return to class 0 sends 0A. The absolute
// field asks for class 2 but leaves the remembered class at 0.
TEST_F(WriterTest, RangeClassIsAnnouncedOnlyWhenItChanges) {
    emit_value(as, SIZE_BYTE, 1, RK_RELOCATABLE, 0, 3);
    emit_value(as, SIZE_BYTE, 2, RK_RELOCATABLE, 0, 3);
    emit_value(as, SIZE_WORD, 3, RK_EXTERNAL, 0, 3);
    emit_value(as, SIZE_BYTE, 4, RK_RELOCATABLE, 0, 0);
    emit_value(as, SIZE_BYTE, 5, RK_ABSOLUTE, 0, 2);  // absolute fields announce nothing
    EXPECT_EQ(hex(object()), "0D 16 00 01 16 00 02 13 21 00 00 03 0A 16 00 04 36 05");
    EXPECT_EQ(as.object.byte_range_class, 0);
    EXPECT_EQ(as.object.word_range_class, 3);
}

// Not even the line count moves, so a skipped block takes no space in either entry point.
TEST_F(WriterTest, NothingIsEmittedWhileAssemblyIsSwitchedOff) {
    as.driver.assembling = false;
    emit_value(as, SIZE_LONG, 1, RK_ABSOLUTE, 0, 0);
    emit_operand_value(as, SIZE_BYTE, 0, 3);
    EXPECT_EQ(object(), "");
    EXPECT_EQ(as.location.line_byte_count, 0);
}

// The stack entry supplies value, kind and segment number, while the caller gives only size and
// range class. An index outside the stack must not be read; it falls back to entry 0.
TEST_F(WriterTest, OperandValueComesFromTheExpressionStack) {
    as.expr.expr_stack[2] = ExprEntry{0x0104, RK_RELOCATABLE, 2, true};
    emit_operand_value(as, SIZE_WORD, 2, 0);
    emit_operand_value(as, SIZE_BYTE, 99, 3);  // outside the stack: entry 0, an absolute 0
    EXPECT_EQ(hex(object()), "20 02 01 04 36 00");
}

// Tag 3A is used for absolute code and 3B for a relocatable segment, whose number follows the tag.
// In both records the location fills the last four bytes, high byte first.
TEST_F(WriterTest, LocationRecordsForBothSegmentKinds) {
    as.location.location_counter = 0x1234;
    emit_location_record(as);
    as.location.current_segment_kind = 1;
    as.location.current_segment_number = 3;
    as.location.location_counter = 0x104;
    emit_location_record(as);
    EXPECT_EQ(hex(object()), "3A 00 00 00 00 12 34 3B 03 00 00 01 04");
}

// The header has to be emitted although pass 1 otherwise writes nothing, and pass_index must be 0
// again afterwards. The same call in pass 2 adds only the location record, 3A with zeros, or the
// file would hold the header twice.
TEST_F(WriterTest, ModuleHeaderIsWrittenDuringPassOneAndLocationDuringPassTwo) {
    as.driver.pass_index = 0;
    write_module_header(as, 1, 0);
    EXPECT_FALSE(as.driver.module_header_allowed);
    EXPECT_EQ(as.driver.pass_index, 0);
    as.driver.pass_index = 1;
    as.driver.module_header_allowed = true;
    write_module_header(as, 1, 0);
    EXPECT_EQ(hex(object()), "01 03 02 00 1F 0C 1A 05 62 6C 69 6E 6B 3A 00 00 00 00 00 00");
}

// The year is written as its last two digits, 1999 as 63 and 2026 as 1A. The type 200 appears as
// C8, and the second argument as the first byte of the record.
TEST_F(WriterTest, ModuleHeaderOfModuleWithTypeAndOddDate) {
    as.driver.pass_index = 0;
    as.driver.date_time = {0, 0, 0, 7, 1, 1999};
    write_module_header(as, 0, 200);
    EXPECT_EQ(hex(object()), "00 03 02 C8 07 01 63 05 62 6C 69 6E 6B");
}

// Writing the header clears module_header_allowed, which turns the second call into a no-op. The
// 13 bytes are one header with the five-letter name.
TEST_F(WriterTest, ImplicitModuleStartOnlyOnceAndReportedForALaterModule) {
    as.driver.pass_index = 0;
    ensure_module_started(as);
    ensure_module_started(as);
    EXPECT_EQ(as.driver.module_error_count, 0);
    EXPECT_EQ(object().size(), 13u);

    // Puts the state where a module has already been finished and a new one begins without NAME.
    // The file was closed by object() above, so only the error is checked from here on.
    as.driver.module_header_allowed = true;
    as.driver.module_count = 1;
    ensure_module_started(as);
    EXPECT_EQ(as.driver.module_error_count, 1);
    EXPECT_NE(mem.console_output.find("Unmatched NAME, MODULE, END or ENDMOD"), std::string::npos);
}

// A module put together from writer calls the way the driver does, then read
// back by the dumper: its check word must verify (and the segment its word
// refers to is defined, as the dump's verdict asks).
TEST_F(WriterTest, WrittenModuleVerifiesInTheDump) {
    as.driver.pass_index = 0;
    ensure_module_started(as);
    as.driver.pass_index = 1;
    // The segment record goes through emit_object_byte like the rest, so it enters the check word
    // too. Its number must match the segment used by the relocatable word below.
    for (std::uint32_t b : {0x02u, 0x00u, 0x02u, 0x01u, std::uint32_t{'S'}}) emit_object_byte(as, b);  // RSEG S, number 2
    emit_location_record(as);
    emit_value(as, SIZE_BYTE, 0x8A, RK_ABSOLUTE, 0, 3);
    emit_value(as, SIZE_WORD, 0x0104, RK_RELOCATABLE, 2, 3);
    emit_object_byte(as, 0x3F);
    // The argument is read before the call emits anything, so the check word covers the 3F tag but
    // not its own two bytes. Emitting anything between these two lines would alter the word.
    emit_object_word(as, as.object.object_check);
    emit_object_byte(as, 0xFF);
    std::string text;
    EXPECT_EQ(dump_object(object(), text), 0) << text;
    EXPECT_NE(text.find("3F END  check="), std::string::npos) << text;
    EXPECT_NE(text.find(" OK\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace tms7

namespace {

// Compares update_check with a plain bit loop that can be read off directly. ASSERT stops at the
// first difference instead of printing one message for each failing pair.
TEST(ObjectWriterCheck, TableStepEqualsEightBitSteps) {
    // The check word one bit at a time, least significant bit of the byte first.
    auto bitwise = [](std::uint16_t check, std::uint8_t b) {
        std::uint32_t c = check;
        for (int i = 0; i < 8; ++i) {
            // The next bit of the byte is combined with the top bit of the check word before that
            // bit is shifted out. From check 0 and byte 1, the first step gives 8005; in the
            // second the top bit alone sets f, giving 000A ^ 8005 = 800F.
            std::uint32_t f = ((b >> i) ^ (c >> 15)) & 1u;
            c = (c << 1) & 0xFFFFu;
            if (f != 0) c ^= 0x8005u;
        }
        return static_cast<std::uint16_t>(c);
    };
    // A step of 7 keeps the run short, with 9363 check words, and being odd it still reaches every
    // value of the low byte. Each is tried with all 256 input bytes.
    for (std::uint32_t check = 0; check < 0x10000; check += 7) {
        for (std::uint32_t b = 0; b < 256; ++b) {
            auto c = static_cast<std::uint16_t>(check);
            ASSERT_EQ(tms7::update_check(c, static_cast<std::uint8_t>(b)), bitwise(c, static_cast<std::uint8_t>(b)))
                << check << " " << b;
        }
    }
}

}  // namespace
