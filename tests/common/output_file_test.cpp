// Output files of every kind of path: a regular file is replaced all at once,
// a symbolic link keeps pointing at the new content, a device or FIFO is
// written and never replaced, and no temporary file is ever left behind; both
// through OutputFile itself and through the tools that write with it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "common/files.h"
#include "common/printable.h"
#include "support/assembly_run.h"
#include "support/link_support.h"
#include "support/shell_run.h"

namespace tms7 {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Every name under `dir`, relative to it: a temporary file left anywhere shows.
std::set<std::string> entries(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        names.insert(entry.path().lexically_relative(dir).string());
    }
    return names;
}

bool is_link(const fs::path& path) { return fs::is_symlink(fs::symlink_status(path)); }

struct stat status_of(const fs::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info;
}

// A character device for the tests: as root a node of our own made with
// mknod (a regression must never replace the system's /dev/full), otherwise
// the system's one, which an ordinary user cannot replace. Empty when there
// is none to use (mknod not permitted, a file system mounted nodev).
std::string device(const fs::path& dir, const char* name, unsigned minor) {
    std::string path = std::string("/dev/") + name;
    if (::geteuid() == 0) {
        path = (dir / name).string();
        if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) != 0) return {};
    }
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISCHR(info.st_mode) || info.st_rdev != makedev(1, minor)) return {};
    int fd = ::open(path.c_str(), O_WRONLY);
    if (fd < 0) return {};
    ::close(fd);
    return path;
}

// A path of some kind, made in `dir`: `path` is what the tool is told,
// `written` the file that must then hold the output, `links` the symbolic
// links that must still be links afterwards.
struct PathKind {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* path;
    const char* written;
    std::vector<const char*> links;
};

std::vector<PathKind> file_kinds() {
    return {
        {"regular file", [](const fs::path& d) { put(d / "out", "old content\n"); fs::permissions(d / "out", fs::perms(0640)); },
         "out", "out", {}},
        {"new name", [](const fs::path&) {}, "out", "out", {}},
        {"symlink", [](const fs::path& d) { put(d / "real", "old\n"); fs::create_symlink("real", d / "out"); },
         "out", "real", {"out"}},
        // An absolute link to a relative one, which is read from its own folder.
        {"symlink chain",
         [](const fs::path& d) {
             fs::create_directory(d / "sub");
             put(d / "sub/real", "old\n");
             fs::create_symlink("real", d / "sub/hop");
             fs::create_symlink(d / "sub/hop", d / "out");
         },
         "out", "sub/real", {"out", "sub/hop"}},
        {"dangling symlink",
         [](const fs::path& d) {
             fs::create_directory(d / "sub");
             fs::create_symlink("sub/fresh", d / "out");
         },
         "out", "sub/fresh", {"out"}},
    };
}

// The outcome every file kind must show once `bytes` went to it.
void expect_written(const fs::path& dir, const PathKind& kind, const std::set<std::string>& before,
                    const std::string& bytes, std::set<std::string> also_new = {}) {
    EXPECT_EQ(slurp(dir / kind.written), bytes);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / kind.written)));
    for (const char* link : kind.links) EXPECT_TRUE(is_link(dir / link)) << link;
    if (std::string(kind.name) == "regular file") {
        EXPECT_EQ(status_of(dir / kind.written).st_mode & 0777, 0640u);  // a replaced file keeps its mode
    }
    std::set<std::string> expected = before;
    expected.insert(kind.written);
    expected.insert(also_new.begin(), also_new.end());
    EXPECT_EQ(entries(dir), expected);  // nothing else, no temporary
}

TEST(OutputFile, EveryKindOfFilePath) {
    for (const PathKind& kind : file_kinds()) {
        SCOPED_TRACE(kind.name);
        fs::path dir = scratch_dir("output_file_kinds");
        kind.make(dir);
        std::set<std::string> before = entries(dir);
        std::string reason;
        ASSERT_TRUE(write_file_atomically((dir / kind.path).string(), "new bytes\n", reason)) << reason;
        expect_written(dir, kind, before, "new bytes\n");
    }
}

