// Journal passes and a journal watcher that run out of memory at any of their allocations: the
// pass fails (ERROR_NOT_ENOUGH_MEMORY, or the volume's tracking ended when a record was being
// applied) without moving the position, the next pass goes on, and the watcher ends with
// ERROR_NOT_ENOUGH_MEMORY instead of taking the process with it.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "common/unique_handle.h"
#include "index/engine/journal_watcher.h"
#include "index/engine/usn_record.h"
#include "tests/index/engine/failing_allocator.h"
#include "tests/index/engine/usn_apply_fixture.h"
#include "tests/index/engine/usn_record_builder.h"

namespace quorl::index {
namespace {

namespace Refs = test_usn::Refs;
using test_usn::Ref;
using test_usn::UsnFixture;
using testing::Bytes;
using Reply = test::FakeVolumeAccess::DeviceReply;

constexpr int64_t kFirstUsn = 4096;
constexpr DWORD kStuckMs = 20000;

// C: with a device, and two reads of records that create, change, rename and delete.
void PrepareVolume(UsnFixture& fx) {
    fx.access.SetVolume(L'C', {});
    fx.SetFile(L"C:\\Users\\Docs\\x.txt", Ref(70), 5);
    fx.SetFile(L"C:\\Users\\Docs\\a.txt", Refs::ATxt, 150);
    fx.SetFile(L"C:\\Users\\Docs\\c.txt", Refs::BTxt, 200);
}

void QueueReads(UsnFixture& fx) {
    Reply first;
    first.bytes = testing::UsnReadBuffer(
        8192, {fx.Record(Ref(70), Refs::Docs, L"x.txt", USN_REASON_FILE_CREATE).Build(),
               fx.Record(Refs::ATxt, Refs::Docs, L"a.txt", USN_REASON_DATA_EXTEND).Build()});
    Reply second;
    second.bytes = testing::UsnReadBuffer(
        9000, {fx.Record(Refs::BTxt, Refs::Docs, L"c.txt", USN_REASON_RENAME_NEW_NAME).Build(),
               fx.Record(Refs::MainCpp, Refs::App, L"main.cpp", USN_REASON_FILE_DELETE).Build()});
    fx.access.QueueJournalRead(L'C', first);
    fx.access.QueueJournalRead(L'C', second);
}

TEST(UsnJournalReadAlloc, APassThatRunsOutOfMemoryFailsAndTheNextGoesOn) {
    uint64_t failed_for_memory = 0;
    for (int64_t countdown = 0;; ++countdown) {
        SCOPED_TRACE(countdown);
        auto fx = std::make_unique<UsnFixture>();
        PrepareVolume(*fx);
        QueueReads(*fx);
        Engine::VolState& volume = fx->Volume();

        quorl::test::FailAllocationAt(countdown, {.aligned = true});
        bool result = false;
        try {
            result = fx->engine.ReadUsnJournal(volume);
        } catch (...) {
            quorl::test::StopFailingAllocations();
            FAIL() << "an exception left the pass";
        }
        const uint32_t error = GetLastError();
        quorl::test::StopFailingAllocations();
        if (!quorl::test::AllocationFailed()) {
            // Every allocation of the pass has been made to fail once.
            EXPECT_TRUE(result);
            EXPECT_EQ(volume.next_usn, 9000);
            break;
        }
        if (result) {
            // Some stores give up a change quietly (the index feed's journal starts over instead).
            EXPECT_EQ(volume.next_usn, 9000);
            continue;
        }
        EXPECT_EQ(volume.next_usn, kFirstUsn) << "a failed pass keeps the position";
        if (volume.journal_id == 0) {
            // A record half applied: the volume no longer follows its journal.
            EXPECT_EQ(error, static_cast<uint32_t>(ERROR_INVALID_DATA));
            EXPECT_TRUE(fx->engine.rebuild_pending.load());
            continue;
        }
        EXPECT_EQ(error, static_cast<uint32_t>(ERROR_NOT_ENOUGH_MEMORY));
        ++failed_for_memory;
        QueueReads(*fx);
        EXPECT_TRUE(fx->engine.ReadUsnJournal(volume)) << "the next pass goes on";
        EXPECT_EQ(volume.next_usn, 9000);
    }
    EXPECT_GT(failed_for_memory, 0u);
}

TEST(UsnJournalReadAlloc, AWatcherThatRunsOutOfMemoryEndsWithThatError) {
    UsnFixture fx;
    fx.access.SetVolume(L'C', {});
    const common::UniqueKernelHandle wake(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    quorl::test::FailEveryAlignedAllocation(true);
    auto watcher = std::make_unique<JournalWatcher>(fx.access, L'C', test_usn::kJournalId, kFirstUsn, wake.Get());
    const bool woken = WaitForSingleObject(wake.Get(), kStuckMs) == WAIT_OBJECT_0;
    quorl::test::FailEveryAlignedAllocation(false);
    ASSERT_TRUE(woken);
    EXPECT_EQ(watcher->Error(), static_cast<uint32_t>(ERROR_NOT_ENOUGH_MEMORY));
    watcher.reset();
    EXPECT_EQ(fx.access.Calls(L'C').open_devices, 0u);
}

}  // namespace
}  // namespace quorl::index
