// Image files loaded as tms7dis and tms7sim load them: formats by option or
// extension, the origin, merging, and what a doubtful placement gives.
#include <gtest/gtest.h>

#include <fstream>

#include "image/image_files.h"
#include "support/scratch_dir.h"

namespace {

using tms7::ImageLoad;

struct LoadCase {
    std::vector<std::string> paths;
    std::optional<tms7::ImageFormat> format;
    std::optional<std::uint16_t> origin;
    ImageLoad::Doubt doubt;
    bool ok;
    const char* messages;  // as the plain printer writes them
};

TEST(ImageFiles, LoadedMergedAndJudged) {
    auto dir = scratch_dir("tms7_image_files");
    auto write = [&dir](const char* name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    };
    write("ok.hex", ":05F00000224182F10134\n:02FFFE00F00011\n:00000001FF\n");
    write("other.hex", ":01F0000023EC\n:00000001FF\n");
    write("bad.hex", ":05F00000224182F10135\n");
    write("low.bin", std::string("\x22\x12\xB3\xE0\xFD", 5));  // its last two bytes point to E0FD
    write("covers.hex", ":01E0FD000022\n:00000001FF\n");
    write("empty.hex", ":00000001FF\n");
    const auto warn = ImageLoad::Doubt::warn, refuse = ImageLoad::Doubt::refuse, ignore = ImageLoad::Doubt::ignore;
    const LoadCase cases[] = {
        {{"ok.hex"}, std::nullopt, std::nullopt, warn, true, ""},
        {{"ok.hex", "ok.hex"}, std::nullopt, std::nullopt, warn, true, ""},  // the same bytes twice merge
        {{"ok.hex", "other.hex"}, std::nullopt, std::nullopt, warn, false,
         "t: error: other.hex: the byte at F000H (23H) differs from the one an earlier image puts there (22H)\n"},
        {{"bad.hex"}, std::nullopt, std::nullopt, warn, false, "t: error: bad.hex: line 1: bad checksum\n"},
        {{"empty.hex"}, std::nullopt, std::nullopt, warn, false, "t: error: empty.hex holds no bytes\n"},
        {{"ok.hex"}, std::nullopt, 0x1000, warn, false,
         "t: error: --origin applies to binary images only; ok.hex is read as Intel HEX or S-records "
         "(--format=bin reads it as binary)\n"},
        {{"low.bin"}, std::nullopt, 0x8000, refuse, true, ""},
        {{"low.bin", "covers.hex"}, std::nullopt, std::nullopt, refuse, true, ""},  // another image holds the target
        {{"low.bin"}, std::nullopt, std::nullopt, ignore, true, ""},
        {{"nothere.bin"}, std::nullopt, std::nullopt, warn, false,
         "t: error: cannot read nothere.bin: No such file or directory\n"},
        {{"ok.hex"}, tms7::ImageFormat::srecord, std::nullopt, warn, false, "t: error: ok.hex: line 1: "},
    };
    // The messages name the files as given: read them from their folder.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.paths.front());
        ImageLoad load{c.paths, c.format, c.origin, c.doubt, " (advice)"};
        tms7::Image image;
        tms7::Diagnostics diagnostics;
        EXPECT_EQ(tms7::load_image(load, image, diagnostics), c.ok);
        std::string printed = tms7::format_diagnostics("t", diagnostics);
        EXPECT_EQ(printed.substr(0, std::string(c.messages).size()), c.messages);
        if (std::string(c.messages).empty()) {
            EXPECT_EQ(printed, "");
        }
    }
    // A doubtful placement: a warning that keeps the image, or an error with the advice.
    for (auto doubt : {warn, refuse}) {
        ImageLoad load{{"low.bin"}, std::nullopt, std::nullopt, doubt, " (advice)"};
        tms7::Image image;
        tms7::Diagnostics diagnostics;
        EXPECT_EQ(tms7::load_image(load, image, diagnostics), doubt == warn);
        ASSERT_EQ(diagnostics.messages.size(), 1u);
        const tms7::Diagnostic& d = diagnostics.messages[0];
        EXPECT_EQ(d.severity, doubt == warn ? tms7::Severity::warning : tms7::Severity::error);
        EXPECT_EQ(d.where.file, "low.bin");
        EXPECT_NE(d.text.find("placed at 0xFFFB-0xFFFF"), std::string::npos) << d.text;
        EXPECT_EQ(d.text.ends_with(" (advice)"), doubt == refuse) << d.text;
        EXPECT_TRUE(image.has(0xFFFB));
    }
    std::filesystem::current_path(before);
}

}  // namespace
