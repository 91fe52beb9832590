/*
 * Checks how a ChangeFeed stores a user's feed on disk and what it makes of the file when it reads
 * it back. The tests put bytes in place with FeedFileBuilder or let Flush write them, then trigger
 * the lazy load with a poll and look at the UserFeed inside the feed. A file that cannot be
 * accepted leaves an empty feed with a gap, so readers learn that changes may be missing. Because
 * a SID's file is read just once per ChangeFeed, a test that needs another read makes a new
 * ChangeFeed on the same folder.
 */
#include <gtest/gtest.h>

#include "index/engine/change_feed.h"
#include "tests/index/engine/fake_volume_access.h"
#include "tests/index/engine/feed_file_builder.h"
#include "tests/support/temp_dir.h"

namespace quorl::index {
namespace {

constexpr wchar_t kFileSid[] = L"S-1-5-21-1";

// A feed whose file the test writes before the first use loads it.
class ChangeFeedFile : public ::testing::Test {
protected:
    // Members are built in declaration order, so clocks and folder must stay declared above feed,
    // which uses both here.
    ChangeFeedFile() : feed(clocks) { feed.SetDirectory(folder.Path()); }
    std::wstring FilePath() const { return ChangeFeed::FeedFilePath(folder.Path(), kFileSid); }
    // A failed ASSERT only leaves this helper, not the calling test, which would go on with the
    // file as it was.
    void WriteFile(const std::string& bytes) { ASSERT_TRUE(quorl::test::WriteBytes(FilePath(), bytes)); }
    // Loads the file through a poll, as a client's first request does.
    const UserFeed& Load() {
        // Only the first call reads the disk; later ones find the feed loaded. The returned
        // reference points into feed.feeds, so it shows later changes to the feed as well.
        feed.PollPaths(kFileSid, {L"c:\\"}, 0);
        return feed.feeds.at(kFileSid);
    }
    uint64_t Now() const { return clocks.UnixTimeNow(); }

