// Tests of the host platform: DOS-style name matching, reading and writing
// real files, console lines and the clock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/host_output.h"
#include "platform/host_platform.h"

namespace fs = std::filesystem;

namespace {

// A fresh directory per test, removed afterwards.
class HostFiles : public ::testing::Test {
protected:
    // create_directory returns false when the directory exists already, so the loop draws another
    // number until it has made one itself; tests running side by side then never share files.
    void SetUp() override {
        std::random_device random;
        for (;;) {
            root_ = fs::temp_directory_path() / ("tms7_host_" + std::to_string(random()));
            if (fs::create_directory(root_)) break;
        }
    }
    // Gives the owner access to the root again before removing it. The error code overloads keep a
    // failed cleanup from throwing out of the teardown.
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root_, ignored);
    }

    // The name is appended as typed, backslashes and case included, because translating it is what
    // the tests check.
    std::string path(const std::string& relative) const { return (root_ / relative).string(); }

    // Creates a file (and its directories) holding `content`, or its own name.
    void make_file(const std::string& relative, std::optional<std::string> content = std::nullopt) {
        fs::path target = root_ / relative;
        fs::create_directories(target.parent_path());
        std::FILE* file = std::fopen(target.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        // Falls back to the name only when no content was passed; an explicit empty string makes
        // an empty file. A file that holds its own name lets a test see from the first line which
        // file was opened.
        std::string text = content.value_or(relative);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }

    std::string file_content(const std::string& relative) const {
        std::string text;
        std::FILE* file = std::fopen((root_ / relative).c_str(), "rb");
        // A marker in place of the content, so a missing file fails the comparison instead of
        // passing for an empty one.
        if (file == nullptr) return "<missing>";
        // The int keeps EOF apart from a byte of 0xFF, which a char could not.
        for (int c = std::getc(file); c != EOF; c = std::getc(file)) text.push_back(static_cast<char>(c));
        std::fclose(file);
        return text;
    }

    // The lines of the named input, or "error N" when it failed to open.
    std::vector<std::string> read_lines(const std::string& name) {
        // Starts at -1, so the check for 0 below shows that open_input stored its result.
        int error = -1;
        auto input = files_.open_input(name, error);
        // A failure to open becomes an ordinary line such as "error 2", so callers compare success
        // and failure in the same way.
        if (!input) return {"error " + std::to_string(error)};
        EXPECT_EQ(error, 0);
        std::vector<std::string> lines;
        std::string line;
        while (!input->at_end()) {
            EXPECT_TRUE(input->read_line(line, 255, error));
            lines.push_back(line);
        }
        return lines;
    }

    // An empty file gives "" as well, so tests that must tell it from an empty first line use
    // read_lines.
    std::string first_line(const std::string& name) {
        std::vector<std::string> lines = read_lines(name);
        return lines.empty() ? "" : lines[0];
    }

    fs::path root_;
    tms7::HostFileSystem files_;
};

// Must build the same text as the failure branch of read_lines, since expected errors are compared
// with its result.
std::string error_text(int error) { return "error " + std::to_string(error); }

