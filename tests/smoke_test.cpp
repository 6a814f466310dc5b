/*
 * Checks that neighbouring keyword names strictly ascend, so a duplicate fails too.
 */
#include <gtest/gtest.h>

#include "assembler.h"
#include "keywords/keywords.h"
#include "platform/memory_platform.h"

TEST(Skeleton, KeywordTableIsSorted) {
    for (int i = 1; i < tms7::KEYWORD_COUNT; ++i) {
        // The length 6 makes a terminating null unnecessary.
        EXPECT_LT(std::string(tms7::keyword_table[i - 1].keyword_name, 6),
                  std::string(tms7::keyword_table[i].keyword_name, 6));
    }
}
