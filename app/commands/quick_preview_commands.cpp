/*
 * Opens, steps and refreshes the quick preview from the active pane's rows. A row is first turned
 * into a preview item, and a row that cannot be described is never shown. Two numberings are in
 * play: source rows index the tab's entries, while visible positions index the view built from
 * them, so stepping and replacement convert between the two. After a listing change the shown item
 * is searched by path, and the position remembered in `quickPreviewRow` is used only when that
 * search fails.
 */
#include "app/commands/quick_preview_commands.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>

#include "app/index_clients/window_ops/content_selection.h"
#include "app/input/pane_scroll.h"
#include "app/panes/window_ops/row_presentation.h"
#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "app/window/window_repaint.h"
#include "fs/path_forms.h"
#include "ui/graphics/window_material.h"
#include "ui/view_model/pane_view.h"
#include "ui/view_model/view_model_texts.h"
#include "ui/view_model/window_ops/active_pane_queries.h"
#include "ui/view_model/window_ops/pane_paths.h"

namespace quorl {

namespace {

// The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
// High 1 and low 5 give 4294967301.
uint64_t FileTimeValue(const FILETIME& time) {
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// A tab can take its rows from a folder listing or from content search results; either one is
// enough.
bool HasListing(const app::Tab& tab) { return tab.listing != nullptr || tab.content_results != nullptr; }

// Built afresh on each call, so positions match the tab's rows at that moment and must not be kept
// across a listing change.
ui::PaneView PreviewPaneView(const AppState& state, app::Tab& tab) {
    ui::PaneView view;
    BuildRowPresentation(view, &tab, &state.places);
    return view;
}

// Where the preview grows from: the middle of the focused row's cell (in a details row, a little
// right of its icon), in screen coordinates; none while the row is outside the pane's rows.
std::optional<POINT> PreviewZoomOrigin(const AppState& state, app::Tab& tab) {
    if (state.hwnd == nullptr) return std::nullopt;
    const ui::PaneView view = PreviewPaneView(state, tab);
    // The caret is a source row, while the renderer's rectangles go by visible position; a caret
    // the view does not list gives no origin.
    const int32_t position = ui::PaneViewVisibleIndex(view, tab.caret);
    if (position < 0) return std::nullopt;
    const D2D1_RECT_F content = state.renderer.PaneContentRect(view, ActivePaneRect(state));
    const D2D1_RECT_F item = state.renderer.PaneItemRect(view, content, position);
    const float width = item.right - item.left;
    const float height = item.bottom - item.top;
    // A cell 400 wide and 24 high is over three times as wide as high, so x is 19.2 from its left
    // edge; a 120 by 100 cell uses its middle, 60.
    const float x = width > 3.0f * height ? item.left + 0.8f * height : (item.left + item.right) / 2.0f;
    const float y = (item.top + item.bottom) / 2.0f;
    // A row scrolled above or below the content area still has a rectangle, so its middle is
    // checked against the area.
    if (y < content.top || y > content.bottom) return std::nullopt;
    POINT point{static_cast<LONG>(x), static_cast<LONG>(y)};
    ClientToScreen(state.hwnd, &point);
    return point;
}

// Shows the focused row in the open preview; a row that cannot be previewed leaves it as it is.
void ShowFocusedRowInPreview(AppState& state) {
    ui::QuickPreviewSurface& preview = *state.quickPreviewSurface;
    if (!preview.IsOpen()) return;
    ui::QuickPreviewItem item;
    if (DescribeFocusedRowForPreview(state, item)) preview.SetItem(item);
}

// The source row at a visible position, -1 when the view lists none there.
int32_t SourceRowAt(const ui::PaneView& view, int32_t position) { return ui::PaneViewSourceIndex(view, position); }

}  // namespace

// Every refusal comes before `out` is touched, so on false the caller's item keeps its old
// contents.
bool DescribeRowForPreview(const AppState& state, const app::Tab& tab, int32_t row, ui::QuickPreviewItem& out) {
    // The negative test must come before the cast: a caret of -1 would otherwise turn into a huge
    // unsigned row.
    if (!HasListing(tab) || row < 0 || static_cast<uint64_t>(row) >= tab.RowCount()) return false;
    const fs::DirEntry entry = tab.EntryAt(static_cast<uint64_t>(row));
    const bool recycle = IsRecycleBinTab(&tab);
    const bool folder = entry.is_directory || (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // A folder is previewed by its contents, which only a real folder location can list.
    if (folder && (tab.path.empty() || recycle || fs::IsVirtualPath(tab.path))) return false;
    std::wstring path = TabRowPath(tab, row);
    if (path.empty()) return false;
    // Clears what a reused item still holds from an earlier row.
    out = {};
    out.path = std::move(path);
    out.name = entry.name;
    out.attributes = entry.attributes;
    out.modified = FileTimeValue(entry.modified);
    out.size = entry.size;
    // Reads `out.path` because the local path has been moved from by now.
    out.starred = state.places.IsStarred(out.path);
    out.virtual_view = recycle || tab.offline;
    return true;
}

bool DescribeFocusedRowForPreview(const AppState& state, ui::QuickPreviewItem& out) {
    const app::Tab* tab = state.activePane;
    return tab != nullptr && DescribeRowForPreview(state, *tab, tab->caret, out);
}

int32_t FindPreviewItemRow(const app::Tab& tab, const ui::QuickPreviewItem& item) {
    if (!HasListing(tab) || item.path.empty()) return -1;
    const int32_t count = tab.RowCountClamped();
    // Trying the caret first avoids a scan in the common case and settles which row wins when
    // several show the same path.
    if (tab.caret >= 0 && tab.caret < count && TabRowPath(tab, tab.caret) == item.path) return tab.caret;
    for (int32_t row = 0; row < count; ++row) {
        // The name is compared first, so the full path is worked out only for rows that could
        // match.
        if (tab.EntryAt(static_cast<uint64_t>(row)).name != item.name) continue;
        if (TabRowPath(tab, row) == item.path) return row;
    }
    return -1;
}

void ToggleQuickPreview(AppState& state) {
    ui::QuickPreviewSurface& preview = *state.quickPreviewSurface;
    if (preview.IsOpen()) {
        preview.Close();
        return;
    }
    // When the selection is deferred, the whole toggle runs again later and reads the pane and its
    // caret anew.
    if (DeferContentSelection(state, [](AppState& later) { ToggleQuickPreview(later); }, true)) return;
    app::Tab* tab = state.activePane;
    ui::QuickPreviewItem item;
    // Checked before the window is created, so a row that cannot be previewed leaves no empty
    // preview behind.
    if (tab == nullptr || !DescribeRowForPreview(state, *tab, tab->caret, item)) return;
    // A background image is drawn by the window itself, which no system backdrop may cover.
    const ui::WindowEffect effect = state.settings.background_image.empty()
                                        ? ui::ParseWindowEffect(state.settings.window_effect)
                                        : ui::WindowEffect::None;
    const std::optional<POINT> origin = PreviewZoomOrigin(state, *tab);
    if (!preview.Create(state.hwnd, static_cast<UINT>(AppMessage::QuickPreviewNavigate),
                        static_cast<UINT>(AppMessage::QuickPreviewOpen), static_cast<UINT>(AppMessage::QueuedCommand))) {
        return;
    }
    // The window has no plain drawing mode of its own yet: it always draws with its compositor.
    preview.Open(item, state.dark, effect, false, origin);
    state.quickPreviewPath = item.path;
    // -1 means no position is remembered; one is set only just before a command removes the
    // previewed row.
    state.quickPreviewRow = -1;
}

void NavigateQuickPreview(AppState& state, int32_t step) {
    app::Tab* tab = state.activePane;
    if (tab == nullptr) return;
    const ui::PaneView view = PreviewPaneView(state, *tab);
    const uint64_t count = ui::PaneViewRowCount(view);
    if (count == 0) return;
    // Positions are 32-bit, so a larger count is capped; 5 rows give a last position of 4.
    const int32_t last = count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count - 1);
    // A caret missing from the view counts as position 0, so a step down goes to 1 and a step up
    // stays at 0.
    const int32_t current = std::max(ui::PaneViewVisibleIndex(view, tab->caret), 0);
    const int32_t target = std::clamp(step < 0 ? current - 1 : current + 1, 0, last);
    const int32_t row = SourceRowAt(view, target);
    if (row < 0) return;
    tab->MoveCaret(row, false);
    EnsureRowVisible(state, *tab, row);
    // The row is shown either now or by the deferred call, not both. The helper checks again that
    // the preview is open, as it may have closed in between.
    if (!DeferContentSelection(state, [](AppState& later) { ShowFocusedRowInPreview(later); }, true)) {
        ShowFocusedRowInPreview(state);
    }
    Repaint(state);
}

void SyncQuickPreviewWithListing(AppState& state) {
    ui::QuickPreviewSurface& preview = *state.quickPreviewSurface;
    // Drops a leftover position, so that it cannot steer a preview opened later.
    if (!preview.IsOpen()) {
        state.quickPreviewRow = -1;
        return;
    }
    app::Tab* tab = state.activePane;
    // The remembered position is deliberately left in place here: a listing still loading says
    // nothing about whether the item is gone.
    if (tab == nullptr || !HasListing(*tab) || tab->loading) return;
    const ui::QuickPreviewItem item = preview.CurrentItem();
    const int32_t row = FindPreviewItemRow(*tab, item);
    if (row >= 0) {
        state.quickPreviewRow = -1;
        ui::QuickPreviewItem now;
        if (!DescribeRowForPreview(state, *tab, row, now)) return;
        // The path is already known to match, so these three fields decide whether the content is
        // loaded again.
        if (now.modified != item.modified || now.size != item.size || now.attributes != item.attributes) {
            preview.SetItem(now);
        } else {
            // The file is the one shown: at most its mark changed, and the view stays where it is.
            preview.SetStarred(now.starred);
        }
        return;
    }
    // Taken and cleared in one go, so it serves a single replacement. An item that vanished
    // without a remembered position closes the preview.
    const int32_t remembered = state.quickPreviewRow;
    state.quickPreviewRow = -1;
    if (remembered < 0) {
        preview.Close();
        return;
    }
    const ui::PaneView view = PreviewPaneView(state, *tab);
    const uint64_t count = ui::PaneViewRowCount(view);
    if (count == 0) {
        preview.Close();
        return;
    }
    const int32_t last = count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count - 1);
    // With 5 rows left, a remembered 7 starts at 4 and then tries 3, 2, 1, 0; a remembered 2 tries
    // 2, 3, 4, then 1, 0.
    const int32_t start = std::min(remembered, last);
    // The row that took the item's place first, then the rows after it, then those before it.
    auto try_position = [&](int32_t position) {
        const int32_t source = SourceRowAt(view, position);
        ui::QuickPreviewItem next;
        if (source < 0 || !DescribeRowForPreview(state, *tab, source, next)) return false;
        // Selection and scrolling change only once the row has been described, so rows passed over
        // leave no trace.
        tab->SelectOnly(source);
        EnsureRowVisible(state, *tab, source);
        preview.SetItem(next);
        Repaint(state);
        return true;
    };
    for (int32_t position = start; position <= last; ++position) {
        if (try_position(position)) return;
    }
    for (int32_t position = start - 1; position >= 0; --position) {
        if (try_position(position)) return;
    }
    // Reached when no row left in the view can be previewed, for instance when only folders of a
    // virtual location remain.
    preview.Close();
}

}  // namespace quorl
