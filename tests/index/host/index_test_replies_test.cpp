/*
 * Checks the reply decoders against payloads written by hand with WireWriter. The first tests each
 * spell out a well-formed payload, decode it and compare the fields, mostly with values that
 * differ between neighbours so that a swapped read shows. The last test runs a table of broken
 * payloads through their decoders and expects each to be refused, then decodes some unbroken forms
 * for contrast. No state passes between the tests.
 */
#include "tests/index/host/index_test_replies.h"

#include "tests/index/host/wire_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quorl::index::test {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(IndexTestReplies, StatusGivesEveryField) {
    // The stamp has a bit set in each half, so losing the upper 32 bits would give 1 and fail. The
    // text is not ASCII, which shows that characters beyond one byte survive.
    const Bytes payload =
        WireWriter().U32(1).U32(50001).Str(L"就绪").U32(1).U64(0x100000001).U32(1).bytes();
    const auto status = DecodeStatusReply(payload);
    // An ASSERT rather than an EXPECT: it leaves the test here, before an empty optional is
    // dereferenced below.
    ASSERT_TRUE(status);
    EXPECT_EQ(status->ready, 1u);
    EXPECT_EQ(status->entryCount, 50001u);
    EXPECT_EQ(status->statusText, L"就绪");
    EXPECT_EQ(status->pinyinReady, 1u);
    EXPECT_EQ(status->changeStamp, 0x100000001u);
    EXPECT_EQ(status->level, 1u);
}

TEST(IndexTestReplies, ResultsJoinTheHalvesOfSizeAndTime) {
    // The total of 11 is deliberately not the number of hits, 2: the decoder must take the list's
    // length from the second u32 and pass the total on untouched. After each folder flag come size
    // low, size high, time low, time high.
    const Bytes payload = WireWriter()
                              .U32(11)
                              .U32(2)
                              .Str(L"C:\\a").Str(L"a").U32(0)
                              .U32(5).U32(1).U32(0x89ABCDEF).U32(0x01234567)
                              .Str(L"C:\\d").Str(L"d").U32(1).U32(0).U32(0).U32(0).U32(0)
                              .U64(3)
                              .bytes();
    const auto results = DecodeResultsReply(payload);
    ASSERT_TRUE(results);
    EXPECT_EQ(results->total, 11u);
    // Stops the test before hits[0] and hits[1] are indexed in a shorter list.
    ASSERT_EQ(results->hits.size(), 2u);
    EXPECT_EQ(results->hits[0].path, L"C:\\a");
    EXPECT_EQ(results->hits[0].name, L"a");
    EXPECT_EQ(results->hits[0].folder, 0u);
    // Low half 5 and high half 1: 5 + 0x100000000. Reading the halves the wrong way round would
    // give 0x500000001.
    EXPECT_EQ(results->hits[0].size, 0x100000005u);
    EXPECT_EQ(results->hits[0].modified, 0x0123456789ABCDEFu);
    EXPECT_EQ(results->hits[1].folder, 1u);
    EXPECT_EQ(results->changeStamp, 3u);
}

