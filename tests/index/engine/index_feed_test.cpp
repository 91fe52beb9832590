// The change journal's bounds and order, and the index feed in both modes: the first call, stale
// generations, cursors at the journal's oldest record, paging, files only and the scope rule.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "index/engine/change_journal.h"
#include "index/engine/engine.h"
#include "tests/index/engine/query_fixture.h"

namespace quorl::index {
namespace {

using test::QueryBase;
using Paths = std::vector<std::wstring>;

// The time and identity are fixed so that a test can look for them after a round trip; the
// identity is 0x4300000000001234. Only PathChanged records count as folders. The sequence is not
// set here, as it is given when the record is appended.
ChangeRecord Change(std::wstring path, ChangeKind kind = ChangeKind::Modified, std::wstring old_path = {}) {
    ChangeRecord record;
    record.time = 1700000000;
    record.identity = (uint64_t{L'C'} << 56) ^ 0x1234;
    record.kind = kind;
    record.is_directory = kind == ChangeKind::PathChanged;
    record.path = std::move(path);
    record.old_path = std::move(old_path);
    return record;
}

// Reduces records to their sequence numbers, so that one comparison checks order, gaps and count
// together.
std::vector<uint64_t> Sequences(const std::vector<ChangeRecord>& records) {
    std::vector<uint64_t> out;
    for (const ChangeRecord& record : records) out.push_back(record.seq);
    return out;
}

// The sequences 5, 6 and 9 leave a gap on purpose: the journal must search by the numbers it was
// given and not work out a position from them.
TEST(ChangeJournal, KeepsEveryFieldAndServesRecordsAfterASequence) {
    ChangeJournal journal;
    journal.Append(Change(L"c:\\a.txt", ChangeKind::Created), 5);
    journal.Append(Change(L"c:\\new", ChangeKind::PathChanged, L"c:\\old"), 6);
    journal.Append(Change(L"", ChangeKind::Deleted), 9);
    ASSERT_EQ(journal.count, 3u);
    EXPECT_EQ(journal.OldestSequence(), 5u);

    std::vector<ChangeRecord> out;
    // The bound is exclusive: asking since 5 leaves out record 5 itself.
    journal.CollectSince(5, 10, out);
    ASSERT_EQ(Sequences(out), (std::vector<uint64_t>{6, 9}));
    EXPECT_EQ(out[0].kind, ChangeKind::PathChanged);
    EXPECT_EQ(out[0].path, L"c:\\new");
    EXPECT_EQ(out[0].old_path, L"c:\\old");
    EXPECT_TRUE(out[0].is_directory);
    EXPECT_EQ(out[0].time, 1700000000u);
    EXPECT_EQ(out[0].identity, (uint64_t{L'C'} << 56) ^ 0x1234);
    EXPECT_EQ(out[1].kind, ChangeKind::Deleted);
    EXPECT_TRUE(out[1].path.empty());

    // A since of 8 falls in the gap and still finds 9, while 9 is the newest and finds nothing. A
    // max of 2 cuts the page after the oldest matches, and a max of 0 gives an empty page.
    const struct {
        uint64_t since;
        uint64_t max;
        std::vector<uint64_t> expected;
    } cases[] = {
        {0, 10, {5, 6, 9}}, {4, 2, {5, 6}}, {6, 10, {9}}, {8, 10, {9}}, {9, 10, {}}, {0, 0, {}},
    };
    for (const auto& c : cases) {
        std::vector<ChangeRecord> page;
        journal.CollectSince(c.since, c.max, page);
        EXPECT_EQ(Sequences(page), c.expected) << "since " << c.since << " max " << c.max;
    }
}

// Capacity counts records, not bytes: 5000 appended with room for 3000 drop the first 2000, which
// leaves 2001 as the oldest.
TEST(ChangeJournal, DropsTheOldestRecordsBeyondItsCapacityAcrossBlocks) {
    ChangeJournal journal;
    journal.capacity = 3000;
    // Records of 44 + 2 * 300 bytes: about a hundred to a 64 KiB block, so the drops free blocks.
    const std::wstring path(300, L'x');
    for (uint64_t seq = 1; seq <= 5000; ++seq) journal.Append(Change(path), seq);
    EXPECT_EQ(journal.count, 3000u);
    EXPECT_EQ(journal.OldestSequence(), 2001u);
    // At 644 bytes a record, about 101 fit in a block. The 3000 kept records need some 30 blocks,
    // while all 5000 would need 50, so a bound of 40 tells whether the emptied ones went.
    EXPECT_LT(journal.blocks.size(), 40u);  // the emptied blocks were freed
    for (const auto& block : journal.blocks) EXPECT_GE(block.bytes.capacity(), kChangeJournalBlockBytes);

    // A binary search lands in the middle block; the walk continues over the later ones.
    std::vector<ChangeRecord> out;
    journal.CollectSince(3500, 5000, out);
    ASSERT_EQ(out.size(), 1500u);
    // Checking each number shows that the walk neither skips nor repeats a record where one block
    // ends and the next begins.
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i].seq, 3501 + i);
    out.clear();
    // Records 1 to 2000 are gone, yet the journal simply starts at the oldest it has and does not
    // report the gap. Noticing a cursor that is too old is left to ReadIndexFeed.
    journal.CollectSince(0, 5000, out);
    ASSERT_EQ(out.size(), 3000u);
    EXPECT_EQ(out.front().seq, 2001u);
}

