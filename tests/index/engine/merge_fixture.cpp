/*
 * Builds the small index that merge tests start from, lays changes over it and reads an engine
 * back as lists that can be compared. An IndexFolder has to exist first, because it redirects the
 * index directory for the whole process. PublishBase then writes the tables of BuildBase to a
 * snapshot and publishes that, and ApplyChanges edits the engine's overlay, overrides and deleted
 * ids directly. Both take index_lock themselves, whereas AddLiveNode and DeleteNode rely on the
 * caller for it. EventCapture works apart from these and reads back what the runtime log wrote.
 */
#include "tests/index/engine/merge_fixture.h"

#include <windows.h>

#include <algorithm>
#include <mutex>

#include "core/runtime_log.h"
#include "index/engine/index_directory.h"
#include "index/engine/shard_store.h"
#include "tests/support/text.h"

namespace quorl::index::test_merge {

IndexFolder::IndexFolder(bool machine_scope) {
    SetIndexDirectoryOverride(dir_.Path());
    SetMachineScope(machine_scope);
}

// Runs before dir_ is destroyed, so the process stops using the folder while it still exists.
IndexFolder::~IndexFolder() {
    SetMachineScope(false);
    SetIndexDirectoryOverride(std::wstring());
}

std::vector<std::wstring> IndexFolder::Names() const {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((dir_.Path() + L"\\*").c_str(), &data);
    // A failed search gives an empty list, just as a folder without entries does.
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L".." && !name.ends_with(L".pinyin-v2")) names.push_back(name);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
}

// Ids follow the order of the add calls, so that order must match the Base constants, and each
// folder's content must come right after it for the subtree ranges to hold. The local engine
// serves only for its AddNode.
void BuildBase(NodeTables& tables, std::vector<Engine::VolState>& volumes) {
    Engine engine;
    tables = NodeTables{};
    const uint8_t dir = NodeFlags::Directory;
    const auto add = [&](int32_t parent, const wchar_t* name, uint8_t flags, uint64_t size) {
        // Modified times of 1000 s + size, so that details show where they went.
        const uint64_t filetime = (11644473600ull + 1000 + size) * 10000000ull;
        // The large constant is the seconds from 1601 to 1970, and the factor turns seconds into
        // 100 ns FILETIME units: a.txt with size 100 gets Unix second 1100.
        return engine.AddNode(tables, parent, name, flags, 0, size, filetime, false, nullptr);
    };
    add(kNoNode, L"C:", dir | NodeFlags::Excluded, 0);
    add(Base::Root, L"docs", dir, 0);
    add(Base::Docs, L"a.txt", 0, 100);
    add(Base::Docs, L"b.txt", 0, 200);
    add(Base::Root, L"old", dir, 0);
    add(Base::Old, L"keep.txt", 0, 300);
    add(Base::Root, L"pics", dir, 0);
    add(Base::Pics, L"p.jpg", 0, 400);
    // Pre-order ends, as a merged base has them.
    for (int32_t id = tables.Count() - 1; id >= 0; --id) {
        NodeRecord& node = tables.nodes[static_cast<size_t>(id)];
        // Ids run downwards, so a node's end is final before it is passed to its parent. The end
        // is one past the last descendant: keep.txt (5) ends at 6 and raises old (4) to 6, while
        // docs (1) ends at 4 and the root at 8.
        node.subtree_end = std::max<uint32_t>(node.subtree_end, static_cast<uint32_t>(id + 1));
        if (node.parent >= 0) {
            NodeRecord& parent = tables.nodes[static_cast<size_t>(node.parent)];
            parent.subtree_end = std::max(parent.subtree_end, node.subtree_end);
        }
    }
    volumes.assign(1, Engine::VolState{});
    Engine::VolState& c = volumes[0];
    c.drive_letter = L'C';
    c.volume_key = kKeyC;
    c.node_count = Base::Count;
    c.journal_id = 11;
    c.next_usn = 1000;
    c.root_id = Base::Root;
    c.first_id = Base::Root;
    // AddNode was given no file references above, so the volume gets its id pairs here.
    for (int32_t id = 0; id < Base::Count; ++id) c.frn_unsorted.push_back({0x1000ull + id, id});
}

bool PublishBase(Engine& engine, uint64_t built) {
    NodeTables tables;
    std::vector<Engine::VolState> volumes;
    BuildBase(tables, volumes);
    const std::wstring path = CurrentSnapshotPath();
    // The file is written before index_lock is taken; only the publish needs it. An empty path or
    // a failed write returns false and leaves the engine untouched.
    if (path.empty() || !Engine::WriteSnapshot(path, tables, volumes, built)) return false;
    std::lock_guard exclusive(engine.index_lock);
    return engine.PublishSnapshot(path);
}

int32_t AddLiveNode(Engine& engine, int32_t parent, const std::wstring& name, bool folder, uint64_t file_reference) {
    // The node goes to the first volume whatever its parent, or to none if the engine has no
    // volumes.
    Engine::VolState* volume = engine.volumes.empty() ? nullptr : &engine.volumes[0];
    const int32_t id = engine.AddNode(engine.overlay, parent, name, folder ? NodeFlags::Directory : 0, file_reference,
                                      0, 0, true, volume);
    engine.structural_changes += 1;
    engine.MarkIndexChanged();
    return id;
}

// Removes this one node only; a caller deleting a folder deletes its content itself. The child
// entry is found by parent and name, and deleted_count is kept equal to the size of the set.
void DeleteNode(Engine& engine, int32_t id) {
    engine.RemoveChildIndex(engine.GetNode(id).parent, engine.GetNodeName(id), id);
    engine.deleted_ids.insert(id);
    engine.deleted_count = engine.deleted_ids.size();
    engine.structural_changes += 1;
    engine.MarkIndexChanged();
}

