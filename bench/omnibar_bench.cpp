// What one typed character of the omnibar costs its suggestion list, in one run: a rebuild of the
// entries (fifteen commands, sixteen recent folders, 48 name-search hits) for every prefix of a
// typed text, against the bare case-insensitive containment tests of the same texts (the command
// labels, the folders' names and paths) for the same prefix (goal: within 3 times). Run by hand
// under Wine; prints its figures and never fails on speed.

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/commands/omnibar_entries.h"
#include "bench/bench_clock.h"
#include "core/ui_language.h"

namespace {

constexpr int kRuns = 200;
constexpr wchar_t kTyped[] = L"quarterly rep";

// The labels of the fifteen commands the omnibar offers, as the builder reads them.
constexpr int32_t kCommandLabels[] = {1230, 1233, 1234, 1099, 1223, 1117, 1717, 1000,
                                      2512, 1312, 1320, 1369, 1311, 1333, 1334};

std::vector<std::wstring> RecentFolders() {
    std::vector<std::wstring> folders;
    for (int i = 0; i < 16; ++i) {
        folders.push_back(L"\\\\?\\C:\\Users\\someone\\Documents\\Projects\\Quarterly report " + std::to_wstring(i));
    }
    return folders;
}

std::vector<quorl::OmnibarResult> Hits() {
    std::vector<quorl::OmnibarResult> hits;
    for (int i = 0; i < 48; ++i) {
        const std::wstring name = L"Quarterly report draft " + std::to_wstring(i) + L".docx";
        hits.push_back({L"\\\\?\\D:\\Work\\Finance\\Reports\\" + name, name, i % 6 == 0});
    }
    return hits;
}

}  // namespace

int main() {
    quorl::ui::InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
    const std::vector<std::wstring> recent = RecentFolders();
    const std::vector<quorl::OmnibarResult> hits = Hits();
    const std::wstring current = L"\\\\?\\C:\\Users\\someone\\Desktop";
    std::vector<std::wstring> labels;
    for (const int32_t id : kCommandLabels) labels.push_back(quorl::ui::LocalizedString(id));
    std::vector<std::wstring> names;
    for (const std::wstring& folder : recent) names.push_back(quorl::FolderDisplayName(folder));

    const std::wstring typed_text = kTyped;
    size_t entries_seen = 0;
    size_t matches_seen = 0;
    const quorl::bench::Timing rebuild = quorl::bench::TimeRuns(kRuns, [&] {
        for (size_t length = 1; length <= typed_text.size(); ++length) {
            entries_seen += quorl::BuildOmnibarEntries(typed_text.substr(0, length), recent, hits, false,
                                                       hits.size(), current)
                                .size();
        }
    });
    const quorl::bench::Timing bare = quorl::bench::TimeRuns(kRuns, [&] {
        for (size_t length = 1; length <= typed_text.size(); ++length) {
            const std::wstring typed = typed_text.substr(0, length);
            for (const std::wstring& label : labels) matches_seen += quorl::ContainsIgnoringCase(label, typed);
            for (size_t i = 0; i < recent.size(); ++i) {
                matches_seen += quorl::ContainsIgnoringCase(names[i], typed);
                matches_seen += quorl::ContainsIgnoringCase(recent[i], typed);
            }
        }
    });

    const double characters = static_cast<double>(typed_text.size());
    std::printf("omnibar suggestions over %zu typed characters, %d runs (entries %zu, matches %zu)\n",
                typed_text.size(), kRuns, entries_seen, matches_seen);
    std::printf("  rebuild per character:      median %.4f ms  fastest %.4f ms\n", rebuild.median_ms / characters,
                rebuild.min_ms / characters);
    std::printf("  bare containment per char:  median %.4f ms  fastest %.4f ms\n", bare.median_ms / characters,
                bare.min_ms / characters);
    std::printf("  ratio of medians: %.2f (goal: within 3)\n", rebuild.median_ms / bare.median_ms);
    return 0;
}