TEST(OutputFile, RefusedPathsLeaveEverythingAsItWas) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* reason;
    };
    const Case cases[] = {
        {"dangling symlink into no folder", [](const fs::path& d) { fs::create_symlink("none/x", d / "out"); },
         "No such file or directory"},
        {"directory", [](const fs::path& d) { fs::create_directory(d / "out"); }, "is a directory"},
        {"symlink to a directory",
         [](const fs::path& d) {
             fs::create_directory(d / "sub");
             fs::create_symlink("sub", d / "out");
         },
         "is a directory"},
        {"symlink loop",
         [](const fs::path& d) {
             fs::create_symlink("loop", d / "out");
             fs::create_symlink("out", d / "loop");
         },
         "Too many levels of symbolic links"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = scratch_dir("output_file_refused");
        c.make(dir);
        std::set<std::string> before = entries(dir);
        std::string reason;
        EXPECT_FALSE(write_file_atomically((dir / "out").string(), "bytes", reason));
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(entries(dir), before);
    }
}

TEST(OutputFile, DevicesAreWrittenNotReplaced) {
    fs::path dir = scratch_dir("output_file_devices");
    std::string null = device(dir, "null", 3);
    std::string full = device(dir, "full", 7);
    if (null.empty() || full.empty()) GTEST_SKIP() << "no null and full device to write";
    fs::create_symlink(full, dir / "to_full");
    std::string reason;
    EXPECT_TRUE(write_file_atomically(null, std::string(100000, 'x'), reason)) << reason;
    for (const std::string& path : {full, (dir / "to_full").string()}) {
        EXPECT_FALSE(write_file_atomically(path, "bytes", reason)) << path;
        EXPECT_EQ(reason, "No space left on device");
    }
    EXPECT_TRUE(is_link(dir / "to_full"));
    for (const auto& [path, minor] : {std::pair{null, 3u}, std::pair{full, 7u}}) {
        struct stat info = status_of(path);
        EXPECT_TRUE(S_ISCHR(info.st_mode)) << path;
        EXPECT_EQ(info.st_rdev, makedev(1, minor)) << path;
    }
}

TEST(OutputFile, PrivateDeviceNodeSurvives) {
    fs::path dir = scratch_dir("output_file_node");
    if (::geteuid() != 0 || ::mknod((dir / "zero").c_str(), S_IFCHR | 0666, makedev(1, 5)) != 0) {
        GTEST_SKIP() << "making a device node is not permitted here";
    }
    int fd = ::open((dir / "zero").c_str(), O_WRONLY);
    if (fd < 0) GTEST_SKIP() << "device nodes cannot be opened on this file system";
    ::close(fd);
    std::string reason;
    EXPECT_TRUE(write_file_atomically((dir / "zero").string(), "bytes", reason)) << reason;
    EXPECT_TRUE(S_ISCHR(status_of(dir / "zero").st_mode));
    EXPECT_EQ(status_of(dir / "zero").st_rdev, makedev(1, 5));
    EXPECT_EQ(entries(dir), std::set<std::string>{"zero"});
}

TEST(OutputFile, FifoReaderGetsEveryByte) {
    fs::path dir = scratch_dir("output_file_fifo");
    fs::path fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string bytes(200000, 'y');  // more than a pipe holds at once
    std::string received;
    std::thread reader([&] { received = slurp(fifo); });
    std::string reason;
    EXPECT_TRUE(write_file_atomically(fifo.string(), bytes, reason)) << reason;
    // Should the writer never have opened the FIFO, this lets the reader go.
    int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
    reader.join();
    EXPECT_EQ(received.size(), bytes.size());
    EXPECT_TRUE(S_ISFIFO(status_of(fifo).st_mode));
    EXPECT_EQ(entries(dir), std::set<std::string>{"pipe"});
}

// A file size limit makes every write past it fail: a failed write to a
// regular file leaves the earlier file as it was and no temporary.
TEST(OutputFile, FailedWriteKeepsTheEarlierFile) {
    fs::path dir = scratch_dir("output_file_failed");
    put(dir / "old", "earlier run\n");
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string reasons[2];
    bool written[2] = {write_file_atomically((dir / "old").string(), std::string(10000, 'z'), reasons[0]),
                       write_file_atomically((dir / "new").string(), std::string(10000, 'z'), reasons[1])};
    ::setrlimit(RLIMIT_FSIZE, &saved);
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(written[i]);
        EXPECT_EQ(reasons[i], "File too large");
    }
    EXPECT_EQ(slurp(dir / "old"), "earlier run\n");
    EXPECT_EQ(entries(dir), std::set<std::string>{"old"});
}

