// What the engine notes of its containers while index diagnostics are on: the tick of its seam,
// the index feed's change journal, the mapped base and shards, the overlay and its overrides, and
// the journal watchers with the sums of their queues. The program turns the diagnostics on.

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "index/engine/engine.h"
#include "index/engine/index_directory.h"
#include "index/engine/journal_watcher.h"
#include "index/host/index_diagnostics.h"
#include "tests/index/engine/fake_volume_access.h"
#include "tests/index/engine/journal_replies.h"
#include "tests/index/engine/merge_fixture.h"
#include "tests/index/engine/usn_record_builder.h"

namespace quorl::index {
namespace {

using quorl::index::testing::Bytes;
using quorl::index::testing::UsnReadBuffer;
using quorl::index::testing::UsnRecordBuilder;

// Initialised before main runs, so the variable is set before a test or an engine can ask for it.
// SetUp fails the test if the call failed or the diagnostics did not come on.
const bool g_sample_diagnostics_on = SetEnvironmentVariableW(L"QUORL_INDEX_DIAGNOSTICS", L"1") != 0;

constexpr uint64_t kSampleJournalId = 0x1D0000000000099ull;

// One journal read of `count` created files, as a watcher queues it.
Bytes CreatedFiles(int64_t next_usn, int count) {
    std::vector<Bytes> records;
    // File number and name differ per record, and more records make a longer read, so the queue
    // sums below can tell the reads apart.
    for (int i = 0; i < count; ++i) {
        const std::wstring name = L"file" + std::to_wstring(i) + L".txt";
        records.push_back(UsnRecordBuilder(0x10000 + i, 0x0005000000000005ull, name.c_str())
                              .Reason(USN_REASON_FILE_CREATE)
                              .Build());
    }
    return UsnReadBuffer(next_usn, records);
}

ChangeRecord Created(const std::wstring& path) {
    ChangeRecord record;
    record.kind = ChangeKind::Created;
    record.path = path;
    return record;
}

class DiagnosticsSampleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(g_sample_diagnostics_on);
        ASSERT_TRUE(IndexDiagnosticsEnabled());
        // An auto-reset event, not signalled at the start; Watch hands it to the watchers, so it
        // must exist before the first of them.
        engine_.wake_event.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    }
    // Stops the watchers while access_ and the wake event, which they were built with, still
    // exist.
    void TearDown() override { engine_.StopJournalWatchers(); }

    // A watcher of the drive's test volume, in the engine's list, once its read is pending.
    JournalWatcher& Watch(wchar_t letter) {
        access_.SetVolume(letter, {});
        const std::wstring key = std::wstring(1, letter) + L":\\";
        auto& watcher = engine_.journal_watchers[key];
        watcher = std::make_unique<JournalWatcher>(access_, letter, kSampleJournalId, 0x4000, engine_.wake_event.Get());
        // With its read pending the watcher brings in nothing of its own, so what a test enqueues
        // is all the queue holds. EXPECT is used because ASSERT cannot stand in a function that
        // returns a value.
        EXPECT_EQ(WaitForSingleObject(access_.JournalWaiting(letter), test::kJournalStuckMs),
                  static_cast<DWORD>(WAIT_OBJECT_0));
        return *watcher;
    }

    test_merge::IndexFolder folder_;
    test::FakeVolumeAccess access_;
    // Declared after access_, because it is built on it and has to be destroyed first.
    Engine engine_{access_};
};

TEST_F(DiagnosticsSampleTest, NotesWhatTheIndexHoldsAtTheSeamsTick) {
    ASSERT_TRUE(test_merge::PublishBase(engine_));
    test_merge::ApplyChanges(engine_);
    {
        // The lock covers the appends and the changes to the shard list, and is released before
        // SampleDiagnostics is called.
        std::lock_guard exclusive(engine_.index_lock);
        engine_.AppendToChangeJournal(Created(L"C:\\Users\\a.txt"));
        engine_.AppendToChangeJournal(Created(L"C:\\Users\\b.txt"));
        engine_.AppendToChangeJournal(Created(L"C:\\Users\\c.txt"));
        // Two attached shards, as machine scope keeps them beside the aggregate base.
        for (const uint64_t bytes : {4096u, 12288u}) {
            // Just the size field is filled in, since the sample adds up mapped_size: 4096 + 12288
            // = 16384 bytes.
            Engine::ShardEntry shard;
            shard.mapped = std::make_unique<MappedIndex>();
            shard.mapped->mapped_size = bytes;
            engine_.volume_shards.push_back(std::move(shard));
        }
        engine_.volume_shards.push_back(Engine::ShardEntry{});  // a slot without a mapping counts nothing
    }
    WIN32_FILE_ATTRIBUTE_DATA snapshot{};
    // The expected size comes from the disk, independent of what the engine recorded about its
    // mapping.
    ASSERT_TRUE(GetFileAttributesExW(SnapshotPath().c_str(), GetFileExInfoStandard, &snapshot));
    // Moves the fake clock, so the tick proves that the sample reads the time through the seam.
    access_.AdvanceTick(12345);

    engine_.SampleDiagnostics();
    const MemoryTotals& memory = engine_.stage_metrics.memory;
    EXPECT_EQ(memory.containers_tick, access_.GetTickCount64());
    EXPECT_EQ(memory.feed_records, 3u);
    EXPECT_GE(memory.feed_page_capacity_bytes, kChangeJournalBlockBytes) << "the records' block is reserved whole";
    EXPECT_EQ(memory.aggregate_mapped_file_bytes, snapshot.nFileSizeLow) << "the whole snapshot file is mapped";
    EXPECT_EQ(memory.shard_mapped_file_bytes, 4096u + 12288u);
    EXPECT_EQ(memory.overlay_nodes, 2u) << "the folder and the file the changes added";
    EXPECT_EQ(memory.overlay_patches, engine_.overrides.size());
    EXPECT_GE(memory.overlay_patches, 2u) << "the rename and the move";
    EXPECT_EQ(memory.usn_streams, 0u);
    EXPECT_EQ(memory.usn_queue_packets, 0u);
    // The change feed's figures are the flush's own.
    EXPECT_EQ(memory.history_tick, 0u);
    {
        std::lock_guard exclusive(engine_.index_lock);
        engine_.volume_shards.clear();
    }
}

