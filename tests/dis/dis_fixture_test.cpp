// Golden fixtures of the disassembler: each folder under tests/dis/fixtures
// holds a program's source, the tms7dis options (file "command"), and the
// expected source and summary (files "expected.*"). The program is assembled
// and linked, its image disassembled, compared with the expectations, and
// assembled and linked again to the same bytes. TMS7_UPDATE_FIXTURES=1
// rewrites the expectations; review the diff before committing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/dis_support.h"

namespace fs = std::filesystem;

namespace tms7 {
namespace {

const fs::path FIXTURES = fs::path(TMS7_SOURCE_DIR) / "tests" / "dis" / "fixtures";

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> words_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

std::vector<std::string> fixture_names() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(FIXTURES)) {
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class DisFixture : public ::testing::TestWithParam<std::string> {};

TEST_P(DisFixture, SourceAndSummaryMatchAndRoundTrip) {
    fs::path dir = FIXTURES / GetParam();
    std::string program = GetParam();
    auto built = testing::assemble({{program + ".zsx", read_file(dir / (program + ".zsx"))}}, program);
    ASSERT_EQ(built.exit_code, 0) << built.console;
    Image image;
    std::string error;
    ASSERT_TRUE(testing::link_object(program + ".r12", built.file(program + ".r12"), image, error)) << error;

    DisOptions options;
    std::vector<std::string> args = words_of(read_file(dir / "command"));
    args.push_back(program + ".hex");
    ASSERT_TRUE(parse_dis_arguments(args, options, error)) << error;
    DisRequest request;
    request.image_name = options.image_path;
    request.source_name = program + ".dis.zsx";
    request.trace.entries = options.entries;
    request.trace.data = options.data;
    testing::RoundTrip rt = testing::round_trip(image, request);
    EXPECT_EQ(rt.failure, "");

    std::map<std::string, std::string> actual{{"expected.zsx", rt.dis.source}, {"expected.summary", rt.dis.summary}};
    bool update = std::getenv("TMS7_UPDATE_FIXTURES") != nullptr;
    for (const auto& [name, text] : actual) {
        if (update) {
            std::ofstream(dir / name, std::ios::binary) << text;
            continue;
        }
        EXPECT_EQ(text, read_file(dir / name)) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(DisPrograms, DisFixture, ::testing::ValuesIn(fixture_names()));

}  // namespace
}  // namespace tms7
