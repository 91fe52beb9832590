/*
 * These tests check how poll and read requests on the change feed are answered. The reply combines
 * three sources: the feed's own status, the engine's coverage of the folder, and on a filtering
 * host what the caller's token may see. A test records changes straight into the engine's feed,
 * passes a request to ServeFeedRequest and decodes the reply taken from the client's queue. In the
 * states seen here, 0 is the normal answer, 2 a folder hidden from the caller, 3 an index that is
 * not ready, 4 a volume taken out of the index and 5 a folder the index does not hold.
 */
#include "index/host/feed_requests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "tests/index/engine/query_fixture.h"
#include "tests/index/host/feed_handler_fixture.h"
#include "tests/index/host/wire_reader.h"

namespace quorl::index {
namespace {

using test::FeedHandlerTest;
using test::HostRole;
using test::QueryBase;
using test::WireReader;

// The subscription in SetUp and the requests in Serve have to use the same key, as the feed is
// kept per user.
const std::wstring kKey = L"S-1-5-21-7-7-7-1001-1";
// Never added to the index, so only the feed can know something about it.
constexpr wchar_t kShare[] = L"\\\\server\\share\\docs";

// C:\open and C:\hidden in the index, D:\ on a volume taken out of it; the user's feed records
// from now on.
class FeedRequestsTest : public FeedHandlerTest {
protected:
    void SetUp() override {
        // Goes first because it connects the engine to the host state; the steps below fill that
        // same engine.
        FeedHandlerTest::SetUp();
        const int32_t c = base_.Add(engine_, -1, L"C:", true);
        base_.Add(engine_, c, L"open", true);
        base_.Add(engine_, c, L"hidden", true);
        const int32_t d = base_.Add(engine_, -1, L"D:", true);
        base_.Add(engine_, d, L"old", true);
        base_.Install(engine_, false, false);
        Engine::VolState cVolume;
        cVolume.drive_letter = L'C';
        cVolume.root_id = c;
        Engine::VolState dVolume;
        dVolume.drive_letter = L'D';
        dVolume.root_id = d;
        engine_.volumes = {cVolume, dVolume};
        // D: keeps its nodes and its volume entry and is only marked as excluded. That separates
        // state 4, a known but excluded volume, from state 5, a path that is not found.
        engine_.excluded_root_ids = {d};
        engine_.ready = true;
        engine_.change_feed.Subscribe(kKey, true);
    }

    void Record(const std::wstring& path, ChangeKind kind, const std::wstring& oldPath = {}) {
        ChangeRecord record;
        record.path = path;
        record.old_path = oldPath;
        record.kind = kind;
        engine_.change_feed.RecordChange(record);
    }

    // Sends one request with id 5 and checks that a single reply comes back with that id and the
    // expected code. The checks are EXPECT because the fatal ASSERT macros cannot be used in a
    // function that returns a value.
    test::TakenReply Serve(Client& client, const IndexRequest& request, uint32_t replyCode) {
        EXPECT_TRUE(ServeFeedRequest(client, kKey, Request(static_cast<uint32_t>(request.op), 5), request));
        test::TakenReply reply = TakeReply(client);
        EXPECT_TRUE(reply.present);
        EXPECT_EQ(reply.header.op, replyCode);
        EXPECT_EQ(reply.header.requestId, 5u);
        EXPECT_FALSE(TakeReply(client).present) << "exactly one reply";
        return reply;
    }

    static IndexRequest Poll(std::vector<std::wstring> paths) {
        IndexRequest request;
        request.op = IndexOp::ChangePoll;
        request.body = ChangePollRequest{0, std::move(paths)};
        return request;
    }

    static IndexRequest Read(std::wstring folder) {
        ChangeReadRequest body;
        body.folder = std::move(folder);
        // More than any test here records, so a missing record was filtered out and not cut off by
        // the limit.
        body.maxRecords = 200;
        IndexRequest request;
        request.op = IndexOp::ChangeRead;
        request.body = body;
        return request;
    }

