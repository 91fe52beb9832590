// Quorl.Index started as a test host over its stress data, asked through its pipe by a client that
// knows only the wire tables: the greeting, the stress data's answers, and what the host does with
// frames it must refuse. One host serves the whole suite; each case has a connection of its own.

#include "tests/index/host/host_program.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace quorl::index::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Joins the parts in the order given, so a case can append a stray byte or a handmade field to a
// well-formed payload.
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Writes the value low byte first by shifting, whatever the byte order of the machine: 1000, which
// is 0x3E8, becomes E8 03 00 00.
Bytes U32Bytes(uint32_t value) {
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

// Connects and reads by hand, since the greeting itself is under test here and must be the first
// frame on the connection.
TEST_F(StressHostTest, ASilentClientIsGreetedOnceWithTheStressIndex) {
    IndexTestClient client;
    ASSERT_EQ(client.Connect(host_->PipeName(), kHostBoundMs), ConnectResult::Connected);
    ReplyFrame greeting;
    ASSERT_EQ(client.Read(greeting, kHostBoundMs), ReadResult::Frame);
    EXPECT_EQ(greeting.op, 101u);
    // Request id 0 marks a frame that the host sends unasked; the client's own requests are told
    // apart by their ids.
    EXPECT_EQ(greeting.requestId, 0u);
    const auto status = DecodeStatusReply(greeting.payload);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->ready, 1u);
    // The 50,000 .txt files and the one folder, the same split that the query totals of the next
    // test show.
    EXPECT_EQ(status->entryCount, 50001u);
    // The stress data goes into the index without the engine's walk, so no pinyin side index is
    // built for it.
    EXPECT_EQ(status->pinyinReady, 0u);
    // Filling the index with the stress data is no batch of changes.
    EXPECT_EQ(status->changeStamp, 1u);
    EXPECT_EQ(status->level, 1u);
    // The next frame answers the client's own request: no second greeting came before it.
    const uint32_t id = client.NextRequestId();
    // Read takes whatever frame comes next, so a second greeting would show up below as a request
    // id of 0 instead of the one sent.
    ASSERT_TRUE(client.Send(kOpStatus, id, {}, kHostBoundMs));
    ReplyFrame next;
    ASSERT_EQ(client.Read(next, kHostBoundMs), ReadResult::Frame);
    EXPECT_EQ(next.op, 101u);
    EXPECT_EQ(next.requestId, id);
    const auto asked = DecodeStatusReply(next.payload);
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->entryCount, 50001u);
    // Nothing changes the index between the two frames, so the greeting and the requested status
    // must describe the same state.
    EXPECT_EQ(asked->statusText, status->statusText);
    EXPECT_EQ(asked->changeStamp, status->changeStamp);
}

// A query and the number of entries it must match. The test holds both the reported total and the
// number of returned hits to this count.
struct StressQueryCase {
    const wchar_t* text;
    uint32_t total;
};

TEST_F(StressHostTest, TheStressDataAnswersItsKnownTotals) {
    // Text matches anywhere in a name, so stress-item-4999 finds that file and stress-item-49990
    // to stress-item-49999, 11 in all. The negated date query must return the folder as well as
    // the files, hence 50001 and not 50000.
    const StressQueryCase cases[] = {
        {L"stress-item-4999", 11}, {L"size:>=849983", 1}, {L"folder:", 1},
        {L"ext:txt", 50000},       {L"dm:2024", 0},       {L"!dm:2024", 50001},
    };
    IndexTestClient client;
    Greet(client);
    for (const StressQueryCase& row : cases) {
        SCOPED_TRACE(std::wstring(row.text));
        const auto results = AskQuery(client, AllHitsOf(row.text));
        ASSERT_TRUE(results);
        EXPECT_EQ(results->total, row.total);
        // Equal counts show that the reply carries every match, up to 50,000 hits for ext:txt, and
        // that no limit cut the list short.
        EXPECT_EQ(results->hits.size(), row.total);
    }
    const auto folders = AskQuery(client, AllHitsOf(L"folder:"));
    ASSERT_TRUE(folders);
    ASSERT_EQ(folders->hits.size(), 1u);
    EXPECT_EQ(folders->hits[0].name, L".codex");
    EXPECT_EQ(folders->hits[0].folder, 1u);
    // The bound equals the size of the largest file, so this hit also proves that >= includes the
    // bound itself.
    const auto largest = AskQuery(client, AllHitsOf(L"size:>=849983"));
    ASSERT_TRUE(largest);
    ASSERT_EQ(largest->hits.size(), 1u);
    EXPECT_EQ(largest->hits[0].name, L"stress-item-49999.txt");
    EXPECT_EQ(largest->hits[0].size, 849983u);
}