// A record larger than a block must not be split or refused. It gets a block sized for it, and the
// small record after it starts another, which makes three blocks for three records.
TEST(ChangeJournal, AHugeRecordGetsABlockOfItsOwnAndCapacityZeroTurnsItOff) {
    ChangeJournal journal;
    journal.Append(Change(L"c:\\a"), 1);
    const std::wstring huge(40000, L'h');  // 80044 bytes: more than a block holds
    journal.Append(Change(huge), 2);
    journal.Append(Change(L"c:\\b"), 3);
    ASSERT_EQ(journal.blocks.size(), 3u);
    EXPECT_GE(journal.blocks[1].bytes.capacity(), 80044u);
    std::vector<ChangeRecord> out;
    journal.CollectSince(1, 10, out);
    ASSERT_EQ(Sequences(out), (std::vector<uint64_t>{2, 3}));
    EXPECT_EQ(out[0].path, huge);

    // With no room for any record, Append must leave nothing behind, not even an empty block.
    ChangeJournal off;
    off.capacity = 0;
    off.Append(Change(L"c:\\a"), 1);
    EXPECT_EQ(off.count, 0u);
    EXPECT_TRUE(off.blocks.empty());
}

// An empty journal reports 0 as its oldest sequence. The numbers come from the caller, so the
// first record after a Clear sets the oldest again, here 11.
TEST(ChangeJournal, ClearEmptiesIt) {
    ChangeJournal journal;
    for (uint64_t seq = 1; seq <= 10; ++seq) journal.Append(Change(L"c:\\a"), seq);
    journal.Clear();
    EXPECT_EQ(journal.count, 0u);
    EXPECT_TRUE(journal.blocks.empty());
    EXPECT_EQ(journal.OldestSequence(), 0u);
    journal.Append(Change(L"c:\\a"), 11);
    EXPECT_EQ(journal.OldestSequence(), 11u);
}

// C:\ with Data (a.txt, sub\b.txt), Database (a.txt), an excluded folder's file and a root file.
class IndexFeedTest : public testing::Test {
protected:
    // Ids follow the order of the Add calls, from the root at 0 to root.txt at 11. The order of
    // the expected paths in the tests depends on it, so a node added in the middle changes them.
    void SetUp() override {
        const int32_t c = base_.Add(engine_, -1, L"C:", true);
        const int32_t data = base_.Add(engine_, c, L"data", true);
        data_a_ = base_.Add(engine_, data, L"a.txt", false, 1);
        const int32_t sub = base_.Add(engine_, data, L"sub", true);
        base_.Add(engine_, sub, L"b.txt", false, 2);
        const int32_t database = base_.Add(engine_, c, L"Database", true);
        base_.Add(engine_, database, L"a.txt", false, 3);
        const int32_t hidden = base_.Add(engine_, c, L"hidden", true);
        const int32_t hidden_file = base_.Add(engine_, hidden, L"h.txt", false, 4);
        // Two kinds of exclusion are covered. This file carries the flag itself, set in the tables
        // before they are installed.
        base_.tables.nodes[static_cast<size_t>(hidden_file)].flags |= NodeFlags::Excluded;
        const int32_t skipped = base_.Add(engine_, c, L"skipped", true);
        base_.Add(engine_, skipped, L"s.txt", false, 5);
        base_.Add(engine_, c, L"root.txt", false, 6);
        base_.Install(engine_, false, false);
        // The file s.txt has no flag, and this list is set after the install, so the feed can
        // leave the file out only by looking at the excluded paths.
        engine_.excluded_paths = {L"C:\\skipped"};
        engine_.ready = true;
    }

