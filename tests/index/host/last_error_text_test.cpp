/*
 * Checks that FormatLastErrorText joins a label, the thread's last error code and the system's
 * text for it, and leaves that code set for the caller.
 */
#include "index/host/last_error_text.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cwctype>
#include <string>

namespace quorl::index {
namespace {

TEST(FormatLastErrorText, AttachesTheCodeAndTheSystemsMessage) {
    SetLastError(ERROR_ACCESS_DENIED);
    const std::wstring text = FormatLastErrorText(L"保存索引配置失败");
    // Read before the other checks, because later calls may overwrite the thread's last error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << "the error stays for the caller";
    const std::wstring head = L"保存索引配置失败（5）：";
    ASSERT_GT(text.size(), head.size()) << "the system has a message for access denied";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_FALSE(std::iswspace(text.back())) << "the message's line break is trimmed";
}

TEST(FormatLastErrorText, ACodeWithoutAMessageGivesTheCodeAlone) {
    // The customer bit: no system message table holds such a code.
    const DWORD own_code = 0x20001234;
    // 0x20001234 is 536870912 + 4660 = 536875572, the decimal the text must show.
    SetLastError(own_code);
    EXPECT_EQ(FormatLastErrorText(L"失败"), L"失败（536875572）");
    EXPECT_EQ(GetLastError(), own_code);
}

}  // namespace
}  // namespace quorl::index
