// Helpers of the linker tests: objects assembled in memory, links run in
// memory through the whole pipeline, and the tool run as a user would.
#pragma once

#include <gtest/gtest.h>


#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/shell_run.h"
#include "link/link.h"
#include "link/link_options.h"
#include "support/assembly_run.h"

namespace tms7::testing {

// An absolute program with its reset vector: links with no --place.
inline constexpr const char* ABSOLUTE_PROGRAM =
    "        NAME    ABS\n"
    "        ORG     0F000H\n"
    "START   MOV     %5,A\n"
    "        JMP     START\n"
    "        ORG     0FFFEH\n"
    "        DATA    START\n"
    "        END     START\n";

// The object file of `source`, which must assemble without errors.
inline std::string assemble_object(const std::string& source) {
    AssemblyRun run = assemble({{"t.zsx", source}}, "t,NUL,t.r12");
    EXPECT_EQ(run.exit_code, 0) << run.console;
    return run.file("t.r12");
}

// Links objects given by name with the options `arguments` (no object names).
inline LinkResult link_objects(const std::vector<std::pair<std::string, std::string>>& objects,
                               const std::vector<std::string>& arguments) {
    std::vector<std::string> args = arguments;
    std::vector<LinkInput> inputs;
    for (const auto& [name, bytes] : objects) {
        args.push_back(name);
        inputs.push_back({name, bytes});
    }
    LinkOptions options;
    std::string error;
    auto no_files = [](const std::string&, std::string&, std::string& reason) {
        reason = "no files in this test";
        return false;
    };
    EXPECT_TRUE(parse_link_arguments(args, no_files, options, error)) << error;
    return run_link(std::move(inputs), options);
}

// Sources assembled one object each, then linked.
inline LinkResult link_sources(const std::vector<std::string>& sources, const std::vector<std::string>& arguments) {
    std::vector<std::pair<std::string, std::string>> objects;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        objects.push_back({"m" + std::to_string(i + 1) + ".r12", assemble_object(sources[i])});
    }
    return link_objects(objects, arguments);
}

inline std::string messages_of(const LinkResult& result) {
    std::string text;
    for (const Diagnostic& m : result.diagnostics.messages) {
        text += (m.is_error() ? "error: " : "warning: ") + m.text + "\n";
    }
    return text;
}

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A fresh directory for one test's files.
inline std::filesystem::path test_directory() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return scratch_dir(std::string("tms7link_") + info->test_suite_name() + "_" + info->name());
}

using ToolRun = ShellRun;

// Runs `tool` with the arguments in `dir`.
inline ToolRun run_tool(const std::string& tool, const std::filesystem::path& dir, const std::string& arguments) {
    return run_in_dir(dir, "'" + tool + "' " + arguments);
}

}  // namespace tms7::testing
