// What the folder search without the index costs over the bare system loop that it is built on.
//
// Makes a tree of 200,000 entries in the temporary folder (20 folders of 20 folders, 199,580 empty
// files in the 400 folders below; one name in twenty written in Chinese characters, one in a
// hundred holding "report") and times, in rounds that alternate so that the file system's caches
// and the machine's load fall on both alike:
//   walk   SearchFolderWithoutIndex of the tree for the query "report", results in the order found
//   loop   FindFirstFileExW (basic information, large fetch) and FindNextFileW over the same tree,
//          depth first, counting the entries
// and prints the median and the fastest of each and the walk's median over the loop's. The goal is
// a walk within 1.25 times the loop.
// Wine reads a whole folder for every file it creates there, so making the tree takes minutes; it is
// kept for the next run, which reuses it once a marker beside it says it is whole. "--remove"
// deletes it at the end.
// Run by hand under Wine; it never fails on speed.

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <mutex>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "bench/remove_folder.h"
#include "common/unique_handle.h"
#include "index/query/folder_search.h"
#include "index/query/folder_search_request.h"
#include "index/query/network_paths.h"

namespace {

using quorl::bench::Timing;
using quorl::common::UniqueFile;
using quorl::common::UniqueFind;

constexpr int kTopFolders = 20;
constexpr int kSubfolders = 20;
constexpr int kEntries = 200000;
constexpr int kRounds = 7;

std::wstring TempFolder() {
    wchar_t base[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, base);
    if (n == 0 || n > MAX_PATH) return {};
    return std::wstring(base, n);
}

// The name of the `index`th file: Chinese characters for one in twenty, "report" in one in a
// hundred, a plain name otherwise.
std::wstring FileName(int index) {
    static const wchar_t kCharacters[] = L"中文项目报告数据文档资料图片会议记录年度计划";
    constexpr size_t kCount = sizeof(kCharacters) / sizeof(wchar_t) - 1;
    if (index % 20 == 0) {
        std::wstring name;
        for (int k = 0; k < 4; ++k) name.push_back(kCharacters[(index / 20 + k * 7) % kCount]);
        return name + std::to_wstring(index) + L".docx";
    }
    if (index % 100 == 7) return L"annual_report_" + std::to_wstring(index) + L".pdf";
    return L"file_" + std::to_wstring(index) + L".dat";
}

bool MakeTree(const std::wstring& root) {
    if (!CreateDirectoryW(root.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    constexpr int kLeaves = kTopFolders * kSubfolders;
    constexpr int kFiles = kEntries - kTopFolders - kLeaves;
    int made = 0;
    for (int leaf = 0; leaf < kLeaves; ++leaf) {
        const std::wstring top = root + L"\\d" + std::to_wstring(leaf / kSubfolders);
        const std::wstring folder = top + L"\\s" + std::to_wstring(leaf % kSubfolders);
        if (leaf % kSubfolders == 0) CreateDirectoryW(top.c_str(), nullptr);
        CreateDirectoryW(folder.c_str(), nullptr);
        const int end = kFiles * (leaf + 1) / kLeaves;
        for (; made < end; ++made) {
            const std::wstring path = folder + L"\\" + FileName(made);
            const UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
            if (!file) {
                std::fwprintf(stderr, L"cannot create %ls (%lu)\n", path.c_str(), GetLastError());
                return false;
            }
        }
        if (leaf % 40 == 39) std::wprintf(L"  made %d of %d files\n", made, kFiles);
    }
    return true;
}

// The bare system loop: every folder of the tree listed with the walk's flags, entries counted.
size_t BareLoop(const std::wstring& root) {
    size_t entries = 0;
    std::vector<std::wstring> folders{root};
    WIN32_FIND_DATAW data;
    while (!folders.empty()) {
        const std::wstring folder = std::move(folders.back());
        folders.pop_back();
        const std::wstring pattern = quorl::LongPathForm(folder) + L"\\*";
        const UniqueFind find(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                               FIND_FIRST_EX_LARGE_FETCH));
        if (!find) continue;
        do {
            const wchar_t* name = data.cFileName;
            if (std::wcscmp(name, L".") == 0 || std::wcscmp(name, L"..") == 0) continue;
            ++entries;
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
                folders.push_back(folder + L"\\" + name);
            }
        } while (FindNextFileW(find.Get(), &data));
    }
    return entries;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const bool remove = argc > 1 && std::wcscmp(argv[1], L"--remove") == 0;
    const std::wstring temp = TempFolder();
    if (temp.empty()) return 1;
    const std::wstring root = temp + L"quorl-folder-walk-bench";
    const std::wstring marker = temp + L"quorl-folder-walk-bench.whole";
    if (GetFileAttributesW(marker.c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::wprintf(L"making the tree in %ls\n", root.c_str());
        const double start = quorl::bench::NowMs();
        if (!MakeTree(root)) return 1;
        const UniqueFile file(CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        std::wprintf(L"made in %.0f s\n", (quorl::bench::NowMs() - start) / 1000.0);
    }

    quorl::FolderSearchRequest request;
    request.root = root;
    request.query = L"report";
    request.limit = 1000;

    size_t loopEntries = 0;
    uint64_t matches = 0;
    uint32_t error = 0;
    std::vector<double> walkTimes;
    std::vector<double> loopTimes;
    for (int round = 0; round < kRounds; ++round) {
        double start = quorl::bench::NowMs();
        quorl::FolderSearchState state;
        std::mutex mutex;
        quorl::SearchFolderWithoutIndex(request, state, mutex, {}, {});
        walkTimes.push_back(quorl::bench::NowMs() - start);
        matches = state.total;
        error = state.error;

        start = quorl::bench::NowMs();
        loopEntries = BareLoop(root);
        loopTimes.push_back(quorl::bench::NowMs() - start);
    }
    const Timing walk = quorl::bench::Summary(walkTimes);
    const Timing loop = quorl::bench::Summary(loopTimes);
    std::wprintf(L"entries %zu, matches of \"report\" %llu, error %u\n", loopEntries,
                 static_cast<unsigned long long>(matches), error);
    std::wprintf(L"walk   median %8.1f ms   fastest %8.1f ms\n", walk.median_ms, walk.min_ms);
    std::wprintf(L"loop   median %8.1f ms   fastest %8.1f ms\n", loop.median_ms, loop.min_ms);
    const double ratio = walk.median_ms / loop.median_ms;
    std::wprintf(L"walk / loop (medians) %.3f: goal 1.25, %ls\n", ratio, ratio <= 1.25 ? L"met" : L"missed");

    if (remove) {
        quorl::bench::RemoveFolder(root);
        DeleteFileW(marker.c_str());
    }
    return 0;
}
