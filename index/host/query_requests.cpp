/*
 * Turns a client's queries into search jobs and keeps the latest request of each result set. A set
 * shares an atomic counter with its jobs: a new request stores its id there and a release adds
 * one, so an older job's id no longer matches. The shared pointer keeps the counter alive for a
 * job whose set is already erased. The sets are used under the client's resultSetMutex, which is
 * let go before a job is queued.
 */
#include "index/host/query_requests.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "index/host/client.h"
#include "index/host/index_change_stamp.h"
#include "index/host/search_queue.h"

namespace quorl::index {

namespace {

// Numbers the requests of every client, so that among one client's sets the one asked for longest
// ago has the smallest number.
std::atomic<uint64_t> g_requestOrder{0};

// Cancels the set's requests, queued or running, and forgets it. Under the client's result-set mutex.
void ReleaseLocked(std::map<uint64_t, ResultSet>& sets, std::map<uint64_t, ResultSet>::iterator set) {
    // Comes before the erase, which invalidates the iterator. A counter at 7 becomes 8, so job 7
    // is no longer current.
    set->second.requestCounter->fetch_add(1);
    sets.erase(set);
}

// Under the client's result-set mutex; the map is not empty.
void ReleaseOldestLocked(std::map<uint64_t, ResultSet>& sets) {
    // A linear search: of sets numbered 4, 9 and 6, the one with 4 is released.
    const auto oldest = std::min_element(sets.begin(), sets.end(), [](const auto& a, const auto& b) {
        return a.second.requestOrder < b.second.requestOrder;
    });
    ReleaseLocked(sets, oldest);
}

}  // namespace

bool QueueQuery(const std::shared_ptr<Client>& client, uint32_t requestId, FileNameQuery query, bool rerun) {
    if (!client) return false;
    std::shared_ptr<std::atomic<int32_t>> counter;
    {
        const std::lock_guard<std::mutex> lock(client->resultSetMutex);
        auto set = client->resultSets.find(query.resultSetId);
        if (set == client->resultSets.end()) {
            // Released after the broadcast copied it: a re-run must not bring it back.
            if (rerun) return false;
            // Reached only for an id not held yet; at 256 sets one leaves before the new one
            // enters, so the count stays at 256.
            if (client->resultSets.size() >= kMaxResultSets) ReleaseOldestLocked(client->resultSets);
            set = client->resultSets.emplace(query.resultSetId, ResultSet{}).first;
        } else if (rerun && set->second.latestRequestId != requestId) {
            // If the broadcast copied request 5 and the client has asked for 6 since, re-running 5
            // would make the newer request stale.
            return false;
        }
        ResultSet& entry = set->second;
        entry.latestRequestId = requestId;
        // Copied, because the set needs the query for later re-runs while the job takes the
        // original by move.
        entry.query = query;
        // A re-run stores the id that is already there, so it does not make an earlier job of the
        // same request stale.
        entry.requestCounter->exchange(static_cast<int32_t>(requestId));
        // A re-run keeps the set's place, so broadcasts do not make a live set look recently asked
        // for.
        if (!rerun) entry.requestOrder = ++g_requestOrder;
        counter = entry.requestCounter;
    }
    const uint64_t stamp = HostChangeStamp();
    SearchJob job;
    job.client = client;
    job.requestId = requestId;
    job.query = std::move(query);
    job.requestCounter = std::move(counter);
    TheSearchQueue().Queue(std::move(job), stamp);
    return true;
}

bool HandleQueryRequest(const std::shared_ptr<Client>& client, const ipc::FrameHeader& header,
                        FileNameQuery query) {
    query.limit = std::min(query.limit, kMaxQueryLimit);
    QueueQuery(client, header.requestId, std::move(query), false);
    return true;
}

void ReleaseResultSet(Client& client, uint64_t resultSetId) {
    const std::lock_guard<std::mutex> lock(client.resultSetMutex);
    const auto set = client.resultSets.find(resultSetId);
    if (set != client.resultSets.end()) ReleaseLocked(client.resultSets, set);
}

void CancelResultSets(Client& client) {
    const std::lock_guard<std::mutex> lock(client.resultSetMutex);
    for (auto& [id, set] : client.resultSets) set.requestCounter->fetch_add(1);
    client.resultSets.clear();
}

void QueueLiveReruns(const std::shared_ptr<Client>& client) {
    if (!client) return;
    // Copied under the lock and queued after it, since QueueQuery locks the same mutex, which a
    // thread cannot take twice.
    std::vector<std::pair<uint32_t, FileNameQuery>> live;
    {
        const std::lock_guard<std::mutex> lock(client->resultSetMutex);
        for (const auto& [id, set] : client->resultSets) {
            if (set.query.live) live.emplace_back(set.latestRequestId, set.query);
        }
    }
    for (auto& [requestId, query] : live) QueueQuery(client, requestId, std::move(query), true);
}

}  // namespace quorl::index
