// The user-mode Quorl.Index as a person starts it, without arguments: it serves the pipe named
// after its user, a second start ends at once, and it ends by itself once its last client has been
// gone for 15 seconds. Under Wine it indexes the profile folder of the test's own prefix.

#include "tests/index/host/host_program.h"

#include "common/unique_handle.h"
#include "common/user_identity.h"
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace quorl::index::test {
namespace {

// The idle end comes at the first tick after 15 s; the margin covers the ticks and a slow machine.
constexpr uint64_t kIdleEndBoundMs = 15000 + 8000;
constexpr DWORD kExitBoundMs = 20000;

TEST(UserHostTest, ItEndsOnceItsLastClientHasBeenGoneAWhile) {
    const std::wstring program = HostProgramPath();
    std::wstring command = QuoteArgument(program);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0,
                                 nullptr, nullptr, &startup, &info));
    const common::UniqueKernelHandle thread(info.hThread);
    const common::UniqueKernelHandle process(info.hProcess);
    // Ends the host should the test stop half-way.
    struct EndOnLeave {
        HANDLE process;
        ~EndOnLeave() {
            if (::WaitForSingleObject(process, 0) == WAIT_OBJECT_0) return;
            ::TerminateProcess(process, 0xDEADDEAD);
            ::WaitForSingleObject(process, kExitBoundMs);
        }
    } endOnLeave{process.Get()};

    const std::wstring pipe =
        L"\\\\.\\pipe\\QuorlIndex.User." + UserSidString(::GetCurrentProcess());
    {
        IndexTestClient client;
        const auto status = ConnectGreeted(client, pipe);
        ASSERT_TRUE(status);
        EXPECT_EQ(status->level, 1u);
        ReplyFrame volumes;
        ASSERT_EQ(client.Exchange(kOpVolumes, {}, volumes, kHostBoundMs), ReadResult::Frame);
        const auto list = DecodeVolumesReply(volumes.payload);
        ASSERT_TRUE(list);
        EXPECT_EQ(list->machineScope, 0u);

        // A second start finds the first running and ends at once, leaving it to serve.
        const quorl::test::ChildResult second =
            quorl::test::RunChildProcess(QuoteArgument(program), kExitBoundMs);
        ASSERT_TRUE(second.started);
        EXPECT_FALSE(second.timed_out);
        EXPECT_EQ(second.exit_code, 0u);
        ReplyFrame again;
        ASSERT_EQ(client.Exchange(kOpStatus, {}, again, kHostBoundMs), ReadResult::Frame);
    }
    // While a client is connected the host never ends; once it has left the host counts down.
    ASSERT_EQ(::WaitForSingleObject(process.Get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    const uint64_t left = ::GetTickCount64();
    ASSERT_EQ(::WaitForSingleObject(process.Get(), static_cast<DWORD>(kIdleEndBoundMs)),
              static_cast<DWORD>(WAIT_OBJECT_0));
    const uint64_t gone = ::GetTickCount64() - left;
    DWORD code = 1;
    ASSERT_TRUE(::GetExitCodeProcess(process.Get(), &code));
    EXPECT_EQ(code, 0u);
    // Not before the 15 s have passed.
    EXPECT_GE(gone, 14000u) << gone;
}

}  // namespace
}  // namespace quorl::index::test
