/*
 * Keeps answers under one mutex until the window collects them. A request ends in StoreChanges or
 * StorePoll, which stores the answer first and then posts the registered message, so the answer is
 * already there when the message arrives. The receiver passes the request id to TakeChanges or
 * TakePoll. Read answers are kept per id, while polls share a single slot that a newer poll
 * overwrites.
 */
#include "app/index_clients/change_feed_client.h"

#include <utility>

namespace quorl::index {

namespace {

constexpr uint32_t kFeedFailed = 2;
constexpr uint32_t kMostRecordsPerRead = 200;

}  // namespace

void ChangeFeedClient::RequestChanges(const std::wstring& folder, uint64_t from, uint64_t cursor,
                                      uint32_t max_records, int32_t request_id, int32_t kind_filter) {
    if (max_records == 0) max_records = 1;
    if (max_records > kMostRecordsPerRead) max_records = kMostRecordsPerRead;
    {
        std::lock_guard<std::mutex> guard(lock_);
        answers_.erase(request_id);
        reads_.push_back({folder, from, cursor, max_records, request_id, kind_filter});
    }
    // No connection to the feed yet: the read fails at once, as one the feed cannot answer does.
    ChangeFeedResult failed;
    failed.status = kFeedFailed;
    // Called after the guard above is gone: StoreChanges takes the same mutex, which is not
    // recursive.
    StoreChanges(request_id, std::move(failed));
}

void ChangeFeedClient::RequestPoll(const std::vector<std::wstring>& folders, uint64_t since, int32_t request_id) {
    (void)folders;
    (void)since;
    {
        std::lock_guard<std::mutex> guard(lock_);
        poll_ready_ = false;
        poll_answer_ = {};
        ++polls_;
    }
    StorePoll(request_id, ChangeFeedResult{});
}

void ChangeFeedClient::SetEnabled(bool on) {
    std::lock_guard<std::mutex> guard(lock_);
    if (enabled_ == on) return;
    enabled_ = on;
    // Only waiting answers are dropped; the record of reads and the poll count stay.
    if (!on) {
        answers_.clear();
        poll_ready_ = false;
        poll_answer_ = {};
    }
}

void ChangeFeedClient::SetTarget(HWND window, UINT message) {
    std::lock_guard<std::mutex> guard(lock_);
    // The first call that gives a window or a message fixes both values, even if the other one is
    // still empty.
    if (target_ != nullptr || message_ != 0) return;
    target_ = window;
    message_ = message;
}

bool ChangeFeedClient::TakeChanges(int32_t request_id, ChangeFeedResult& out) {
    std::lock_guard<std::mutex> guard(lock_);
    const auto found = answers_.find(request_id);
    if (found == answers_.end()) return false;
    out = std::move(found->second);
    answers_.erase(found);
    return true;
}

bool ChangeFeedClient::TakePoll(int32_t request_id, ChangeFeedResult& out) {
    std::lock_guard<std::mutex> guard(lock_);
    // An outdated id leaves the slot alone: after polls 7 and 8 were answered, asking for 7
    // returns false and 8 can still be taken.
    if (!poll_ready_ || poll_answer_id_ != request_id) return false;
    out = std::move(poll_answer_);
    poll_answer_ = {};
    poll_ready_ = false;
    return true;
}

void ChangeFeedClient::StoreChanges(int32_t request_id, ChangeFeedResult result) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        answers_[request_id] = std::move(result);
    }
    Post(request_id, true);
}

void ChangeFeedClient::StorePoll(int32_t request_id, ChangeFeedResult result) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        poll_answer_ = std::move(result);
        poll_answer_id_ = request_id;
        poll_ready_ = true;
    }
    Post(request_id, false);
}

bool ChangeFeedClient::Enabled() const {
    std::lock_guard<std::mutex> guard(lock_);
    return enabled_;
}

std::vector<ChangeReadRequest> ChangeFeedClient::Reads() const {
    std::lock_guard<std::mutex> guard(lock_);
    return reads_;
}

size_t ChangeFeedClient::PollCount() const {
    std::lock_guard<std::mutex> guard(lock_);
    return polls_;
}

void ChangeFeedClient::Post(int32_t request_id, bool is_read) const {
    HWND window = nullptr;
    UINT message = 0;
    {
        // The target is copied so that the message is posted without holding the lock.
        std::lock_guard<std::mutex> guard(lock_);
        window = target_;
        message = message_;
    }
    if (window == nullptr || message == 0) return;
    // Going through uint32_t avoids sign extension: id -1 travels as 0xFFFFFFFF in a 64-bit
    // WPARAM, and its low 32 bits give the id back. The last argument tells a read (1) from a poll
    // (0).
    PostMessageW(window, message, static_cast<WPARAM>(static_cast<uint32_t>(request_id)), is_read ? 1 : 0);
}

}  // namespace quorl::index
