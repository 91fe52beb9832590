/*
 * Pins the build id to eight digits, T, six digits, Z, a hyphen and eight hex digits, requires the
 * narrow copy to match it, and fixes the program version string.
 */
#include "core/version.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <string>

namespace {

TEST(Version, BuildIdHasTheTimestampAndHashShape) {
    const std::wstring id = quorl::kBuildId;
    ASSERT_EQ(id.size(), 25u);
    for (size_t i : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 9u, 10u, 11u, 12u, 13u, 14u}) EXPECT_TRUE(iswdigit(id[i])) << i;
    EXPECT_EQ(id[8], L'T');
    EXPECT_EQ(id[15], L'Z');
    EXPECT_EQ(id[16], L'-');
    // iswxdigit accepts a to f too, so lowercase needs its own check.
    for (size_t i = 17; i < 25; ++i) EXPECT_TRUE(iswxdigit(id[i]) && !iswlower(id[i])) << i;
    EXPECT_EQ(std::string(quorl::kBuildIdA), std::string(id.begin(), id.end()));
    EXPECT_EQ(std::string(quorl::kProgramVersionA), "1.0.56");
}

}  // namespace
