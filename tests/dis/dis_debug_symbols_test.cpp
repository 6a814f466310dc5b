// tms7dis --symbols with a tms7link debug file (.dbg): its labels name the
// addresses, and the source still assembles and links to the same bytes.
#include <filesystem>
#include <sstream>

#include "debug/debug_format.h"
#include "support/dis_support.h"
#include "support/link_support.h"

namespace tms7 {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::run_tool;
using testing::write_file;

// `module` is an index into `debug.modules`, and `value` is 32 bits wide, so a test can also pass
// an address beyond 0FFFFH.
LinkedSymbol label(const char* name, DebugScope scope, std::uint32_t module, std::uint32_t value) {
    return {name, DebugSymbolKind::label, scope, module, LINKED_ABSOLUTE, value, DEBUG_NO_FILE, 0, 0};
}

// The 1-based line of the `nth` line of `text` that starts with `prefix`.
std::size_t line_of(const std::string& text, const std::string& prefix, int nth = 1) {
    std::istringstream in(text);
    std::size_t number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        // `rfind(prefix, 0)` can match only at column 0, and `nth` is counted down only on lines
        // that match.
        if (line.rfind(prefix, 0) == 0 && --nth == 0) return number;
    }
    // Real lines count from 1, so 0 means there are fewer than `nth` matches.
    return 0;
}

TEST(DisDebugSymbols, LabelsOfALinkedDebugFileNameTheAddressesAndTheRoundTripHolds) {
    fs::path dir = testing::test_directory();
    write_file(dir / "demo.zsx", testing::DEMO_PROGRAM);
    ASSERT_EQ(run_tool(TMS7_ASM_PATH, dir, "demo").exit_code, 0);
    ASSERT_EQ(run_tool(TMS7_LINK_PATH, dir, "demo.r12").exit_code, 0);

    LinkedDebug debug;
    debug.modules = {{"DEMO", "demo.r12", 0, true, true}, {"OTHER", "other.r12", 0, false, true}};
    debug.symbols = {
        label("LOOP", DebugScope::local, 0, 0xF804),
        label("SEND", DebugScope::local, 0, 0xF80F),
        label("TABLE", DebugScope::local, 0, 0xF812),            // a data name
        label("START", DebugScope::public_, 0, 0xF800),          // a public comes first
        label("LOOP", DebugScope::local, 1, 0xF80B),             // another module's LOOP
        label("NOP", DebugScope::public_, 1, 0xF811),            // no name for this assembler
        label("FAR", DebugScope::public_, 1, 0x12345),           // no 16-bit address
        {"PORT", DebugSymbolKind::equ, DebugScope::local, 0, LINKED_ABSOLUTE, 0xF80B, DEBUG_NO_FILE, 0, 0},
        {"#SEND", DebugSymbolKind::macro, DebugScope::local, 0, LINKED_NO_VALUE, 0, DEBUG_NO_FILE, 0, 0},
    };
    std::string error;
    ASSERT_TRUE(save_linked_debug((dir / "demo.dbg").string(), debug, error)) << error;
    // The saved file is read back so that the line numbers expected below come from its real
    // layout, not from constants.
    const std::string text = read_file(dir / "demo.dbg");

    testing::ToolRun dis = run_tool(TMS7_DIS_PATH, dir, "--symbols=demo.dbg demo.hex -o back.zsx");
    ASSERT_EQ(dis.exit_code, 0) << dis.err;
    std::string source = read_file(dir / "back.zsx");
    for (const char* shown : {"START     MOVD    %TABLE,R5", "LOOP      LDA     *R5", "CALL    @SEND", "JMP     LOOP",
                              "SEND      MOVP    A,P8", "TABLE     TEXT", "DATA    START"}) {
        EXPECT_NE(source.find(shown), std::string::npos) << shown << "\n" << source;
    }
    // The leading newline limits PORT and NOP to the label column, while FAR may appear nowhere in
    // the source.
    for (const char* absent : {"\nPORT", "FAR", "\nNOP"}) EXPECT_EQ(source.find(absent), std::string::npos) << absent;
    // NOP is public and is therefore reported before the local LOOP. LOOP keeps its first value,
    // 0F804H, so the record refused is the second one, 0F80BH.
    const std::string expected_warnings =
        "tms7dis: warning: demo.dbg: line " + std::to_string(line_of(text, "symbol\tNOP")) +
        ": NOP is not a name this assembler takes; skipped\n"
        "tms7dis: warning: demo.dbg: line " + std::to_string(line_of(text, "symbol\tLOOP", 2)) +
        ": LOOP has a second value; skipped\n";
    // Comparing the whole of stderr also proves that PORT, #SEND and FAR are dropped without a
    // warning.
    EXPECT_EQ(dis.err, expected_warnings);

    // The new source goes through a separate object and image, so demo.hex stays as the reference
    // for the comparison.
    ASSERT_EQ(run_tool(TMS7_ASM_PATH, dir, "back").exit_code, 0);
    ASSERT_EQ(run_tool(TMS7_LINK_PATH, dir, "back.r12 -o back.hex").exit_code, 0);
    EXPECT_EQ(read_file(dir / "back.hex"), read_file(dir / "demo.hex"));

    // A damaged debug file is an error naming its line (the last one read): no source.
    write_file(dir / "cut.dbg", text.substr(0, text.rfind("symbol")));
    // Nine symbols were saved and the cut falls at the start of the ninth, so the last line left
    // to read is the eighth symbol's. That is the line the error has to name.
    dis = run_tool(TMS7_DIS_PATH, dir, "--symbols=cut.dbg demo.hex -o cut.zsx");
    EXPECT_EQ(dis.exit_code, 2);
    EXPECT_NE(dis.err.find("tms7dis: error: cut.dbg:" + std::to_string(line_of(text, "symbol", 8))), std::string::npos)
        << dis.err;
    EXPECT_NE(dis.err.find("truncated"), std::string::npos) << dis.err;
    // Exit code 2 alone would not show that the output was left unwritten.
    EXPECT_FALSE(fs::exists(dir / "cut.zsx"));
}

}  // namespace
}  // namespace tms7
