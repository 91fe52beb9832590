/*
 * Checks how the index host judges what a client sends: first the 16-byte frame header, then the
 * payload of a request. DecodeRequest returns Serve and fills an IndexRequest, Ignore for an op it
 * does not know, or Close for a payload that breaks the rules of its op. The payloads are written
 * by hand with WireWriter, or cut short, so the decoder is held to the bytes themselves. Limits
 * are tried at the last accepted value and just past it, and the final test checks that forged
 * counts cause no large allocation.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "common/frame_header.h"
#include "index/host/index_codec.h"
#include "tests/index/host/allocation_probe.h"
#include "tests/index/host/wire_writer.h"

namespace quorl::index {
namespace {

using test::WireWriter;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kShutdownOp = 0x7fff0001;

RequestVerdict Decode(uint32_t op, const Bytes& payload, IndexRequest& request) {
    return DecodeRequest(op, payload.data(), payload.size(), request);
}

// Throws the decoded request away, for cases where the verdict alone matters. Each call has a
// fresh request, so nothing decoded earlier can affect it.
RequestVerdict Decode(uint32_t op, const Bytes& payload) {
    IndexRequest request;
    return Decode(op, payload, request);
}

const char* VerdictName(RequestVerdict verdict) {
    // With no default label a compiler can warn when a verdict is added; the "?" below is for a
    // value that matches no label.
    switch (verdict) {
        case RequestVerdict::Serve: return "serve";
        case RequestVerdict::Ignore: return "ignore";
        case RequestVerdict::Close: return "close";
    }
    return "?";
}

// The 16 header bytes as a client writes them.
ipc::FrameHeader Header(const char* magic, uint32_t op, uint32_t id, uint32_t length) {
    // Going through raw bytes puts the field order and byte order of ReadFrameHeader under test as
    // well.
    const Bytes bytes = WireWriter().Ascii(magic).U32(op).U32(id).U32(length).bytes();
    return ipc::ReadFrameHeader(bytes.data());
}

TEST(FrameHeader, ABareHeaderHoldsTheShellHostMagicAndTheIndexPipeRefusesIt) {
    const ipc::FrameHeader fresh;
    // The array's remaining twelve bytes are zero, so a fresh header has op, request id and length
    // 0. A length of 0 is within the limit, which leaves the magic as the ground for refusing it.
    EXPECT_EQ(ipc::FrameHeaderBytes(fresh), (std::array<uint8_t, 16>{'Q', 'R', 'L', 'S'}));
    EXPECT_FALSE(IsAcceptableRequestHeader(fresh));

    // The bytes of op and id all differ, so a field read from the wrong offset or in the wrong
    // byte order cannot pass.
    const ipc::FrameHeader read = Header("QIDX", 0x01020304, 0x0a0b0c0d, 0x40000);
    EXPECT_EQ(read.op, 0x01020304u);
    EXPECT_EQ(read.requestId, 0x0a0b0c0du);
    EXPECT_EQ(read.payloadLength, 0x40000u);
}

TEST(FrameHeader, OnlyTheIndexMagicWithinTheRequestLimitIsRead) {
    // 0x40000 is the largest payload length let through and 0x40001 the first refused. The magic
    // is compared exactly: lower-case letters do not match.
    const struct {
        const char* magic;
        uint32_t length;
        bool accepted;
    } cases[] = {
        {"QIDX", 0, true},        {"QIDX", 0x40000, true}, {"QIDX", 0x40001, false},
        {"QIDX", 0xFFFFFFFF, false}, {"QRLS", 0, false},   {"qidx", 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsAcceptableRequestHeader(Header(c.magic, 1, 7, c.length)), c.accepted)
            << c.magic << " " << c.length;
    }
}

TEST(DecodeRequest, StatusVolumesAndShutdownIgnoreTheirPayloadAndUnknownOpsAreDropped) {
    // Seven bytes, not a whole number of words, so an op that tried to parse them would have
    // trouble.
    const Bytes junk = WireWriter().U32(0xdeadbeef).Zeros(3).bytes();
    // 102 is the reply code of op 2 and is not taken as a request. An unknown op is ignored and
    // not closed, so a client that sends one keeps its connection.
    const struct {
        uint32_t op;
        RequestVerdict verdict;
    } cases[] = {
        {1, RequestVerdict::Serve},  {3, RequestVerdict::Serve},  {kShutdownOp, RequestVerdict::Serve},
        {42, RequestVerdict::Ignore}, {0, RequestVerdict::Ignore}, {102, RequestVerdict::Ignore},
        {0x7fff0002, RequestVerdict::Ignore},
    };
    for (const auto& c : cases) {
        for (const Bytes& payload : {Bytes{}, junk}) {
            IndexRequest request;
            EXPECT_EQ(Decode(c.op, payload, request), c.verdict) << c.op << " of " << payload.size();
            if (c.verdict == RequestVerdict::Serve) {
                EXPECT_EQ(static_cast<uint32_t>(request.op), c.op);
                // These ops have no body of their own; reading the variant as any request type
                // would throw.
                EXPECT_TRUE(std::holds_alternative<std::monostate>(request.body));
            }
        }
    }
}

TEST(DecodeRequest, APayloadOverTheRequestLimitIsRefusedWhateverItsOp) {
    // Op 1 takes any payload, so the refusal can come only from the size. The decoder checks the
    // limit itself and does not lean on the header check before it.
    const Bytes big(0x40001, 0);
    EXPECT_EQ(Decode(1, big), RequestVerdict::Close);
    EXPECT_EQ(Decode(1, Bytes(0x40000, 0)), RequestVerdict::Serve);
}

// flags, sort key, max results, offset, text, scope.
WireWriter Query(uint32_t flags, uint32_t sort, uint32_t max, uint32_t offset, const std::wstring& text,
                 const std::wstring& scope) {
    // The result-set id that may follow the scope is left out; a test that wants one appends it.
    WireWriter out;
    out.U32(flags).U32(sort).U32(max).U32(offset).Str(text).Str(scope);
    return out;
}

TEST(DecodeRequest, AQueryCarriesEveryField) {
    // Bit 0 is ranked and bits 1 to 3 hold foldersOnly, descending and live, so 0b1110 turns off
    // the first and sets the other three.
    const Bytes payload = Query(0b1110, 2, 200000, 40, L"报告 ext:doc", L"C:\\work").U64(0x1122334455667788).bytes();
    IndexRequest request;
    ASSERT_EQ(Decode(2, payload, request), RequestVerdict::Serve);
    ASSERT_EQ(request.op, IndexOp::FileNameQuery);
    const auto& query = std::get<FileNameQuery>(request.body);
    EXPECT_FALSE(query.ranked);
    EXPECT_TRUE(query.foldersOnly);
    EXPECT_TRUE(query.descending);
    EXPECT_TRUE(query.live);
    EXPECT_EQ(query.sortKey, 2u);
    EXPECT_EQ(query.limit, 100000u) << "a larger max is served as the host's own";
    EXPECT_EQ(query.offset, 40u);
    EXPECT_EQ(query.text, L"报告 ext:doc");
    EXPECT_EQ(query.scope, L"C:\\work");
    EXPECT_EQ(query.resultSetId, 0x1122334455667788u);

    IndexRequest ranked;
    // The low four bits of 0xFFFFFFF1 are 0001, which is ranked alone; the 28 set bits above them
    // must not change anything.
    ASSERT_EQ(Decode(2, Query(0xFFFFFFF1, 0, 100000, 0, L"", L"").bytes(), ranked), RequestVerdict::Serve);
    const auto& first = std::get<FileNameQuery>(ranked.body);
    EXPECT_TRUE(first.ranked) << "bits past 3 are ignored";
    EXPECT_TRUE(first.foldersOnly == false && first.descending == false && first.live == false);
    EXPECT_EQ(first.limit, 100000u);
}

TEST(FileNameQuery, ABareQueryAsksForFortyEightRankedHits) {
    const FileNameQuery query;
    EXPECT_TRUE(query.ranked);
    EXPECT_FALSE(query.foldersOnly || query.descending || query.live);
    EXPECT_EQ(query.sortKey, 0u);
    EXPECT_EQ(query.limit, 48u);
    EXPECT_EQ(query.offset, 0u);
    EXPECT_TRUE(query.text.empty() && query.scope.empty());
    EXPECT_EQ(query.resultSetId, 0u);
}

TEST(DecodeRequest, QueryBytesAfterTheScopeAreEitherNoneOrAResultSetId) {
    // The loop runs past 8 to cover three outcomes: no bytes give id 0, 1 to 7 are a torn id and
    // close the connection, and from 8 on the first eight are the id and the rest is ignored.
    for (size_t extra = 0; extra <= 12; ++extra) {
        Bytes payload = Query(1, 0, 48, 0, std::wstring(), std::wstring()).bytes();
        // 0x01, 0x02, ... so a read id shows which bytes it came from.
        for (size_t i = 0; i < extra; ++i) payload.push_back(static_cast<uint8_t>(i + 1));
        // Four words plus two empty strings of a 4-byte count each make the 24 bytes.
        ASSERT_EQ(payload.size(), 24 + extra);
        IndexRequest request;
        const RequestVerdict verdict = Decode(2, payload, request);
        if (extra >= 1 && extra <= 7) {
            EXPECT_EQ(verdict, RequestVerdict::Close) << extra << " spare bytes";
            continue;
        }
        ASSERT_EQ(verdict, RequestVerdict::Serve) << extra << " spare bytes";
        // The bytes 01 to 08 read low byte first give this number. It stays the same for 9 to 12
        // extra bytes, which shows that the id is taken from the front and not from the end.
        const uint64_t expected = extra == 0 ? 0 : 0x0807060504030201;
        EXPECT_EQ(std::get<FileNameQuery>(request.body).resultSetId, expected) << extra;
    }
}

TEST(DecodeRequest, BrokenQueriesCloseTheConnection) {
    // 30 bytes: four words, a count of 3, six bytes of text and an empty scope's count.
    const Bytes full = Query(1, 0, 48, 0, L"abc", L"").bytes();
    // The first row stops in the middle of the second letter, 16 + 4 + 3 bytes in. In the third a
    // text of 5 units needs 10 bytes, but only the 8 bytes of a counted "ab" follow. The last two
    // rows are complete, so only their length limits refuse them.
    const struct {
        const char* name;
        Bytes payload;
    } cases[] = {
        {"23 bytes", Bytes(full.begin(), full.begin() + 4 * 4 + 4 + 3)},
        {"no scope count", Bytes(full.begin(), full.end() - 4)},
        {"text count past the end", WireWriter().U32(1).U32(0).U32(48).U32(0).U32(5).Str(L"ab").bytes()},
        {"scope count past the end", WireWriter().U32(1).U32(0).U32(48).U32(0).Str(L"").U32(3).U32(0).bytes()},
        {"text of 4097 units", Query(1, 0, 48, 0, std::wstring(4097, L'a'), L"").bytes()},
        {"scope of 32769 units", Query(1, 0, 48, 0, L"", std::wstring(32769, L'a')).bytes()},
    };
    for (const auto& c : cases) EXPECT_EQ(Decode(2, c.payload), RequestVerdict::Close) << c.name;

    // Both strings at their longest still make 24 + 8192 + 65536 = 73752 bytes, far below the
    // request limit, so the two string limits are what this exercises.
    EXPECT_EQ(Decode(2, Query(1, 0, 48, 0, std::wstring(4096, L'a'), std::wstring(32768, L'b')).bytes()),
              RequestVerdict::Serve);
}

TEST(DecodeRequest, ChangeRecordingIsExactlyOneU32OfZeroOrOne) {
    // The value must be 0 or 1 and the size exactly four bytes. A second word is refused even
    // behind a valid first one, while status requests accept trailing bytes.
    const struct {
        Bytes payload;
        RequestVerdict verdict;
        bool on;
    } cases[] = {
        {WireWriter().U32(1).bytes(), RequestVerdict::Serve, true},
        {WireWriter().U32(0).bytes(), RequestVerdict::Serve, false},
        {WireWriter().U32(2).bytes(), RequestVerdict::Close, false},
        {WireWriter().U32(1).U32(0).bytes(), RequestVerdict::Close, false},
        {WireWriter().Zeros(3).bytes(), RequestVerdict::Close, false},
        {Bytes{}, RequestVerdict::Close, false},
    };
    for (const auto& c : cases) {
        IndexRequest request;
        EXPECT_EQ(Decode(4, c.payload, request), c.verdict) << c.payload.size() << " bytes";
        if (c.verdict == RequestVerdict::Serve) {
            EXPECT_EQ(std::get<ChangeRecordingRequest>(request.body).on, c.on);
        }
    }
}

TEST(DecodeRequest, ChangePollReadsItsPathsAndNothingAfterThem) {
    IndexRequest request;
    // Polling no paths at all is a valid request, unlike folder totals, where a count of 0 is
    // refused.
    ASSERT_EQ(Decode(5, WireWriter().U64(1700000000).U32(0).bytes(), request), RequestVerdict::Serve);
    EXPECT_TRUE(std::get<ChangePollRequest>(request.body).paths.empty());

    // Decodes into the request used above, so the result also shows that an earlier body is
    // replaced and not added to.
    ASSERT_EQ(Decode(5, WireWriter().U64(99).U32(2).Str(L"C:\\a").Str(L"D:\\").bytes(), request),
              RequestVerdict::Serve);
    const auto& poll = std::get<ChangePollRequest>(request.body);
    EXPECT_EQ(poll.since, 99u);
    EXPECT_EQ(poll.paths, (std::vector<std::wstring>{L"C:\\a", L"D:\\"}));

    // 256 paths is the most one poll may name; the payload below with 257 is complete, so its
    // count alone is the reason for the refusal.
    WireWriter most;
    most.U64(0).U32(256);
    for (int i = 0; i < 256; ++i) most.Str(L"C:\\x");
    EXPECT_EQ(Decode(5, most.bytes()), RequestVerdict::Serve);

    WireWriter too_many;
    too_many.U64(0).U32(257);
    for (int i = 0; i < 257; ++i) too_many.Str(L"C:\\x");
    // A polled path of 32768 units is refused here, although a query scope, a feed scope or a
    // totals folder of that length is served. The limits differ per field and cannot be shared.
    const struct {
        const char* name;
        Bytes payload;
    } broken[] = {
        {"257 paths", too_many.bytes()},
        {"an empty path", WireWriter().U64(0).U32(1).Str(L"").bytes()},
        {"a path of 32768 units", WireWriter().U64(0).U32(1).Str(std::wstring(32768, L'a')).bytes()},
        {"a spare byte", WireWriter().U64(0).U32(1).Str(L"C:\\").Zeros(1).bytes()},
        {"one path missing", WireWriter().U64(0).U32(2).Str(L"C:\\").bytes()},
        {"no count", WireWriter().U64(0).bytes()},
    };
    for (const auto& c : broken) EXPECT_EQ(Decode(5, c.payload), RequestVerdict::Close) << c.name;
}

WireWriter ChangeRead(const std::wstring& folder, uint32_t max, int32_t kind) {
    WireWriter out;
    // A negative start and an end of 2^40 show that both times are read as signed 64-bit numbers;
    // reading 32 bits would lose the end entirely.
    out.Str(folder).I64(-5).I64(1LL << 40).U32(max).I32(kind);
    return out;
}

TEST(DecodeRequest, ChangeReadChecksItsMaxAndKind) {
    IndexRequest request;
    ASSERT_EQ(Decode(6, ChangeRead(L"C:\\work", 200, -1).bytes(), request), RequestVerdict::Serve);
    const auto& read = std::get<ChangeReadRequest>(request.body);
    EXPECT_EQ(read.folder, L"C:\\work");
    EXPECT_EQ(read.from, -5);
    EXPECT_EQ(read.to, 1LL << 40);
    EXPECT_EQ(read.maxRecords, 200u);
    EXPECT_EQ(read.kind, -1);

    // Max runs from 1 to 200 and kind from -1 to 5. Values outside close the connection, whereas a
    // query's oversized limit is lowered and served.
    const struct {
        uint32_t max;
        int32_t kind;
        RequestVerdict verdict;
    } cases[] = {
        {1, 0, RequestVerdict::Serve},    {200, 5, RequestVerdict::Serve},  {50, -2, RequestVerdict::Close},
        {50, 6, RequestVerdict::Close},   {0, -1, RequestVerdict::Close},   {201, -1, RequestVerdict::Close},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Decode(6, ChangeRead(L"C:\\", c.max, c.kind).bytes()), c.verdict)
            << "max " << c.max << " kind " << c.kind;
    }
    EXPECT_EQ(Decode(6, ChangeRead(L"", 10, -1).bytes()), RequestVerdict::Close) << "empty folder";
    // The folder limit is that of a polled path: 32768 units are already too many.
    EXPECT_EQ(Decode(6, ChangeRead(std::wstring(32768, L'a'), 10, -1).bytes()), RequestVerdict::Close);
    EXPECT_EQ(Decode(6, ChangeRead(L"C:\\", 10, -1).Zeros(1).bytes()), RequestVerdict::Close) << "spare byte";
}

WireWriter IndexFeed(uint32_t version, uint32_t mode, const std::wstring& scope) {
    WireWriter out;
    // Scope sits between the fixed words and the two 64-bit fields, so the offsets of generation
    // and position depend on its length. With an empty scope the size is 4 + 4 + 4 + 8 + 8 = 28
    // bytes.
    out.U32(version).U32(mode).Str(scope).U64(0xABCDEF).U64(77);
    return out;
}

TEST(DecodeRequest, IndexFeedChecksVersionAndModeAndIgnoresLaterBytes) {
    IndexRequest request;
    // The five zero bytes behind the position are accepted, unlike the spare byte that closes a
    // poll or a change read.
    ASSERT_EQ(Decode(7, IndexFeed(1, 1, L"D:\\data").Zeros(5).bytes(), request), RequestVerdict::Serve);
    const auto& feed = std::get<IndexFeedRequest>(request.body);
    EXPECT_EQ(feed.mode, IndexFeedRequestMode::ChangesSince);
    EXPECT_EQ(feed.scope, L"D:\\data");
    EXPECT_EQ(feed.generation, 0xABCDEFu);
    EXPECT_EQ(feed.position, 77u);

    EXPECT_EQ(IndexFeed(1, 0, L"").bytes().size(), 28u);
    EXPECT_EQ(Decode(7, IndexFeed(1, 0, L"").bytes()), RequestVerdict::Serve);
    EXPECT_EQ(Decode(7, IndexFeed(1, 0, std::wstring(32768, L'a')).bytes()), RequestVerdict::Serve);
    // Without its last byte the payload has 27 bytes and the position is one byte short, the
    // nearest miss to a valid request.
    const Bytes whole = IndexFeed(1, 0, L"").bytes();
    const struct {
        const char* name;
        Bytes payload;
    } broken[] = {
        {"version 0", IndexFeed(0, 0, L"").bytes()},
        {"version 2", IndexFeed(2, 0, L"").bytes()},
        {"mode 2", IndexFeed(1, 2, L"").bytes()},
        {"27 bytes", Bytes(whole.begin(), whole.end() - 1)},
        {"scope of 32769 units", IndexFeed(1, 0, std::wstring(32769, L'a')).bytes()},
    };
    for (const auto& c : broken) EXPECT_EQ(Decode(7, c.payload), RequestVerdict::Close) << c.name;
}

TEST(DecodeRequest, ReleaseReadsTheFirstEightBytes) {
    IndexRequest request;
    // Twelve bytes are sent and the last four ignored. An id of 0 is served as well, so the
    // decoder leaves it to others to decide whether an id exists; fewer than eight bytes close the
    // connection.
    ASSERT_EQ(Decode(8, WireWriter().U64(0x0102030405060708).U32(9).bytes(), request), RequestVerdict::Serve);
    EXPECT_EQ(std::get<ReleaseResultSetRequest>(request.body).resultSetId, 0x0102030405060708u);
    EXPECT_EQ(Decode(8, WireWriter().U64(0).bytes()), RequestVerdict::Serve);
    EXPECT_EQ(Decode(8, WireWriter().Zeros(7).bytes()), RequestVerdict::Close);
}

WireWriter Totals(uint32_t version, uint32_t count, uint32_t written) {
    WireWriter out;
    out.U32(version).U32(count);
    // The count sent and the number of folders written are separate arguments, so a payload can
    // claim more than it holds, such as 3 with 2 written.
    for (uint32_t i = 0; i < written; ++i) out.Str(L"C:\\f" + std::to_wstring(i));
    return out;
}

TEST(DecodeRequest, FolderTotalsTakeOneTo128FoldersAndNothingMore) {
    IndexRequest request;
    ASSERT_EQ(Decode(9, Totals(1, 128, 128).bytes(), request), RequestVerdict::Serve);
    const auto& totals = std::get<FolderTotalsRequest>(request.body);
    ASSERT_EQ(totals.folders.size(), 128u);
    // Checking the last folder shows that all 128 were read in order, not just counted.
    EXPECT_EQ(totals.folders[127], L"C:\\f127");
    EXPECT_EQ(Decode(9, WireWriter().U32(1).U32(1).Str(std::wstring(32768, L'a')).bytes()), RequestVerdict::Serve);

    // The row with count 129 writes all 129 folders, so it is refused for the count and not for
    // missing bytes.
    const struct {
        const char* name;
        Bytes payload;
    } broken[] = {
        {"count 0", Totals(1, 0, 0).bytes()},
        {"count 129", Totals(1, 129, 129).bytes()},
        {"a spare byte", Totals(1, 2, 2).Zeros(1).bytes()},
        {"version 2", Totals(2, 1, 1).bytes()},
        {"an empty folder", WireWriter().U32(1).U32(1).Str(L"").bytes()},
        {"a folder of 32769 units", WireWriter().U32(1).U32(1).Str(std::wstring(32769, L'a')).bytes()},
        {"fewer folders than counted", Totals(1, 3, 2).bytes()},
    };
    for (const auto& c : broken) EXPECT_EQ(Decode(9, c.payload), RequestVerdict::Close) << c.name;
}

// A count that the bytes left cannot hold is refused before anything is set aside for it: these
// payloads would otherwise reserve from a few kilobytes up to gigabytes.
TEST(DecodeRequest, CountsPastTheEndAllocateNothing) {
    // Some counts here are within their limits, such as 256 paths, 128 folders or a scope of 32768
    // units, so only comparing them with the bytes left can refuse them. A string takes at least
    // its 4-byte count: 8 bytes hold at most 2 paths, not 256.
    const struct {
        const char* name;
        uint32_t op;
        Bytes payload;
    } cases[] = {
        {"query text of 2^31 units", 2, WireWriter().U32(1).U32(0).U32(48).U32(0).U32(0x7FFFFFFF).Zeros(8).bytes()},
        {"query scope of 2^32-1 units", 2, WireWriter().U32(1).U32(0).U32(48).U32(0).U32(0).U32(0xFFFFFFFF).bytes()},
        {"256 polled paths in 8 bytes", 5, WireWriter().U64(0).U32(256).Zeros(8).bytes()},
        {"2^32-1 polled paths", 5, WireWriter().U64(0).U32(0xFFFFFFFF).Zeros(8).bytes()},
        {"a polled path of 32767 units in 4 bytes", 5, WireWriter().U64(0).U32(1).U32(32767).Zeros(4).bytes()},
        {"a change folder of 2^32-1 units", 6, WireWriter().U32(0xFFFFFFFF).Zeros(28).bytes()},
        {"an index-feed scope of 32768 units", 7, WireWriter().U32(1).U32(0).U32(32768).Zeros(16).bytes()},
        {"128 totals folders in 4 bytes", 9, WireWriter().U32(1).U32(128).Zeros(4).bytes()},
        {"2^32-1 totals folders", 9, WireWriter().U32(1).U32(0xFFFFFFFF).Zeros(4).bytes()},
    };
    for (const auto& c : cases) {
        IndexRequest request;
        RequestVerdict verdict;
        size_t largest = 0;
        {
            // The probe lives only around the decode, and its result is read before it ends. The
            // request is built before it and the checks run after it, so what they allocate is not
            // measured.
            test::AllocationProbe probe;
            verdict = Decode(c.op, c.payload, request);
            largest = probe.Largest();
        }
        EXPECT_EQ(verdict, RequestVerdict::Close) << c.name << ": " << VerdictName(verdict);
        // At most the record of one entry, never a buffer sized by the forged count.
        EXPECT_LE(largest, 64u) << c.name;
    }
}

}  // namespace
}  // namespace quorl::index
