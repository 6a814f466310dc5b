// tms7dump and tms7link judge an object file alike: the dump passes exactly
// the files the linker reads, and a damaged file is refused by both with the
// same reason, shown as the linker shows it.
#include <random>

#include "object/format.h"
#include "object/object_dump.h"
#include "object/object_records.h"
#include "support/hex.h"
#include "support/link_support.h"

namespace tms7 {
namespace {

using testing::bytes;
using testing::run_tool;

const char* const source =
    "        NAME    MAIN\n"
    "        EXTERN  EXT\n"
    "        PUBLIC  START,K\n"
    "K       EQU     5\n"
    "        RSEG    CODE\n"
    "START   LDA     @TABLE\n"
    "        MOV     %.HIGH.TABLE,A\n"
    "        MOV     %.LOW.EXT,B\n"
    "        DATA    EXT+3,.SFE.(DATA)\n"
    "        DATA    .SFB.CODE\n"
    "        RSEG    DATA\n"
    "TABLE   BSS     4\n"
    "        ENDMOD  START\n"
    "        MODULE  LIB\n"
    "        PUBLIC  EXT\n"
    "        RSEG    CODE\n"
    "EXT     TEXT    'AB'\n"
    "        END\n";

const char* const placement = "--place=CODE,DATA=0F000H-0FFFFH";

// Every check word made right again, so that damage other than a changed
// byte's check word is reached: the file as a careless tool would write it.
void fix_check_words(std::string& file) {
    struct Fix {
        std::size_t end;  // offset after the check word
        std::uint16_t check;
    };
    std::vector<Fix> fixes;
    std::optional<std::uint16_t> pending;
    scan_records(file, [&](const Record& r) {
        if (pending) fixes.push_back({r.offset, *pending});
        pending.reset();
        if (r.complete() && r.tag != nullptr && r.tag->layout >= RecordLayout::end_absolute &&
            r.tag->layout <= RecordLayout::end_plain) {
            pending = r.check_computed;
        }
        return true;
    });
    if (pending) fixes.push_back({file.size(), *pending});
    for (const Fix& f : fixes) {
        file[f.end - 2] = static_cast<char>(f.check >> 8);
        file[f.end - 1] = static_cast<char>(f.check & 0xFF);
    }
}

std::string with_check(const std::string& module) {
    std::uint16_t check = 0;
    for (char c : module) check = update_check(check, static_cast<std::uint8_t>(c));
    return module + static_cast<char>(check >> 8) + static_cast<char>(check & 0xFF);
}

// The reason after "BAD: " in the dump's last line, or "" for "OK: ".
std::string dump_reason(const std::string& text) {
    std::size_t last = text.rfind('\n', text.size() - 2);
    std::string verdict = text.substr(last == std::string::npos ? 0 : last + 1);
    verdict.pop_back();
    return verdict.rfind("BAD: ", 0) == 0 ? verdict.substr(5) : std::string();
}

// What the linker says of the object itself, after "x.r12: " (or after
// "x.r12 is " for a file that is no object at all), or "".
std::string link_reason(const std::string& messages, std::string prefix) {
    std::size_t at = messages.find(prefix);
    if (at == std::string::npos) {
        prefix.replace(prefix.size() - 2, 2, " is ");
        at = messages.find(prefix);
    }
    if (at == std::string::npos) return std::string();
    std::size_t end = messages.find('\n', at);
    return messages.substr(at + prefix.size(), end - at - prefix.size());
}

struct Damage {
    const char* what;
    std::string file;
    const char* reason;  // the start of the reason both tools give
};

TEST(ObjectVerdict, DamagedObjectsAreRefusedByBothToolsWithOneReason) {
    const std::string good = testing::assemble_object(source);
    const std::string header = bytes({0x01, 0x03, 0x02, 0x00, 1, 1, 26, 1, 'M'});
    const std::string end = bytes({0x3F});
    std::string format_fe = good;
    format_fe[1] = static_cast<char>(0xFE);
    fix_check_words(format_fe);
    std::string wrong_check = good;
    wrong_check[good.size() - 2] = static_cast<char>(wrong_check[good.size() - 2] ^ 1);
    // MAIN's end record left out, so that LIB's header comes inside MAIN.
    std::size_t main_end = 0, lib_header = 0;
    scan_records(good, [&](const Record& r) {
        if (r.tag != nullptr && r.tag->layout == RecordLayout::end_relocatable) main_end = r.offset;
        if (r.tag != nullptr && r.tag->layout == RecordLayout::header && r.offset > 0) lib_header = r.offset;
        return lib_header == 0;
    });
    ASSERT_GT(main_end, 0u);
    const std::string end_lost = good.substr(0, main_end) + good.substr(lib_header);
    const Damage cases[] = {
        {"format byte FE", format_fe, "byte 0x0000: unknown object format FE 02"},
        {"header inside a module", with_check(header + header + end) + bytes({0xFF}),
         "module M, byte 0x0009: module header inside the module"},
        {"a module's end record lost", end_lost, "module MAIN, byte 0x"},
        {"no module header first", bytes({0x36, 0x01, 0xFF}), "not an object file (it starts with \"6\\x01\\xFF\")"},
        {"undefined segment", with_check(header + bytes({0x3B, 0x02, 0, 0, 0, 0}) + end) + bytes({0xFF}),
         "module M, byte 0x0009: segment number 2 is not defined in the module"},
        {"undeclared external", with_check(header + bytes({0x17, 0x03, 0x00}) + end) + bytes({0xFF}),
         "module M, byte 0x0009: external number 3 is not declared in the module"},
        {"segment number twice", with_check(header + bytes({0x02, 0, 0, 1, 'A', 0x02, 0, 0, 1, 'B'}) + end) + bytes({0xFF}),
         "module M, byte 0x000E: segment number 0 defined twice"},
        {"wrong check word", wrong_check, "module LIB, byte 0x"},
        {"cut short", good.substr(0, good.size() / 2), "module MAIN, byte 0x"},
        {"bytes after the end", good + bytes({0x00}), "1 byte follows the end-of-file byte"},
        {"no end-of-file byte", good.substr(0, good.size() - 1), "the end-of-file byte FF after the last module is missing"},
        {"unknown tag", header + bytes({0x28}), "module M, byte 0x0009: unknown record tag 28"},
        {"empty", "", "byte 0x0000: the file is empty"},
    };
    std::filesystem::path dir = testing::test_directory();
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.what);
        testing::write_file(dir / "x.r12", c.file);
        auto dump = run_tool(TMS7_DUMP_PATH, dir, "x.r12");
        auto link = run_tool(TMS7_LINK_PATH, dir, std::string("x.r12 -o x.hex ") + placement);
        EXPECT_EQ(dump.exit_code, 2);
        EXPECT_EQ(link.exit_code, 2);
        std::string reason = dump_reason(dump.out);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << dump.out;
        EXPECT_EQ(link_reason(link.err, "tms7link: error: x.r12: "), reason) << link.err;
    }
    testing::write_file(dir / "x.r12", good);
    EXPECT_EQ(run_tool(TMS7_DUMP_PATH, dir, "x.r12").exit_code, 0);
    EXPECT_EQ(run_tool(TMS7_LINK_PATH, dir, std::string("x.r12 -o x.hex ") + placement).exit_code, 0);
}

