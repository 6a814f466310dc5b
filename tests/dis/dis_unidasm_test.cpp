// The decoder against an independent disassembler, MAME's unidasm, when it is
// installed: for every defined opcode the mnemonic (aliases allowed) and the
// instruction length must agree. Skipped where unidasm is missing.
#include <gtest/gtest.h>


#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "support/scratch_dir.h"
#include "isa/decode.h"

namespace tms7 {
namespace {

namespace fs = std::filesystem;

// Mnemonics that name the same opcode in one dialect or the other.
const std::map<std::string, std::set<std::string>> ALIASES = {
    {"JN", {"JN", "JLT"}},    {"JZ", {"JZ", "JEQ"}},   {"JC", {"JC", "JHS"}},    {"JP", {"JP", "JGT"}},
    {"JPZ", {"JPZ", "JGE"}},  {"JNZ", {"JNZ", "JNE"}}, {"JNC", {"JNC", "JL"}},   {"TSTA", {"TSTA", "CLRC"}},
};

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool unidasm_found() { return std::system("command -v unidasm >/dev/null 2>&1") == 0; }

TEST(DisUnidasm, MnemonicsAndLengthsAgree) {
    if (!unidasm_found()) GTEST_SKIP() << "unidasm (MAME) is not installed";
    // Every defined opcode once, operands 01 02 03, from 1000H on.
    std::string image;
    std::vector<DecodedInstruction> expected;
    for (int op = 0; op < 256; ++op) {
        std::uint8_t bytes[4] = {static_cast<std::uint8_t>(op), 0x01, 0x02, 0x03};
        DecodedInstruction ins = decode_instruction(bytes, 4, static_cast<std::uint16_t>(0x1000 + image.size()));
        if (!ins.defined) continue;
        expected.push_back(ins);
        image.append(reinterpret_cast<const char*>(bytes), ins.length);
    }
    fs::path dir = scratch_dir("tms7dis_unidasm");
    std::ofstream(dir / "ops.bin", std::ios::binary) << image;
    std::string command = "unidasm '" + (dir / "ops.bin").string() +
                          "' -arch tms7000 -basepath 1000 -norawbytes > '" + (dir / "ops.txt").string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream listing(dir / "ops.txt");
    std::vector<std::pair<unsigned long, std::string>> lines;  // address, mnemonic
    for (std::string line; std::getline(listing, line);) {
        std::istringstream in(line);
        std::string address;
        std::string mnemonic;
        if (!(in >> address >> mnemonic) || address.empty() || address.back() != ':') continue;
        lines.push_back({std::stoul(address.substr(0, address.size() - 1), nullptr, 16), upper(mnemonic)});
    }
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const DecodedInstruction& ins = expected[i];
        std::string ours(ins.mnemonic);
        auto alias = ALIASES.find(ours);
        bool same = alias == ALIASES.end() ? lines[i].second == ours : alias->second.count(lines[i].second) > 0;
        EXPECT_TRUE(same) << ins.text << " vs " << lines[i].second;
        EXPECT_EQ(lines[i].first, ins.address) << ins.text;
    }
}

}  // namespace
}  // namespace tms7
