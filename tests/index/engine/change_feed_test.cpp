/*
 * Checks a per-account change feed: which changes it stores, how it rewrites them, when it opens a
 * gap, what it prunes and when it writes its file. Path helpers are checked from tables; the other
 * tests run on a fixture with a fake clock, a temporary folder and one live subscription. A change
 * enters through RecordChange, becomes an entry of the account's UserFeed and reaches the folder
 * through Flush. The subscription has to come first, because changes for an account without a live
 * one are dropped. Tests also read and set UserFeed fields directly, and advance the clock to
 * cross leases and flush intervals.
 */
#include "index/engine/change_feed.h"

#include <gtest/gtest.h>

#include "index/engine/feed_paths.h"
#include "index/host/index_diagnostics.h"
#include "index/host/stage_totals.h"
#include "tests/index/engine/fake_volume_access.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace quorl::index {
namespace {

using quorl::test::Narrow;

// The Recycle Bin paths below carry this SID in lower case, while the feed's file name contains it
// as spelled here.
constexpr wchar_t kSid[] = L"S-1-5-21-1-2-3-1001";

// A time of 0 makes RecordChange date the change by the feed's clock. Entries pushed straight into
// a UserFeed skip that step, so the pruning tests pass a real time.
ChangeRecord MakeChange(ChangeKind kind, std::wstring path, std::wstring old_path = {}, uint64_t identity = 0,
                        uint64_t time = 0, bool directory = false) {
    ChangeRecord change;
    change.kind = kind;
    change.path = std::move(path);
    change.old_path = std::move(old_path);
    change.identity = identity;
    change.time = time;
    change.is_directory = directory;
    return change;
}

// A feed over a temporary folder whose clocks the test moves, with one live subscription.
class ChangeFeedStore : public ::testing::Test {
protected:
    // clocks is declared before feed, so it is built first and destroyed last; the feed keeps
    // reading it as the tests advance it. Reordering the members would hand the feed a clock that
    // is not built yet.
    ChangeFeedStore() : feed(clocks) {
        feed.SetDirectory(folder.Path());
        // Recording starts at the clock's current second, without a gap. The feed is left dirty,
        // so a first Flush has something to write even before a change arrives.
        feed.Subscribe(kSid, true);
    }
    // at() throws when the account has no feed, where operator[] would quietly add an empty one
    // and hide a missing subscription.
    UserFeed& User() { return feed.feeds.at(kSid); }
    uint64_t Now() const { return clocks.UnixTimeNow(); }