    test::FakeVolumeAccess clocks;
    quorl::test::TempDir folder;
    ChangeFeed feed;
};

TEST_F(ChangeFeedFile, WritesAndReadsBackTheSameFeed) {
    const uint64_t start = Now();
    feed.Subscribe(kFileSid, true);
    // Moves the clock away from the feed's start, so that a mix-up of start, change time and gap
    // time shows in the bytes.
    clocks.AdvanceSeconds(5);
    ChangeRecord change;
    change.kind = ChangeKind::PathChanged;
    change.identity = 0x6300000000000042ULL;
    change.is_directory = true;
    change.path = L"C:\\Data\\新";
    change.old_path = L"C:\\Data\\old";
    feed.RecordChange(change);
    // Clears the identity, the directory flag and the old path, which would otherwise carry over
    // into the second change.
    change = {};
    change.kind = ChangeKind::Deleted;
    change.path = L"c:\\gone.txt";
    change.time = start + 2;
    feed.RecordChange(change);
    feed.MarkGap();
    feed.Flush(true, nullptr);

    std::string bytes;
    ASSERT_TRUE(quorl::test::ReadBytes(FilePath(), bytes));
    // The clock has stood still since the first change, so Now() is both that change's time and
    // the gap's. The first change had no time and got the clock's; the second keeps its own, start
    // + 2. The gap is followed by a time 604800 seconds, seven days, after it. Sequence numbers
    // start at 0.
    const auto expected = test::FeedFileBuilder::Current(2, start, 0, Now(), Now() + 604800, 1)
                              .Entry(0, Now(), 0x6300000000000042ULL, 3, 1, 0, L"C:\\Data\\新", L"C:\\Data\\old")
                              .Entry(1, start + 2, 0, 2, 0, 0, L"c:\\gone.txt")
                              .Bytes();
    EXPECT_EQ(bytes, expected);
    EXPECT_FALSE(quorl::test::FileExists(FilePath() + L".tmp"));

    ChangeFeed fresh(clocks);
    fresh.SetDirectory(folder.Path());
    // A poll without any paths is enough to load the file.
    fresh.PollPaths(kFileSid, {}, 0);
    const UserFeed& loaded = fresh.feeds.at(kFileSid);
    ASSERT_EQ(loaded.entries.size(), 2u);
    EXPECT_EQ(loaded.entries[0].path, L"C:\\Data\\新");
    EXPECT_EQ(loaded.entries[0].old_path, L"C:\\Data\\old");
    EXPECT_TRUE(loaded.entries[0].is_directory);
    EXPECT_EQ(loaded.entries[1].kind, ChangeKind::Deleted);
    EXPECT_EQ(loaded.feed_start, start);
    EXPECT_TRUE(loaded.subscribed);
    EXPECT_TRUE(loaded.has_gap);
    // Reading a file in the current layout leaves nothing to write back.
    EXPECT_FALSE(loaded.dirty);
    EXPECT_EQ(loaded.generation, 1u);
    // Numbering goes on after the highest number in the file: 1 + 1 = 2.
    EXPECT_EQ(fresh.next_sequence, 2u);
}

TEST_F(ChangeFeedFile, ReadsAFileOfExactlyTheSizeLimitAndRefusesOneByteMore) {
    // One entry whose path fills the file to 0x2000000 bytes.
    const size_t units = (0x2000000 - 44 - 44) / 2;
    // The header and the fixed part of an entry take 44 bytes each and a path unit takes 2, so
    // units = (33554432 - 88) / 2 = 16777172. The three units of the drive prefix count towards
    // that.
    const std::wstring path = L"c:\\" + std::wstring(units - 3, L'p');
    const auto file = test::FeedFileBuilder::Current(1, Now(), 0, 0, 0, 1).Entry(7, Now(), 0, 1, 0, 0, path);
    ASSERT_EQ(file.Bytes().size(), 0x2000000u);
    WriteFile(file.Bytes());
    {
        const UserFeed& user = Load();
        ASSERT_EQ(user.entries.size(), 1u);
        EXPECT_EQ(user.entries[0].path.size(), units);
        EXPECT_FALSE(user.has_gap);
        EXPECT_EQ(feed.next_sequence, 8u);
    }
    // The first feed has already loaded this SID and would not look at the longer file, so a
    // second one reads it.
    ChangeFeed again(clocks);
    again.SetDirectory(folder.Path());
    WriteFile(file.Bytes() + std::string(1, '\0'));
    again.PollPaths(kFileSid, {}, 0);
    const UserFeed& refused = again.feeds.at(kFileSid);
    EXPECT_TRUE(refused.entries.empty());
    EXPECT_TRUE(refused.has_gap);
    EXPECT_EQ(refused.gap_at, Now());
    EXPECT_TRUE(refused.dirty);
}

TEST_F(ChangeFeedFile, RefusesDamagedFilesWithAGapAndKeepsTheRest) {
    const uint64_t now = Now();
    // The start lies 100 seconds back, which tells a start taken from the file apart from one set
    // at load time.
    const auto good = [&](uint32_t count) { return test::FeedFileBuilder::Current(count, now - 100, 0, 0, 0, 1); };
    // The offsets in the table follow the layout: 44 header bytes, then 44 fixed bytes per entry
    // with the path length at offset 36, then the path. Cutting at 44 + 45 = 89 therefore leaves a
    // single byte of the path. Where valid is false the whole file is refused, even if just one
    // entry is bad; where it is true, single entries may still be left out.
    const struct {
        const char* name;
        std::string bytes;
        bool valid;
        size_t entries;
    } cases[] = {
        {"an empty file", "", false, 0},
        {"seven bytes", "QCH3\1\0\0", false, 0},
        {"a foreign magic", std::string(test::FeedFileBuilder::Current(0, now, 0, 0, 0, 0).Bytes()).replace(0, 4, "QCH4"), false, 0},
        {"a count above 100000", good(100001).Bytes(), false, 0},
        {"a short header", good(0).Bytes().substr(0, 43), false, 0},
        {"subscribed 2", test::FeedFileBuilder::Current(0, now, 0, 0, 0, 2).Bytes(), false, 0},
        {"a trailing byte", good(1).Entry(1, now, 0, 0, 0, 0, L"c:\\a").Bytes() + "x", false, 0},
        {"an entry cut short", good(1).Entry(1, now, 0, 0, 0, 0, L"c:\\abc").Bytes().substr(0, 44 + 45), false, 0},
        {"a path length past the end", std::string(good(1).Entry(1, now, 0, 0, 0, 0, L"").Bytes()).replace(44 + 36, 4, "\xff\xff\xff\x7f"),
         false, 0},
        {"one entry fewer than counted", good(2).Entry(1, now, 0, 0, 0, 0, L"c:\\a").Bytes(), false, 0},
        {"kind 6", good(1).Entry(1, now, 0, 6, 0, 0, L"c:\\a").Bytes(), false, 0},
        {"marker 2", good(1).Entry(1, now, 0, 0, 0, 2, L"c:\\a").Bytes(), false, 0},
        {"marker 1 skipped",
         good(2).Entry(1, now, 0, 0, 0, 1, L"c:\\a").Entry(2, now, 0, 0, 7, 0, L"c:\\b").Bytes(), true, 1},
        {"older than seven days dropped",
         good(2).Entry(1, now - 604801, 0, 0, 0, 0, L"c:\\a").Entry(2, now - 604800, 0, 0, 0, 0, L"c:\\b").Bytes(),
         true, 1},
        {"a bin item dropped",
         good(1).Entry(1, now, 0, 0, 0, 0, L"c:\\$recycle.bin\\s-1-5-21-1\\$r.txt").Bytes(), true, 0},
        {"no entries", good(0).Bytes(), true, 0},
    };
    for (const auto& c : cases) {
        ChangeFeed reader(clocks);
        reader.SetDirectory(folder.Path());
        WriteFile(c.bytes);
        reader.PollPaths(kFileSid, {}, 0);
        const UserFeed& user = reader.feeds.at(kFileSid);
        EXPECT_EQ(user.entries.size(), c.entries) << c.name;
        EXPECT_EQ(user.has_gap, !c.valid) << c.name;
        // Leaving out a marked, outdated or bin entry does not make the feed dirty; only a refused
        // file does.
        EXPECT_EQ(user.dirty, !c.valid) << c.name;
        if (c.valid) {
            EXPECT_EQ(user.feed_start, now - 100) << c.name;
            EXPECT_TRUE(user.subscribed) << c.name;
        } else {
            EXPECT_EQ(user.gap_at, now) << c.name;
        }
        // In the cases that keep one of two entries it is the second, c:\b. For the age limit that
        // means 604800 seconds is still kept and 604801 is not.
        if (c.entries == 1) {
            EXPECT_EQ(user.entries[0].path, L"c:\\b") << c.name;
            EXPECT_EQ(user.entries[0].marker, 0u) << c.name;
        }
    }
}

TEST_F(ChangeFeedFile, ReadsTheOlderLayoutWithAGapAndRewritesIt) {
    const uint64_t now = Now();
    WriteFile(test::FeedFileBuilder::Old(2)
                  .Entry(40, now - 50, 0, 1, 0, 0, L"c:\\b.txt")
                  .Entry(41, now - 90, 0, 0, 0, 0, L"c:\\a.txt")
                  .Bytes());
    // Puts the load one second after the times in the file, so the gap can be seen to open at the
    // load.
    clocks.AdvanceSeconds(1);
    const UserFeed& user = Load();
    ASSERT_EQ(user.entries.size(), 2u);
    // The older layout gives no start, so the oldest change supplies it. That is the second entry,
    // at now - 90, which shows that the times are compared and not just the first one taken.
    EXPECT_EQ(user.feed_start, now - 90);
    EXPECT_FALSE(user.subscribed);
    EXPECT_TRUE(user.has_gap);
    EXPECT_EQ(user.gap_at, Now());
    EXPECT_TRUE(user.dirty);
    EXPECT_EQ(feed.next_sequence, 42u);

    feed.Flush(true, nullptr);
    std::string bytes;
    ASSERT_TRUE(quorl::test::ReadBytes(FilePath(), bytes));
    // The rewrite keeps the entries' order and their numbers 40 and 41, and adds the start, the
    // gap with its time seven days on, and the subscription as 0.
    EXPECT_EQ(bytes, test::FeedFileBuilder::Current(2, now - 90, 0, Now(), Now() + 604800, 0)
                         .Entry(40, now - 50, 0, 1, 0, 0, L"c:\\b.txt")
                         .Entry(41, now - 90, 0, 0, 0, 0, L"c:\\a.txt")
                         .Bytes());

    // An empty old file has no start, and so no gap.
    ChangeFeed empty(clocks);
    empty.SetDirectory(folder.Path());
    WriteFile(test::FeedFileBuilder::Old(0).Bytes());
    empty.PollPaths(kFileSid, {}, 0);
    EXPECT_FALSE(empty.feeds.at(kFileSid).has_gap);
    EXPECT_TRUE(empty.feeds.at(kFileSid).dirty);
}

TEST_F(ChangeFeedFile, AMissingFileGivesAnEmptyFeedWithoutAGapAndIsReadOnce) {
    const UserFeed& user = Load();
    // A missing file counts as loaded too, which is what keeps the second Load below from reading
    // the new file.
    EXPECT_TRUE(user.loaded);
    EXPECT_TRUE(user.entries.empty());
    EXPECT_FALSE(user.has_gap);
    // Written after the first use, the file is not read any more.
    WriteFile(test::FeedFileBuilder::Current(1, Now(), 0, 0, 0, 1).Entry(1, Now(), 0, 0, 0, 0, L"c:\\a").Bytes());
    EXPECT_TRUE(Load().entries.empty());
}

}  // namespace
}  // namespace quorl::index