TEST(IndexTestReplies, VolumesOfAUserHostEndWithOneZero) {
    // After the six strings, the values 7, 1 and 100 are flags, drive kind and percent; 2 and 1
    // are the low and high halves of the entry count. The last U32(0) belongs to the reply and not
    // to the volume: it is the closing zero that stands in place of the configuration.
    const Bytes payload = WireWriter()
                              .U32(0)
                              .Str(L"D:\\idx")
                              .U32(1)
                              .Str(L"DRIVE:C").Str(L"sys").Str(L"C:\\").Str(L"NTFS")
                              .Str(L"ok").Str(L"")
                              .U32(7).U32(1).U32(100).U32(2).U32(1)
                              .U32(0)
                              .bytes();
    const auto volumes = DecodeVolumesReply(payload);
    ASSERT_TRUE(volumes);
    EXPECT_EQ(volumes->machineScope, 0u);
    EXPECT_EQ(volumes->indexDirectory, L"D:\\idx");
    ASSERT_EQ(volumes->volumes.size(), 1u);
    const VolumeFields& volume = volumes->volumes[0];
    EXPECT_EQ(volume.id, L"DRIVE:C");
    EXPECT_EQ(volume.label, L"sys");
    EXPECT_EQ(volume.root, L"C:\\");
    EXPECT_EQ(volume.fileSystem, L"NTFS");
    EXPECT_EQ(volume.stateText, L"ok");
    // An empty string still takes its count on the wire, so the numbers after it stay in step.
    EXPECT_EQ(volume.detailText, L"");
    EXPECT_EQ(volume.flags, 7u);
    EXPECT_EQ(volume.driveKind, 1u);
    EXPECT_EQ(volume.progressPercent, 100u);
    EXPECT_EQ(volume.entryCount, 0x100000002u);
    EXPECT_TRUE(volumes->excludedPaths.empty());
}

TEST(IndexTestReplies, VolumesOfTheServiceCarryTheConfiguration) {
    // The directory and the volume list are empty, so the configuration starts right after their
    // two zero counts. The lone U32(1) between the lists is excludeSystem; if the decoder skipped
    // it, it would be taken for the count of systemGroups.
    const Bytes payload = WireWriter()
                              .U32(1).Str(L"").U32(0)
                              .U32(1).Str(L"C:\\skip")
                              .U32(1)
                              .U32(2).Str(L"temp").Str(L"old")
                              .U32(1).Str(L"C:\\Windows.old")
                              .bytes();
    const auto volumes = DecodeVolumesReply(payload);
    ASSERT_TRUE(volumes);
    EXPECT_EQ(volumes->machineScope, 1u);
    EXPECT_EQ(volumes->excludedPaths, std::vector<std::wstring>{L"C:\\skip"});
    EXPECT_EQ(volumes->excludeSystem, 1u);
    // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
    // inside the braces; the one-element lists have no such comma.
    EXPECT_EQ(volumes->systemGroups, (std::vector<std::wstring>{L"temp", L"old"}));
    EXPECT_EQ(volumes->systemGroupPaths, std::vector<std::wstring>{L"C:\\Windows.old"});
}

