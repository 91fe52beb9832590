// The snapshot file's input: a written snapshot, mutated, then mapped. On Windows (and Wine) the
// bytes go through a file and MapSnapshot, whose failure must carry ERROR_INVALID_DATA; natively
// they go through the same checks over memory (the seed then comes from --seed-file, written by
// the Windows program's --save-seed).

#include <cstring>
#include <string>
#include <vector>

#include "index/engine/hierarchy_check.h"
#include "index/engine/snapshot_checks.h"
#include "index/engine/snapshot_format.h"
#include "tests/index/engine/fuzz/fuzz_harness.h"
#include "tests/index/engine/fuzz/fuzz_mutate.h"
#include "tests/index/engine/fuzz/fuzz_seed_file.h"

#ifdef _WIN32
#include <windows.h>

#include "index/engine/engine.h"
#include "tests/index/engine/snapshot_fixture.h"
#include "tests/support/temp_dir.h"
#endif

namespace quorl::index::fuzz {

namespace {

// Allocations that do not depend on the file: the mapped record, the path, the failure's event.
constexpr size_t kFixedAllocationBytes = 1 << 16;

// The path of a round: Prepare keeps one good snapshot in good_ and its header in header_, Round
// spoils a copy of it, and Map runs the checks on the copy. Map returns an empty text both for a
// proper refusal and for an accepted file whose tables could all be read; only accepted tells the
// two apart. Any other text is a failure.
class SnapshotTarget final : public FuzzTarget {
public:
    bool Prepare(const FuzzOptions& options, std::string& error) override {
        if (!options.seed_file.empty()) {
            if (!ReadSeedFile(options.seed_file, good_, error)) return false;
        } else {
#ifdef _WIN32
            test_snapshot::SampleIndex sample;
            test_snapshot::BuildSample(sample);
            const std::wstring path = dir_.Child(L"good");
            // The sample is read back under the .tmp name, not the path passed in, so this depends
            // on WriteSnapshot leaving its bytes there.
            if (!Engine::WriteSnapshot(path, sample.tables, sample.volumes, 99) ||
                !quorl::test::ReadBytes(path + L".tmp", good_)) {
                error = "the sample could not be written";
                return false;
            }
#else
            error = "give --seed-file (index_engine_fuzz.exe snapshot --save-seed PATH writes one)";
            return false;
#endif
        }
        // Round picks places inside the first kSnapshotHeaderSize bytes and the header is copied
        // out just below, so a shorter seed stops here.
        if (good_.size() < kSnapshotHeaderSize) {
            error = "the seed is shorter than a header";
            return false;
        }
        // Round aims by the offsets of the good seed. Taken from the mutated copy, they could
        // already be spoiled by an earlier edit of the same round and point anywhere.
        std::memcpy(&header_, good_.data(), sizeof header_);
        return true;
    }

    std::string SeedBytes() const override { return good_; }

    std::string Round(std::mt19937_64& random, bool& accepted) override {
        std::string bytes = good_;
        for (uint64_t edits = 1 + Below(random, 4); edits > 0; --edits) {
            // Most edits hit the header and the tables it points to, where the checks live.
            uint64_t at = 0;
            switch (Below(random, 5)) {
                case 0: at = Below(random, kSnapshotHeaderSize); break;
                // Rounding to a multiple of 8 puts the edit at the start of an eight-byte slot: a
                // draw of 3 gives byte 24.
                case 1: at = Below(random, kSnapshotHeaderSize / 8) * 8; break;  // a whole field
                case 2: at = header_.nodes_offset + Below(random, header_.names_offset - header_.nodes_offset); break;
                case 3: at = header_.volumes_offset + Below(random, bytes.size() - header_.volumes_offset); break;
                default: at = Below(random, bytes.size()); break;
            }
            MutateAt(bytes, at, random);
        }
        // Reshaping comes last because the places above are worked out from the seed's layout,
        // which may no longer hold afterwards.
        if (Below(random, 16) == 0) Reshape(bytes, random);
        return Map(bytes, accepted);
    }

private:
#ifdef _WIN32
    std::string Map(const std::string& bytes, bool& accepted) {
        const std::wstring path = dir_.Child(L"mutated");
        if (!quorl::test::WriteBytes(path, bytes)) return "the mutated file could not be written";
        std::unique_ptr<MappedIndex> owner;
        size_t largest = 0;
        {
            // The inner scope keeps the watch to MapSnapshot alone; the engine and the strings
            // built later must not count against the limit.
            AllocationWatch watch;
            // Clearing the last error makes a refusal that sets none show as error 0. Otherwise an
            // ERROR_INVALID_DATA left by an earlier round could pass for this one's.
            SetLastError(0);
            accepted = Engine::MapSnapshot(path, owner);
            largest = watch.Largest();
        }
        // A count in the file that sizes an allocation before it is checked shows up here. A file
        // of 10000 bytes allows one allocation of up to 75536.
        if (largest > bytes.size() + kFixedAllocationBytes) {
            return "an allocation of " + std::to_string(largest) + " bytes";
        }
        if (!accepted) {
            const DWORD error = GetLastError();
            if (error != ERROR_INVALID_DATA) return "refused with error " + std::to_string(error);
            return {};
        }
        // Every view of a mapped file is read to its end: a check that let a table run past the
        // mapping shows as an access violation here.
        Engine engine;
        // The local engine owns the base from here on, so the views read below stay valid until
        // this call returns.
        engine.InstallBase(std::move(owner));
        const MappedIndex& base = engine.base;
        // The sum has no meaning and may wrap; it only makes each read count for something.
        uint64_t sum = 0;
        for (int32_t id = 0; id < engine.NodeCount(); ++id) {
            for (const wchar_t unit : engine.GetNodeName(id)) sum += unit;
            sum += engine.GetNodeDetails(id).size;
            sum += base.name_order[id];
            for (const uint32_t* table : base.order_tables) {
                if (table != nullptr) sum += table[id];
            }
            // Windows takes paths of at most 32767 units, so a longer one means that the parents
            // or names let through cannot be real.
            if (BuildNodePath(id, engine.NodeCount(), engine).size() > 32767) return "a path longer than a path can be";
        }
        std::string failure = ReadPostings(base.char_starts, base.pair_starts, base.node_count, sum);
        if (!failure.empty()) return failure;
        for (const Engine::VolState& volume : engine.volumes) {
            for (uint32_t i = 0; i < volume.frn_sorted_count; ++i) sum += volume.frn_sorted[i].file_reference;
        }
        sink_ = sink_ + sum;
        return {};
    }

