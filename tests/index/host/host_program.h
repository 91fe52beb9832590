#pragma once

// What the black-box tests of Quorl.Index share: where the built program is, a client greeted by
// a running host, a query asked and its reply decoded, and the check that the host closed a
// connection without answering. Every wait is bounded, so a host that stalls fails the test.

#include <gtest/gtest.h>

#include "tests/index/host/index_test_client.h"
#include "tests/index/host/index_test_frames.h"
#include "tests/index/host/index_test_replies.h"
#include "tests/index/host/test_host_process.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorl::index::test {

// Far longer than any wait of a passing test.
inline constexpr uint64_t kHostBoundMs = 20000;

// build/app/Quorl.Index.exe of the build that holds the running test program.
std::wstring HostProgramPath();

// Connects to `pipe` and reads the greeting, the 101 with request id 0 the host sends first.
// Nothing when either fails.
std::optional<StatusReply> ConnectGreeted(IndexTestClient& client, const std::wstring& pipe);

// Sends the query and waits for its reply 102; nothing when the host does not answer in time.
std::optional<ResultsReply> AskQuery(IndexTestClient& client, const QueryFields& query);

// A query of `text` over the whole index with room for every hit.
QueryFields AllHitsOf(const std::wstring& text);

// Whether the host closes the connection before it sends anything but status frames with
// request id 0, which it may push at any time.
bool ClosedWithoutReply(IndexTestClient& client);

// Reads frames until the one with this code and id; the status frames the host pushes and the
// frames before it go to `before`.
ReadResult ReadUpTo(IndexTestClient& client, uint32_t code, uint32_t requestId,
                    std::vector<ReplyFrame>& before);

// A suite served by one test host over the stress data, started before its first case and shut
// down after its last; each case connects on its own.
class StressHostTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override { ASSERT_TRUE(host_) << "Quorl.Index did not start"; }

    // A client the host has greeted.
    void Greet(IndexTestClient& client) { ASSERT_TRUE(ConnectGreeted(client, host_->PipeName())); }

    static std::unique_ptr<TestHostProcess> host_;
};

}  // namespace quorl::index::test
