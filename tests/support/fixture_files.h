// The inputs of a golden fixture folder: its source files, its command line
// (file "command", default PROG,PROG,PROG) and the lines typed at the prompts
// (file "typed"); the expected outputs are the files named "expected.*".
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace tms7::testing {

inline std::string read_fixture_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct FixtureInputs {
    std::map<std::string, std::string> sources;
    std::string command = "PROG,PROG,PROG";
    std::string typed;
};

inline FixtureInputs load_fixture_inputs(const std::filesystem::path& dir) {
    FixtureInputs inputs;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (name == "command") {
            inputs.command = read_fixture_file(entry.path());
            while (!inputs.command.empty() && (inputs.command.back() == '\n' || inputs.command.back() == '\r')) {
                inputs.command.pop_back();
            }
        } else if (name == "typed") {
            inputs.typed = read_fixture_file(entry.path());
        } else if (name.rfind("expected.", 0) != 0) {
            inputs.sources[name] = read_fixture_file(entry.path());
        }
    }
    return inputs;
}

// The names of the fixture folders, sorted.
inline std::vector<std::string> fixture_names(const std::filesystem::path& root) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace tms7::testing
