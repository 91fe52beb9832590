// A volume's journal watcher over the fake device: each completed read is queued and wakes the
// worker; malformed reads, failed reads and a full budget end it with its first error; a removal
// request closes its handle and a cancelled removal opens it again; a stop cancels its read.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "common/unique_handle.h"
#include "index/engine/journal_watcher.h"
#include "index/engine/usn_record.h"
#include "tests/index/engine/fake_volume_access.h"
#include "tests/index/engine/journal_replies.h"
#include "tests/index/engine/usn_record_builder.h"

namespace quorl::index {
namespace {

using testing::Bytes;
using testing::UsnReadBuffer;
using testing::UsnRecordBuilder;
using Reply = test::FakeVolumeAccess::DeviceReply;
using test::ReplyOf;

constexpr uint64_t kWatchJournalId = 0x1D0000000000077ull;
constexpr int64_t kWatchStartUsn = 0x4000;
constexpr uint64_t kWatchParent = 0x0005000000000005ull;

Bytes WatchedCreate(uint64_t reference, const wchar_t* name) {
    return UsnRecordBuilder(reference, kWatchParent, name).Reason(USN_REASON_FILE_CREATE).Build();
}

// A read that the journal's device returns whole.
Reply WatchedRead(int64_t next_usn, const std::vector<Bytes>& records) {
    return ReplyOf(UsnReadBuffer(next_usn, records));
}

bool WatchSignalled(HANDLE event, DWORD wait_ms = test::kJournalStuckMs) {
    return WaitForSingleObject(event, wait_ms) == WAIT_OBJECT_0;
}

class JournalWatcherTest : public ::testing::Test {
protected:
    void SetUp() override { access_.SetVolume(L'X', {}); }

    std::unique_ptr<JournalWatcher> Start() {
        return std::make_unique<JournalWatcher>(access_, L'X', kWatchJournalId, kWatchStartUsn, wake_.Get());
    }
    // The watcher has taken every queued read and waits for the next one.
    bool ReadPending() { return WatchSignalled(access_.JournalWaiting(L'X')); }
    // Waits until the watcher has recorded an error, and returns it.
    uint32_t ErrorOnceEnded(JournalWatcher& watcher) {
        while (watcher.Error() == 0) {
            if (!WatchSignalled(wake_.Get())) return 0;
        }
        return watcher.Error();
    }
    std::vector<Bytes> Queued(JournalWatcher& watcher) {
        std::lock_guard lock(watcher.queue_mutex);
        return {watcher.queue.buffers.begin(), watcher.queue.buffers.end()};
    }

