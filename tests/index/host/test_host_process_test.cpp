#include "tests/index/host/test_host_process.h"

#include "common/user_identity.h"
#include "tests/index/host/index_test_client.h"
#include "tests/index/host/index_test_frames.h"
#include "tests/index/host/index_test_replies.h"
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <shellapi.h>

#include <memory>
#include <string>

namespace quorl::index::test {
namespace {

// Far longer than a passing test waits.
constexpr uint64_t kHostWaitMs = 20000;

std::wstring StandIn() { return quorl::test::SiblingProgram(L"quorl_index_host_standin.exe"); }

// CommandLineToArgvW returns one block holding the array and its strings, and it has to be
// released with LocalFree.
struct LocalFreeArgs {
    void operator()(wchar_t** args) const { LocalFree(args); }
};

TEST(TestHostProcess, AQuotedArgumentIsReadBackAsItWas) {
    const wchar_t* const arguments[] = {L"abc", L"with space", L"C:\\dir\\", L"a\"b",
                                        L"a\\\"b", L"\\\\server\\share\\", L""};
    for (const wchar_t* argument : arguments) {
        // The parser reads the first word by rules of its own, so the argument under test goes
        // second.
        const std::wstring line = L"program " + QuoteArgument(argument);
        int count = 0;
        const std::unique_ptr<wchar_t*, LocalFreeArgs> split(
            ::CommandLineToArgvW(line.c_str(), &count));
        ASSERT_TRUE(split);
        ASSERT_EQ(count, 2) << line;
        EXPECT_EQ(std::wstring(split.get()[1]), argument) << line;
    }
}

TEST(TestHostProcess, TestIdsDifferAndKeepToTheIdsCharacters) {
    const std::wstring first = UniqueTestHostId(L"stress");
    const std::wstring second = UniqueTestHostId(L"stress");
    EXPECT_NE(first, second);
    for (const std::wstring& id : {first, second}) {
        EXPECT_LE(id.size(), 64u);
        EXPECT_EQ(id.find_first_not_of(L"abcdefghijklmnopqrstuvwxyz0123456789-"),
                  std::wstring::npos)
            << id;
    }
}

TEST(TestHostProcess, AStartedHostGreetsAndStopsOnTheShutdownRequest) {
    TestHostProcess host;
    ASSERT_TRUE(host.Start(StandIn(), UniqueTestHostId(L"greet")));
    {
        // The client lives only in this block, so its connection is closed before Shutdown opens
        // another.
        IndexTestClient client;
        ASSERT_EQ(client.Connect(host.PipeName(), kHostWaitMs), ConnectResult::Connected);
        // The server check reads the user of this process: the host's, not the client's own.
        ULONG server = 0;
        ASSERT_TRUE(::GetNamedPipeServerProcessId(client.Pipe(), &server));
        EXPECT_EQ(server, ::GetProcessId(host.Process()));
        EXPECT_EQ(PipeServerUserSid(client.Pipe()), UserSidString(::GetCurrentProcess()));
        ReplyFrame greeting;
        // The test sends no request of its own before this wait: the status frame is the host's
        // greeting.
        ASSERT_EQ(client.WaitFor(kOpStatus + kReplyOffset, 0, greeting, kHostWaitMs),
                  ReadResult::Frame);
        const auto status = DecodeStatusReply(greeting.payload);
        ASSERT_TRUE(status);
        EXPECT_EQ(status->statusText, L"stand-in");
    }
    EXPECT_EQ(host.Shutdown(kHostWaitMs), std::optional<DWORD>(0));
}

TEST(TestHostProcess, AHostTheTestLeftRunningIsEnded) {
    HANDLE copy = nullptr;
    {
        TestHostProcess host;
        ASSERT_TRUE(host.Start(StandIn(), UniqueTestHostId(L"left")));
        // The destructor gives up the object's own handle, so a second one is needed to read the
        // exit code afterwards.
        ASSERT_TRUE(::DuplicateHandle(::GetCurrentProcess(), host.Process(), ::GetCurrentProcess(),
                                      &copy, SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION,
                                      FALSE, 0));
        // A wait of zero shows that the host is still running, so the destructor really has
        // something to end.
        EXPECT_FALSE(host.WaitForExit(0));
    }
    common::UniqueKernelHandle process(copy);
    ASSERT_EQ(::WaitForSingleObject(process.Get(), static_cast<DWORD>(kHostWaitMs)), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(::GetExitCodeProcess(process.Get(), &code));
    // The code the destructor passes to TerminateProcess, which tells a forced end from a normal
    // exit.
    EXPECT_EQ(code, 0xDEADDEADu);
}

TEST(TestHostProcess, AMissingProgramDoesNotStart) {
    TestHostProcess host;
    EXPECT_FALSE(host.Start(quorl::test::SiblingProgram(L"no-such-host.exe"), L"none"));
    // With no process held, both calls return nothing at once, and Shutdown does not try to
    // connect.
    EXPECT_FALSE(host.WaitForExit(0));
    EXPECT_FALSE(host.Shutdown(0));
}

}  // namespace
}  // namespace quorl::index::test
