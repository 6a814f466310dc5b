// The user manual beside the program: every row of its instruction table
// assembles to the code it shows, and every message of the assembler and
// every mnemonic and directive is described.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "keywords/keywords.h"
#include "listing/diagnostics.h"
#include "support/assembly_run.h"
#include "support/fixture_files.h"

namespace tms7 {
namespace {

std::string manual() {
    return testing::read_fixture_file(std::filesystem::path(TMS7_SOURCE_DIR) / "docs" / "manual.md");
}

// The code bytes of the first listed line of a one-line source, as "8A 12 34".
std::string code_of(const std::string& statement) {
    auto run = testing::assemble({{"PROG.zsx", "        " + statement + "\n        END\n"}}, "PROG,PROG,PROG");
    if (run.exit_code != 0) return "error: " + testing::after_banner(run.console);
    std::smatch m;
    const std::string& listing = run.file("PROG.lst");
    if (!std::regex_search(listing, m, std::regex("\n    1  [0-9A-F]{4} ([0-9A-F]+) "))) return "no code";
    std::string hex = m[1];
    std::string spaced;
    for (std::size_t i = 0; i < hex.size(); i += 2) spaced += (i > 0 ? " " : "") + hex.substr(i, 2);
    return spaced;
}

TEST(Manual, EveryInstructionRowAssemblesToItsCode) {
    std::string text = manual();
    std::regex row(R"(\n\| `([^`]+)` \| `([^`]+)` \| ([0-9A-F ]+) \| (\d) \| ([0-9/]+) \|)");
    int rows = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), row); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        std::string example = m[2];
        std::string code = m[3];
        EXPECT_EQ(code_of(example), code) << m[1];
        EXPECT_EQ(std::to_string((code.size() + 1) / 3), m[4].str()) << m[1];
        rows += 1;
    }
    EXPECT_GT(rows, 250);
}

TEST(Manual, DescribesEveryMessageMnemonicAndDirective) {
    std::string text = manual();
    for (int code = ERR_INTERNAL; code <= ERR_DUPLICATE_LABEL; ++code) {
        std::string message(error_message(static_cast<std::uint8_t>(code)));
        while (!message.empty() && message.back() == ' ') message.pop_back();
        EXPECT_NE(text.find("`" + message), std::string::npos) << message;
    }
    for (const Keyword& keyword : keyword_table) {
        std::string name(keyword.keyword_name, 6);
        name.erase(name.find_last_not_of(' ') + 1);
        if (name == ".P" || name == ".R") continue;  // register and port prefixes, shown as .R12 and .P4
        EXPECT_NE(text.find("`" + name), std::string::npos) << name;
    }
}

// The fixed start of every fatal message in the library's sources must stand
// in the manual's table of fatal conditions.
TEST(Manual, DescribesEveryFatalCondition) {
    std::string text = manual();
    std::regex fatal(R"re(FatalError\("((?:[^"\\]|\\.)*)")re");
    int found = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(TMS7_SOURCE_DIR) / "src")) {
        if (entry.path().extension() != ".cpp") continue;
        std::string source = testing::read_fixture_file(entry.path());
        for (auto it = std::sregex_iterator(source.begin(), source.end(), fatal); it != std::sregex_iterator(); ++it) {
            std::string literal = std::regex_replace((*it)[1].str(), std::regex(R"(\\(.))"), "$1");
            if (literal.size() < 8) continue;  // a message that starts with a name
            EXPECT_NE(text.find("`" + literal), std::string::npos) << entry.path().filename() << ": " << literal;
            found += 1;
        }
    }
    EXPECT_GE(found, 9);
}

}  // namespace
}  // namespace tms7
