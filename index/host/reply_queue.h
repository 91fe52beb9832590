#pragma once

// A pipe client's queue of reply frames. Replies are made on the reader thread, the search worker
// and the status broadcast, but only the client's writer thread sends them, so a slow reader never
// blocks the thread that answered it. The queue bounds what one client that does not read can pin:
// the reply that would make 64 frames (the one being sent counted) or pass 0x3000000 queued bytes
// drops the client instead of being queued.

#include "common/frame_header.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace quorl::index {

inline constexpr size_t kMaxQueuedFrames = 64;
inline constexpr uint64_t kMaxQueuedBytes = 0x3000000;
// A queued frame must be fully written this long after it was queued, or the client is dropped.
inline constexpr uint64_t kReplySendMs = 3000;

struct QueuedFrame {
    ipc::FrameHeader header;
    std::vector<uint8_t> payload;
    uint64_t deadline = 0;  // tick count by which the frame must be sent
};

class ReplyQueue {
public:
    // Called under the queue's mutex when the client is dropped (cancels the pipe's pending I/O,
    // so that the reader's read ends and it tears the client down).
    using CancelIo = std::function<void()>;

    explicit ReplyQueue(CancelIo cancelIo = {}) : cancel_io_(std::move(cancelIo)) {}

    // Queues one reply frame, due kReplySendMs after `now`. False when the client was dropped
    // before or is dropped by this call because the frame does not fit.
    bool Push(uint32_t replyCode, uint32_t requestId, std::vector<uint8_t> payload, uint64_t now);

    // The writer's wait: takes the next frame and marks it as being sent. False once the client is
    // dropped or `stopping` says so (checked whenever the queue is signalled or `Wake` is called).
    bool TakeNext(QueuedFrame& frame, const std::function<bool()>& stopping);
    // The writer sent the frame it took: its bytes no longer count.
    void FinishSend(const QueuedFrame& frame);

    // Marks the client dead, empties the queue, cancels the pipe's I/O and wakes the writer.
    void Drop();
    // Wakes the writer so that it re-checks its stop condition (the host is stopping).
    void Wake();
    // Runs `step` under the queue's mutex, so that it cannot fall between a drop's look at the
    // pipe handle and its cancellation of the pipe's I/O (the teardown closes the pipe this way).
    void WithLock(const std::function<void()>& step);

    bool Alive() const;
    size_t QueuedFrames() const;
    uint64_t QueuedBytes() const;

private:
    void DropLocked();

    mutable std::mutex mutex_;
    std::condition_variable signal_;
    std::deque<QueuedFrame> frames_;
    uint64_t queued_bytes_ = 0;  // payload + header of every queued frame and the one being sent
    bool sending_ = false;
    bool alive_ = true;
    CancelIo cancel_io_;
};

}  // namespace quorl::index
