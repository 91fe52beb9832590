// The query service over an engine with a small base: requests recorded in their result sets,
// queued, run by the search worker's step and answered in the clients' reply queues.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "index/engine/engine.h"
#include "index/host/client.h"
#include "index/host/directory_access.h"
#include "index/host/host_state.h"
#include "index/host/query_requests.h"
#include "index/host/search_queue.h"
#include "index/host/search_worker.h"
#include "tests/index/engine/query_fixture.h"
#include "tests/index/host/wire_writer.h"

namespace quorl::index {
namespace {

using Paths = std::vector<std::wstring>;

constexpr size_t kReplyPayloadLimit = 0x3000000;  // the wire's

// One reply 102 as the wire tables lay it out.
struct Answer {
    uint32_t requestId = 0;
    uint32_t total = 0;
    Paths paths;
    uint64_t stamp = 0;
};

// Reads a payload from front to back, so the calls have to follow the order of the fields. It
// keeps a reference, and the bytes must outlive the reader. A read past the end fails the test,
// gives zeros and does not advance.
class ResultsReader {
public:
    explicit ResultsReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    uint32_t U32() {
        uint32_t value = 0;
        Copy(&value, 4);
        return value;
    }
    uint64_t U64() {
        uint64_t value = 0;
        Copy(&value, 8);
        return value;
    }
    std::wstring Str() {
        // The length counts UTF-16 units, so twice as many bytes follow it.
        std::wstring text(U32(), L'\0');
        Copy(text.data(), text.size() * 2);
        return text;
    }
    bool AtEnd() const { return at_ == bytes_.size(); }

private:
    // Returns void because ASSERT_LE needs that. The position moves only after a size has passed
    // the check, so the subtraction cannot wrap below zero.
    void Copy(void* out, size_t size) {
        ASSERT_LE(size, bytes_.size() - at_);
        std::memcpy(out, bytes_.data() + at_, size);
        at_ += size;
    }
    const std::vector<uint8_t>& bytes_;
    size_t at_ = 0;
};

Answer ReadAnswer(const QueuedFrame& frame) {
    // The function returns a value, so it cannot use the ASSERT macros; a wrong op is recorded and
    // reading goes on.
    EXPECT_EQ(frame.header.op, 102u);
    Answer answer;
    answer.requestId = frame.header.requestId;
    ResultsReader in(frame.payload);
    answer.total = in.U32();
    const uint32_t count = in.U32();
    for (uint32_t i = 0; i < count; ++i) {
        answer.paths.push_back(in.Str());
        // The name, the flag and the two 64-bit values are not kept, but they have to be read to
        // reach the next hit.
        in.Str();
        in.U32();
        in.U64();
        in.U64();
    }
    answer.stamp = in.U64();
    // Bytes left over would mean that the layout read here differs from the one written.
    EXPECT_TRUE(in.AtEnd());
    return answer;
}

// C:\ with docs\a.txt, docs\b.txt, hidden\secret.txt and notes.md.
class QueryServiceTest : public testing::Test {
protected:
    // The host state and the search queue are shared by the whole process. Each test therefore
    // points the state at its own engine, starts the run flag and empties the queue before it
    // queues anything.
    void SetUp() override {
        root_ = base_.Add(engine_, -1, L"C:", true);
        docs_ = base_.Add(engine_, root_, L"docs", true);
        base_.Add(engine_, docs_, L"a.txt", false);
        base_.Add(engine_, docs_, L"b.txt", false);
        const int32_t hidden = base_.Add(engine_, root_, L"hidden", true);
        base_.Add(engine_, hidden, L"secret.txt", false);
        base_.Add(engine_, root_, L"notes.md", false);
        base_.Install(engine_, false, false);
        HostState& state = TheHostState();
        state.engine = &engine_;
        state.stop.Start();
        TheSearchQueue().Clear();
    }
    // The engine dies with the fixture, so the shared state must not keep its address. The test
    // and filter flags and the directory opener are reset here as well, on behalf of the derived
    // fixture, which has no TearDown of its own.
    void TearDown() override {
        TheSearchQueue().Clear();
        HostState& state = TheHostState();
        state.engine = nullptr;
        state.test = false;
        state.caller_filter = false;
        state.stop.ClearRunFlag();
        SetDirectoryOpener({});
    }

