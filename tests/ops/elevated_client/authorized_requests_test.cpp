/*
 * Checks the rules that the transfer and delete request builders apply before any elevated helper
 * runs. Table rows feed bad paths, counts, names and sizes to the builders and compare the HRESULT
 * and message that come back. The session given to them counts launches and refuses them, so a
 * zero count proves that the decision came first. Separate cases cover a cancel flag that is
 * already set, a host program with another name, and the conversion of the thread's last error.
 */
#include "ops/elevated_client/authorized_requests.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

namespace quorl::ops {
namespace {

// A session whose launch must never be reached: every case here is decided before a helper runs.
struct RefusingSession {
    int launches = 0;
    // The callback holds this object's address, so the struct has to stay where it was built: in a
    // copy, the session would still count into the original.
    ElevatedSession session{[this](SHELLEXECUTEINFOW*) {
        ++launches;
        ::SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }};
};

// The index at the end keeps the paths distinct. With 40 sources of 16000 units, each path has 3 +
// 16000 + 1 or 2 units, in total 640190 units or 1280380 bytes, which is over the 1048576 bytes of
// 1 MiB while the count stays far below 4096.
std::vector<std::wstring> ManySources(size_t count, size_t units) {
    std::vector<std::wstring> sources;
    for (size_t i = 0; i < count; ++i) sources.push_back(L"C:\\" + std::wstring(units, L'a') + std::to_wstring(i));
    return sources;
}

TEST(AuthorizedRequestsTest, TransferRequestsAreCheckedBeforeAnythingStarts) {
    struct Case {
        const char* name;
        std::vector<std::wstring> sources;
        std::wstring destination;
        bool is_move;
        std::wstring explicit_name;
        HRESULT hr;
        const wchar_t* message;
    };
    // An empty source list is answered with the destination text too, although the destination in
    // that row is valid.
    const wchar_t* kDestination = L"The destination is not a supported absolute filesystem path.";
    const wchar_t* kSource = L"A source is not a supported absolute filesystem path.";
    const wchar_t* kLeaf = L"An explicit move destination must be one safe leaf name for one source.";
    const Case cases[] = {
        {"no sources", {}, L"D:\\b", false, L"", E_INVALIDARG, kDestination},
        {"relative destination", {L"C:\\a.txt"}, L"b", false, L"", E_INVALIDARG, kDestination},
        {"destination on the pipe share", {L"C:\\a.txt"}, L"\\\\server\\PIPE", false, L"", E_INVALIDARG,
         kDestination},
        {"4097 sources", ManySources(4097, 1), L"D:\\b", false, L"", HRESULT_FROM_WIN32(ERROR_BUFFER_OVERFLOW),
         L"An authorized transfer supports at most 4096 selected items per request."},
        {"a source with ..", {L"C:\\a.txt", L"C:\\x\\..\\y"}, L"D:\\b", false, L"", E_INVALIDARG, kSource},
        {"a source named CON.txt", {L"C:\\CON.txt"}, L"D:\\b", false, L"", E_INVALIDARG, kSource},
        {"name on a copy", {L"C:\\a.txt"}, L"D:\\b", false, L"c.txt", E_INVALIDARG, kLeaf},
        {"name for two sources", {L"C:\\a.txt", L"C:\\b.txt"}, L"D:\\b", true, L"c.txt", E_INVALIDARG, kLeaf},
        {"name with a folder", {L"C:\\a.txt"}, L"D:\\b", true, L"x\\c.txt", E_INVALIDARG, kLeaf},
        {"over 1 MiB", ManySources(40, 16000), L"D:\\b", false, L"", HRESULT_FROM_WIN32(ERROR_BUFFER_OVERFLOW),
         L"The selected paths exceed the authorized transfer request limit of 1 MiB."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new session for each row starts the launch count at zero, so a launch is blamed on the
        // row that caused it.
        RefusingSession refusing;
        std::atomic<bool> cancel{false};
        const ShellTransferResult result = BuildAuthorizedTransferRequest(
            refusing.session, c.sources, c.destination, c.is_move, nullptr, cancel, 0, {}, c.explicit_name);
        EXPECT_EQ(result.hr, c.hr);
        EXPECT_EQ(result.message, c.message);
        EXPECT_FALSE(result.cancelled);
        EXPECT_FALSE(result.changed);
        EXPECT_EQ(refusing.launches, 0);
    }
}

TEST(AuthorizedRequestsTest, DeleteRequestsAreCheckedBeforeAnythingStarts) {
    struct Case {
        const char* name;
        std::vector<std::wstring> paths;
        HRESULT hr;
        const wchar_t* message;
    };
    // Both ends of the count range share this text and E_INVALIDARG, whereas a transfer answers
    // 4097 sources with ERROR_BUFFER_OVERFLOW.
    const wchar_t* kCount = L"An authorized deletion requires 1 to 4096 selected items.";
    const Case cases[] = {
        {"none", {}, E_INVALIDARG, kCount},
        {"4097", ManySources(4097, 1), E_INVALIDARG, kCount},
        {"relative", {L"C:\\a.txt", L"b.txt"}, E_INVALIDARG, L"A source is not a supported absolute filesystem path."},
        {"over 1 MiB", ManySources(40, 16000), HRESULT_FROM_WIN32(ERROR_BUFFER_OVERFLOW),
         L"The selected paths exceed the authorized request limit of 1 MiB."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefusingSession refusing;
        std::atomic<bool> cancel{false};
        const ShellTransferResult result =
            BuildAuthorizedDeleteRequest(refusing.session, c.paths, true, nullptr, cancel, {});
        EXPECT_EQ(result.hr, c.hr);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(refusing.launches, 0);
    }
}

TEST(AuthorizedRequestsTest, ASetCancelFlagEndsTheRequestAtOnce) {
    RefusingSession refusing;
    // The paths below are valid, so the flag is the one reason left for the request to end.
    std::atomic<bool> cancel{true};
    const ShellTransferResult transfer =
        BuildAuthorizedTransferRequest(refusing.session, {L"C:\\a.txt"}, L"D:\\b", false, nullptr, cancel, 0, {}, L"");
    EXPECT_EQ(transfer.hr, HRESULT_FROM_WIN32(ERROR_CANCELLED));
    EXPECT_TRUE(transfer.cancelled);
    EXPECT_FALSE(transfer.changed);
    const ShellTransferResult removal =
        BuildAuthorizedDeleteRequest(refusing.session, {L"C:\\a.txt"}, false, nullptr, cancel, {});
    EXPECT_EQ(removal.hr, HRESULT_FROM_WIN32(ERROR_CANCELLED));
    EXPECT_TRUE(removal.cancelled);
    EXPECT_EQ(refusing.launches, 0);
}

// This test program is not quorl.exe, so no helper beside it may be started on its behalf.
TEST(AuthorizedRequestsTest, AProgramNotNamedQuorlNeverLaunchesTheHelper) {
    RefusingSession refusing;
    std::atomic<bool> cancel{false};
    std::vector<bool> notices;
    ElevatedTransferCallbacks callbacks;
    callbacks.on_elevation = [&](bool shown) { notices.push_back(shown); };
    const ShellTransferResult result = BuildAuthorizedTransferRequest(
        refusing.session, {L"C:\\a.txt"}, L"D:\\b", false, nullptr, cancel, 0, callbacks, L"");
    // A refused launch would give the same code, since ERROR_ACCESS_DENIED maps to E_ACCESSDENIED.
    // The empty notices and the zero launch count are what show that the request stopped earlier.
    EXPECT_EQ(result.hr, E_ACCESSDENIED);
    EXPECT_FALSE(result.cancelled);
    EXPECT_FALSE(result.changed);
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(refusing.launches, 0);
}

TEST(AuthorizedRequestsTest, LastErrorBecomesAnHresult) {
    struct Case {
        DWORD error;
        HRESULT hr;
    };
    // Error 0 must not pass through, because HRESULT_FROM_WIN32(0) is S_OK and a failure would
    // read as success. A value that is already a failure HRESULT stays as it is.
    const Case cases[] = {
        {0, HRESULT_FROM_WIN32(ERROR_GEN_FAILURE)},
        {ERROR_CANCELLED, HRESULT_FROM_WIN32(ERROR_CANCELLED)},
        {static_cast<DWORD>(E_ACCESSDENIED), E_ACCESSDENIED},
    };
    for (const Case& c : cases) {
        ::SetLastError(c.error);
        // Nothing may run between setting the error and this call, as other system calls can
        // overwrite the thread's last error.
        EXPECT_EQ(HResultFromLastError(), c.hr) << c.error;
    }
}

}  // namespace
}  // namespace quorl::ops
