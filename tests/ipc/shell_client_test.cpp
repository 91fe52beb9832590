/*
 * Checks the client's refusals and its timeout report: a client that was never started answers
 * requests with id 0 and leaves the id callback alone, and an abandoned request reaches the done
 * callback set first.
 */
#include "ipc/shell_client.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace quorl::ipc {
namespace {

struct DoneReport {
    uint32_t id;
    uint32_t hr;
    bool cancelled;
    std::wstring message;
};

TEST(ShellClientTest, TheDisabledClientRefusesEveryRequestWithoutCallingBack) {
    ShellClient client;
    int ids = 0;
    const auto on_id = [&](uint32_t) { ++ids; };
    EXPECT_EQ(client.StartRestore({L"C:\\$Recycle.Bin\\a.txt"}, on_id), 0u);
    EXPECT_EQ(client.StartMenuQuery({L"C:\\a.txt"}, 7, true, false, {}, on_id), 0u);
    EXPECT_EQ(client.InvokeMenuCommand(1, 2, L"open", L"Open", on_id), 0u);
    EXPECT_EQ(ids, 0);
    EXPECT_EQ(&ShellClient::Instance(), &ShellClient::Instance());
}

TEST(ShellClientTest, AnAbandonedRequestIsReportedTimedOutThroughTheFirstCallbacks) {
    ShellClient client;
    std::vector<DoneReport> first;
    std::vector<DoneReport> second;
    client.StartReader({}, [&](uint32_t id, uint32_t hr, bool c, const std::wstring& m) { first.push_back({id, hr, c, m}); },
                       {});
    client.StartReader({}, [&](uint32_t id, uint32_t hr, bool c, const std::wstring& m) { second.push_back({id, hr, c, m}); },
                       {});
    // No request with this id was started, yet it is reported. The callback runs before the call
    // returns, so the vectors can be read without waiting.
    client.AbandonRequest(12);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].id, 12u);
    // HRESULT is signed, so the cast avoids comparing it with an unsigned field.
    EXPECT_EQ(first[0].hr, static_cast<uint32_t>(HRESULT_FROM_WIN32(ERROR_TIMEOUT)));
    EXPECT_FALSE(first[0].cancelled);
    EXPECT_EQ(first[0].message, L"shell host timed out");
    EXPECT_TRUE(second.empty()) << "later callbacks are discarded";
}

}  // namespace
}  // namespace quorl::ipc
