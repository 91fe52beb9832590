/*
 * Holds one client's outgoing frames between the threads that make replies and the writer that
 * sends them. Push adds at the back, TakeNext hands over the front frame, and FinishSend must
 * follow a sent frame to give its bytes back. One mutex guards the list, the byte count and both
 * flags. Nothing here sets the alive flag again after a drop, so later pushes and takes fail.
 */
#include "index/host/reply_queue.h"

#include "index/host/index_protocol.h"

#include <utility>

namespace quorl::index {

bool ReplyQueue::Push(uint32_t replyCode, uint32_t requestId, std::vector<uint8_t> payload,
                      uint64_t now) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!alive_) return false;
    const uint64_t length = payload.size();
    // The frame being sent has left the list but still counts: 63 waiting and one being sent make
    // 64, so this push drops the client.
    const size_t frames = frames_.size() + (sending_ ? 1 : 0);
    // The payload alone may fill the whole budget: a reply of exactly the limit is queued when
    // nothing else is, and anything queued after it drops the client.
    if (length > kMaxReplyPayload || frames >= kMaxQueuedFrames ||
        queued_bytes_ + length > kMaxQueuedBytes) {
        DropLocked();
        return false;
    }
    QueuedFrame frame;
    frame.header.magic = kIndexFrameMagic;
    frame.header.op = replyCode;
    frame.header.requestId = requestId;
    frame.header.payloadLength = static_cast<uint32_t>(length);
    frame.payload = std::move(payload);
    frame.deadline = now + kReplySendMs;
    frames_.push_back(std::move(frame));
    queued_bytes_ += length + ipc::kFrameHeaderBytes;
    signal_.notify_all();
    return true;
}

bool ReplyQueue::TakeNext(QueuedFrame& frame, const std::function<bool()>& stopping) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate runs with the mutex held, so `stopping` must not call back into this queue.
    signal_.wait(lock, [&] { return !alive_ || !frames_.empty() || (stopping && stopping()); });
    if (!alive_ || (stopping && stopping())) return false;
    frame = std::move(frames_.front());
    frames_.pop_front();
    sending_ = true;
    return true;
}

void ReplyQueue::FinishSend(const QueuedFrame& frame) {
    const std::lock_guard<std::mutex> lock(mutex_);
    sending_ = false;
    if (!alive_) return;
    // The size is worked out again from the frame, so its payload must still be as TakeNext gave
    // it.
    const uint64_t bytes = frame.payload.size() + ipc::kFrameHeaderBytes;
    queued_bytes_ = queued_bytes_ >= bytes ? queued_bytes_ - bytes : 0;
}

void ReplyQueue::Drop() {
    const std::lock_guard<std::mutex> lock(mutex_);
    DropLocked();
}

void ReplyQueue::DropLocked() {
    alive_ = false;
    frames_.clear();
    queued_bytes_ = 0;
    if (cancel_io_) cancel_io_();
    signal_.notify_all();
}

void ReplyQueue::Wake() {
    // Holding the mutex keeps the signal from falling between the writer's check and its sleep,
    // where it would be lost.
    const std::lock_guard<std::mutex> lock(mutex_);
    signal_.notify_all();
}

void ReplyQueue::WithLock(const std::function<void()>& step) {
    const std::lock_guard<std::mutex> lock(mutex_);
    step();
}

bool ReplyQueue::Alive() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return alive_;
}

size_t ReplyQueue::QueuedFrames() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return frames_.size() + (sending_ ? 1 : 0);
}

uint64_t ReplyQueue::QueuedBytes() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return queued_bytes_;
}

}  // namespace quorl::index
