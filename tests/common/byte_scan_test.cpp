// The word-at-a-time byte searches agree with a plain search, for every
// length and every place of the byte, with bytes next to it in value.
#include <gtest/gtest.h>

#include <string>

#include "common/byte_scan.h"

namespace {

TEST(ByteScan, FindAndCopyAgreeWithAPlainSearch) {
    for (std::size_t n = 0; n <= 40; ++n) {
        for (int fill : {0x00, 0x03, 0x05, 0x20, 0x7F, 0x80, 0x84, 0xFF}) {
            for (std::size_t at = 0; at <= n; ++at) {  // at == n: not present
                std::string text(n, static_cast<char>(fill));
                const std::uint8_t wanted = 0x04;
                if (at < n) text[at] = static_cast<char>(wanted);
                if (at + 3 < n) text[at + 3] = static_cast<char>(wanted);  // a later one too
                EXPECT_EQ(tms7::byte_scan::find(text.data(), n, wanted), at) << n << " " << fill << " " << at;
                std::size_t plain = text.find(static_cast<char>(wanted));
                std::string copy(n, '?');
                EXPECT_EQ(tms7::byte_scan::copy_and_find_either(copy.data(), text.data(), n, 0x09, wanted),
                          plain != std::string::npos) << n << " " << fill << " " << at;
                EXPECT_EQ(copy, text);
            }
        }
    }
}

}  // namespace