TEST_F(StressHostTest, AQueryForMoreThanTheLimitIsServed) {
    // With 50,001 entries the clamp to 100,000 cannot show in a count; what shows is that a
    // request past it is served whole rather than refused.
    for (uint32_t max : {200000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(max);
        IndexTestClient client;
        Greet(client);
        QueryFields query = AllHitsOf(L"ext:txt");
        query.maxResults = max;
        // Starting at 49990 of 50,000 matches leaves 10 rows, which keeps the reply small. With a
        // maximum of 0xFFFFFFFF, offset plus maximum would wrap in 32 bits to 49989, below the
        // offset, and an end computed that way would lose the rows.
        query.offset = 49990;
        const auto results = AskQuery(client, query);
        ASSERT_TRUE(results);
        EXPECT_EQ(results->total, 50000u);
        EXPECT_EQ(results->hits.size(), 10u);
    }
}

TEST_F(StressHostTest, AnUnknownOpIsDiscardedAndTheNextRequestAnswered) {
    IndexTestClient client;
    Greet(client);
    // So is the shutdown request's neighbour in the op space, and op 0.
    for (uint32_t op : {42u, 0u, 0x7fff0002u}) {
        SCOPED_TRACE(op);
        // The unknown op carries 5 payload bytes that the host must skip too; left in the stream,
        // they would be taken for the start of the next header.
        ASSERT_TRUE(client.Send(op, client.NextRequestId(), {1, 2, 3, 4, 5}, kHostBoundMs));
        const uint32_t id = client.NextRequestId();
        // Status needs no payload, and the two bytes sent with it must not stop it from being
        // answered.
        ASSERT_TRUE(client.Send(kOpStatus, id, {9, 9}, kHostBoundMs));
        ReplyFrame next;
        ASSERT_EQ(client.Read(next, kHostBoundMs), ReadResult::Frame);
        EXPECT_EQ(next.op, 101u);
        // The first frame read belongs to the status request, so the unknown op got no reply of
        // its own, not even an error.
        EXPECT_EQ(next.requestId, id);
    }
}

// A query of "stress-item-4999" as the wire tables write it, then `extra` bytes after the scope.
Bytes QueryWithTail(size_t extra) {
    QueryFields query;
    query.text = L"stress-item-4999";
    Bytes payload = QueryPayload(query);
    // The tail counts up from 1, so with 8 bytes the result-set id is made of 1 to 8 and is not
    // zero; a ninth byte lies beyond the id.
    for (size_t i = 0; i < extra; ++i) payload.push_back(static_cast<uint8_t>(i + 1));
    return payload;
}

// One complete frame, header included, and the op its reply must carry. The frames use request id
// 1, which the test looks for in the reply.
struct FrameCase {
    const char* name;
    Bytes frame;
    uint32_t replyCode;  // 0: the host must close the connection without a reply
};

// Builds the table of frames, mostly in pairs on either side of a limit, so that moving a limit by
// one breaks a row. Change reads, for example, pass with 200 records and fail with 0 or 201, and
// kind -1 passes where -2 and 6 fail.
std::vector<FrameCase> FrameCases() {
    QueryFields empty;
    empty.text.clear();
    // The shortest well-formed query, 24 bytes with no text; the 23-byte case is this payload
    // without its last byte.
    const Bytes emptyQuery = QueryPayload(empty);
    // The longest folder list accepted, and below it one folder too many. The same path is
    // repeated because only the count matters.
    std::vector<std::wstring> folders128(128, L"C:\\QuorlIndexStress");
    std::vector<std::wstring> folders129(129, L"C:\\QuorlIndexStress");
    // The row with a payload length past the limit sends a header and nothing after it, so the
    // host has to refuse on the announced length alone, without waiting for the payload.
    std::vector<FrameCase> cases = {
        {"magic of the shell-host pipe", HeaderBytes("QRLS", kOpStatus, 1, 0), 0},
        {"payload length past the request limit",
         HeaderBytes("QIDX", kOpStatus, 1, kRequestLimit + 1), 0},
        {"status with a payload at the limit", RequestFrame(kOpStatus, 1, Bytes(kRequestLimit)),
         101},
        {"query of 24 bytes", RequestFrame(kOpQuery, 1, emptyQuery), 102},
        {"query of 23 bytes",
         RequestFrame(kOpQuery, 1, Bytes(emptyQuery.begin(), emptyQuery.end() - 1)), 0},
        {"query whose text runs past the end",
         RequestFrame(kOpQuery, 1,
                      Concat({Bytes(12, 0), U32Bytes(0), U32Bytes(1000), Bytes{'a', 0}})),
         0},
        {"recording of 4 bytes", RequestFrame(kOpRecording, 1, RecordingPayload(0)), 104},
        {"recording of 8 bytes",
         RequestFrame(kOpRecording, 1, Concat({RecordingPayload(0), U32Bytes(0)})), 0},
        {"recording of 2", RequestFrame(kOpRecording, 1, RecordingPayload(2)), 0},
        {"change poll of no paths", RequestFrame(kOpChangePoll, 1, ChangePollPayload(0, {})), 105},
        {"change poll with a spare byte",
         RequestFrame(kOpChangePoll, 1, Concat({ChangePollPayload(0, {L"C:\\x"}), Bytes{0}})), 0},
        {"change read of every kind",
         RequestFrame(kOpChangeRead, 1, ChangeReadPayload(L"C:\\QuorlIndexStress", 0, 1, 200, -1)),
         106},
        {"change read of kind -2",
         RequestFrame(kOpChangeRead, 1, ChangeReadPayload(L"C:\\QuorlIndexStress", 0, 1, 1, -2)),
         0},
        {"change read of kind 6",
         RequestFrame(kOpChangeRead, 1, ChangeReadPayload(L"C:\\QuorlIndexStress", 0, 1, 1, 6)), 0},
        {"change read of 0 records",
         RequestFrame(kOpChangeRead, 1, ChangeReadPayload(L"C:\\QuorlIndexStress", 0, 1, 0, -1)),
         0},
        {"change read of 201 records",
         RequestFrame(kOpChangeRead, 1, ChangeReadPayload(L"C:\\QuorlIndexStress", 0, 1, 201, -1)),
         0},
        {"index feed of version 2",
         RequestFrame(kOpIndexFeed, 1, IndexFeedPayload(2, 1, L"", 0, 0)), 0},
        {"release of 7 bytes", RequestFrame(kOpRelease, 1, Bytes(7, 0)), 0},
        {"folder totals of 128 folders",
         RequestFrame(kOpFolderTotals, 1, FolderTotalsPayload(1, folders128)), 109},
        {"folder totals of no folder", RequestFrame(kOpFolderTotals, 1, FolderTotalsPayload(1, {})),
         0},
        {"folder totals of 129 folders",
         RequestFrame(kOpFolderTotals, 1, FolderTotalsPayload(1, folders129)), 0},
        {"folder totals with a spare byte",
         RequestFrame(kOpFolderTotals, 1,
                      Concat({FolderTotalsPayload(1, {L"C:\\QuorlIndexStress"}), Bytes{0}})),
         0},
        {"folder totals whose string count runs past the end",
         RequestFrame(kOpFolderTotals, 1,
                      Concat({U32Bytes(1), U32Bytes(1), U32Bytes(100), Bytes{'C', 0}})),
         0},
        {"folder totals of version 2",
         RequestFrame(kOpFolderTotals, 1, FolderTotalsPayload(2, {L"C:\\QuorlIndexStress"})), 0},
    };
    // After the scope: nothing, or 8 bytes and more of which the first 8 are the result-set id, is
    // a query; 1 to 7 bytes are not.
    struct Tail {
        size_t extra;
        const char* name;
    };
    for (const Tail& tail : {Tail{0, "query with nothing after the scope"},
                             Tail{1, "query with 1 byte after the scope"},
                             Tail{7, "query with 7 bytes after the scope"},
                             Tail{8, "query with a result-set id"},
                             Tail{9, "query with a byte after the result-set id"}}) {
        // Tails of 0, 8 and 9 bytes expect reply 102, while 1 and 7 expect a closed connection
        // because they end inside the id.
        const bool valid = tail.extra == 0 || tail.extra >= 8;
        cases.push_back({tail.name, RequestFrame(kOpQuery, 1, QueryWithTail(tail.extra)),
                         valid ? 102u : 0u});
    }
    return cases;
}

TEST_F(StressHostTest, EachFrameIsAnsweredOrItsConnectionClosed) {
    for (const FrameCase& row : FrameCases()) {
        SCOPED_TRACE(row.name);
        // A refused frame costs the client its connection, so every row needs a fresh one.
        IndexTestClient client;
        Greet(client);
        ASSERT_TRUE(client.Write(row.frame, kHostBoundMs));
        if (row.replyCode == 0) {
            EXPECT_TRUE(ClosedWithoutReply(client));
            continue;
        }
        std::vector<ReplyFrame> before;
        ASSERT_EQ(ReadUpTo(client, row.replyCode, 1, before), ReadResult::Frame);
        // Frames ahead of the reply are allowed only if the host sent them unasked; one carrying
        // request id 1 would be a second or wrong answer to the request.
        for (const ReplyFrame& frame : before) EXPECT_EQ(frame.requestId, 0u);
    }
}

// The table test looks only at reply codes; this one decodes the payloads of frames at the edge of
// what is valid.
TEST_F(StressHostTest, TheAnswersOfValidEdgeFramesFollowTheirTables) {
    IndexTestClient client;
    Greet(client);
    ReplyFrame reply;
    ASSERT_EQ(client.Exchange(kOpChangePoll, ChangePollPayload(0, {}), reply, kHostBoundMs),
              ReadResult::Frame);
    const auto poll = DecodeChangePollReply(reply.payload);
    ASSERT_TRUE(poll);
    EXPECT_TRUE(poll->entries.empty());

    const std::vector<std::wstring> folders(128, L"C:\\QuorlIndexStress");
    ASSERT_EQ(client.Exchange(kOpFolderTotals, FolderTotalsPayload(1, folders), reply,
                              kHostBoundMs),
              ReadResult::Frame);
    const auto totals = DecodeFolderTotalsReply(reply.payload);
    ASSERT_TRUE(totals);
    EXPECT_EQ(totals->version, 1u);
    // The list holds one path 128 times, so the reply must have an entry for each one asked and
    // not merge duplicates.
    EXPECT_EQ(totals->folders.size(), 128u);

    // An ordinary query on the same connection shows that the edge frames before it left the
    // stream in step.
    const auto tail = AskQuery(client, AllHitsOf(L"stress-item-4999"));
    ASSERT_TRUE(tail);
    EXPECT_EQ(tail->total, 11u);
}

}  // namespace
}  // namespace quorl::index::test
