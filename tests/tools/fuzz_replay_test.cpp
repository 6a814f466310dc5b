// Every file of fuzz/corpus/NAME/ (seeds, and inputs that once made a target
// fail, kept after the fix) run through the fuzz target NAME.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "fuzz_target.h"

namespace {

namespace fs = std::filesystem;

fs::path corpus_root() { return fs::path(TMS7_SOURCE_DIR) / "fuzz" / "corpus"; }

// Checked in both directions, so neither a new target without inputs nor a folder left behind by a
// renamed target goes unnoticed.
TEST(FuzzReplay, EveryTargetHasACorpusAndEveryCorpusATarget) {
    const auto& targets = tms7::fuzz::targets();
    EXPECT_GE(targets.size(), 4u);
    for (const auto& [name, body] : targets) EXPECT_TRUE(fs::is_directory(corpus_root() / name)) << name;
    for (const auto& entry : fs::directory_iterator(corpus_root())) {
        // A stray file directly in the corpus root fails here too, unless it bears a target's
        // name.
        EXPECT_TRUE(targets.count(entry.path().filename().string())) << entry.path();
    }
}

TEST(FuzzReplay, EveryCorpusFilePasses) {
    int files = 0;
    for (const auto& [name, body] : tms7::fuzz::targets()) {
        // The test above reports a missing folder; iterating over it here would throw and end the
        // replay.
        if (!fs::is_directory(corpus_root() / name)) continue;
        for (const auto& entry : fs::directory_iterator(corpus_root() / name)) {
            std::ifstream in(entry.path(), std::ios::binary);
            // The extra parentheses keep this from being parsed as a function declaration.
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            try {
                body(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            } catch (const std::exception& e) {
                // The failure is recorded and the loop goes on to the remaining files.
                ADD_FAILURE() << name << ": " << entry.path().filename() << ": " << e.what();
            }
            files += 1;
        }
    }
    // Keeps an empty corpus from passing.
    EXPECT_GT(files, 0);
}

}  // namespace
