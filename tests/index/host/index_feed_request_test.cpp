/*
 * Drives HandleIndexFeedRequest and checks when a follower is answered at once, when it is held,
 * and what its reply carries. Serve sends one request, counts the calls of the wait callback in
 * waits_ and decodes the single reply, so a test can compare both. Positions are taken relative to
 * engine_.latest_sequence, which Append moves on. The last tests cover the host's stop signals and
 * the records left out for a caller.
 */
#include "index/host/index_feed_request.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "index/host/host_state.h"
#include "tests/index/engine/query_fixture.h"
#include "tests/index/host/feed_handler_fixture.h"
#include "tests/index/host/wire_reader.h"

namespace quorl::index {
namespace {

using test::FeedHandlerTest;
using test::HostRole;
using test::QueryBase;
using test::WireReader;

constexpr uint64_t kGeneration = 0x5150;

struct FeedOut {
    uint64_t generation = 0;
    uint64_t newest = 0;
    uint64_t next = 0;
    uint32_t flags = 0;
    std::vector<std::wstring> paths;
};

// Bits of the reply's flags word: a ready host with nothing newer to report sends 1 | 2 = 3.
constexpr uint32_t kReady = 1;
constexpr uint32_t kUpToDate = 2;
constexpr uint32_t kReset = 4;

// C:\open\a.txt and C:\hidden\b.txt in the index, which is ready; the engine's feed generation is
// kGeneration and its journal holds two changes.
class IndexFeedRequestTest : public FeedHandlerTest {
protected:
    void SetUp() override {
        FeedHandlerTest::SetUp();
        // The value Add returns is passed as the parent of the entries below it; -1 is given for
        // the volume, which has no parent.
        const int32_t c = base_.Add(engine_, -1, L"C:", true);
        const int32_t open = base_.Add(engine_, c, L"open", true);
        base_.Add(engine_, open, L"a.txt", false, 10);
        const int32_t hidden = base_.Add(engine_, c, L"hidden", true);
        base_.Add(engine_, hidden, L"b.txt", false, 20);
        base_.Install(engine_, false, false);
        engine_.ready = true;
        engine_.feed_generation = kGeneration;
        Append(L"C:\\open\\first.txt");
        Append(L"C:\\open\\second.txt");
    }

    void Append(const std::wstring& path) {
        ChangeRecord record;
        record.path = path;
        record.kind = ChangeKind::Created;
        // The append runs under the exclusive index lock. A wait callback may call this in the
        // middle of a request, so it relies on the handler not holding that lock while it waits.
        const std::lock_guard<SlimLock> exclusive(engine_.index_lock);
        engine_.AppendToChangeJournal(record);
    }

    // The position counts as already seen: a request at the head finds nothing new, one at head -
    // 2 gets the last two records.
    static IndexFeedRequest Changes(uint64_t generation, uint64_t position) {
        IndexFeedRequest request;
        request.mode = IndexFeedRequestMode::ChangesSince;
        request.generation = generation;
        request.position = position;
        return request;
    }

    // Serves the request with a wait that counts its calls and runs `onWait` (may be empty), and
    // reads the one reply.
    FeedOut Serve(const IndexFeedRequest& request, const std::function<bool()>& onWait = {}) {
        const auto client = MakeClient();
        // Reset here so that a test calling Serve more than once sees the rounds of its latest
        // request alone.
        waits_ = 0;
        const FeedWait wait = [&] {
            ++waits_;
            // True reports a stop and ends the hold; false lets it go on, so an empty onWait runs
            // the full number of rounds.
            return onWait ? onWait() : false;
        };
        EXPECT_TRUE(HandleIndexFeedRequest(*client, Request(7, 31), request, wait));
        const test::TakenReply reply = TakeReply(*client);
        EXPECT_TRUE(reply.present);
        EXPECT_EQ(reply.header.op, 107u);
        EXPECT_EQ(reply.header.requestId, 31u);
        EXPECT_FALSE(TakeReply(*client).present);

        WireReader in(reply.payload);
        FeedOut out;
        EXPECT_EQ(in.U32(), 1u);
        out.generation = in.U64();
        out.newest = in.U64();
        out.next = in.U64();
        out.flags = in.U32();
        const uint32_t count = in.U32();
        // Checking Failed() ends the loop on a short payload, whatever count was read from it.
        for (uint32_t i = 0; i < count && !in.Failed(); ++i) {
            // These fields are read only to move on to the path. Skipping one would shift what
            // follows and trip the AtEnd check below.
            in.U64();
            in.U64();
            in.U64();
            in.U32();
            in.U32();
            out.paths.push_back(in.Str());
            in.Str();
        }
        EXPECT_TRUE(in.AtEnd());
        return out;
    }