// A typed name may differ from the file's in case, in its separators and in length, as a base name
// is cut to 8 characters and an extension to 3. VERYLONGNAME.ZSX thus finds verylong.zsx, while
// the shorter VERYLON.ZSX finds nothing.
TEST_F(HostFiles, InputNamesMatchLikeDos) {
    for (const char* name : {"sub/defs.zsx", "Lib/Macros.S12", "verylong.zsx", "VERYLONG/x.zsx",
                             "short.zsx", "noext_lo"}) {
        make_file(name);
    }
    struct Case {
        const char* typed;
        std::string opened;  // the file's own name, or the error
    };
    const Case cases[] = {
        {"sub/defs.zsx", "sub/defs.zsx"},
        {"SUB/DEFS.ZSX", "sub/defs.zsx"},
        {"sub\\defs.zsx", "sub/defs.zsx"},
        {"Sub\\Defs.Zsx", "sub/defs.zsx"},
        {"lib/macros.s12", "Lib/Macros.S12"},
        {"VERYLONGNAME.ZSX", "verylong.zsx"},   // cut to 8.3 as DOS did
        {"verylongname.zsxx", "verylong.zsx"},
        {"VERYLONG.ZSX", "verylong.zsx"},
        {"VERYLONGDIRECTORY\\X.ZSX", "VERYLONG/x.zsx"},
        {"SHORT.ZSX", "short.zsx"},
        {"SHORT.ZSXX", "short.zsx"},
        {"NOEXT_LONGNAME", "noext_lo"},
        {"noext_lo.", "noext_lo"},               // a final dot: no extension
        {"SUB\\DEFS.ZSX.", "sub/defs.zsx"},
        {"VERYLON.ZSX", error_text(ENOENT)},
        {"VERYLONGZSX", error_text(EISDIR)},  // the directory VERYLONG
        {"VERYLONG.Z", error_text(ENOENT)},
        {"defs.zsx", error_text(ENOENT)},
        {"sub/defs.zsx/x", error_text(ENOTDIR)},
        {"nodir\\defs.zsx", error_text(ENOENT)},
        {"sub", error_text(EISDIR)},
        {"SUB", error_text(EISDIR)},
    };
    // One comparison serves both kinds of case: the line read is either the opened file's own name
    // or the error text.
    for (const Case& c : cases) {
        EXPECT_EQ(first_line(path(c.typed)), c.opened) << c.typed;
    }
}

// Several files here differ only in case, so the test needs a file system that keeps such names
// apart. It fixes which one wins, as the choice must not depend on the order in which a directory
// is listed.
TEST_F(HostFiles, SeveralMatchesPreferExactCaseThenSortedOrder) {
    for (const char* name : {"defs.zsx", "DEFS.ZSX", "Defs.zsx", "longfile.asm", "LONGFILE.ASM",
                             "LongName.lst", "longnamefile.lst", "inc", "INC/a.zsx"}) {
        make_file(name);
    }
    struct Case {
        const char* typed;
        const char* opened;
    };
    // In sorted order capitals come before small letters, so "dEFS.zsx", which matches no name
    // exactly, takes DEFS.ZSX before Defs.zsx and defs.zsx. "longnamefile.lstx" is no whole name
    // either; cut to longname.lst, it finds LongName.lst.
    const Case cases[] = {
        {"Defs.zsx", "Defs.zsx"},             // exact
        {"dEFS.zsx", "DEFS.ZSX"},             // first of the case-insensitive matches
        {"longfileXYZ.asm", "longfile.asm"},  // 8.3 form of the same case
        {"LONGFILEXYZ.ASMX", "LONGFILE.ASM"}, // 8.3 form of the same case
        {"Longfilexyz.Asm", "LONGFILE.ASM"},  // 8.3 forms of other cases, sorted
        {"longname.lst", "LongName.lst"},     // the whole name before its 8.3 form
        {"longnamefile.lstx", "LongName.lst"},// 8.3 form, other case
        {"inc/A.ZSX", "INC/a.zsx"},           // a directory, not the file "inc"
    };
    for (const Case& c : cases) {
        EXPECT_EQ(first_line(path(c.typed)), c.opened) << c.typed;
    }
}

TEST_F(HostFiles, RelativeNamesMatchInTheCurrentDirectory) {
    make_file("src/Main.zsx");
    fs::path previous = fs::current_path();
    // The current directory belongs to the whole process, so it is set back before the results are
    // checked and before the teardown removes the root.
    fs::current_path(root_);
    std::string found = first_line("SRC\\MAIN.ZSX");
    // Goes into src, back up and in again under another spelling, so "." and ".." must work
    // between parts that are matched without regard to case.
    std::string dotted = first_line(".\\src\\..\\SRC\\main.zsx");
    fs::current_path(previous);
    EXPECT_EQ(found, "src/Main.zsx");
    EXPECT_EQ(dotted, "src/Main.zsx");
}