    // There is no pipe behind this client; the tests take replies straight from its queue.
    static std::shared_ptr<Client> NewClient() { return std::make_shared<Client>(INVALID_HANDLE_VALUE); }

    // The limit of 100 lies far above the fixture's handful of files, so it cuts no hits from the
    // lists the tests compare.
    static FileNameQuery Query(const std::wstring& words, uint64_t setId, bool live = false) {
        FileNameQuery query;
        query.text = L"nopinyin: " + words;
        query.resultSetId = setId;
        query.live = live;
        query.limit = 100;
        query.ranked = false;
        return query;
    }

    // One step of the worker; the queue must hold a job, since the step waits for one.
    static SearchJobEnd ServeNext(const ClientQueryRun& run = RunClientQuery) {
        EXPECT_GT(TheSearchQueue().Size(), 0u);
        // The expectation above records a failure but does not leave the function, so this return
        // is what keeps Take from waiting on an empty queue.
        if (TheSearchQueue().Size() == 0) return SearchJobEnd::Dropped;
        SearchJob job;
        EXPECT_TRUE(TheSearchQueue().Take(job, TheHostState().stop));
        // The job is moved in, so no copy here holds on to the client; the tests that look at
        // use_count rely on this.
        return ServeSearchJob(std::move(job), TheSearchQueue(), run);
    }

    static std::vector<Answer> Answers(Client& client) {
        std::vector<Answer> answers;
        QueuedFrame frame;
        // The count is checked first because TakeNext can wait for a frame. FinishSend then closes
        // each take, as a sender would.
        while (client.queue.QueuedFrames() > 0 && client.queue.TakeNext(frame, {})) {
            client.queue.FinishSend(frame);
            answers.push_back(ReadAnswer(frame));
        }
        return answers;
    }

    static std::vector<uint32_t> RequestIds(const std::vector<Answer>& answers) {
        std::vector<uint32_t> ids;
        for (const Answer& answer : answers) ids.push_back(answer.requestId);
        return ids;
    }

    test::QueryBase base_;
    Engine engine_;
    int32_t root_ = -1;
    int32_t docs_ = -1;
};

TEST_F(QueryServiceTest, AQueryIsAnsweredWithItsHitsAndTheChangeStamp) {
    // The reply's stamp comes from this counter, so 41 has to come back below.
    engine_.commit_count = 41;
    const auto client = NewClient();
    // Request 5 asks for result set 3. The last argument is false for a client's own request and
    // true for a re-run of a live set.
    ASSERT_TRUE(QueueQuery(client, 5, Query(L"txt", 3), false));
    EXPECT_EQ(ServeNext(), SearchJobEnd::Answered);
    const std::vector<Answer> answers = Answers(*client);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].requestId, 5u);
    EXPECT_EQ(answers[0].total, 3u);
    EXPECT_EQ(answers[0].paths, (Paths{L"C:\\docs\\a.txt", L"C:\\docs\\b.txt", L"C:\\hidden\\secret.txt"}));
    EXPECT_EQ(answers[0].stamp, 41u);
    // A job or queue entry that still held the client would make this 2.
    EXPECT_EQ(client.use_count(), 1) << "the finished job let go of its client";
}

TEST_F(QueryServiceTest, OnlyTheNewerOfTwoQueuedRequestsOfASetIsAnswered) {
    const auto client = NewClient();
    QueueQuery(client, 1, Query(L"txt", 7), false);
    QueueQuery(client, 2, Query(L"md", 7), false);
    // Both requests name set 7, so the second takes the place of the first while it waits, and the
    // queue does not grow.
    ASSERT_EQ(TheSearchQueue().Size(), 1u);
    EXPECT_EQ(ServeNext(), SearchJobEnd::Answered);
    const std::vector<Answer> answers = Answers(*client);
    ASSERT_EQ(RequestIds(answers), (std::vector<uint32_t>{2}));
    EXPECT_EQ(answers[0].paths, (Paths{L"C:\\notes.md"}));
}

