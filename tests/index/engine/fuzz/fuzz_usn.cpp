// Change-journal batches as the journal's read returns them (the next USN, then the records),
// applied record by record to a small index held in memory, the way the read pass walks a batch.

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "index/engine/engine.h"
#include "index/engine/hierarchy_check.h"
#include "index/engine/usn_record.h"
#include "tests/index/engine/fake_volume_access.h"
#include "tests/index/engine/fuzz/fuzz_harness.h"
#include "tests/index/engine/fuzz/fuzz_mutate.h"
#include "tests/index/engine/usn_record_builder.h"

namespace quorl::index::fuzz {

namespace {

using testing::Bytes;
using testing::UsnRecordBuilder;

// An NTFS file reference holds the sequence number in its top 16 bits and the record number in the
// lower 48. The seeds all use sequence 1, so UsnRef(44) is 0x000100000000002C.
constexpr uint64_t UsnRef(uint64_t record) { return (uint64_t{1} << 48) | record; }
// The root directory of an NTFS volume is record 5, here with sequence number 5.
constexpr uint64_t kUsnRootRef = (uint64_t{5} << 48) | 5;
// The three link rows share this one reference, as hard links of one file do, so a record that
// carries it has to be told apart by parent and name.
constexpr uint64_t kUsnLinksRef = UsnRef(44);
// No row of the table has this reference. The batch moves a.txt under it, which makes the parent a
// folder the index does not hold.
constexpr uint64_t kUsnOutsideRef = UsnRef(60);
constexpr uint64_t kUsnRecordTime = 133800000000000000ull;  // a FILETIME of 2025

// The parent is a row number of the table below and is passed to AddNode as a node id, so parents
// come before their children, and a row put in the middle shifts the later numbers. The path must
// spell out the same chain of names: Prepare gives it to the fake volume, while MakeIndex uses
// only parent and name.
struct UsnSeedItem {
    int32_t parent;
    const wchar_t* name;
    bool folder;
    uint64_t reference;
    uint64_t size;
    const wchar_t* path;
};

// C: with a few folders, an excluded one, and a file of three hard links.
const UsnSeedItem kUsnSeedItems[] = {
    {kNoNode, L"C:", true, kUsnRootRef, 0, L"C:\\"},
    {0, L"Users", true, UsnRef(30), 0, L"C:\\Users"},
    {1, L"Docs", true, UsnRef(31), 0, L"C:\\Users\\Docs"},
    {2, L"a.txt", false, UsnRef(40), 100, L"C:\\Users\\Docs\\a.txt"},
    {2, L"b.txt", false, UsnRef(41), 200, L"C:\\Users\\Docs\\b.txt"},
    {0, L"Projects", true, UsnRef(32), 0, L"C:\\Projects"},
    {5, L"app", true, UsnRef(33), 0, L"C:\\Projects\\app"},
    {6, L"main.cpp", false, UsnRef(42), 300, L"C:\\Projects\\app\\main.cpp"},
    {0, L"Temp", true, UsnRef(34), 0, L"C:\\Temp"},
    {8, L"t.log", false, UsnRef(43), 50, L"C:\\Temp\\t.log"},
    {2, L"link1.txt", false, kUsnLinksRef, 10, L"C:\\Users\\Docs\\link1.txt"},
    {6, L"link2.txt", false, kUsnLinksRef, 10, L"C:\\Projects\\app\\link2.txt"},
    {6, L"Inner", true, UsnRef(35), 0, L"C:\\Projects\\app\\Inner"},
    {8, L"link3.txt", false, kUsnLinksRef, 10, L"C:\\Temp\\link3.txt"},
};

Bytes UsnSeedRecord(uint64_t reference, uint64_t parent, const wchar_t* name, uint32_t reason, bool folder = false) {
    UsnRecordBuilder record(reference, parent, name);
    record.Reason(reason).TimeStamp(kUsnRecordTime);
    if (folder) record.Directory();
    return record.Build();
}

// The order of the records carries meaning. The last one moves Projects under Inner, which lay in
// Projects\app until an earlier record moved app to Temp. When an edit spoils that earlier record,
// the last one asks for a cycle, which the index has to turn down.
Bytes UsnSeedBatch() {
    return testing::UsnReadBuffer(
        8192, {
                  UsnSeedRecord(UsnRef(80), UsnRef(31), L"new.txt", USN_REASON_FILE_CREATE),
                  UsnSeedRecord(UsnRef(80), UsnRef(31), L"new.txt", USN_REASON_DATA_EXTEND | USN_REASON_CLOSE),
                  UsnSeedRecord(UsnRef(31), UsnRef(30), L"Docs", USN_REASON_RENAME_OLD_NAME, true),
                  UsnSeedRecord(UsnRef(31), UsnRef(30), L"Papers", USN_REASON_RENAME_NEW_NAME, true),
                  UsnSeedRecord(UsnRef(40), kUsnOutsideRef, L"a.txt", USN_REASON_RENAME_NEW_NAME),
                  UsnSeedRecord(kUsnLinksRef, UsnRef(33), L"link2.txt", USN_REASON_HARD_LINK_CHANGE),
                  UsnSeedRecord(kUsnLinksRef, UsnRef(30), L"link4.txt", USN_REASON_HARD_LINK_CHANGE),
                  UsnSeedRecord(UsnRef(33), UsnRef(34), L"app", USN_REASON_RENAME_NEW_NAME, true),
                  UsnSeedRecord(UsnRef(41), UsnRef(31), L"b.txt", USN_REASON_FILE_DELETE),
                  UsnSeedRecord(kUsnLinksRef, UsnRef(31), L"link1.txt", USN_REASON_FILE_DELETE),
                  UsnSeedRecord(UsnRef(32), UsnRef(35), L"Projects", USN_REASON_RENAME_NEW_NAME, true),
              });
}

// What the rules are checked against after every record.
std::string UsnIndexKeepsItsRules(Engine& engine) {
    // A batch of totals still open here would mean that ApplyUsnLocked returned without closing
    // it.
    if (engine.totals_batch) return "the totals batch outlived its record";
    // Nodes and details are matched by position, so unequal lengths would give some node the wrong
    // details or none.
    if (engine.overlay.nodes.size() != engine.overlay.details.size()) return "nodes and details differ in number";
    HierarchyFault fault;
    // Parents in range and no cycles; whether a parent is a folder is the records' word.
    const bool acyclic = ValidateHierarchyWith(
        engine.NodeCount(),
        [&](int32_t id) {
            // The record is a copy, so setting the flag hides the question of folders from the
            // check without changing the index.
            NodeRecord record = engine.GetNode(id);
            record.flags |= NodeFlags::Directory;
            return record;
        },
        [](int32_t) { return false; }, &fault);
    if (!acyclic) return "hierarchy fault " + std::to_string(fault.reason) + " at node " + std::to_string(fault.node);
    // Totals that are not valid make no promise. Valid ones were kept up record by record, and
    // comparing them with totals built from nothing finds an update that was missed or made twice.
    if (!engine.folder_totals.valid) return {};
    FolderTotals fresh;
    if (!engine.BuildFolderTotals(fresh, engine.NodeCount())) return "kept totals over an index that cannot have any";
    if (fresh.totals != engine.folder_totals.totals) return "kept totals differ from a fresh build";
    return {};
}

// Prepare builds the seed batch and the fake volume once. Each Round then mutates a copy of the
// batch and applies it to a new engine over that same volume, so a failure depends on the bytes of
// its own round and not on earlier ones.
class UsnBatchTarget final : public FuzzTarget {
public:
    bool Prepare(const FuzzOptions&, std::string&) override {
        seed_ = UsnSeedBatch();
        for (const UsnSeedItem& item : kUsnSeedItems) {
            test::FakeVolumeAccess::Item probe;
            probe.attributes = item.folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
            probe.size = item.size;
            probe.file_reference = item.reference;
            access_.SetItem(item.path, probe);
        }
        test::FakeVolumeAccess::Item added;
        added.size = 5;
        added.file_reference = UsnRef(80);
        access_.SetItem(L"C:\\Papers\\new.txt", added);
        added.file_reference = kUsnLinksRef;
        access_.SetItem(L"C:\\Users\\link4.txt", added);
        access_.SetFinalPath(L'C', kUsnOutsideRef, L"\\\\?\\C:\\Outside");
        return true;
    }

