#pragma once

// Scan records as a volume scan hands them to the tree builder, and the tree read back as paths.

#include <cstdint>
#include <map>
#include <string>

#include "index/engine/engine.h"
#include "index/engine/node_paths.h"
#include "index/engine/volume_scan.h"

namespace quorl::index::test {

constexpr uint64_t Ref(uint64_t record, uint64_t sequence = 1) { return (sequence << 48) | record; }

// The root folder of a volume: record 5, with the sequence number mkntfs gives it.
inline constexpr uint64_t kRootRef = Ref(5, 5);

inline ScanRecord Folder(uint64_t reference, uint64_t parent, std::wstring name, uint8_t name_space = 1) {
    ScanRecord record;
    record.reference = reference;
    record.parent = parent;
    record.name = std::move(name);
    record.directory = 1;
    record.nameSpace = name_space;
    return record;
}

inline ScanRecord File(uint64_t reference, uint64_t parent, std::wstring name, uint64_t size = 0,
                       uint64_t last_write = 0, uint8_t name_space = 1) {
    ScanRecord record;
    record.reference = reference;
    record.parent = parent;
    record.name = std::move(name);
    record.size = size;
    record.lastWriteTime = last_write;
    record.nameSpace = name_space;
    return record;
}

// A further hard link, as the volume scan makes one from a file's link list.
inline ScanRecord Link(uint64_t reference, uint64_t parent, std::wstring name) {
    ScanRecord record = File(reference, parent, std::move(name), 0, 0, kUnknownNameSpace);
    record.isLink = 1;
    return record;
}

inline Engine::VolState NewVolume(wchar_t drive = L'C') {
    Engine::VolState volume;
    volume.drive_letter = drive;
    volume.volume_key = std::wstring(1, drive) + L":\\";
    return volume;
}

// Every node of the tables by its full path, with its flags; a node without a path counts under "".
inline std::multimap<std::wstring, uint8_t> TreePaths(const NodeTables& tables) {
    std::multimap<std::wstring, uint8_t> paths;
    for (int32_t id = 0; id < tables.Count(); ++id)
        paths.emplace(BuildTablesNodePath(tables, id), tables.nodes[static_cast<size_t>(id)].flags);
    return paths;
}

// Makes the build tables the engine's live index, as publishing a rebuild does, so the engine's
// own lookups answer for them.
inline void PublishBuild(Engine& engine) {
    engine.overlay = std::move(engine.build_tables);
    engine.build_tables = {};
    engine.volumes = std::move(engine.build_volumes);
    engine.build_volumes.clear();
    engine.RebuildChildIndex();
}

}  // namespace quorl::index::test
