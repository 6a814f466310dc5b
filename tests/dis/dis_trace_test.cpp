// Tracing and the lines it leads to: which bytes are code, which addresses get
// labels, and how instructions that cannot be written as such are written.
#include <gtest/gtest.h>

#include <random>

#include "support/hex.h"
#include "support/dis_support.h"

namespace tms7 {
namespace {

using testing::image_of;

// Bytes at 0F000H with the reset vector pointing there.
Image rom(const std::string& code) {
    Image image = image_of(code, 0xF000);
    image.set(0xFFFE, 0xF0);
    image.set(0xFFFF, 0x00);
    return image;
}

using testing::bytes;

bool has_line(const std::string& source, const std::string& start) {
    return source.find("\n" + start) != std::string::npos;
}

TEST(DisTrace, FollowsJumpsCallsAndBranchesAndStopsAtTheirEnds) {
    Image image = rom(bytes({
        0xE2, 0x03,        // F000 JZ F005
        0x8E, 0xF0, 0x0A,  // F002 CALL @F00A
        0xE0, 0x01,        // F005 JMP F008
        0x00,              // F007 (skipped by the JMP: data)
        0x9C, 0x04,        // F008 BR *R4: not followed
        0x0A,              // F00A RETS
        0x00,              // F00B data
    }));
    Trace t = trace_program(image, {});
    for (int a : {0xF000, 0xF002, 0xF005, 0xF008, 0xF00A}) EXPECT_TRUE(t.start[a]) << a;
    for (int a : {0xF007, 0xF00B}) EXPECT_FALSE(t.code[a]) << a;
    for (int a : {0xF000, 0xF005, 0xF008, 0xF00A}) EXPECT_TRUE(t.code_label[a]) << a;
    EXPECT_FALSE(t.code_label[0xF002]);
    ASSERT_EQ(t.indirect.size(), 1u);
    EXPECT_EQ(t.indirect[0].address, 0xF008);
    ASSERT_EQ(t.entry_points.size(), 1u);
    EXPECT_EQ(t.entry_points[0], 0xF000);
}

TEST(DisTrace, TrapVectorsUndefinedOpcodesAndErasedVectors) {
    Image image = rom(bytes({
        0xFE,        // F000 TRAP 1: vector at 0FFFCH
        0xB1,        // F001 undefined: the flow stops
        0xD3, 0x05,  // F002 (not reached)
        0x0B,        // F004 RETI, reached through TRAP 1
    }));
    image.set(0xFFFC, 0xF0);
    image.set(0xFFFD, 0x04);
    image.set(0xFFFA, 0xFF);  // an erased vector names no code
    image.set(0xFFFB, 0xFF);
    Trace t = trace_program(image, {});
    EXPECT_TRUE(t.start[0xF000]);
    EXPECT_FALSE(t.code[0xF001]);
    EXPECT_FALSE(t.code[0xF002]);
    EXPECT_TRUE(t.start[0xF004]);
    EXPECT_FALSE(t.code_label[0xFFFF]);
    EXPECT_EQ(t.vectors.size(), 3u);
    EXPECT_TRUE(t.reserved[0xFFFA] && t.reserved[0xFFFB]);

    TraceRequest data_at_target;  // a vector into data: a label, no code
    data_at_target.data.push_back({0xF004, 0xF004});
    t = trace_program(image, data_at_target);
    EXPECT_TRUE(t.code_label[0xF004]);
    EXPECT_FALSE(t.code[0xF004]);
}

TEST(DisTrace, DataRangesWinOverTheFlowAndEntriesAddStarts) {
    Image image = rom(bytes({
        0x00,              // F000 NOP
        0x8A, 0xF0, 0x10,  // F001 LDA @F010: runs into the data range
        0x00,              // F004 NOP (reached only through --entry)
        0x0A,              // F005 RETS
    }));
    TraceRequest request;
    request.data.push_back({0xF003, 0xF003});
    request.entries.push_back(0xF004);
    Trace t = trace_program(image, request);
    EXPECT_TRUE(t.start[0xF000]);
    EXPECT_FALSE(t.code[0xF001]);
    EXPECT_TRUE(t.start[0xF004] && t.start[0xF005]);
    EXPECT_TRUE(t.code_label[0xF004]);
}

TEST(DisTrace, DataReferencesGetDataLabels) {
    Image image = rom(bytes({
        0x8A, 0xF0, 0x10,        // F000 LDA @F010
        0x8B, 0xF0, 0x11,        // F003 STA @F011
        0x8D, 0xF0, 0x12,        // F006 CMPA @F012
        0x88, 0xF0, 0x13, 0x05,  // F009 MOVD %F013,R5
        0xAA, 0xF0, 0x14,        // F00D LDA @F014(B)
        0x0A,                    // F010 RETS (code, and read as data)
        0x01, 0x02, 0x03, 0x04,  // F011..
    }));
    Trace t = trace_program(image, {});
    for (int a = 0xF010; a <= 0xF014; ++a) EXPECT_TRUE(t.data_label[a]) << a;
    DisResult r = disassemble(image, {});
    EXPECT_TRUE(has_line(r.source, "LF000     LDA     @DF010")) << r.source;
    EXPECT_TRUE(has_line(r.source, "          MOVD    %DF013,R5"));
    EXPECT_TRUE(has_line(r.source, "DF011     BYTE    01H"));
    EXPECT_TRUE(has_line(r.source, "DF012     BYTE    02H"));
    EXPECT_TRUE(has_line(r.source, "DF010     RETS"));  // read as data, never jumped to
}

TEST(DisTrace, InstructionsThatCannotBeWrittenAsSuchBecomeBytes) {
    Image image = rom(bytes({
        0x22, 0x0A,        // F000 MOV %0AH,A, whose immediate is
        0xE6, 0xFD,        // F002 JNZ F001: a RETS jumped to
        0x8A, 0xF0, 0x0A,  // F004 LDA @F00A: a data label inside the next instruction
        0x88, 0x12, 0x34, 0x05,  // F007 MOVD %1234H,R5 (F00A is its last byte)
        0xE0, 0x80,        // F00B JMP EF8D: outside the image
    }));
    testing::RoundTrip rt = testing::round_trip(image, {});
    ASSERT_EQ(rt.failure, "");
    const std::string& s = rt.dis.source;
    EXPECT_TRUE(has_line(s, "LF000     BYTE    22H               F000  22  MOV %0AH,A (overlaps the instruction at 0F001H)"))
        << s;
    EXPECT_TRUE(has_line(s, "LF001     RETS                      F001  0A"));
    EXPECT_TRUE(has_line(s, "          JNZ     LF001             F002  E6 FD"));
    EXPECT_TRUE(has_line(s, "DF00A     EQU     $+3               F00A"));
    EXPECT_TRUE(has_line(s, "          MOVD    %1234H,R5         F007  88 12 34 05"));
    EXPECT_TRUE(has_line(s, "          BYTE    0E0H,80H          F00B  E0 80  JMP 0EF8DH (target outside the image)"));
}

TEST(DisTrace, WhereTheFlowFindsNoInstructionTheBytesSayWhy) {
    Image image = rom(bytes({
        0x00,              // F000 NOP
        0xB1,              // F001 undefined
    }));
    image.set(0xF010, 0x8A);  // F010 LDA, cut off by a gap
    image.set(0xF011, 0xF0);
    image.set(0xF020, 0x8A);  // F020 LDA @F022, whose last byte is data by request
    image.set(0xF021, 0xF0);
    image.set(0xF022, 0x22);
    DisRequest request;
    request.trace.entries = {0xF010, 0xF020};
    request.trace.data.push_back({0xF022, 0xF022});
    testing::RoundTrip rt = testing::round_trip(image, request);
    ASSERT_EQ(rt.failure, "");
    const std::string& s = rt.dis.source;
    EXPECT_TRUE(has_line(s, "          BYTE    0B1H              F001  B1  undefined opcode (the flow arrives here)")) << s;
    EXPECT_TRUE(has_line(s, "LF010     BYTE    8AH,0F0H          F010  8A F0  cut off where the image ends (the flow arrives here)"));
    EXPECT_TRUE(has_line(s, "LF020     BYTE    8AH,0F0H,22H      F020  8A F0 22  LDA @0F022H (runs into data; the flow arrives here)"));
}

TEST(DisTrace, UserNamesReplaceGeneratedOnesAndNameOutsideAddresses) {
    Image image = rom(bytes({
        0x8E, 0xF0, 0x06,  // F000 CALL @F006
        0x8B, 0x00, 0x40,  // F003 STA @0040H (RAM)
        0x0A,              // F006 RETS
    }));
    DisRequest request;
    request.symbols = {{"PRINT", 0xF006}, {"BUFFER", 0x0040}, {"LF000", 0x1234}};
    testing::RoundTrip rt = testing::round_trip(image, request);
    ASSERT_EQ(rt.failure, "");
    const std::string& s = rt.dis.source;
    EXPECT_TRUE(has_line(s, "LF000_    CALL    @PRINT")) << s;  // the user has LF000 for another address
    EXPECT_TRUE(has_line(s, "          STA     @BUFFER"));
    EXPECT_TRUE(has_line(s, "BUFFER    EQU     0040H"));
    EXPECT_TRUE(has_line(s, "PRINT     RETS"));
    EXPECT_FALSE(has_line(s, "LF000 "));
}

TEST(DisTrace, ModuleBoundariesKeepEquWithItsInstructionAndRelativeJumpsAbsolute) {
    std::string code;
    for (int i = 0; i < 40; ++i) code += bytes({0xE2, 0x00});  // JZ next: a label each
    code += bytes({0xE0, static_cast<int>(0x100 - 82)});      // JMP back to the start
    Image image = rom(code);
    DisRequest request;
    request.name_limit = 6;
    testing::RoundTrip rt = testing::round_trip(image, request);
    ASSERT_EQ(rt.failure, "");
    EXPECT_GT(rt.dis.modules, 5u);
    EXPECT_NE(rt.dis.source.find("JMP     0F000H"), std::string::npos) << rt.dis.source;
    EXPECT_NE(rt.dis.source.find(" ENDMOD"), std::string::npos);
}

// Peripheral-file operands carry the register's name in the comment: a Pn
// operand, or a direct address in 0100H-01FFH; reserved and external
// numbers have none.
TEST(DisSource, PeripheralRegistersAreNamedInTheComment) {
    Image image = rom(bytes({
        0xA2, 0xAA, 0x00,  // F000 MOVP %0AAH,P0
        0x80, 0x04,        // F003 MOVP P4,A
        0x82, 0x06,        // F005 MOVP A,P6
        0x82, 0x01,        // F007 MOVP A,P1: reserved
        0x82, 0x20,        // F009 MOVP A,P32: external
        0x8A, 0x01, 0x0B,  // F00B LDA @010BH
        0x0A,              // F00E RETS
    }));
    std::string source = disassemble(image, {"rom.bin", "rom.zsx", {}, {}, 4096}).source;
    for (const char* line : {"MOVP    %0AAH,P0          F000  A2 AA 00  IOCNT0\n",
                             "MOVP    P4,A              F003  80 04  APORT\n",
                             "MOVP    A,P6              F005  82 06  BPORT\n",
                             "MOVP    A,P1              F007  82 01\n", "MOVP    A,P32             F009  82 20\n",
                             "LDA     @010BH            F00B  8A 01 0B  DDDR\n"}) {
        EXPECT_NE(source.find(line), std::string::npos) << line << source;
    }
    EXPECT_EQ(testing::round_trip(image, {}).failure, "");
}

// Data lines of any bytes, quotes and printable runs among them, keep the
// address comment in column 37 and place at most 8 bytes each; the source
// still gives the same bytes back.
TEST(DisSource, DataLinesKeepTheCommentColumn) {
    std::mt19937 random(31);
    std::string data;
    for (int i = 0; i < 2048; ++i) {
        std::uint32_t r = random();
        data += static_cast<char>((r & 0x300) == 0 ? '\'' : (r & 0x400) != 0 ? 0x20 + (r & 0x3F) : (r & 0xFF));
    }
    std::string source = disassemble(image_of(data, 0x8000), {"rom.bin", "rom.zsx", {}, {}, 4096}).source;
    std::size_t lines = 0;
    for (std::size_t at = 0; at < source.size();) {
        std::size_t end = source.find('\n', at);
        std::string line = source.substr(at, end - at);
        at = end + 1;
        if (line.size() < 14 || (line.compare(10, 4, "BYTE") != 0 && line.compare(10, 4, "TEXT") != 0)) continue;
        ++lines;
        ASSERT_GT(line.size(), 42u) << line;
        EXPECT_EQ(line[35], ' ') << line;
        std::string comment = line.substr(36);
        EXPECT_NE(comment[0], ' ') << line;
        std::size_t bytes = (comment.size() - 5) / 3;
        EXPECT_LE(bytes, 8u) << line;
        EXPECT_EQ(comment.size(), 5 + 3 * bytes) << line;
    }
    EXPECT_GT(lines, 2048u / 8);
    EXPECT_EQ(testing::round_trip(image_of(data, 0x8000), {}).failure, "");
}

}  // namespace
}  // namespace tms7
