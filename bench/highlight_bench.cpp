// Finding and carrying over the marked ranges of 10,000 names for a three-term query, against a
// bare loop over the same names that folds each one and searches it once per term.

#include "bench/bench_clock.h"
#include "ui/graphics/search_highlight.h"
#include "ui/view_model/highlight_terms.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using quorl::bench::Timing;
using quorl::bench::TimeRuns;

// A fixed sequence, so that every run and every machine measures the same names.
struct Lcg {
    uint32_t state = 12345;
    // Steps the generator and answers a value from 0 to bound - 1, so bound must not be 0. The low
    // bits of a generator modulo 2^32 repeat after few steps, so the lowest eight are shifted out
    // before the remainder is taken.
    uint32_t Next(uint32_t bound) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    }
};

// Even positions get Latin words, odd ones Chinese. The draws come in a fixed order (length,
// extension, then words), so an extra draw anywhere changes the sequence for what follows it.
std::vector<std::wstring> MakeNames(size_t count) {
    const wchar_t* latin[] = {L"Annual", L"Report", L"draft", L"2024", L"Budget", L"notes", L"final", L"scan",
                              L"invoice", L"Photo", L"backup", L"Q3"};
    const wchar_t* cjk[] = {L"\x5E74\x5EA6", L"\x62A5\x544A", L"\x9884\x7B97", L"\x4F1A\x8BAE", L"\x8BB0\x5F55",
                            L"\x7167\x7247", L"\x5907\x4EFD", L"2024"};
    const wchar_t* extensions[] = {L".pdf", L".docx", L".txt", L".jpg", L".xlsx"};
    Lcg random;
    std::vector<std::wstring> names;
    names.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const bool useCjk = i % 2 == 1;
        const size_t target = 20 + random.Next(61);  // 20 to 80 units with the extension
        std::wstring name;
        const std::wstring extension = extensions[random.Next(5)];
        // Stops once the stem is long enough, so the resize below only ever cuts. With a target of
        // 25 and ".docx", words are added until the stem has at least 20 units, and it is then cut
        // to exactly 20.
        while (name.size() + extension.size() < target) {
            // Only Chinese names draw here, to pick between the two separators; Latin names take a
            // space without using up a number.
            if (!name.empty()) name += useCjk && random.Next(2) ? L"_" : L" ";
            name += useCjk ? cjk[random.Next(8)] : latin[random.Next(12)];
        }
        name.resize(target - extension.size(), L'x');
        names.push_back(name + extension);
    }
    return names;
}

// The name as a row shows it with extensions hidden.
std::wstring WithoutExtension(const std::wstring& name) {
    const size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos ? name : name.substr(0, dot);
}

void Print(const char* what, const Timing& timing) {
    std::printf("%-44s median %8.2f ms   fastest %8.2f ms\n", what, timing.median_ms, timing.min_ms);
}

}  // namespace

int main() {
    const std::vector<std::wstring> names = MakeNames(10000);
    std::vector<std::wstring> displayed;
    for (const std::wstring& name : names) displayed.push_back(WithoutExtension(name));
    const std::wstring query = L"report 2024 \x62A5\x544A";
    const std::vector<quorl::index::QueryTerm> terms = quorl::ui::HighlightTerms(L"", query);
    // Written in folded form already, since the bare loop folds the names but not the terms.
    const std::vector<std::wstring> termTexts = {L"report", L"2024", L"\x62A5\x544A"};
    std::printf("%zu names, %zu terms\n", names.size(), terms.size());

    // The sums are printed at the end, which gives the measured calls a used result, so they
    // cannot be optimised away.
    size_t marked = 0;
    const Timing find = TimeRuns(21, [&] {
        for (const std::wstring& name : names) marked += quorl::ui::FindHighlightRanges(name, terms).size();
    });
    size_t mapped = 0;
    const Timing findAndMap = TimeRuns(21, [&] {
        for (size_t i = 0; i < names.size(); ++i) {
            const auto ranges = quorl::ui::FindHighlightRanges(names[i], terms);
            mapped += quorl::ui::MapHighlightRanges(names[i], displayed[i], ranges).size();
        }
    });
    size_t found = 0;
    const Timing bare = TimeRuns(21, [&] {
        // Lives outside the name loop so that its buffer is reused instead of allocated for each
        // name.
        std::wstring folded;
        for (const std::wstring& name : names) {
            folded.assign(name);
            for (wchar_t& unit : folded) {
                if (unit >= L'A' && unit <= L'Z') unit = static_cast<wchar_t>(unit - L'A' + L'a');
            }
            // Adds at most 1 per name and term, because one find stops at the first hit; the two
            // sums above add up ranges instead.
            for (const std::wstring& term : termTexts) found += folded.find(term) != std::wstring::npos;
        }
    });

    Print("FindHighlightRanges", find);
    Print("FindHighlightRanges + MapHighlightRanges", findAndMap);
    Print("bare loop: fold + find per term", bare);
    std::printf("ratio find / bare: %.2f (fastest %.2f); find+map / bare: %.2f (fastest %.2f)\n",
                find.median_ms / bare.median_ms, find.min_ms / bare.min_ms, findAndMap.median_ms / bare.median_ms,
                findAndMap.min_ms / bare.min_ms);
    std::printf("checksums %zu %zu %zu\n", marked, mapped, found);
    return 0;
}
