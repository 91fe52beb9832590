/*
 * Checks that a status broadcast queues one status frame for a listed client that is still
 * connected and puts that client's live queries back on the search queue. The clients have no
 * pipe, so their frames stay queued until TakeQueued removes them. The host state and the search
 * queue are shared by the whole process, so the test sets both up first and puts the list and the
 * run flag back at the end.
 */
#include "index/host/host_status_broadcast.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "index/host/client.h"
#include "index/host/index_protocol.h"
#include "index/host/search_queue.h"

namespace quorl::index {
namespace {

// The frames a client has queued, taken as its writer would take them.
std::vector<QueuedFrame> TakeQueued(Client& client) {
    std::vector<QueuedFrame> frames;
    while (client.queue.QueuedFrames() > 0) {
        QueuedFrame frame;
        // A refused take ends the loop, since the count would otherwise stay above zero and the
        // loop would not end.
        if (!client.queue.TakeNext(frame, [] { return false; })) break;
        client.queue.FinishSend(frame);
        frames.push_back(std::move(frame));
    }
    return frames;
}

ResultSet SetOf(uint64_t set_id, uint32_t request_id, const wchar_t* text, bool live) {
    ResultSet set;
    set.query.resultSetId = set_id;
    set.latestRequestId = request_id;
    set.query.text = text;
    set.query.live = live;
    return set;
}

TEST(HostStatusBroadcast, EveryLiveClientGetsTheStatusAndItsLiveQueriesRunAgain) {
    HostState& state = TheHostState();
    state.stop.Start();
    state.clients.Reset(1000);
    const auto watching = std::make_shared<Client>(INVALID_HANDLE_VALUE);
    const auto quiet = std::make_shared<Client>(INVALID_HANDLE_VALUE);
    const auto dropped = std::make_shared<Client>(INVALID_HANDLE_VALUE);
    // Set ids and request ids differ, so a job that carried 7 instead of 41 would be noticed.
    watching->resultSets[7] = SetOf(7, 41, L"report", true);
    watching->resultSets[8] = SetOf(8, 42, L"once", false);
    watching->resultSets[9] = SetOf(9, 43, L"ext:txt", true);
    dropped->resultSets[1] = SetOf(1, 5, L"gone", true);
    for (const auto& client : {watching, quiet, dropped}) ASSERT_TRUE(state.clients.List(client));
    // Dropped only after it was listed: the broadcast must pass it over, along with its live set
    // 1.
    DropClient(*dropped);

    // Jobs left by an earlier test would upset the count of two below.
    TheSearchQueue().Clear();
    const std::vector<uint8_t> status{1, 2, 3, 4, 5};
    BroadcastHostStatus(state, status);

    for (const auto& client : {watching, quiet}) {
        const std::vector<QueuedFrame> frames = TakeQueued(*client);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].header.op, 101u);
        EXPECT_EQ(frames[0].header.requestId, 0u);
        EXPECT_EQ(frames[0].header.payloadLength, status.size());
        EXPECT_EQ(frames[0].payload, status);
    }
    EXPECT_EQ(dropped->queue.QueuedFrames(), 0u);
    // Only the live sets of the client still connected run again, under their stored ids.
    ASSERT_EQ(TheSearchQueue().Size(), 2u);
    // The jobs leave the queue in the order of set ids 7 and 9, so request 41 comes before 43.
    for (const auto& [id, text] : {std::pair<uint32_t, const wchar_t*>{41, L"report"}, {43, L"ext:txt"}}) {
        SearchJob job;
        ASSERT_TRUE(TheSearchQueue().Take(job, state.stop));
        EXPECT_EQ(job.client, watching);
        EXPECT_EQ(job.requestId, id);
        EXPECT_EQ(job.query.text, text);
    }

    state.clients.Reset(1000);
    state.stop.ClearRunFlag();
}

}  // namespace
}  // namespace quorl::index
