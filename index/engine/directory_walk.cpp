#include <windows.h>

#include <string>
#include <vector>

#include "fs/dir_entry.h"
#include "fs/path_forms.h"
#include "index/engine/engine.h"

namespace quorl::index {

namespace {

// The walk lists its starting folder and the folders up to this many levels below it.
constexpr int32_t kMaxWalkDepth = 18;
// Past this many nodes the walk stops: ids are int32 and the merge needs room above them.
constexpr uint64_t kMaxWalkNodes = 0x7FFFFFBE;

// One kept child of a listed folder.
struct WalkEntry {
    std::wstring name;
    bool directory = false;
    bool descend = false;  // a folder that is not a reparse point
    uint64_t size = 0;
    uint64_t last_write = 0;  // FILETIME units
    int32_t id = kNoNode;
};

}  // namespace

void Engine::WalkDirectory(int32_t parent, const std::wstring& folder, int32_t depth) {
    WalkFolderInto(build_tables, false, parent, folder, depth);
}

void Engine::WalkFolderInto(NodeTables& tables, bool live, int32_t parent, const std::wstring& folder,
                            int32_t depth) {
    if (!running.load() || depth > kMaxWalkDepth) return;
    std::vector<fs::DirEntry> listing;
    if (!volume_access.ListDirectory(folder, listing)) return;

    std::wstring base_path = folder;
    if ((base_path.empty() || base_path.back() != L'\\') && !fs::IsVirtualPath(base_path)) base_path.push_back(L'\\');

    std::vector<WalkEntry> kept;
    kept.reserve(listing.size());
    for (const fs::DirEntry& entry : listing) {
        if (!running.load()) return;
        if (IsLeftOutOfWalk(entry.name, base_path + entry.name)) continue;
        WalkEntry& child = kept.emplace_back();
        child.name = entry.name;
        child.directory = (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // A junction or a link to a folder is indexed as the folder it looks like, but not
        // entered: its target is indexed where it lies, and a link back up would never end.
        child.descend = child.directory && (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
        child.size = entry.size;
        child.last_write = (static_cast<uint64_t>(entry.modified.dwHighDateTime) << 32) | entry.modified.dwLowDateTime;
    }

    const auto stored_count = [&] {
        return static_cast<uint64_t>(live ? NodeCount() : tables.Count());
    };
    for (WalkEntry& child : kept) {
        child.id = AddNode(tables, parent, child.name, child.directory ? NodeFlags::Directory : 0, 0, child.size,
                           child.last_write, live, nullptr);
        const uint64_t count = stored_count();
        indexed_count.store(count);
        if (count > kMaxWalkNodes) return;
    }
    PostProgress(false);

    for (const WalkEntry& child : kept) {
        if (!running.load() || indexed_count.load() > kMaxWalkNodes) return;
        if (child.descend) WalkFolderInto(tables, live, child.id, base_path + child.name, depth + 1);
    }
}

}  // namespace quorl::index
