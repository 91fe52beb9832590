// A journal record whose application runs out of memory at any of its allocations: the service
// goes on, the totals batch ends, the totals are dropped, the volume stops following its journal
// and readers learn that changes may be missing; what reached the delta log is whole records only.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "index/engine/delta_log.h"
#include "index/engine/engine.h"
#include "index/engine/volume_wal_path.h"
#include "tests/index/engine/delta_fixture.h"
#include "tests/index/engine/failing_allocator.h"
#include "tests/index/engine/usn_apply_fixture.h"

namespace quorl::index {
namespace {

namespace Refs = test_usn::Refs;
using test_usn::Ref;
using test_usn::UsnFixture;
using UsnApply = Engine::UsnApply;

struct AllocCase {
    const char* about;
    std::function<void(UsnFixture&)> prepare;
    std::function<testing::UsnRecordBuilder(UsnFixture&)> record;
    UsnApply result;
};

// Every record of the log file parses, and the last one ends where the file ends.
::testing::AssertionResult LogHoldsWholeRecords(UsnFixture& fx) {
    DeltaLog* log = fx.engine.DeltaLogFor(L'C');
    if (log == nullptr || !log->Flush()) return ::testing::AssertionFailure() << "no log to flush";
    uint64_t complete_end = 0;
    uint64_t records = 0;
    const auto count = [&](DeltaOp, int32_t, int32_t, uint8_t, uint8_t, uint32_t, uint64_t, std::wstring_view,
                           uint64_t, uint64_t, int64_t) { ++records; };
    if (!ReplayDeltaLog(VolumeWalPath(test_delta::kKeyC), test_delta::kBuilt, count, &complete_end)) {
        return ::testing::AssertionFailure() << "the log does not read";
    }
    if (complete_end != log->EndPosition()) {
        return ::testing::AssertionFailure() << records << " records end at " << complete_end << " of "
                                             << log->EndPosition() << " bytes";
    }
    return ::testing::AssertionSuccess();
}

TEST(UsnApplyAlloc, EveryFailedAllocationEndsTheRecordSafely) {
    const AllocCase cases[] = {
        {"a created file",
         [](UsnFixture& fx) { fx.SetFile(L"C:\\Users\\Docs\\new.txt", Ref(84), 123); },
         [](UsnFixture& fx) { return fx.Record(Ref(84), Refs::Docs, L"new.txt", USN_REASON_FILE_CREATE); },
         UsnApply::TreeChanged},
        {"a renamed folder", [](UsnFixture&) {},
         [](UsnFixture& fx) {
             return fx.Record(Refs::Docs, Refs::Users, L"Papers", USN_REASON_RENAME_NEW_NAME).Directory();
         },
         UsnApply::TreeChanged},
        {"a folder moved into an excluded folder", [](UsnFixture&) {},
         [](UsnFixture& fx) {
             return fx.Record(Refs::App, Refs::Temp, L"app", USN_REASON_RENAME_NEW_NAME).Directory();
         },
         UsnApply::TreeChanged},
        {"a file moved out of the index",
         [](UsnFixture& fx) { fx.access.SetFinalPath(L'C', Refs::Outside, L"\\\\?\\C:\\Outside"); },
         [](UsnFixture& fx) { return fx.Record(Refs::ATxt, Refs::Outside, L"a.txt", USN_REASON_RENAME_NEW_NAME); },
         UsnApply::TreeChanged},
        {"a deleted file with three links", [](UsnFixture&) {},
         [](UsnFixture& fx) { return fx.Record(Refs::Links, Refs::Docs, L"link1.txt", USN_REASON_FILE_DELETE); },
         UsnApply::TreeChanged},
        {"a new hard link",
         [](UsnFixture& fx) { fx.SetFile(L"C:\\Users\\link4.txt", Refs::Links, 10); },
         [](UsnFixture& fx) { return fx.Record(Refs::Links, Refs::Users, L"link4.txt", USN_REASON_HARD_LINK_CHANGE); },
         UsnApply::TreeChanged},
        {"an extended file",
         [](UsnFixture& fx) { fx.SetFile(L"C:\\Users\\Docs\\a.txt", Refs::ATxt, 150); },
         [](UsnFixture& fx) { return fx.Record(Refs::ATxt, Refs::Docs, L"a.txt", USN_REASON_DATA_EXTEND); },
         UsnApply::DetailsChanged},
    };
    for (const AllocCase& row : cases) {
        SCOPED_TRACE(row.about);
        int64_t failures = 0;
        for (int64_t at = 0;; ++at) {
            SCOPED_TRACE(at);
            UsnFixture fx;
            row.prepare(fx);
            const testing::Bytes record = row.record(fx).Build();
            const uint64_t generation = fx.engine.feed_generation.load();
            UsnApply result;
            {
                std::lock_guard exclusive(fx.engine.index_lock);
                quorl::test::FailAllocationAt(at);
                result = fx.engine.ApplyUsnLocked(fx.Volume(), reinterpret_cast<const USN_RECORD_V2*>(record.data()));
                quorl::test::StopFailingAllocations();
            }
            EXPECT_FALSE(fx.engine.totals_batch);
            EXPECT_EQ(fx.engine.overlay.nodes.size(), fx.engine.overlay.details.size());
            EXPECT_TRUE(LogHoldsWholeRecords(fx));
            if (!quorl::test::AllocationFailed()) {
                EXPECT_EQ(result, row.result);
                EXPECT_EQ(fx.Volume().journal_id, test_usn::kJournalId);
                EXPECT_TRUE(fx.TotalsExact());
                break;
            }
            ++failures;
            const Engine::VolState& volume = fx.Volume();
            if (!volume.frn_appended.indexed() || !volume.frn_unsorted.indexed()) {
                // Only the index of the volume's file references could not be made: its lookups
                // scan instead, and the record applies in full.
                EXPECT_EQ(result, row.result);
                EXPECT_EQ(volume.journal_id, test_usn::kJournalId);
                EXPECT_EQ(fx.engine.feed_generation.load(), generation);
                EXPECT_TRUE(fx.TotalsExact());
                continue;
            }
            if (result == row.result && fx.Volume().journal_id == test_usn::kJournalId) {
                // The index feed's journal handles its own shortage: it starts over under a new
                // generation, so that its followers start over too.
                EXPECT_GT(fx.engine.feed_generation.load(), generation);
                EXPECT_TRUE(fx.engine.folder_totals.valid);
                continue;
            }
            EXPECT_EQ(result, UsnApply::Ignored);
            EXPECT_EQ(fx.Volume().journal_id, 0u);
            EXPECT_FALSE(fx.engine.folder_totals.valid);
            EXPECT_TRUE(fx.engine.rebuild_pending.load());
            EXPECT_GT(fx.engine.feed_generation.load(), generation);
            // Whatever half of the record was applied, every node still reads.
            for (int32_t id = 0; id < fx.engine.NodeCount(); ++id) fx.engine.NodePath(id);
        }
        EXPECT_GT(failures, 3);
    }
}

}  // namespace
}  // namespace quorl::index
