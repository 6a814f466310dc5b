// Object dump: the text of every record, the check-word verdict, and safe,
// plain reports for truncated, unknown or random bytes.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "object/format.h"
#include "object/object_dump.h"
#include "support/hex.h"
#include "support/scratch_dir.h"
#include "support/shell_run.h"

namespace tms7 {
namespace {

using testing::bytes;

// A name as the format stores it: one length byte, then the text, so "blink" takes six bytes. The
// length has to fit in that byte.
std::string name(const std::string& text) { return static_cast<char>(text.size()) + text; }

// A module's bytes followed by its check word.
std::string with_check(const std::string& module) {
    // The check runs over the module's bytes from its header to its end record, without the word
    // itself, which is stored high byte first. The cast keeps bytes of 0x80 and above from being
    // sign-extended.
    std::uint16_t check = 0;
    for (char c : module) check = update_check(check, static_cast<std::uint8_t>(c));
    return module + static_cast<char>(check >> 8) + static_cast<char>(check & 0xFF);
}

// A module that ends just before its check word, with a wide choice of record kinds. The lengths
// of these records fix the offsets in the expected dump: the header takes 7 bytes and the name 6,
// so the next record is at 000D. Adding or resizing a record moves each later offset, including
// those of the second module.
std::string first_module() {
    return bytes({0x01, 0x03, 0x02, 0x00, 31, 12, 26}) + name("blink") +
           bytes({0x02, 0x00, 0x00}) + name("CODE") +
           bytes({0x05, 0x00}) + name("EXT") + bytes({0x00}) +
           bytes({0x06, 0x00, 0x00, 0x00, 0x00, 0x12, 0x34}) + name("MAIN") + bytes({0x01, 0x07}) +
           bytes({0x07, 0x00, 0x00, 0x00, 0x01, 0x04}) + name("SUB") + bytes({0x00}) +
           bytes({0x3A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}) +
           bytes({0x36, 0x8A, 0x37, 0x12, 0x34, 0x38, 0x00, 0x01, 0x02, 0x03}) +
           bytes({0x13, 0x20, 0x00, 0x01, 0x04, 0x1B, 0x00, 0xFF}) +
           bytes({0x1E, 0x00, 0x01, 0x12, 0x34, 0x1F, 0x00, 0x03, 0x12, 0x34, 0x56, 0x78}) +
           bytes({0x39, 0x02, 'H', 'i'}) +
           bytes({0x3B, 0x00, 0x00, 0x00, 0x00, 0x10}) +
           bytes({0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05}) + name("X") + bytes({0x00}) +
           bytes({0x09, 0x00, 0x00, 0x00, 0x00, 0x02}) + name("Y") + bytes({0x00}) +
           bytes({0x3C, 0x3D, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00});
}

// A shorter module with the other header tag and the other end record. The name holds the byte 01
// to show how a dump escapes what cannot be printed. Its header record is 7+5 = 12 bytes long,
// which the tests that cut it with substr(0, 12) depend on, and its end record is at 0x1C.
std::string second_module() {
    return bytes({0x00, 0x03, 0x02, 0x05, 1, 2, 3}) + name("two\x01") + bytes({0x02, 0x00, 0x00}) + name("D") +
           bytes({0x3A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0D, 0x16, 0x00, 0x10, 0x3F});
}

// The check word as the dump prints it, four upper-case digits, so that expected texts follow the
// module's bytes when these change. The buffer holds the four digits and the terminating NUL.
std::string check_hex(const std::string& module) {
    std::uint16_t check = 0;
    for (char c : module) check = update_check(check, static_cast<std::uint8_t>(c));
    char text[5];
    std::snprintf(text, sizeof text, "%04X", check);
    return text;
}

// Two modules, each with its own check word, then the single byte FF that ends the file.
std::string good_file() { return with_check(first_module()) + with_check(second_module()) + bytes({0xFF}); }

TEST(ObjectDump, GoodFileGivesOneLinePerRecord) {
    std::string text;
    EXPECT_EQ(dump_object(good_file(), text), 0);
    // The check word belongs to the end record: END-ABS at 0078 has 7 bytes of its own and 2 of
    // check word, so the next module starts at 0081. A class record is one byte long, its class
    // being part of the tag. In the part records k is the number of bytes shown in parentheses,
    // one for k=1 and three for k=3.
    EXPECT_EQ(text,
              "0000  01 NAME-HEADER  type=0 date=31/12/26 name=\"blink\"\n"
              "000D  02 RSEG  param=0 seg=0 name=\"CODE\"\n"
              "0015  05 EXTERN  ext=0 name=\"EXT\" types=[]\n"
              "001C  06 PUBLIC-ABS  value=00001234 name=\"MAIN\" types=[07]\n"
              "002A  07 PUBLIC-REL  seg=0 value=00000104 name=\"SUB\" types=[]\n"
              "0035  3A LOCATION-ABS  loc=00000000\n"
              "003C  36 ABS-BYTE  8A\n"
              "003E  37 ABS-WORD  12 34\n"
              "0041  38 ABS-LONG  00 01 02 03\n"
              "0046  13 WORD-CLASS  c=3\n"
              "0047  20 REL-WORD  seg=0  01 04\n"
              "004B  1B EXT-BYTE-NEG  ext=0  FF\n"
              "004E  1E REL-PART  seg=0 k=1  12 (34)\n"
              "0053  1F EXT-PART  ext=0 k=3  12 (34 56 78)\n"
              "005A  39 TEXT  len=2  48 69  \"Hi\"\n"
              "005E  3B LOCATION-REL  seg=0 loc=00000010\n"
              "0064  08 LOCAL-ABS  value=00000005 name=\"X\"\n"
              "006E  09 LOCAL-REL  seg=0 value=00000002 name=\"Y\"\n"
              "0077  3C ERRORS\n"
              "0078  3D END-ABS  start=00001000 check=" +
                  check_hex(first_module()) +
                  " OK\n"
                  "0081  00 MODULE-HEADER  type=5 date=01/02/03 name=\"two\\x01\"\n"
                  "008D  02 RSEG  param=0 seg=0 name=\"D\"\n"
                  "0092  3A LOCATION-ABS  loc=00000000\n"
                  "0099  0D BYTE-CLASS  c=3\n"
                  "009A  16 REL-BYTE  seg=0  10\n"
                  "009D  3F END  check=" +
                  check_hex(second_module()) +
                  " OK\n"
                  "00A0  FF END-OF-FILE\n"
                  "OK: 2 module(s)\n");
}

TEST(ObjectDump, CheckWordMismatchShowsTheComputedWord) {
    std::string text;
    std::string module = second_module();
    // Zeros stand where the check word belongs, so the test needs a module whose real word is not
    // 0000. The mismatch shows up twice, in the line of the end record and in the verdict, which
    // names the module and the offset of that record.
    EXPECT_EQ(dump_object(module + bytes({0x00, 0x00, 0xFF}), text), 2);
    std::string expected = "check=0000 MISMATCH computed=" + check_hex(module);
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    EXPECT_NE(text.find("BAD: module two\\x01, byte 0x001C: check word 0000 does not match the module's bytes (" +
                        check_hex(module) + ")"),
              std::string::npos)
        << text;
}

struct BadCase {
    const char* what;
    std::string file;
    const char* report;  // last line
};

TEST(ObjectDump, BrokenFilesAreReportedPlainly) {
    std::string good = with_check(second_module());
    std::string wrong_check = good;
    // Flips the lowest bit of the stored word only. The module's own bytes stay intact, so nothing
    // but the comparison can fail.
    wrong_check.back() = static_cast<char>(wrong_check.back() ^ 1);
    // The header record alone, which leaves a module open. Whatever a case appends starts at 0x0C,
    // so with a two-byte ABS-BYTE record in between, the end-of-file byte is reported at 0x0E.
    const std::string header = second_module().substr(0, 12);
    // The whole good module is 29 bytes and its check word 2, so what follows it is at 0x1F. Where
    // a report here stops short, as for the bad check word, only its beginning is compared.
    const BadCase cases[] = {
        {"empty", "", "BAD: byte 0x0000: the file is empty\n"},
        {"no end byte", good, "BAD: byte 0x001F: the end-of-file byte FF after the last module is missing\n"},
        {"no module header first", bytes({0x28}), "BAD: not an object file (it starts with \"(\")\n"},
        {"a source file", "\tNAME\tx\r\n", "BAD: not an object file (it starts with \"\\tNAME\\tx\\r\\n\")\n"},
        {"unknown tag later", good + bytes({0x40}), "BAD: byte 0x001F: unknown record tag 40\n"},
        {"bad check word", wrong_check + bytes({0xFF}), "BAD: module two\\x01, byte 0x001C: check word "},
        {"bytes after the end", good + bytes({0xFF, 0x00}), "BAD: byte 0x0020: 1 byte follows the end-of-file byte\n"},
        {"record outside a module", good + bytes({0x36, 0x01, 0xFF}),
         "BAD: byte 0x001F: record ABS-BYTE (tag 36) outside a module: a module header is expected\n"},
        {"module without end", header + bytes({0x36, 0x01, 0xFF}),
         "BAD: module two\\x01, byte 0x000E: end-of-file byte inside the module: its end record is missing\n"},
        {"header inside a module", header + header + bytes({0xFF}),
         "BAD: module two\\x01, byte 0x000C: module header inside the module: its end record is missing\n"},
        {"format byte FE", bytes({0x01, 0xFE, 0x02, 0x00, 1, 1, 1, 1, 'a', 0x3F, 0, 0, 0xFF}),
         "BAD: byte 0x0000: unknown object format FE 02 in the module header (expected 03 02)\n"},
        {"byte number 4", header + bytes({0x1E, 0x00, 0x04, 0x00}),
         "BAD: module two\\x01, byte 0x000C: byte number 4 of a byte-part record is not 0..3\n"},
        {"name past the end", bytes({0x01, 0x03, 0x02, 0x00, 1, 1, 1, 200, 'a'}),
         "BAD: byte 0x0000: the file ends inside a record NAME-HEADER (tag 01)\n"},
        {"check word cut", header + bytes({0x3F, 0x12}),
         "BAD: module two\\x01, byte 0x000C: the file ends inside a record END (tag 3F)\n"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text;
        EXPECT_EQ(dump_object(c.file, text), 2);
        std::string report(c.report);
        // Starting the search at size - 2 skips the newline that ends the text and finds the one
        // before the last line. If there is none, the report is the only line and starts at 0.
        std::size_t last = text.rfind('\n', text.size() - 2);
        EXPECT_EQ(text.substr(last == std::string::npos ? 0 : last + 1, report.size()), report) << text;
    }
}

TEST(ObjectDump, TruncationMarksTheRecordItHappensIn) {
    std::string text;
    // ABS-WORD needs two bytes and gets one. The record is marked as a whole, without showing the
    // byte that is there, and the verdict gives the offset of its tag, 0x0E, not that of the end
    // of the data.
    EXPECT_EQ(dump_object(second_module().substr(0, 12) + bytes({0x36, 0x8A, 0x37, 0x12}), text), 2);
    EXPECT_EQ(text,
              "0000  00 MODULE-HEADER  type=5 date=01/02/03 name=\"two\\x01\"\n"
              "000C  36 ABS-BYTE  8A\n"
              "000E  37 ABS-WORD  TRUNCATED\n"
              "BAD: module two\\x01, byte 0x000E: the file ends inside a record ABS-WORD (tag 37)\n");
}

TEST(ObjectDump, EveryPrefixOfAGoodFileIsRejected) {
    std::string file = good_file();
    // Runs from the empty file up to one that lacks only the final FF, so a cut between two
    // records must be noticed as well as one inside a record.
    for (std::size_t n = 0; n < file.size(); ++n) {
        std::string text;
        EXPECT_EQ(dump_object(std::string_view(file).substr(0, n), text), 2) << n;
        EXPECT_NE(text.find("BAD: "), std::string::npos) << n;
    }
}

// The last line is the verdict, and the result agrees with it.
void expect_verdict(const std::string& input) {
    std::string text;
    int result = dump_object(input, text);
    ASSERT_TRUE(result == 0 || result == 2);
    ASSERT_FALSE(text.empty());
    ASSERT_EQ(text.back(), '\n');
    std::size_t last = text.rfind('\n', text.size() - 2);
    std::string verdict = text.substr(last == std::string::npos ? 0 : last + 1);
    EXPECT_EQ(verdict.rfind(result == 0 ? "OK: " : "BAD: ", 0), 0u) << verdict;
}

TEST(ObjectDump, RandomBytesNeverCrash) {
    // The fixed seed gives the same inputs on each run, so a failure can be repeated.
    std::mt19937 random(20260131);
    for (int i = 0; i < 3000; ++i) {
        std::size_t length = random() % 96;
        std::string input;
        for (std::size_t k = 0; k < length; ++k) {
            // Mostly bytes that are valid tags, so that decoding gets deep.
            std::uint32_t r = random();
            // Two bits of r choose the kind of byte: in three cases out of four they are not both
            // zero and the byte is kept within 00..3F, otherwise it can be any value. The low
            // eight bits, which give the byte, are not among those two.
            input += static_cast<char>((r & 0x300) != 0 ? (r & 0x3F) : (r & 0xFF));
        }
        expect_verdict(input);
    }
}

TEST(ObjectDump, DamagedGoodFilesNeverCrash) {
    std::mt19937 random(7);
    const std::string good = good_file();
    for (int i = 0; i < 3000; ++i) {
        std::string input = good;
        int changes = 1 + static_cast<int>(random() % 3);
        for (int k = 0; k < changes; ++k) {
            // Bytes are replaced, so the length stays the same. A new byte may equal the old one,
            // or a later change may undo an earlier one, and the file is then still good. For that
            // reason the test asks only that result and verdict agree, not that the result is 2.
            input[random() % input.size()] = static_cast<char>(random() & 0xFF);
        }
        expect_verdict(input);
    }
}

int run_dump_tool(const std::string& arguments) {
    std::string command = std::string(TMS7_DUMP_PATH) + " " + arguments + " >/dev/null 2>&1";
    // system() returns a wait status, not the exit code, so it has to be unpacked. A tool ended by
    // a signal gives -1, which matches none of the expected codes, so a crash cannot pass for a
    // plain failure.
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ObjectDumpTool, ExitCodes) {
    std::string dir = scratch_dir("tms7dump_exit_codes").string() + "/";
    std::string good = dir + "good.r12";
    std::string bad = dir + "bad.r12";
    std::ofstream(good, std::ios::binary) << good_file();
    // A lone record tag outside a module, enough to make the dump itself fail. Both streams are
    // temporaries, closed before the tool reads the files.
    std::ofstream(bad, std::ios::binary) << bytes({0x36});
    EXPECT_EQ(run_dump_tool(good), 0);
    EXPECT_EQ(run_dump_tool(bad), 2);
    // A file that cannot be read and a missing argument share code 2 with a bad object file.
    EXPECT_EQ(run_dump_tool(dir + "no_such_object_file.r12"), 2);
    EXPECT_EQ(run_dump_tool(""), 2);
    EXPECT_EQ(run_dump_tool(dir), 2);  // a directory
}

// A dump that cannot be written is a failure, said so, for a good file too.
TEST(ObjectDumpTool, AFailedWriteIsReported) {
    std::filesystem::path dir = scratch_dir("tms7dump_full_disk");
    std::ofstream(dir / "good.r12", std::ios::binary) << good_file();
    // The help text is tried as well as a dump, since both go to standard output and must notice
    // the failure.
    for (const char* arguments : {"good.r12", "--help"}) {
        SCOPED_TRACE(arguments);
        // On Linux, writing to /dev/full fails with ENOSPC, which gives the system's part of the
        // message below. The comparison with the whole of standard error also rules out any
        // further output there.
        ShellRun run = run_in_dir(dir, std::string("'") + TMS7_DUMP_PATH + "' " + arguments + " >/dev/full");
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_EQ(run.err, "tms7dump: error: cannot write standard output: No space left on device\n");
    }
}

}  // namespace
}  // namespace tms7
