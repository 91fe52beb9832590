/*
 * Tests the queue that holds reply frames between the code that pushes them and the writer that
 * takes and sends them. A taken frame stays counted until FinishSend, and a push past the frame or
 * byte limit drops the whole queue. The last two tests call TakeNext on a second thread and end
 * its wait by a drop or by a stopping host.
 */
#include "index/host/reply_queue.h"

#include "index/host/index_protocol.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace quorl::index {
namespace {

std::vector<uint8_t> Bytes(size_t count) { return std::vector<uint8_t>(count, 0x5a); }

TEST(ReplyQueue, AFrameCarriesItsHeaderAndDeadline) {
    ReplyQueue queue;
    ASSERT_TRUE(queue.Push(101, 7, Bytes(3), 1000));
    EXPECT_EQ(queue.QueuedBytes(), 3 + ipc::kFrameHeaderBytes);
    QueuedFrame frame;
    ASSERT_TRUE(queue.TakeNext(frame, {}));
    EXPECT_EQ(frame.header.magic, kIndexFrameMagic);
    EXPECT_EQ(frame.header.op, 101u);
    EXPECT_EQ(frame.header.requestId, 7u);
    EXPECT_EQ(frame.header.payloadLength, 3u);
    EXPECT_EQ(frame.deadline, 1000 + kReplySendMs);
    EXPECT_EQ(queue.QueuedFrames(), 1u);  // the frame being sent still counts
    queue.FinishSend(frame);
    EXPECT_EQ(queue.QueuedFrames(), 0u);
    EXPECT_EQ(queue.QueuedBytes(), 0u);
}

TEST(ReplyQueue, AClientThatDoesNotReadIsDroppedAtSixtyFourFrames) {
    int cancels = 0;
    ReplyQueue queue([&] { ++cancels; });
    for (size_t i = 0; i < kMaxQueuedFrames; ++i) ASSERT_TRUE(queue.Push(102, 1, Bytes(1), 0)) << i;
    EXPECT_FALSE(queue.Push(102, 1, Bytes(1), 0));
    EXPECT_FALSE(queue.Alive());
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(queue.QueuedFrames(), 0u);
    EXPECT_EQ(queue.QueuedBytes(), 0u);
    EXPECT_FALSE(queue.Push(101, 0, {}, 0));  // a dropped client takes nothing more
}

TEST(ReplyQueue, TheFrameBeingSentCountsTowardsTheLimit) {
    ReplyQueue queue;
    ASSERT_TRUE(queue.Push(101, 0, {}, 0));
    QueuedFrame frame;
    ASSERT_TRUE(queue.TakeNext(frame, {}));
    // Starts at 1 because the frame taken above still holds a slot: with a limit of 64, 63 more
    // fit and the next is refused.
    for (size_t i = 1; i < kMaxQueuedFrames; ++i) ASSERT_TRUE(queue.Push(101, 0, {}, 0)) << i;
    EXPECT_FALSE(queue.Push(101, 0, {}, 0));
}

struct ByteCase {
    const char* name;
    uint64_t first;   // payload queued first (none when 0)
    uint64_t second;  // the payload then pushed
    bool queued;
};

// The rows fit a sum of the bytes already queued, headers included, and the new payload without
// its own header. Two halves miss by the first frame's header; taking one header off the second
// payload lands exactly on the limit.
TEST(ReplyQueue, QueuedBytesAreBounded) {
    const ByteCase cases[] = {
        {"exactly the limit, alone", 0, kMaxQueuedBytes, true},
        {"past the limit, alone", 0, kMaxQueuedBytes + 1, false},
        {"anything after a full frame", kMaxQueuedBytes, 0, false},
        {"two halves and their headers", kMaxQueuedBytes / 2, kMaxQueuedBytes / 2, false},
        {"two that fit with their headers", kMaxQueuedBytes / 2,
         kMaxQueuedBytes / 2 - ipc::kFrameHeaderBytes, true},
    };
    for (const ByteCase& c : cases) {
        // A refused push leaves the queue dead, so each row needs a fresh one.
        ReplyQueue queue;
        if (c.first != 0) {
            ASSERT_TRUE(queue.Push(102, 1, Bytes(c.first), 0)) << c.name;
        }
        EXPECT_EQ(queue.Push(102, 2, Bytes(c.second), 0), c.queued) << c.name;
        EXPECT_EQ(queue.Alive(), c.queued) << c.name;
    }
}

TEST(ReplyQueue, DropWakesAWaitingWriter) {
    ReplyQueue queue;
    // Starts as true so that only a TakeNext that really returned false can satisfy the check
    // below.
    std::atomic<bool> taken{true};
    std::thread writer([&] {
        QueuedFrame frame;
        taken = queue.TakeNext(frame, {});
    });
    queue.Drop();
    writer.join();
    EXPECT_FALSE(taken);
}

TEST(ReplyQueue, AStoppingHostEndsTheWritersWait) {
    ReplyQueue queue;
    std::atomic<bool> stopping{false};
    std::atomic<bool> taken{true};
    std::thread writer([&] {
        QueuedFrame frame;
        taken = queue.TakeNext(frame, [&] { return stopping.load(); });
    });
    // The flag has to be set before the wake, or the writer could look, find the host still
    // running and go back to waiting.
    stopping = true;
    queue.Wake();
    writer.join();
    EXPECT_FALSE(taken);
    EXPECT_TRUE(queue.Alive());
}

}  // namespace
}  // namespace quorl::index
