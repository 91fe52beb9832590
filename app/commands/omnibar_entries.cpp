#include "app/commands/omnibar_entries.h"

#include <windows.h>

#include <algorithm>
#include <array>

#include "app/commands/menu_builders.h"
#include "common/ordinal_text.h"
#include "common/path_text.h"
#include "common/text_trim.h"
#include "core/ui_language.h"
#include "fs/path_forms.h"
#include "index/query/query.h"

namespace quorl {
namespace {

// One command the omnibar offers by name.
struct OmnibarCommandRow {
    uint32_t id;
    int32_t label;
    const wchar_t* glyph;
    const wchar_t* shortcut;
    int32_t layout_icon;
};

constexpr std::array<OmnibarCommandRow, 15> kOmnibarCommands = {{
    {51, 1230, L"", L"Ctrl+Alt+2", 2},
    {54, 1233, L"", L"Ctrl+Alt+4", 5},
    {55, 1234, L"\uE8C8", L"Ctrl+Alt+C", 0},
    {11, 1099, L"\uE8F4", L"Ctrl+Shift+N", 0},
    {57, 1223, L"\uE8B7", L"", 0},
    {9, 1117, L"\uE71B", L"Ctrl+Shift+C", 0},
    {60, 1717, L"\uE721", L"", 0},
    {61, 1000, L"\uE713", L"", 0},
    {196, 2512, L"\uE7E8", L"", 0},
    {177, 1312, L"\uE75C", L"", 0},
    {173, 1320, L"\uE8AC", L"Ctrl+Shift+R", 0},
    {174, 1369, L"\uE721", L"Ctrl+Shift+F", 0},
    {16, 1311, L"\uE8B3", L"Ctrl+A", 0},
    {17, 1333, L"\uE7A1", L"Ctrl+I", 0},
    {18, 1334, L"\uE71C", L"Ctrl+Shift+A", 0},
}};

constexpr int32_t kTextSearchContentsInResults = 1417;
constexpr int32_t kTextShowAllResults = 1244;
constexpr int32_t kTextResultCount = 1719;
constexpr int32_t kTextRecentNote = 1245;

constexpr wchar_t kOmnibarFolderGlyph[] = L"\uE8B7";
constexpr wchar_t kOmnibarFileGlyph[] = L"\uE8A5";
constexpr wchar_t kOmnibarSearchGlyph[] = L"\uE721";

bool IsOmnibarDriveLetter(wchar_t unit) { return (unit >= L'A' && unit <= L'Z') || (unit >= L'a' && unit <= L'z'); }

std::wstring LowerForOmnibarMatch(std::wstring_view text) {
    if (text.empty()) return {};
    const int length = static_cast<int>(text.size());
    const int needed = LCMapStringEx(LOCALE_NAME_USER_DEFAULT, LCMAP_LOWERCASE | LCMAP_LINGUISTIC_CASING, text.data(),
                                     length, nullptr, 0, nullptr, nullptr, 0);
    if (needed <= 0) return std::wstring(text);
    std::wstring lowered(static_cast<size_t>(needed), L'\0');
    const int written = LCMapStringEx(LOCALE_NAME_USER_DEFAULT, LCMAP_LOWERCASE | LCMAP_LINGUISTIC_CASING,
                                      text.data(), length, lowered.data(), needed, nullptr, nullptr, 0);
    if (written <= 0) return std::wstring(text);
    lowered.resize(static_cast<size_t>(written));
    return lowered;
}

// The count note keeps the table's "%zu" placeholder, so a translation may put it anywhere.
std::wstring FillResultCountNote(std::wstring_view format, uint64_t count) {
    std::wstring note(format);
    const size_t at = note.find(L"%zu");
    if (at != std::wstring::npos) note.replace(at, 3, std::to_wstring(count));
    return note;
}

// Name terms or content words: the parser takes "content:" words out of the groups, and a query
// of them alone is what the show-all entry offers to search the contents for.
bool OmnibarQueryHasTerms(const index::Query& query) {
    return !query.content_terms.empty() ||
           std::any_of(query.groups.begin(), query.groups.end(),
                       [](const std::vector<index::QueryTerm>& group) { return !group.empty(); });
}

// Windows compares folder paths without regard to letter case, so a folder typed "c:\work" is the
// one shown as "C:\Work".
bool IsShownOmnibarFolder(const std::vector<std::wstring>& shown, const std::wstring& extended) {
    return std::any_of(shown.begin(), shown.end(), [&extended](const std::wstring& folder) {
        return common::EqualsIgnoringCase(folder, extended);
    });
}

void SeparateOmnibarGroup(std::vector<ui::FluentMenuItem>& items) {
    if (!items.empty()) items.back().separatorAfter = true;
}

}  // namespace

OmnibarInput ParseOmnibarInput(std::wstring_view text, bool forced_search) {
    OmnibarInput input;
    if (forced_search) {
        input.mode = kOmnibarModeForcedSearch;
    } else if (!text.empty() && text.front() == L'>') {
        input.mode = kOmnibarModeCommands;
        input.prefix = text.front();
        text.remove_prefix(1);
    } else if (!text.empty() && (text.front() == L'/' || text.front() == L'?')) {
        input.mode = kOmnibarModeSearch;
        input.prefix = text.front();
        text.remove_prefix(1);
    }
    input.text = TrimBlanks(text);
    return input;
}

bool IsPathLikeText(std::wstring_view text) {
    const std::wstring trimmed = TrimBlanks(text);
    if (trimmed.size() >= 2) {
        if (IsOmnibarDriveLetter(trimmed[0]) && trimmed[1] == L':') return true;
        if (trimmed[0] == L'\\' && trimmed[1] == L'\\') return true;
    }
    return trimmed.find(L'\\') != std::wstring::npos;
}

bool ContainsIgnoringCase(std::wstring_view text, std::wstring_view needle) {
    if (needle.empty()) return true;
    return LowerForOmnibarMatch(text).find(LowerForOmnibarMatch(needle)) != std::wstring::npos;
}

std::wstring FolderDisplayName(std::wstring_view path) {
    if (path.empty()) return L"This PC";
    std::wstring plain = PlainPathsInText(path);
    if (plain.size() > 1 && plain.back() == L'\\') plain.pop_back();
    const size_t separator = plain.find_last_of(L"\\/");
    if (separator == std::wstring::npos || separator + 1 == plain.size()) return plain;
    return plain.substr(separator + 1);
}

std::vector<ui::FluentMenuItem> BuildOmnibarEntries(const std::wstring& typed,
                                                    const std::vector<std::wstring>& recent_folders,
                                                    const std::vector<OmnibarResult>& results, bool forced_search,
                                                    uint64_t result_count, const std::wstring& current_folder) {
    const OmnibarInput input = ParseOmnibarInput(typed, forced_search);
    const bool path_like = input.mode == kOmnibarModePlain && IsPathLikeText(input.text);
    std::vector<ui::FluentMenuItem> items;

    if (!forced_search && input.mode != kOmnibarModeSearch && !path_like) {
        for (const OmnibarCommandRow& row : kOmnibarCommands) {
            const std::wstring& label = ui::LocalizedString(row.label);
            if (!ContainsIgnoringCase(label, input.text)) continue;
            ui::FluentMenuItem item;
            item.id = row.id;
            item.label = label;
            item.icon = row.glyph;
            item.detail = row.shortcut;
            item.layoutIcon = row.layout_icon;
            item.mnemonic = app::MenuAccessKey(row.id);
            items.push_back(std::move(item));
        }
    }

    const bool has_terms = OmnibarQueryHasTerms(index::ParseQuery(input.text));
    // Results and recent folders are listed once: a folder already among the results is not
    // offered again as a recent one.
    std::vector<std::wstring> shown_folders;
    if (input.mode != kOmnibarModeCommands && (!results.empty() || result_count != 0 || has_terms)) {
        SeparateOmnibarGroup(items);
        const size_t listed = std::min(results.size(), kOmnibarMaxResults);
        for (size_t i = 0; i < listed; ++i) {
            const OmnibarResult& result = results[i];
            ui::FluentMenuItem item;
            item.id = kOmnibarFirstResultCommand + static_cast<uint32_t>(i);
            item.label = result.name;
            item.icon = result.is_folder ? kOmnibarFolderGlyph : kOmnibarFileGlyph;
            item.detail = StripLongPathPrefix(result.path);
            items.push_back(std::move(item));
            std::wstring extended = fs::ToExtendedPath(result.path);
            if (!extended.empty()) shown_folders.push_back(std::move(extended));
        }
        if (!input.text.empty() && !forced_search) {
            SeparateOmnibarGroup(items);
            ui::FluentMenuItem show_all;
            show_all.id = kOmnibarShowAllCommand;
            show_all.label = ui::LocalizedString(has_terms ? kTextSearchContentsInResults : kTextShowAllResults);
            show_all.icon = kOmnibarSearchGlyph;
            show_all.detail = FillResultCountNote(ui::LocalizedString(kTextResultCount), result_count);
            items.push_back(std::move(show_all));
        }
    }

    const std::wstring current = current_folder.empty() ? std::wstring() : fs::ToExtendedPath(current_folder);
    size_t added = 0;
    for (size_t i = 0; i < recent_folders.size() && added < kOmnibarMaxRecentFolders; ++i) {
        const std::wstring& folder = recent_folders[i];
        std::wstring extended = fs::ToExtendedPath(folder);
        if (extended.empty() || IsShownOmnibarFolder(shown_folders, extended)) continue;
        const bool is_current = !current.empty() && common::EqualsIgnoringCase(extended, current);
        shown_folders.push_back(std::move(extended));
        if (is_current) continue;
        std::wstring name = FolderDisplayName(folder);
        if (!ContainsIgnoringCase(name, input.text) && !ContainsIgnoringCase(folder, input.text) &&
            !ContainsIgnoringCase(StripLongPathPrefix(folder), input.text)) {
            continue;
        }
        if (added == 0) SeparateOmnibarGroup(items);
        ui::FluentMenuItem item;
        item.id = kOmnibarFirstRecentCommand + static_cast<uint32_t>(i);
        item.label = std::move(name);
        item.icon = kOmnibarFolderGlyph;
        item.detail = ui::LocalizedString(kTextRecentNote);
        items.push_back(std::move(item));
        ++added;
    }
    return items;
}

}  // namespace quorl
