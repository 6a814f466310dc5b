// A fresh folder for one test's files, private to this test process: builds
// tested side by side never share one, and the whole tree goes when the
// process ends.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

inline std::filesystem::path scratch_dir(const std::string& name) {
    struct Root {
        std::filesystem::path path =
            std::filesystem::path(::testing::TempDir()) / ("tms7_tests." + std::to_string(getpid()));
        ~Root() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static Root root;
    std::filesystem::path dir = root.path / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}
