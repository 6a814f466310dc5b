// Golden fixtures: each folder under tests/asm/fixtures holds the source files of
// one run, its command line (file "command"), and the expected console text,
// listing, object dump and exit code (files "expected.*"). Run the tests with
// TMS7_UPDATE_FIXTURES=1 to rewrite the expectations, then review the diff.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "object/object_dump.h"
#include "support/assembly_run.h"
#include "support/fixture_files.h"

namespace fs = std::filesystem;

namespace {

using tms7::testing::read_fixture_file;

// Binary mode keeps line ends as the run produced them, so the later comparison is exact to the
// byte.
void write_file(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The parameter is the name of one folder below the fixture directory.
class Fixture : public ::testing::TestWithParam<std::string> {};

TEST_P(Fixture, OutputsMatch) {
    fs::path dir = fs::path(TMS7_FIXTURE_DIR) / GetParam();
    tms7::testing::FixtureInputs inputs = tms7::testing::load_fixture_inputs(dir);
    const std::map<std::string, std::string>& sources = inputs.sources;
    auto run = tms7::testing::assemble(sources, inputs.command, inputs.typed);
    std::map<std::string, std::string> actual;
    actual["expected.console"] = run.console;
    actual["expected.exit"] = std::to_string(run.exit_code) + "\n";
    for (const auto& [name, content] : run.files) {
        // The run's files still include its sources, which are not outputs and have no
        // expectation.
        if (sources.count(name)) continue;
        std::string ext = fs::path(name).extension().string();
        // An object file is compared as a text dump: PROG.r12 is kept as expected.PROG.r12.dump.
        if (ext == ".r12") {
            std::string dump;
            tms7::dump_object(content, dump);
            actual["expected." + name + ".dump"] = dump;
        } else {
            actual["expected." + name] = content;
        }
    }
    const char* update = std::getenv("TMS7_UPDATE_FIXTURES");
    if (update && std::string(update) == "1") {
        // Old expectations go first, so an output the run no longer makes leaves no file behind.
        // Only names starting with "expected." are removed; the sources and the command stay.
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (entry.path().filename().string().rfind("expected.", 0) == 0) fs::remove(entry.path());
        }
        for (const auto& [name, content] : actual) write_file(dir / name, content);
        // An update run compares nothing, so it says nothing about whether the outputs had
        // changed.
        return;
    }
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("expected.", 0) != 0) continue;
        // The 9 characters dropped are "expected.", which leaves the output's own name in the
        // message.
        ASSERT_TRUE(actual.count(name)) << GetParam() << ": the run wrote no " << name.substr(9);
        EXPECT_EQ(actual[name], read_fixture_file(entry.path())) << GetParam() << ": " << name;
        // Matched outputs are taken out, so what remains after the loop has no expectation and
        // fails the test.
        actual.erase(name);
    }
    for (const auto& [name, content] : actual) ADD_FAILURE() << GetParam() << ": unexpected output " << name;
}

INSTANTIATE_TEST_SUITE_P(Golden, Fixture, ::testing::ValuesIn(tms7::testing::fixture_names(TMS7_FIXTURE_DIR)),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             // Test names may hold only letters, digits and underscores, so "a-b"
                             // becomes "a_b". Folders whose names differ only in such characters
                             // would get the same test name, which GoogleTest does not accept.
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

}  // namespace