TEST(IndexTestReplies, ChangePollGivesEachPathState) {
    // The counts run from 1 to 6 and seventhCount is 7, so a read that is off by one place shows
    // in the values. The two markers differ for the same reason. With a path of four characters
    // the entry is longer than the 56-byte minimum.
    const Bytes payload = WireWriter()
                              .U32(0).U32(1)
                              .Str(L"C:\\p").U64(0x20).U32(2).U32(1)
                              .U32(1).U32(2).U32(3).U32(4).U32(5).U32(6)
                              .U32(7).U32(1).U32(0)
                              .bytes();
    const auto poll = DecodeChangePollReply(payload);
    ASSERT_TRUE(poll);
    EXPECT_EQ(poll->status, 0u);
    ASSERT_EQ(poll->entries.size(), 1u);
    const PathStateFields& entry = poll->entries[0];
    EXPECT_EQ(entry.path, L"C:\\p");
    EXPECT_EQ(entry.newestChange, 0x20u);
    EXPECT_EQ(entry.changeCount, 2u);
    EXPECT_EQ(entry.state, 1u);
    EXPECT_EQ(entry.kindCounts, (std::array<uint32_t, 6>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(entry.seventhCount, 7u);
    EXPECT_EQ(entry.pathMarker, 1u);
    EXPECT_EQ(entry.statusMarker, 0u);
}

TEST(IndexTestReplies, ChangeReadGivesTheCursorAndRecords) {
    // The first line is status, cursor and record count; the second is one record, whose flag of 1
    // comes before third, which is 0 here. The two paths differ in their last letter, so swapping
    // them would be noticed.
    const Bytes payload = WireWriter()
                              .U32(1).U64(9).U32(1)
                              .U64(5).U64(6).U32(2).U32(1).U32(0).Str(L"C:\\q").Str(L"C:\\r")
                              .bytes();
    const auto read = DecodeChangeReadReply(payload);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->status, 1u);
    EXPECT_EQ(read->cursor, 9u);
    ASSERT_EQ(read->records.size(), 1u);
    const ChangeRecordFields& record = read->records[0];
    EXPECT_EQ(record.first, 5u);
    EXPECT_EQ(record.second, 6u);
    EXPECT_EQ(record.kind, 2u);
    EXPECT_EQ(record.flag, 1u);
    EXPECT_EQ(record.third, 0u);
    EXPECT_EQ(record.path, L"C:\\q");
    EXPECT_EQ(record.secondPath, L"C:\\r");
}

TEST(IndexTestReplies, IndexFeedReadsTheThirdFieldBeforeTheSecond) {
    // The record's u64 values are written 1, 3, 2, so each ends up in the field of the same number
    // only if third is read ahead of second. In the header part, three different u64 values tell
    // generation, newest sequence and next position apart.
    const Bytes payload = WireWriter()
                              .U32(1).U64(0xAA).U64(0xBB).U64(0xCC).U32(3).U32(1)
                              .U64(1).U64(3).U64(2).U32(4).U32(0).Str(L"r").Str(L"s")
                              .bytes();
    const auto feed = DecodeIndexFeedReply(payload);
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->version, 1u);
    EXPECT_EQ(feed->generation, 0xAAu);
    EXPECT_EQ(feed->newestSequence, 0xBBu);
    EXPECT_EQ(feed->nextPosition, 0xCCu);
    EXPECT_EQ(feed->flags, 3u);
    ASSERT_EQ(feed->records.size(), 1u);
    const FeedRecordFields& record = feed->records[0];
    EXPECT_EQ(record.first, 1u);
    EXPECT_EQ(record.second, 2u);
    EXPECT_EQ(record.third, 3u);
    EXPECT_EQ(record.kind, 4u);
    EXPECT_EQ(record.flag, 0u);
    EXPECT_EQ(record.path, L"r");
    EXPECT_EQ(record.secondPath, L"s");
}

TEST(IndexTestReplies, FolderTotalsGiveEachFolderInOrder) {
    // After version 1 and count 2 come the pairs (1, 100) and (0, 0). The second folder is not
    // known but keeps its place and its eight bytes, so results can be matched to folders by
    // position.
    const Bytes payload = WireWriter().U32(1).U32(2).U32(1).U64(100).U32(0).U64(0).bytes();
    const auto totals = DecodeFolderTotalsReply(payload);
    ASSERT_TRUE(totals);
    EXPECT_EQ(totals->version, 1u);
    ASSERT_EQ(totals->folders.size(), 2u);
    EXPECT_EQ(totals->folders[0].known, 1u);
    EXPECT_EQ(totals->folders[0].bytes, 100u);
    EXPECT_EQ(totals->folders[1].known, 0u);
    EXPECT_EQ(totals->folders[1].bytes, 0u);
}

// Payloads that break their table, each refused as a whole.
struct RefusedCase {
    // Printed when the row fails, since all rows share one EXPECT line.
    const char* name;
    std::function<bool(const Bytes&)> decodes;
    Bytes payload;
};

// Each decoder returns an optional of a different struct. Reducing the result to whether it holds
// a value gives them one signature, so a single table can mix them. The decoder arrives as a
// function pointer and is captured by copy, so the returned function does not depend on this
// call's parameter.
template <typename Decoder>
std::function<bool(const Bytes&)> Accepts(Decoder decoder) {
    return [decoder](const Bytes& payload) { return decoder(payload).has_value(); };
}

