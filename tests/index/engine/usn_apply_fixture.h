#pragma once

// A live engine for applying change-journal records: a small base of volume C: written, mapped and
// installed in a temporary index folder, with file references, its delta log open, one change-feed
// subscriber, folder totals built, and a fake file system that answers for every item of the base.

#include <cstdint>
#include <string>
#include <vector>

#include "index/engine/change_record.h"
#include "index/engine/engine.h"
#include "tests/index/engine/delta_fixture.h"
#include "tests/index/engine/fake_volume_access.h"
#include "tests/index/engine/usn_record_builder.h"
#include "tests/support/temp_dir.h"

namespace quorl::index::test_usn {

// A file reference: record number and sequence number 1.
constexpr uint64_t Ref(uint64_t record) { return (uint64_t{1} << 48) | record; }

// Base ids of C:. Temp is an excluded path; link1.txt, link2.txt and link3.txt are three hard links
// of one file, the third below Temp.
namespace Id {
inline constexpr int32_t Root = 0, Users = 1, Docs = 2, ATxt = 3, BTxt = 4, Projects = 5, App = 6, MainCpp = 7,
                         Temp = 8, TLog = 9, Link1 = 10, Link2 = 11, Inner = 12, Link3 = 13, Count = 14;
}  // namespace Id

namespace Refs {
inline constexpr uint64_t Root = (uint64_t{5} << 48) | 5, Users = Ref(30), Docs = Ref(31), Projects = Ref(32),
                          App = Ref(33), Temp = Ref(34), Inner = Ref(35), ATxt = Ref(40), BTxt = Ref(41),
                          MainCpp = Ref(42), TLog = Ref(43), Links = Ref(44), IndexDir = Ref(50),
                          Outside = Ref(60);
}  // namespace Refs

inline constexpr const wchar_t* kSid = L"S-1-5-21-1000";
inline constexpr uint64_t kJournalId = 11;
// The last-write time of every item of the base, in Unix seconds.
inline constexpr uint32_t kBaseModified = 1790000000;

// FILETIME units of Unix seconds.
uint64_t FileTimeOf(uint64_t seconds);

class UsnFixture {
public:
    UsnFixture();
    ~UsnFixture();
    UsnFixture(const UsnFixture&) = delete;
    UsnFixture& operator=(const UsnFixture&) = delete;

    Engine::VolState& Volume() { return engine.volumes.at(0); }
    // A record of the item stamped with the fake clock's now.
    testing::UsnRecordBuilder Record(uint64_t reference, uint64_t parent_reference, const std::wstring& name,
                                     uint32_t reason) const;
    // Applies the record under the exclusive lock, as the journal's read pass does.
    Engine::UsnApply Apply(const testing::UsnRecordBuilder& record);
    Engine::UsnApply ApplyBytes(const testing::Bytes& record);

    // What the file system answers for a path.
    void SetFile(const std::wstring& path, uint64_t reference, uint64_t size, uint32_t modified = kBaseModified);
    void SetFolder(const std::wstring& path, uint64_t reference);

    // The index feed's journal and the subscriber's change feed, oldest first.
    std::vector<ChangeRecord> Journal() const;
    std::vector<ChangeRecord> Feed();

    // Flushes the volume's log and replays it into a fresh engine on the same base: what the fresh
    // engine reads of every node.
    std::vector<test_delta::NodeView> Replayed();
    // Whether the kept totals are valid and equal a fresh build over the current index.
    ::testing::AssertionResult TotalsExact();

    quorl::test::TempDir dir;
    std::wstring base_path;
    test::FakeVolumeAccess access;
    Engine engine{access};
};

}  // namespace quorl::index::test_usn
