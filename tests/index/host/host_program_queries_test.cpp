// The query service and the pipe's limits of Quorl.Index, seen from its pipe: result sets that
// replace, release and follow each other, clients that leave mid-query or stall mid-frame, the
// slots, and the search worker's turns between clients.
//
// Whether a request is still waiting when a later one arrives cannot be seen from outside, so the
// cases put it behind queries that order all 50,000 stress files by name each: the frames of one
// write are read long before the worker is through them.

#include "tests/index/host/host_program.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace quorl::index::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Each blocker keeps the worker busy for a while (seconds under Wine); one or two ahead of a
// request leave the reader ample time to take the frames behind it.
constexpr uint32_t kBlockers = 2;
// The busy client of the turns between clients queues this many.
constexpr uint32_t kBusyQueries = 5;
// A stalled frame is dropped 3000 ms after it began; this leaves the host ample margin.
constexpr uint64_t kStallBoundMs = 3000 + 4000;

void Append(Bytes& all, const Bytes& frame) { all.insert(all.end(), frame.begin(), frame.end()); }

// A query that sorts every stress file by name and returns one: slow to run, small to send.
QueryFields Blocker(uint64_t resultSetId) {
    QueryFields query;
    query.flags = 0;
    query.sortKey = 1;
    query.maxResults = 1;
    query.offset = 49999;
    query.text = L"ext:txt";
    query.resultSetId = resultSetId;
    return query;
}

QueryFields Named(const std::wstring& text, std::optional<uint64_t> resultSetId) {
    QueryFields query = AllHitsOf(text);
    query.resultSetId = resultSetId;
    return query;
}

bool HasFrame(const std::vector<ReplyFrame>& frames, uint32_t code, uint32_t requestId) {
    for (const ReplyFrame& frame : frames) {
        if (frame.op == code && frame.requestId == requestId) return true;
    }
    return false;
}

class QueryServiceHostTest : public StressHostTest {
protected:
    // Blockers with result-set ids from 1000 up, their request ids in `ids`.
    static Bytes Blockers(IndexTestClient& client, uint32_t count, std::vector<uint32_t>& ids) {
        Bytes frames;
        for (uint32_t i = 0; i < count; ++i) {
            ids.push_back(client.NextRequestId());
            Append(frames, RequestFrame(kOpQuery, ids.back(), QueryPayload(Blocker(1000 + i))));
        }
        return frames;
    }
};

TEST_F(QueryServiceHostTest, ASecondRequestForAResultSetReplacesTheFirst) {
    IndexTestClient client;
    Greet(client);
    std::vector<uint32_t> blockers;
    Bytes frames = Blockers(client, kBlockers, blockers);
    const uint32_t first = client.NextRequestId();
    const uint32_t second = client.NextRequestId();
    Append(frames, RequestFrame(kOpQuery, first, QueryPayload(Named(L"ext:txt", 7))));
    Append(frames, RequestFrame(kOpQuery, second, QueryPayload(Named(L"stress-item-4999", 7))));
    ASSERT_TRUE(client.Write(frames, kHostBoundMs));
    std::vector<ReplyFrame> before;
    ASSERT_EQ(ReadUpTo(client, 102, second, before), ReadResult::Frame);
    EXPECT_FALSE(HasFrame(before, 102, first));
    for (uint32_t id : blockers) EXPECT_TRUE(HasFrame(before, 102, id)) << id;
    // Nothing of the first request follows either: the status asked next is the next frame.
    const uint32_t status = client.NextRequestId();
    ASSERT_TRUE(client.Send(kOpStatus, status, {}, kHostBoundMs));
    std::vector<ReplyFrame> after;
    ASSERT_EQ(ReadUpTo(client, 101, status, after), ReadResult::Frame);
    EXPECT_FALSE(HasFrame(after, 102, first));
}

