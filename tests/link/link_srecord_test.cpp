// The Intel HEX and S-record images read back by an independent converter
// (srec_cat of the srecord package) give the same bytes as the binary image.
// Skipped where srec_cat is not installed.
#include <filesystem>

#include "support/link_support.h"

namespace tms7 {
namespace {

namespace fs = std::filesystem;

// The shell's own lookup decides: command -v exits with 0 only when it finds the program, and its
// output is thrown away.
bool have_srec_cat() { return std::system("command -v srec_cat >/dev/null 2>&1") == 0; }

TEST(LinkSrecord, IndependentReaderAgreesWithTheBinaryImage) {
    // GTEST_SKIP returns from the test, so nothing below runs without the converter.
    if (!have_srec_cat()) GTEST_SKIP() << "srec_cat (package srecord) is not installed";
    fs::path dir = testing::test_directory();
    fs::path sources = fs::path(TMS7_SOURCE_DIR) / "tests" / "link" / "fixtures" / "program_and_library";
    for (const char* name : {"main", "lib"}) {
        std::string source = testing::read_file(sources / (std::string(name) + ".zsx"));
        testing::write_file(dir / (std::string(name) + ".r12"), testing::assemble_object(source));
    }
    const std::string link = "main.r12 lib.r12 --place=CODE=0xF000-0xF0FF --place=DATA,SHARED=0xF100 "
                             "--place=RAM=0x20-0x7F ";
    // The same link three times, differing in output alone. The binary gets an explicit range of
    // 0x200 bytes because the converter's crop below covers that window.
    for (const char* output : {"-o out.hex", "-o out.s19", "-o out.bin --range=0xF000-0xF1FF"}) {
        testing::ToolRun run = testing::run_tool(TMS7_LINK_PATH, dir, link + output);
        ASSERT_EQ(run.exit_code, 0) << output << "\n" << run.err;
    }
    // The filters apply from left to right. The upper bounds are exclusive, so 0xF200 matches the
    // linker's 0xF1FF. The offset comes last because crop and fill use the original addresses;
    // without it the binary file would begin with 0xF000 bytes of padding.
    const std::string to_binary = " -crop 0xF000 0xF200 -fill 0xFF 0xF000 0xF200 -offset -0xF000 -o ";
    for (const char* format : {"hex -Intel", "s19 -Motorola"}) {
        SCOPED_TRACE(format);
        std::string command = "cd '" + dir.string() + "' && srec_cat out." + format + to_binary +
                              "back.bin -Binary 2>srec.err";
        ASSERT_EQ(std::system(command.c_str()), 0) << testing::read_file(dir / "srec.err");
        std::string back = testing::read_file(dir / "back.bin");
        EXPECT_EQ(back.size(), 0x200u);
        // The gaps agree only because the -fill value above equals the linker's default fill,
        // 0xFF.
        EXPECT_EQ(back, testing::read_file(dir / "out.bin"));
    }
    std::string info = "cd '" + dir.string() + "' && srec_info out.s19 -Motorola >info.txt 2>&1";
    ASSERT_EQ(std::system(info.c_str()), 0);
    std::string text = testing::read_file(dir / "info.txt");
    // The header and the start address have no place in a raw binary, so srec_info checks them
    // separately.
    EXPECT_NE(text.find("Header: \"MAIN\""), std::string::npos) << text;
    EXPECT_NE(text.find("Execution Start Address: 0000F000"), std::string::npos) << text;
}

}  // namespace
}  // namespace tms7