TEST_F(HostFiles, LinesEndAtLfOrCrLfAndTheTextAtCtrlZ) {
    // The literal is split after \x1A because the "a" and "f" that follow are hex digits and would
    // be read as part of the escape. The bytes B5 and FF and the tab must come through unchanged.
    make_file("lines.zsx", "one\r\ntwo\n\nfour\r\n\xB5\xFF\tx\r\n\x1A" "after ctrl-z\n");
    EXPECT_EQ(read_lines(path("lines.zsx")),
              (std::vector<std::string>{"one", "two", "", "four", "\xB5\xFF\tx"}));
    // Text after the last line end is a line of its own, while a final line end adds no empty one.
    make_file("last.zsx", "first\nno line end");
    EXPECT_EQ(read_lines(path("last.zsx")), (std::vector<std::string>{"first", "no line end"}));
    make_file("empty.zsx", "");
    // An empty file has no lines at all, not one empty line.
    EXPECT_EQ(read_lines(path("empty.zsx")), std::vector<std::string>{});
}

TEST_F(HostFiles, UnreadableInputGivesItsErrno) {
    make_file("locked.zsx");
    fs::permissions(path("locked.zsx"), fs::perms::none);
    // Permissions do not bind a privileged user such as root, so the test first tries the file
    // itself and is skipped if it opens.
    std::FILE* probe = std::fopen(path("locked.zsx").c_str(), "rb");
    if (probe != nullptr) {
        std::fclose(probe);
        GTEST_SKIP() << "permissions are not enforced for this user";
    }
    EXPECT_EQ(first_line(path("locked.zsx")), error_text(EACCES));
}

