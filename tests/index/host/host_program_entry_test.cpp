// Quorl.Index's command line and its test hosts as whole processes: the exit codes of what it
// refuses, one host per test id, the shutdown request with the search trace on, and test hosts
// over trees the test makes: their names, their pinyin, and a live query across changes.

#include "tests/index/host/host_program.h"

#include "common/unique_handle.h"
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace quorl::index::test {
namespace {

// A program that exits at once still takes a Wine process start.
constexpr DWORD kExitBoundMs = 20000;

quorl::test::ChildResult RunHostProgram(const std::wstring& arguments) {
    return quorl::test::RunChildProcess(QuoteArgument(HostProgramPath()) + L" " + arguments,
                                        kExitBoundMs);
}

struct ExitCase {
    const char* name;
    std::wstring arguments;
    DWORD exitCode;
};

TEST(HostEntryTest, WhatTheCommandLineRefusesEndsAtOnceWithItsCode) {
    const ExitCase cases[] = {
        {"a test id with a dot", L"--test-host a.b", 87},
        {"a test id of 65 units", L"--test-host " + std::wstring(65, L'x'), 87},
        {"the service", L"--service", 50},
        {"the network agent", L"--network-agent", 50},
        {"the content agent", L"--content-agent a", 50},
    };
    for (const ExitCase& row : cases) {
        SCOPED_TRACE(row.name);
        const quorl::test::ChildResult result = RunHostProgram(row.arguments);
        ASSERT_TRUE(result.started) << result.start_error;
        EXPECT_FALSE(result.timed_out);
        EXPECT_EQ(result.exit_code, row.exitCode);
    }
}

TEST(HostEntryTest, ASecondHostOfTheSameIdEndsAtOnceAndLeavesTheFirstServing) {
    TestHostProcess first;
    ASSERT_TRUE(first.Start(HostProgramPath(), UniqueTestHostId(L"twice")));
    IndexTestClient client;
    ASSERT_TRUE(ConnectGreeted(client, first.PipeName()));
    const quorl::test::ChildResult second = RunHostProgram(L"--test-host " + first.Id());
    ASSERT_TRUE(second.started);
    EXPECT_FALSE(second.timed_out);
    EXPECT_EQ(second.exit_code, 0u);
    ReplyFrame status;
    EXPECT_EQ(client.Exchange(kOpStatus, {}, status, kHostBoundMs), ReadResult::Frame);
    client.Close();
    EXPECT_EQ(first.Shutdown(kHostBoundMs), std::optional<DWORD>(0));
}

std::wstring TempFolder() {
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, buffer);
    std::wstring folder(buffer, length);
    if (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    return folder;
}

// A folder of the test's own below the temporary folder, removed with all it holds at the end.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::wstring& stem)
        : path_(TempFolder() + L"\\" + UniqueTestHostId(stem)) {
        ::CreateDirectoryW(path_.c_str(), nullptr);
    }
    ~ScratchFolder() { Remove(path_); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::wstring& Path() const { return path_; }

private:
    static void Remove(const std::wstring& folder) {
        WIN32_FIND_DATAW found{};
        const HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                if (name == L"." || name == L"..") continue;
                const std::wstring child = folder + L"\\" + name;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    Remove(child);
                } else {
                    ::DeleteFileW(child.c_str());
                }
            } while (::FindNextFileW(find, &found));
            ::FindClose(find);
        }
        ::RemoveDirectoryW(folder.c_str());
    }
    std::wstring path_;
};

bool MakeFile(const std::wstring& path) {
    const common::UniqueFile file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr,
                                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.IsValid();
}

std::string FileText(const std::wstring& path) {
    const common::UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                nullptr, OPEN_EXISTING, 0, nullptr));
    std::string text;
    if (!file.IsValid()) return text;
    char buffer[4096];
    DWORD read = 0;
    while (::ReadFile(file.Get(), buffer, sizeof buffer, &read, nullptr) && read > 0) {
        text.append(buffer, read);
    }
    return text;
}

TEST(HostEntryTest, TheShutdownRequestEndsATestHostAndIsTraced) {
    ScratchFolder scratch(L"trace");
    const std::wstring trace = scratch.Path() + L"\\search-trace.txt";
    TestHostProcess host;
    // The child inherits the variable; this process reads no trace of its own.
    ASSERT_TRUE(::SetEnvironmentVariableW(L"QUORL_SEARCH_TRACE", trace.c_str()));
    const bool started = host.Start(HostProgramPath(), UniqueTestHostId(L"shutdown"));
    ::SetEnvironmentVariableW(L"QUORL_SEARCH_TRACE", nullptr);
    ASSERT_TRUE(started);
    IndexTestClient client;
    ASSERT_TRUE(ConnectGreeted(client, host.PipeName()));
    ASSERT_TRUE(client.Send(kOpShutdown, client.NextRequestId(), {}, kHostBoundMs));
    EXPECT_TRUE(ClosedWithoutReply(client));
    EXPECT_EQ(host.WaitForExit(kHostBoundMs), std::optional<DWORD>(0));
    const std::string lines = FileText(trace);
    EXPECT_NE(lines.find("filename_shutdown_requested"), std::string::npos) << lines;
}

