// Measures what the first window pays for two crafted files at start-up: a search history of
// 8 MiB (the largest the reader takes) holding as many short distinct entries as fit, and a saved
// searches file of 8 MiB holding as many short valid objects. Prints the median and fastest times
// of reading each text.
// Run by hand under Wine; it never fails on speed.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "app/settings/saved_searches.h"
#include "app/settings/search_history.h"
#include "common/unique_handle.h"

namespace {

using quorl::bench::NowMs;
using quorl::bench::Timing;
using quorl::bench::TimeRuns;

constexpr size_t kTextLimit = 8u * 1024 * 1024;

// The history in the writer's shape with distinct paths until the next entry would pass the limit.
std::wstring CraftedHistory(size_t& entries) {
    std::wstring text = L"{\"version\":1,\"entries\":[";
    const std::wstring tail = L"]}\n";
    entries = 0;
    for (;;) {
        const std::wstring number = std::to_wstring(entries);
        const std::wstring entry = std::wstring(entries == 0 ? L"" : L",") + L"{\"query\":\"" + number +
                                   L"\",\"path\":\"quorl:search:" + number + L"\"}";
        if (text.size() + entry.size() + tail.size() > kTextLimit) break;
        text += entry;
        ++entries;
    }
    return text + tail;
}

// A saved searches file with valid objects until the next one would pass the limit.
std::string CraftedSavedSearches(size_t& objects) {
    std::string text = "{\"schema\":1,\"searches\":[";
    const std::string tail = "]}\n";
    objects = 0;
    for (;;) {
        const std::string number = std::to_string(objects);
        const std::string object = std::string(objects == 0 ? "" : ",") + "{\"name\":\"s" + number +
                                   "\",\"mode\":\"name\",\"root\":\"C:\\\\\",\"query\":\"q\"}";
        if (text.size() + object.size() + tail.size() > kTextLimit) break;
        text += object;
        ++objects;
    }
    return text + tail;
}

// Writes the bytes to a fresh file in the temporary folder; empty on failure.
std::wstring WriteTemporaryFile(const std::string& bytes) {
    wchar_t folder[MAX_PATH] = {};
    wchar_t path[MAX_PATH] = {};
    if (GetTempPathW(MAX_PATH, folder) == 0 || GetTempFileNameW(folder, L"qss", 0, path) == 0) return {};
    bool ok = false;
    {
        quorl::common::UniqueFile file(
            CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD written = 0;
        ok = file && WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
             written == bytes.size();
    }
    if (!ok) {
        DeleteFileW(path);
        return {};
    }
    return path;
}

}  // namespace

int main() {
    size_t entries = 0;
    const std::wstring history = CraftedHistory(entries);
    std::vector<quorl::app::SearchHistoryEntry> parsed;
    bool history_ok = true;
    const Timing history_time =
        TimeRuns(5, [&] { history_ok = quorl::app::ParseSearchHistory(history, parsed) && history_ok; });
    std::printf("search history: %zu entries in %zu units, %zu taken (%s): median %.1f ms, fastest %.1f ms\n",
                entries, history.size(), parsed.size(), history_ok ? "read" : "REFUSED", history_time.median_ms,
                history_time.min_ms);

    size_t objects = 0;
    const std::string saved = CraftedSavedSearches(objects);
    const std::wstring path = WriteTemporaryFile(saved);
    if (path.empty()) {
        std::printf("cannot write %zu bytes of saved searches\n", saved.size());
        return 1;
    }
    quorl::app::SavedSearchStore store;
    bool saved_ok = true;
    const Timing saved_time = TimeRuns(5, [&] { saved_ok = store.LoadFile(path) && saved_ok; });
    std::printf("saved searches: %zu objects in %zu bytes, %zu taken (%s): median %.1f ms, fastest %.1f ms\n",
                objects, saved.size(), store.Searches().size(), saved_ok ? "read" : "REFUSED", saved_time.median_ms,
                saved_time.min_ms);
    DeleteFileW(path.c_str());
    return 0;
}