TEST_F(QueryServiceHostTest, TwoResultSetsAreAnsweredInQueueOrder) {
    IndexTestClient client;
    Greet(client);
    const uint32_t seven = client.NextRequestId();
    const uint32_t eight = client.NextRequestId();
    Bytes frames = RequestFrame(kOpQuery, seven, QueryPayload(Named(L"ext:txt", 7)));
    Append(frames, RequestFrame(kOpQuery, eight, QueryPayload(Named(L"stress-item-4999", 8))));
    ASSERT_TRUE(client.Write(frames, kHostBoundMs));
    std::vector<ReplyFrame> replies;
    ASSERT_EQ(ReadUpTo(client, 102, eight, replies), ReadResult::Frame);
    ASSERT_TRUE(HasFrame(replies, 102, seven));
}

TEST_F(QueryServiceHostTest, AReleasedResultSetIsNeverAnswered) {
    // Without the optional id a query belongs to result set 0, which op 8 with 0 releases.
    for (std::optional<uint64_t> set : {std::optional<uint64_t>(), std::optional<uint64_t>(5)}) {
        SCOPED_TRACE(set ? "set 5" : "no id");
        IndexTestClient client;
        Greet(client);
        std::vector<uint32_t> blockers;
        Bytes frames = Blockers(client, kBlockers, blockers);
        const uint32_t released = client.NextRequestId();
        const uint32_t later = client.NextRequestId();
        Append(frames, RequestFrame(kOpQuery, released, QueryPayload(Named(L"ext:txt", set))));
        Append(frames,
               RequestFrame(kOpRelease, client.NextRequestId(), ReleasePayload(set.value_or(0))));
        Append(frames, RequestFrame(kOpQuery, later, QueryPayload(Named(L"stress-item-4999", 6))));
        ASSERT_TRUE(client.Write(frames, kHostBoundMs));
        std::vector<ReplyFrame> before;
        ASSERT_EQ(ReadUpTo(client, 102, later, before), ReadResult::Frame);
        EXPECT_FALSE(HasFrame(before, 102, released));
        EXPECT_TRUE(HasFrame(before, 102, blockers.back()));
    }
}

TEST_F(QueryServiceHostTest, ReleasingAnUnknownResultSetSendsNothing) {
    IndexTestClient client;
    Greet(client);
    ASSERT_TRUE(
        client.Send(kOpRelease, client.NextRequestId(), ReleasePayload(0x5eed), kHostBoundMs));
    const uint32_t status = client.NextRequestId();
    ASSERT_TRUE(client.Send(kOpStatus, status, {}, kHostBoundMs));
    ReplyFrame next;
    ASSERT_EQ(client.Read(next, kHostBoundMs), ReadResult::Frame);
    EXPECT_EQ(next.op, 101u);
    EXPECT_EQ(next.requestId, status);
}

TEST_F(QueryServiceHostTest, AClientThatLeavesMidQueryLeavesTheHostServingOthers) {
    {
        IndexTestClient leaving;
        Greet(leaving);
        std::vector<uint32_t> blockers;
        Bytes frames = Blockers(leaving, kBlockers, blockers);
        Append(frames, RequestFrame(kOpQuery, leaving.NextRequestId(),
                                    QueryPayload(AllHitsOf(L"ext:txt"))));
        ASSERT_TRUE(leaving.Write(frames, kHostBoundMs));
        ReplyFrame first;
        ASSERT_EQ(leaving.WaitFor(102, blockers.front(), first, kHostBoundMs), ReadResult::Frame);
    }
    IndexTestClient other;
    Greet(other);
    const auto results = AskQuery(other, AllHitsOf(L"stress-item-4999"));
    ASSERT_TRUE(results);
    EXPECT_EQ(results->total, 11u);
    EXPECT_FALSE(host_->WaitForExit(0));
}

