// Whole links as golden fixtures: each folder under tests/link/fixtures holds
// sources (each assembled into NAME.r12), the link's arguments (file
// "command"), and the expected image, map, messages and exit code (files
// "expected.*"). A file "reference" holds the arguments of a second link
// (usually of the same program written as one absolute module) whose image
// must equal the first byte for byte. TMS7_UPDATE_FIXTURES=1 rewrites the
// expectations; review the diff.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "support/link_support.h"

namespace fs = std::filesystem;

namespace tms7 {
namespace {

// Points into the source tree, so an update run rewrites the expectations there and not in a build
// folder.
const fs::path fixture_root = fs::path(TMS7_SOURCE_DIR) / "tests" / "link" / "fixtures";

// Called while the tests are registered, so a new folder becomes a test without a change here.
// Directory order is unspecified; sorting keeps the order of the tests stable.
std::vector<std::string> fixture_names() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fixture_root)) {
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Splits at any white space, line breaks included. There is no quoting, so a fixture's argument
// cannot contain a space.
std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> result;
    for (std::string w; in >> w;) result.push_back(w);
    return result;
}

// The parsed options are kept beside the result because the test needs the map name from them.
struct FixtureLink {
    LinkOptions options;
    LinkResult result;
};

// Links with the arguments in `command`, taking object files from `objects`.
FixtureLink link_with(const std::string& command, const std::map<std::string, std::string>& objects) {
    FixtureLink link;
    std::string error;
    // An -f in a fixture command makes the parse fail with this reason, so a fixture has to spell
    // out all of its arguments.
    auto no_files = [](const std::string&, std::string&, std::string& reason) {
        reason = "no option files in fixtures";
        return false;
    };
    EXPECT_TRUE(parse_link_arguments(words(command), no_files, link.options, error)) << error;
    std::vector<LinkInput> inputs;
    for (const std::string& name : link.options.objects) {
        auto it = objects.find(name);
        EXPECT_NE(it, objects.end()) << name;
        // The expectation above does not stop the function, so a missing object must not be
        // dereferenced; an empty file takes its place.
        inputs.push_back({name, it == objects.end() ? std::string() : it->second});
    }
    link.result = run_link(std::move(inputs), link.options);
    return link;
}

class LinkFixture : public ::testing::TestWithParam<std::string> {};

TEST_P(LinkFixture, OutputsMatch) {
    fs::path dir = fixture_root / GetParam();
    std::map<std::string, std::string> objects;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".zsx") continue;
        std::string base = entry.path().stem().string();
        testing::AssemblyRun run =
            testing::assemble({{base + ".zsx", testing::read_file(entry.path())}}, base + ",NUL," + base + ".r12");
        // Keyed by the name that the command file has to use for this object.
        objects[base + ".r12"] = run.file(base + ".r12");
    }
    FixtureLink link = link_with(testing::read_file(dir / "command"), objects);
    std::map<std::string, std::string> actual;
    actual["expected.messages"] = testing::messages_of(link.result);
    // Derived from the diagnostics, as no linker process is run here.
    actual["expected.exit"] = link.result.diagnostics.has_errors() ? "2\n" : "0\n";
    // After an error neither image nor map is an expected file, so a leftover one is caught by the
    // last loop.
    if (!link.result.diagnostics.has_errors()) {
        actual["expected." + link.result.output] = link.result.image;
        if (!link.options.map.empty()) actual["expected." + link.options.map] = link.result.map;
    }
    // Checked before the update branch, so rewriting the expectations cannot hide a difference
    // between the two links.
    if (fs::exists(dir / "reference")) {
        FixtureLink reference = link_with(testing::read_file(dir / "reference"), objects);
        // The reference link has to pass without even a warning.
        EXPECT_EQ(testing::messages_of(reference.result), "");
        EXPECT_EQ(reference.result.image, link.result.image) << "the reference link gives other bytes";
    }
    const char* update = std::getenv("TMS7_UPDATE_FIXTURES");
    if (update != nullptr && std::string(update) == "1") {
        // Old expectations go first, or a file the link no longer produces would stay behind.
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (entry.path().filename().string().starts_with("expected.")) fs::remove(entry.path());
        }
        for (const auto& [name, content] : actual) testing::write_file(dir / name, content);
        // Comparing with files just written would prove nothing.
        return;
    }
    for (const auto& [name, content] : actual) {
        EXPECT_TRUE(fs::exists(dir / name)) << name << " is missing";
        EXPECT_EQ(testing::read_file(dir / name), content) << name;
    }
    // The reverse check: the loop above finds missing or different files, this one finds expected
    // files that nothing produces.
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (name.starts_with("expected.")) {
            EXPECT_TRUE(actual.count(name)) << name << " is not produced";
        }
    }
}

// The folder name becomes the test name, and GoogleTest accepts only letters, digits and
// underscores there.
INSTANTIATE_TEST_SUITE_P(Links, LinkFixture, ::testing::ValuesIn(fixture_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace tms7
