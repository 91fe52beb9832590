/*
 * These tests check which pipe clients an index host serves. The scope rule and the slot limit run
 * on plain user strings, so they need no second account. The pipe tests then check that the string
 * those rules depend on can be read from a real pipe handle, and that it comes back empty when the
 * handle is no pipe.
 */
#include "index/host/client_admission.h"

#include "common/unique_handle.h"
#include "common/user_identity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorl::index {
namespace {

struct AdmitCase {
    const char* name;
    bool machineScope;
    const wchar_t* client;
    bool admitted;
};

// An empty client string means the user could not be read. It is refused even in machine scope,
// where another user's client is admitted; a user host wants the two strings equal.
TEST(ClientAdmission, WhoIsServed) {
    const wchar_t* host = L"S-1-5-21-1-2-3-1001";
    const AdmitCase cases[] = {
        {"own user, user host", false, L"S-1-5-21-1-2-3-1001", true},
        {"other user, user host", false, L"S-1-5-21-1-2-3-1002", false},
        {"unreadable, user host", false, L"", false},
        {"other user, service", true, L"S-1-5-21-1-2-3-1002", true},
        {"unreadable, service", true, L"", false},
    };
    for (const AdmitCase& c : cases) {
        EXPECT_EQ(AdmitsPeer(c.machineScope, host, c.client), c.admitted) << c.name;
    }
}

TEST(ClientAdmission, TheServiceGivesOneUserAtMostEightSlots) {
    const std::vector<std::wstring> listed(kMaxClientsPerUser, L"S-1-5-21-1-2-3-1001");
    // The view points into the listed string, so the element has to be taken by reference; a copy
    // would be gone before the view is used.
    const auto userOf = [](const std::wstring& sid) { return std::wstring_view(sid); };
    EXPECT_FALSE(HasUserSlot(true, listed, L"S-1-5-21-1-2-3-1001", userOf));
    EXPECT_TRUE(HasUserSlot(true, listed, L"S-1-5-21-1-2-3-1002", userOf));
    // The check gets the clients already listed, without the newcomer: a full share refuses, one
    // fewer still admits.
    const std::vector<std::wstring> seven(kMaxClientsPerUser - 1, L"S-1-5-21-1-2-3-1001");
    EXPECT_TRUE(HasUserSlot(true, seven, L"S-1-5-21-1-2-3-1001", userOf));
    // A host of one user has only that user's clients; the list's own limit bounds them.
    EXPECT_TRUE(HasUserSlot(false, listed, L"S-1-5-21-1-2-3-1001", userOf));
}

// Reads the client's user through its process id and token over a real pipe, and checks that the
// peer's process ids are told on both ends.
TEST(ClientAdmission, TheClientsUserIsReadFromItsProcess) {
    const std::wstring name =
        L"\\\\.\\pipe\\QuorlTest.Admission." + std::to_wstring(::GetCurrentProcessId());
    common::UniqueFile server(::CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
        1, 4096, 4096, 0, nullptr));
    ASSERT_TRUE(server);
    // This connects without a ConnectNamedPipe call, because a new pipe instance already accepts
    // an open.
    common::UniqueFile client(::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                            OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(client);
    ULONG clientPid = 0;
    ULONG serverPid = 0;
    ASSERT_TRUE(::GetNamedPipeClientProcessId(server.Get(), &clientPid));
    ASSERT_TRUE(::GetNamedPipeServerProcessId(client.Get(), &serverPid));
    EXPECT_EQ(clientPid, ::GetCurrentProcessId());
    EXPECT_EQ(serverPid, ::GetCurrentProcessId());
    const std::wstring own = UserSidString(::GetCurrentProcess());
    // Without this check, two failed reads would compare equal as empty strings and pass.
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(PipeClientUserSid(server.Get()), own);
}

TEST(ClientAdmission, AHandleThatIsNoPipeHasNoUser) {
    common::UniqueKernelHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(event);
    EXPECT_TRUE(PipeClientUserSid(event.Get()).empty());
}

}  // namespace
}  // namespace quorl::index