TEST_F(HostFiles, ReadFailureGivesItsErrno) {
    // Reading this process's memory at address 0 fails.
    if (!fs::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc";
    // The file opens but cannot be read at its start. The error comes back through open_input, so
    // reading must begin there and not at the first read_line.
    EXPECT_EQ(first_line("/proc/self/mem"), error_text(EIO));
}

TEST_F(HostFiles, HugeInputFailsWithEfbig) {
    make_file("huge.zsx", "x");
    // One byte above the limit is enough to be refused, and open_input itself must report it.
    fs::resize_file(path("huge.zsx"), tms7::HostFileSystem::MAX_INPUT_SIZE + 1);  // sparse
    EXPECT_EQ(first_line(path("huge.zsx")), error_text(EFBIG));
    // Cut to 4 bytes, the file holds the "x" and three zero bytes.
    fs::resize_file(path("huge.zsx"), 4);
    // The length is given because a plain literal would end at the first zero byte. Zero bytes are
    // kept as text and end no line.
    EXPECT_EQ(first_line(path("huge.zsx")), std::string("x\0\0\0", 4));
}

TEST_F(HostFiles, OutputRoundTripsThroughTheBuffer) {
    std::string expected;
    int error = -1;
    auto output = files_.create_output(path("Out.R12"), error);
    ASSERT_TRUE(output);
    EXPECT_EQ(error, 0);
    for (std::uint32_t i = 0; i < 150000; ++i) {  // more than two buffers, byte by byte
        // The cast keeps the low 8 bits, so i = 37 gives 259 and writes 3. As 7 is odd, each run
        // of 256 bytes holds all byte values, and a lost or moved piece shows up.
        output->write_byte(static_cast<std::uint8_t>(i * 7u));
        expected.push_back(static_cast<char>(static_cast<std::uint8_t>(i * 7u)));
    }
    std::string block(tms7::HostOutput::BUFFER_SIZE + 5, 'b');  // larger than the buffer
    output->write(block);
    output->write("tail\r\n");
    expected += block + "tail\r\n";
    EXPECT_TRUE(output->close(error));
    EXPECT_EQ(error, 0);
    // Compared inside EXPECT_TRUE, so a failure does not print the whole content.
    EXPECT_TRUE(file_content("Out.R12") == expected);
}

TEST_F(HostFiles, TextStoredInTheRoomGoesOutInOrder) {
    // A text stored straight into the buffer's room comes between the writes
    // before and after it; a room larger than what is left is refused, and
    // after a failed write there is none.
    int error = -1;
    auto output = files_.create_output(path("Room.lst"), error);
    ASSERT_TRUE(output);
    std::string expected;
    for (int i = 0; i < 3000; ++i) {  // past the end of the first buffer
        output->write("ab");
        expected += "ab";
        // Room is only an offer: a null result means the text has to go through write, and both
        // ways must yield the same bytes.
        char* room = output->room_for(40);
        if (room == nullptr) {
            output->write("line\n");
        } else {
            // Copies 26 characters without a terminating zero, which fits the 40 asked for. Only
            // the 5 taken next, "line" and its line end, become output; the rest is overwritten by
            // what follows.
            std::memcpy(room, "line\nthe rest is not taken", 26);
            output->take_room(5);
        }
        expected += "line\n";
    }
    // No buffer can hold more than its size, so this request is refused however empty the buffer
    // is.
    EXPECT_EQ(output->room_for(tms7::HostOutput::BUFFER_SIZE + 1), nullptr);
    EXPECT_TRUE(output->close(error));
    EXPECT_TRUE(file_content("Room.lst") == expected);
    if (!fs::exists("/dev/full")) return;
    auto full = files_.create_output("/dev/full", error);
    ASSERT_TRUE(full);
    // A full buffer's worth makes the write reach the device before close, so the failure is
    // already known when room is asked for.
    full->write(std::string(tms7::HostOutput::BUFFER_SIZE, 'x'));
    EXPECT_EQ(full->room_for(1), nullptr);
    EXPECT_FALSE(full->close(error));
}

TEST_F(HostFiles, OutputNamesKeepTheirCase) {
    fs::create_directories(root_ / "listings");
    // Longer than the "new" written later, so leftover bytes would show if the file were not
    // truncated.
    make_file("old.lst", "old content that is longer");
    struct Case {
        const char* typed;
        const char* created;
    };
    const Case cases[] = {
        {"Prog.LST", "Prog.LST"},
        {"LISTINGS\\Prog.lst", "listings/Prog.lst"},  // an existing directory in another case
        {"listings/PROG.LST", "listings/PROG.LST"},
        {"old.lst", "old.lst"},                       // truncated
        {"LISTINGS\\bare.", "listings/bare"},          // a final dot: no extension
    };
    // The created file is looked up under its exact expected name, so a wrong case in the file or
    // directory part reads as missing.
    for (const Case& c : cases) {
        int error = -1;
        auto output = files_.create_output(path(c.typed), error);
        ASSERT_TRUE(output) << c.typed;
        output->write("new");
        EXPECT_TRUE(output->close(error));
        EXPECT_EQ(file_content(c.created), "new") << c.typed;
    }
    // An existing directory is used in its own case, and no second one is made in the typed case.
    EXPECT_FALSE(fs::exists(root_ / "LISTINGS"));
    EXPECT_FALSE(fs::exists(root_ / "prog.lst"));
}

TEST_F(HostFiles, OutputThatCannotBeCreatedGivesItsErrno) {
    fs::create_directories(root_ / "dir");
    struct Case {
        const char* typed;
        int error;
    };
    // A directory is refused in another case and with a final separator too. A missing directory
    // is not created on the way, so that case gives ENOENT.
    const Case cases[] = {{"dir", EISDIR}, {"DIR\\", EISDIR}, {"missing/x.r12", ENOENT}};
    for (const Case& c : cases) {
        int error = 0;
        EXPECT_EQ(files_.create_output(path(c.typed), error), nullptr) << c.typed;
        EXPECT_EQ(error, c.error) << c.typed;
    }
}

TEST_F(HostFiles, FullDiskIsReportedAtClose) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    int error = 0;
    auto small = files_.create_output("/dev/full", error);
    ASSERT_TRUE(small);
    // Such a short text is only buffered, so close is the first point where the device can refuse
    // it. A caller that ignores the result of close would miss the loss.
    small->write("a few bytes that stay in the buffer");
    EXPECT_FALSE(small->close(error));
    EXPECT_EQ(error, ENOSPC);

    auto large = files_.create_output("/dev/full", error);
    ASSERT_TRUE(large);
    large->write(std::string(tms7::HostOutput::BUFFER_SIZE, 'x'));
    // error() is called on HostOutput itself, hence the cast.
    EXPECT_EQ(static_cast<tms7::HostOutput&>(*large).error(), ENOSPC);  // seen before close
    large->write("dropped");
    // Close must still report the first failure, although nothing written after it reached the
    // device.
    EXPECT_FALSE(large->close(error));
    EXPECT_EQ(error, ENOSPC);
}