TEST_F(QueryServiceTest, ARequestThatArrivesWhileTheOlderRunsDropsTheOlder) {
    const auto client = NewClient();
    QueueQuery(client, 1, Query(L"txt", 7), false);
    // Queues request 2 after the worker has taken request 1 but before its query runs, which gives
    // the overlap without a second thread.
    const ClientQueryRun newerArrives = [&](Client& runFor, const SearchJob& job) {
        QueueQuery(client, 2, Query(L"md", 7), false);
        return RunClientQuery(runFor, job);
    };
    // Request 1 is already off the queue, so it can only be dropped in its own step. The next step
    // then finds request 2.
    EXPECT_EQ(ServeNext(newerArrives), SearchJobEnd::Dropped);
    EXPECT_EQ(ServeNext(), SearchJobEnd::Answered);
    EXPECT_EQ(RequestIds(Answers(*client)), (std::vector<uint32_t>{2}));
}

TEST_F(QueryServiceTest, TwoSetsAreBothAnsweredInQueueOrder) {
    const auto client = NewClient();
    // The sets differ, so neither request replaces the other and both jobs stay queued.
    QueueQuery(client, 1, Query(L"md", 7), false);
    QueueQuery(client, 2, Query(L"a.txt", 8), false);
    EXPECT_EQ(ServeNext(), SearchJobEnd::Answered);
    EXPECT_EQ(ServeNext(), SearchJobEnd::Answered);
    const std::vector<Answer> answers = Answers(*client);
    ASSERT_EQ(RequestIds(answers), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(answers[0].paths, (Paths{L"C:\\notes.md"}));
    EXPECT_EQ(answers[1].paths, (Paths{L"C:\\docs\\a.txt"}));
}

TEST_F(QueryServiceTest, ARequestWithoutAnIdIsSetZeroAndReleasingZeroCancelsIt) {
    const auto client = NewClient();
    FileNameQuery query = Query(L"txt", 0);
    ipc::FrameHeader header;
    header.requestId = 9;
    // The request id comes from the frame header and the set id from the query, where 0 is a set
    // like the others.
    ASSERT_TRUE(HandleQueryRequest(client, header, query));
    // Counted before the lookup below, since operator[] would itself add a missing set.
    ASSERT_EQ(client->resultSets.count(0), 1u);
    EXPECT_EQ(client->resultSets[0].latestRequestId, 9u);
    ReleaseResultSet(*client, 0);
    EXPECT_TRUE(client->resultSets.empty());
    // The release removes the set but leaves its job queued. The worker still takes the job, then
    // finds it cancelled.
    EXPECT_EQ(ServeNext(), SearchJobEnd::Dropped);
    EXPECT_TRUE(Answers(*client).empty());
}

TEST_F(QueryServiceTest, TheLimitIsHeldToOneHundredThousand) {
    const auto client = NewClient();
    FileNameQuery query = Query(L"txt", 1);
    query.limit = 200000;
    HandleQueryRequest(client, ipc::FrameHeader{}, query);
    // The limit is already lowered in the stored query, from 200000 to 100000, before the worker
    // runs anything.
    EXPECT_EQ(client->resultSets[1].query.limit, 100000u);
}

TEST_F(QueryServiceTest, ReleasingAnUnknownSetChangesNothingAndSendsNothing) {
    const auto client = NewClient();
    QueueQuery(client, 4, Query(L"txt", 3), false);
    // This copy of the shared counter shows the set's current request, 4, and can be read whatever
    // happens to the set.
    const auto counter = client->resultSets[3].requestCounter;
    ReleaseResultSet(*client, 9);
    EXPECT_EQ(client->resultSets.size(), 1u);
    EXPECT_EQ(counter->load(), 4);
    EXPECT_EQ(client->queue.QueuedFrames(), 0u);
    EXPECT_EQ(ServeNext(), SearchJobEnd::Answered);
    EXPECT_EQ(RequestIds(Answers(*client)), (std::vector<uint32_t>{4}));
}

TEST_F(QueryServiceTest, ALiveSetIsAnsweredAgainOnlyWhenItsHitsChange) {
    const auto client = NewClient();
    QueueQuery(client, 3, Query(L"txt", 1, true), false);
    QueueQuery(client, 4, Query(L"md", 2), false);  // not live: never run again
    EXPECT_EQ(ServeNext(), SearchJobEnd::Answered);
    EXPECT_EQ(ServeNext(), SearchJobEnd::Answered);
    // This also drains the queue, so the checks below see only replies to the re-runs.
    ASSERT_EQ(Answers(*client).size(), 2u);

    // A change elsewhere: only the stamp would differ.
    ++engine_.commit_count;
    ++engine_.change_generation;
    QueueLiveReruns(client);
    // The one job is for set 1. Its hits are the same as before, so the run ends as Unchanged and
    // sends nothing.
    ASSERT_EQ(TheSearchQueue().Size(), 1u);
    EXPECT_EQ(ServeNext(), SearchJobEnd::Unchanged);
    EXPECT_TRUE(Answers(*client).empty());

    // A fourth file that matches txt changes the hits, so this re-run is answered, under the id of
    // the original request 3.
    test::AddOverlayNode(engine_, docs_, L"c.txt", false);
    QueueLiveReruns(client);
    EXPECT_EQ(ServeNext(), SearchJobEnd::Answered);
    const std::vector<Answer> answers = Answers(*client);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].requestId, 3u);
    EXPECT_EQ(answers[0].total, 4u);
    EXPECT_EQ(answers[0].stamp, engine_.commit_count.load());
}

