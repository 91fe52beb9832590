/*
 * Shares one worker among clients by keeping a line of jobs for each and moving a client to the
 * back after it is served. Queue and QueueAgain add jobs, and Take removes them or empties
 * everything on a stop. One mutex guards the lines and the job count, which must change together,
 * because Take relies on a nonzero count to mean that the front line has a job.
 */
#include "index/host/search_queue.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "index/host/client.h"
#include "index/host/host_stop.h"
#include "index/host/search_trace.h"

namespace quorl::index {

namespace {

constexpr std::chrono::milliseconds kStopCheckInterval{100};

}  // namespace

bool SearchJob::IsCurrent() const {
    if (!client || !client->Alive()) return false;
    // The counter is signed, so the id is cast the same way: 0xFFFFFFFF matches a stored -1.
    return requestCounter && requestCounter->load() == static_cast<int32_t>(requestId);
}

// Call with the mutex held, and put a job in a new line before releasing it, since Take expects no
// empty lines.
SearchQueue::Line& SearchQueue::LineOf(const Client* client) {
    for (Line& line : lines_) {
        if (line.client == client) return line;
    }
    // A client new to the queue waits for every client already in it.
    lines_.push_back(Line{client, {}});
    return lines_.back();
}

void SearchQueue::Queue(SearchJob job, uint64_t changeStamp) {
    const std::lock_guard<std::mutex> lock(mutex_);
    Line& line = LineOf(job.client.get());
    const uint64_t setId = job.query.resultSetId;
    const auto ofSet = [setId](const SearchJob& queued) { return queued.query.resultSetId == setId; };
    const auto replaced = std::remove_if(line.jobs.begin(), line.jobs.end(), ofSet);
    // With sets 7 and 9 queued, a new request for 7 leaves 9, 7: the count goes from 2 to 1 and
    // back to 2.
    size_ -= static_cast<size_t>(line.jobs.end() - replaced);
    line.jobs.erase(replaced, line.jobs.end());
    line.jobs.push_back(std::move(job));
    ++size_;
    TraceSearchEvent("filename_query_queued", changeStamp, {});
    signal_.notify_all();
}

bool SearchQueue::QueueAgain(SearchJob job) {
    const std::lock_guard<std::mutex> lock(mutex_);
    Line& line = LineOf(job.client.get());
    const uint64_t setId = job.query.resultSetId;
    const bool queued = std::any_of(line.jobs.begin(), line.jobs.end(),
                                    [setId](const SearchJob& other) { return other.query.resultSetId == setId; });
    if (queued) return false;
    line.jobs.push_back(std::move(job));
    ++size_;
    signal_.notify_all();
    return true;
}

bool SearchQueue::Take(SearchJob& job, const HostStop& stop) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (size_ == 0 && stop.IsRunning()) signal_.wait_for(lock, kStopCheckInterval);
    if (!stop.IsRunning()) {
        lines_.clear();
        size_ = 0;
        return false;
    }
    // The line is taken out whole and put back only if jobs remain: A with a1, a2 and B with b1
    // are served a1, b1, a2.
    Line line = std::move(lines_.front());
    lines_.pop_front();
    job = std::move(line.jobs.front());
    line.jobs.pop_front();
    --size_;
    // The client's next job waits for one job of every other client in the queue.
    if (!line.jobs.empty()) lines_.push_back(std::move(line));
    return true;
}

void SearchQueue::Wake() {
    const std::lock_guard<std::mutex> lock(mutex_);
    signal_.notify_all();
}

void SearchQueue::Clear() {
    const std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
    size_ = 0;
}

size_t SearchQueue::Size() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return size_;
}

SearchQueue& TheSearchQueue() {
    static SearchQueue queue;
    return queue;
}

}  // namespace quorl::index