TEST_F(QueryServiceHostTest, AHalfFrameThatStallsIsDropped) {
    const Bytes header = RequestFrame(kOpStatus, 1);
    const Bytes query = RequestFrame(kOpQuery, 1, QueryPayload(Named(L"x", 1)));
    struct Stall {
        const char* name;
        Bytes begun;
    };
    const Stall stalls[] = {
        {"8 bytes of a header", Bytes(header.begin(), header.begin() + 8)},
        {"a header and half its payload", Bytes(query.begin(), query.begin() + 16 + 10)},
    };
    for (const Stall& stall : stalls) {
        SCOPED_TRACE(stall.name);
        IndexTestClient client;
        Greet(client);
        ASSERT_TRUE(client.Write(stall.begun, kHostBoundMs));
        ReplyFrame frame;
        EXPECT_EQ(client.Read(frame, kStallBoundMs), ReadResult::Closed);
    }
}

TEST_F(QueryServiceHostTest, TheWorkerTakesTurnsBetweenClients) {
    IndexTestClient busy;
    IndexTestClient other;
    Greet(busy);
    Greet(other);
    std::vector<uint32_t> blockers;
    Bytes frames = Blockers(busy, kBusyQueries, blockers);
    // The host reads a client's frames in order, so once the status asked after the queries is
    // answered every one of them is queued: the other client's query comes after all of them.
    const uint32_t status = busy.NextRequestId();
    Append(frames, RequestFrame(kOpStatus, status));
    // A client is used by one thread at a time: this one's reader starts only after this.
    ReplyFrame queued;
    ASSERT_TRUE(busy.Write(frames, kHostBoundMs));
    ASSERT_EQ(busy.WaitFor(101, status, queued, kHostBoundMs), ReadResult::Frame);
    std::atomic<uint32_t> busyAnswered{0};
    std::atomic<bool> busyFailed{false};
    // The busy client keeps reading, so that its replies never pile up in its queue.
    std::thread reader([&] {
        for (uint32_t id : blockers) {
            ReplyFrame reply;
            if (busy.WaitFor(102, id, reply, kHostBoundMs) != ReadResult::Frame) {
                busyFailed = true;
                return;
            }
            ++busyAnswered;
        }
    });
    const auto results = AskQuery(other, AllHitsOf(L"stress-item-4999"));
    const uint32_t answeredBefore = busyAnswered;
    reader.join();
    ASSERT_TRUE(results);
    EXPECT_EQ(results->total, 11u);
    ASSERT_FALSE(busyFailed);
    // Served in turn, the other client waits for the busy one's query that was running when its
    // own arrived and for the one next in the busy client's turn, which was queued before it came;
    // in one queue for all it would wait for every one of them. Replies still on their way to the
    // busy client make the count smaller, never larger.
    EXPECT_LE(answeredBefore, 2u) << "busy replies before the other's: " << answeredBefore;
}

TEST(HostSlotsTest, TheSeventeenthClientIsCutWithoutAFrame) {
    TestHostProcess host;
    ASSERT_TRUE(host.Start(HostProgramPath(), UniqueTestHostId(L"slots")));
    std::vector<std::unique_ptr<IndexTestClient>> clients;
    for (int i = 0; i < 16; ++i) {
        clients.push_back(std::make_unique<IndexTestClient>());
        ASSERT_TRUE(ConnectGreeted(*clients.back(), host.PipeName())) << "client " << i + 1;
    }
    // Every instance may be taken, and then the pipe itself turns the 17th away as busy.
    IndexTestClient seventeenth;
    const ConnectResult connect = seventeenth.Connect(host.PipeName(), 3000);
    if (connect == ConnectResult::Connected) {
        ReplyFrame frame;
        EXPECT_EQ(seventeenth.Read(frame, kHostBoundMs), ReadResult::Closed);
    } else {
        EXPECT_EQ(connect, ConnectResult::NoServer);
    }
    // The sixteen are still served, and a slot that comes free is given to the next client.
    ReplyFrame status;
    ASSERT_EQ(clients.front()->Exchange(kOpStatus, {}, status, kHostBoundMs), ReadResult::Frame);
    clients.back()->Close();
    IndexTestClient next;
    EXPECT_TRUE(ConnectGreeted(next, host.PipeName()));
    clients.clear();
    EXPECT_EQ(host.Shutdown(kHostBoundMs), std::optional<DWORD>(0));
}

}  // namespace
}  // namespace quorl::index::test
