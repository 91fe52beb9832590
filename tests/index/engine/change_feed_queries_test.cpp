/*
 * Checks the questions a ChangeFeed answers about recorded changes: ReadChanges, which lists the
 * combined changes below a folder page by page, and PollPaths, which counts changed items per
 * folder. Most tests record changes through the fixture, which moves a fake clock and renews the
 * lease after each one, and then compare the replies. Some reach into the stored UserFeed to plant
 * entries or mark the poll cache. Both queries look at a move from the asked folder's side, so one
 * stored change can read as moved in, moved out or renamed.
 */
#include <gtest/gtest.h>

#include "index/engine/change_feed.h"
#include "tests/index/engine/fake_volume_access.h"
#include "tests/support/text.h"

namespace quorl::index {
namespace {

using quorl::test::Narrow;

constexpr wchar_t kReaderSid[] = L"S-1-5-21-5";

// A live subscription without a folder (nothing is read or written) whose changes the test records.
class ChangeFeedQueries : public ::testing::Test {
protected:
    ChangeFeedQueries() : feed(clocks) { feed.Subscribe(kReaderSid, true); }

    // The time is left unset, so the feed stamps the change with the clock's time. The clock is
    // three seconds further on when this returns, so the change just recorded lies at
    // UnixTimeNow() - 3.
    void Record(ChangeKind kind, std::wstring path, std::wstring old_path = {}, uint64_t identity = 0,
                bool directory = false) {
        ChangeRecord change;
        change.kind = kind;
        change.path = std::move(path);
        change.old_path = std::move(old_path);
        change.identity = identity;
        change.is_directory = directory;
        feed.RecordChange(change);
        clocks.AdvanceSeconds(3);  // past the duplicate window
        // Renews the lease, which would otherwise run out in tests that record many changes.
        feed.Subscribe(kReaderSid, true);
    }
    // The arguments are in another order than in ReadChanges, which takes since ahead of before. A
    // before of 0 starts at the newest change, and a kind of -1 filters nothing.
    FeedReply Read(const std::wstring& folder, uint64_t before = 0, uint32_t max = 200, int32_t kind = -1,
                   uint64_t since = 0) {
        return feed.ReadChanges(kReaderSid, folder, since, before, max, kind);
    }
    PathChangeState Poll(const std::wstring& folder, uint64_t since = 0) {
        FeedReply reply = feed.PollPaths(kReaderSid, {folder}, since);
        return reply.path_states.at(0);
    }
    // Gives the stored feed itself, so tests can change it without going through RecordChange. The
    // SID must already have a feed, which the constructor's Subscribe sees to.
    UserFeed& User() { return feed.feeds.at(kReaderSid); }