TEST_F(QueryServiceTest, AReRunOfAReplacedOrReleasedSetIsDropped) {
    const auto client = NewClient();
    QueueQuery(client, 3, Query(L"txt", 1, true), false);
    QueueQuery(client, 5, Query(L"txt", 1, true), false);
    // Empties the queue but leaves the client's sets alone: set 1 still has request 5 as its
    // latest, and a re-run for request 3 is refused on that ground.
    TheSearchQueue().Clear();
    EXPECT_FALSE(QueueQuery(client, 3, Query(L"txt", 1, true), true)) << "replaced by request 5";
    ReleaseResultSet(*client, 1);
    EXPECT_FALSE(QueueQuery(client, 5, Query(L"txt", 1, true), true)) << "released";
    EXPECT_TRUE(client->resultSets.empty()) << "a re-run does not bring a released set back";
    EXPECT_EQ(TheSearchQueue().Size(), 0u);
}

TEST_F(QueryServiceTest, AClientThatLeavesDuringItsQueryGetsNoReply) {
    const auto client = NewClient();
    QueueQuery(client, 1, Query(L"txt", 1), false);
    // The client leaves after its job was taken. The query still runs to its end, but its result
    // must not be queued.
    const ClientQueryRun leaves = [](Client& runFor, const SearchJob& job) {
        DropClient(runFor);
        return RunClientQuery(runFor, job);
    };
    EXPECT_EQ(ServeNext(leaves), SearchJobEnd::Dropped);
    EXPECT_EQ(TheSearchQueue().Size(), 0u);
    EXPECT_EQ(client.use_count(), 1) << "the job is gone with its reference";
}

TEST_F(QueryServiceTest, ATornDownClientsSetsAreCancelledAndForgotten) {
    const auto client = NewClient();
    QueueQuery(client, 1, Query(L"txt", 1), false);
    QueueQuery(client, 2, Query(L"md", 2), false);
    // The counters are copied out before the sets are erased. A running scan watches such a
    // counter, so its value has to change even after the set is gone.
    const auto counterOfOne = client->resultSets[1].requestCounter;
    const auto counterOfTwo = client->resultSets[2].requestCounter;
    CancelResultSets(*client);
    EXPECT_TRUE(client->resultSets.empty());
    EXPECT_NE(counterOfOne->load(), 1) << "a scan still running for it stops";
    EXPECT_NE(counterOfTwo->load(), 2);
    // Both jobs are still queued after the teardown, and each is dropped as the worker reaches it.
    EXPECT_EQ(ServeNext(), SearchJobEnd::Dropped);
    EXPECT_EQ(ServeNext(), SearchJobEnd::Dropped);
}