    QueryBase base_;
    int waits_ = 0;
};

TEST_F(IndexFeedRequestTest, AFirstFollowerGetsTheJournalHeadAtOnce) {
    // Generation 0 is a follower that has none yet. It gets the head as its next position, not the
    // two changes made in SetUp.
    const FeedOut out = Serve(Changes(0, 0));
    EXPECT_EQ(out.generation, kGeneration);
    EXPECT_EQ(out.next, out.newest);
    EXPECT_EQ(out.newest, engine_.latest_sequence);
    EXPECT_EQ(out.flags, kReady | kUpToDate);
    EXPECT_TRUE(out.paths.empty());
    EXPECT_EQ(waits_, 0) << "a follower without a generation is not held";
}

TEST_F(IndexFeedRequestTest, AGenerationOfAnEarlierRunIsReset) {
    // A position has meaning only within its own generation, so position 1 is not looked up and
    // the follower is told to start over.
    const FeedOut out = Serve(Changes(kGeneration - 1, 1));
    EXPECT_EQ(out.generation, kGeneration);
    EXPECT_NE(out.flags & kReset, 0u);
    EXPECT_TRUE(out.paths.empty());
    EXPECT_EQ(waits_, 0);
}

TEST_F(IndexFeedRequestTest, AFollowerWithChangesWaitingIsAnsweredWithoutBeingHeld) {
    // SetUp appended two records, so two behind the head lies just before the first; both come
    // back, oldest first.
    const FeedOut out = Serve(Changes(kGeneration, engine_.latest_sequence - 2));
    EXPECT_EQ(out.paths, (std::vector<std::wstring>{L"C:\\open\\first.txt", L"C:\\open\\second.txt"}));
    EXPECT_EQ(waits_, 0);
}

TEST_F(IndexFeedRequestTest, AnUpToDateFollowerIsHeldTenRoundsWhenNothingChanges) {
    const FeedOut out = Serve(Changes(kGeneration, engine_.latest_sequence));
    EXPECT_EQ(waits_, static_cast<int>(kFeedWaitRounds));
    EXPECT_EQ(out.flags, kReady | kUpToDate);
    EXPECT_TRUE(out.paths.empty());
}

TEST_F(IndexFeedRequestTest, AChangeDuringTheHoldIsAnsweredAtOnce) {
    const uint64_t head = engine_.latest_sequence;
    const FeedOut out = Serve(Changes(kGeneration, head), [&] {
        // The third wait adds a record and still returns false, so it is the handler's own look at
        // the journal after the wait that ends the hold.
        if (waits_ == 3) Append(L"C:\\open\\third.txt");
        return false;
    });
    EXPECT_EQ(waits_, 3);
    EXPECT_EQ(out.paths, (std::vector<std::wstring>{L"C:\\open\\third.txt"}));
    EXPECT_EQ(out.next, head + 1);
}

TEST_F(IndexFeedRequestTest, AStopEndsTheHold) {
    // A stop reported by the wait still produces a reply, which Serve insists on; the cleared run
    // flag below makes the handler return false without waiting.
    Serve(Changes(kGeneration, engine_.latest_sequence), [] { return true; });
    EXPECT_EQ(waits_, 1) << "the stop event was set";

    TheHostState().stop.ClearRunFlag();
    const auto client = MakeClient();
    int waits = 0;
    EXPECT_FALSE(HandleIndexFeedRequest(*client, Request(7, 1), Changes(kGeneration, engine_.latest_sequence), [&] {
        ++waits;
        return false;
    })) << "a stopping host queues nothing";
    EXPECT_EQ(waits, 0) << "a stopping host holds no follower";
}

TEST_F(IndexFeedRequestTest, TheHostsWaitReportsAStopThroughItsEventOrItsRunFlag) {
    HostStop& stop = TheHostState().stop;
    EXPECT_FALSE(WaitOnHostStop()) << "a running host without an event yet";
    ASSERT_TRUE(stop.CreateStopEvent());
    EXPECT_FALSE(WaitOnHostStop()) << "the event is clear";
    // This sets the event and also clears the run flag, which is why the answer stays true after
    // the event is closed.
    stop.RequestStop();
    EXPECT_TRUE(WaitOnHostStop());
    stop.CloseStopEvent();
    EXPECT_TRUE(WaitOnHostStop()) << "the event is gone and the run flag clear";
}

TEST_F(IndexFeedRequestTest, AFilteringHostDropsRecordsTheCallerMayNotSee) {
    StartHost(HostRole::FilteringTestHost, L"C:\\hidden");
    // A default request lists the index instead of the journal, and the folders open and hidden do
    // not appear among its records.
    IndexFeedRequest all;
    all.generation = kGeneration;
    EXPECT_EQ(Serve(all).paths, (std::vector<std::wstring>{L"C:\\open\\a.txt"}));

    IndexFeedRequest hiddenScope = all;
    hiddenScope.scope = L"C:\\hidden";
    EXPECT_TRUE(Serve(hiddenScope).paths.empty());

    // Repeating the request in the other role shows that b.txt was in the index and was withheld
    // by the filter.
    StartHost(HostRole::UserMode);
    EXPECT_EQ(Serve(all).paths, (std::vector<std::wstring>{L"C:\\open\\a.txt", L"C:\\hidden\\b.txt"}));
}

}  // namespace
}  // namespace quorl::index
