// The debugger's worked session as the manual prints it (chapter 11): the
// transcripts are read out of docs/manual.md, their commands run through
// tms7dbg --batch on the example they debug, and the output must be what the
// manual shows, so that the text cannot drift from the tool.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixture_files.h"
#include "support/link_support.h"

namespace tms7 {
namespace {

namespace fs = std::filesystem;

// The lines of the manual's section that starts with `heading`, up to the next heading.
std::vector<std::string> section_lines(const std::string& heading) {
    std::string manual = testing::read_fixture_file(fs::path(TMS7_SOURCE_DIR) / "docs" / "manual.md");
    std::vector<std::string> lines;
    std::istringstream in(manual);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("#")) {
            if (inside) break;
            inside = line == heading;
            continue;
        }
        if (inside) lines.push_back(line);
    }
    return lines;
}

// The section's indented blocks, without their indent.
std::vector<std::vector<std::string>> code_blocks(const std::vector<std::string>& lines) {
    std::vector<std::vector<std::string>> blocks;
    bool open = false;
    for (const std::string& line : lines) {
        if (line.starts_with("    ")) {
            if (!open) blocks.emplace_back();
            blocks.back().push_back(line.substr(4));
            open = true;
        } else {
            open = false;
        }
    }
    return blocks;
}

std::string first_word(const std::string& line) { return line.substr(0, line.find_first_of(" \t")); }

// Output lines of a batch start with the script's line number where an
// interactive session has none ("line 2: check failed: ..."): left out.
std::string without_line_numbers(const std::string& text) {
    std::istringstream in(text);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("line ")) {
            std::size_t colon = line.find(": ");
            if (colon != std::string::npos && line.find_first_not_of("0123456789", 5) == colon) {
                line = line.substr(colon + 2);
            }
        }
        out += line + "\n";
    }
    return out;
}

// Each block that starts with "$ tms7dbg ARGS" starts a session, blocks that
// start with "(tms7dbg) " go on with it; a block that is one source line
// replaces the line of the example with the same label (the fix), and the
// example is built again before the next session.
TEST(DebuggerManual, TheWorkedSessionRunsAsPrinted) {
    std::vector<std::string> lines = section_lines("### A worked session: a store one byte too far");
    ASSERT_FALSE(lines.empty()) << "the manual has no worked session";
    fs::path dir = testing::test_directory();
    std::string source = testing::read_fixture_file(fs::path(TMS7_SOURCE_DIR) / "examples" / "scores.zsx");
    auto build = [&] {
        testing::write_file(dir / "scores.zsx", source);
        ASSERT_EQ(testing::run_tool(TMS7_ASM_PATH, dir, "--quiet --no-prompt --debug-info scores").exit_code, 0);
        ASSERT_EQ(testing::run_tool(TMS7_LINK_PATH, dir, "--debug-info -o scores.hex scores.r12").exit_code, 0);
    };
    struct Session {
        std::string arguments, script, expected;
    };
    std::vector<Session> sessions;
    bool built = false;
    auto run = [&](const Session& s, int number) {
        if (!built) build();
        built = true;
        testing::write_file(dir / "session.cmd", s.script);
        testing::ToolRun r = testing::run_tool(TMS7_DBG_PATH, dir, "--batch -x session.cmd " + s.arguments);
        EXPECT_EQ(without_line_numbers(r.out), s.expected) << "session " << number << ":\n" << s.script;
        EXPECT_EQ(r.err, "");
        // A failed check, as the manual says, makes the exit code 1.
        EXPECT_EQ(r.exit_code, s.expected.find("check failed") != std::string::npos ? 1 : 0) << number;
    };
    int fixes = 0;
    for (const std::vector<std::string>& block : code_blocks(lines)) {
        if (block.front().starts_with("$ tms7dbg ")) {
            sessions.push_back({block.front().substr(10), "", ""});
        } else if (!block.front().starts_with("(tms7dbg) ")) {
            // A source line with a label standing in the example: the fix.
            std::string label = first_word(block.front());
            if (block.size() != 1 || label.empty() || block.front().starts_with("$")) continue;
            std::size_t at = source.find("\n" + label + " ");
            ASSERT_NE(at, std::string::npos) << block.front();
            for (const Session& s : sessions) run(s, static_cast<int>(&s - sessions.data()) + 1);
            sessions.clear();
            std::size_t end = source.find('\n', at + 1);
            source.replace(at + 1, end - at - 1, block.front());
            built = false;
            ++fixes;
            continue;
        }
        ASSERT_FALSE(sessions.empty()) << "a transcript before its $ tms7dbg line: " << block.front();
        for (std::size_t i = block.front().starts_with("$ ") ? 1 : 0; i < block.size(); ++i) {
            const std::string& line = block[i];
            if (line.starts_with("(tms7dbg) ")) sessions.back().script += line.substr(10) + "\n";
            else sessions.back().expected += line + "\n";
        }
    }
    for (const Session& s : sessions) run(s, static_cast<int>(&s - sessions.data()) + 1);
    EXPECT_EQ(fixes, 1);
}

}  // namespace
}  // namespace tms7