TEST(IndexTestReplies, APayloadOffItsTableIsRefused) {
    // The valid base for two rows: one adds a byte, the other cuts six. The stamp and level are
    // the last 12 bytes, so the cut leaves 6 of them, too few for the stamp's 8.
    const Bytes status = WireWriter().U32(1).U32(3).Str(L"x").U32(0).U64(1).U32(1).bytes();
    Bytes statusAndSpare = status;
    statusAndSpare.push_back(0);
    // Most rows break one rule and keep the rest valid. The poll row offers 56 bytes, room for
    // exactly one entry, but counts two. In the feed row 28 zeros, the flag and two empty strings
    // add up to the 40-byte minimum, so the count passes and the flag of 3 is what fails. The read
    // row has 20 bytes where a record needs at least 36. The service row ends after systemGroups,
    // so the count of the last list is absent.
    const RefusedCase cases[] = {
        {"status with ready 2", Accepts(DecodeStatusReply),
         WireWriter().U32(2).U32(3).Str(L"x").U32(0).U64(1).U32(1).bytes()},
        {"status with a spare byte", Accepts(DecodeStatusReply), statusAndSpare},
        {"status cut in its stamp", Accepts(DecodeStatusReply),
         Bytes(status.begin(), status.end() - 6)},
        {"status text past the end", Accepts(DecodeStatusReply),
         WireWriter().U32(1).U32(3).U32(1000).bytes()},
        {"results counting more hits than fit", Accepts(DecodeResultsReply),
         WireWriter().U32(1).U32(0x7fffffff).U64(1).bytes()},
        {"results with a folder flag of 2", Accepts(DecodeResultsReply),
         WireWriter().U32(1).U32(1).Str(L"p").Str(L"n").U32(2).Zeros(16).U64(1).bytes()},
        {"user volumes without the closing zero", Accepts(DecodeVolumesReply),
         WireWriter().U32(0).Str(L"").U32(0).bytes()},
        {"user volumes closing with a count", Accepts(DecodeVolumesReply),
         WireWriter().U32(0).Str(L"").U32(0).U32(1).Str(L"C:\\x").bytes()},
        {"service volumes without group paths", Accepts(DecodeVolumesReply),
         WireWriter().U32(1).Str(L"").U32(0).U32(0).U32(0).U32(0).bytes()},
        {"poll counting more entries than fit", Accepts(DecodeChangePollReply),
         WireWriter().U32(0).U32(2).Zeros(56).bytes()},
        {"read with a record cut short", Accepts(DecodeChangeReadReply),
         WireWriter().U32(0).U64(0).U32(1).U64(1).U64(2).U32(0).bytes()},
        {"feed with a flag of 3", Accepts(DecodeIndexFeedReply),
         WireWriter().U32(1).Zeros(24).U32(0).U32(1).Zeros(28).U32(3).U32(0).U32(0).bytes()},
        {"totals with known 2", Accepts(DecodeFolderTotalsReply),
         WireWriter().U32(1).U32(1).U32(2).U64(0).bytes()},
        {"totals with a spare byte", Accepts(DecodeFolderTotalsReply),
         WireWriter().U32(1).U32(1).U32(0).U64(0).Zeros(1).bytes()},
    };
    // EXPECT lets the loop go on after a failure, so one run names every row that was wrongly
    // accepted.
    for (const RefusedCase& row : cases) {
        EXPECT_FALSE(row.decodes(row.payload)) << row.name;
    }
    // The unbroken forms of the first rows decode, so the rows fail only for what they break.
    EXPECT_TRUE(DecodeStatusReply(status));
    // The same entry as in the spare-byte row, without the extra byte; it also differs from the
    // row with known 2 only in that flag.
    EXPECT_TRUE(DecodeFolderTotalsReply(WireWriter().U32(1).U32(1).U32(0).U64(0).bytes()));
    // One U32(0) more than the row without the closing zero, which shows that this field alone
    // decides between refusal and an empty but valid reply.
    EXPECT_TRUE(DecodeVolumesReply(WireWriter().U32(0).Str(L"").U32(0).U32(0).bytes()));
}

}  // namespace
}  // namespace quorl::index::test