void ApplyChanges(Engine& engine) {
    std::lock_guard exclusive(engine.index_lock);
    const int32_t added = AddLiveNode(engine, Base::Docs, L"new", true, 0x2000);
    AddLiveNode(engine, added, L"n.txt", false, 0x2001);

    const std::wstring renamed = L"B2.txt";
    NodeOverride& rename = engine.overrides[Base::BTxt];
    // The new name starts where the name pool ends now, so the offset has to be read before the
    // characters are appended.
    rename.name_offset = static_cast<uint32_t>(engine.overlay.names.size());
    rename.name_length = static_cast<uint16_t>(renamed.size());
    rename.has_name = true;
    engine.overlay.names.insert(engine.overlay.names.end(), renamed.begin(), renamed.end());
    engine.AddChildIndex(Base::Docs, renamed, Base::BTxt);
    engine.structural_changes += 1;

    NodeOverride& move = engine.overrides[Base::PJpg];
    move.parent = Base::Docs;
    move.flags = 0;
    move.has_parent = true;
    move.has_details = true;
    move.details = {5000, 4444};
    engine.AddChildIndex(Base::Docs, L"p.jpg", Base::PJpg);
    // p.jpg keeps id 7 but now lies in docs, whose range ends at 4, so the base's subtree ranges
    // no longer describe the tree.
    engine.preorder_valid = false;
    engine.structural_changes += 1;

    // The file goes before its folder, as DeleteNode does not descend.
    DeleteNode(engine, Base::KeepTxt);
    DeleteNode(engine, Base::Old);
    engine.last_change_tick = engine.volume_access.GetTickCount64();
    engine.MarkIndexChanged();
}

std::vector<LiveNode> LiveNodes(const Engine& engine) {
    std::vector<LiveNode> nodes;
    for (int32_t id = 0; id < engine.NodeCount(); ++id) {
        if (engine.IsNodeDeleted(id)) continue;
        const NodeDetails details = engine.GetNodeDetails(id);
        nodes.push_back({engine.NodePath(id), engine.GetNode(id).flags, details.modified, details.size});
    }
    // Ids may differ between two engines with equal content, so the path decides the order. After
    // ApplyChanges the list has 8 entries: 8 base nodes, 2 added, 2 deleted.
    std::sort(nodes.begin(), nodes.end(), [](const LiveNode& a, const LiveNode& b) { return a.path < b.path; });
    return nodes;
}

void PrintTo(const LiveNode& node, std::ostream* out) {
    *out << quorl::test::Narrow(node.path) << " flags " << static_cast<unsigned>(node.flags) << " modified "
         << node.modified << " size " << node.size;
}

std::vector<NodeView> AllNodes(const Engine& engine) {
    std::vector<NodeView> nodes;
    for (int32_t id = 0; id < engine.NodeCount(); ++id) {
        // Deleted nodes are kept, so a position in the result equals the node id. The name is
        // copied into a string of its own.
        nodes.push_back({engine.GetNode(id).parent, engine.GetNode(id).flags, std::wstring(engine.GetNodeName(id)),
                         engine.GetNodeDetails(id), engine.IsNodeDeleted(id)});
    }
    return nodes;
}

void PrintTo(const NodeView& node, std::ostream* out) {
    *out << "parent " << node.parent << " flags " << static_cast<unsigned>(node.flags) << " name "
         << quorl::test::Narrow(node.name) << " modified " << node.details.modified << " size " << node.details.size
         << (node.deleted ? " deleted" : "");
}

EventCapture::EventCapture() { started_ = diag::StartRuntimeLog(dir_.Path(), "mergetest"); }

// The log stops before dir_, which holds its files, is destroyed.
EventCapture::~EventCapture() { diag::RuntimeLog::Instance().Stop(); }

namespace {

std::wstring EventFileIn(const std::wstring& folder) {
    return folder + L"\\Diagnostics\\Runtime\\" + diag::RuntimeEventFileName("mergetest", GetCurrentProcessId());
}

}  // namespace

std::vector<quorl::test::EventLine> EventCapture::Named(const std::string& name) const {
    // Flushed first, so that events recorded just before the call can be read from the file.
    diag::FlushRuntimeLog(10000);
    std::vector<quorl::test::EventLine> found;
    for (quorl::test::EventLine& line : quorl::test::ReadEventLines(EventFileIn(dir_.Path()))) {
        if (line.event == name) found.push_back(std::move(line));
    }
    return found;
}

std::vector<quorl::test::EventLine> EventCapture::LatestFailures(const std::string& name) const {
    diag::FlushRuntimeLog(10000);
    const std::wstring file = dir_.Path() + L"\\Diagnostics\\Runtime\\" +
                              diag::CriticalFileNameFor(diag::RuntimeEventFileName("mergetest", GetCurrentProcessId()));
    std::vector<quorl::test::EventLine> found;
    for (quorl::test::EventLine& line : quorl::test::ReadEventLines(file)) {
        if (line.event != name) continue;
        // Each entry's first line comes before its last one, which replaces it.
        if (line.evidence == "last" && !found.empty()) {
            // A first line followed by a last line thus gives one entry, and a failure with just a
            // first line keeps that one. A last line with nothing before it is added as it is.
            found.back() = std::move(line);
        } else {
            found.push_back(std::move(line));
        }
    }
    return found;
}

}  // namespace quorl::index::test_merge
