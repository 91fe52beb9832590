// A full rebuild keeps the files of removable volumes that are unplugged now: their nodes are
// copied from the live index into the new one, their Excluded flags evaluated against the
// configuration in force.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "app/index_clients/index_volumes.h"
#include "index/engine/engine.h"

namespace quorl::index {

namespace {

constexpr size_t kMaxCopiedNameUnits = 0xFFFF;

bool ListHasKey(const std::vector<VolumeInfo>& wanted, const std::wstring& key) {
    const std::wstring normalized = NormalizeComparePath(key);
    return std::any_of(wanted.begin(), wanted.end(),
                       [&](const VolumeInfo& volume) { return NormalizeComparePath(volume.key) == normalized; });
}

}  // namespace

void Engine::CarryOverVolumes(const std::vector<VolumeInfo>& wanted, const IndexConfig& config) {
    const int32_t n = NodeCount();
    std::vector<int32_t> remap(static_cast<size_t>(n), kNoNode);
    std::vector<int32_t> waiting;
    for (const VolState& volume : volumes) {
        if (volume.kind != static_cast<uint32_t>(kVolumeRemovable) || config.IsVolumeExcluded(volume.volume_key) ||
            ListHasKey(wanted, volume.volume_key) || volume.root_id < 0 || volume.root_id >= n) {
            continue;
        }
        std::fill(remap.begin(), remap.end(), kNoNode);
        waiting.clear();
        VolState copy = volume;
        // The sorted references point into the base being replaced.
        copy.frn_sorted = nullptr;
        copy.frn_sorted_count = 0;
        copy.frn_appended.clear();
        copy.frn_unsorted.clear();
        const int32_t root = volume.root_id;
        uint64_t copied = 0;

        // Copies node j when its parent is copied (or it has none); false when it has to wait.
        const auto copy_node = [&](int32_t j) {
            const NodeRecord record = GetNode(j);
            int32_t parent = kNoNode;
            if (record.parent != kNoNode) {
                if (record.parent < 0 || record.parent >= n || remap[static_cast<size_t>(record.parent)] < 0) {
                    return false;
                }
                parent = remap[static_cast<size_t>(record.parent)];
            }
            std::wstring_view name = GetNodeName(j);
            if (name.size() > kMaxCopiedNameUnits) name = name.substr(0, kMaxCopiedNameUnits);

            bool excluded = false;
            if (j == root) {
                excluded = true;
            } else if (parent >= 0 &&
                       (build_tables.nodes[static_cast<size_t>(parent)].flags & NodeFlags::Excluded) != 0 &&
                       record.parent != root) {
                excluded = true;
            } else {
                excluded =
                    IsSkippedName(record.parent == root, name) || IsUnderExcludedPath(BuildNodePath(j, n, *this));
            }
            NodeRecord out{};
            out.parent = parent;
            out.name_offset = static_cast<uint32_t>(build_tables.names.size());
            out.name_length = static_cast<uint16_t>(name.size());
            out.flags =
                static_cast<uint8_t>((record.flags & ~NodeFlags::Excluded) | (excluded ? NodeFlags::Excluded : 0));
            out.reserved = 0;
            out.subtree_end = 0;
            build_tables.names.insert(build_tables.names.end(), name.begin(), name.end());
            build_tables.nodes.push_back(out);
            build_tables.details.push_back(GetNodeDetails(j));
            remap[static_cast<size_t>(j)] = build_tables.Count() - 1;
            ++copied;
            return true;
        };

        for (int32_t j = 0; j < n; ++j) {
            if (IsNodeDeleted(j) || !IsInSubtree(j, root)) continue;
            if (!copy_node(j)) waiting.push_back(j);
        }
        // A node moved below a folder made after it has a lower id than that folder, so it comes
        // before its parent: it is copied once the parent is, so that no file of the volume is
        // lost. What still waits after a round that copied nothing has no live parent.
        for (bool progress = !waiting.empty(); progress;) {
            progress = false;
            size_t still = 0;
            for (const int32_t j : waiting) {
                if (copy_node(j)) {
                    progress = true;
                } else {
                    waiting[still++] = j;
                }
            }
            waiting.resize(still);
            progress = progress && !waiting.empty();
        }

        const int32_t new_root = remap[static_cast<size_t>(root)];
        if (new_root < 0) continue;
        copy.root_id = new_root;
        // A node is copied only after its parent, so the volume's nodes follow its root in one run.
        copy.first_id = new_root;
        copy.node_count = copied;
        const auto keep = [&](uint64_t file_reference, int32_t node) {
            if (node < 0 || node >= n || remap[static_cast<size_t>(node)] < 0) return;
            copy.frn_unsorted.push_back({file_reference, remap[static_cast<size_t>(node)]});
        };
        for (uint32_t i = 0; i < volume.frn_sorted_count; ++i)
            keep(volume.frn_sorted[i].file_reference, volume.frn_sorted[i].node);
        for (const FrnPair& pair : volume.frn_appended) keep(pair.file_reference, pair.node);
        for (const FrnPair& pair : volume.frn_unsorted) keep(pair.file_reference, pair.node);
        build_volumes.push_back(std::move(copy));
    }
}

}  // namespace quorl::index
