// ROM image formats: what the writers produce, that the readers take it back,
// and that damaged files are refused with the line and the reason.
#include <gtest/gtest.h>

#include <filesystem>

#include "image/image.h"
#include "support/link_support.h"

namespace {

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
    EXPECT_EQ(tms7::write_intel_hex(image),
              ":020100000102FA\n"
              ":0400000500000100F6\n"
              ":00000001FF\n");
}

TEST(ImageWriters, SRecordHeaderDataCountAndStart) {
    tms7::Image image;
    image.set(0x0100, 0x01);
    image.set(0x0101, 0x02);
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
    EXPECT_EQ(tms7::image_runs(back).size(), 2u);
    EXPECT_EQ(back.lowest(), 0xF000);
    EXPECT_EQ(back.highest(), 0xFFFF);
}

TEST(ImageReaders, AcceptCrLfBlankLinesAndAddressRecordsOfZero) {
    std::string error;
    tms7::Image image;
    ASSERT_TRUE(tms7::read_intel_hex(":020000040000FA\r\n\r\n:020100000102FA\r\n:00000001FF\r\n", image, error)) << error;
    EXPECT_EQ(image.bytes[0x0101], 0x02);
    ASSERT_TRUE(tms7::read_srecord("S0030000FC\r\nS10501000102F6\r\nS9030100FB\r\n", image, error)) << error;
    EXPECT_EQ(image.start, 0x0100);
}

struct BadText {
    const char* text;
    const char* message;
};

TEST(ImageReaders, DamagedIntelHexIsRefusedWithLineAndReason) {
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
    const BadText cases[] = {
        {"X10501000102F6\n", "line 1: not an S-record"},
        {"S10501000102F7\nS9030000FC\n", "line 1: bad checksum"},
        {"S10601000102F6\n", "line 1: record length"},
        {"S10501000102F6\n", "no end record"},
        {"S2060100000102F6\nS9030000FC\n", "line 1: bad checksum"},
        {"S20601000001027\n", "bad hex digits"},
        {"S20601FFFF0102F7\nS9030000FC\n", "line 1: address above 0xFFFF"},
        {"S10501000102F6\nS4030000FC\n", "line 2: bad record type"},
        // A record count that does not match, whether or not a termination follows.
        {"S10501000102F6\nS5030002FA\n", "line 2: the record count S5 says 2 data records, the file has 1"},
        {"S10501000102F6\nS5030000FC\nS9030000FC\n", "line 2: the record count S5 says 0"},
        {"S10501000102F6\nS604000002F9\n", "line 2: the record count S6 says 2"},
        // A count that is not the last record ends nothing.
        {"S10501000102F6\nS5030001FB\nS10501020304F0\n", "no end record"},
    };
    for (const BadText& bad : cases) {
        tms7::Image image;
        std::string error;
        EXPECT_FALSE(tms7::read_srecord(bad.text, image, error)) << bad.text;
        EXPECT_NE(error.find(bad.message), std::string::npos) << bad.text << " -> " << error;
    }
}