    // Reads a whole scope in one page and checks what holds for any scope: next is the node count
    // even when the last nodes do not match, and the records look like creations without a
    // sequence, since they describe what exists and not a change.
    Paths Enumerate(std::wstring_view scope) {
        const uint64_t generation = engine_.feed_generation.load();
        const IndexFeedResult page = engine_.ReadIndexFeed(IndexFeedMode::Enumerate, scope, generation, 0);
        EXPECT_TRUE(page.complete);
        EXPECT_FALSE(page.reset);
        EXPECT_EQ(page.next, static_cast<uint64_t>(engine_.NodeCount()));
        Paths paths;
        for (const ChangeRecord& record : page.records) {
            EXPECT_EQ(record.seq, 0u);
            EXPECT_EQ(record.kind, ChangeKind::Created);
            EXPECT_TRUE(record.old_path.empty());
            paths.push_back(record.path);
        }
        return paths;
    }

    // The engine numbers these records itself, counting up from 1 on a new engine, so after 150 of
    // them the latest sequence is 150. The index lock is held while they are appended.
    void AppendChanges(uint64_t count) {
        std::unique_lock<SlimLock> lock(engine_.index_lock);
        for (uint64_t i = 0; i < count; ++i) engine_.AppendToChangeJournal(Change(L"c:\\data\\a.txt"));
    }

    // Declared before engine_, so it is destroyed after it.
    QueryBase base_;
    Engine engine_;
    // The id of C:\data\a.txt, the first file in id order.
    int32_t data_a_ = -1;
};

