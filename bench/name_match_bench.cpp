// One Contains term with its pinyin match against 1,000,000 made-up names, 5 % of them in Chinese
// characters, against a plain folded substring search of the same names for the same text. The
// pinyin match runs only where the plain search failed, so the gap is what the Chinese names and
// the check for a character with a reading cost.

#include "bench/bench_clock.h"
#include "index/query/name_match.h"
#include "index/query/pinyin_readings.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using quorl::bench::Timing;
using quorl::bench::TimeRuns;
using quorl::index::QueryTerm;

// A fixed sequence, so that every run and every machine measures the same names.
struct Lcg {
    uint32_t state = 2024;
    uint32_t Next(uint32_t bound) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    }
};

std::vector<std::wstring> MakeNames(size_t count) {
    const wchar_t* latin[] = {L"Annual", L"Report", L"draft", L"2024", L"Budget", L"notes", L"final", L"scan",
                              L"invoice", L"Photo", L"backup", L"Q3", L"setup", L"readme", L"IMG_", L"bao",
                              L"gao", L"meeting", L"v2", L"copy"};
    // 报告 report, 中国 China, 地图 map, 会议 meeting, 记录 record, 照片 photo, 备份 backup, 预算 budget,
    // 银行 bank, 重庆 Chongqing.
    const wchar_t* cjk[] = {L"\x62A5\x544A", L"\x4E2D\x56FD", L"\x5730\x56FE", L"\x4F1A\x8BAE", L"\x8BB0\x5F55",
                            L"\x7167\x7247", L"\x5907\x4EFD", L"\x9884\x7B97", L"\x94F6\x884C", L"\x91CD\x5E86",
                            L"2024", L"_"};
    const wchar_t* extensions[] = {L".pdf", L".docx", L".txt", L".jpg", L".xlsx", L".png", L""};
    constexpr size_t kLatinWords = sizeof latin / sizeof latin[0];
    constexpr size_t kCjkWords = sizeof cjk / sizeof cjk[0];
    Lcg random;
    std::vector<std::wstring> names;
    names.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const bool useCjk = i % 20 == 7;
        const size_t words = 1 + random.Next(useCjk ? 5 : 4);
        std::wstring name;
        for (size_t w = 0; w < words; ++w) {
            if (!name.empty() && !useCjk) name += random.Next(2) ? L" " : L"_";
            name += useCjk ? cjk[random.Next(kCjkWords)] : latin[random.Next(kLatinWords)];
        }
        name += extensions[random.Next(7)];
        names.push_back(std::move(name));
    }
    return names;
}

void Print(const char* what, const Timing& timing, size_t hits) {
    std::printf("%-40s median %8.2f ms   fastest %8.2f ms   %zu hits\n", what, timing.median_ms, timing.min_ms, hits);
}

}  // namespace

int main() {
    const std::vector<std::wstring> names = MakeNames(1000000);
    size_t units = 0;
    size_t chinese = 0;
    for (const std::wstring& name : names) {
        units += name.size();
        chinese += quorl::index::HasUnitFromFirstPinyinCodePoint(name);
    }
    std::printf("%zu names, %zu in Chinese characters, %.1f units a name\n", names.size(), chinese,
                static_cast<double>(units) / static_cast<double>(names.size()));

    // baogao is 报告 in pinyin; no Latin name spells it, so every name fails the plain search first.
    for (const wchar_t* text : {L"baogao", L"report", L"zgdt"}) {
        QueryTerm pinyin;
        pinyin.SetName(text, false);
        pinyin.pinyin = true;
        QueryTerm plain = pinyin;
        plain.pinyin = false;

        // The two loops alternate, so that a busy moment of the machine falls on both alike.
        std::vector<double> matchTimes, plainTimes;
        size_t matchHits = 0, plainHits = 0;
        for (int run = 0; run < 15; ++run) {
            size_t hits = 0;
            const Timing m = TimeRuns(1, [&] {
                for (const std::wstring& name : names) hits += quorl::index::MatchTerm(name, name, false, 0, 0, pinyin);
            });
            matchTimes.push_back(m.median_ms);
            matchHits = hits;
            hits = 0;
            const Timing p = TimeRuns(1, [&] {
                for (const std::wstring& name : names) hits += quorl::index::ContainsFolded(name, plain);
            });
            plainTimes.push_back(p.median_ms);
            plainHits = hits;
        }
        const Timing match = quorl::bench::Summary(matchTimes);
        const Timing plainSearch = quorl::bench::Summary(plainTimes);
        std::printf("term \"%ls\"\n", text);
        Print("  MatchTerm, Contains with pinyin", match, matchHits);
        Print("  plain folded substring search", plainSearch, plainHits);
        std::printf("  ratio %.2f (fastest %.2f); goal within 1.50\n", match.median_ms / plainSearch.median_ms,
                    match.min_ms / plainSearch.min_ms);
    }
    return 0;
}