    QueryBase base_;
};

struct PolledEntry {
    std::wstring path;
    uint64_t newest = 0;
    uint32_t count = 0;
    uint32_t state = 0;
    uint32_t kindTotal = 0;  // the six kind counts and the seventh, summed
    // The tests see 1 after a counted deletion, and 0 for a hidden folder even though a deletion
    // was recorded in it.
    uint32_t pathMarker = 0;
    // The tests see 1 together with state 2, the answer for a hidden folder.
    uint32_t statusMarker = 0;
};

// Decodes the fields in wire order: the status, the number of entries, then for each entry its
// path, newest number, count, state, seven kind counts and two markers. A field added, dropped or
// resized in the reply shifts what follows and shows up in the AtEnd check.
std::vector<PolledEntry> ReadPollReply(const std::vector<uint8_t>& payload, uint32_t& status) {
    WireReader in(payload);
    status = in.U32();
    std::vector<PolledEntry> entries(in.U32());
    for (PolledEntry& entry : entries) {
        entry.path = in.Str();
        entry.newest = in.U64();
        entry.count = in.U32();
        entry.state = in.U32();
        for (int kind = 0; kind < 7; ++kind) entry.kindTotal += in.U32();
        entry.pathMarker = in.U32();
        entry.statusMarker = in.U32();
    }
    EXPECT_TRUE(in.AtEnd());
    return entries;
}

TEST_F(FeedRequestsTest, APollAnswersEachPathWithTheEnginesCoverageWhereItDoesNotCover) {
    Record(std::wstring(kShare) + L"\\changed.txt", ChangeKind::Created);
    // The engine's coverage is used only where it has something to add. The two network rows show
    // it: without changes the folder answers 5, with one recorded change it keeps the feed's 0.
    const struct {
        const wchar_t* path;
        uint32_t state;
        uint32_t count;
    } rows[] = {
        {L"C:\\open", 0, 0},                 // covered: the feed's own status
        {L"\\\\server\\other", 5, 0},        // a network folder the feed knows nothing of
        {kShare, 0, 1},                      // a network folder with changes keeps the feed's status
        {L"D:\\old", 4, 0},                  // on a volume taken out of the index
        {L"C:\\missing", 5, 0},              // not in the index
    };
    std::vector<std::wstring> paths;
    for (const auto& row : rows) paths.push_back(row.path);
    const auto client = MakeClient();
    // Starts at a value the reply is not expected to hold, so the 0 checked below must have been
    // read from the payload.
    uint32_t status = 99;
    const std::vector<PolledEntry> entries = ReadPollReply(Serve(*client, Poll(paths), 105).payload, status);
    EXPECT_EQ(status, 0u);
    ASSERT_EQ(entries.size(), std::size(rows));
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "path " << i);
        EXPECT_EQ(entries[i].path, rows[i].path);
        EXPECT_EQ(entries[i].state, rows[i].state);
        EXPECT_EQ(entries[i].count, rows[i].count);
    }
}

// Readiness outranks the other states: with a ready index C:\open would answer 0 and the share,
// which has no changes here, 5.
TEST_F(FeedRequestsTest, AnIndexThatIsNotReadyAnswersThreeForAnyFolder) {
    engine_.ready = false;
    const auto client = MakeClient();
    uint32_t status = 0;
    const auto entries = ReadPollReply(Serve(*client, Poll({L"C:\\open", kShare}), 105).payload, status);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].state, 3u);
    EXPECT_EQ(entries[1].state, 3u);
}

TEST_F(FeedRequestsTest, APollWithoutPathsAnswersAnEmptyList) {
    const auto client = MakeClient();
    uint32_t status = 99;
    EXPECT_TRUE(ReadPollReply(Serve(*client, Poll({}), 105).payload, status).empty());
}

TEST_F(FeedRequestsTest, AFilteringHostHidesTheChangesOfAFolderTheCallerMayNotSee) {
    // Called before MakeClient, which hands out a caller token only when the host already filters.
    StartHost(HostRole::FilteringTestHost, L"C:\\hidden");
    Record(L"C:\\hidden\\secret.txt", ChangeKind::Deleted);
    Record(L"C:\\open\\plain.txt", ChangeKind::Deleted);
    const auto client = MakeClient();
    uint32_t status = 99;
    const auto entries = ReadPollReply(Serve(*client, Poll({L"C:\\hidden", L"C:\\open"}), 105).payload, status);
    ASSERT_EQ(entries.size(), 2u);
    // The hidden folder gets its path echoed back, but the count, newest number, kind counts and
    // deletion marker are all zero, so the reply does not reveal that something was deleted there.
    EXPECT_EQ(entries[0].path, L"C:\\hidden");
    EXPECT_EQ(entries[0].state, 2u);
    EXPECT_EQ(entries[0].count, 0u);
    EXPECT_EQ(entries[0].newest, 0u);
    EXPECT_EQ(entries[0].kindTotal, 0u);
    EXPECT_EQ(entries[0].pathMarker, 0u);
    EXPECT_EQ(entries[0].statusMarker, 1u);
    EXPECT_EQ(entries[1].state, 0u);
    EXPECT_EQ(entries[1].count, 1u);
    EXPECT_NE(entries[1].newest, 0u);
    EXPECT_EQ(entries[1].pathMarker, 1u) << "a deletion was counted";
}

