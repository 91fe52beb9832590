#pragma once

// The host-wide queue of file-name queries that the one search worker serves. Only the newest
// request of a result set is ever queued: a newer one replaces it in place. Each client has its
// own line, and the worker takes one job from each client in turn, so a client that keeps
// sending queries for many result sets cannot hold back another client's answer.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "index/host/file_name_query.h"

namespace quorl::index {

struct Client;
class HostStop;

struct SearchJob {
    std::shared_ptr<Client> client;  // keeps a client that has just left valid until the job ends
    uint32_t requestId = 0;
    FileNameQuery query;
    // The result set's latest request id; any other value makes the job stale.
    std::shared_ptr<std::atomic<int32_t>> requestCounter;
    uint32_t requeues = 0;  // times the job was queued again because its visibility gave up

    // The client is connected and no newer request or release replaced this one.
    bool IsCurrent() const;
};

class SearchQueue {
public:
    // Appends the job to its client's line, after taking out any queued job of the same client
    // and result set, traces "filename_query_queued" with the stamp and wakes the worker.
    void Queue(SearchJob job, uint64_t changeStamp);
    // Appends a job that already ran once, unless a job of its result set is queued meanwhile:
    // that one was queued later and answers for the set. False when the job was not queued.
    bool QueueAgain(SearchJob job);

    // The worker's wait: the oldest job of the next client in turn. While the queue is empty it
    // waits until a job comes or the host stops; the run flag is also looked at every 100 ms, for
    // a stop requested by a thread that does not wake this queue. False once the host stops, with
    // the queue emptied.
    bool Take(SearchJob& job, const HostStop& stop);

    // Wakes the worker so that it sees a stop at once.
    void Wake();
    void Clear();
    size_t Size() const;

private:
    // One client's queued jobs, oldest first.
    struct Line {
        const Client* client = nullptr;
        std::deque<SearchJob> jobs;
    };

    Line& LineOf(const Client* client);

    mutable std::mutex mutex_;
    std::condition_variable signal_;
    std::deque<Line> lines_;  // the front line is the next client in turn
    size_t size_ = 0;
};

// The host's one queue.
SearchQueue& TheSearchQueue();

}  // namespace quorl::index