// A process ended by a signal while writing removes its temporary file, or,
// when asked to keep what it wrote, renames it into place.
TEST(OutputFile, InterruptRemovesOrKeepsTheTemporary) {
    struct sigaction current {};
    ::sigaction(SIGTERM, nullptr, &current);
    if (current.sa_handler == SIG_IGN) GTEST_SKIP() << "SIGTERM is ignored here";
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "removed");
        fs::path dir = scratch_dir("output_file_interrupt");
        put(dir / "trace", "earlier run\n");
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            OutputFile out;
            std::string reason;
            if (!out.open((dir / "trace").string(), reason)) ::_exit(3);
            if (keep) out.keep_on_interrupt();
            out.write("traced so far\n");
            ::raise(SIGTERM);
            ::_exit(4);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
        EXPECT_EQ(slurp(dir / "trace"), keep ? "traced so far\n" : "earlier run\n");
        EXPECT_EQ(entries(dir), std::set<std::string>{"trace"});
    }
}

TEST(PrintableName, EscapesControlsAndBadUtf8) {
    struct Case {
        std::string name;
        std::string shown;
    };
    const Case cases[] = {
        {"prog.r12", "prog.r12"},
        {"", ""},
        {"a\x1b[31mred", "a\\x1B[31mred"},
        {"tab\there\n", "tab\\x09here\\x0A"},
        {"del\x7f", "del\\x7F"},
        {"back\\slash and blank", "back\\slash and blank"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"next\xc2\x85line", "next\\xC2\\x85line"},                  // C1 control
        {"lone\xc3", "lone\\xC3"},                                   // cut sequence
        {"\xc3(", "\\xC3("},                                          // bad continuation
        {"\xc0\xaf", "\\xC0\\xAF"},                                   // overlong
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},                          // surrogate
        {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},                 // beyond U+10FFFF
        {"latin1 \xe9t\xe9", "latin1 \\xE9t\\xE9"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {std::string(200, 'a'), std::string(200, 'a')},
        {std::string(120, 'h') + std::string(81, 'm') + std::string(80, 't'),
         std::string(120, 'h') + "..." + std::string(80, 't')},
    };
    for (const Case& c : cases) EXPECT_EQ(printable_name(c.name), c.shown) << c.name.size() << " bytes";

    EXPECT_EQ(printable_name(std::string(1 << 20, 'x')).size(), 203u);  // a megabyte name
    std::string accents = "x";
    for (int i = 0; i < 150; ++i) accents += "\xc3\xa9";
    std::string shown = printable_name(accents);  // the cut falls inside a character
    EXPECT_EQ(shown.find("\\x"), std::string::npos) << shown;
    EXPECT_NE(shown.find("..."), std::string::npos);
}

// ---- the tools ----

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// One output of one tool; the command runs in a folder holding abs.r12,
// abs.hex and abs.bin.
struct ToolOutput {
    const char* name;
    std::function<std::string(const std::string&)> command;
    std::set<std::string> also_written;  // the tool's other outputs
};

std::vector<ToolOutput> tool_outputs() {
    return {
        {"tms7link -o", [](const std::string& p) { return quoted(TMS7_LINK_PATH) + " -o " + quoted(p) + " abs.r12"; },
         {}},
        {"tms7link --map",
         [](const std::string& p) { return quoted(TMS7_LINK_PATH) + " -o img.bin --map=" + quoted(p) + " abs.r12"; },
         {"img.bin"}},
        {"tms7dis -o",
         [](const std::string& p) { return quoted(TMS7_DIS_PATH) + " --format=bin -o " + quoted(p) + " abs.bin"; }, {}},
        {"tms7sim --trace",
         [](const std::string& p) { return quoted(TMS7_SIM_PATH) + " --cycles=1000 --trace=" + quoted(p) + " abs.hex"; },
         {}},
    };
}

