// What a pane waits for when it opens a large folder, against the plain system loop.
//
// Makes 100,000 empty files in a folder of the temporary folder and times, in rounds whose
// order rotates so that the file system's caches and the machine's load fall on every variant alike:
//   request, by name     one listing request as the pool runs it (enumeration on its bounded thread,
//                        identity, working-copy look-up, link pre-scan, sort by name)
//   request, by type     the same sorted by type and grouped by type
//   loop                 FindFirstFileExW (basic information, large fetch) collecting the names
//   loop + sort          the same loop, then std::sort of the names with StrCmpLogicalW
// and prints the median and the fastest of each, with the request's own enumeration and sort times.
// Then it submits 1,000 requests for one folder and one sort to a running pool as fast as it can and
// reports what the burst cost: the time per Submit, how many enumerations started, how many results
// arrived and how long until the newest one did.
// Wine reads the whole folder for every file it creates there, so making the folder takes it many
// minutes; the folder is therefore kept for the next run, which reuses it once it holds every file.
// "--remove" deletes it at the end.
// Run by hand under Wine; it never fails on speed.

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_clock.h"
#include "common/unique_handle.h"
#include "fs/listing_request.h"
#include "fs/work_item.h"
#include "fs/worker_pool.h"

namespace {

using quorl::bench::NowMs;

using quorl::app::ListingSource;
using quorl::app::WorkerPool;
using quorl::app::WorkItem;
using quorl::app::WorkResult;
using quorl::common::UniqueFind;
using quorl::common::UniqueKernelHandle;

constexpr int kFiles = 100000;
constexpr int kRounds = 5;
constexpr int kBurstRequests = 1000;
constexpr int kBursts = 3;
constexpr int kNameColumn = 0;
constexpr int kTypeColumn = 2;
constexpr int kTypeGroups = 3;

struct Summary {
    double median = 0;
    double min = 0;
};

Summary Summarise(std::vector<double> values) {
    Summary s;
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    s.median = values[values.size() / 2];
    s.min = values.front();
    return s;
}

// Names that a natural sort has work with (numbers of several widths) in an order that is not
// already sorted, spread over a few extensions so that the type groups are not trivial.
std::wstring FileName(int i) {
    static const wchar_t* const kExtensions[] = {L".txt", L".jpg", L".cpp", L".pdf", L".docx", L".tar.gz", L""};
    const int number = static_cast<int>((static_cast<long long>(i) * 7919) % kFiles);
    return L"item " + std::to_wstring(number) + L" part" + std::to_wstring(i % 13) +
           kExtensions[i % static_cast<int>(std::size(kExtensions))];
}

// Makes the files that are not there yet; an earlier run that was stopped half-way is completed.
bool MakeFiles(const std::wstring& folder) {
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    for (int i = 0; i < kFiles; ++i) {
        const std::wstring path = folder + L"\\" + FileName(i);
        const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                        nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) continue;
            return false;
        }
        quorl::common::UniqueFile closing(file);
        if (i % 10000 == 9999) {
            std::printf("  %d files\n", i + 1);
        }
    }
    return true;
}

