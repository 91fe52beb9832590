/*
 * Builds the tables of a base index in memory, hands them to an engine and then changes the index
 * on top of them. Add fills the node tables; Install derives subtree ends, name order, postings
 * and order tables and points engine.base at the vectors, so QueryBase has to outlive the engine's
 * use of them. AddOverlayNode and RenameBaseNode come after Install and leave the base tables
 * alone, writing to the engine's overlay and overrides instead.
 */
#include "tests/index/engine/query_fixture.h"

#include <algorithm>
#include <numeric>

#include "index/engine/node_names.h"
#include "index/query/query.h"

namespace quorl::index::test {

namespace {

// Bucket starts and postings of the keys each node lists (every node once per distinct key).
void BuildPostings(const std::vector<std::vector<uint32_t>>& keys_of, std::vector<uint32_t>& starts,
                   std::vector<uint32_t>& postings) {
    // One start for each of the 65536 keys and a final end, so the postings of a key lie from
    // starts[key] up to, but not including, starts[key + 1].
    starts.assign(65537, 0);
    for (const auto& keys : keys_of) {
        for (const uint32_t key : keys) ++starts[key + 1];
    }
    // Turns counts into starts. With node 0 listing key 5 and node 1 listing 5 and 9, starts[5] is
    // 0, starts[6] to starts[9] are 2, starts[10] is 3, and the postings become 0, 1, 1.
    for (size_t i = 1; i < starts.size(); ++i) starts[i] += starts[i - 1];
    postings.assign(starts.back(), 0);
    std::vector<uint32_t> next(starts.begin(), starts.end() - 1);
    // Walking the ids upwards keeps each key's postings ascending.
    for (uint32_t id = 0; id < keys_of.size(); ++id) {
        for (const uint32_t key : keys_of[id]) postings[next[key]++] = id;
    }
}

}  // namespace

// Converts seconds since 1970 to FILETIME units of 100 ns since 1601. Zero stands for an unknown
// time and stays zero.
uint64_t FileTimeOfSeconds(uint32_t seconds) {
    return seconds == 0 ? 0 : (seconds + 11644473600ull) * 10000000ull;
}

// Call this before Install only: a later Add may move the vectors the engine already points into.
int32_t QueryBase::Add(Engine& engine, int32_t parent, std::wstring_view name, bool folder, uint64_t size,
                       uint32_t modified_seconds) {
    return engine.AddNode(tables, parent, name, folder ? NodeFlags::Directory : 0, 0, size,
                          FileTimeOfSeconds(modified_seconds), false, nullptr);
}

void QueryBase::Install(Engine& engine, bool postings, bool order_tables_too, uint32_t format_version) {
    const auto count = static_cast<uint32_t>(tables.nodes.size());
    // Pre-order ends: every node's subtree runs to one past its last descendant.
    for (uint32_t id = 0; id < count; ++id) {
        tables.nodes[id].subtree_end = std::max(tables.nodes[id].subtree_end, id + 1);
        // Each node raises the end of all its ancestors. In a tree C: 0, work 5, docs 6, b.txt 8,
        // c.txt 9, node 8 lifts docs, work and C: to 9, then node 9 lifts only work and C: to 10.
        // The ranges are exact only if nodes were added in pre-order.
        for (int32_t up = tables.nodes[id].parent; up >= 0; up = tables.nodes[static_cast<size_t>(up)].parent) {
            NodeRecord& ancestor = tables.nodes[static_cast<size_t>(up)];
            ancestor.subtree_end = std::max(ancestor.subtree_end, id + 1);
        }
    }
    const auto nameOf = [&](uint32_t id) {
        return PoolName(tables.names.data(), tables.names.size(), tables.nodes[id]);
    };

    name_order.resize(count);
    std::iota(name_order.begin(), name_order.end(), 0u);
    // Children of one parent lie together, ordered by folded name. The id settles equal names, so
    // the result does not depend on std::sort being unstable.
    std::sort(name_order.begin(), name_order.end(), [&](uint32_t a, uint32_t b) {
        if (tables.nodes[a].parent != tables.nodes[b].parent) return tables.nodes[a].parent < tables.nodes[b].parent;
        const std::wstring fa = FoldCase(nameOf(a));
        const std::wstring fb = FoldCase(nameOf(b));
        if (fa != fb) return fa < fb;
        return a < b;
    });

    if (postings) {
        std::vector<std::vector<uint32_t>> units(count);
        std::vector<std::vector<uint32_t>> pairs(count);
        for (uint32_t id = 0; id < count; ++id) {
            const std::wstring folded = FoldCase(nameOf(id));
            for (size_t i = 0; i < folded.size(); ++i) {
                units[id].push_back(static_cast<uint16_t>(folded[i]));
                if (i + 1 < folded.size()) {
                    // Taking the pair modulo 65536 lets different pairs share a key, so a posting
                    // shows only that a name may contain the pair.
                    pairs[id].push_back((static_cast<uint32_t>(static_cast<uint16_t>(folded[i])) * 131 +
                                         static_cast<uint16_t>(folded[i + 1])) %
                                        65536);
                }
            }
            // A name such as alphabet has the letter a twice but may be listed only once under it.
            for (auto* keys : {&units[id], &pairs[id]}) {
                std::sort(keys->begin(), keys->end());
                keys->erase(std::unique(keys->begin(), keys->end()), keys->end());
            }
        }
        BuildPostings(units, char_starts, char_postings);
        BuildPostings(pairs, pair_starts, pair_postings);
    }

    // These pointers have to be set before the order tables are sorted below, since KeyOrderBefore
    // reads the nodes through the engine.
    engine.base.nodes = tables.nodes.data();
    engine.base.details = tables.details.data();
    engine.base.names = tables.names.data();
    engine.base.name_units = tables.names.size();
    engine.base.node_count = static_cast<int32_t>(count);
    engine.base.format_version = format_version;
    engine.base.name_order = name_order.data();
    engine.base.char_starts = postings ? char_starts.data() : nullptr;
    engine.base.char_postings = postings ? char_postings.data() : nullptr;
    engine.base.char_table_usable = postings;
    engine.base.pair_starts = postings ? pair_starts.data() : nullptr;
    engine.base.pair_postings = postings ? pair_postings.data() : nullptr;

    if (order_tables_too) {
        // The tables list the base in each key's ascending order, as the engine's comparator has it
        // while the base has no overlay and no overrides.
        for (uint32_t key = 1; key <= 3; ++key) {
            auto& table = order_tables[key - 1];
            table.resize(count);
            std::iota(table.begin(), table.end(), 0u);
            std::sort(table.begin(), table.end(), [&](uint32_t a, uint32_t b) {
                return engine.KeyOrderBefore(static_cast<int32_t>(a), static_cast<int32_t>(b), key, false);
            });
            engine.base.order_tables[key - 1] = table.data();
        }
    }
}

int32_t AddOverlayNode(Engine& engine, int32_t parent, std::wstring_view name, bool folder, uint64_t size) {
    // The node goes to the engine's overlay, with an id after those of the base. Announcing the
    // change keeps cached matches from being reused.
    const int32_t id = engine.AddNode(engine.overlay, parent, name, folder ? NodeFlags::Directory : 0, 0, size, 0,
                                      true, nullptr);
    engine.MarkIndexChanged();
    return id;
}

void RenameBaseNode(Engine& engine, int32_t id, std::wstring_view name) {
    NodeOverride& change = engine.overrides[id];
    // The offset is the pool's size before the name is appended, so it has to be read ahead of the
    // insert. Existing postings still list the node under its old name.
    change.name_offset = static_cast<uint32_t>(engine.overlay.names.size());
    change.name_length = static_cast<uint16_t>(name.size());
    change.has_name = true;
    engine.overlay.names.insert(engine.overlay.names.end(), name.begin(), name.end());
    engine.AddChildIndex(engine.GetNode(id).parent, name, id);
    engine.MarkIndexChanged();
}

std::vector<std::wstring> HitPaths(const QueryResult& result) {
    std::vector<std::wstring> paths;
    for (const FileNameHit& hit : result.hits) paths.push_back(hit.path);
    return paths;
}

}  // namespace quorl::index::test
