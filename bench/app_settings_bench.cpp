// Measures reading and writing app.json with many per-folder entries (remembered views, sorts and
// group modes). Prints the median times for N and 2N entries and their ratio, which stays near 2
// when reading is linear in the file.
// Run by hand under Wine; it never fails on speed.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "app/settings/app_settings.h"
#include "common/json.h"

namespace {

using quorl::bench::NowMs;
using quorl::bench::Timing;
using quorl::bench::TimeRuns;

// A record with the given number of per-folder entries, spread evenly over the remembered views,
// sorts and group modes.
quorl::app::AppSettings RecordWithEntries(int entries) {
    quorl::app::AppSettings settings;
    for (int i = 0; i < entries; ++i) {
        const std::wstring path = L"C:\\Users\\someone\\Documents\\Projects\\Folder " + std::to_wstring(i) +
                                  (i % 5 == 0 ? L"\\\u6587\u4EF6" : L"\\sub");
        switch (i % 3) {
            case 0: settings.folder_view_defaults.SetViewMode(path, static_cast<uint8_t>(i % 8)); break;
            case 1: settings.folder_sort_defaults.Set(path, i % 7, i % 2); break;
            default:
                quorl::app::SetFolderGroupMode(settings.folder_group_modes, path, static_cast<uint8_t>(i % 7));
                break;
        }
    }
    return settings;
}

struct Figures {
    size_t units = 0;
    Timing parse;
    Timing group_modes;
    Timing serialize;
    Timing lookup_per_key;
};

// The keys that the reader asks for, for the comparison with one full member lookup per key.
std::vector<std::wstring> ReaderKeys(const std::wstring& text) {
    std::vector<std::wstring> keys;
    size_t position = 0;
    while ((position = text.find(L"\n  \"", position)) != std::wstring::npos) {
        position += 4;
        const size_t end = text.find(L'"', position);
        keys.push_back(text.substr(position, end - position));
    }
    return keys;
}

Figures Measure(int entries) {
    const quorl::app::AppSettings record = RecordWithEntries(entries);
    const std::wstring text = quorl::app::SerializeAppSettings(record);
    Figures figures;
    figures.units = text.size();
    constexpr int kRuns = 31;
    size_t sink = 0;
    figures.parse = TimeRuns(kRuns, [&] {
        quorl::app::AppSettings read;
        if (!quorl::app::ParseAppSettings(read, text)) std::printf("parse failed\n");
        sink += read.folder_view_defaults.by_folder.size();
    });
    figures.group_modes = TimeRuns(kRuns, [&] {
        quorl::app::FolderGroupModes modes;
        quorl::app::LoadFolderGroupModes(modes, text);
        sink += modes.modes.size();
    });
    figures.serialize = TimeRuns(kRuns, [&] { sink += quorl::app::SerializeAppSettings(record).size(); });
    const std::vector<std::wstring> keys = ReaderKeys(text);
    figures.lookup_per_key = TimeRuns(5, [&] {
        for (const std::wstring& key : keys) sink += static_cast<size_t>(quorl::JsonFindMemberIn(text, key));
    });
    if (sink == 0) std::printf("(nothing read)\n");
    return figures;
}

}  // namespace

int main() {
    Measure(200);  // warms the allocator and the code paths
    const int sizes[] = {2000, 4000};
    Figures figures[2];
    std::printf("times in ms as median / fastest of 31 runs\n");
    for (int i = 0; i < 2; ++i) {
        figures[i] = Measure(sizes[i]);
        const Figures& f = figures[i];
        std::printf("%5d entries (%zu units): parse %.3f / %.3f (group modes alone %.3f / %.3f), "
                    "serialize %.3f / %.3f; one member lookup per key instead: %.3f / %.3f\n",
                    sizes[i], f.units, f.parse.median_ms, f.parse.min_ms, f.group_modes.median_ms, f.group_modes.min_ms,
                    f.serialize.median_ms, f.serialize.min_ms, f.lookup_per_key.median_ms, f.lookup_per_key.min_ms);
    }
    std::printf("doubling the entries (file x%.2f): parse x%.2f (fastest x%.2f), serialize x%.2f (fastest x%.2f)\n",
                static_cast<double>(figures[1].units) / static_cast<double>(figures[0].units),
                figures[1].parse.median_ms / figures[0].parse.median_ms, figures[1].parse.min_ms / figures[0].parse.min_ms,
                figures[1].serialize.median_ms / figures[0].serialize.median_ms,
                figures[1].serialize.min_ms / figures[0].serialize.min_ms);
    return 0;
}