class OutputTools : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        inputs_ = new fs::path(scratch_dir("output_tools_inputs"));
        testing::AssemblyRun run = testing::assemble({{"abs.zsx", testing::ABSOLUTE_PROGRAM}}, "abs,NUL,abs.r12");
        ASSERT_EQ(run.exit_code, 0) << run.console;
        put(*inputs_ / "abs.r12", run.file("abs.r12"));
        ShellRun link = run_in_dir(*inputs_, quoted(TMS7_LINK_PATH) + " abs.r12 && " + quoted(TMS7_LINK_PATH) +
                                                 " -o abs.bin abs.r12");
        ASSERT_EQ(link.exit_code, 0) << link.err;
    }
    static void TearDownTestSuite() {
        delete inputs_;
        inputs_ = nullptr;
    }
    // A fresh folder with the inputs.
    static fs::path folder(const std::string& name) {
        fs::path dir = scratch_dir(name);
        for (const char* input : {"abs.r12", "abs.hex", "abs.bin"}) fs::copy_file(*inputs_ / input, dir / input);
        return dir;
    }
    // What the tool writes to a new file of its own.
    static std::string reference(const ToolOutput& tool) {
        fs::path dir = folder("output_tools_reference");
        ShellRun run = run_in_dir(dir, tool.command("out"));
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_FALSE(slurp(dir / "out").empty());
        return slurp(dir / "out");
    }
    static fs::path* inputs_;
};

fs::path* OutputTools::inputs_ = nullptr;

TEST_F(OutputTools, EveryKindOfFilePath) {
    for (const ToolOutput& tool : tool_outputs()) {
        std::string expected = reference(tool);
        for (const PathKind& kind : file_kinds()) {
            SCOPED_TRACE(std::string(tool.name) + ", " + kind.name);
            fs::path dir = folder("output_tools_kinds");
            kind.make(dir);
            std::set<std::string> before = entries(dir);
            ShellRun run = run_in_dir(dir, tool.command(kind.path));
            EXPECT_EQ(run.exit_code, 0) << run.err;
            expect_written(dir, kind, before, expected, tool.also_written);
        }
    }
}

TEST_F(OutputTools, FifoWithAReader) {
    for (const ToolOutput& tool : tool_outputs()) {
        SCOPED_TRACE(tool.name);
        std::string expected = reference(tool);
        fs::path dir = folder("output_tools_fifo");
        ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
        ShellRun run = run_in_dir(dir, "timeout 20 cat pipe > got & " + tool.command("pipe") + "; code=$?; wait; exit $code");
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(slurp(dir / "got"), expected);
        EXPECT_TRUE(S_ISFIFO(status_of(dir / "pipe").st_mode));
    }
}

// A link to /proc/self/fd/1 (as /dev/stdout is) names the open standard
// output, here a pipe: it is written through, the link kept. The link is our
// own, so that a fault cannot replace the system's /dev/stdout.
TEST_F(OutputTools, DescriptorLinksWriteTheOpenFile) {
    if (!fs::exists("/proc/self/fd/1")) GTEST_SKIP() << "no /proc/self/fd";
    for (const ToolOutput& tool : tool_outputs()) {
        SCOPED_TRACE(tool.name);
        std::string expected = reference(tool);
        fs::path dir = folder("output_tools_descriptor");
        fs::create_symlink("/proc/self/fd/1", dir / "stdout");
        ShellRun run = run_in_dir(dir, tool.command("stdout") + " | cat > got");
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(slurp(dir / "got").substr(0, expected.size()), expected);  // tms7dis adds its summary
        EXPECT_TRUE(is_link(dir / "stdout"));
    }
}

TEST_F(OutputTools, DevicesAreWrittenNotReplaced) {
    for (const ToolOutput& tool : tool_outputs()) {
        SCOPED_TRACE(tool.name);
        fs::path dir = folder("output_tools_devices");
        std::string null = device(dir, "null", 3);
        std::string full = device(dir, "full", 7);
        if (null.empty() || full.empty()) GTEST_SKIP() << "no null and full device to write";
        std::set<std::string> before = entries(dir);
        ShellRun run = run_in_dir(dir, tool.command(full));
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_NE(run.err.find(": No space left on device"), std::string::npos) << run.err;
        EXPECT_EQ(entries(dir), before);  // the map's image is not written either
        run = run_in_dir(dir, tool.command(null));
        EXPECT_EQ(run.exit_code, 0) << run.err;
        for (const auto& [path, minor] : {std::pair{null, 3u}, std::pair{full, 7u}}) {
            EXPECT_TRUE(S_ISCHR(status_of(path).st_mode)) << path;
            EXPECT_EQ(status_of(path).st_rdev, makedev(1, minor)) << path;
        }
    }
}

