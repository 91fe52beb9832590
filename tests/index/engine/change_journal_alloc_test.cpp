// An append to the change journal that runs out of memory at any of its allocations stores
// nothing, and the engine then empties the journal under a new feed generation, so that its
// followers start over rather than silently miss the change.

#include <gtest/gtest.h>

#include <new>
#include <string>

#include "index/engine/engine.h"
#include "tests/index/engine/failing_allocator.h"

namespace quorl::index {
namespace {

ChangeRecord JournalChange(std::wstring path) {
    ChangeRecord record;
    record.kind = ChangeKind::Created;
    record.path = std::move(path);
    return record;
}

TEST(ChangeJournalAllocation, AFailedAppendStoresNothing) {
    int failures = 0;
    for (int64_t fail_at = 0; fail_at < 64; ++fail_at) {
        ChangeJournal journal;
        journal.Append(JournalChange(L"c:\\first"), 1);
        const std::wstring big(40000, L'b');  // needs a new block
        const ChangeRecord record = JournalChange(big);
        quorl::test::FailAllocationAt(fail_at);
        bool threw = false;
        try {
            journal.Append(record, 2);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        quorl::test::StopFailingAllocations();
        ASSERT_EQ(threw, quorl::test::AllocationFailed());
        if (!threw) break;
        ++failures;
        EXPECT_EQ(journal.count, 1u);
        std::vector<ChangeRecord> out;
        journal.CollectSince(0, 10, out);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].path, L"c:\\first");
    }
    EXPECT_GE(failures, 1);  // the block's buffer is an allocation of its own
}

TEST(ChangeJournalAllocation, TheEngineEmptiesTheJournalWithANewGeneration) {
    Engine engine;
    engine.ready = true;
    std::unique_lock<SlimLock> lock(engine.index_lock);
    engine.AppendToChangeJournal(JournalChange(L"c:\\first"));
    engine.AppendToChangeJournal(JournalChange(L"c:\\second"));
    const uint64_t generation = engine.feed_generation;

    const ChangeRecord big = JournalChange(std::wstring(40000, L'b'));  // needs a new block
    quorl::test::FailAllocationAt(0);
    EXPECT_NO_THROW(engine.AppendToChangeJournal(big));
    quorl::test::StopFailingAllocations();
    ASSERT_TRUE(quorl::test::AllocationFailed());

    EXPECT_EQ(engine.change_journal.count, 0u);
    EXPECT_TRUE(engine.change_journal.blocks.empty());
    EXPECT_EQ(engine.feed_generation.load(), generation + 1);
    EXPECT_EQ(engine.latest_sequence, 3u);  // the lost change still took its sequence
    lock.unlock();

    // A follower of the old generation starts over; one of the new generation goes on from 3.
    EXPECT_TRUE(engine.ReadIndexFeed(IndexFeedMode::Changes, L"", generation, 2).reset);
    lock.lock();
    engine.AppendToChangeJournal(JournalChange(L"c:\\after"));
    lock.unlock();
    const IndexFeedResult page = engine.ReadIndexFeed(IndexFeedMode::Changes, L"", generation + 1, 3);
    EXPECT_FALSE(page.reset);
    ASSERT_EQ(page.records.size(), 1u);
    EXPECT_EQ(page.records[0].seq, 4u);
}

}  // namespace
}  // namespace quorl::index