TEST_F(QueryServiceTest, AQueryThatRunsOutOfMemoryIsDroppedAndTheWorkerGoesOn) {
    const auto client = NewClient();
    QueueQuery(client, 1, Query(L"txt", 1), false);
    QueueQuery(client, 2, Query(L"md", 2), false);
    // The body only throws, so the return type is written out; it would otherwise be deduced as
    // void and not fit ClientQueryRun.
    const ClientQueryRun outOfMemory = [](Client&, const SearchJob&) -> VisibleQueryOutcome {
        throw std::bad_alloc();
    };
    // The exception must not leave the step, or it would end the worker along with the requests of
    // other clients.
    EXPECT_EQ(ServeNext(outOfMemory), SearchJobEnd::Dropped);
    EXPECT_EQ(ServeNext(), SearchJobEnd::Answered);
    EXPECT_EQ(RequestIds(Answers(*client)), (std::vector<uint32_t>{2}));
}

TEST_F(QueryServiceTest, HitsPastTheReplyLimitAreAnsweredWithTheTotalAlone) {
    engine_.commit_count = 6;
    const auto client = NewClient();
    QueueQuery(client, 1, Query(L"txt", 1), false);
    const ClientQueryRun huge = [](Client&, const SearchJob&) {
        VisibleQueryOutcome outcome;
        // Marks the run as complete. A default outcome counts as a query that gave up and would be
        // queued again.
        outcome.end = VisibleQueryEnd::Final;
        outcome.result.total = 2000000;
        const std::wstring longPath(30000, L'x');
        // The path alone takes 60000 bytes. The limit divided by that is 838, and one more makes
        // 839 hits, or 50340000 bytes against 50331648.
        outcome.result.hits.assign(kReplyPayloadLimit / (longPath.size() * 2) + 1, FileNameHit{longPath, L"x"});
        return outcome;
    };
    EXPECT_EQ(ServeNext(huge), SearchJobEnd::Answered);
    QueuedFrame frame;
    ASSERT_EQ(client->queue.QueuedFrames(), 1u);
    ASSERT_TRUE(client->queue.TakeNext(frame, {}));
    // Sixteen bytes in all: the full total, a count of zero and the stamp 6.
    EXPECT_EQ(frame.payload, test::WireWriter().U32(2000000).U32(0).U64(6).bytes());
}

TEST_F(QueryServiceTest, ANewSetBeyondTheCapReleasesTheSetAskedForLongestAgo) {
    const auto client = NewClient();
    // Request ids equal set ids here, so the counter of set 2 holds 2 until that set is cancelled.
    for (uint32_t set = 1; set <= kMaxResultSets; ++set) QueueQuery(client, set, Query(L"txt", set), false);
    ASSERT_EQ(client->resultSets.size(), kMaxResultSets);
    // Asking again makes set 1 the newest, which leaves set 2 as the one asked for longest ago.
    QueueQuery(client, 1001, Query(L"md", 1), false);  // set 1 is asked for again
    const auto counterOfTwo = client->resultSets[2].requestCounter;

    QueueQuery(client, 1002, Query(L"md", 9999), false);
    EXPECT_EQ(client->resultSets.size(), kMaxResultSets);
    EXPECT_EQ(client->resultSets.count(2), 0u);
    EXPECT_EQ(client->resultSets.count(1), 1u);
    EXPECT_EQ(client->resultSets.count(9999), 1u);
    EXPECT_NE(counterOfTwo->load(), 2) << "its queued request is cancelled, as a release would";

    // With set 2 gone and set 1 renewed, set 3 is now the oldest and has to make room.
    QueueQuery(client, 1003, Query(L"md", 10000), false);
    EXPECT_EQ(client->resultSets.count(3), 0u);
}

