/*
 * Builds volumes whose file tables come from short lists of names and serves them to the engine
 * through a fake volume access. Plug encodes the names into a table, registers a device whose
 * reader passes through Read, and then hands the fake a new drive list. Read runs a waiting hook
 * before the bytes are served, which lets a test act in the middle of a scan. The free functions
 * at the end turn engine state into values a test can compare.
 */
#include "tests/index/engine/rebuild_fixture.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "index/host/file_name_query.h"

namespace quorl::index::test_rebuild {

namespace {

using testing::Bytes;
using testing::FileRecordBuilder;
using testing::kRoot;

constexpr int64_t kTableLcn = 4;
constexpr uint32_t kTableSlots = 16;
// 16 records of 1024 bytes fill 16384 / 4096 = 4 clusters, so the table takes clusters 4 to 7 of
// the 16 in the 64 KB that Plug allocates.
constexpr uint64_t kTableClusters = kTableSlots * 1024 / 4096;
constexpr int64_t kTestNextUsn = 0x4000;

// The file reference of a table slot: its record number with sequence number 1.
constexpr uint64_t SlotReference(uint64_t slot) { return (uint64_t{1} << 48) | slot; }

// Record 0 for the table, then one record per entry from slot 1 on.
std::vector<Bytes> TableRecords(const std::vector<Entry>& entries) {
    std::vector<Bytes> records(kTableSlots);
    records[0] = testing::RecordZero(kTableSlots * 1024, testing::EncodeRuns({{kTableClusters, kTableLcn}})).Build();
    // Entry i goes to slot i + 1, so 16 slots hold at most 15 entries; later ones get no record.
    for (size_t i = 0; i < entries.size() && i + 1 < kTableSlots; ++i) {
        const Entry& entry = entries[i];
        // A parent is a list position, one less than its slot: b.txt on X has parent 0 (docs), so
        // it refers to slot 1.
        const uint64_t parent = entry.parent < 0 ? kRoot : SlotReference(static_cast<uint64_t>(entry.parent) + 1);
        FileRecordBuilder record;
        if (entry.folder) {
            record.Directory()
                .StandardInformation(0x01D2000000000000ull, FILE_ATTRIBUTE_DIRECTORY)
                .FileName(parent, entry.name, 3);
        } else {
            record.StandardInformation(0x01D3000000000000ull + i).FileName(parent, entry.name, 1).ResidentData(10);
        }
        records[i + 1] = record.Build();
    }
    return records;
}

}  // namespace

uint64_t JournalIdOf(wchar_t letter) { return 0x1D00000000000000ull + static_cast<uint64_t>(letter); }

RebuildMachine::RebuildMachine(bool machine_scope) : folder(machine_scope) { engine.running.store(true); }

RebuildMachine::~RebuildMachine() { engine.running.store(false); }

std::wstring RebuildMachine::KeyOf(wchar_t letter) {
    return std::wstring(L"\\\\?\\VOLUME{0000000") + letter + L"-0000-0000-0000-000000000000}\\";
}

void RebuildMachine::Plug(const VolumeSpec& spec) {
    auto table = std::make_unique<testing::MemoryVolume>(64 * 1024);
    table->PutRecords(kTableLcn, TableRecords(spec.entries));
    const MftVolumeReader reader = table->Reader();
    test::FakeVolumeAccess::Volume volume;
    volume.open_error = spec.open_error;
    volume.volume_data = table->VolumeData(kTableLcn, kTableSlots * 1024);
    // The letter is captured by value because the spec may be gone by the time of a scan. The hook
    // runs first, so one that throws makes this read fail.
    volume.reader = [this, letter = spec.letter, reader](uint64_t offset, void* buffer, uint32_t length) {
        Read(letter);
        return reader(offset, buffer, length);
    };
    volume.journal_active = spec.journal;
    volume.query_error = ERROR_NOT_SUPPORTED;
    volume.journal_id = spec.journal ? JournalIdOf(spec.letter) : 0;
    volume.next_usn = spec.journal ? kTestNextUsn : 0;
    volume.root_reference = kRoot;
    // The reader made above still works after this move: only the pointer changes hands, and the
    // table keeps its address.
    tables_.push_back(std::move(table));
    access.SetVolume(spec.letter, std::move(volume));

    test::FakeVolumeAccess::Drive drive;
    drive.root = std::wstring(1, spec.letter) + L":\\";
    drive.type = spec.removable ? DRIVE_REMOVABLE : DRIVE_FIXED;
    drive.volume_name = KeyOf(spec.letter);
    drive.label = L"Test";
    drives_[spec.letter] = drive;
    SetDrives();
}

// Only the drive list changes; the fake's volume, its table and a waiting hook stay.
void RebuildMachine::Unplug(wchar_t letter) {
    drives_.erase(letter);
    SetDrives();
}

void RebuildMachine::OnNextRead(wchar_t letter, std::function<void()> hook) { hooks_[letter] = std::move(hook); }

void RebuildMachine::Read(wchar_t letter) {
    const auto found = hooks_.find(letter);
    if (found == hooks_.end()) return;
    // Taken out and erased before the call, so a read made by the hook does not run it again, a
    // new hook it sets is kept, and one that throws is still used up.
    const std::function<void()> hook = std::move(found->second);
    hooks_.erase(found);
    if (hook) hook();
}

void RebuildMachine::SetDrives() {
    std::vector<test::FakeVolumeAccess::Drive> drives;
    // The map gives the drives in letter order, whatever the order of the Plug calls.
    for (const auto& [letter, drive] : drives_) drives.push_back(drive);
    access.SetDrives(std::move(drives));
}

VolumeInfo RebuildMachine::Info(wchar_t letter) const {
    const std::wstring key = NormalizeComparePath(KeyOf(letter));
    for (VolumeInfo& volume : access.ListVolumes(IndexConfig{})) {
        if (NormalizeComparePath(volume.key) == key) return volume;
    }
    // A letter that is not in the drive list gives an empty VolumeInfo, not an error.
    return VolumeInfo{};
}

Engine::VolState* FindVolume(Engine& engine, wchar_t letter) {
    const std::wstring key = NormalizeComparePath(RebuildMachine::KeyOf(letter));
    for (Engine::VolState& volume : engine.volumes) {
        if (NormalizeComparePath(volume.volume_key) == key) return &volume;
    }
    // A match above is the element inside the engine's own list, not a copy, so the pointer is
    // good only while that element stays in place.
    return nullptr;
}

std::vector<std::wstring> LivePaths(const Engine& engine) {
    std::vector<std::wstring> paths;
    for (const test_merge::LiveNode& node : test_merge::LiveNodes(engine)) paths.push_back(node.path);
    return paths;
}

std::vector<std::wstring> FindPaths(Engine& engine, const std::wstring& text) {
    FileNameQuery query;
    query.text = text;
    query.limit = 1000;
    query.ranked = false;
    std::vector<std::wstring> paths;
    for (const FileNameHit& hit : engine.Query(query, nullptr, 0, nullptr).hits) paths.push_back(hit.path);
    std::sort(paths.begin(), paths.end());
    return paths;
}

}  // namespace quorl::index::test_rebuild
