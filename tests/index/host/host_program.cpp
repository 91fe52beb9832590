/*
 * Drives a running host from the client's side: it connects and takes the greeting, asks queries,
 * and reads past the frames a host pushes. These helpers report failure through their return value
 * and not by an assertion, so the caller decides whether to stop. The fixture functions at the end
 * run one host for a whole suite.
 */
#include "tests/index/host/host_program.h"

#include "tests/support/child_process.h"

namespace quorl::index::test {

std::wstring HostProgramPath() {
    return quorl::test::BuildFolder() + L"\\app\\Quorl.Index.exe";
}

std::optional<StatusReply> ConnectGreeted(IndexTestClient& client, const std::wstring& pipe) {
    if (client.Connect(pipe, kHostBoundMs) != ConnectResult::Connected) return std::nullopt;
    ReplyFrame greeting;
    if (client.Read(greeting, kHostBoundMs) != ReadResult::Frame) return std::nullopt;
    if (greeting.op != kOpStatus + kReplyOffset || greeting.requestId != 0) return std::nullopt;
    return DecodeStatusReply(greeting.payload);
}

std::optional<ResultsReply> AskQuery(IndexTestClient& client, const QueryFields& query) {
    ReplyFrame reply;
    if (client.Exchange(kOpQuery, QueryPayload(query), reply, kHostBoundMs) != ReadResult::Frame) {
        return std::nullopt;
    }
    return DecodeResultsReply(reply.payload);
}

QueryFields AllHitsOf(const std::wstring& text) {
    QueryFields query;
    query.text = text;
    query.maxResults = 100000;
    return query;
}

bool ClosedWithoutReply(IndexTestClient& client) {
    for (;;) {
        ReplyFrame frame;
        // The time limit applies to each read, not to the loop as a whole. A read that times out
        // gives false, since the connection was not seen to close.
        const ReadResult result = client.Read(frame, kHostBoundMs);
        if (result == ReadResult::Closed) return true;
        if (result != ReadResult::Frame) return false;
        if (frame.op != kOpStatus + kReplyOffset || frame.requestId != 0) return false;
    }
}

ReadResult ReadUpTo(IndexTestClient& client, uint32_t code, uint32_t requestId,
                    std::vector<ReplyFrame>& before) {
    for (;;) {
        ReplyFrame frame;
        const ReadResult result = client.Read(frame, kHostBoundMs);
        if (result != ReadResult::Frame) return result;
        if (frame.op == code && frame.requestId == requestId) return result;
        // Frames are appended in order of arrival and nothing is cleared, so those read before a
        // failure stay with the caller.
        before.push_back(std::move(frame));
    }
}

std::unique_ptr<TestHostProcess> StressHostTest::host_;

void StressHostTest::SetUpTestSuite() {
    host_ = std::make_unique<TestHostProcess>();
    // A null host_ is the mark of a failed start: SetUp then fails each case, and
    // TearDownTestSuite skips the shutdown.
    if (!host_->Start(HostProgramPath(), UniqueTestHostId(L"stress"))) host_.reset();
}

void StressHostTest::TearDownTestSuite() {
    if (host_) {
        EXPECT_EQ(host_->Shutdown(kHostBoundMs), std::optional<DWORD>(0));
    }
    host_.reset();
}

}  // namespace quorl::index::test
