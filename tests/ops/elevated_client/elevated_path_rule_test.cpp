/*
 * Pins down which paths and explicit leaf names the elevated client accepts, using tables of
 * inputs with their expected verdicts. Both functions are called directly on strings, and separate
 * checks probe the length limits on either side of the boundary.
 */
#include "ops/elevated_client/elevated_path_rule.h"

#include <gtest/gtest.h>

#include <string>

namespace quorl::ops {
namespace {

TEST(ElevatedPathRuleTest, AcceptsOnlyPlainAbsolutePaths) {
    struct Case {
        const wchar_t* path;
        bool accepted;
    };
    // Near misses mark the edges of the rules. PIPE is refused as the share right after the
    // server, also as "pipe.x", but accepted deeper down. Device names count by the part before
    // the first dot in either case, so "Nul.tar.gz" fails while "COM10" and "CONSOLE.txt" pass.
    const Case cases[] = {
        {L"C:\\", true},
        {L"C:\\Users\\me\\report.txt", true},
        {L"d:\\out\\", true},
        {L"\\\\server\\share", true},
        {L"\\\\server\\share\\folder\\", true},
        {L"\\\\?\\C:\\Program Files\\a.txt", true},
        {L"\\\\?\\UNC\\server\\share\\folder", true},
        {L"\\\\server\\share\\PIPE", true},
        {L"C:\\a\\PIPE\\b", true},
        {L"C:\\a\\COM10", true},
        {L"C:\\a\\CONSOLE.txt", true},
        {L"", false},
        {L"C:", false},
        {L"C:a.txt", false},
        {L"a.txt", false},
        {L"\\a\\b", false},
        {L"\\\\server", false},
        {L"\\\\server\\", false},
        {L"\\\\.\\pipe\\x", false},
        {L"\\\\?\\UNC\\server", false},
        {L"\\\\server\\PIPE\\x", false},
        {L"\\\\server\\pipe.x\\y", false},
        {L"\\\\?\\UNC\\server\\PIPE", false},
        {L"C:\\a\\\\b", false},
        {L"C:\\a\\.\\b", false},
        {L"C:\\a\\..\\b", false},
        {L"C:\\a\\..", false},
        {L"C:\\a.\\b", false},
        {L"C:\\a \\b", false},
        {L"C:\\CON.txt", false},
        {L"C:\\a\\con", false},
        {L"C:\\a\\Nul.tar.gz", false},
        {L"C:\\a\\lpt1", false},
        {L"C:\\a\\COM9.log", false},
        {L"C:\\a\\b:c", false},
        {L"C:\\a\\b/c", false},
        {L"C:\\a\\b*", false},
        {L"C:\\a\\b?", false},
        {L"C:\\a\\\"b\"", false},
        {L"C:\\a\\b\tc", false},
        {L"1:\\a", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsSupportedAbsolutePath(c.path), c.accepted) << "path: " << testing::PrintToString(std::wstring(c.path));
    }
}

TEST(ElevatedPathRuleTest, LengthLimitIsOnTheWholePath) {
    // Components stay at 100 characters so that only the total length can decide. The loop adds
    // 101 at a time and stops at 32,727; the resize then adds 33 to reach 32,760.
    std::wstring longest = L"C:\\";
    while (longest.size() + 101 <= 32760) longest += std::wstring(100, L'a') + L"\\";
    longest.resize(32760, L'b');
    EXPECT_TRUE(IsSupportedAbsolutePath(longest));
    EXPECT_FALSE(IsSupportedAbsolutePath(longest + L"b"));
}

TEST(ElevatedPathRuleTest, ExplicitLeafNameOnlyForOneMovedSource) {
    struct Case {
        const wchar_t* name;
        bool is_move;
        size_t sources;
        bool valid;
    };
    // An empty name means none was given, so it passes even for a copy of three sources. Any other
    // name needs a move of exactly one source, and the remaining cases meet that condition to test
    // the name alone.
    const Case cases[] = {
        {L"", false, 3, true},
        {L"new.txt", true, 1, true},
        {L"new.txt", false, 1, false},
        {L"new.txt", true, 2, false},
        {L"a\\b", true, 1, false},
        {L"a/b", true, 1, false},
        {L"a:b", true, 1, false},
        {L"a<b", true, 1, false},
        {L"a|b", true, 1, false},
        {L"name.", true, 1, false},
        {L"name ", true, 1, false},
        {L"..", true, 1, false},
        {L"CON.txt", true, 1, false},
        {L"com1", true, 1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidExplicitLeafName(c.name, c.is_move, c.sources), c.valid)
            << "name: " << testing::PrintToString(std::wstring(c.name)) << " move " << c.is_move << " sources "
            << c.sources;
    }
    // The name is measured by itself, without a destination in front: 32,760 characters pass and
    // one more fails.
    EXPECT_TRUE(IsValidExplicitLeafName(std::wstring(32760, L'n'), true, 1));
    EXPECT_FALSE(IsValidExplicitLeafName(std::wstring(32761, L'n'), true, 1));
}

}  // namespace
}  // namespace quorl::ops