    std::string SeedBytes() const override { return {seed_.begin(), seed_.end()}; }

    std::string Round(std::mt19937_64& random, bool& accepted) override {
        std::string batch(seed_.begin(), seed_.end());
        // Reshaping comes before the edits here, and the loop below checks for an empty batch, in
        // which there would be no byte to pick.
        if (Below(random, 6) == 0) Reshape(batch, random);
        for (uint64_t i = 1 + Below(random, 8); i > 0 && !batch.empty(); --i) {
            // Most edits go to the headers, where the lengths, offsets and references are.
            size_t at = Below(random, batch.size());
            // Two edits in three are moved to an eight-byte step past the leading USN, and the
            // remainder keeps them inside the batch. With 1000 bytes, 500 becomes 504, and 997 is
            // rounded to 992 and wraps to 8.
            if (Below(random, 3) != 0 && batch.size() > 8) at = 8 + (at - at % 8) % (batch.size() - 8);
            MutateAt(batch, at, random);
        }
        // Records are applied from an aligned copy, as the read pass keeps its batch.
        std::vector<uint64_t> storage(batch.size() / 8 + 1, 0);
        auto* bytes = reinterpret_cast<unsigned char*>(storage.data());
        std::memcpy(bytes, batch.data(), batch.size());

        Engine engine(access_);
        MakeIndex(engine);
        Engine::VolState& volume = engine.volumes[0];
        std::lock_guard exclusive(engine.index_lock);
        accepted = true;
        size_t at = 8;
        // The length and the major version both lie in the first 8 bytes of a record, so that many
        // must remain before either is read.
        while (at + 8 <= batch.size()) {
            uint32_t length = 0;
            std::memcpy(&length, bytes + at, sizeof(length));
            // A length of zero would keep the walk on the same record for ever, and one beyond the
            // remaining bytes would hand over a record that runs past the batch.
            if (length == 0 || length > batch.size() - at) break;
            uint16_t major = 0;
            std::memcpy(&major, bytes + at + 4, sizeof(major));
            if (major == 2) {
                // Only the version and the fit within the batch have been checked by now. Short
                // records and wild name offsets reach ApplyUsnLocked as they are.
                engine.ApplyUsnLocked(volume, reinterpret_cast<const USN_RECORD_V2*>(bytes + at));
                if (std::string failure = UsnIndexKeepsItsRules(engine); !failure.empty()) return failure;
                // MakeIndex sets the id to 1, so a zero means that applying the record gave up the
                // volume's journal.
                if (volume.journal_id == 0) {
                    // The read pass stops here and the volume is rebuilt.
                    accepted = false;
                    break;
                }
            }
            at += length;
        }
        return {};
    }

private:
    // The steps build on one another: the volume exists before AddNode is given its address, the
    // nodes exist before the excluded subtree is refreshed, and the totals come last so that they
    // count the finished index.
    void MakeIndex(Engine& engine) {
        engine.volumes.emplace_back();
        Engine::VolState& volume = engine.volumes[0];
        volume.drive_letter = L'C';
        volume.volume_key = L"C:\\";
        volume.journal_id = 1;
        volume.caught_up = true;
        for (const UsnSeedItem& item : kUsnSeedItems) {
            uint8_t flags = item.folder ? NodeFlags::Directory : 0;
            if (item.parent == kNoNode) flags |= NodeFlags::Excluded;
            engine.AddNode(engine.overlay, item.parent, item.name, flags, item.reference, item.size, 0, true, &volume);
        }
        volume.root_id = 0;
        engine.excluded_paths = {L"C:\\Temp"};
        engine.RefreshExcludedSubtree(0, nullptr);
        engine.running = true;
        // A log that is never opened still collects its records.
        engine.delta_logs[L'C'] = std::make_unique<DeltaLog>();
        // Starting with valid totals is what makes the comparison in UsnIndexKeepsItsRules take
        // effect from the first record on.
        engine.folder_totals.valid = engine.BuildFolderTotals(engine.folder_totals, engine.NodeCount());
    }

    test::FakeVolumeAccess access_;
    Bytes seed_;
};

const FuzzRegistration kUsnBatches("usn", "change-journal batches applied record by record to an index in memory",
                                   [] { return std::unique_ptr<FuzzTarget>(std::make_unique<UsnBatchTarget>()); });

}  // namespace

}  // namespace quorl::index::fuzz