    test::FakeVolumeAccess clocks;
    ChangeFeed feed;
};

TEST(ChangeIdentityKey, JoinsTheDriveAndTheIdentityOrUsesThePath) {
    const struct {
        const wchar_t* path;
        uint64_t identity;
        const wchar_t* key;
    } cases[] = {
        {L"C:\\Data\\a.txt", 1234, L"c::1234"},
        {L"c:\\", 1234, L"c::1234"},
        {L"x", 5, L"x:5"},
        {L"\\\\Server\\Share\\f", 18446744073709551615ULL, L"\\\\:18446744073709551615"},
        {L"C:\\Data\\A.TXT", 0, L"c:\\data\\a.txt"},
    };
    // With an identity the key is the path's first two characters in lower case, a colon and the
    // number, so a rename on the same drive keeps its key: "c:" and 1234 give "c::1234". An
    // identity of 0 means there is none, and the whole path in lower case is used.
    for (const auto& c : cases) {
        ChangeRecord entry;
        entry.path = c.path;
        entry.identity = c.identity;
        EXPECT_EQ(ChangeIdentityKey(entry), c.key) << Narrow(c.path);
    }
}

TEST(IsPathUnder, TakesTheFolderItselfAndWhatLiesBelowIt) {
    const struct {
        const wchar_t* path;
        const wchar_t* folder;
        bool under;
    } cases[] = {
        {L"C:\\Data\\a.txt", L"c:\\data", true},
        {L"c:\\data", L"C:\\DATA\\", true},
        {L"c:\\database\\a.txt", L"c:\\data", false},
        {L"c:\\a.txt", L"c:\\", true},
        {L"c:\\data", L"c:\\data\\a", false},
        {L"c:\\data", L"", false},
        {L"\\\\?\\UNC\\srv\\share\\x", L"\\\\srv\\share", true},
    };
    // The match ends at a separator, so c:\database is not below c:\data. Case, a closing
    // backslash and the long UNC prefix make no difference, and an empty folder contains nothing.
    for (const auto& c : cases) EXPECT_EQ(IsPathUnder(c.path, c.folder), c.under) << Narrow(c.path) << " in " << Narrow(c.folder);
}

TEST_F(ChangeFeedQueries, AMoveReadsAsMovedOutMovedInOrARenameByFolder) {
    Record(ChangeKind::PathChanged, L"c:\\b\\f.txt", L"c:\\a\\f.txt", 11);
    Record(ChangeKind::PathChanged, L"c:\\n\\y.txt", L"c:\\n\\x.txt", 12);
    const struct {
        const wchar_t* folder;
        uint64_t identity;
        ChangeKind kind;
    } cases[] = {
        {L"c:\\a", 11, ChangeKind::MovedOut},
        {L"c:\\b", 11, ChangeKind::MovedIn},
        {L"c:\\", 11, ChangeKind::MovedIn},
        {L"c:\\n", 12, ChangeKind::PathChanged},
        {L"C:\\", 12, ChangeKind::PathChanged},
    };
    for (const auto& c : cases) {
        const FeedReply reply = Read(c.folder);
        EXPECT_EQ(reply.status, FeedStatus::Ok);
        bool found = false;
        for (const ChangeRecord& record : reply.records) {
            if (record.identity != c.identity) continue;
            found = true;
            EXPECT_EQ(record.kind, c.kind) << Narrow(c.folder);
        }
        // Without this check a reply that lacks the item would pass, since the loop compares
        // nothing then.
        EXPECT_TRUE(found) << Narrow(c.folder);
    }
    EXPECT_EQ(Read(L"c:\\a").records.size(), 1u);
    EXPECT_TRUE(Read(L"c:\\z").records.empty());
}

TEST_F(ChangeFeedQueries, CombinesTheChangesOfOneItem) {
    const uint64_t t0 = clocks.UnixTimeNow();
    Record(ChangeKind::Created, L"c:\\m\\made-then-gone.txt", {}, 1);
    Record(ChangeKind::Deleted, L"c:\\m\\made-then-gone.txt", {}, 1);
    Record(ChangeKind::Deleted, L"c:\\m\\gone-then-made.txt", {}, 2);
    Record(ChangeKind::Created, L"c:\\m\\gone-then-made.txt", {}, 2);
    for (int i = 0; i < 3; ++i) Record(ChangeKind::Modified, L"c:\\m\\edited.txt", {}, 3);
    // The last Record moved the clock three seconds past its change.
    const uint64_t last_edit = clocks.UnixTimeNow() - 3;
    // Without identities, a renamed item keeps one group through its paths.
    Record(ChangeKind::Created, L"c:\\m\\one.txt");
    Record(ChangeKind::PathChanged, L"c:\\m\\two.txt", L"c:\\m\\one.txt");
    Record(ChangeKind::Modified, L"c:\\m\\two.txt");

    const FeedReply reply = Read(L"c:\\m");
    ASSERT_EQ(reply.records.size(), 4u);
    // Newest first.
    EXPECT_EQ(reply.records[0].path, L"c:\\m\\two.txt");
    // The group stays Created through the rename and the edit, but shows the newest path and the
    // old path from the rename.
    EXPECT_EQ(reply.records[0].kind, ChangeKind::Created);
    EXPECT_EQ(reply.records[0].old_path, L"c:\\m\\one.txt");
    EXPECT_EQ(reply.records[1].identity, 3u);
    EXPECT_EQ(reply.records[1].kind, ChangeKind::Modified);
    EXPECT_EQ(reply.records[1].time, last_edit);
    EXPECT_EQ(reply.records[2].identity, 2u);
    EXPECT_EQ(reply.records[2].kind, ChangeKind::Created);
    EXPECT_EQ(reply.records[3].identity, 1u);
    EXPECT_EQ(reply.records[3].kind, ChangeKind::Deleted);
    for (size_t i = 1; i < reply.records.size(); ++i) EXPECT_GT(reply.records[i - 1].seq, reply.records[i].seq);

    // A kind filter, and a since after every entry.
    const FeedReply deleted = Read(L"c:\\m", 0, 200, static_cast<int32_t>(ChangeKind::Deleted));
    // The filter looks at the combined kind. Item 2 was deleted as well, but it was made again and
    // reads as Created, so only item 1 is left.
    ASSERT_EQ(deleted.records.size(), 1u);
    EXPECT_EQ(deleted.records[0].identity, 1u);
    EXPECT_TRUE(Read(L"c:\\m", 0, 200, 5).records.empty());
    EXPECT_TRUE(Read(L"c:\\m", 0, 200, -1, clocks.UnixTimeNow() + 1).records.empty());
    // Since is inclusive: item 1 was created at t0 and deleted at t0 + 3, so its deletion alone
    // still brings it in as the fourth record.
    EXPECT_EQ(Read(L"c:\\m", 0, 200, -1, t0 + 3).records.size(), 4u);
}

TEST_F(ChangeFeedQueries, PagesBackwardsThroughTheSequenceNumbers) {
    // Recorded directly, because Record would move the clock 250 x 3 = 750 seconds. The paths
    // differ, so none of the changes counts as a duplicate.
    for (int i = 0; i < 250; ++i) {
        ChangeRecord change;
        change.kind = ChangeKind::Created;
        change.path = L"c:\\many\\" + std::to_wstring(i) + L".txt";
        feed.RecordChange(change);
    }
    const size_t sizes[] = {100, 100, 50};
    uint64_t before = 0;
    // The highest possible value, so the first page passes the comparison below.
    uint64_t previous_lowest = ~0ULL;
    for (size_t page = 0; page < 3; ++page) {
        const FeedReply reply = Read(L"c:\\many", before, 100);
        ASSERT_EQ(reply.records.size(), sizes[page]) << page;
        EXPECT_LT(reply.records.front().seq, previous_lowest) << page;
        previous_lowest = reply.records.back().seq;
        if (page < 2) {
            // The cursor is the number of the page's last record, and the next page starts
            // strictly below it, so no record is repeated. A cursor of 0 means nothing is left;
            // passed back as before, it would start again at the newest.
            EXPECT_EQ(reply.cursor, reply.records.back().seq) << page;
        } else {
            EXPECT_EQ(reply.cursor, 0u);
        }
        before = reply.cursor;
    }
    // The page size is clamped to 1..200.
    EXPECT_EQ(Read(L"c:\\many", 0, 0).records.size(), 1u);
    EXPECT_EQ(Read(L"c:\\many", 0, 1000).records.size(), 200u);
}

TEST_F(ChangeFeedQueries, TheWindowEndsSevenDaysBack) {
    const uint64_t now = clocks.UnixTimeNow();
    ChangeRecord entry;
    entry.path = L"c:\\w\\edge.txt";
    entry.time = now;
    entry.seq = 1;
    // Planted directly, since the test needs control over the entries' times and numbers.
    User().entries.push_back(entry);
    entry.path = L"c:\\w\\past.txt";
    entry.seq = 2;
    User().entries.push_back(entry);
    clocks.AdvanceSeconds(604800);
    feed.Subscribe(kReaderSid, true);
    // The feed started at now, so an entry at now - 1 would be left out for lying before the
    // start. With a start of 0 only the window can exclude it.
    User().feed_start = 0;
    // The clock stands at now + 604800, so the first entry is exactly 604800 seconds old and still
    // counts, while this one is 604801 seconds old and does not.
    User().entries[1].time = now - 1;
    const FeedReply reply = Read(L"c:\\w");
    ASSERT_EQ(reply.records.size(), 1u);
    EXPECT_EQ(reply.records[0].path, L"c:\\w\\edge.txt");
    EXPECT_EQ(Poll(L"c:\\w").change_count, 1u);
}

TEST_F(ChangeFeedQueries, StatusFollowsTheLeaseAndTheGap) {
    const uint64_t before_gap = clocks.UnixTimeNow();
    Record(ChangeKind::Created, L"c:\\s\\a.txt");
    clocks.AdvanceSeconds(1);
    feed.MarkGap();
    // The gap opened after before_gap, so an answer reaching back that far may be incomplete. A
    // since later than the gap is not affected by it and gets Ok.
    EXPECT_EQ(Read(L"c:\\s", 0, 200, -1, before_gap).status, FeedStatus::Gap);
    const PathChangeState stale = Poll(L"c:\\s", before_gap);
    EXPECT_EQ(stale.status, FeedStatus::Gap);
    EXPECT_TRUE(stale.stale);
    // A gap changes the status, not the counts: the recorded change is still reported.
    EXPECT_EQ(stale.change_count, 1u);
    EXPECT_EQ(Read(L"c:\\s", 0, 200, -1, clocks.UnixTimeNow() + 1).status, FeedStatus::Ok);
    EXPECT_FALSE(Poll(L"c:\\s", clocks.UnixTimeNow() + 1).stale);

    // Without a live lease: inactive, and the entries are still there.
    clocks.AdvanceSeconds(91);
    const FeedReply lapsed = Read(L"c:\\s");
    EXPECT_EQ(lapsed.status, FeedStatus::Inactive);
    EXPECT_EQ(lapsed.records.size(), 1u);
    EXPECT_EQ(Poll(L"c:\\s").change_count, 1u);

    // An empty folder answers at once and makes no feed.
    EXPECT_EQ(feed.ReadChanges(L"S-1-5-21-77", L"", 0, 0, 10, -1).status, FeedStatus::Inactive);
    EXPECT_EQ(feed.feeds.count(L"S-1-5-21-77"), 0u);
    // A SID never seen gets an empty feed.
    EXPECT_EQ(feed.ReadChanges(L"S-1-5-21-78", L"c:\\", 0, 0, 10, -1).status, FeedStatus::Inactive);
    EXPECT_EQ(feed.feeds.count(L"S-1-5-21-78"), 1u);
}

// The kinds array is indexed by the value of ChangeKind: 0 created, 1 modified, 2 deleted, 3 path
// changed, 4 moved in, 5 moved out. For c:\p the three items are the renamed directory (3), the
// file made and then deleted (2) and the edited file (1). Asked about c:\p\new itself, the
// directory reads as moved in, because its old path lies outside that folder.
TEST_F(ChangeFeedQueries, PollCountsEachItemOncePerFolderWithItsKind) {
    Record(ChangeKind::PathChanged, L"c:\\b\\f.txt", L"c:\\a\\f.txt", 11);
    Record(ChangeKind::PathChanged, L"c:\\p\\new", L"c:\\p\\old", 12, true);
    Record(ChangeKind::Created, L"c:\\p\\new\\made.txt", {}, 13);
    Record(ChangeKind::Deleted, L"c:\\p\\new\\made.txt", {}, 13);
    Record(ChangeKind::Modified, L"c:\\p\\edit.txt", {}, 14);

    const struct {
        const wchar_t* folder;
        uint32_t count;
        std::array<uint32_t, 7> kinds;
        bool deleted;
    } cases[] = {
        {L"c:\\a", 1, {0, 0, 0, 0, 0, 1, 0}, false},
        {L"c:\\b", 1, {0, 0, 0, 0, 1, 0, 0}, false},
        {L"c:\\p\\new", 2, {0, 0, 1, 0, 1, 0, 0}, true},
        {L"c:\\p\\old", 1, {0, 0, 0, 0, 0, 1, 0}, false},
        {L"c:\\p", 3, {0, 1, 1, 1, 0, 0, 0}, true},
        {L"c:\\", 4, {0, 1, 1, 1, 1, 0, 0}, true},
        {L"C:\\P\\", 3, {0, 1, 1, 1, 0, 0, 0}, true},
        {L"c:\\nothing", 0, {0, 0, 0, 0, 0, 0, 0}, false},
    };
    std::vector<std::wstring> folders;
    for (const auto& c : cases) folders.push_back(c.folder);
    const FeedReply reply = feed.PollPaths(kReaderSid, folders, 0);
    ASSERT_EQ(reply.path_states.size(), folders.size());
    EXPECT_EQ(reply.status, FeedStatus::Ok);
    for (size_t i = 0; i < folders.size(); ++i) {
        const PathChangeState& state = reply.path_states[i];
        // The reply keeps the order and the spelling of the request, so a caller can match the
        // states to its folders.
        EXPECT_EQ(state.path, folders[i]);
        EXPECT_EQ(state.change_count, cases[i].count) << Narrow(folders[i]);
        EXPECT_EQ(state.kind_counts, cases[i].kinds) << Narrow(folders[i]);
        EXPECT_EQ(state.has_deleted, cases[i].deleted) << Narrow(folders[i]);
        EXPECT_EQ(state.status, FeedStatus::Ok);
        EXPECT_FALSE(state.stale);
        // A last change of 0 stands for a folder in which nothing was counted.
        EXPECT_EQ(state.last_change != 0, cases[i].count != 0) << Narrow(folders[i]);
    }
    // Entries 4 and 6 are the same folder in two spellings, c:\p and C:\P\, and must agree.
    EXPECT_EQ(reply.path_states[4].last_change, reply.path_states[6].last_change);
}

TEST_F(ChangeFeedQueries, OnEqualRanksAPollTakesTheLaterKindAndAReadTheEarlier) {
    // Moved away and back: both moves rank alike in each folder.
    Record(ChangeKind::PathChanged, L"c:\\r\\x.txt", L"c:\\q\\x.txt", 21);
    Record(ChangeKind::PathChanged, L"c:\\q\\x.txt", L"c:\\r\\x.txt", 21);
    const struct {
        const wchar_t* folder;
        ChangeKind polled;
        ChangeKind read;
    } cases[] = {
        {L"c:\\q", ChangeKind::MovedIn, ChangeKind::MovedOut},
        {L"c:\\r", ChangeKind::MovedOut, ChangeKind::MovedIn},
    };
    // Seen from c:\q the item first moves out and then back in: the poll keeps the later kind,
    // moved in, and the read the earlier, moved out. From c:\r it is the other way round. The two
    // queries therefore may not share one rule for ties.
    for (const auto& c : cases) {
        const PathChangeState state = Poll(c.folder);
        EXPECT_EQ(state.change_count, 1u) << Narrow(c.folder);
        EXPECT_EQ(state.kind_counts[static_cast<size_t>(c.polled)], 1u) << Narrow(c.folder);
        const FeedReply reply = Read(c.folder);
        ASSERT_EQ(reply.records.size(), 1u) << Narrow(c.folder);
        EXPECT_EQ(reply.records[0].kind, c.read) << Narrow(c.folder);
        // The group carries the later entry's paths.
        EXPECT_EQ(reply.records[0].path, L"c:\\q\\x.txt") << Narrow(c.folder);
    }
}

TEST_F(ChangeFeedQueries, AnItemDeepBelowCountsOnceInEachOfItsFolders) {
    // More folders than one item's accumulator searches in order.
    std::wstring folder = L"c:";
    std::vector<std::wstring> folders = {L"c:\\"};
    for (int level = 1; level <= 40; ++level) {
        // Starting from c: without a backslash, this gives c:\d1, c:\d1\d2 and so on; with the
        // drive root that makes 41 folders, and the file lies below each of them.
        folder += L"\\d" + std::to_wstring(level);
        folders.push_back(folder);
    }
    Record(ChangeKind::Created, folder + L"\\f.txt", {}, 31);
    Record(ChangeKind::Modified, folder + L"\\f.txt", {}, 31);
    Record(ChangeKind::Deleted, folder + L"\\f.txt", {}, 31);
    const FeedReply reply = feed.PollPaths(kReaderSid, folders, 0);
    for (const PathChangeState& state : reply.path_states) {
        // Three changes to one item count as one, and the deletion decides its kind at every
        // depth.
        EXPECT_EQ(state.change_count, 1u) << Narrow(state.path);
        EXPECT_EQ(state.kind_counts[static_cast<size_t>(ChangeKind::Deleted)], 1u) << Narrow(state.path);
        EXPECT_TRUE(state.has_deleted) << Narrow(state.path);
    }
}

TEST_F(ChangeFeedQueries, ThePollCacheIsReusedUntilTheEntriesOrTheSinceChange) {
    // The entry is later than the feed's start, so that an earlier since is not clamped to it.
    clocks.AdvanceSeconds(10);
    const uint64_t since = clocks.UnixTimeNow() - 5;
    Record(ChangeKind::Created, L"c:\\c\\a.txt", {}, 1);
    // This poll fills the cache for c:\c, which the test then alters.
    const PathChangeState first = Poll(L"c:\\c", since);
    ASSERT_EQ(first.change_count, 1u);
    // A mark only the cache holds shows whether the next poll used it.
    User().poll_cache[L"c:\\c"].change_count = 99;
    // Counting the entries again would give 1, so 99 can only come from the cache.
    EXPECT_EQ(Poll(L"c:\\c", since).change_count, 99u);
    // An earlier since rebuilds it.
    EXPECT_EQ(Poll(L"c:\\c", since - 1).change_count, 1u);
    User().poll_cache[L"c:\\c"].change_count = 99;
    // So does a new entry.
    Record(ChangeKind::Created, L"c:\\c\\b.txt", {}, 2);
    // A count of 2 shows that the mark was thrown away and both files were counted afresh.
    EXPECT_EQ(Poll(L"c:\\c", since - 1).change_count, 2u);
    // Two polls with nothing new in between agree.
    const PathChangeState again = Poll(L"c:\\c", since - 1);
    EXPECT_EQ(again.change_count, 2u);
    EXPECT_EQ(again.kind_counts[0], 2u);
}

TEST_F(ChangeFeedQueries, ASinceBeforeTheFeedStartCountsFromTheStart) {
    ChangeRecord early;
    early.path = L"c:\\e\\early.txt";
    // Lies 100 seconds before the start. Since 0 is raised to the start, so neither the poll nor
    // the read takes this entry, although it is stored.
    early.time = User().feed_start - 100;
    User().entries.push_back(early);
    // The entry was added behind the feed's back, so the test moves the generation on itself.
    User().generation += 1;
    Record(ChangeKind::Created, L"c:\\e\\late.txt");
    EXPECT_EQ(Poll(L"c:\\e", 0).change_count, 1u);
    EXPECT_EQ(Read(L"c:\\e").records.size(), 1u);
}

}  // namespace
}  // namespace quorl::index