    test::FakeVolumeAccess access_;
    common::UniqueKernelHandle wake_{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
};

TEST_F(JournalWatcherTest, QueuesEveryCompletedReadAndWakesTheWorker) {
    const Reply first = WatchedRead(0x5000, {WatchedCreate(0x10001, L"a.txt")});
    const Reply second = WatchedRead(0x6000, {WatchedCreate(0x10002, L"b.txt"), WatchedCreate(0x10003, L"c.txt")});
    access_.QueueJournalRead(L'X', first);
    access_.QueueJournalRead(L'X', second);
    std::unique_ptr<JournalWatcher> watcher = Start();
    ASSERT_TRUE(ReadPending());

    EXPECT_TRUE(WatchSignalled(wake_.Get(), 0));
    EXPECT_EQ(Queued(*watcher), (std::vector<Bytes>{first.bytes, second.bytes}));
    {
        std::lock_guard lock(watcher->queue_mutex);
        const JournalQueue& queue = watcher->queue;
        EXPECT_EQ(queue.count, 2u);
        EXPECT_EQ(queue.bytes, first.bytes.size() + second.bytes.size());
        EXPECT_EQ(queue.used, queue.capacity + 2 * kJournalBufferOverhead);
        EXPECT_EQ(queue.peak_count, 2u);
        EXPECT_EQ(queue.peak_bytes, queue.bytes);
        EXPECT_EQ(queue.peak_capacity, queue.capacity);
        EXPECT_EQ(queue.peak_used, queue.used);
        EXPECT_EQ(queue.overflows, 0u);
        EXPECT_EQ(watcher->error, 0u);
    }

    // Each read goes on from the last one's next USN and completes only once a record exists.
    const test::FakeVolumeAccess::VolumeCalls calls = access_.Calls(L'X');
    EXPECT_EQ(calls.opens, std::vector<VolumeOpenMode>{VolumeOpenMode::Watch});
    ASSERT_EQ(calls.journal_reads.size(), 3u);
    const int64_t starts[] = {kWatchStartUsn, 0x5000, 0x6000};
    for (size_t i = 0; i < 3; ++i) {
        const READ_USN_JOURNAL_DATA_V0& read = calls.journal_reads[i];
        EXPECT_EQ(read.StartUsn, starts[i]) << i;
        EXPECT_EQ(read.ReasonMask, 0xFFFFFFFFu);
        EXPECT_EQ(read.ReturnOnlyOnClose, 0u);
        EXPECT_EQ(read.Timeout, 0u);
        EXPECT_EQ(read.BytesToWaitFor, 1u);
        EXPECT_EQ(read.UsnJournalID, kWatchJournalId);
    }
}

// Whatever ends the watcher, it keeps its first error, wakes the worker, closes the volume and
// takes nothing more.
TEST_F(JournalWatcherTest, EndsWithItsFirstErrorAndTakesNothingMore) {
    const Bytes whole = UsnReadBuffer(0x5000, {WatchedCreate(0x10001, L"a.txt")});
    Bytes cut = whole;
    cut.resize(cut.size() - 8);
    Bytes trailing = whole;
    trailing.resize(trailing.size() + 8, 0);
    Reply overlong = ReplyOf(whole);
    overlong.returned = kJournalReadBytes + 1;
    Reply failed;
    failed.error = ERROR_IO_DEVICE;
    Reply lost;
    lost.error = ERROR_JOURNAL_ENTRY_DELETED;
    const struct {
        const char* name;
        uint32_t open_error;
        Reply reply;
        uint32_t error;
    } cases[] = {
        {"no bytes", 0, ReplyOf({}), ERROR_INVALID_DATA},
        {"fewer than the next USN", 0, ReplyOf(Bytes(7, 0)), ERROR_INVALID_DATA},
        {"more than a read holds", 0, overlong, ERROR_INVALID_DATA},
        {"a record cut short", 0, ReplyOf(cut), ERROR_INVALID_DATA},
        {"bytes after the last record", 0, ReplyOf(trailing), ERROR_INVALID_DATA},
        {"a record of length 0",
         0,
         WatchedRead(0x5000, {UsnRecordBuilder(0x10001, kWatchParent, L"a.txt").RecordLengthField(0).Build()}),
         ERROR_INVALID_DATA},
        {"a version 3 record",
         0,
         WatchedRead(0x5000, {UsnRecordBuilder(0x10001, kWatchParent, L"a.txt").Version(3, 0).Build()}),
         ERROR_INVALID_DATA},
        {"a name outside its record",
         0,
         WatchedRead(0x5000, {UsnRecordBuilder(0x10001, kWatchParent, L"a.txt").NameLengthField(0x400).Build()}),
         ERROR_INVALID_DATA},
        {"a failed read", 0, failed, ERROR_IO_DEVICE},
        {"a deleted journal entry", 0, lost, ERROR_JOURNAL_ENTRY_DELETED},
        {"a volume that does not open", ERROR_ACCESS_DENIED, {}, ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeVolumeAccess::Volume volume;
        volume.open_error = c.open_error;
        access_.SetVolume(L'X', volume);
        if (c.open_error == 0) access_.QueueJournalRead(L'X', c.reply);
        std::unique_ptr<JournalWatcher> watcher = Start();
        EXPECT_EQ(ErrorOnceEnded(*watcher), c.error);
        EXPECT_TRUE(Queued(*watcher).empty());

        watcher->Fail(ERROR_GEN_FAILURE);
        EXPECT_EQ(watcher->Error(), c.error) << "a later error does not replace the first";
        EXPECT_FALSE(watcher->Enqueue(whole.data(), whole.size()));
        EXPECT_TRUE(Queued(*watcher).empty());
        watcher.reset();
        EXPECT_EQ(access_.Calls(L'X').open_devices, 0u);
    }
}

// An error recorded while the read is pending wakes the worker at once and stays the watcher's,
// and the read that completes afterwards is refused.
TEST_F(JournalWatcherTest, AFailureWakesTheWorkerAndKeepsLaterReadsOut) {
    std::unique_ptr<JournalWatcher> watcher = Start();
    ASSERT_TRUE(ReadPending());
    ASSERT_FALSE(WatchSignalled(wake_.Get(), 0));
    watcher->Fail(ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_TRUE(WatchSignalled(wake_.Get(), 0));
    access_.QueueJournalRead(L'X', WatchedRead(0x5000, {WatchedCreate(0x10001, L"a.txt")}));
    ASSERT_TRUE(WatchSignalled(wake_.Get()));
    EXPECT_EQ(watcher->Error(), static_cast<uint32_t>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_TRUE(Queued(*watcher).empty());
}

// 255 full reads fill the 64 MiB budget (each counted with its 32 bytes of overhead); the 256th
// no longer fits, and the volume is to be rebuilt instead of read.
TEST_F(JournalWatcherTest, AFullBudgetEndsTheWatcherWithAnOverflow) {
    const Bytes full = UsnReadBuffer(0x5000, testing::UsnFillerRecords(testing::kUsnReadRecordBytes));
    ASSERT_EQ(full.size(), kJournalReadBytes);
    constexpr uint64_t kCost = kJournalReadBytes + kJournalBufferOverhead;
    constexpr uint64_t kFitting = kJournalQueueBudget / kCost;
    ASSERT_EQ(kFitting, 255u);
    for (uint64_t i = 0; i <= kFitting; ++i) access_.QueueJournalRead(L'X', ReplyOf(full));
    std::unique_ptr<JournalWatcher> watcher = Start();
    EXPECT_EQ(ErrorOnceEnded(*watcher), static_cast<uint32_t>(ERROR_BUFFER_OVERFLOW));

    std::lock_guard lock(watcher->queue_mutex);
    const JournalQueue& queue = watcher->queue;
    EXPECT_EQ(queue.count, kFitting);
    EXPECT_EQ(queue.buffers.size(), kFitting);
    EXPECT_EQ(queue.bytes, kFitting * kJournalReadBytes);
    EXPECT_EQ(queue.used, kFitting * kCost);
    EXPECT_EQ(queue.peak_used, kFitting * kCost);
    EXPECT_LT(queue.budget - queue.used, kCost);
    EXPECT_EQ(queue.overflows, 1u);
}

// A removal request makes the watcher close its handle before the request returns; what the
// configuration manager says next decides whether it opens the volume again or ends.
TEST_F(JournalWatcherTest, ClosesItsHandleForARemovalAndReopensWhenItIsCancelled) {
    const struct {
        const char* name;
        VolumeRemovalAction next;
        uint32_t error;
        uint32_t opens;
    } cases[] = {
        {"removal cancelled", VolumeRemovalAction::QueryRemoveFailed, 0, 2},
        {"removal pending", VolumeRemovalAction::RemovePending, ERROR_DEVICE_REMOVED, 1},
        {"removal complete", VolumeRemovalAction::RemoveComplete, ERROR_DEVICE_REMOVED, 1},
    };
    wchar_t letter = L'M';
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++letter;
        access_.SetVolume(letter, {});
        JournalWatcher watcher(access_, letter, kWatchJournalId, kWatchStartUsn, wake_.Get());
        ASSERT_TRUE(WatchSignalled(access_.JournalWaiting(letter)));

        access_.SendRemoval(letter, VolumeRemovalAction::QueryRemove);
        EXPECT_EQ(access_.Calls(letter).open_devices, 0u) << "closed while the request waited";
        EXPECT_EQ(watcher.Error(), 0u);

        access_.SendRemoval(letter, c.next);
        if (c.error != 0) {
            EXPECT_EQ(ErrorOnceEnded(watcher), c.error);
        } else {
            // The reopened volume is read on from where the watcher was.
            ASSERT_TRUE(WatchSignalled(access_.JournalWaiting(letter)));
            EXPECT_EQ(access_.Calls(letter).open_devices, 1u);
            EXPECT_EQ(access_.Calls(letter).journal_reads.back().StartUsn, kWatchStartUsn);
            const Reply read = WatchedRead(0x5000, {WatchedCreate(0x10001, L"a.txt")});
            access_.QueueJournalRead(letter, read);
            ASSERT_TRUE(WatchSignalled(wake_.Get()));
            EXPECT_EQ(Queued(watcher), std::vector<Bytes>{read.bytes});
        }
        EXPECT_EQ(access_.Calls(letter).opens.size(), c.opens);
    }
}

// Without removal notices (as under Wine) a removal request reaches nobody and the read stays.
TEST_F(JournalWatcherTest, WithoutRemovalNoticesKeepsItsHandle) {
    test::FakeVolumeAccess::Volume volume;
    volume.removal_notices = false;
    access_.SetVolume(L'X', volume);
    std::unique_ptr<JournalWatcher> watcher = Start();
    ASSERT_TRUE(ReadPending());
    access_.SendRemoval(L'X', VolumeRemovalAction::QueryRemove);
    access_.SendRemoval(L'X', VolumeRemovalAction::RemoveComplete);
    EXPECT_EQ(access_.Calls(L'X').open_devices, 1u);
    const Reply read = WatchedRead(0x5000, {WatchedCreate(0x10001, L"a.txt")});
    access_.QueueJournalRead(L'X', read);
    ASSERT_TRUE(WatchSignalled(wake_.Get()));
    EXPECT_EQ(Queued(*watcher), std::vector<Bytes>{read.bytes});
    EXPECT_EQ(watcher->Error(), 0u);
}

// A stop ends the watcher at once, whether its read is pending or it waits out a removal, and is
// no failure: nothing wakes the worker.
TEST_F(JournalWatcherTest, AStopCancelsThePendingReadAndEndsTheWatcher) {
    const struct {
        const char* name;
        bool removal_requested;
    } cases[] = {
        {"read pending", false},
        {"handle closed for a removal", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<JournalWatcher> watcher = Start();
        ASSERT_TRUE(ReadPending());
        if (c.removal_requested) access_.SendRemoval(L'X', VolumeRemovalAction::QueryRemove);
        const size_t reads = access_.Calls(L'X').journal_reads.size();
        watcher.reset();
        EXPECT_EQ(access_.Calls(L'X').open_devices, 0u);
        EXPECT_EQ(access_.Calls(L'X').journal_reads.size(), reads);
        EXPECT_FALSE(WatchSignalled(wake_.Get(), 0));
    }
}

}  // namespace
}  // namespace quorl::index