TEST(HostEntryTest, ATestHostOverATreeFindsItsNamesAndTheirPinyin) {
    ScratchFolder tree(L"tree");
    ScratchFolder index(L"index");
    ASSERT_TRUE(::CreateDirectoryW((tree.Path() + L"\\docs").c_str(), nullptr));
    ASSERT_TRUE(MakeFile(tree.Path() + L"\\docs\\alpha-notes.txt"));
    ASSERT_TRUE(MakeFile(tree.Path() + L"\\docs\\\x4e2d\x56fd\x5730\x56fe.txt"));  // 中国地图
    ASSERT_TRUE(MakeFile(tree.Path() + L"\\beta.log"));
    TestHostProcess host;
    ASSERT_TRUE(
        host.Start(HostProgramPath(), UniqueTestHostId(L"tree"), {tree.Path(), index.Path()}));
    IndexTestClient client;
    auto status = ConnectGreeted(client, host.PipeName());
    ASSERT_TRUE(status);
    // The host pushes its status as the walk and the pinyin index are done.
    while (!(status->ready && status->pinyinReady)) {
        ReplyFrame pushed;
        ASSERT_EQ(client.WaitFor(101, 0, pushed, kHostBoundMs), ReadResult::Frame)
            << "still not ready: " << status->statusText;
        status = DecodeStatusReply(pushed.payload);
        ASSERT_TRUE(status);
    }
    struct TreeQuery {
        const wchar_t* text;
        const wchar_t* name;  // nullptr: no hit
    };
    const TreeQuery queries[] = {
        {L"alpha", L"alpha-notes.txt"},
        {L"\x4e2d\x56fd", L"\x4e2d\x56fd\x5730\x56fe.txt"},
        {L"zhongguo", L"\x4e2d\x56fd\x5730\x56fe.txt"},
        {L"zgdt", L"\x4e2d\x56fd\x5730\x56fe.txt"},
        {L"nopinyin: zhongguo", nullptr},
    };
    for (const TreeQuery& row : queries) {
        SCOPED_TRACE(std::wstring(row.text));
        const auto results = AskQuery(client, AllHitsOf(row.text));
        ASSERT_TRUE(results);
        if (!row.name) {
            EXPECT_EQ(results->total, 0u);
            continue;
        }
        ASSERT_EQ(results->hits.size(), 1u);
        EXPECT_EQ(results->hits[0].name, row.name);
        EXPECT_EQ(results->hits[0].path, tree.Path() + L"\\docs\\" + row.name);
    }
    client.Close();
    EXPECT_EQ(host.Shutdown(kHostBoundMs), std::optional<DWORD>(0));
}

// The next status the host pushes with a change stamp past `stamp`; nothing when none comes.
std::optional<StatusReply> NextChange(IndexTestClient& client, uint64_t stamp) {
    for (;;) {
        ReplyFrame pushed;
        if (client.WaitFor(101, 0, pushed, kHostBoundMs) != ReadResult::Frame) return std::nullopt;
        auto status = DecodeStatusReply(pushed.payload);
        if (!status || status->changeStamp > stamp) return status;
    }
}

TEST(HostEntryTest, ALiveQueryIsAnsweredAgainOnlyWhenItsHitsChange) {
    ScratchFolder tree(L"live");
    ScratchFolder index(L"live-index");
    ASSERT_TRUE(MakeFile(tree.Path() + L"\\alpha-one.txt"));
    TestHostProcess host;
    ASSERT_TRUE(
        host.Start(HostProgramPath(), UniqueTestHostId(L"live"), {tree.Path(), index.Path()}));
    IndexTestClient client;
    auto status = ConnectGreeted(client, host.PipeName());
    ASSERT_TRUE(status);
    // Until the first index is built the host answers with no hits; the pinyin side index comes
    // with it.
    while (!(status->ready && status->pinyinReady)) {
        status = NextChange(client, 0);
        ASSERT_TRUE(status);
    }
    QueryFields live = AllHitsOf(L"alpha");
    live.flags |= 8;
    live.resultSetId = 3;
    const uint32_t liveId = client.NextRequestId();
    ASSERT_TRUE(client.Send(kOpQuery, liveId, QueryPayload(live), kHostBoundMs));
    ReplyFrame reply;
    ASSERT_EQ(client.WaitFor(102, liveId, reply, kHostBoundMs), ReadResult::Frame);
    auto results = DecodeResultsReply(reply.payload);
    ASSERT_TRUE(results);
    EXPECT_EQ(results->total, 1u);

    // A file that does not match changes the index but not the live set's hits.
    const uint64_t before = status->changeStamp;
    ASSERT_TRUE(MakeFile(tree.Path() + L"\\gamma.txt"));
    status = NextChange(client, before);
    ASSERT_TRUE(status) << "the host saw no change";
    // The live set's re-run was queued with that status, before the query asked now.
    QueryFields other = AllHitsOf(L"gamma");
    other.resultSetId = 4;
    std::vector<ReplyFrame> between;
    const uint32_t otherId = client.NextRequestId();
    ASSERT_TRUE(client.Send(kOpQuery, otherId, QueryPayload(other), kHostBoundMs));
    ASSERT_EQ(ReadUpTo(client, 102, otherId, between), ReadResult::Frame);
    for (const ReplyFrame& frame : between) EXPECT_NE(frame.op, 102u) << frame.requestId;

    // A file that matches is sent again under the live request's id.
    ASSERT_TRUE(MakeFile(tree.Path() + L"\\alpha-two.txt"));
    ASSERT_EQ(client.WaitFor(102, liveId, reply, kHostBoundMs), ReadResult::Frame);
    results = DecodeResultsReply(reply.payload);
    ASSERT_TRUE(results);
    EXPECT_EQ(results->total, 2u);
    client.Close();
    EXPECT_EQ(host.Shutdown(kHostBoundMs), std::optional<DWORD>(0));
}

}  // namespace
}  // namespace quorl::index::test
