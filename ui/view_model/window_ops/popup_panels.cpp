/*
 * Builds the sort panel and the group panel of the active pane and opens them under their toolbar
 * buttons. Each panel function reads the pane's location and state, leaves out the options that do
 * not fit there, fills one row per remaining option with a preview, and hands the finished spec to
 * OpenUnder. The id of a row is the sort column or grouping mode itself, and it comes back to
 * ApplyPopupListChoice when the user chooses. The sort previews order a few made-up entries, while
 * the group previews count the pane's real rows.
 */
#include "ui/view_model/window_ops/popup_panels.h"

#include <algorithm>
#include <array>
#include <cwchar>
#include <numeric>
#include <unordered_map>
#include <utility>

#include "app/window/app_state.h"
#include "common/size_and_date_text.h"
#include "ui/view_model/window_ops/popup_list_input.h"
#include "app/panes/window_ops/virtual_location.h"
#include "common/fill_text.h"
#include "core/ui_language.h"
#include "fs/group_listing.h"
#include "fs/sort_listing.h"
#include "fs/path_forms.h"
#include "ui/renderer/toolbar_layout.h"
#include "ui/view_model/view_model_texts.h"

namespace quorl {
namespace {

// Also the base of a run: grouping mode 4 adds a rank of 0 to 7, so the texts 2291 to 2298 must
// stay consecutive and in rank order.
constexpr int32_t kTextFolders = 2291;
constexpr int32_t kTextCurrent = 2333;
constexpr int32_t kTextScroll = 2334;
constexpr int32_t kTextApply = 2335;
constexpr int32_t kTextCancel = 1331;
constexpr int32_t kTextItemCount = 2336;
constexpr int32_t kTextOneItemCount = 2301;
constexpr int32_t kTextGroupCount = 2331;
constexpr int32_t kTextOneGroupCount = 2330;
constexpr int32_t kTextFlat = 2332;
constexpr int32_t kTextOrder = 2341;
constexpr int32_t kTextFoldersCaption = 2342;
// First of three consecutive texts, 2343 to 2345, indexed by folder placement 0 to 2.
constexpr int32_t kTextTop = 2343;
constexpr int32_t kTextSampleNames = 2346;
constexpr int32_t kTextSampleFolders = 2347;
constexpr int32_t kTextApplyToAllFolders = 2504;
constexpr int32_t kTextOtherNames = 2290;
// First of nine consecutive texts, 2281 to 2289, indexed by the rank of a date group.
constexpr int32_t kTextFirstDateGroup = 2281;
constexpr int32_t kTextNoTag = 2329;

constexpr uint64_t kHour = 36'000'000'000ull;  // in FILETIME units of 100 ns
constexpr size_t kPreviewRows = 8;
// Bounds the work done on the UI thread when the group panel opens. In a longer listing the counts
// cover only the first 20000 rows.
constexpr size_t kGroupRowLimit = 20000;
// Limits the groups listed in an option's preview; the badge still counts all the groups found.
constexpr size_t kNamedGroups = 8;

struct SortOptionRow {
    int32_t column;
    int32_t label;
    int32_t description;
    int32_t icon;
    uint32_t color_a;
    uint32_t color_b;
};

// In the order the panel shows the options, which is not the column order. The size is written
// out, so a row taken away without lowering the 7 would leave a zeroed entry that acts as a second
// column 0.
constexpr std::array<SortOptionRow, 7> kSortOptions{{
    {0, 1071, 2348, 35, 0xA78BFA, 0x6D28D9},
    {1, 1073, 2349, 20, 0x34D399, 0x0F766E},
    {5, 2371, 2373, 1, 0x60A5FA, 0x1D4ED8},
    {6, 2372, 2374, 44, 0xFB923C, 0xC2410C},
    {2, 1075, 2350, 22, 0xFBBF24, 0xB45309},
    {3, 1076, 2351, 51, 0xF472B6, 0xBE185D},
    {4, 1072, 2352, 15, 0x22D3EE, 0x0E7490},
}};

// Per sample: whether it is a folder, its age in hours, its size and the index of its folder in
// the folder text.
struct SampleRow {
    bool folder;
    uint64_t age_hours;
    uint64_t size;
    size_t folder_index;
};

// Matched by position with the names in the sample text, so the order here and there must agree.
// The folder index goes up to 3, so the folder text needs four parts; a sample whose index is out
// of range gets no path.
constexpr std::array<SampleRow, 7> kSamples{{
    {true, 30, 0, 1},
    {true, 288, 0, 0},
    {false, 2, 1'240'000, 0},
    {false, 72, 3'400'000, 1},
    {false, 960, 48'000, 0},
    {false, 168, 26'000, 3},
    {false, 4800, 5'100'000, 2},
}};

constexpr std::array<uint32_t, 7> kTypeColours{0x60A5FA, 0xF472B6, 0xFBBF24, 0x34D399, 0xA78BFA, 0xF87171, 0x22D3EE};
constexpr uint32_t kFolderColour = 0xE8B64C;

// Decides which groupings are offered. A folder or other place gets modes 0 to 5, a special one
// modes 0 to 4 and 6, and a recent one just 0 to 4.
enum class Place { kFolder, kSpecial, kRecent, kOther };

// What the location of a pane is for the group panel.
Place PlaceOf(const std::wstring& path) {
    std::wstring kind;
    if (!ParseVirtualLocation(path, &kind, nullptr)) return Place::kFolder;
    if (kind == L"search" || kind == L"saved-search" || kind == L"tag" || kind == L"recycle") return Place::kSpecial;
    if (kind == L"recent") return Place::kRecent;
    return Place::kOther;
}

// Splits a 64-bit count of 100 ns units into the two halves; NowFileTime joins them. Times are
// added and subtracted in the joined form, where a borrow between the halves needs no care.
FILETIME ToFileTime(uint64_t value) {
    return FILETIME{static_cast<DWORD>(value & 0xFFFFFFFFull), static_cast<DWORD>(value >> 32)};
}

uint64_t NowFileTime() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

// The seven samples of the sort preview, with their paths when `with_paths`.
std::vector<fs::DirEntry> BuildSamples(bool with_paths) {
    const std::vector<std::wstring> names = SplitOnBar(ui::LocalizedString(kTextSampleNames));
    const std::vector<std::wstring> folders = SplitOnBar(ui::LocalizedString(kTextSampleFolders));
    // Read once, so that all samples are aged from the same moment and their distances stay exact.
    const uint64_t now = NowFileTime();
    std::vector<fs::DirEntry> samples;
    const size_t count = std::min(names.size(), kSamples.size());
    for (size_t i = 0; i < count; ++i) {
        const SampleRow& row = kSamples[i];
        fs::DirEntry entry;
        entry.name = names[i];
        entry.is_directory = row.folder;
        entry.attributes = row.folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
        entry.size = row.size;
        const uint64_t modified = now - row.age_hours * kHour;
        entry.modified = ToFileTime(modified);
        // Steps back 1, 6, 4, 2, 7, 5 and 3 days for the seven samples, which makes the created
        // order differ from the modified one. Sample 2 was modified 2 hours ago but created 98
        // hours ago, behind sample 0 at 54 hours.
        entry.created = ToFileTime(modified - static_cast<uint64_t>((5 * i % 7) + 1) * 24 * kHour);
        // Floating point, because a quarter of an age need not be a whole hour: sample 0 gives 0 +
        // 30 * 0.25 = 7.5 hours.
        const double accessed_hours = static_cast<double>((i % 3) * 3) + static_cast<double>(row.age_hours) * 0.25;
        entry.accessed = ToFileTime(now - static_cast<uint64_t>(accessed_hours * static_cast<double>(kHour)));
        if (with_paths && row.folder_index < folders.size()) {
            entry.path = L"C:\\" + folders[row.folder_index] + L"\\" + entry.name;
        }
        samples.push_back(std::move(entry));
    }
    return samples;
}

// Hashes the type text with 32-bit FNV-1a, relying on unsigned wraparound, and takes the remainder
// as palette index. The type text is upper-cased, so "a.pdf" and "b.PDF" share a colour, as do all
// files without an extension.
uint32_t SampleColour(const fs::DirEntry& entry) {
    if (entry.is_directory) return kFolderColour;
    uint32_t hash = 0x811C9DC5u;
    for (const wchar_t unit : EntryTypeText(entry)) {
        hash ^= static_cast<uint16_t>(unit);
        hash *= 16777619u;
    }
    return kTypeColours[hash % kTypeColours.size()];
}

std::array<std::wstring, 2> DirectionLabels(int column) {
    if (column == 1 || column == 5 || column == 6) return {ui::LocalizedString(2337), ui::LocalizedString(2338)};
    if (column == 3) return {ui::LocalizedString(2339), ui::LocalizedString(2340)};
    return {L"A\u2192Z", L"Z\u2192A"};
}

// The text after the last '\' that is not the final character, or the whole text.
std::wstring LastComponent(const std::wstring& text) {
    if (text.size() < 2) return text;
    // Starting at the last character but one skips a closing backslash: "C:\Docs\" gives "Docs\",
    // and "C:\" stays whole. The length check above keeps size() - 2 from wrapping round.
    const size_t cut = text.find_last_of(L'\\', text.size() - 2);
    return cut == std::wstring::npos ? text : text.substr(cut + 1);
}

std::wstring UpperCased(std::wstring text) {
    if (!text.empty()) CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

void FillFooterHints(ui::PopupListSpec& spec) {
    spec.currentLabel = ui::LocalizedString(kTextCurrent);
    spec.scrollHint = ui::LocalizedString(kTextScroll);
    spec.applyHint = ui::LocalizedString(kTextApply);
    spec.cancelHint = ui::LocalizedString(kTextCancel);
}

// Opens the panel under the toolbar element `element` (a ToolbarLayout index) as the renderer lays
// the toolbar out for the window now.
void OpenUnder(AppState& state, ui::PopupListSpec&& spec, size_t element, bool sort_panel) {
    ui::MainRenderer& renderer = state.renderer;
    const float width = static_cast<float>(state.compositor.width);
    const float height = static_cast<float>(state.compositor.height);
    // The 600 is scaled to pixels, so at a scale of 1.5 the toolbar counts as compact when less
    // than 900 pixels remain beside the sidebar. The anchor matches the drawn button only while
    // this agrees with the renderer's own layout.
    const bool compact = width - renderer.SidebarWidth(width) < 600.0f * renderer.scale;
    const float filter = state.activePane != nullptr ? state.activePane->filter_box_progress : 0.0f;
    ui::ToolbarLayout layout;
    renderer.LayoutToolbar(layout, width, renderer.NewButtonWidth(compact), filter);
    D2D1_RECT_F anchor = layout[element];
    // A window too narrow for the group chip still opens its panel, under the Sort by button.
    if (anchor.right <= anchor.left) anchor = layout[ui::ToolbarLayout::kSort];

    // Must go with every opening: ApplyPopupListChoice reads this flag to tell a sort column from
    // a grouping mode, as both are plain numbers from 0 up.
    MarkPopupPanelOpen(sort_panel);
    renderer.popupList.Show(std::move(spec), anchor, D2D1_RECT_F{0.0f, 0.0f, width, height}, renderer.scale,
                            renderer.animationsQuery());
    if (state.framePump.Running()) state.framePump.Wake();
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

// A preview group while it is counted.
struct CountedGroup {
    std::wstring key;
    int32_t rank = 0;
    // Index in the counted rows of the group's first member, which stands for the whole group when
    // groups are compared and named.
    size_t first = 0;
    uint32_t count = 0;
};

}  // namespace

// Keeps empty parts, so positions hold: "a||b" gives "a", "" and "b", and an empty text gives one
// empty part rather than none.
std::vector<std::wstring> SplitOnBar(std::wstring_view text) {
    std::vector<std::wstring> parts;
    size_t start = 0;
    while (true) {
        const size_t bar = text.find(L'|', start);
        parts.emplace_back(text.substr(start, bar == std::wstring_view::npos ? std::wstring_view::npos : bar - start));
        if (bar == std::wstring_view::npos) break;
        start = bar + 1;
    }
    return parts;
}

// Converts to local time before comparing years, so that an entry near New Year is judged by the
// user's calendar. Dates of the current year show month and day only; a time that cannot be
// converted gives "-".
std::wstring ShortDateText(const FILETIME& time) {
    SYSTEMTIME utc{};
    SYSTEMTIME local{};
    if (!FileTimeToSystemTime(&time, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) return L"-";
    SYSTEMTIME today{};
    GetLocalTime(&today);
    wchar_t text[32] = {};
    if (local.wYear == today.wYear) {
        swprintf(text, 32, L"%02u-%02u", local.wMonth, local.wDay);
    } else {
        swprintf(text, 32, L"%04u-%02u-%02u", local.wYear, local.wMonth, local.wDay);
    }
    return text;
}

std::wstring EntryTypeText(const fs::DirEntry& entry) {
    if (entry.is_directory) return ui::LocalizedString(kTextFolders);
    const size_t dot = entry.name.find_last_of(L'.');
    // A leading dot does not start an extension and a closing dot has none after it, so ".config"
    // and "name." both give "-", while "a.tar.gz" gives "GZ".
    if (dot == std::wstring::npos || dot == 0 || dot + 1 >= entry.name.size()) return L"-";
    return UpperCased(entry.name.substr(dot + 1));
}

std::wstring SortPreviewDetail(const fs::DirEntry& entry, int column) {
    switch (column) {
        case 1: return ShortDateText(entry.modified);
        case 5: return ShortDateText(entry.created);
        case 6: return ShortDateText(entry.accessed);
        case 3: return entry.is_directory ? std::wstring(L"\u2014") : FormatByteSize(entry.size, false, kByteSizeSpaced);
        case 4: return LastComponent(app::EntryLocationText(entry));
        default: return EntryTypeText(entry);
    }
}

void ShowSortPanel(AppState& state) {
    const app::Tab* pane = state.activePane;
    if (pane == nullptr) return;
    std::wstring kind;
    const bool is_virtual = ParseVirtualLocation(pane->path, &kind, nullptr);
    // These two places open no sort panel at all.
    if (is_virtual && (kind == L"starred" || kind == L"recent")) return;
    const bool search = is_virtual && (kind == L"search" || kind == L"saved-search");
    const bool shows_paths = search || (is_virtual && kind == L"recycle");
    const bool name_search = search && !pane->content_results;

    const std::vector<fs::DirEntry> samples = BuildSamples(shows_paths);
    // Clamped because the value selects one of the three placements previewed below; it also
    // returns as the chosen placement when an option is applied.
    const int32_t folder_mode = std::clamp(state.settings.folder_sort_mode, 0, 2);

    ui::PopupListSpec spec;
    spec.sortMode = true;
    spec.direction = pane->sort_direction == 1 ? 1 : 0;
    spec.foldersMode = folder_mode;
    for (const SortOptionRow& row : kSortOptions) {
        const int column = row.column;
        // Together these tests leave columns 0, 1, 5, 6, 2 and 3 for a folder, 0, 1 and 3 for a
        // search by name, and 0, 1, 2, 3 and 4 for content results of a search or the recycle bin.
        if (column == 4 && !shows_paths) continue;
        if (name_search && (column == 2 || column == 4)) continue;
        if (shows_paths && (column == 5 || column == 6)) continue;
        ui::PopupListRow option;
        option.id = column;
        option.icon = row.icon;
        option.title = ui::LocalizedString(row.label);
        option.subtitle = ui::LocalizedString(row.description);
        option.glowColor = row.color_a;
        option.glowColor2 = row.color_b;
        option.directionLabels = DirectionLabels(column);
        const size_t shown = std::min(kPreviewRows, samples.size());
        // Prepares a preview for each pairing of direction and folder placement, six per option.
        // The list index is direction * 3 + placement, so direction 1 with placement 2 fills list
        // 5. Indices are sorted instead of entries, which leaves the shared samples in place for
        // the next pairing.
        for (int direction = 0; direction < 2; ++direction) {
            for (uint8_t placement = 0; placement < 3; ++placement) {
                std::vector<size_t> order(samples.size());
                std::iota(order.begin(), order.end(), size_t{0});
                std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(shown), order.end(),
                                  [&](size_t a, size_t b) {
                                      return app::CompareEntries(samples[a], samples[b], column, direction, placement);
                                  });
                std::vector<ui::PopupListSampleEntry>& list = option.samples[static_cast<size_t>(direction * 3 + placement)];
                for (size_t i = 0; i < shown; ++i) {
                    const fs::DirEntry& sample = samples[order[i]];
                    list.push_back({sample.name, SortPreviewDetail(sample, column), SampleColour(sample)});
                }
            }
        }
        // A position among the rows kept, not a column number: in a folder, column 2 is the fifth
        // row and gives 4. It has to be taken before the row is added. When the pane's column is
        // not offered, the spec's default stays.
        if (column == pane->sort_column) spec.currentIndex = static_cast<int32_t>(spec.rows.size());
        spec.rows.push_back(std::move(option));
    }

    FillFooterHints(spec);
    spec.directionCaption = ui::LocalizedString(kTextOrder);
    spec.foldersCaption = ui::LocalizedString(kTextFoldersCaption);
    for (size_t i = 0; i < 3; ++i) spec.foldersLabels[i] = ui::LocalizedString(kTextTop + static_cast<int32_t>(i));
    OpenUnder(state, std::move(spec), ui::ToolbarLayout::kSort, true);
}

std::wstring GroupDisplayName(int mode, int rank, const std::wstring& key, const fs::DirEntry& first,
                              const std::vector<std::wstring>& tag_names) {
    switch (mode) {
        case 1: {
            static constexpr const wchar_t* kRanges[] = {L"0 \u2013 9", L"A \u2013 H", L"I \u2013 P", L"Q \u2013 Z"};
            if (rank >= 0 && rank < 4) return kRanges[rank];
            return ui::LocalizedString(kTextOtherNames);
        }
        case 2: return ui::LocalizedString(kTextFirstDateGroup + std::clamp(rank, 0, 8));
        case 3:
            if (rank == 0) return ui::LocalizedString(kTextFolders);
            // The first two characters of the key are not part of the visible name, so a key of
            // two characters or fewer has nothing to show and gives "-".
            return key.size() < 3 ? std::wstring(L"-") : UpperCased(key.substr(2));
        case 4: return ui::LocalizedString(kTextFolders + std::clamp(rank, 0, 7));
        case 5:
            // The rank is used as an index into the tag names, so these must be in catalogue
            // order. A rank past the end means no tag.
            if (rank >= 0 && static_cast<size_t>(rank) < tag_names.size()) return tag_names[static_cast<size_t>(rank)];
            return ui::LocalizedString(kTextNoTag);
        case 6: return LastComponent(app::EntryLocationText(first));
        default: return {};
    }
}

void BuildGroupOption(ui::PopupListRow& option, const app::Tab& pane, const GroupOptionRow& row,
                      const std::vector<const fs::DirEntry*>& rows) {
    option.id = row.value;
    option.icon = row.icon;
    option.title = ui::LocalizedString(row.label);
    option.glowColor = row.color_a;
    option.glowColor2 = row.color_b;
    const uint8_t mode = static_cast<uint8_t>(row.value);
    if (mode == 0) {
        option.badge = ui::LocalizedString(kTextFlat);
        option.subtitle = ui::FormatLocalizedCount(rows.size() == 1 ? kTextOneItemCount : kTextItemCount,
                                                   static_cast<uint32_t>(rows.size()));
        return;
    }

    app::GroupContext context;
    std::vector<std::wstring> tag_names;
    if (mode == 2) {
        context = app::DateGroupBoundaries(pane.sort_column);
    } else if (mode == 5) {
        context.tags = app::BuildTagGroupMap(pane.path);
        // Without a snapshot the names stay empty, and every group of this mode is then labelled
        // with the no-tag text.
        if (const auto snapshot = app::GetTagCatalogSnapshot()) {
            for (const app::TagCatalogTag& tag : snapshot->tags) tag_names.push_back(tag.name);
        }
    }

    std::vector<CountedGroup> groups;
    std::unordered_map<std::wstring, size_t> by_key;
    // Rows of one group mostly follow each other, so the previous row's group is tried before the
    // map.
    size_t index = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        std::wstring key = app::GroupKeyOf(*rows[i], mode, context);
        if (groups.empty() || groups[index].key != key) {
            const auto found = by_key.find(key);
            if (found == by_key.end()) {
                index = groups.size();
                // The key is copied here and moved into the map only afterwards; the other way
                // round the group would hold an emptied key. Keys a, a, b, a end as two groups
                // counting 3 and 1.
                groups.push_back({key, app::GroupOf(*rows[i], mode, context), i, 0});
                by_key.emplace(std::move(key), index);
            } else {
                index = found->second;
            }
        }
        ++groups[index].count;
    }
    // Sorting comes after all counting, since the map refers to groups by their position. Groups
    // that compare equal keep the order in which their first rows appeared.
    std::stable_sort(groups.begin(), groups.end(), [&](const CountedGroup& a, const CountedGroup& b) {
        return app::CompareGroups(*rows[a.first], *rows[b.first], mode, context, pane.sort_column,
                                  pane.sort_direction) < 0;
    });

    const size_t named = std::min(kNamedGroups, groups.size());
    std::wstring description;
    for (size_t i = 0; i < named; ++i) {
        const CountedGroup& group = groups[i];
        ui::PopupListGroupPreview preview;
        preview.name = GroupDisplayName(mode, group.rank, group.key, *rows[group.first], tag_names);
        preview.count = static_cast<int32_t>(std::min<uint32_t>(group.count, INT32_MAX));
        // Only the first three names go into the subtitle, joined by a middle dot.
        if (i < 3) {
            if (i > 0) description += L" \u00B7 ";
            description += preview.name;
        }
        option.groups.push_back(std::move(preview));
    }
    option.badge = ui::FormatLocalizedCount(groups.size() == 1 ? kTextOneGroupCount : kTextGroupCount,
                                            static_cast<uint32_t>(groups.size()));
    option.subtitle = std::move(description);
}

void ShowGroupPanel(AppState& state) {
    const app::Tab* pane = state.activePane;
    if (pane == nullptr) return;
    const Place place = PlaceOf(pane->path);

    // The rows in the order the pane shows them, up to the limit. A listing's entries are read in
    // place; content results are copied out of their store, which holds them only by page.
    std::vector<const fs::DirEntry*> rows;
    std::vector<fs::DirEntry> copies;
    if (pane->content_results && !pane->placeholder) {
        const uint64_t count = std::min<uint64_t>(pane->RowCount(), kGroupRowLimit);
        copies.reserve(static_cast<size_t>(count));
        for (uint64_t row = 0; row < count; ++row) copies.push_back(pane->EntryAt(row));
        // Pointers are taken only once every copy is in the vector, so no later growth can move
        // the entries they point to.
        for (const fs::DirEntry& entry : copies) rows.push_back(&entry);
    } else if (pane->listing && !pane->placeholder) {
        const std::vector<fs::DirEntry>& listing = *pane->listing;
        // The filtered rows count only if they were made for the filter text as it is now;
        // otherwise the whole listing is grouped.
        const bool filtered = pane->visible_rows && pane->visible_rows_filter == pane->filter_text;
        const size_t available = filtered ? pane->visible_rows->size() : listing.size();
        rows.reserve(std::min(available, kGroupRowLimit));
        for (size_t i = 0; i < available && rows.size() < kGroupRowLimit; ++i) {
            const int64_t source = filtered ? (*pane->visible_rows)[i] : static_cast<int64_t>(i);
            // An index outside the listing is skipped, and does not use up any of the row limit.
            if (source >= 0 && static_cast<uint64_t>(source) < listing.size()) {
                rows.push_back(&listing[static_cast<size_t>(source)]);
            }
        }
    }

    static constexpr std::array<GroupOptionRow, 7> kGroupOptions{{
        {0, 2276, 37, 0x94A3B8, 0x475569},
        {1, 2277, 35, 0xA78BFA, 0x6D28D9},
        {2, 2278, 20, 0x34D399, 0x0F766E},
        {3, 2279, 22, 0xFBBF24, 0xB45309},
        {4, 2280, 51, 0xF472B6, 0xBE185D},
        {5, 2328, 28, 0x60A5FA, 0x1D4ED8},
        {6, 1120, 15, 0x22D3EE, 0x0E7490},
    }};
    ui::PopupListSpec spec;
    for (const GroupOptionRow& row : kGroupOptions) {
        if (row.value == 5 && (place == Place::kSpecial || place == Place::kRecent)) continue;
        if (row.value == 6 && place != Place::kSpecial) continue;
        ui::PopupListRow option;
        BuildGroupOption(option, *pane, row, rows);
        if (row.value == pane->group_mode) spec.currentIndex = static_cast<int32_t>(spec.rows.size());
        spec.rows.push_back(std::move(option));
    }

    FillFooterHints(spec);
    // The action for all folders is offered only from a real folder path, not from results, an
    // empty path or a virtual location.
    if (place != Place::kSpecial && place != Place::kRecent && !pane->content_results && !pane->path.empty() &&
        !fs::IsVirtualPath(pane->path)) {
        spec.footerAction = ui::LocalizedString(kTextApplyToAllFolders);
    }
    OpenUnder(state, std::move(spec), ui::ToolbarLayout::kGroup, false);
}

}  // namespace quorl

namespace quorl::ui {

// The caller picks the text for one or for many; a count of zero takes the one for many.
std::wstring FormatLocalizedCount(int32_t id, uint32_t count) {
    const std::wstring number = quorl::FormatCount(count);
    return FillText(LocalizedString(id), {number}, 128);
}

}  // namespace quorl::ui
