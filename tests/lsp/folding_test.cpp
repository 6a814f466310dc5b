/*
 * Checks how assembler source is cut into foldable line ranges, either from the text alone or with
 * blocks that the assembler reported. The first and last tests share SOURCE, so their expected
 * ranges use the zero-based line numbers written beside its lines. Ranges are compared as whole
 * lists, so their order counts as well.
 */
#include "lsp/folding.h"

#include <gtest/gtest.h>

namespace tms7::lsp {
namespace {

using K = FoldingKind;

const char* const SOURCE =
    "* A module with a macro\n"        // 0
    "* and conditionals.\n"            // 1
    "        NAME    PROG\n"           // 2
    "        MACRO   #M\n"             // 3
    "        IF      '\\0'=''\n"       // 4
    "        NOP\n"                    // 5
    "        ELSE\n"                   // 6
    "        IF      \\0\n"            // 7
    "        BYTE    \\0\n"            // 8
    "        ENDIF\n"                  // 9
    "        ENDIF\n"                  // 10
    "        ENDMAC\n"                 // 11
    "        IF      1\n"              // 12
    "        NOP\n"                    // 13
    "        ENDIF\n"                  // 14
    "* one comment line\n"             // 15
    "        END\n";                   // 16

TEST(Folding, MacrosNestedConditionalsModulesAndComments) {
    std::vector<FoldingRange> expected = {
        {0, 1, K::comment}, {2, 15, K::region},  {3, 10, K::region}, {4, 5, K::region},
        {6, 9, K::region},  {7, 8, K::region},   {12, 13, K::region},
    };
    EXPECT_EQ(folding_ranges(SOURCE), expected);
}

TEST(Folding, UnclosedBlocksFoldToTheEnd) {
    std::vector<FoldingRange> expected = {{0, 3, K::region}, {1, 3, K::region}};
    EXPECT_EQ(folding_ranges("        MACRO   #M\n        IF      1\n        NOP\n        NOP"), expected);
    EXPECT_TRUE(folding_ranges("        ENDIF\n        ELSE\n        ENDMAC\n").empty());
    EXPECT_TRUE(folding_ranges("").empty());
}

// Blocks from the assembler replace the text's; ELSE lines still split a
// conditional block, comment runs still come from the text.
TEST(Folding, BlocksFromTheAssemblerArePreferred) {
    // Block lines count from 1, ranges from 0: macro 4-12 becomes 3-10. The inner IF is not listed
    // here, so it gets no range.
    std::vector<FactBlock> blocks = {
        {FactBlock::Kind::macro, 0, 4, 12, {}},
        {FactBlock::Kind::conditional, 0, 5, 11, {}},
        {FactBlock::Kind::conditional, 1, 1, 9, {}},  // another file's
    };
    std::vector<FoldingRange> expected = {{0, 1, K::comment}, {3, 10, K::region}, {4, 5, K::region}, {6, 9, K::region}};
    EXPECT_EQ(folding_ranges(SOURCE, blocks, 0), expected);
    // File 7 has no blocks, so the text decides.
    EXPECT_EQ(folding_ranges(SOURCE, blocks, 7), folding_ranges(SOURCE));
}

}  // namespace
}  // namespace tms7::lsp