TEST_F(QueryServiceTest, TheWorkerTakesOneJobOfEachClientInTurn) {
    const auto busy = NewClient();
    const auto other = NewClient();
    for (uint32_t set = 1; set <= 3; ++set) QueueQuery(busy, set, Query(L"txt", set), false);
    QueueQuery(other, 10, Query(L"md", 1), false);
    std::vector<std::pair<const Client*, uint32_t>> order;
    // Notes whose job runs and then runs the real query, so that each step still ends as Answered.
    const ClientQueryRun record = [&order](Client& runFor, const SearchJob& job) {
        order.emplace_back(&runFor, job.requestId);
        return RunClientQuery(runFor, job);
    };
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ServeNext(record), SearchJobEnd::Answered);
    // The other client queued its request fourth but is served second; the busy client's own
    // requests keep their order.
    const std::vector<std::pair<const Client*, uint32_t>> expected = {
        {busy.get(), 1}, {other.get(), 10}, {busy.get(), 2}, {busy.get(), 3}};
    EXPECT_EQ(order, expected);
}

// The caller filter of a test host: docs and the root are open to the client, hidden is not.
class FilteredQueryServiceTest : public QueryServiceTest {
protected:
    // The base SetUp runs first, since it fills the shared state that the two flags are then added
    // to.
    void SetUp() override {
        QueryServiceTest::SetUp();
        TheHostState().test = true;
        TheHostState().caller_filter = true;
        // Stands in for opening a folder on the client's behalf. It ignores the token handle and
        // decides by path alone.
        SetDirectoryOpener([](HANDLE, const std::wstring& path) { return path != L"C:\\hidden"; });
    }

    static void GiveToken(Client& client) {
        HANDLE token = nullptr;
        // The token of the test process serves as the caller's. ASSERT leaves only this helper,
        // not the test that called it. The client takes over the handle.
        ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
        client.AdoptCallerToken(common::UniqueKernelHandle(token));
    }
};

TEST_F(FilteredQueryServiceTest, TheClientSeesOnlyWhatItsTokenMayList) {
    struct Case {
        const char* name;
        bool token;
        Paths paths;
    };
    // The letter t occurs in all four file names, so secret.txt is missing from the first row only
    // because its folder is hidden. Without a token the query is still answered, with no hits.
    const Case cases[] = {
        {"with its token", true, {L"C:\\docs\\a.txt", L"C:\\docs\\b.txt", L"C:\\notes.md"}},
        {"no token captured: every folder hidden", false, {}},
    };
    for (const Case& c : cases) {
        const auto client = NewClient();
        if (c.token) GiveToken(*client);
        QueueQuery(client, 1, Query(L"t", 1), false);
        EXPECT_EQ(ServeNext(), SearchJobEnd::Answered) << c.name;
        const std::vector<Answer> answers = Answers(*client);
        ASSERT_EQ(answers.size(), 1u) << c.name;
        EXPECT_EQ(answers[0].paths, c.paths) << c.name;
    }
}

TEST_F(FilteredQueryServiceTest, AQueryWhoseVisibilityGivesUpIsQueuedAgainNeverAnsweredEmpty) {
    const auto client = NewClient();
    GiveToken(*client);
    QueueQuery(client, 1, Query(L"txt", 1), false);
    std::vector<uint32_t> requeuesSeen;
    const ClientQueryRun givesUpUntilLast = [&](Client& runFor, const SearchJob& job) {
        requeuesSeen.push_back(job.requeues);
        // A default outcome means the visibility check gave up. Only the run that has used up its
        // requeues goes on to the real query.
        if (job.requeues < kVisibilityQueryRequeues) return VisibleQueryOutcome{};
        return RunClientQuery(runFor, job);
    };
    for (uint32_t i = 0; i < kVisibilityQueryRequeues; ++i) {
        EXPECT_EQ(ServeNext(givesUpUntilLast), SearchJobEnd::Requeued);
        EXPECT_TRUE(Answers(*client).empty());
    }
    EXPECT_EQ(ServeNext(givesUpUntilLast), SearchJobEnd::Answered);
    // The counter travels with the job: three runs give up at 0, 1 and 2, and the fourth, at 3, is
    // answered.
    EXPECT_EQ(requeuesSeen, (std::vector<uint32_t>{0, 1, 2, 3}));
    const std::vector<Answer> answers = Answers(*client);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].paths, (Paths{L"C:\\docs\\a.txt", L"C:\\docs\\b.txt"}));
}