TEST_F(OutputTools, PrivateDeviceNodeSurvives) {
    fs::path dir = folder("output_tools_node");
    if (::geteuid() != 0 || ::mknod((dir / "zero").c_str(), S_IFCHR | 0666, makedev(1, 5)) != 0) {
        GTEST_SKIP() << "making a device node is not permitted here";
    }
    for (const ToolOutput& tool : tool_outputs()) {
        SCOPED_TRACE(tool.name);
        ShellRun run = run_in_dir(dir, tool.command("zero"));
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_TRUE(S_ISCHR(status_of(dir / "zero").st_mode));
        EXPECT_EQ(status_of(dir / "zero").st_rdev, makedev(1, 5));
    }
}

// Under a file size limit every output fails: exit 2, the earlier file (and
// for the linker the earlier image and map both) kept, no temporary left.
TEST_F(OutputTools, FailedWriteKeepsTheEarlierFiles) {
    for (const ToolOutput& tool : tool_outputs()) {
        SCOPED_TRACE(tool.name);
        fs::path dir = folder("output_tools_failed");
        put(dir / "out", "earlier run\n");
        put(dir / "img.bin", "earlier image\n");
        std::set<std::string> before = entries(dir);
        ShellRun run = run_in_dir(dir, "ulimit -f 1; " + tool.command("out"));
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_NE(run.err.find(": File too large"), std::string::npos) << run.err;
        EXPECT_EQ(slurp(dir / "out"), "earlier run\n");
        EXPECT_EQ(slurp(dir / "img.bin"), "earlier image\n");
        EXPECT_EQ(entries(dir), before);
    }
}

TEST_F(OutputTools, MessagesShowNamesEscapedAndCut) {
    fs::path dir = folder("output_tools_names");
    ShellRun run = run_in_dir(dir, quoted(TMS7_LINK_PATH) + " \"$(printf 'evil\\033]0;title\\007.r12')\"");
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, "tms7link: error: cannot read evil\\x1B]0;title\\x07.r12: No such file or directory\n");
    std::string huge(100000, 'n');
    run = run_in_dir(dir, quoted(TMS7_SIM_PATH) + " --trace=sub/" + huge + " abs.hex");
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, "tms7sim: error: cannot write the trace sub/" + std::string(116, 'n') + "..." + std::string(80, 'n') +
                           ": File name too long\n");
}

// The assembler writes its listing and object in place, as it always has:
// a device is written (and a full one reported), a link keeps pointing at
// the new file; its dependency file goes through OutputFile.
TEST(AssemblerOutputs, DevicesAndLinks) {
    fs::path dir = scratch_dir("output_assembler");
    put(dir / "abs.zsx", testing::ABSOLUTE_PROGRAM);
    put(dir / "old.lst", "old\n");
    put(dir / "old.r12", "old\n");
    put(dir / "old.d", "old\n");
    for (const char* name : {"lst", "r12", "d"}) {
        fs::create_symlink(std::string("old.") + name, dir / (std::string("link.") + name));
    }
    ShellRun run = run_in_dir(dir, quoted(TMS7_ASM_PATH) + " --quiet --deps=link.d abs,link.lst,link.r12");
    EXPECT_EQ(run.exit_code, 0) << run.out;
    for (const char* name : {"lst", "r12", "d"}) {
        EXPECT_TRUE(is_link(dir / (std::string("link.") + name))) << name;
        EXPECT_NE(slurp(dir / (std::string("old.") + name)), "old\n") << name;
    }
    std::string full = device(dir, "full", 7);
    if (full.empty()) return;
    // A final dot: the name as it is, without the default extension.
    for (const std::string& fields : {"abs," + full + ".,abs.r12", "abs,abs.lst," + full + "."}) {
        run = run_in_dir(dir, quoted(TMS7_ASM_PATH) + " --quiet " + fields);
        EXPECT_EQ(run.exit_code, 2) << fields;
        EXPECT_NE(run.out.find("Fatal error: Could not write \""), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("\"   code: 28"), std::string::npos) << run.out;
    }
    run = run_in_dir(dir, quoted(TMS7_ASM_PATH) + " --quiet --deps=" + full + " abs,abs.lst,abs.r12");
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.out.find(": No space left on device"), std::string::npos) << run.out;
    EXPECT_TRUE(S_ISCHR(status_of(full).st_mode));
    EXPECT_EQ(status_of(full).st_rdev, makedev(1, 7));
}

}  // namespace
}  // namespace tms7
