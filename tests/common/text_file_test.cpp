#include "common/text_file.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace {
TEST(TextFile, Smoke) {
    quorl::test::TempDir dir;
    ASSERT_TRUE(quorl::WriteFileAtomically(dir.Child(L"a.json"), L"{}"));
    std::wstring text;
    ASSERT_TRUE(quorl::ReadTextFile(dir.Child(L"a.json"), text));
    EXPECT_EQ(text, L"{}");
}
}  // namespace