TEST(HostConsole, ReadsLinesWithoutTheirEnds) {
    std::FILE* in = std::tmpfile();
    ASSERT_NE(in, nullptr);
    // Holds both kinds of line end, an empty line of each kind and a last line without an end; the
    // two empty lines must be kept.
    std::fputs("first\r\nsecond\n\n\r\nlast", in);
    std::rewind(in);
    std::vector<std::string> lines;
    std::string line;
    while (tms7::read_host_line(in, line)) lines.push_back(line);
    std::fclose(in);
    EXPECT_EQ(lines, (std::vector<std::string>{"first", "second", "", "", "last"}));
}

// Sets SOURCE_DATE_EPOCH for one test and restores it afterwards.
class SourceDateEpoch : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("SOURCE_DATE_EPOCH");
        // The value is copied because a later setenv may invalidate the pointer from getenv. An
        // unset variable leaves saved_ empty, so the teardown can tell it from one set to "".
        if (old != nullptr) saved_ = old;
    }
    void TearDown() override {
        if (saved_) setenv("SOURCE_DATE_EPOCH", saved_->c_str(), 1);
        else unsetenv("SOURCE_DATE_EPOCH");
    }
    std::optional<std::string> saved_;
    tms7::HostClock clock_;
};

// Puts the fields in a vector, largest unit first, so that a mismatch is compared and printed as a
// whole.
std::vector<int> fields(const tms7::DateTime& t) {
    return {t.year, t.month, t.day, t.hours, t.minutes, t.seconds};
}

TEST_F(SourceDateEpoch, GivesThatInstantInUtc) {
    struct Case {
        const char* value;
        std::vector<int> expected;  // year, month, day, hours, minutes, seconds
    };
    // The values lie at calendar edges: 951868799 is 951782400 + 86399, the last second of a leap
    // day, and 4107542400 is 1 March 2100, a year without one. Leading zeros are accepted, and the
    // last value is the final second of the year 9999.
    const Case cases[] = {
        {"0", {1970, 1, 1, 0, 0, 0}},
        {"1798675200", {2026, 12, 31, 0, 0, 0}},
        {"0001798761599", {2026, 12, 31, 23, 59, 59}},
        {"951782400", {2000, 2, 29, 0, 0, 0}},
        {"951868799", {2000, 2, 29, 23, 59, 59}},
        {"4107542400", {2100, 3, 1, 0, 0, 0}},
        {"253402300799", {9999, 12, 31, 23, 59, 59}},
    };
    for (const Case& c : cases) {
        setenv("SOURCE_DATE_EPOCH", c.value, 1);
        EXPECT_EQ(fields(clock_.now()), c.expected) << c.value;
    }
}

TEST_F(SourceDateEpoch, InvalidOrUnsetGivesLocalTime) {
    // 253402300800 is one second past the last accepted value. 18446744073709551616 is 2 to the
    // power 64, which would wrap to 0 in 64 bits and pass for 1970 if overflow were not noticed.
    for (const char* value : {"", "-1", "12a", " 5", "1e9", "253402300800", "18446744073709551616",
                              "99999999999999999999999"}) {
        // Local time read before and after; retried if a second passed in between.
        for (int attempt = 0;; ++attempt) {
            unsetenv("SOURCE_DATE_EPOCH");
            std::vector<int> before = fields(clock_.now());
            setenv("SOURCE_DATE_EPOCH", value, 1);
            std::vector<int> during = fields(clock_.now());
            unsetenv("SOURCE_DATE_EPOCH");
            std::vector<int> after = fields(clock_.now());
            // Up to five retries; after that the values are compared even if the second changed
            // again.
            if (before != after && attempt < 5) continue;
            EXPECT_EQ(during, before) << value;
            // Catches a value that was read in part: "12a" taken as 12 would give 1970.
            EXPECT_GE(during[0], 2024) << value;
            break;
        }
    }
}

}  // namespace