TEST_F(DiagnosticsSampleTest, SumsTheQueuesOfEveryJournalWatcher) {
    JournalWatcher& first = Watch(L'X');
    JournalWatcher& second = Watch(L'Y');
    const Bytes a = CreatedFiles(0x5000, 1);
    const Bytes b = CreatedFiles(0x6000, 3);
    const Bytes c = CreatedFiles(0x7000, 2);
    ASSERT_TRUE(first.Enqueue(a.data(), a.size()));
    ASSERT_TRUE(first.Enqueue(b.data(), b.size()));
    ASSERT_TRUE(second.Enqueue(c.data(), c.size()));
    {
        // The worker takes the oldest read: the peaks stay where they were.
        std::lock_guard lock(first.queue_mutex);
        first.queue.TakeOldest();
    }
    {
        // The next read no longer fits the second watcher's budget.
        std::lock_guard lock(second.queue_mutex);
        // With the budget equal to what is used there is no room for another read, so the next
        // Enqueue returns false, counts one overflow and leaves the queue's sums alone.
        second.queue.budget = second.queue.used;
    }
    EXPECT_FALSE(second.Enqueue(a.data(), a.size()));

    // What is left is b in the first queue and c in the second: 2 packets, payload b + c, 2
    // overheads. The peaks are taken per watcher and then added, so they still include a: a + b
    // from the first and c from the second, 3 reads and 3 overheads.
    engine_.SampleDiagnostics();
    const MemoryTotals& memory = engine_.stage_metrics.memory;
    EXPECT_EQ(memory.usn_streams, 2u);
    EXPECT_EQ(memory.usn_queue_packets, 2u);
    EXPECT_EQ(memory.usn_queue_payload_bytes, b.size() + c.size());
    EXPECT_GE(memory.usn_queue_capacity_bytes, b.size() + c.size());
    EXPECT_EQ(memory.usn_queue_charged_bytes, memory.usn_queue_capacity_bytes + 2 * kJournalBufferOverhead);
    EXPECT_GE(memory.usn_sum_stream_peak_capacity_bytes, a.size() + b.size() + c.size())
        << "the first watcher's peak held both of its reads";
    EXPECT_EQ(memory.usn_sum_stream_peak_charged_bytes,
              memory.usn_sum_stream_peak_capacity_bytes + 3 * kJournalBufferOverhead);
    EXPECT_EQ(memory.usn_queue_overflows, 1u);
}

TEST_F(DiagnosticsSampleTest, ASecondSampleReplacesTheFirst) {
    JournalWatcher& watcher = Watch(L'X');
    const Bytes read = CreatedFiles(0x5000, 2);
    ASSERT_TRUE(watcher.Enqueue(read.data(), read.size()));
    engine_.SampleDiagnostics();
    EXPECT_EQ(engine_.stage_metrics.memory.usn_queue_packets, 1u);

    // Empties the watcher list, which also ends the reference held above. The next sample has to
    // overwrite the old figures with zeros, as no watcher is left to supply new ones.
    engine_.StopJournalWatchers();
    access_.AdvanceTick(60000);
    engine_.SampleDiagnostics();
    const MemoryTotals& memory = engine_.stage_metrics.memory;
    EXPECT_EQ(memory.containers_tick, access_.GetTickCount64());
    EXPECT_EQ(memory.usn_streams, 0u);
    EXPECT_EQ(memory.usn_queue_packets, 0u) << "figures of watchers that are gone are not kept";
    EXPECT_EQ(memory.usn_queue_payload_bytes, 0u);
    EXPECT_EQ(memory.usn_sum_stream_peak_charged_bytes, 0u);
}

}  // namespace
}  // namespace quorl::index
