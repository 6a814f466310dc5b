// ROM image formats: what the writers produce, that the readers take it back,
// and that damaged files are refused with the line and the reason.
#include <gtest/gtest.h>

#include "image/image.h"

namespace {

// Exercises the Intel HEX, S-record and raw binary conversions on strings in memory, without
// touching the disk. An image is built with set() and start, written to text and compared with
// exact records, or read back and compared with its source. The image built here serves the round
// trip: 20 bytes at F000H-F013H and two at FFFEH-FFFFH, so it has a gap and a start address. It
// stores 0 at F000H and FFFFH, which only the presence flags tell from an unset byte. Each test
// makes its own images, so the tests can run in any order.
tms7::Image sample_image() {
    tms7::Image image;
    for (int i = 0; i < 20; ++i) image.set(static_cast<std::uint16_t>(0xF000 + i), static_cast<std::uint8_t>(i * 7));
    image.set(0xFFFE, 0xF0);
    image.set(0xFFFF, 0x00);
    image.start = 0xF000;
    return image;
}

TEST(ImageWriters, IntelHexRecordsAndChecksums) {
    tms7::Image image;
    image.set(0x0100, 0x01);
    image.set(0x0101, 0x02);
    image.start = 0x0100;
    // The last byte of a record brings its sum to zero modulo 256: 02+01+00+00+01+02 is 06H, hence
    // FA. The start address goes in a type 05 record before the end record.
    EXPECT_EQ(tms7::write_intel_hex(image),
              ":020100000102FA\n"
              ":0400000500000100F6\n"
              ":00000001FF\n");
}

TEST(ImageWriters, SRecordHeaderDataCountAndStart) {
    tms7::Image image;
    image.set(0x0100, 0x01);
    image.set(0x0101, 0x02);
    // An S-record checksum is the ones' complement of the sum of count, address and data:
    // 05+01+00+01+02 is 09H, hence F6. The header text AB appears as 4142, S5 counts one data
    // record, and an unset start gives S9 with address 0.
    EXPECT_EQ(tms7::write_srecord(image, "AB"),
              "S0050000414277\n"
              "S10501000102F6\n"
              "S5030001FB\n"
              "S9030000FC\n");
}

TEST(ImageWriters, BinaryFillsGapsBetweenBounds) {
    tms7::Image image;
    image.set(0x10, 0xAA);
    image.set(0x13, 0xBB);
    // Both bounds are inclusive, so 0FH to 14H gives six bytes, with the fill value at the four
    // addresses that hold nothing.
    EXPECT_EQ(tms7::write_binary(image, 0x0F, 0x14, 0xFF), std::string("\xFF\xAA\xFF\xFF\xBB\xFF"));
}

TEST(ImageReaders, WhatTheWritersWriteReadsBackTheSame) {
    tms7::Image image = sample_image();
    std::string error;
    tms7::Image back;
    ASSERT_TRUE(tms7::read_intel_hex(tms7::write_intel_hex(image), back, error)) << error;
    EXPECT_EQ(back.present, image.present);
    EXPECT_EQ(back.bytes, image.bytes);
    EXPECT_EQ(back.start, image.start);
    ASSERT_TRUE(tms7::read_srecord(tms7::write_srecord(image, "X"), back, error)) << error;
    EXPECT_EQ(back.present, image.present);
    EXPECT_EQ(back.bytes, image.bytes);
    EXPECT_EQ(back.start, image.start);
    // The two runs are F000H-F013H and FFFEH-FFFFH; the gap must not come back as filler bytes.
    EXPECT_EQ(tms7::image_runs(back).size(), 2u);
    EXPECT_EQ(back.lowest(), 0xF000);
    EXPECT_EQ(back.highest(), 0xFFFF);
}

TEST(ImageReaders, AcceptCrLfBlankLinesAndAddressRecordsOfZero) {
    std::string error;
    tms7::Image image;
    // The type 04 record sets the upper address half to 0, which keeps the data within 16 bits and
    // so is accepted.
    ASSERT_TRUE(tms7::read_intel_hex(":020000040000FA\r\n\r\n:020100000102FA\r\n:00000001FF\r\n", image, error)) << error;
    EXPECT_EQ(image.bytes[0x0101], 0x02);
    ASSERT_TRUE(tms7::read_srecord("S0030000FC\r\nS10501000102F6\r\nS9030100FB\r\n", image, error)) << error;
    EXPECT_EQ(image.start, 0x0100);
}

struct BadText {
    const char* text;
    // Looked for anywhere in the error, so a case may give only the part that matters.
    const char* message;
};

TEST(ImageReaders, DamagedIntelHexIsRefusedWithLineAndReason) {
    // Apart from the checksum case, the complete records carry valid checksums, so the named
    // reason is what stops them. The type 04 record with 0001 moves the next data to 10100H; the
    // record at FFFFH starts in range but its second byte falls on 10000H. In the repeated record
    // 0100H gets the same value again, and the error names 0101H, where 02 becomes 03.
    const BadText cases[] = {
        {"020100000102FA\n", "line 1: not an Intel HEX record"},
        {":020100000102FB\n", "line 1: bad checksum"},
        {":0201000001G2FA\n", "line 1: bad hex digits"},
        {":030100000102FA\n", "line 1: record length"},
        {":020100000102FA\n", "no end record"},
        {":020000040001F9\n:020100000102FA\n:00000001FF\n", "line 2: address above 0xFFFF"},
        {":02FFFF000102FD\n:00000001FF\n", "line 1: address above 0xFFFF"},
        {":020100000102FA\n:020100000103F9\n:00000001FF\n", "line 2: address 0x0101 given twice"},
        {":00000007F9\n", "unknown record type 7"},
    };
    for (const BadText& bad : cases) {
        tms7::Image image;
        std::string error;
        EXPECT_FALSE(tms7::read_intel_hex(bad.text, image, error)) << bad.text;
        EXPECT_NE(error.find(bad.message), std::string::npos) << bad.text << " -> " << error;
    }
}

TEST(ImageReaders, DamagedSRecordsAreRefusedWithLineAndReason) {
    // S2 has a three-byte address, so 01FFFF is too high although its checksum F7 is right. The
    // case ending in 1027 has an odd number of digits and cannot be split into bytes.
    const BadText cases[] = {
        {"X10501000102F6\n", "line 1: not an S-record"},
        {"S10501000102F7\nS9030000FC\n", "line 1: bad checksum"},
        {"S10601000102F6\n", "line 1: record length"},
        {"S10501000102F6\n", "no end record"},
        {"S2060100000102F6\nS9030000FC\n", "line 1: bad checksum"},
        {"S20601000001027\n", "bad hex digits"},
        {"S20601FFFF0102F7\nS9030000FC\n", "line 1: address above 0xFFFF"},
        {"S10501000102F6\nS4030000FC\n", "line 2: bad record type"},
    };
    for (const BadText& bad : cases) {
        tms7::Image image;
        std::string error;
        EXPECT_FALSE(tms7::read_srecord(bad.text, image, error)) << bad.text;
        EXPECT_NE(error.find(bad.message), std::string::npos) << bad.text << " -> " << error;
    }
}

TEST(ImageReaders, BinaryEndsAtTopOfMemoryUnlessGivenAnOrigin) {
    std::string error;
    tms7::Image image;
    // Without an origin the start is 10000H minus the size: 10000H - 1000H = F000H.
    ASSERT_TRUE(tms7::read_binary(std::string(4096, 'x'), std::nullopt, image, error));
    EXPECT_EQ(image.lowest(), 0xF000);
    EXPECT_EQ(image.highest(), 0xFFFF);
    ASSERT_TRUE(tms7::read_binary("ab", 0x8000, image, error));
    EXPECT_EQ(image.lowest(), 0x8000);
    // The second byte would need address 10000H. The next two calls refuse one byte more than the
    // address space holds, and an empty input.
    EXPECT_FALSE(tms7::read_binary("ab", 0xFFFF, image, error));
    EXPECT_FALSE(tms7::read_binary(std::string(0x10001, 'x'), std::nullopt, image, error));
    EXPECT_FALSE(tms7::read_binary("", std::nullopt, image, error));
    ASSERT_TRUE(tms7::read_binary(std::string(0x10000, 'x'), std::nullopt, image, error));
    EXPECT_EQ(image.present.count(), 0x10000u);
}

TEST(ImageFormats, ChosenByNameOrExtension) {
    EXPECT_EQ(tms7::image_format_for_path("out/ROM.HEX"), tms7::ImageFormat::intel_hex);
    EXPECT_EQ(tms7::image_format_for_path("a.ihx"), tms7::ImageFormat::intel_hex);
    // Letter case in the extension does not matter, as S28 shows.
    for (const char* name : {"a.s19", "a.S28", "a.srec", "a.mot"})
        EXPECT_EQ(tms7::image_format_for_path(name), tms7::ImageFormat::srecord) << name;
    // Binary is the fallback for an unknown or absent extension, and a dot in a directory name
    // does not count as one.
    for (const char* name : {"a.bin", "rom", "dir.hex/rom", "a.rom"})
        EXPECT_EQ(tms7::image_format_for_path(name), tms7::ImageFormat::binary) << name;
    EXPECT_EQ(tms7::image_format_named("ihex"), tms7::ImageFormat::intel_hex);
    EXPECT_EQ(tms7::image_format_named("srec"), tms7::ImageFormat::srecord);
    EXPECT_EQ(tms7::image_format_named("bin"), tms7::ImageFormat::binary);
    EXPECT_FALSE(tms7::image_format_named("elf"));
}

}  // namespace