TEST_F(HostFiles, OutputOverAFileInUseIsRefused) {
    make_file("prog.zsx", std::string(" NOP\n"));
    int error = 0;
    // The returned input is gone at the end of this statement, yet the file still counts as in
    // use, so a source stays protected after it has been read. It was opened in capitals, so the
    // typed spelling does not matter.
    ASSERT_TRUE(files_.open_input(path("PROG.ZSX"), error));
    EXPECT_FALSE(files_.create_output(path("prog.zsx"), error));
    EXPECT_EQ(error, EBUSY);
    auto listing = files_.create_output(path("prog.lst"), error);
    ASSERT_TRUE(listing);
    // The same holds for an output: a second one under that name would overwrite the first.
    EXPECT_FALSE(files_.create_output(path("prog.lst"), error));
    EXPECT_EQ(error, EBUSY);
    // The refusal must come before the file is truncated, or the source would be lost.
    EXPECT_EQ(file_content("prog.zsx"), " NOP\n");
}

TEST_F(HostFiles, InputThatIsAnOutputOfTheRunIsRefusedUnderEverySpelling) {
    make_file("prog.zsx", std::string(" NOP\n"));
    int error = 0;
    auto listing = files_.create_output(path("prog.lst"), error);
    ASSERT_TRUE(listing);
    listing->write("listing so far\n");
    fs::create_directories(root_ / "sub");
    // Neither link shares the listing's name, so comparing names would miss them; the files
    // themselves have to be compared.
    fs::create_symlink(root_ / "prog.lst", root_ / "link.lst");
    fs::create_hard_link(root_ / "prog.lst", root_ / "sub" / "hard.lst");
    for (const char* spelling : {"prog.lst", "PROG.LST", "sub/../prog.lst", "./link.lst", "sub\\hard.lst"}) {
        EXPECT_EQ(read_lines(path(spelling)), std::vector<std::string>{error_text(EBUSY)}) << spelling;
    }
    EXPECT_EQ(read_lines(path("prog.zsx")), std::vector<std::string>{" NOP"});  // inputs may be read again

    // A file that replaced the output under its name is refused too.
    make_file("new.lst", std::string("other\n"));
    // Now prog.lst is a different file under the output's name, so the identity of the file alone
    // is not enough and the name has to count as well.
    fs::rename(root_ / "new.lst", root_ / "prog.lst");
    EXPECT_EQ(read_lines(path("prog.lst")), std::vector<std::string>{error_text(EBUSY)});
    EXPECT_TRUE(listing->close(error));
}

TEST_F(HostFiles, InputThatStandardOutputGoesToIsRefused) {
    make_file("console.txt", std::string("text\n"));
    // Writes out what is still buffered, so that it goes to the real standard output and not into
    // console.txt.
    std::fflush(stdout);
    int saved = ::dup(STDOUT_FILENO);
    int console = ::open(path("console.txt").c_str(), O_WRONLY | O_APPEND);
    // Both descriptors are checked before anything is redirected, so a failure here leaves
    // standard output as it was.
    ASSERT_GE(saved, 0);
    ASSERT_GE(console, 0);
    ::dup2(console, STDOUT_FILENO);
    ::close(console);
    // Only the reading happens while standard output is redirected. The check waits until it is
    // restored, because a failure message would otherwise land in the file.
    std::vector<std::string> lines = read_lines(path("console.txt"));
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    EXPECT_EQ(lines, std::vector<std::string>{error_text(EBUSY)});
    // Once standard output goes elsewhere the same file can be read, so the refusal depends on
    // where output goes at the time of opening.
    EXPECT_EQ(read_lines(path("console.txt")), std::vector<std::string>{"text"});
}
