/*
 * Pins the layout of the index host's replies byte for byte. The layout tests fill a reply struct,
 * encode it and compare the result with bytes put together by hand through WireWriter, so a field
 * that moves or changes width fails here. Strings go out as a unit count followed by their UTF-16
 * units, and 64-bit numbers low half first. The limit tests show two outcomes for an oversized
 * reply: file-name results drop their hits and are still sent, while the status and change-read
 * encoders fail and leave the payload empty.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/frame_header.h"
#include "index/host/index_codec.h"
#include "tests/index/host/wire_writer.h"

namespace quorl::index {
namespace {

using test::WireWriter;
using Bytes = std::vector<uint8_t>;

TEST(EncodeReplies, TheGreetingIsAStatusWithRequestIdZero) {
    HostStatus status;
    status.ready = true;
    status.entryCount = 50001;
    status.statusText = L"就绪 ready";
    status.pinyinReady = true;
    status.changeStamp = 1;
    Bytes payload;
    ASSERT_TRUE(EncodeHostStatusPayload(status, payload));
    // The closing U32(1) matches no field set above; it is 1 in the next test too, where the flags
    // are false.
    const Bytes expected = WireWriter().U32(1).U32(50001).Str(L"就绪 ready").U32(1).U64(1).U32(1).bytes();
    EXPECT_EQ(payload, expected);

    // The header is made apart from the payload and needs only its size, so the payload has to be
    // encoded first. Request id 0 marks a status that answers no request.
    const Bytes header = WireWriter().Ascii("QIDX").U32(101).U32(0).U32(static_cast<uint32_t>(expected.size())).bytes();
    const auto written = ipc::FrameHeaderBytes(ReplyHeader(IndexOp::Status, 0, payload.size()));
    EXPECT_EQ(Bytes(written.begin(), written.end()), header);
}

TEST(EncodeReplies, StatusClampsTheEntryCountAndWritesFlagsAsZeroOrOne) {
    HostStatus status;
    // This is 2^32, one more than a U32 holds. Cutting it to its low half would report 0 entries;
    // the encoder sends the largest U32 instead.
    status.entryCount = 0x100000000;
    status.changeStamp = 0x0102030405060708;
    Bytes payload;
    ASSERT_TRUE(EncodeHostStatusPayload(status, payload));
    EXPECT_EQ(payload, WireWriter().U32(0).U32(0xFFFFFFFF).Str(L"").U32(0).U64(0x0102030405060708).U32(1).bytes());
}

TEST(EncodeReplies, ReplyCodesAreTheRequestsPlusAHundred) {
    // The rows go from 107 to 109: request 8, the release of a result set, has none here.
    const struct {
        IndexOp op;
        uint32_t code;
    } cases[] = {
        {IndexOp::Status, 101}, {IndexOp::FileNameQuery, 102}, {IndexOp::VolumeList, 103},
        {IndexOp::ChangeRecording, 104}, {IndexOp::ChangePoll, 105}, {IndexOp::ChangeRead, 106},
        {IndexOp::IndexFeed, 107}, {IndexOp::FolderTotals, 109},
    };
    for (const auto& c : cases) {
        const ipc::FrameHeader header = ReplyHeader(c.op, 0x55, 12);
        EXPECT_EQ(header.op, c.code);
        EXPECT_EQ(header.magic, kIndexFrameMagic);
        EXPECT_EQ(header.requestId, 0x55u);
        EXPECT_EQ(header.payloadLength, 12u);
    }
}

FileNameHit Hit(const std::wstring& path, const std::wstring& name, bool folder, uint64_t size, uint64_t time) {
    FileNameHit hit;
    hit.path = path;
    hit.name = name;
    hit.is_folder = folder;
    hit.size = size;
    hit.modified = time;
    return hit;
}

TEST(EncodeReplies, ResultsCarryEveryHitInOrder) {
    FileNameResultsReply reply;
    reply.total = 0x1FFFFFFFF;
    // Size and time have differing halves so that a swap shows: 0x1122334455667788 must be sent as
    // 0x55667788 and then 0x11223344.
    reply.hits = {Hit(L"C:\\work\\报告.doc", L"报告.doc", false, 0x1122334455667788, 0x01D9000000000001),
                  Hit(L"C:\\work", L"work", true, 0, 0)};
    reply.changeStamp = 42;
    // The stamp comes after the last hit, so a reader has to walk through all hits to reach it.
    const Bytes expected = WireWriter()
                               .U32(0xFFFFFFFF)
                               .U32(2)
                               .Str(L"C:\\work\\报告.doc").Str(L"报告.doc").U32(0)
                               .U32(0x55667788).U32(0x11223344).U32(0x00000001).U32(0x01D90000)
                               .Str(L"C:\\work").Str(L"work").U32(1).U32(0).U32(0).U32(0).U32(0)
                               .U64(42)
                               .bytes();
    EXPECT_EQ(EncodeFileNameResultsPayload(reply), expected);
}

// One hit whose payload is `bytes` long: 16 fixed bytes, 28 of the hit and two bytes per unit.
FileNameResultsReply ResultsOfSize(size_t bytes) {
    FileNameResultsReply reply;
    reply.total = 7;
    reply.changeStamp = 9;
    // The 16 fixed bytes are total, count and stamp; the 28 are two string counts, the folder
    // flag, size and time. For 100 bytes this gives 28 units, 27 in the path and 1 in the name: 16
    // + 28 + 56 = 100. The argument must be even and at least 46, or the size is missed or units -
    // 1 wraps around.
    const size_t units = (bytes - 16 - 28) / 2;
    reply.hits.push_back(Hit(std::wstring(units - 1, L'p'), L"n", false, 1, 2));
    return reply;
}

TEST(EncodeReplies, ResultsOverTheReplyLimitKeepTotalAndStampButNoHits) {
    const Bytes at_limit = EncodeFileNameResultsPayload(ResultsOfSize(kMaxReplyPayload));
    ASSERT_EQ(at_limit.size(), kMaxReplyPayload) << "a reply of exactly the limit is sent whole";
    EXPECT_EQ(Bytes(at_limit.begin(), at_limit.begin() + 8), WireWriter().U32(7).U32(1).bytes());

    // Two bytes are one more UTF-16 unit, the smallest step by which this reply can grow past the
    // limit.
    const Bytes over = EncodeFileNameResultsPayload(ResultsOfSize(kMaxReplyPayload + 2));
    // The total stays 7 beside a hit count of 0, so a client can tell dropped hits from a search
    // that found nothing.
    EXPECT_EQ(over, WireWriter().U32(7).U32(0).U64(9).bytes());

    // Many small hits stop at the limit too, long before the whole set is written.
    FileNameResultsReply many;
    many.total = 3000000;
    many.changeStamp = 5;
    // Each hit takes 28 + 40 + 2 = 70 bytes, which would make 56,000,000 bytes for the whole set.
    many.hits.assign(800000, Hit(std::wstring(20, L'x'), L"x", false, 0, 0));
    EXPECT_EQ(EncodeFileNameResultsPayload(many), WireWriter().U32(3000000).U32(0).U64(5).bytes());
}

TEST(EncodeReplies, OtherRepliesOverTheLimitCannotBeSent) {
    HostStatus status;
    // At two bytes per unit the text alone fills the limit, so its count and the other fields push
    // the payload over.
    status.statusText.assign(kMaxReplyPayload / 2, L's');
    // Filled beforehand so that the check for empty proves the encoder clears the buffer when it
    // fails, and does not merely leave it alone.
    Bytes payload{1, 2, 3};
    EXPECT_FALSE(EncodeHostStatusPayload(status, payload));
    EXPECT_TRUE(payload.empty());

    ChangeReadReply read;
    read.records.resize(2);
    // Only the second record is too long. The failure therefore comes after a record that fits,
    // and nothing of that one may remain in the payload.
    read.records[1].path.assign(kMaxReplyPayload / 2, L'p');
    EXPECT_FALSE(EncodeChangeReadPayload(read, payload));
    EXPECT_TRUE(payload.empty());
}

VolumeRecord Volume() {
    VolumeRecord volume;
    volume.id = L"\\\\?\\VOLUME{0A}\\";
    volume.label = L"System";
    volume.root = L"C:\\";
    volume.fileSystem = L"NTFS";
    volume.stateText = L"已索引";
    volume.infoRead = true;
    volume.included = true;
    volume.driveKind = 1;
    volume.progressPercent = 100;
    volume.entryCount = 0x0000000200000003;
    return volume;
}

WireWriter VolumeBytes(WireWriter out) {
    out.Str(L"\\\\?\\VOLUME{0A}\\").Str(L"System").Str(L"C:\\").Str(L"NTFS").Str(L"已索引").Str(L"");
    // 0b101 holds the two flags that Volume sets, infoRead and included, with the bit between them
    // clear. The entry count 0x0000000200000003 follows the drive kind and percentage as 3 and
    // then 2.
    out.U32(0b101).U32(1).U32(100).U32(3).U32(2);
    return out;
}

TEST(EncodeReplies, AUserHostsVolumeListEndsWithOneZero) {
    VolumeListReply reply;
    reply.indexDirectory = L"C:\\Users\\a\\AppData\\Local\\Quorl\\Index";
    reply.volumes = {Volume()};
    reply.excludedPaths = {L"C:\\never"};  // not the user's to see: no tail outside machine scope
    Bytes payload;
    ASSERT_TRUE(EncodeVolumeListPayload(reply, payload));
    WireWriter head;
    head.U32(0).Str(L"C:\\Users\\a\\AppData\\Local\\Quorl\\Index").U32(1);
    // The single zero stands in place of the whole configuration tail, although an excluded path
    // was set.
    EXPECT_EQ(payload, VolumeBytes(head).U32(0).bytes());
}

TEST(EncodeReplies, TheServicesVolumeListEndsWithItsConfiguration) {
    VolumeListReply reply;
    reply.machineScope = true;
    reply.indexDirectory = L"C:\\ProgramData\\Quorl\\Index";
    reply.volumes = {Volume()};
    reply.excludedPaths = {L"D:\\scratch", L"E:\\"};
    reply.excludeSystem = true;
    reply.systemGroups = {L"windows"};
    reply.systemGroupPaths = {L"C:\\Windows"};
    Bytes payload;
    ASSERT_TRUE(EncodeVolumeListPayload(reply, payload));
    WireWriter head;
    head.U32(1).Str(L"C:\\ProgramData\\Quorl\\Index").U32(1);
    WireWriter expected = VolumeBytes(head);
    // The tail is the excluded paths with their count, the excludeSystem flag, then the groups and
    // the group paths, each list behind its own count.
    expected.U32(2).Str(L"D:\\scratch").Str(L"E:\\").U32(1).U32(1).Str(L"windows").U32(1).Str(L"C:\\Windows");
    EXPECT_EQ(payload, expected.bytes());
}

TEST(EncodeReplies, ChangePollEntriesFollowTheirStatus) {
    ChangePollReply reply;
    reply.status = 1;
    PathStateEntry entry;
    entry.path = L"C:\\a";
    entry.newestChange = 0x0A0B0C0D0E0F1011;
    entry.changeCount = 3;
    entry.state = 2;
    // The values differ where it matters: 6 in the last slot must come right before seventhCount,
    // and a 0 that no field here sets separates that from statusMarker.
    entry.kindCounts = {1, 0, 2, 0, 0, 6};
    entry.seventhCount = 7;
    entry.statusMarker = true;
    reply.entries = {entry};
    Bytes payload;
    ASSERT_TRUE(EncodeChangePollPayload(reply, payload));
    EXPECT_EQ(payload, WireWriter()
                           .U32(1).U32(1)
                           .Str(L"C:\\a").U64(0x0A0B0C0D0E0F1011).U32(3).U32(2)
                           .U32(1).U32(0).U32(2).U32(0).U32(0).U32(6).U32(7).U32(0).U32(1)
                           .bytes());

    // The payload still holds the previous reply; getting just eight bytes shows that the encoder
    // replaces the content and does not append to it.
    ASSERT_TRUE(EncodeChangePollPayload(ChangePollReply{}, payload));
    EXPECT_EQ(payload, WireWriter().U32(0).U32(0).bytes()) << "no paths asked, no entries";
}

TEST(EncodeReplies, ChangeReadRecordsFollowStatusAndCursor) {
    ChangeReadReply reply;
    reply.status = 4;
    reply.cursor = 0x99;
    ChangeReadRecord record;
    record.time = 1700000000;
    record.second = 0x4300000000000010;
    record.kind = 3;
    record.flag = true;
    record.third = 1;
    record.path = L"C:\\new";
    record.secondPath = L"C:\\old";
    reply.records = {record};
    Bytes payload;
    ASSERT_TRUE(EncodeChangeReadPayload(reply, payload));
    EXPECT_EQ(payload, WireWriter()
                           .U32(4).U64(0x99).U32(1)
                           .U64(1700000000).U64(0x4300000000000010).U32(3).U32(1).U32(1)
                           .Str(L"C:\\new").Str(L"C:\\old")
                           .bytes());
}

TEST(EncodeReplies, IndexFeedRecordsPutTheThirdFieldSecond) {
    IndexFeedReply reply;
    reply.generation = 0x1111;
    reply.newestSequence = 0x2222;
    reply.nextPosition = 0x3333;
    reply.ready = true;
    reply.reset = true;
    IndexFeedRecord record;
    // Sent as 10, 30, 20: third goes ahead of second. A reader following the order of the struct
    // would swap the two without any error, as both are 64 bits wide.
    record.first = 10;
    record.second = 20;
    record.third = 30;
    record.kind = 2;
    record.path = L"D:\\x";
    reply.records = {record};
    Bytes payload;
    ASSERT_TRUE(EncodeIndexFeedPayload(reply, payload));
    // The flags 0b101 are ready and reset, with the up-to-date bit clear between them.
    EXPECT_EQ(payload, WireWriter()
                           .U32(1).U64(0x1111).U64(0x2222).U64(0x3333).U32(0b101).U32(1)
                           .U64(10).U64(30).U64(20).U32(2).U32(0).Str(L"D:\\x").Str(L"")
                           .bytes());
}

TEST(EncodeReplies, FolderTotalsSendUnknownFoldersAsZero) {
    // The second entry carries 1234 although it is unknown; the number must not leak into the
    // reply, so both its flag and its size go out as 0.
    const std::vector<FolderTotalEntry> totals = {{true, 0x500000001}, {false, 1234}};
    Bytes payload;
    ASSERT_TRUE(EncodeFolderTotalsPayload(totals, payload));
    EXPECT_EQ(payload, WireWriter().U32(1).U32(2).U32(1).U64(0x500000001).U32(0).U64(0).bytes());
}

}  // namespace
}  // namespace quorl::index