// S-records as other tools write them: srec_cat ends a file with the S5 count
// and no termination record; a termination record with address 0 is how
// tms7link (and most writers) say "no start address".
TEST(ImageReaders, SRecordsEndingWithACountOrAZeroStartAddress) {
    struct Case {
        const char* what;
        const char* text;
        std::optional<std::uint16_t> start;
    };
    const Case cases[] = {
        {"S0 S1 S5, srec_cat's default", "S0030000FC\nS10501000102F6\nS5030001FB\n", std::nullopt},
        {"S6 count, no final newline", "S10501000102F6\nS604000001FA", std::nullopt},
        {"S9 0000: no start", "S10501000102F6\nS5030001FB\nS9030000FC\n", std::nullopt},
        {"S7 0: no start", "S10501000102F6\nS70500000000FA\n", std::nullopt},
        {"S9 0100: a start", "S10501000102F6\nS9030100FB\n", 0x0100},
        {"S8 F000: a start", "S10501000102F6\nS80400F0000B\n", 0xF000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tms7::Image image;
        std::string error;
        ASSERT_TRUE(tms7::read_srecord(c.text, image, error)) << error;
        EXPECT_EQ(image.bytes[0x0101], 0x02);
        EXPECT_EQ(image.present.count(), 2u);
        EXPECT_EQ(image.start, c.start);
    }
    // What the writer gives for an image without a start reads back without one.
    tms7::Image image = sample_image();
    image.start.reset();
    tms7::Image back;
    std::string error;
    ASSERT_TRUE(tms7::read_srecord(tms7::write_srecord(image, "X"), back, error)) << error;
    EXPECT_FALSE(back.start);
}

// A file ends with its end record: anything but blanks after it is a second
// file appended or damage, and is reported rather than dropped.
TEST(ImageReaders, TextAfterTheEndRecordIsAnError) {
    const BadText cases[] = {
        {":00000001FF\n:020100000102FA\n", "line 2: text after the end record (type 01) in line 1"},
        {":020100000102FA\n:00000001FF\n\ngarbage\n", "line 4: text after the end record (type 01) in line 2"},
        {"S10501000102F6\nS9030000FC\nS10501000102F6\n", "line 3: text after the termination record S9 in line 2"},
        {"S9030000FC\nx", "line 2: text after the termination record S9"},
    };
    for (const BadText& bad : cases) {
        tms7::Image image;
        std::string error;
        bool ihex = bad.text[0] == ':';
        EXPECT_FALSE(ihex ? tms7::read_intel_hex(bad.text, image, error) : tms7::read_srecord(bad.text, image, error))
            << bad.text;
        EXPECT_NE(error.find(bad.message), std::string::npos) << bad.text << " -> " << error;
    }
    // Blank lines, spaces, CR line ends and the DOS end-of-file mark are no text.
    tms7::Image image;
    std::string error;
    EXPECT_TRUE(tms7::read_intel_hex(":020100000102FA\r\n:00000001FF\r\n \t\r\n\n\x1A", image, error)) << error;
    EXPECT_TRUE(tms7::read_srecord("S10501000102F6\r\nS9030000FC\x1A\r\n\r\n  \n", image, error)) << error;
}

TEST(ImageReaders, BinaryEndsAtTopOfMemoryUnlessGivenAnOrigin) {
    std::string error;
    tms7::Image image;
    ASSERT_TRUE(tms7::read_binary(std::string(4096, 'x'), std::nullopt, image, error));
    EXPECT_EQ(image.lowest(), 0xF000);
    EXPECT_EQ(image.highest(), 0xFFFF);
    ASSERT_TRUE(tms7::read_binary("ab", 0x8000, image, error));
    EXPECT_EQ(image.lowest(), 0x8000);
    EXPECT_FALSE(tms7::read_binary("ab", 0xFFFF, image, error));
    EXPECT_FALSE(tms7::read_binary(std::string(0x10001, 'x'), std::nullopt, image, error));
    EXPECT_FALSE(tms7::read_binary("", std::nullopt, image, error));
    ASSERT_TRUE(tms7::read_binary(std::string(0x10000, 'x'), std::nullopt, image, error));
    EXPECT_EQ(image.present.count(), 0x10000u);
}

// A binary placed to end at 0xFFFF is doubted when its last two bytes, read
// as the reset vector, point where no byte is.
TEST(ImagePlacement, DoubtedWhenTheResetVectorPointsOutside) {
    std::string error;
    tms7::Image rom;
    ASSERT_TRUE(tms7::read_binary(std::string("\x22\x12\xB3\xE0\xFD", 5), std::nullopt, rom, error));
    std::string doubt = tms7::default_placement_doubt(rom, rom);
    EXPECT_NE(doubt.find("placed at 0xFFFB-0xFFFF"), std::string::npos) << doubt;
    EXPECT_NE(doubt.find("point to 0xE0FD"), std::string::npos) << doubt;
    EXPECT_NE(doubt.find("--origin=ADDR"), std::string::npos) << doubt;
    // Another image that holds the target clears the doubt.
    tms7::Image covering = rom;
    covering.set(0xE0FD, 0);
    EXPECT_EQ(tms7::default_placement_doubt(rom, covering), "");
    // A vector into the binary itself, or no vector at all, is no doubt.
    ASSERT_TRUE(tms7::read_binary(std::string("\x22\x12\xFF\xFC", 4), std::nullopt, rom, error));
    EXPECT_EQ(tms7::default_placement_doubt(rom, rom), "");
    ASSERT_TRUE(tms7::read_binary("ab", 0x8000, rom, error));
    EXPECT_EQ(tms7::default_placement_doubt(rom, rom), "");
}

// The tools on a binary that tms7link wrote for 0x8000 without vectors: read
// by default it would end at 0xFFFF with code bytes for a reset vector.
TEST(ImagePlacement, ToolsNameTheOriginOfABinaryLinkedElsewhere) {
    using tms7::testing::run_tool;
    std::filesystem::path dir = tms7::testing::test_directory();
    tms7::testing::write_file(dir / "low.zsx",
                              "        RSEG    CODE\n"
                              "START   MOV     %12H,A\n"
                              "LOOP    INC     A\n"
                              "        JMP     LOOP\n"
                              "        END     START\n");
    ASSERT_EQ(run_tool(TMS7_ASM_PATH, dir, "low").exit_code, 0);
    ASSERT_EQ(run_tool(TMS7_LINK_PATH, dir, "low.r12 --place=CODE=08000H -o low.bin").exit_code, 0);

    // tms7sim refuses to start from the garbage vector and names the option.
    auto sim = run_tool(TMS7_SIM_PATH, dir, "low.bin");
    EXPECT_EQ(sim.exit_code, 2);
    EXPECT_NE(sim.err.find("tms7sim: error: low.bin: placed at 0xFFFB-0xFFFF"), std::string::npos) << sim.err;
    EXPECT_NE(sim.err.find("--origin=ADDR"), std::string::npos) << sim.err;
    // With the origin the reset vector is missing, and tms7sim says that instead.
    sim = run_tool(TMS7_SIM_PATH, dir, "--origin=0x8000 low.bin");
    EXPECT_EQ(sim.exit_code, 2);
    EXPECT_NE(sim.err.find("no reset vector"), std::string::npos) << sim.err;
    // Calling a routine needs no vector, so the placement is not doubted.
    sim = run_tool(TMS7_SIM_PATH, dir, "--call=0xFFFD --until=0xFFFE low.bin");
    EXPECT_EQ(sim.err.find("placed at"), std::string::npos) << sim.err;

    // tms7dis warns and still writes the source; with the origin it is silent.
    auto dis = run_tool(TMS7_DIS_PATH, dir, "low.bin -o low.zsx.out");
    EXPECT_EQ(dis.exit_code, 0) << dis.err;
    EXPECT_NE(dis.err.find("tms7dis: warning: low.bin: placed at 0xFFFB-0xFFFF"), std::string::npos) << dis.err;
    EXPECT_TRUE(std::filesystem::exists(dir / "low.zsx.out"));
    dis = run_tool(TMS7_DIS_PATH, dir, "--origin=0x8000 low.bin -o low.zsx.out");
    EXPECT_EQ(dis.exit_code, 0) << dis.err;
    EXPECT_EQ(dis.err, "");
    EXPECT_NE(tms7::testing::read_file(dir / "low.zsx.out").find("ORG     8000H"), std::string::npos);
}

// S-records from tms7link without a start address, and the same file as
// srec_cat writes it (no termination record), read by tms7dis and tms7sim.
TEST(ImageTools, SRecordsWithoutAStartAddressOrATerminationRecord) {
    using tms7::testing::run_tool;
    std::filesystem::path dir = tms7::testing::test_directory();
    tms7::testing::write_file(dir / "nostart.zsx",
                              "        ORG     8000H\n"
                              "LOOP    INC     A\n"
                              "        JMP     LOOP\n"
                              "        END\n");
    ASSERT_EQ(run_tool(TMS7_ASM_PATH, dir, "nostart").exit_code, 0);
    ASSERT_EQ(run_tool(TMS7_LINK_PATH, dir, "nostart.r12 -o linked.s19").exit_code, 0);
    std::string linked = tms7::testing::read_file(dir / "linked.s19");
    ASSERT_NE(linked.find("\nS9030000FC\n"), std::string::npos) << linked;
    std::string cut = linked.substr(0, linked.find("S9"));
    tms7::testing::write_file(dir / "cut.s19", cut);
    tms7::testing::write_file(dir / "miscounted.s19", cut.substr(0, cut.find("S5")) + "S5030002FA\n");
    tms7::testing::write_file(dir / "appended.s19", linked + linked);

    for (const char* file : {"linked.s19", "cut.s19"}) {
        SCOPED_TRACE(file);
        auto dis = run_tool(TMS7_DIS_PATH, dir, std::string(file) + " -o -");
        EXPECT_EQ(dis.exit_code, 0) << dis.err;
        // No start address: a bare END, and the loop is found by nothing.
        EXPECT_NE(dis.out.find("\n          END\n"), std::string::npos) << dis.out;
        EXPECT_EQ(dis.out.find("END     0"), std::string::npos) << dis.out;
        auto sim = run_tool(TMS7_SIM_PATH, dir, file);
        EXPECT_EQ(sim.exit_code, 2);
        EXPECT_NE(sim.err.find("no reset vector (bytes at FFFEH-FFFFH) and no start address"), std::string::npos)
            << sim.err;
        sim = run_tool(TMS7_SIM_PATH, dir, std::string("--call=0x8000 --cycles=100 ") + file);
        EXPECT_EQ(sim.err.find("error"), std::string::npos) << sim.err;
    }
    for (const char* file : {"miscounted.s19", "appended.s19"}) {
        SCOPED_TRACE(file);
        auto dis = run_tool(TMS7_DIS_PATH, dir, std::string(file) + " -o -");
        EXPECT_EQ(dis.exit_code, 2);
        EXPECT_NE(dis.err.find(std::string("tms7dis: error: ") + file + ": line "), std::string::npos) << dis.err;
        auto sim = run_tool(TMS7_SIM_PATH, dir, file);
        EXPECT_EQ(sim.exit_code, 2);
        EXPECT_NE(sim.err.find(std::string("tms7sim: error: ") + file + ": line "), std::string::npos) << sim.err;
    }
}

TEST(ImageFormats, ChosenByNameOrExtension) {
    EXPECT_EQ(tms7::image_format_for_path("out/ROM.HEX"), tms7::ImageFormat::intel_hex);
    EXPECT_EQ(tms7::image_format_for_path("a.ihx"), tms7::ImageFormat::intel_hex);
    for (const char* name : {"a.s19", "a.S28", "a.srec", "a.mot"})
        EXPECT_EQ(tms7::image_format_for_path(name), tms7::ImageFormat::srecord) << name;
    for (const char* name : {"a.bin", "rom", "dir.hex/rom", "a.rom"})
        EXPECT_EQ(tms7::image_format_for_path(name), tms7::ImageFormat::binary) << name;
    EXPECT_EQ(tms7::image_format_named("ihex"), tms7::ImageFormat::intel_hex);
    EXPECT_EQ(tms7::image_format_named("srec"), tms7::ImageFormat::srecord);
    EXPECT_EQ(tms7::image_format_named("bin"), tms7::ImageFormat::binary);
    EXPECT_FALSE(tms7::image_format_named("elf"));
}

}  // namespace
