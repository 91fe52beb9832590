/*
 * Checks that content is judged text or binary, first on bytes in memory through LooksLikeText,
 * then on files in a temporary directory through IsTextFile, where the size of the sample matters
 * too.
 */
#include "ui/viewers/text_file.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/support/temp_dir.h"

namespace {

TEST(TextFileTest, JudgesTheFirstBytes) {
    using namespace std::string_view_literals;
    // The table holds string_views, so this string needs a name that outlives the loop; a
    // temporary would leave the view dangling.
    const std::string one_control_in_many = "\x01" + std::string(40, 'a');
    struct Case {
        const char* name;
        std::string_view bytes;
        bool text;
    };
    // The sv suffix counts embedded NULs in the length; a plain C string would end at the first
    // one.
    const Case cases[] = {
        {"empty", ""sv, true},
        {"plain lines", "one\r\ntwo\tthree\n"sv, true},
        {"UTF-8", "gr\xC3\xBC\xC3\x9F dich\n"sv, true},
        {"UTF-16 with its mark", "\xFF\xFEh\0i\0"sv, true},
        {"a NUL byte", "abc\0def"sv, false},
        {"many control bytes", "\x01\x02\x03\x04" "abcdef"sv, false},
        {"one control byte in many", one_control_in_many, true},
        {"escape sequences", "\x1b[31mred\x1b[0m\n"sv, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quorl::text::LooksLikeText(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()),
                  c.text);
    }
}

TEST(TextFileTest, ReadsOnlyTheFirst8192Bytes) {
    quorl::test::TempDir dir;
    // Binary data after the sample does not count.
    std::string late_binary(8192, 'a');
    late_binary += std::string(100, '\0');
    ASSERT_TRUE(quorl::test::WriteBytes(dir.Child(L"late.txt"), late_binary));
    EXPECT_TRUE(quorl::text::IsTextFile(dir.Child(L"late.txt")));
    // Here the NUL is byte 8192, the last one sampled; in the file above the first NUL is byte
    // 8193.
    std::string early_binary(8191, 'a');
    early_binary += '\0';
    ASSERT_TRUE(quorl::test::WriteBytes(dir.Child(L"early.bin"), early_binary));
    EXPECT_FALSE(quorl::text::IsTextFile(dir.Child(L"early.bin")));
    EXPECT_FALSE(quorl::text::IsTextFile(dir.Child(L"missing.txt")));
}

}  // namespace
