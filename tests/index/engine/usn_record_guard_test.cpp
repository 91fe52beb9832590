// A journal record that fails its checks: the volume stops following its journal and every
// reader of the changes learns that some may be missing.

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>

#include "index/engine/engine.h"
#include "tests/index/engine/fake_volume_access.h"
#include "tests/index/engine/usn_record_builder.h"
#include "tests/support/temp_dir.h"

namespace quorl::index {
namespace {

using testing::Bytes;
using testing::UsnRecordBuilder;

// NTFS packs a sequence number into the top 16 bits of a file reference and the record number into
// the low 48, so this is record 0x123 with sequence 3, and the folder below is record 5 with
// sequence 5.
constexpr uint64_t kLinkReference = 0x0003000000000123;
constexpr uint64_t kFolderReference = 0x0005000000000005;

// An engine whose change feed has one live subscriber, and a followed volume.
class UsnRecordGuard : public ::testing::Test {
protected:
    UsnRecordGuard() : engine(clocks) {
        engine.change_feed.SetDirectory(folder.Path());
        engine.change_feed.Subscribe(kSid, true);
        volume.drive_letter = L'C';
        volume.journal_id = 77;
        volume.next_usn = 4096;
    }

    static constexpr const wchar_t* kSid = L"S-1-5-21-1";
    // Declared before the engine, which is built on it: members are destroyed in reverse order, so
    // the clocks outlive the engine.
    test::FakeVolumeAccess clocks;
    quorl::test::TempDir folder;
    Engine engine;
    Engine::VolState volume;
};

TEST_F(UsnRecordGuard, ADamagedRecordEndsTheVolumesTrackingAndMarksAGap) {
    const Bytes intact = UsnRecordBuilder(kLinkReference, kFolderReference, L"a.txt").Build();
    // The record claims a name of 0x4000 = 16384 bytes, while L"a.txt" takes only 10.
    const Bytes damaged = UsnRecordBuilder(kLinkReference, kFolderReference, L"a.txt").NameLengthField(0x4000).Build();
    const uint64_t generation = engine.feed_generation.load();
    {
        std::lock_guard exclusive(engine.index_lock);
        EXPECT_TRUE(engine.AcceptUsnRecordLocked(volume, intact.data(), intact.size()));
    }
    EXPECT_EQ(volume.journal_id, 77u);
    EXPECT_EQ(engine.feed_generation.load(), generation);
    EXPECT_FALSE(engine.rebuild_pending.load());
    EXPECT_FALSE(engine.change_feed.feeds.at(kSid).has_gap);

    // Moves the clock past the time of subscribing, so the gap_at check below can only pass if the
    // gap carries the time of the damaged record.
    clocks.AdvanceSeconds(5);
    {
        std::lock_guard exclusive(engine.index_lock);
        EXPECT_FALSE(engine.AcceptUsnRecordLocked(volume, damaged.data(), damaged.size()));
    }
    EXPECT_EQ(volume.journal_id, 0u);
    // Only the journal id is cleared; the position stays at the 4096 set by the fixture.
    EXPECT_EQ(volume.next_usn, 4096);
    EXPECT_EQ(engine.feed_generation.load(), generation + 1);
    EXPECT_TRUE(engine.rebuild_pending.load());
    EXPECT_TRUE(engine.change_feed.feeds.at(kSid).has_gap);
    EXPECT_EQ(engine.change_feed.feeds.at(kSid).gap_at, clocks.UnixTimeNow());
}

}  // namespace
}  // namespace quorl::index
