/*
 * Builds the texts that name a location and sum up a pane's selection, and finds the folder to
 * return to after going up. Names come from the string table for This PC and the known virtual
 * kinds, otherwise from the last path component. The selection text is chosen by how many rows are
 * selected, and the way back is found by climbing from the old folder, one parent at a time, until
 * the new one is met.
 */
#include "app/panes/location_texts.h"

#include <windows.h>

#include <stdexcept>
#include <string_view>

#include "app/panes/window_tabs.h"
#include "common/fill_text.h"
#include "common/size_and_date_text.h"
#include "core/ui_language.h"
#include "fs/path_forms.h"

namespace quorl {

namespace {

constexpr int32_t kTextThisPc = 1048;
constexpr int32_t kTextSettings = 1000;
constexpr int32_t kTextStarred = 1049;
constexpr int32_t kTextRecent = 1050;
constexpr int32_t kTextRecycleBin = 1312;
constexpr int32_t kTextSearch = 1051;
constexpr int32_t kTextTag = 1052;
constexpr int32_t kTextNothingSelected = 1066;
constexpr int32_t kTextOneSelected = 1067;
constexpr int32_t kTextCountSelected = 1068;

}  // namespace

namespace {

bool LocationTextsEqualIgnoringCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    // Two empty texts are settled here because an empty view may hold a null pointer, which the
    // system call rejects instead of reporting equality.
    if (a.empty()) return true;
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

}  // namespace

std::wstring LocationDisplayName(const std::wstring& path) {
    if (path.empty()) return ui::LocalizedString(kTextThisPc);
    std::wstring kind;
    std::wstring argument;
    if (ParseVirtualLocation(path, &kind, &argument)) {
        if (kind == L"settings") return ui::LocalizedString(kTextSettings);
        if (kind == L"starred") return ui::LocalizedString(kTextStarred);
        if (kind == L"recent") return ui::LocalizedString(kTextRecent);
        if (kind == L"recycle") return ui::LocalizedString(kTextRecycleBin);
        if (kind == L"search") return ui::LocalizedString(kTextSearch);
        if (kind == L"tag") return argument.empty() ? ui::LocalizedString(kTextTag) : argument;
    }
    // A virtual location of a kind not handled above is also treated as a path from here on. "C:\"
    // loses its backslash, has no separator left and comes back whole as "C:", while "C:\a\b"
    // gives "b".
    std::wstring_view text = path;
    if (text.size() > 1 && text.back() == L'\\') text.remove_suffix(1);
    const size_t separator = text.find_last_of(L"\\/");
    if (separator != std::wstring_view::npos && separator + 1 < text.size()) {
        return std::wstring(text.substr(separator + 1));
    }
    return std::wstring(text);
}

std::wstring SelectionSummaryText(const app::Tab& pane) {
    int32_t selected = 0;
    if (pane.select_all) {
        selected = pane.placeholder ? 0 : pane.RowCountClamped();
    } else {
        selected = static_cast<int32_t>(pane.selected_rows.size());
    }
    if (selected <= 0) return ui::LocalizedString(kTextNothingSelected);
    if (selected == 1 && pane.listing && pane.caret >= 0 && static_cast<uint64_t>(pane.caret) < pane.RowCount()) {
        const fs::DirEntry entry = pane.EntryAt(static_cast<uint64_t>(pane.caret));
        return FillText(ui::LocalizedString(kTextOneSelected),
                        {entry.name, FormatByteSize(entry.size, true, kByteSizeSpaced)}, 256);
    }
    std::wstring text = FillText(ui::LocalizedString(kTextCountSelected), {std::to_wstring(selected)}, 64);
    // The size part needs a plain listing and at least one selected file, so a selection of
    // folders alone shows just the count.
    if (!pane.content_results && pane.listing) {
        uint64_t bytes = 0;
        int32_t files = 0;
        pane.SelectionStats(&bytes, &files, nullptr);
        if (files > 0) text += L"  \u00B7  " + FormatByteSize(bytes, true, kByteSizeSpaced);
    }
    return text;
}

}  // namespace quorl

namespace quorl::app {

std::wstring ChildNameOnPath(const std::wstring& old_path, const std::wstring& new_path) {
    if (old_path.empty() || new_path.empty() || fs::IsVirtualPath(old_path) || fs::IsVirtualPath(new_path)) return {};
    const std::wstring old_folder = fs::ToExtendedPath(old_path);
    const std::wstring new_folder = fs::ToExtendedPath(new_path);
    if (old_folder.empty() || new_folder.empty() || LocationTextsEqualIgnoringCase(old_folder, new_folder)) return {};
    try {
        // From "C:\a\b\c" towards "C:\a", the first parent "C:\a\b" does not match, so it becomes
        // current; its parent does match, and the last component of current, "b", is the answer.
        std::wstring current = old_folder;
        for (;;) {
            std::wstring parent = fs::ParentDirectory(current);
            // A folder that is its own parent is the top, so the new folder was not on the way;
            // without this stop the climb would never end.
            if (LocationTextsEqualIgnoringCase(parent, current)) return {};
            if (LocationTextsEqualIgnoringCase(parent, new_folder)) {
                const size_t separator = current.find_last_of(L"\\/");
                return separator == std::wstring::npos ? current : current.substr(separator + 1);
            }
            current = std::move(parent);
        }
    } catch (const std::runtime_error&) {
        // A path that cannot be normalised has no parent to go up to.
        return {};
    }
}

}  // namespace quorl::app