struct ReadRecordOut {
    uint64_t first = 0;
    uint64_t time = 0;
    uint32_t kind = 0;
    std::wstring path;
    std::wstring secondPath;
};

// Decodes a read reply: the status, a 64-bit field, the number of records, then the records.
// Fields the tests do not compare are still read, because each read moves the position to the next
// field.
std::vector<ReadRecordOut> ReadChangesReply(const std::vector<uint8_t>& payload, uint32_t& status) {
    WireReader in(payload);
    status = in.U32();
    in.U64();
    std::vector<ReadRecordOut> records(in.U32());
    for (ReadRecordOut& record : records) {
        record.first = in.U64();
        record.time = in.U64();
        record.kind = in.U32();
        in.U32();
        in.U32();
        record.path = in.Str();
        record.secondPath = in.Str();
    }
    EXPECT_TRUE(in.AtEnd());
    return records;
}

std::vector<std::wstring> PathsOf(const std::vector<ReadRecordOut>& records) {
    std::vector<std::wstring> paths;
    for (const ReadRecordOut& record : records) paths.push_back(record.path);
    return paths;
}

// An excluded volume changes the status but does not empty the answer: records the feed already
// holds are still returned along with status 4.
TEST_F(FeedRequestsTest, AReadOnAnExcludedVolumeAnswersFourWithTheFeedsRecords) {
    Record(L"D:\\old\\a.txt", ChangeKind::Created);
    const auto client = MakeClient();
    uint32_t status = 0;
    const auto records = ReadChangesReply(Serve(*client, Read(L"D:\\old"), 106).payload, status);
    EXPECT_EQ(status, 4u);
    EXPECT_EQ(PathsOf(records), (std::vector<std::wstring>{L"D:\\old\\a.txt"}));
    EXPECT_NE(records[0].time, 0u);
}

TEST_F(FeedRequestsTest, AReadOfANetworkFolderAnswersFiveOnlyWithoutRecords) {
    const auto client = MakeClient();
    uint32_t status = 0;
    EXPECT_TRUE(ReadChangesReply(Serve(*client, Read(kShare), 106).payload, status).empty());
    EXPECT_EQ(status, 5u);

    // One record is enough to turn the answer from 5 to 0, since the feed then does know the
    // folder.
    Record(std::wstring(kShare) + L"\\b.txt", ChangeKind::Modified);
    EXPECT_EQ(ReadChangesReply(Serve(*client, Read(kShare), 106).payload, status).size(), 1u);
    EXPECT_EQ(status, 0u);
}

TEST_F(FeedRequestsTest, AFilteringHostDropsTheRecordsTheCallerMayNotSee) {
    StartHost(HostRole::FilteringTestHost, L"C:\\hidden");
    Record(L"C:\\open\\1.txt", ChangeKind::Created);
    Record(L"C:\\hidden\\2.txt", ChangeKind::Created);
    // The new path is visible but the old one is not. The record is dropped as a whole, because
    // sending it would reveal a name inside the hidden folder.
    Record(L"C:\\open\\3.txt", ChangeKind::PathChanged, L"C:\\hidden\\3.txt");
    Record(L"C:\\open\\4.txt", ChangeKind::Modified);
    const auto client = MakeClient();

    uint32_t status = 99;
    const auto records = ReadChangesReply(Serve(*client, Read(L"C:\\"), 106).payload, status);
    EXPECT_EQ(status, 0u);
    std::vector<std::wstring> paths = PathsOf(records);
    // Sorted because this test is about which records survive, not about their order.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::wstring>{L"C:\\open\\1.txt", L"C:\\open\\4.txt"}));

    const auto hidden = ReadChangesReply(Serve(*client, Read(L"C:\\hidden"), 106).payload, status);
    EXPECT_TRUE(hidden.empty());
    // Status 2 tells a refused folder apart from a visible one that merely has no changes, which
    // would answer 0.
    EXPECT_EQ(status, 2u);
}

TEST_F(FeedRequestsTest, AFilteringHostWithoutACallerTokenShowsNothing) {
    StartHost(HostRole::FilteringTestHost);
    Record(L"C:\\open\\1.txt", ChangeKind::Created);
    const auto client = MakeClient();
    // Takes away the token that MakeClient supplied. The deny list is empty and the opener accepts
    // each folder, so the missing token alone causes the empty answer with status 2.
    client->AdoptCallerToken({});
    uint32_t status = 0;
    EXPECT_TRUE(ReadChangesReply(Serve(*client, Read(L"C:\\open"), 106).payload, status).empty());
    EXPECT_EQ(status, 2u);
}

}  // namespace
}  // namespace quorl::index