// Every resolution is wasted: the index is rebuilt (a new node epoch) while the folders are
// checked. The last requeue answers from what is decided, and no folder is: it answers that none
// of the hits is known to be visible, after three requeues and not as a first "nothing matched".
TEST_F(FilteredQueryServiceTest, AnIndexRebuiltUnderEveryCheckIsAnsweredWithWhatIsKnownVisible) {
    // Replaces the opener from SetUp. It allows every folder, so the empty answer below comes from
    // the changing generation and not from a refusal.
    SetDirectoryOpener([this](HANDLE, const std::wstring&) {
        ++engine_.index_generation;
        return true;
    });
    const auto client = NewClient();
    GiveToken(*client);
    QueueQuery(client, 1, Query(L"txt", 1), false);
    for (uint32_t i = 0; i < kVisibilityQueryRequeues; ++i) {
        EXPECT_EQ(ServeNext(), SearchJobEnd::Requeued);
        EXPECT_EQ(client->queue.QueuedFrames(), 0u);
    }
    EXPECT_EQ(ServeNext(), SearchJobEnd::Answered);
    const std::vector<Answer> answers = Answers(*client);
    ASSERT_EQ(answers.size(), 1u);
    // The total counts visible hits only; the three files that match must not show through it.
    EXPECT_EQ(answers[0].total, 0u);
    EXPECT_TRUE(answers[0].paths.empty());
}

TEST_F(FilteredQueryServiceTest, AQueryThatGivesUpOnItsLastRunIsNotAnswered) {
    const auto client = NewClient();
    // No token is given, because the run below never reaches a visibility check.
    QueueQuery(client, 1, Query(L"txt", 1), false);
    const ClientQueryRun alwaysGivesUp = [](Client&, const SearchJob&) { return VisibleQueryOutcome{}; };
    for (uint32_t i = 0; i < kVisibilityQueryRequeues; ++i) EXPECT_EQ(ServeNext(alwaysGivesUp), SearchJobEnd::Requeued);
    // The job has no requeues left. Unlike the test before, the run itself still gives up, so
    // there is no result to send and the job is dropped.
    EXPECT_EQ(ServeNext(alwaysGivesUp), SearchJobEnd::Dropped);
    EXPECT_EQ(TheSearchQueue().Size(), 0u);
    EXPECT_EQ(client->queue.QueuedFrames(), 0u) << "no answer of \"nothing matched\"";
}

TEST_F(QueryServiceTest, TheWorkerThreadAnswersQueuedQueriesUntilWokenByAStop) {
    const auto client = NewClient();
    std::thread worker(SearchWorkerThread);
    QueueQuery(client, 1, Query(L"md", 1), false);
    QueueQuery(client, 2, Query(L"a.txt", 2), false);
    std::vector<Answer> answers;
    QueuedFrame frame;
    // The size is tested first, so the loop does not wait for a third reply. TakeNext waits until
    // the worker has queued one.
    while (answers.size() < 2 && client->queue.TakeNext(frame, {})) {
        client->queue.FinishSend(frame);
        answers.push_back(ReadAnswer(frame));
    }
    // The flag is cleared before the wake-up; a worker woken while it is still set would go back
    // to waiting, and the join would hang.
    TheHostState().stop.ClearRunFlag();
    WakeSearchWorker();
    // Joined before the assertion, which can leave the test early: destroying a std::thread that
    // is still joinable ends the process.
    worker.join();
    ASSERT_EQ(RequestIds(answers), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(answers[0].paths, (Paths{L"C:\\notes.md"}));
    EXPECT_EQ(answers[1].paths, (Paths{L"C:\\docs\\a.txt"}));
}

TEST_F(QueryServiceTest, TheWorkerThreadEndsWhenTheHostStops) {
    const auto client = NewClient();
    QueueQuery(client, 1, Query(L"txt", 1), false);
    // With the flag already cleared, the worker function can run on the test's own thread and must
    // return. The queued job is discarded without a reply.
    TheHostState().stop.ClearRunFlag();
    SearchWorkerThread();
    EXPECT_EQ(TheSearchQueue().Size(), 0u);
    EXPECT_EQ(client->queue.QueuedFrames(), 0u);
}

}  // namespace
}  // namespace quorl::index