void RemoveFiles(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    UniqueFind find(FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                     nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (find) {
        do {
            const std::wstring name = data.cFileName;
            if (name != L"." && name != L"..") DeleteFileW((folder + L"\\" + name).c_str());
        } while (FindNextFileW(find.Get(), &data));
    }
    find.Reset();
    RemoveDirectoryW(folder.c_str());
}

// The plain system loop: every name of the folder, nothing else.
std::vector<std::wstring> BareLoop(const std::wstring& extended_folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    UniqueFind find(FindFirstFileExW((extended_folder + L"\\*").c_str(), FindExInfoBasic, &data,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!find) return names;
    do {
        if (data.cFileName[0] == L'.' &&
            (data.cFileName[1] == L'\0' || (data.cFileName[1] == L'.' && data.cFileName[2] == L'\0'))) {
            continue;
        }
        names.emplace_back(data.cFileName);
    } while (FindNextFileW(find.Get(), &data));
    return names;
}

WorkItem FolderRequest(const std::wstring& folder, int column, int group_mode) {
    WorkItem item;
    item.path = folder;
    item.generation = 1;
    item.sort_column = column;
    item.group_mode = group_mode;
    return item;
}

struct Variant {
    explicit Variant(const char* name) : label(name) {}
    const char* label;
    std::vector<double> total_ms;
    std::vector<double> enum_ms;
    std::vector<double> sort_ms;
    size_t rows = 0;
    bool has_phases = false;
};

// A pool whose listing calls are counted, fed with one burst of requests for a single key.
struct BurstFigures {
    double submit_total_ms = 0;
    double until_newest_ms = 0;
    int enumerations = 0;
    int delivered = 0;
    bool newest_arrived = false;
    size_t newest_rows = 0;
};

BurstFigures RunBurst(const std::wstring& folder) {
    auto enumerations = std::make_shared<std::atomic<int>>(0);
    ListingSource source = quorl::app::SystemListingSource();
    source.list_directory = [enumerations, list = source.list_directory](
                                const std::wstring& path, std::vector<quorl::fs::DirEntry>& rows,
                                const std::atomic<bool>* cancel) {
        ++*enumerations;
        list(path, rows, cancel);
    };

    // Every delivered result, as generation and row count; the event wakes the waiter on each.
    struct Arrivals {
        std::mutex mutex;
        std::vector<std::pair<uint64_t, size_t>> results;
        UniqueKernelHandle arrived{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    };
    auto arrivals = std::make_shared<Arrivals>();
    const auto find = [&arrivals](uint64_t generation) -> const std::pair<uint64_t, size_t>* {
        for (const auto& result : arrivals->results) {
            if (result.first == generation) return &result;
        }
        return nullptr;
    };

    BurstFigures figures;
    WorkerPool pool(std::move(source));
    pool.Start([arrivals](WorkResult result) {
        {
            std::lock_guard lock(arrivals->mutex);
            arrivals->results.emplace_back(result.generation, result.entries ? result.entries->size() : 0);
        }
        SetEvent(arrivals->arrived.Get());
    });

    const double start = NowMs();
    uint64_t newest = 0;
    for (int i = 0; i < kBurstRequests; ++i) newest = pool.Submit(folder, kNameColumn, 0, 0);
    figures.submit_total_ms = NowMs() - start;
    const double give_up = start + 600000.0;
    for (;;) {
        {
            std::lock_guard lock(arrivals->mutex);
            if (const auto* result = find(newest)) {
                figures.newest_arrived = true;
                figures.newest_rows = result->second;
                break;
            }
        }
        const double now = NowMs();
        if (now >= give_up) break;
        WaitForSingleObject(arrivals->arrived.Get(), static_cast<DWORD>(give_up - now) + 1);
    }
    figures.until_newest_ms = NowMs() - start;
    pool.Stop();

    std::lock_guard lock(arrivals->mutex);
    figures.enumerations = enumerations->load();
    figures.delivered = static_cast<int>(arrivals->results.size());
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    // Unbuffered, so that the progress of a long first run shows when the output goes to a file.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const bool remove = argc > 1 && std::string(argv[1]) == "--remove";
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    if (n == 0 || n > MAX_PATH) return 1;
    const std::wstring folder = std::wstring(temp) + L"quorl-listing-bench";
    const std::wstring extended = L"\\\\?\\" + folder;

    const size_t present = BareLoop(extended).size();
    if (present != static_cast<size_t>(kFiles)) {
        std::printf("making %d files (%zu there already)\n", kFiles, present);
        const double made_at = NowMs();
        if (!MakeFiles(folder) || BareLoop(extended).size() != static_cast<size_t>(kFiles)) {
            std::printf("could not make the %d files in %ls\n", kFiles, folder.c_str());
            return 1;
        }
        std::printf("%d files made in %.0f s\n", kFiles, (NowMs() - made_at) / 1000.0);
    } else {
        std::printf("%d files of an earlier run reused\n", kFiles);
    }

    Variant variants[4] = {Variant("request, by name"), Variant("request, by type in type groups"), Variant("loop"),
                           Variant("loop + sort")};
    const auto run_variant = [&](int which) {
        Variant& v = variants[which];
        const double start = NowMs();
        if (which < 2) {
            const WorkItem item = which == 0 ? FolderRequest(extended, kNameColumn, 0)
                                             : FolderRequest(extended, kTypeColumn, kTypeGroups);
            const WorkResult result =
                quorl::app::ProcessListingRequest(item, [] { return false; }, quorl::app::SystemListingSource());
            v.total_ms.push_back(NowMs() - start);
            v.enum_ms.push_back(result.enum_ms);
            v.sort_ms.push_back(result.sort_ms);
            v.rows = result.entries ? result.entries->size() : 0;
            v.has_phases = true;
            return;
        }
        std::vector<std::wstring> names = BareLoop(extended);
        if (which == 3) {
            std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
                return StrCmpLogicalW(a.c_str(), b.c_str()) < 0;
            });
        }
        v.total_ms.push_back(NowMs() - start);
        v.rows = names.size();
    };

    // One listing of each before the rounds, so that no variant pays for a cold cache.
    for (int which = 0; which < 4; ++which) run_variant(which);
    for (Variant& v : variants) {
        v.total_ms.clear();
        v.enum_ms.clear();
        v.sort_ms.clear();
    }
    for (int round = 0; round < kRounds; ++round) {
        for (int k = 0; k < 4; ++k) run_variant((round + k) % 4);
    }

    std::printf("%d rounds, order rotated each round; median (fastest) in ms\n", kRounds);
    for (const Variant& v : variants) {
        const Summary total = Summarise(v.total_ms);
        std::printf("  %-32s %8.1f (%8.1f)  rows %zu", v.label, total.median, total.min, v.rows);
        if (v.has_phases) {
            const Summary e = Summarise(v.enum_ms);
            const Summary s = Summarise(v.sort_ms);
            std::printf("  enum %.1f (%.1f)  sort %.1f (%.1f)", e.median, e.min, s.median, s.min);
        }
        std::printf("\n");
    }
    const double loop = Summarise(variants[2].total_ms).median;
    const double loop_sort = Summarise(variants[3].total_ms).median;
    if (loop > 0 && loop_sort > 0) {
        std::printf("  ratios of the medians: by name / loop %.2f, by name / loop + sort %.2f, "
                    "by type / loop + sort %.2f\n",
                    Summarise(variants[0].total_ms).median / loop, Summarise(variants[0].total_ms).median / loop_sort,
                    Summarise(variants[1].total_ms).median / loop_sort);
    }

    std::printf("%d requests for one key, submitted at once to a running pool:\n", kBurstRequests);
    for (int burst = 0; burst < kBursts; ++burst) {
        const BurstFigures f = RunBurst(extended);
        std::printf("  burst %d: Submit %.1f us each (%.1f ms in all); %d enumerations started, %d result%s "
                    "delivered; the newest %s after %.1f ms with %zu rows\n",
                    burst + 1, f.submit_total_ms * 1000.0 / kBurstRequests, f.submit_total_ms, f.enumerations,
                    f.delivered, f.delivered == 1 ? "" : "s", f.newest_arrived ? "arrived" : "had not arrived",
                    f.until_newest_ms, f.newest_rows);
    }

    if (remove) RemoveFiles(folder);
    return 0;
}
