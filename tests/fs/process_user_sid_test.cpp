#include "fs/process_user_sid.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "common/unique_handle.h"

namespace {

TEST(ProcessUserSidString, GivesTheCurrentUsersSid) {
    const std::wstring sid = quorl::ProcessUserSidString(GetCurrentProcess());
    ASSERT_GE(sid.size(), 8u);
    EXPECT_EQ(sid.rfind(L"S-1-", 0), 0u);
    // The same user, asked again through a real process handle, gives the same text.
    quorl::common::UniqueKernelHandle self(
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, GetCurrentProcessId()));
    ASSERT_TRUE(self);
    EXPECT_EQ(quorl::ProcessUserSidString(self.Get()), sid);
}

TEST(ProcessUserSidString, IsEmptyWhenTheTokenCannotBeOpened) {
    EXPECT_EQ(quorl::ProcessUserSidString(nullptr), std::wstring());
}

}  // namespace