    quorl::test::TempDir dir_;
#else
    // There is no error code to compare here, so a refusal is a pass as long as the allocation
    // limit held.
    std::string Map(const std::string& bytes, bool& accepted) {
        // An exact buffer, so that the sanitizer sees any read past the bytes; operator new gives the
        // 16-byte alignment a mapped view has.
        std::vector<uint8_t> view(bytes.begin(), bytes.end());
        SnapshotViews views;
        size_t largest = 0;
        {
            AllocationWatch watch;
            // The order matters: ValidateSnapshotTables fills the views that the next two checks
            // read, and && keeps them from running on views that were refused.
            accepted = ValidateSnapshotTables(view.data(), view.size(), views) &&
                       ValidateHierarchy(views.node_count, views.nodes, nullptr) &&
                       SnapshotOrderTablesValid(views.name_order, views.order_tables,
                                                static_cast<uint32_t>(views.node_count));
            largest = watch.Largest();
        }
        if (largest > bytes.size() + kFixedAllocationBytes) {
            return "an allocation of " + std::to_string(largest) + " bytes";
        }
        if (!accepted) return {};
        uint64_t sum = 0;
        const auto n = static_cast<uint32_t>(views.node_count);
        for (uint32_t id = 0; id < n; ++id) {
            const NodeRecord& node = views.nodes[id];
            for (uint32_t i = 0; i < node.name_length; ++i) {
                sum += static_cast<uint16_t>(views.names[node.name_offset + i]);
            }
            sum += views.details[id].size;
            sum += views.name_order[id];
            for (const uint32_t* table : views.order_tables) {
                if (table != nullptr) sum += table[id];
            }
            // This repeats what the hierarchy check should have ensured, so a failure points at
            // that check. Deleted nodes and nodes without a parent are left out, since their
            // parent field need not name a node.
            if ((node.flags & NodeFlags::Deleted) == 0 && node.parent != kNoNode &&
                (node.parent < 0 || static_cast<uint32_t>(node.parent) >= n)) {
                return "a parent outside the table was let through";
            }
        }
        std::string failure = ReadPostings(views.char_starts, views.pair_starts, n, sum);
        if (!failure.empty()) return failure;
        for (uint32_t i = 0; i < views.volume_count; ++i) {
            sum += views.volumes[i].node_count + views.volumes[i].volume_key[63];
        }
        for (uint64_t i = 0; i < views.frn_count; ++i) sum += views.frn_entries[i].file_reference;
        sink_ = sink_ + sum;
        return {};
    }
#endif

    // A table is kPostingBuckets + 1 start positions followed directly by the postings, and the
    // last start is the number of postings. With 4 buckets and starts 0, 2, 2, 5, 7, the postings
    // begin at index 5 and there are 7 of them. A null table is skipped, and each posting must be
    // a node id below node_count.
    static std::string ReadPostings(const uint32_t* char_starts, const uint32_t* pair_starts, int32_t node_count,
                                    uint64_t& sum) {
        for (const uint32_t* starts : {char_starts, pair_starts}) {
            if (starts == nullptr) continue;
            const uint32_t* postings = starts + kPostingBuckets + 1;
            for (uint32_t i = 0; i < starts[kPostingBuckets]; ++i) {
                if (postings[i] >= static_cast<uint32_t>(node_count)) return "a posting past the nodes was let through";
                sum += postings[i];
            }
        }
        return {};
    }

    std::string good_;
    SnapshotHeader header_{};
    // Keeps the reads of mapped views from being optimised away.
    volatile uint64_t sink_ = 0;
};

// The registration runs during static initialisation; the lambda makes a new target only when it
// is called.
const FuzzRegistration kSnapshot("snapshot", "a written snapshot file, mapped and validated",
                                 [] { return std::unique_ptr<FuzzTarget>(std::make_unique<SnapshotTarget>()); });

}  // namespace

}  // namespace quorl::index::fuzz