// Damage of every kind the mutations reach: a changed byte, with or without
// the check words made right again, or a cut. Returns the damaged file.
std::string mutate(const std::string& good, std::mt19937& random) {
    std::string file = good;
    std::uint32_t how = random() % 8;
    if (how == 0) return file.substr(0, random() % file.size());
    int changes = 1 + static_cast<int>(random() % 3);
    for (int k = 0; k < changes; ++k) {
        std::uint32_t r = random();
        // Mostly bytes that are tags or small numbers, so that records stay decodable.
        file[random() % file.size()] = static_cast<char>((r & 0x300) != 0 ? (r & 0x3F) : (r & 0xFF));
    }
    if (how != 1) fix_check_words(file);
    return file;
}

// Over many damaged copies of one object the dump's verdict is the linker's:
// the dump passes a file exactly when the linker reads it, and where both
// refuse it they name the same byte and reason.
TEST(ObjectVerdict, DumpAndLinkerAgreeOnRandomDamage) {
    const std::string good = testing::assemble_object(source);
    std::mt19937 random(4242);
    int refused = 0;
    for (int i = 0; i < 5000; ++i) {
        std::string file = mutate(good, random);
        std::string text;
        int code = dump_object(file, text);
        LinkResult link = testing::link_objects({{"x.r12", file}}, {placement, "-o", "x.hex"});
        std::string said = link_reason(testing::messages_of(link), "error: x.r12: ");
        std::string reason = dump_reason(text);
        ASSERT_EQ(code == 0, reason.empty()) << i << "\n" << text;
        ASSERT_EQ(reason, said) << i << "\n" << testing::messages_of(link) << text;
        refused += code != 0;
    }
    // Both outcomes occur often enough for the agreement to mean something.
    EXPECT_GT(refused, 1000);
    EXPECT_LT(refused, 4900);
}

// The same with the built tools on a smaller sample: exit codes and messages.
TEST(ObjectVerdict, DumpAndLinkerToolsAgreeOnRandomDamage) {
    const std::string good = testing::assemble_object(source);
    std::filesystem::path dir = testing::test_directory();
    std::mt19937 random(77);
    for (int i = 0; i < 200; ++i) {
        std::string file = mutate(good, random);
        testing::write_file(dir / "x.r12", file);
        auto dump = run_tool(TMS7_DUMP_PATH, dir, "x.r12");
        auto link = run_tool(TMS7_LINK_PATH, dir, std::string("x.r12 -o x.hex ") + placement);
        std::string reason = dump_reason(dump.out);
        ASSERT_EQ(dump.exit_code == 0, reason.empty()) << i << "\n" << dump.out;
        ASSERT_EQ(link_reason(link.err, "tms7link: error: x.r12: "), reason) << i << "\n" << link.err;
        if (!reason.empty()) {
            ASSERT_EQ(link.exit_code, 2) << i;
        }
    }
}

}  // namespace
}  // namespace tms7