    test::FakeVolumeAccess clocks;
    quorl::test::TempDir folder;
    ChangeFeed feed;
};

// Units are replaced one for one: a\b/c: becomes a_b_c_, so no separator from the SID ends up in
// the path. Letters, digits and hyphens stay.
TEST(FeedFilePath, NamesTheFileAfterTheSidWithOddUnitsReplaced) {
    const struct {
        const wchar_t* sid;
        const wchar_t* path;
    } cases[] = {
        {L"S-1-5-21-1", L"D:\\Index\\changes-S-1-5-21-1.bin"},
        {L"S-1-5.21 x", L"D:\\Index\\changes-S-1-5_21_x.bin"},
        {L"a\\b/c:", L"D:\\Index\\changes-a_b_c_.bin"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChangeFeed::FeedFilePath(L"D:\\Index", c.sid), c.path) << Narrow(c.sid);
    }
}

// The hyphen after "changes" is required, which rules out changes.bin, but nothing has to stand
// between it and ".bin". A further ".tmp" still counts as the feed's own; ".old" does not.
TEST(IsChangeFeedFile, TellsTheFeedsOwnFilesFromLookAlikes) {
    const struct {
        const wchar_t* path;
        bool feed;
    } cases[] = {
        {L"C:\\Index\\changes-S-1-5-21-1-2-3-1001.bin", true},
        {L"C:\\Index\\changes-.bin", true},
        {L"C:\\Index\\CHANGES-x.bin.TMP", true},
        {L"C:\\Index\\changes.bin", false},
        {L"C:\\Index\\changes-x.BIN", false},
        {L"C:\\Index\\changes-x.bin.old", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsChangeFeedFile(c.path), c.feed) << Narrow(c.path);
}

TEST(IsRecycleBinItemPath, TakesOnlyItemsInsideAUsersBinFolder) {
    const struct {
        const wchar_t* path;
        bool item;
    } cases[] = {
        {L"c:\\$recycle.bin\\s-1-5-21-1-2-3-1001\\$rabc.txt", true},
        {L"C:\\$Recycle.Bin\\S-1-5-21-1-2-3-1001\\$RABC\\inner.txt", true},
        {L"\\\\?\\C:\\$Recycle.Bin\\S-1-5-21-1001\\x", true},
        {L"c:\\$recycle.bin\\s-1-5-21-1-2-3-1001", false},    // the bin folder itself
        {L"c:\\$recycle.bin\\s-1-5-21-1-2-3-1001\\", false},  // still the folder
        {L"c:\\$recycle.bin\\s-1-5-21-x-3-1001\\$rabc", false},
        {L"c:\\$recycle.bin\\desktop.ini.longer.name", false},
        {L"c:\\data\\$recycle.bin\\s-1-5-21-1\\x.txt", false},
        {L"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsRecycleBinItemPath(c.path), c.item) << Narrow(c.path);
}

TEST_F(ChangeFeedStore, TakesChangesUpToSixtySecondsAhead) {
    const struct {
        uint64_t ahead;
        bool kept;
    } cases[] = {{60, true}, {61, false}, {0, true}};
    for (const auto& c : cases) {
        const size_t before = User().entries.size();
        // Each case gets its own path, so a change can be dropped only for its time and not as a
        // duplicate of the case before.
        const std::wstring path = L"c:\\data\\ahead-" + std::to_wstring(c.ahead) + L".txt";
        feed.RecordChange(MakeChange(ChangeKind::Modified, path, {}, 0, Now() + c.ahead));
        EXPECT_EQ(User().entries.size() - before, c.kept ? 1u : 0u) << c.ahead;
    }
    // A change without a time is dated now.
    feed.RecordChange(MakeChange(ChangeKind::Created, L"c:\\data\\undated.txt"));
    EXPECT_EQ(User().entries.back().time, Now());
}

TEST_F(ChangeFeedStore, StoresAChangeSeenTwiceWithinTwoSecondsOnce) {
    // The clock stands still here and the changes carry their own times. The latest is t + 5, well
    // within the 60 seconds a change may be ahead.
    const uint64_t t = Now();
    feed.RecordChange(MakeChange(ChangeKind::Modified, L"C:\\Data\\A.txt", {}, 0, t));
    const struct {
        const char* name;
        ChangeRecord change;
        bool stored;
    } cases[] = {
        {"same paths in another spelling", MakeChange(ChangeKind::Modified, L"\\\\?\\c:\\data\\a.txt", {}, 0, t + 1), false},
        {"two seconds later", MakeChange(ChangeKind::Modified, L"c:/data/a.txt", {}, 0, t + 2), false},
        {"another kind", MakeChange(ChangeKind::Deleted, L"c:\\data\\a.txt", {}, 0, t + 2), true},
        {"another old path", MakeChange(ChangeKind::Modified, L"c:\\data\\a.txt", L"c:\\x", 0, t + 2), true},
    };
    for (const auto& c : cases) {
        const size_t before = User().entries.size();
        feed.RecordChange(c.change);
        EXPECT_EQ(User().entries.size() - before, c.stored ? 1u : 0u) << c.name;
    }
    // Three seconds on, the same change is news again.
    feed.RecordChange(MakeChange(ChangeKind::Modified, L"c:\\data\\a.txt", {}, 0, t + 5));
    // The four are the first change, the deletion, the one with another old path and this last
    // one; the two repeats at t + 1 and t + 2 were dropped.
    EXPECT_EQ(User().entries.size(), 4u);

    // With identities: the same item changed in another way within the window is stored.
    feed.RecordChange(MakeChange(ChangeKind::Modified, L"c:\\id.txt", {}, 77, t + 5));
    feed.RecordChange(MakeChange(ChangeKind::Modified, L"C:\\ID.TXT", {}, 77, t + 5));
    EXPECT_EQ(User().entries.size(), 5u);
    feed.RecordChange(MakeChange(ChangeKind::Deleted, L"c:\\id.txt", {}, 77, t + 5));
    EXPECT_EQ(User().entries.size(), 6u);
    // Sequence numbers follow the appends.
    for (size_t i = 1; i < User().entries.size(); ++i) {
        // The dropped repeats used up no numbers, so the six stored entries are numbered without a
        // hole.
        EXPECT_EQ(User().entries[i].seq, User().entries[i - 1].seq + 1);
    }
}

// A move into the bin is stored as a deletion of the old path, and a move out of it as a creation
// at the new one, both with old_path cleared. Changes wholly inside the bin are dropped. Paths may
// have up to 32767 units: 3 + 32764 is stored, while an old path of 3 + 32765 = 32768 units drops
// the whole change.
TEST_F(ChangeFeedStore, RewritesMovesIntoAndOutOfTheRecycleBin) {
    const std::wstring item = L"c:\\data\\a.txt";
    const std::wstring in_bin = L"c:\\$recycle.bin\\s-1-5-21-1-2-3-1001\\$rabc.txt";
    const struct {
        const char* name;
        ChangeRecord change;
        bool stored;
        ChangeKind kind;
        const wchar_t* path;
    } cases[] = {
        {"moved into the bin", MakeChange(ChangeKind::PathChanged, in_bin, item), true, ChangeKind::Deleted, item.c_str()},
        {"restored", MakeChange(ChangeKind::PathChanged, item, in_bin), true, ChangeKind::Created, item.c_str()},
        {"the bin folder itself", MakeChange(ChangeKind::Modified, L"c:\\$recycle.bin\\s-1-5-21-1-2-3-1001"), true,
         ChangeKind::Modified, L"c:\\$recycle.bin\\s-1-5-21-1-2-3-1001"},
        {"inside the bin", MakeChange(ChangeKind::Modified, in_bin), false, ChangeKind::Modified, nullptr},
        {"within the bin", MakeChange(ChangeKind::PathChanged, in_bin, in_bin + L"2"), false, ChangeKind::Modified,
         nullptr},
        {"into the bin from nowhere", MakeChange(ChangeKind::PathChanged, in_bin), false, ChangeKind::Modified, nullptr},
        {"the feed's own file",
         MakeChange(ChangeKind::Modified, folder.Child(L"changes-S-1-5-21-1-2-3-1001.bin.tmp")), false,
         ChangeKind::Modified, nullptr},
        {"a marked change", [] {
             ChangeRecord c = MakeChange(ChangeKind::Modified, L"c:\\marked.txt");
             c.marker = 1;
             return c;
         }(), false, ChangeKind::Modified, nullptr},
        {"an empty path", MakeChange(ChangeKind::Modified, L""), false, ChangeKind::Modified, nullptr},
        {"an old path too long", MakeChange(ChangeKind::PathChanged, L"c:\\x", L"c:\\" + std::wstring(32765, L'y')),
         false, ChangeKind::Modified, nullptr},
        {"a path of 32767 units", MakeChange(ChangeKind::Modified, L"c:\\" + std::wstring(32764, L'y')), true,
         ChangeKind::Modified, nullptr},
    };
    for (const auto& c : cases) {
        const size_t before = User().entries.size();
        // The changes have time 0 and so take the moved clock's time. Eleven cases advance it by
        // 55 seconds in all, which stays inside the 90-second lease; many more cases would need a
        // renewal.
        clocks.AdvanceSeconds(5);  // out of the duplicate window of the case before
        feed.RecordChange(c.change);
        // Must be an ASSERT: the checks below read entries.back(), which is this case's entry only
        // if one was added.
        ASSERT_EQ(User().entries.size() - before, c.stored ? 1u : 0u) << c.name;
        if (!c.stored) continue;
        EXPECT_EQ(User().entries.back().kind, c.kind) << c.name;
        // A null path skips the path checks, as for the 32767-unit case, where only storage and
        // kind matter.
        if (c.path != nullptr) {
            EXPECT_EQ(User().entries.back().path, c.path) << c.name;
            EXPECT_TRUE(User().entries.back().old_path.empty()) << c.name;
        }
    }
}

TEST_F(ChangeFeedStore, RecordsOnlyForLiveSubscriptionsFromTheirStart) {
    feed.Subscribe(L"S-1-5-21-9", true);
    // Ending a subscription keeps the account's feed in the map, so at() below still finds it, but
    // nothing more is recorded in it.
    feed.Subscribe(L"S-1-5-21-9", false);
    feed.Subscribe(L"", true);  // ignored
    EXPECT_EQ(feed.feeds.count(L""), 0u);
    feed.RecordChange(MakeChange(ChangeKind::Created, L"c:\\a.txt"));
    EXPECT_EQ(User().entries.size(), 1u);
    EXPECT_TRUE(feed.feeds.at(L"S-1-5-21-9").entries.empty());
    // Dated before the subscription started.
    feed.RecordChange(MakeChange(ChangeKind::Created, L"c:\\early.txt", {}, 0, Now() - 1));
    EXPECT_EQ(User().entries.size(), 1u);
    // The lease runs out after 90 seconds without renewal.
    clocks.AdvanceSeconds(91);
    feed.RecordChange(MakeChange(ChangeKind::Created, L"c:\\late.txt"));
    EXPECT_EQ(User().entries.size(), 1u);
}

TEST_F(ChangeFeedStore, SubscriptionStatesAndTheirGaps) {
    const uint64_t start = Now();
    EXPECT_EQ(User().feed_start, start);
    EXPECT_TRUE(User().subscribed);
    EXPECT_FALSE(User().has_gap);

    // A renewal within the lease only moves it.
    User().dirty = false;
    // Renewing at 30 seconds moves the expiry to start + 120. dirty was cleared by hand just
    // before, to show that a moved lease alone does not call for a write.
    clocks.AdvanceSeconds(30);
    feed.Subscribe(kSid, true);
    EXPECT_EQ(User().lease_expiry, Now() + 90);
    EXPECT_FALSE(User().dirty);
    EXPECT_FALSE(User().has_gap);

    // Lapsed: the next renewal opens a gap and records from then on.
    clocks.AdvanceSeconds(91);
    feed.Subscribe(kSid, true);
    EXPECT_TRUE(User().has_gap);
    EXPECT_EQ(User().gap_at, Now());
    // 604800 seconds are seven days, the same span for which Prune keeps entries.
    EXPECT_EQ(User().gap_until, Now() + 604800);
    EXPECT_EQ(User().recording_since, Now());
    // feed_start stays at the first subscription; only recording_since moves when recording
    // resumes.
    EXPECT_EQ(User().feed_start, start);

    // Ended, then started again: another gap.
    feed.Subscribe(kSid, false);
    EXPECT_EQ(User().unsubscribed_at, Now());
    EXPECT_FALSE(User().subscribed);
    EXPECT_EQ(User().lease_expiry, 0u);
    clocks.AdvanceSeconds(10);
    feed.Subscribe(kSid, true);
    // Ten seconds is far less than a lease, yet ending the subscription explicitly is enough for a
    // new gap, and gap_at moves on from the earlier one.
    EXPECT_EQ(User().gap_at, Now());
    EXPECT_EQ(User().unsubscribed_at, 0u);

    // A gap is opened only in live subscriptions.
    feed.Subscribe(L"S-1-5-21-7", true);
    feed.Subscribe(L"S-1-5-21-7", false);
    // Moves the clock so that the gap_at set by MarkGap differs from the one checked above.
    clocks.AdvanceSeconds(3);
    feed.MarkGap();
    EXPECT_EQ(User().gap_at, Now());
    EXPECT_FALSE(feed.feeds.at(L"S-1-5-21-7").has_gap);
}

TEST_F(ChangeFeedStore, AfterARestartTheFirstRenewalOpensAGapAndTheEntriesStay) {
    feed.RecordChange(MakeChange(ChangeKind::Created, L"c:\\kept.txt"));
    feed.Flush(true, nullptr);
    clocks.AdvanceSeconds(120);
    // A second feed over the same folder stands in for the restarted process, knowing only what
    // Flush wrote. By now 120 seconds have passed, so the saved lease has run out as well.
    ChangeFeed restarted(clocks);
    restarted.SetDirectory(folder.Path());
    restarted.Subscribe(kSid, true);
    const UserFeed& user = restarted.feeds.at(kSid);
    EXPECT_TRUE(user.has_gap);
    EXPECT_EQ(user.gap_at, Now());
    ASSERT_EQ(user.entries.size(), 1u);
    EXPECT_EQ(user.entries[0].path, L"c:\\kept.txt");
    // New entries must be numbered above the loaded ones, or sequence numbers would repeat after a
    // restart.
    EXPECT_GT(restarted.next_sequence, user.entries[0].seq);
}

TEST_F(ChangeFeedStore, PrunesByAgeCountAndFileSize) {
    const uint64_t now = Now();
    UserFeed& user = User();
    user.entries.clear();
    // One entry a second too old, then 100001 that are exactly seven days old or younger.
    ChangeRecord old_entry = MakeChange(ChangeKind::Modified, L"c:\\old.txt", {}, 0, now - 604801);
    user.entries.push_back(old_entry);
    for (uint32_t i = 0; i < 100001; ++i) {
        user.entries.push_back(MakeChange(ChangeKind::Modified, L"c:\\f" + std::to_wstring(i), {}, 0, now - 604800));
    }
    const uint64_t generation = user.generation;
    feed.Prune(user, now);
    // Of 100002 entries, the old one goes by age and f0 by the count limit, leaving f1 in front.
    // An entry aged exactly 604800 seconds stays. Paths have at most 10 units, or 64 bytes an
    // entry, so the size limit plays no part.
    ASSERT_EQ(user.entries.size(), 100000u);
    EXPECT_EQ(user.entries.front().path, L"c:\\f1");
    EXPECT_TRUE(user.has_gap);
    EXPECT_EQ(user.gap_at, now);
    EXPECT_GT(user.generation, generation);

    // Age alone opens no gap.
    UserFeed aged;
    // Unlike entries cut by the count or size limit, expired ones are no loss to report, but the
    // feed is still marked dirty so that the shorter list gets written.
    aged.entries.push_back(old_entry);
    aged.entries.push_back(MakeChange(ChangeKind::Modified, L"c:\\young.txt", {}, 0, now));
    feed.Prune(aged, now);
    EXPECT_EQ(aged.entries.size(), 1u);
    EXPECT_FALSE(aged.has_gap);
    EXPECT_TRUE(aged.dirty);

    // The size limit keeps the newest entries whose file fits in 32 MiB.
    UserFeed large;
    const std::wstring long_path = L"c:\\" + std::wstring(32000, L'x');  // 64050 bytes an entry
    for (int i = 0; i < 600; ++i) large.entries.push_back(MakeChange(ChangeKind::Modified, long_path, {}, i, now));
    feed.Prune(large, now);
    const uint64_t entry_bytes = 44 + 2 * long_path.size();
    // (33554432 - 44) / 64050 gives 523 whole entries, so the 77 oldest are dropped and identity
    // 599, the newest, remains last.
    EXPECT_EQ(large.entries.size(), (0x2000000 - 44) / entry_bytes);
    EXPECT_EQ(large.entries.back().identity, 599u);
    EXPECT_TRUE(large.has_gap);
}

TEST_F(ChangeFeedStore, AFlushAfterPruningWritesAtMostTheSizeLimit) {
    const uint64_t now = Now();
    for (uint32_t i = 0; i < 100001; ++i) {
        // Most paths have 163 units, so an entry takes 44 + 326 = 370 bytes. Even the 100000
        // entries the count limit allows would need about 37 million bytes, more than 33554432, so
        // the size limit has to cut further.
        User().entries.push_back(MakeChange(ChangeKind::Modified, L"c:\\data\\" + std::wstring(150, L'n') +
                                                                      std::to_wstring(i), {}, 0, now));
    }
    feed.Flush(true, nullptr);
    std::string bytes;
    ASSERT_TRUE(quorl::test::ReadBytes(ChangeFeed::FeedFilePath(folder.Path(), kSid), bytes));
    EXPECT_LE(bytes.size(), 0x2000000u);
    EXPECT_LT(User().entries.size(), 100000u);
    EXPECT_TRUE(User().has_gap);
}

TEST_F(ChangeFeedStore, FlushesAtMostOnceAMinuteUnlessFinal) {
    const std::wstring file = ChangeFeed::FeedFilePath(folder.Path(), kSid);
    feed.Flush(false, nullptr);
    ASSERT_TRUE(quorl::test::FileExists(file));
    // Deleting the file makes its return the sign of a new write.
    ASSERT_TRUE(DeleteFileW(file.c_str()));
    feed.RecordChange(MakeChange(ChangeKind::Created, L"c:\\a.txt"));
    clocks.AdvanceTick(59999);
    feed.Flush(false, nullptr);
    EXPECT_FALSE(quorl::test::FileExists(file));
    // A flush skipped for coming too early must leave dirty set, or the change would not be
    // written when the minute is up.
    EXPECT_TRUE(User().dirty);
    clocks.AdvanceTick(1);
    feed.Flush(false, nullptr);
    EXPECT_TRUE(quorl::test::FileExists(file));
    EXPECT_FALSE(User().dirty);
    // A clean feed is not written again.
    ASSERT_TRUE(DeleteFileW(file.c_str()));
    // A final flush overrides the one-minute wait, but not the dirty check.
    feed.Flush(true, nullptr);
    EXPECT_FALSE(quorl::test::FileExists(file));
}

TEST_F(ChangeFeedStore, ReportsNoFiguresWhileDiagnosticsAreOff) {
    // With diagnostics on, the zeros expected below would not hold, so the test stops here instead
    // of reporting misleading failures.
    ASSERT_FALSE(IndexDiagnosticsEnabled()) << "the test runs without QUORL_INDEX_DIAGNOSTICS";
    feed.RecordChange(MakeChange(ChangeKind::Created, L"c:\\a.txt"));
    MemoryTotals figures;
    feed.Flush(true, &figures);
    EXPECT_EQ(figures.history_tick, 0u);
    EXPECT_EQ(figures.history_records, 0u);
    EXPECT_EQ(figures.flush_snapshot_records, 0u);
    EXPECT_EQ(figures.Point(MemoryPoint::ChangeFlushBefore).calls, 0u);
    // Leaving the figures untouched must not keep the flush from writing the file.
    EXPECT_TRUE(quorl::test::FileExists(ChangeFeed::FeedFilePath(folder.Path(), kSid)));
}

TEST_F(ChangeFeedStore, AFailedWriteReopensTheGapAndKeepsTheFeedDirty) {
    const struct {
        const char* name;
        std::wstring directory;
    } cases[] = {
        {"no directory", L""},
        {"a directory that does not exist", folder.Child(L"missing\\deeper")},
    };
    for (const auto& c : cases) {
        feed.SetDirectory(c.directory);
        // Ten seconds a case gives each failure its own gap_at, so the second case cannot pass on
        // the gap left by the first. It also clears the duplicate window, as both cases record the
        // same path.
        clocks.AdvanceSeconds(10);
        feed.RecordChange(MakeChange(ChangeKind::Created, L"c:\\a.txt"));
        feed.Flush(true, nullptr);
        // dirty stays set after the failed write, so the entries remain due for a later flush.
        EXPECT_TRUE(User().dirty) << c.name;
        EXPECT_TRUE(User().has_gap) << c.name;
        EXPECT_EQ(User().gap_at, Now()) << c.name;
    }
}

}  // namespace
}  // namespace quorl::index
