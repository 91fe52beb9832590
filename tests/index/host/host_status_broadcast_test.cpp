#include "index/host/host_status_broadcast.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "index/host/client.h"
#include "index/host/index_protocol.h"

namespace quorl::index {
namespace {

struct Requeued {
    const Client* client;
    uint32_t request_id;
    std::wstring text;
};

// The frames a client has queued, taken as its writer would take them.
std::vector<QueuedFrame> TakeQueued(Client& client) {
    std::vector<QueuedFrame> frames;
    while (client.queue.QueuedFrames() > 0) {
        QueuedFrame frame;
        if (!client.queue.TakeNext(frame, [] { return false; })) break;
        client.queue.FinishSend(frame);
        frames.push_back(std::move(frame));
    }
    return frames;
}

ResultSet SetOf(uint32_t request_id, const wchar_t* text, bool live) {
    ResultSet set;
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
    watching->resultSets[7] = SetOf(41, L"report", true);
    watching->resultSets[8] = SetOf(42, L"once", false);
    watching->resultSets[9] = SetOf(43, L"ext:txt", true);
    dropped->resultSets[1] = SetOf(5, L"gone", true);
    for (const auto& client : {watching, quiet, dropped}) ASSERT_TRUE(state.clients.List(client));
    DropClient(*dropped);

    const std::vector<uint8_t> status{1, 2, 3, 4, 5};
    std::vector<Requeued> requeued;
    BroadcastHostStatus(state, status, [&](const std::shared_ptr<Client>& client, uint32_t id, const FileNameQuery& q) {
        requeued.push_back({client.get(), id, q.text});
    });

    for (const auto& client : {watching, quiet}) {
        const std::vector<QueuedFrame> frames = TakeQueued(*client);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].header.op, 101u);
        EXPECT_EQ(frames[0].header.requestId, 0u);
        EXPECT_EQ(frames[0].header.payloadLength, status.size());
        EXPECT_EQ(frames[0].payload, status);
    }
    EXPECT_EQ(dropped->queue.QueuedFrames(), 0u);
    ASSERT_EQ(requeued.size(), 2u);
    EXPECT_EQ(requeued[0].client, watching.get());
    EXPECT_EQ(requeued[0].request_id, 41u);
    EXPECT_EQ(requeued[0].text, L"report");
    EXPECT_EQ(requeued[1].client, watching.get());
    EXPECT_EQ(requeued[1].request_id, 43u);
    EXPECT_EQ(requeued[1].text, L"ext:txt");

    state.clients.Reset(1000);
    state.stop.ClearRunFlag();
}

}  // namespace
}  // namespace quorl::index