// A scope ignores case and a closing backslash, and matches whole path parts: C:\Data takes in
// data but not Database, and C:\Databa takes in nothing. A file's own path is a scope of that one
// file. The results keep the index's spelling, not that of the scope.
TEST_F(IndexFeedTest, EnumerationListsFilesOnlyWithinTheScope) {
    const struct {
        const wchar_t* scope;
        Paths expected;
    } cases[] = {
        {L"", {L"C:\\data\\a.txt", L"C:\\data\\sub\\b.txt", L"C:\\Database\\a.txt", L"C:\\root.txt"}},
        {L"C:\\", {L"C:\\data\\a.txt", L"C:\\data\\sub\\b.txt", L"C:\\Database\\a.txt", L"C:\\root.txt"}},
        {L"C:\\Data", {L"C:\\data\\a.txt", L"C:\\data\\sub\\b.txt"}},
        {L"c:\\DATA\\", {L"C:\\data\\a.txt", L"C:\\data\\sub\\b.txt"}},
        {L"C:\\Data\\a.txt", {L"C:\\data\\a.txt"}},
        {L"C:\\Data\\a.tx", {}},
        {L"C:\\Databa", {}},
        {L"C:\\hidden", {}},
        {L"D:\\", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Enumerate(c.scope), c.expected) << c.scope;

    // In this mode the identity is the node id, unlike the volume and file value that change
    // records carry in these tests.
    const IndexFeedResult page = engine_.ReadIndexFeed(IndexFeedMode::Enumerate, L"C:\\Data", engine_.feed_generation, 0);
    ASSERT_FALSE(page.records.empty());
    EXPECT_EQ(page.records[0].identity, static_cast<uint64_t>(data_a_));
}

// The cursor of an enumeration is the next node id to look at. At the end or past it, the call
// hands the same cursor back as complete instead of failing.
TEST_F(IndexFeedTest, EnumerationCursorsAndDeletedNodes) {
    const uint64_t generation = engine_.feed_generation;
    const uint64_t total = static_cast<uint64_t>(engine_.NodeCount());
    for (const uint64_t cursor : {total, total + 5}) {
        const IndexFeedResult page = engine_.ReadIndexFeed(IndexFeedMode::Enumerate, L"", generation, cursor);
        EXPECT_TRUE(page.complete);
        EXPECT_EQ(page.next, cursor);
        EXPECT_TRUE(page.records.empty());
    }
    // From the second file on, and with the first removed from the index.
    IndexFeedResult page = engine_.ReadIndexFeed(IndexFeedMode::Enumerate, L"", generation, data_a_ + 1);
    // Starting one id after a.txt leaves three files: b.txt, the a.txt of Database, and root.txt.
    EXPECT_EQ(page.records.size(), 3u);
    // The set and its count are changed together, as the test stands in for the engine's own
    // removal. The generation stays the same, so a reader goes on without a reset.
    engine_.deleted_ids.insert(data_a_);
    ++engine_.deleted_count;
    page = engine_.ReadIndexFeed(IndexFeedMode::Enumerate, L"", generation, 0);
    ASSERT_EQ(page.records.size(), 3u);
    EXPECT_EQ(page.records[0].path, L"C:\\data\\sub\\b.txt");
}

// The ids are the root at 0, files at 1 to 600, folders at 601 to 9600 and the last file at 9601.
// Folders give no records but use up the window, so a long run of them must end a page early
// instead of holding up the call.
TEST(IndexFeedWindow, APageEndsAt512RecordsOrAfter8192Ids) {
    // 600 files, then 9000 folders, then one file.
    QueryBase base;
    Engine engine;
    const int32_t c = base.Add(engine, -1, L"C:", true);
    for (int i = 0; i < 600; ++i) base.Add(engine, c, L"f" + std::to_wstring(i), false);
    for (int i = 0; i < 9000; ++i) base.Add(engine, c, L"d" + std::to_wstring(i), true);
    base.Add(engine, c, L"last", false);
    base.Install(engine, false, false);
    engine.ready = true;
    const uint64_t generation = engine.feed_generation;

    IndexFeedResult page = engine.ReadIndexFeed(IndexFeedMode::Enumerate, L"", generation, 0);
    EXPECT_EQ(page.records.size(), 512u);
    EXPECT_EQ(page.next, 513u);  // the root and 512 files
    EXPECT_FALSE(page.complete);
    page = engine.ReadIndexFeed(IndexFeedMode::Enumerate, L"", generation, page.next);
    // The page starts at id 513 and finds files 513 to 600, which are 88. It then passes folders
    // until 8192 ids have been looked at, so the next page starts at 8705.
    EXPECT_EQ(page.records.size(), 88u);
    EXPECT_EQ(page.next, 513u + 8192u);  // the window ran out among the folders
    EXPECT_FALSE(page.complete);
    page = engine.ReadIndexFeed(IndexFeedMode::Enumerate, L"", generation, page.next);
    ASSERT_EQ(page.records.size(), 1u);
    EXPECT_EQ(page.records[0].path, L"C:\\last");
    EXPECT_TRUE(page.complete);
}

// Generation 0 says that the caller knows none yet, so it is answered without a reset. The caller
// is placed at the latest sequence and gets none of the three earlier changes; what existed before
// comes from an enumeration.
TEST_F(IndexFeedTest, AFirstChangesCallLearnsTheGenerationAndTheLatestSequence) {
    AppendChanges(3);
    const IndexFeedResult first = engine_.ReadIndexFeed(IndexFeedMode::Changes, L"", 0, 0);
    EXPECT_EQ(first.generation, engine_.feed_generation.load());
    EXPECT_NE(first.generation, 0u);
    EXPECT_EQ(first.latest, 3u);
    EXPECT_EQ(first.next, 3u);
    EXPECT_TRUE(first.complete);
    EXPECT_TRUE(first.ready);
    EXPECT_FALSE(first.reset);
    EXPECT_TRUE(first.records.empty());
}

// The generation is judged before readiness. A follower of an old index learns at once that it
// must start again, even while a rebuild runs and no records can be served.
TEST_F(IndexFeedTest, AStaleGenerationResetsInEitherModeEvenWhenNotReady) {
    const uint64_t current = engine_.feed_generation;
    const struct {
        bool ready;
        bool rebuilding;
        IndexFeedMode mode;
    } cases[] = {
        {true, false, IndexFeedMode::Changes},  {true, false, IndexFeedMode::Enumerate},
        {false, false, IndexFeedMode::Changes}, {false, false, IndexFeedMode::Enumerate},
        {true, true, IndexFeedMode::Changes},   {true, true, IndexFeedMode::Enumerate},
    };
    for (const auto& c : cases) {
        engine_.ready = c.ready;
        engine_.rebuilding = c.rebuilding;
        const IndexFeedResult stale = engine_.ReadIndexFeed(c.mode, L"", current + 7, 0);
        EXPECT_TRUE(stale.reset);
        EXPECT_EQ(stale.generation, current);
        EXPECT_EQ(stale.ready, c.ready && !c.rebuilding);
        EXPECT_TRUE(stale.records.empty());
        // The current generation while not ready: no records, no reset, not complete.
        const IndexFeedResult same = engine_.ReadIndexFeed(c.mode, L"", current, 0);
        EXPECT_FALSE(same.reset);
        // An index that is not ready must not look finished: the cursor stays at 0 and complete is
        // false, so the caller asks again from the same place.
        if (!same.ready) {
            EXPECT_FALSE(same.complete);
            EXPECT_EQ(same.next, 0u);
            EXPECT_TRUE(same.records.empty());
        }
    }
}

// Cursor 4 is still the latest sequence after the install, so only the changed generation can tell
// the follower that its copy belongs to an older base.
TEST_F(IndexFeedTest, ABaseInstallEmptiesTheJournalAndResetsFollowers) {
    AppendChanges(4);
    const uint64_t before = engine_.feed_generation;
    {
        // The braces release the lock before the feed is read.
        std::unique_lock<SlimLock> lock(engine_.index_lock);
        engine_.InstallBase(nullptr);
    }
    engine_.ready = true;
    EXPECT_EQ(engine_.change_journal.count, 0u);
    EXPECT_NE(engine_.feed_generation.load(), before);
    EXPECT_TRUE(engine_.ReadIndexFeed(IndexFeedMode::Changes, L"", before, 4).reset);
    // The sequence keeps counting across the install.
    EXPECT_EQ(engine_.latest_sequence, 4u);
    // With the new generation, the same cursor is valid again and already complete, because the
    // numbering was not restarted.
    const IndexFeedResult page = engine_.ReadIndexFeed(IndexFeedMode::Changes, L"", engine_.feed_generation, 4);
    EXPECT_FALSE(page.reset);
    EXPECT_TRUE(page.complete);
}

// A cursor is the last sequence the caller has seen. With 51 the oldest held, cursor 50 still gets
// everything it lacks, while 49 lacks record 50, which was dropped, and has to reset. Cursor 120
// gets the 30 records from 121 to 150.
TEST_F(IndexFeedTest, CursorsAtTheOldestRecordAndPagesOfChanges) {
    engine_.change_journal.capacity = 100;
    AppendChanges(150);  // the oldest record held is 51
    ASSERT_EQ(engine_.change_journal.OldestSequence(), 51u);
    const uint64_t generation = engine_.feed_generation;

    const struct {
        uint64_t cursor;
        bool reset;
        uint64_t first;
        size_t count;
    } cases[] = {
        {50, false, 51, 100}, {49, true, 0, 0}, {0, true, 0, 0}, {120, false, 121, 30}, {150, false, 0, 0},
    };
    for (const auto& c : cases) {
        const IndexFeedResult page = engine_.ReadIndexFeed(IndexFeedMode::Changes, L"", generation, c.cursor);
        EXPECT_EQ(page.reset, c.reset) << c.cursor;
        ASSERT_EQ(page.records.size(), c.count) << c.cursor;
        if (c.reset) continue;
        if (c.count != 0) {
            EXPECT_EQ(page.records.front().seq, c.first);
        }
        // An empty page hands the cursor back unchanged, so a caller can store next after each
        // call without a special case.
        EXPECT_EQ(page.next, c.count != 0 ? page.records.back().seq : c.cursor);
        EXPECT_TRUE(page.complete);
    }
}

// An empty journal has no oldest record to hold a cursor against, so even cursor 0 is not reset.
// Complete then rests on the latest sequence alone.
TEST_F(IndexFeedTest, AnEmptyJournalAnswersTheCursorAndCompleteOnlyAtTheLatest) {
    engine_.latest_sequence = 40;  // changes were published, then a base install emptied the journal
    const uint64_t generation = engine_.feed_generation;
    for (const uint64_t cursor : {uint64_t{0}, uint64_t{39}, uint64_t{40}}) {
        const IndexFeedResult page = engine_.ReadIndexFeed(IndexFeedMode::Changes, L"", generation, cursor);
        EXPECT_FALSE(page.reset);
        EXPECT_TRUE(page.records.empty());
        EXPECT_EQ(page.next, cursor);
        EXPECT_EQ(page.complete, cursor == 40);
    }
}

TEST_F(IndexFeedTest, MoreThanAPageOfChangesComesInPagesWithoutGapOrRepeat) {
    AppendChanges(1100);
    const uint64_t generation = engine_.feed_generation;
    uint64_t cursor = 0;
    std::vector<uint64_t> seen;
    std::vector<size_t> sizes;
    // Three calls are enough; the bound of five ends the test if the feed never reports complete.
    for (int call = 0; call < 5; ++call) {
        const IndexFeedResult page = engine_.ReadIndexFeed(IndexFeedMode::Changes, L"", generation, cursor);
        ASSERT_FALSE(page.reset);
        sizes.push_back(page.records.size());
        for (const ChangeRecord& record : page.records) seen.push_back(record.seq);
        cursor = page.next;
        if (page.complete) break;
    }
    // The cursors run 0, 512 and 1024, and the last page holds the remaining 76 of the 1100.
    EXPECT_EQ(sizes, (std::vector<size_t>{512, 512, 76}));
    ASSERT_EQ(seen.size(), 1100u);
    for (size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], i + 1);
}

}  // namespace
}  // namespace quorl::index
