/*
 * Queues jobs of several lettered clients in a SearchQueue and checks in which order they come
 * back. The cases cover a newer request replacing an older one of its set, turns between clients,
 * a job put back after it was taken, and a stop. A case fills queue_ through Job, and the ordering
 * cases drain it with TakeAll, which turns client pointers back into letters. Everything runs on
 * the test's own thread, so the expected sequences are exact.
 */
#include "index/host/search_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "index/host/client.h"
#include "index/host/host_stop.h"

namespace quorl::index {
namespace {

// Which client (by its letter) and which request id each taken job was.
using Taken = std::vector<std::pair<char, uint32_t>>;

class SearchQueueTest : public testing::Test {
protected:
    void SetUp() override { stop_.Start(); }

    // letters_ keeps the raw pointer, not a shared one, so this table adds no reference. The
    // use_count of 1 in the stop case depends on that.
    std::shared_ptr<Client> NewClient(char letter) {
        auto client = std::make_shared<Client>(INVALID_HANDLE_VALUE);
        letters_.emplace_back(client.get(), letter);
        return client;
    }

    static SearchJob Job(const std::shared_ptr<Client>& client, uint64_t setId, uint32_t requestId) {
        SearchJob job;
        job.client = client;
        job.requestId = requestId;
        job.query.resultSetId = setId;
        job.requestCounter = std::make_shared<std::atomic<int32_t>>(static_cast<int32_t>(requestId));
        return job;
    }

    Taken TakeAll() {
        Taken taken;
        SearchJob job;
        // The size is checked first, so the drain ends on an empty queue without calling Take.
        while (queue_.Size() > 0 && queue_.Take(job, stop_)) {
            char letter = '?';
            for (const auto& [client, name] : letters_) {
                if (client == job.client.get()) letter = name;
            }
            taken.emplace_back(letter, job.requestId);
        }
        return taken;
    }

    HostStop stop_;
    SearchQueue queue_;
    std::vector<std::pair<const Client*, char>> letters_;
};

TEST_F(SearchQueueTest, ANewerRequestOfASetTakesTheOlderOneOut) {
    const auto a = NewClient('a');
    const auto b = NewClient('b');
    queue_.Queue(Job(a, 7, 1), 0);
    queue_.Queue(Job(a, 8, 2), 0);
    queue_.Queue(Job(b, 7, 3), 0);
    queue_.Queue(Job(a, 7, 4), 0);
    EXPECT_EQ(queue_.Size(), 3u);
    // Request 4 drops request 1 and joins the end of a's line, leaving a with 2, 4 and b with 3.
    // Taking in turns gives 2, 3, 4.
    EXPECT_EQ(TakeAll(), (Taken{{'a', 2}, {'b', 3}, {'a', 4}})) << "set 7 of b is another set";
}

TEST_F(SearchQueueTest, ClientsAreServedInTurn) {
    const auto a = NewClient('a');
    const auto b = NewClient('b');
    const auto c = NewClient('c');
    for (uint32_t set = 1; set <= 4; ++set) queue_.Queue(Job(a, set, set), 0);
    queue_.Queue(Job(b, 1, 11), 0);
    queue_.Queue(Job(b, 2, 12), 0);
    SearchJob first;
    ASSERT_TRUE(queue_.Take(first, stop_));
    EXPECT_EQ(first.requestId, 1u);
    queue_.Queue(Job(c, 1, 21), 0);  // joins behind the clients already waiting
    queue_.Queue(Job(a, 5, 5), 0);   // in a's own line, behind its other jobs
    // After a's first job the turn order is b, a, and c joins behind them. One round gives 11, 2,
    // 21, the next 12, 3, and then only a has jobs left: 4, 5.
    EXPECT_EQ(TakeAll(), (Taken{{'b', 11}, {'a', 2}, {'c', 21}, {'b', 12}, {'a', 3}, {'a', 4}, {'a', 5}}));
}

TEST_F(SearchQueueTest, AJobQueuedAgainYieldsToANewerOneOfItsSet) {
    const auto a = NewClient('a');
    const auto b = NewClient('b');
    queue_.Queue(Job(a, 7, 1), 0);
    queue_.Queue(Job(b, 1, 11), 0);
    SearchJob ran;
    ASSERT_TRUE(queue_.Take(ran, stop_));
    queue_.Queue(Job(a, 7, 2), 0);
    // Request 2 of set 7 is already waiting, so the older request 1 is refused. Moved to set 8 it
    // has no rival and is accepted behind request 2.
    EXPECT_FALSE(queue_.QueueAgain(ran));
    ran.query.resultSetId = 8;
    EXPECT_TRUE(queue_.QueueAgain(ran));
    EXPECT_EQ(TakeAll(), (Taken{{'b', 11}, {'a', 2}, {'a', 1}}));
}

TEST_F(SearchQueueTest, AStopEmptiesTheQueue) {
    const auto a = NewClient('a');
    queue_.Queue(Job(a, 1, 1), 0);
    queue_.Queue(Job(a, 2, 2), 0);
    stop_.ClearRunFlag();
    SearchJob job;
    EXPECT_FALSE(queue_.Take(job, stop_));
    EXPECT_EQ(queue_.Size(), 0u);
    EXPECT_EQ(a.use_count(), 1) << "no job holds the client any longer";
}

}  // namespace
}  // namespace quorl::index
