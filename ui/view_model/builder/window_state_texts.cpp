/*
 * Chooses the one context hint the status bar shows and reads back the text of the in-place rename
 * box. StatusHintText walks the window's situations in a fixed order and the first match wins:
 * settings tab, drag, search box, hovered tray element, recycle bin, folder compare, then
 * selection or filter. The helpers below it return the text and set the action kind through a
 * reference, leaving it alone when they offer no action. StatusHintKind reuses the same walk, so
 * text and action come from one decision.
 */
#include "ui/view_model/builder/window_state_texts.h"

#include <windows.h>

#include <vector>

#include "app/window/app_state.h"
#include "app/panes/pane_layout.h"
#include "ui/view_model/window_ops/pane_paths.h"
#include "app/panes/window_ops/virtual_location.h"
#include "app/panes/window_tabs.h"
#include "core/ui_language.h"
#include "fs/path_forms.h"
#include "ui/view_model/view_model_texts.h"

namespace quorl {

namespace {

// Ids for ui::LocalizedString, reached through Text below; the numbers must match the string
// table, not each other.
constexpr int32_t kWindowStateTextsTextSettings = 1000;
constexpr int32_t kTextTrayDrag = 2245;
constexpr int32_t kTextItemDrag = 2187;
constexpr int32_t kTextEnterSearch = 2233;
constexpr int32_t kTextSearchEverywhere = 2234;
constexpr int32_t kTextSearchContents = 2235;
constexpr int32_t kTextTabScope = 2236;
constexpr int32_t kTextHistory = 2237;
constexpr int32_t kTextGoToResults = 2238;
constexpr int32_t kTextTrayCards = 2253;
constexpr int32_t kTextTrayDestination = 2254;
constexpr int32_t kTextRecycleBin = 1431;
constexpr int32_t kTextCompareColours = 2190;
constexpr int32_t kTextSeveralSelected = 2185;
constexpr int32_t kTextReadOnly = 2195;
constexpr int32_t kTextFolderSelected = 2184;
constexpr int32_t kTextFileSelected = 1430;
constexpr int32_t kTextSearchResultSelected = 2239;
constexpr int32_t kTextSearchFilterWords = 2193;
constexpr int32_t kTextShortcuts = 1429;
constexpr int32_t kTextSeeDifferences = 2188;
constexpr int32_t kTextFilterThisFolder = 2241;

// The separator that stands between the parts of a hint.
constexpr wchar_t kHintSeparator[] = L"  \u00B7  ";

const std::wstring& Text(int32_t id) { return ui::LocalizedString(id); }

// A folder of the file system: neither This PC (empty) nor a "quorl:" location.
bool ShowsRealFolder(const app::Tab& pane) { return !pane.path.empty() && !fs::IsVirtualPath(pane.path); }

bool IsSearchTab(const app::Tab& pane) { return app::IsSearchLocation(pane.path); }

// The hint of the hovered element, when it has one of its own.
const std::wstring* HoverHint(ui::ElementId element) {
    switch (element) {
        case ui::ElementId::TrayCardRemove:
        case ui::ElementId::TrayCard:
        case ui::ElementId::TrayCardMode:
        case ui::ElementId::TrayPrevious:
        case ui::ElementId::TrayNext:
            return &Text(kTextTrayCards);
        case ui::ElementId::TrayDestination:
            return &Text(kTextTrayDestination);
        default:
            return nullptr;
    }
}

// Joins the parts with the separator. The "search everywhere" part is added while the scope is the
// current folder, and the contents part while content search is off, so a choice already made is
// not suggested again.
std::wstring OmnibarHint(const AppState& state, const app::Tab& pane) {
    std::wstring text = Text(kTextEnterSearch);
    if (state.omnibar.scopeIsCurrentFolder) text += kHintSeparator + Text(kTextSearchEverywhere);
    if (!state.omnibar.contentSearch) text += kHintSeparator + Text(kTextSearchContents);
    text += kHintSeparator + Text(kTextTabScope);
    text += kHintSeparator + Text(IsSearchTab(pane) ? kTextGoToResults : kTextHistory);
    return text;
}

// A missing tab counts as 0 panes, which SelectionHint treats like a single pane: it then offers
// the shortcuts instead of a compare.
size_t ShownPaneCount(const app::LayoutTab* tab) { return tab == nullptr ? 0 : ListLayoutPanes(*tab).size(); }

// The text is the same everywhere; searching the subfolders is offered just for a real folder, and
// elsewhere `kind` keeps the caller's value.
std::wstring FilterHint(const app::Tab& pane, int32_t& kind) {
    if (ShowsRealFolder(pane)) kind = kHintSearchSubfolders;
    return Text(kTextFilterThisFolder);
}

// The hint by the selection of the active pane, while no new filter is being typed.
std::wstring SelectionHint(const AppState& state, const app::Tab& pane, int32_t& kind) {
    // Several selected rows win over the offline note, so 2 rows in an offline pane still offer
    // the tray, while 1 row there gets the read-only text.
    const int32_t selected = pane.SelectedCount();
    if (selected >= 2) {
        kind = kHintAddToTray;
        return Text(kTextSeveralSelected);
    }
    if (pane.offline) return Text(kTextReadOnly);
    if (selected == 1) {
        if (IsSearchTab(pane)) {
            kind = kHintOpenLocation;
            return Text(kTextSearchResultSelected);
        }
        // A caret of -1 must not reach EntryAt, whose argument is unsigned; the row is then
        // described as a file.
        const bool folder = pane.caret >= 0 && pane.EntryAt(static_cast<uint64_t>(pane.caret)).is_directory;
        return Text(folder ? kTextFolderSelected : kTextFileSelected);
    }
    // A reopened filter with text in it counts as no filter here, so the general hints return;
    // otherwise a filter in force falls through to the filter hint.
    if (pane.filter_text.empty() || (state.filterEdit.open && state.filterEdit.reopened)) {
        if (IsSearchTab(pane)) {
            kind = kHintAdvancedSearch;
            return Text(kTextSearchFilterWords);
        }
        if (ShownPaneCount(state.tabs.ActiveTab()) < 2) {
            kind = kHintAllShortcuts;
            return Text(kTextShortcuts);
        }
        kind = kHintCompare;
        return Text(kTextSeeDifferences);
    }
    return FilterHint(pane, kind);
}

}  // namespace

std::wstring StatusHintText(const AppState& state, int32_t& kind) {
    // Set first because several returns below, and the helpers, leave `kind` untouched when there
    // is no action to offer.
    kind = kHintNone;
    const app::Tab* pane = state.activePane;
    if (pane == nullptr) return {};
    // Tested before show_hints, so the settings tab keeps its line even when hints are turned off.
    if (IsSettingsTab(pane)) return Text(kWindowStateTextsTextSettings);
    if (!state.settings.show_hints) return {};
    if (state.dragOutActive) return Text(state.dragOutFromTray ? kTextTrayDrag : kTextItemDrag);
    if (state.omnibar.searching) {
        kind = kHintAdvancedSearch;
        return OmnibarHint(state, *pane);
    }
    if (const std::wstring* hover = HoverHint(state.hover.element)) return *hover;
    if (IsRecycleBinTab(pane)) return Text(kTextRecycleBin);
    const app::LayoutTab* tab = state.tabs.ActiveTab();
    if (tab != nullptr && tab->compare_folders) {
        kind = tab->compare_only_differences ? kHintShowAll : kHintDifferencesOnly;
        return Text(kTextCompareColours);
    }
    // The same two conditions steer SelectionHint's own filter test: a filter being typed for the
    // first time skips the selection hints altogether.
    if (!state.filterEdit.open || state.filterEdit.reopened) return SelectionHint(state, *pane, kind);
    return FilterHint(*pane, kind);
}

// Builds the whole hint and drops its text, so a click acts on the state at the time of the click
// rather than on a kind kept from an earlier frame.
int32_t StatusHintKind(const AppState& state) {
    int32_t kind = kHintNone;
    StatusHintText(state, kind);
    return kind;
}

std::wstring RenameEditText(const AppState& state) {
    // The handle is checked with IsWindow as well as for null, since a stored handle can outlast
    // its window.
    if (state.rename.row < 0 || state.rename.edit == nullptr || !IsWindow(state.rename.edit)) return {};
    const int length = GetWindowTextLengthW(state.rename.edit);
    if (length <= 0) return {};
    // GetWindowTextW counts the terminator in its limit: for "a.txt" the length is 5, the buffer
    // and the limit are 6, and 5 characters come back. The string is cut to the number really
    // copied, as the earlier length may be larger than the text.
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(state.rename.edit, buffer.data(), length + 1);
    return std::wstring(buffer.data(), copied > 0 ? static_cast<size_t>(copied) : 0);
}

}  // namespace quorl
