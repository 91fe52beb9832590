// Measures member lookup throughput on a settings-sized document and the cost of one atomic file
// replacement. Run by hand under Wine; prints its figures and never fails on speed.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/json.h"
#include "common/text_file.h"

namespace {

// The counter's frequency is fixed while the system runs, so the static asks for it on the first
// call only.
double NowSeconds() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// An app.json-like object of about the given size: plain settings, per-folder view defaults
// (nested objects with escaped paths), and string arrays.
std::wstring BuildSettingsDocument(size_t target_units) {
    // Each later member brings its own leading comma, so the text stays well formed however many
    // the loop adds. The size is checked between rounds, so the result runs a little past the
    // target.
    std::wstring text = L"{\n  \"version\": 3";
    int n = 0;
    while (text.size() < target_units) {
        std::wstring path = L"C:\\Users\\someone\\Documents\\Project " + std::to_wstring(n) + L"\\\u6587\u4EF6";
        text += L",\n  \"folder_view_" + std::to_wstring(n) + L"\": {\"path\": \"";
        quorl::JsonAppendEscaped(path, text);
        text += L"\", \"sort_default_column\": " + std::to_wstring(n % 7) +
                L", \"descending\": true, \"columns\": [\"name\", \"size\", \"modified\"], \"width\": 0x1F}";
        text += L",\n  \"flag_" + std::to_wstring(n) + L"\": false";
        ++n;
    }
    // Placed last on purpose: BenchFindMember looks this member up and has to pass over the whole
    // document to reach it.
    text += L",\n  \"language\": \"zh-CN\"\n}\n";
    return text;
}

void BenchFindMember() {
    const std::wstring doc = BuildSettingsDocument(1'000'000);
    const double megabytes = static_cast<double>(doc.size()) / 1e6;  // millions of UTF-16 units
    // Summing the results and printing the sum keeps the compiler from dropping the lookups as
    // unused.
    int64_t sink = 0;
    std::vector<double> rates;
    for (int round = 0; round < 7; ++round) {
        const int lookups = 20;
        double start = NowSeconds();
        for (int i = 0; i < lookups; ++i) sink += quorl::JsonFindMemberIn(doc, L"language");
        double elapsed = NowSeconds() - start;
        // Twenty lookups over 1 million units in 0.1 s give 200 M units/s.
        rates.push_back(megabytes * lookups / elapsed);
    }
    std::sort(rates.begin(), rates.end());
    std::printf("JsonFindMember: document %zu units (%.2f M units), last-member lookup median %.1f M units/s "
                "(min %.1f, max %.1f) [sink %lld]\n",
                doc.size(), megabytes, rates[rates.size() / 2], rates.front(), rates.back(),
                static_cast<long long>(sink));
}

void BenchWriteAtomically() {
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    // The process id keeps two runs at the same time from writing to the same file.
    const std::wstring target = std::wstring(temp) + L"quorl-bench-" + std::to_wstring(GetCurrentProcessId()) + L".json";
    const std::wstring text = BuildSettingsDocument(100'000);
    std::vector<double> times;
    for (int i = 0; i < 50; ++i) {
        double start = NowSeconds();
        // The first round creates the file and the later ones replace it. A failure ends the loop,
        // but the times taken so far are still reported.
        if (!quorl::WriteFileAtomically(target, text)) {
            std::printf("WriteFileAtomically failed: %lu\n", GetLastError());
            break;
        }
        times.push_back((NowSeconds() - start) * 1e3);
    }
    DeleteFileW(target.c_str());
    // Without a single time, the indexing and back() below would read an empty vector.
    if (times.empty()) return;
    std::sort(times.begin(), times.end());
    // With all 50 runs the median is index 25 and p90 is index 50 * 9 / 10 = 45.
    std::printf("WriteFileAtomically: %zu-unit text (100 KB), %zu runs, median %.3f ms, p90 %.3f ms, max %.3f ms\n",
                text.size(), times.size(), times[times.size() / 2], times[times.size() * 9 / 10], times.back());
}

}  // namespace

int main() {
    BenchFindMember();
    BenchWriteAtomically();
    return 0;
}
