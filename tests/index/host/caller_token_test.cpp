/*
 * Checks over a real named pipe how a host captures its client's token and uses it to test folder
 * access. The fixture connects both pipe ends inside this process and passes one byte; each test
 * then hands the server end to CaptureCallerToken with a token handle that starts empty. A
 * captured token goes on to token queries or to CheckDirectoryAccess, and the thread must carry no
 * impersonation token afterwards.
 */
#include "index/host/caller_token.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/unique_handle.h"
#include "index/host/directory_access.h"

namespace quorl::index {
namespace {

using common::UniqueFile;
using common::UniqueKernelHandle;

// A pipe server and a client of this process that has written one byte, which the server has
// read: impersonation needs something read from the client first.
class CallerTokenTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time from meeting on one pipe
        // name.
        const std::wstring name =
            L"\\\\.\\pipe\\quorl-caller-token-" + std::to_wstring(GetCurrentProcessId());
        server_.Reset(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 64, 64, 0,
                                       nullptr));
        ASSERT_TRUE(server_);
        // The impersonation level lets the server open a token it can act with; at a lower level
        // it could only identify the client. The pipe instance accepts this open as soon as it is
        // created, so no ConnectNamedPipe call is needed.
        client_.Reset(CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  SECURITY_SQOS_PRESENT | SECURITY_IMPERSONATION, nullptr));
        ASSERT_TRUE(client_);
        const char byte = 1;
        DWORD moved = 0;
        ASSERT_TRUE(WriteFile(client_.Get(), &byte, 1, &moved, nullptr));
        char read = 0;
        ASSERT_TRUE(ReadFile(server_.Get(), &read, 1, &moved, nullptr));
    }

    UniqueFile server_;
    UniqueFile client_;
};

TEST_F(CallerTokenTest, AHostThatDoesNotFilterCapturesNoToken) {
    UniqueKernelHandle token;
    EXPECT_FALSE(CaptureCallerToken(server_.Get(), false, token));
    EXPECT_FALSE(token);
}

TEST_F(CallerTokenTest, AFilteringHostCapturesTheClientsTokenOnceAndRevertsAfterwards) {
    UniqueKernelHandle token;
    ASSERT_TRUE(CaptureCallerToken(server_.Get(), true, token));
    ASSERT_TRUE(token);
    HANDLE stillImpersonating = nullptr;
    // A thread without a token of its own makes this call fail with ERROR_NO_TOKEN, which tells a
    // completed revert from other failures.
    EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &stillImpersonating));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_TOKEN)) << "the thread runs as the host again";
    if (stillImpersonating != nullptr) CloseHandle(stillImpersonating);

    const HANDLE first = token.Get();
    EXPECT_TRUE(CaptureCallerToken(server_.Get(), true, token));
    EXPECT_EQ(token.Get(), first) << "a held token is kept";

    // Starts at the value the test does not expect, so the check passes only if the query wrote
    // the type.
    TOKEN_TYPE type = TokenPrimary;
    DWORD length = 0;
    ASSERT_TRUE(GetTokenInformation(token.Get(), TokenType, &type, sizeof(type), &length));
    EXPECT_EQ(type, TokenImpersonation);

    // The session of the captured token, beside the session this process runs in.
    DWORD session = 0xffffffff;
    ASSERT_TRUE(GetTokenInformation(token.Get(), TokenSessionId, &session, sizeof(session), &length));
    DWORD processSession = 0xffffffff;
    ASSERT_TRUE(ProcessIdToSessionId(GetCurrentProcessId(), &processSession));
    RecordProperty("token_session_id", std::to_string(session));
    RecordProperty("process_session_id", std::to_string(processSession));
    std::printf("TokenSessionId %lu, process session %lu\n", static_cast<unsigned long>(session),
                static_cast<unsigned long>(processSession));
    EXPECT_EQ(session, processSession);
}

TEST_F(CallerTokenTest, TheCapturedTokenListsFoldersThatExist) {
    UniqueKernelHandle token;
    ASSERT_TRUE(CaptureCallerToken(server_.Get(), true, token));
    wchar_t temp[MAX_PATH] = {};
    ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
    const std::wstring folder = std::wstring(temp) + L"quorl-access-" + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);

    EXPECT_TRUE(CheckDirectoryAccess(token.Get(), folder));
    // The literal appends two backslashes, so trailing separators must not change the answer.
    EXPECT_TRUE(CheckDirectoryAccess(token.Get(), folder + L"\\\\"));
    EXPECT_FALSE(CheckDirectoryAccess(token.Get(), folder + L"\\missing"));
    HANDLE impersonating = nullptr;
    EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &impersonating))
        << "the check reverts the thread";
    if (impersonating != nullptr) CloseHandle(impersonating);
    RemoveDirectoryW(folder.c_str());
}

}  // namespace
}  // namespace quorl::index
