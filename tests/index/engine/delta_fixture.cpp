/*
 * Builds a small index on disk for the delta log tests and reads the result of a replay back in
 * comparable form. Constructing a DeltaFolder redirects the index folder and writes two snapshots
 * with the same nodes, one with volume records and one without. A test then installs one of them
 * into an engine, writes logs to the paths from LogOf, replays them under the lock and compares
 * nodes. LogOf depends on the redirected folder, so its paths are good only while the DeltaFolder
 * lives.
 */
#include "tests/index/engine/delta_fixture.h"

#include <cstdio>
#include <mutex>

#include "index/engine/index_directory.h"
#include "index/engine/volume_wal_path.h"

namespace quorl::index::test_delta {

namespace {

// The ids in Base rest on the order of the calls below: the sixth one, "D:", gets id 5, which is
// Base::DRoot. A node added in between shifts the later ids.
void WriteBase(const std::wstring& path, bool with_volumes) {
    Engine engine;
    NodeTables tables;
    const uint8_t dir = NodeFlags::Directory;
    const auto add = [&](int32_t parent, const wchar_t* name, uint8_t flags, uint64_t size) {
        return engine.AddNode(tables, parent, name, flags, 0, size, 0, false, nullptr);
    };
    add(kNoNode, L"C:", dir | NodeFlags::Excluded, 0);
    add(Base::CRoot, L"Work", dir, 0);
    add(Base::Work, L"docs", dir, 0);
    add(Base::Docs, L"a.txt", 0, 100);
    add(Base::Work, L"b.txt", 0, 200);
    add(kNoNode, L"D:", dir | NodeFlags::Excluded, 0);
    add(Base::DRoot, L"pics", dir, 0);
    add(Base::Pics, L"p.jpg", 0, 300);
    std::vector<Engine::VolState> volumes;
    if (with_volumes) {
        volumes.resize(2);
        volumes[0].drive_letter = L'C';
        volumes[0].volume_key = kKeyC;
        // Together with first_id this covers ids 0 to 4; D: has 3 nodes from id 5, which makes the
        // 8 of Base::Count.
        volumes[0].node_count = 5;
        volumes[0].journal_id = 11;
        volumes[0].next_usn = 1000;
        volumes[0].root_id = Base::CRoot;
        volumes[0].first_id = Base::CRoot;
        volumes[1].drive_letter = L'D';
        volumes[1].volume_key = kKeyD;
        volumes[1].node_count = 3;
        volumes[1].journal_id = 22;
        volumes[1].next_usn = 2000;
        volumes[1].root_id = Base::DRoot;
        volumes[1].first_id = Base::DRoot;
    }
    Engine::WriteSnapshot(path, tables, volumes, kBuilt);
}

}  // namespace

DeltaFolder::DeltaFolder()
    : with_volumes_(dir_.Child(L"base-volumes.bin")), without_volumes_(dir_.Child(L"base-plain.bin")) {
    SetIndexDirectoryOverride(dir_.Path());
    WriteBase(with_volumes_, true);
    WriteBase(without_volumes_, false);
}

// Runs before dir_ is destroyed, so the override does not outlast the folder object.
DeltaFolder::~DeltaFolder() { SetIndexDirectoryOverride(std::wstring()); }

void DeltaFolder::Install(Engine& engine, bool with_volumes) const {
    std::unique_ptr<MappedIndex> mapped;
    Engine::MapSnapshot((with_volumes ? with_volumes_ : without_volumes_) + L".tmp", mapped);
    // Mapping needs no lock; just the swap of the engine's base does.
    std::lock_guard exclusive(engine.index_lock);
    engine.InstallBase(std::move(mapped));
}

std::wstring DeltaFolder::LogOf(const std::wstring& volume_key) const { return VolumeWalPath(volume_key); }

bool ReplayLocked(Engine& engine) {
    std::lock_guard exclusive(engine.index_lock);
    return engine.ReplayDeltasLocked();
}

NodeView ViewOf(const Engine& engine, int32_t id) {
    const NodeRecord record = engine.GetNode(id);
    const NodeDetails details = engine.GetNodeDetails(id);
    return {record.parent, record.flags, std::wstring(engine.GetNodeName(id)), details.modified, details.size,
            engine.IsNodeDeleted(id)};
}

std::vector<NodeView> AllNodes(const Engine& engine) {
    std::vector<NodeView> nodes;
    // Deleted nodes are kept with their flag set, so a position in the result equals the node id.
    for (int32_t id = 0; id < engine.NodeCount(); ++id) nodes.push_back(ViewOf(engine, id));
    return nodes;
}

std::string HexOf(const std::vector<uint8_t>& bytes) {
    std::string text;
    // Room for a space, two digits and the terminator. The first byte has no space: 02 and E8 give
    // "02 E8".
    char unit[4];
    for (const uint8_t byte : bytes) {
        std::snprintf(unit, sizeof(unit), text.empty() ? "%02X" : " %02X", byte);
        text += unit;
    }
    return text;
}

}  // namespace quorl::index::test_delta
