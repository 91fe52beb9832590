// What a merge costs beside writing a snapshot.
//
// A base of one volume is written and installed from a temporary index folder: C: with folders of
// 999 files each, 1,000,000 nodes in all, names of 10 units and a file reference per node. On top
// come 100,000 changes as a journal leaves them: 40% files added to the overlay (with their file
// references), 30% base files renamed and 30% base files deleted. Each run flattens base and
// changes (FlattenTables, which a merge runs with index_lock held exclusively) and writes the
// result; the reference writes as many nodes that are already flat, the flatten's own output, once
// more. Goal: flatten and write within 2x of the plain write. Median and fastest of the runs; the
// flatten's time is how long a merge keeps queries and index updates waiting.
//
// Run by hand under Wine; it never fails on speed.
//
//   merge_bench [--nodes N] [--changes C] [--runs R]

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "bench/remove_folder.h"
#include "index/engine/engine.h"
#include "index/engine/index_directory.h"

namespace {

using namespace quorl::index;

constexpr uint64_t kBuilt = 1700000000;
constexpr int32_t kFilesPerFolder = 999;
const std::wstring kKey = L"\\\\?\\Volume{bench000-0000-0000-0000-000000000002}\\";

std::wstring MakeFolder() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"quorl-merge-bench-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

// The base in pre-order: the root, then each folder followed by its files. Folder k's files are the
// ids after it.
bool WriteBase(const std::wstring& path, int32_t nodes) {
    Engine engine;
    NodeTables tables;
    tables.nodes.reserve(static_cast<size_t>(nodes));
    tables.details.reserve(static_cast<size_t>(nodes));
    std::vector<Engine::VolState> volumes(1);
    Engine::VolState& volume = volumes[0];
    wchar_t name[16];
    engine.AddNode(tables, kNoNode, L"C:", NodeFlags::Directory | NodeFlags::Excluded, 0, 0, 0, false, nullptr);
    int32_t folder = kNoNode;
    for (int32_t id = 1; id < nodes; ++id) {
        const bool is_folder = (id - 1) % (kFilesPerFolder + 1) == 0;
        std::swprintf(name, std::size(name), is_folder ? L"dir_%06d" : L"f%09d", id);
        const uint64_t filetime = (11644473600ull + 1600000000ull + static_cast<uint64_t>(id)) * 10000000ull;
        engine.AddNode(tables, is_folder ? 0 : folder, name, is_folder ? NodeFlags::Directory : 0, 0,
                       is_folder ? 0 : static_cast<uint64_t>(id) * 13, filetime, false, nullptr);
        if (is_folder) folder = id;
    }
    // Reference numbers in no order that matches the ids, as a volume's are.
    volume.frn_unsorted.reserve(static_cast<size_t>(nodes));
    for (int32_t id = 0; id < nodes; ++id) {
        volume.frn_unsorted.push_back({(static_cast<uint64_t>(id) * 2654435761ull) % 0xFFFFFFFFull + 16, id});
    }
    volume.drive_letter = L'C';
    volume.volume_key = kKey;
    volume.node_count = static_cast<uint64_t>(nodes);
    volume.journal_id = 1;
    volume.root_id = 0;
    volume.first_id = 0;
    return Engine::WriteSnapshot(path, tables, volumes, kBuilt);
}

bool IsBaseFolder(int32_t id) { return id >= 1 && (id - 1) % (kFilesPerFolder + 1) == 0; }

// The journal's changes: adds under the folders, renames and deletions of distinct base files.
void ApplyChanges(Engine& engine, int32_t base_nodes, int32_t changes) {
    const int32_t adds = changes * 4 / 10;
    const int32_t renames = changes * 3 / 10;
    const int32_t deletes = changes - adds - renames;
    const int32_t folders = (base_nodes - 1 + kFilesPerFolder) / (kFilesPerFolder + 1);
    wchar_t name[16];
    Engine::VolState& volume = engine.volumes[0];
    for (int32_t i = 0; i < adds; ++i) {
        const int32_t folder = 1 + (i % folders) * (kFilesPerFolder + 1);
        std::swprintf(name, std::size(name), L"new%07d", i);
        engine.AddNode(engine.overlay, folder, name, 0, 0x100000000ull + static_cast<uint64_t>(i), 1, 0, true, &volume);
    }
    // Every third base file from the start is renamed, every third from the second is deleted.
    int32_t renamed = 0;
    int32_t deleted = 0;
    for (int32_t id = 2; id < base_nodes && (renamed < renames || deleted < deletes); id += 3) {
        if (renamed < renames && !IsBaseFolder(id)) {
            std::swprintf(name, std::size(name), L"ren%07d", renamed++);
            const std::wstring_view text = name;
            NodeOverride& change = engine.overrides[id];
            change.name_offset = static_cast<uint32_t>(engine.overlay.names.size());
            change.name_length = static_cast<uint16_t>(text.size());
            change.has_name = true;
            engine.overlay.names.insert(engine.overlay.names.end(), text.begin(), text.end());
            engine.AddChildIndex(engine.GetNode(id).parent, text, id);
        }
        const int32_t gone = id + 1;
        if (deleted < deletes && gone < base_nodes && !IsBaseFolder(gone)) {
            engine.deleted_ids.insert(gone);
            ++deleted;
        }
    }
    engine.deleted_count = engine.deleted_ids.size();
    engine.structural_changes = static_cast<uint64_t>(adds + renamed + deleted);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    int32_t nodes = 1000000;
    int32_t changes = 100000;
    int runs = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::wcscmp(argv[i], L"--nodes") == 0) nodes = std::max(1000, _wtoi(argv[i + 1]));
        if (std::wcscmp(argv[i], L"--changes") == 0) changes = std::max(10, _wtoi(argv[i + 1]));
        if (std::wcscmp(argv[i], L"--runs") == 0) runs = std::max(1, _wtoi(argv[i + 1]));
    }
    const std::wstring folder = MakeFolder();
    SetIndexDirectoryOverride(folder);
    const std::wstring base = folder + L"\\base.bin";
    if (!WriteBase(base, nodes)) {
        std::fwprintf(stderr, L"could not write the base (%lu)\n", GetLastError());
        quorl::bench::RemoveFolder(folder);
        return 1;
    }

    bool ok = true;
    int32_t merged_nodes = 0;
    uint64_t merged_pairs = 0;
    std::vector<double> flatten_times;
    std::vector<double> merge_times;
    std::vector<double> write_times;
    {
        Engine engine;
        std::unique_ptr<MappedIndex> mapped;
        if (!Engine::MapSnapshot(base + L".tmp", mapped)) {
            std::fwprintf(stderr, L"could not map the base (%lu)\n", GetLastError());
            quorl::bench::RemoveFolder(folder);
            return 1;
        }
        {
            std::lock_guard exclusive(engine.index_lock);
            engine.InstallBase(std::move(mapped));
            ApplyChanges(engine, nodes, changes);
        }
        // The side index's builder would read the base meanwhile; it takes no part in a merge.
        engine.StopPinyinBuild();

        const std::wstring merged_path = folder + L"\\merged.bin";
        const std::wstring flat_path = folder + L"\\flat.bin";
        for (int run = 0; run < runs && ok; ++run) {
            NodeTables tables;
            std::vector<Engine::VolState> volumes;
            const double start = quorl::bench::NowMs();
            {
                std::lock_guard exclusive(engine.index_lock);
                ok = engine.FlattenTables(tables, volumes);
            }
            const double flattened = quorl::bench::NowMs();
            ok = ok && Engine::WriteSnapshot(merged_path, tables, volumes, kBuilt + 1);
            const double written = quorl::bench::NowMs();
            flatten_times.push_back(flattened - start);
            merge_times.push_back(written - start);
            DeleteFileW((merged_path + L".tmp").c_str());

            const double plain_start = quorl::bench::NowMs();
            ok = ok && Engine::WriteSnapshot(flat_path, tables, volumes, kBuilt + 1);
            write_times.push_back(quorl::bench::NowMs() - plain_start);
            DeleteFileW((flat_path + L".tmp").c_str());
            merged_nodes = tables.Count();
            merged_pairs = volumes.empty() ? 0 : volumes[0].frn_unsorted.size();
        }
    }
    quorl::bench::RemoveFolder(folder);
    SetIndexDirectoryOverride(std::wstring());
    if (!ok) {
        std::fwprintf(stderr, L"a flatten or a write failed (%lu)\n", GetLastError());
        return 1;
    }

    const quorl::bench::Timing flatten = quorl::bench::Summary(flatten_times);
    const quorl::bench::Timing merge = quorl::bench::Summary(merge_times);
    const quorl::bench::Timing write = quorl::bench::Summary(write_times);
    std::wprintf(L"merge: base of %d nodes, %d changes; %d nodes and %llu file references written\n", nodes, changes,
                 merged_nodes, static_cast<unsigned long long>(merged_pairs));
    std::wprintf(L"flatten (index_lock held): median %.1f ms, fastest %.1f ms\n", flatten.median_ms, flatten.min_ms);
    std::wprintf(L"flatten and write:         median %.1f ms, fastest %.1f ms\n", merge.median_ms, merge.min_ms);
    std::wprintf(L"write of flat nodes:       median %.1f ms, fastest %.1f ms\n", write.median_ms, write.min_ms);
    std::wprintf(L"flatten and write / write: %.2fx median, %.2fx fastest (goal: within 2x)\n",
                 merge.median_ms / write.median_ms, merge.min_ms / write.min_ms);
    return 0;
}
