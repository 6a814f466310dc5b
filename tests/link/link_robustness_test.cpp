// The linker on damaged and random objects: always a verdict, never a crash;
// with an error no image and no map.
#include <random>

#include "object/format.h"
#include "support/link_support.h"

namespace tms7 {
namespace {

namespace fs = std::filesystem;

void expect_verdict(const LinkResult& result) {
    if (result.diagnostics.has_errors()) {
        EXPECT_TRUE(result.image.empty());
        EXPECT_TRUE(result.map.empty());
    } else {
        EXPECT_FALSE(result.map.empty());
    }
    for (const Diagnostic& m : result.diagnostics.messages) EXPECT_FALSE(m.text.empty());
}

// With a map asked for, so that every good link makes one.
const std::vector<std::string> placements = {"--place=CODE=0xF000", "--place=DATA,SHARED=0xF100",
                                             "--place=RAM=0x20-0x7F", "--map=link.map"};

TEST(LinkRobustness, DamagedObjectsNeverCrash) {
    fs::path dir = fs::path(TMS7_SOURCE_DIR) / "tests" / "link" / "fixtures" / "program_and_library";
    const std::string main = testing::assemble_object(testing::read_file(dir / "main.zsx"));
    const std::string lib = testing::assemble_object(testing::read_file(dir / "lib.zsx"));
    std::mt19937 random(4711);
    for (int i = 0; i < 1500; ++i) {
        std::string a = main, b = lib;
        std::string& victim = i % 2 == 0 ? a : b;
        if (i % 5 == 0) {
            victim.resize(random() % victim.size());
        } else {
            for (int k = 0; k < 1 + i % 3; ++k) victim[random() % victim.size()] = static_cast<char>(random());
        }
        expect_verdict(testing::link_objects({{"main.r12", a}, {"lib.r12", b}}, placements));
    }
}

// Modules made of well-formed records in random order and with random
// values, with correct check words: they pass the reader and test the link.
class RandomModules {
public:
    explicit RandomModules(unsigned seed) : random_(seed) {}

    // The objects of one link; their publics are S0, S1, ... across them.
    std::vector<std::pair<std::string, std::string>> link() {
        modules_ = 0;
        std::string a = file();
        return {{"a.r12", a}, {"b.r12", file()}};
    }

private:
    std::string file() {
        std::string bytes;
        int modules = 1 + pick(3);
        for (int m = 0; m < modules; ++m) bytes += with_check(module(m));
        return bytes + '\xFF';
    }

    int pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
    void byte(std::string& s, int b) { s += static_cast<char>(b & 0xFF); }
    void long_value(std::string& s, std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) byte(s, static_cast<int>(v >> shift));
    }
    void name(std::string& s, const std::string& text) {
        byte(s, static_cast<int>(text.size()));
        s += text;
    }
    std::uint32_t value() {
        switch (pick(4)) {
        case 0: return static_cast<std::uint32_t>(pick(16));
        case 1: return 0xF000u + static_cast<std::uint32_t>(pick(0x1000));
        case 2: return 0xFFFFFFF0u + static_cast<std::uint32_t>(pick(16));
        default: return static_cast<std::uint32_t>(random_());
        }
    }
    // A public of this or an earlier module, or now and then one nobody defines.
    std::string symbol() { return "S" + std::to_string(pick(modules_ + 1)); }

    std::string module(int index) {
        static const char* const segment_names[] = {"CODE", "DATA", "SHARED", "RAM"};
        std::string s;
        byte(s, index == 0 ? 1 : pick(2));  // a program module first
        s += "\x03\x02";
        byte(s, 0);
        s += "\x01\x01\x1A";
        name(s, "M" + std::to_string(index));
        int segments = pick(4);
        for (int n = 0; n < segments; ++n) {
            static const int types[] = {0x02, 0x02, 0x04, 0x03};  // mostly the same type per name
            byte(s, pick(8) == 0 ? 0x02 + pick(3) : types[n]);
            byte(s, pick(16) == 0 ? pick(32) : pick(3));
            byte(s, n);
            name(s, segment_names[n]);
        }
        int externals = pick(3);
        for (int n = 0; n < externals; ++n) {
            byte(s, 0x05);
            byte(s, n);
            name(s, symbol());
            byte(s, 0);
        }
        public_given = false;
        for (int r = pick(24); r > 0; --r) record(s, segments, externals);
        byte(s, 0x3F);
        return s;
    }

    void record(std::string& s, int segments, int externals) {
        int kind = pick(6);
        if (kind == 0 && segments > 0) {  // location in a segment
            byte(s, 0x3B);
            byte(s, pick(segments));
            long_value(s, pick(10) == 0 ? value() : static_cast<std::uint32_t>(pick(64)));
        } else if (kind == 1) {  // absolute location
            byte(s, 0x3A);
            s += std::string(2, '\0');
            long_value(s, value());
        } else if (kind == 2 && !public_given) {  // public, one per module
            public_given = true;
            bool relocatable = segments > 0 && pick(2) == 0;
            if (relocatable) {
                byte(s, 0x07);
                byte(s, pick(segments));
            } else {
                s += std::string("\x06\x00\x00", 3);
            }
            long_value(s, value());
            name(s, "S" + std::to_string(modules_++));
            byte(s, 0);
        } else if (kind == 3 && externals > 0) {  // external field
            static const int tags[] = {0x17, 0x1B, 0x21, 0x25, 0x33};
            int tag = tags[pick(5)];
            byte(s, tag);
            byte(s, pick(externals));
            for (int n = tag == 0x33 ? 4 : tag >= 0x21 ? 2 : 1; n > 0; --n) byte(s, pick(256));
        } else if (kind == 4 && segments > 0) {  // segment field or byte part
            static const int tags[] = {0x16, 0x1A, 0x18, 0x19, 0x20, 0x24, 0x22, 0x23, 0x32, 0x1E};
            int tag = tags[pick(10)];
            byte(s, tag);
            byte(s, pick(segments));
            int k = pick(4);
            if (tag == 0x1E) byte(s, k);
            int n = tag == 0x1E ? k + 1 : tag == 0x32 ? 4 : tag >= 0x20 ? 2 : 1;
            for (; n > 0; --n) byte(s, pick(256));
        } else {  // absolute bytes, a range class
            if (pick(3) == 0) byte(s, 0x0A + pick(6));
            byte(s, 0x36);
            byte(s, pick(256));
        }
    }

    static std::string with_check(const std::string& module) {
        std::uint16_t check = 0;
        for (char c : module) check = update_check(check, static_cast<std::uint8_t>(c));
        return module + static_cast<char>(check >> 8) + static_cast<char>(check & 0xFF);
    }

    std::mt19937 random_;
    int modules_ = 0;  // publics given so far, named S0, S1, ...
    bool public_given = false;
};

TEST(LinkRobustness, RandomWellFormedModulesNeverCrash) {
    RandomModules modules(2027);
    int linked = 0;
    for (int i = 0; i < 1500; ++i) {
        LinkResult result = testing::link_objects(modules.link(), placements);
        expect_verdict(result);
        linked += result.diagnostics.has_errors() ? 0 : 1;
    }
    // Most links fail in relocation (random values break their range classes);
    // some must get through to the image and the map.
    EXPECT_GT(linked, 10);
}

}  // namespace
}  // namespace tms7
