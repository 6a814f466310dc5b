// The linker's command line: option forms, placement values, -f files.
#include "support/link_support.h"

namespace tms7 {
namespace {

// For a text that must be refused, only ok is checked; the remaining fields are fillers.
struct PlacementCase {
    const char* text;
    bool ok;
    std::vector<std::string> segments;
    // Both addresses belong to the range. Without a last address in the text, last is 0xFFFF.
    std::uint32_t first, last;
};

TEST(LinkOptions, PlacementValues) {
    // Numbers may be 0x, H-suffixed, $ or decimal, so $10-$7F and 16-127 mean the same range.
    // Refused are empty names, missing addresses, addresses above 0xFFFF and ranges that run
    // backwards.
    const PlacementCase cases[] = {
        {"CODE=0xF000", true, {"CODE"}, 0xF000, 0xFFFF},
        {"CODE,TABLES=0F000H-0FFFDH", true, {"CODE", "TABLES"}, 0xF000, 0xFFFD},
        {"RAM=$10-$7F", true, {"RAM"}, 0x10, 0x7F},
        {"RAM=16-127", true, {"RAM"}, 16, 127},
        {"CODE", false, {}, 0, 0},
        {"=0xF000", false, {}, 0, 0},
        {"CODE,=0xF000", false, {}, 0, 0},
        {"CODE=", false, {}, 0, 0},
        {"CODE=0x10000", false, {}, 0, 0},
        {"CODE=0xF000-0xE000", false, {}, 0, 0},
        {"CODE=0xF000-", false, {}, 0, 0},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.text);
        Placement p;
        ASSERT_EQ(parse_placement(c.text, p), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(p.segments, c.segments);
        EXPECT_EQ(p.first, c.first);
        EXPECT_EQ(p.last, c.last);
        // The original text is kept because the linker's messages quote the placement as the user
        // wrote it.
        EXPECT_EQ(p.text, c.text);
    }
}

TEST(LinkOptions, ValuesAfterEqualsOrAsTheNextArgument) {
    // Three spellings of one command line, so a single set of expectations serves them all. The
    // last one also puts the object between the options and writes the numbers differently.
    const std::vector<std::vector<std::string>> forms = {
        {"-o", "out.bin", "--map", "m.map", "--format", "srec", "--fill", "0", "--range", "0-0xFF", "a.r12"},
        {"-oout.bin", "--map=m.map", "--format=srec", "--fill=0", "--range=0-0xFF", "a.r12"},
        {"--output=out.bin", "a.r12", "--map=m.map", "--format=srec", "--fill=0x00", "--range=0-255"},
    };
    auto no_files = [](const std::string&, std::string&, std::string&) { return false; };
    for (const auto& args : forms) {
        SCOPED_TRACE(args.front());
        LinkOptions options;
        std::string error;
        ASSERT_TRUE(parse_link_arguments(args, no_files, options, error)) << error;
        EXPECT_EQ(options.output, "out.bin");
        EXPECT_EQ(options.map, "m.map");
        EXPECT_EQ(options.format, ImageFormat::srecord);
        EXPECT_EQ(options.fill, 0);
        ASSERT_TRUE(options.range.has_value());
        EXPECT_EQ(options.range->last, 0xFF);
        EXPECT_EQ(options.objects, std::vector<std::string>{"a.r12"});
    }
}

TEST(LinkOptions, OptionFilesAndObjectNames) {
    // Stands in for the disk: it fills text and returns true, or gives a reason and returns false.
    auto files = [](const std::string& path, std::string& text, std::string& reason) {
        if (path == "outer") {
            text = "a.r12 b.r12   # two objects\n# a comment line\n-f inner --place=CODE=0\n";
        } else if (path == "inner") {
            text = "\t-o  x.hex\r\nc.r12 -- -e.r12";  // "--" holds to the end of this file
        } else {
            reason = "No such file or directory";
            return false;
        }
        return true;
    };
    LinkOptions options;
    std::string error;
    // After the "--" even "-odd.r12" and "-" count as objects.
    ASSERT_TRUE(parse_link_arguments({"first.r12", "-f", "outer", "--", "-odd.r12", "-"}, files, options, error))
        << error;
    // Files are expanded where their -f stands, so the objects of outer and inner come before
    // "-odd.r12".
    EXPECT_EQ(options.objects, (std::vector<std::string>{"first.r12", "a.r12", "b.r12", "c.r12", "-e.r12", "-odd.r12", "-"}));
    EXPECT_EQ(options.output, "x.hex");
    // The --place follows "-f inner" in outer. It still counts as an option, which shows that the
    // "--" in inner did not reach beyond that file.
    ASSERT_EQ(options.placements.size(), 1u);
    LinkOptions plain;
    plain.objects = {"dir/prog.r12"};
    // The folder and the .r12 ending are dropped from the object's name.
    EXPECT_EQ(default_output_name(plain), "prog.hex");
    // No --format was given, so the ending of the name passed in decides, here in upper case.
    EXPECT_EQ(output_format(options, "rom.S19"), ImageFormat::srecord);
}

}  // namespace
}  // namespace tms7
