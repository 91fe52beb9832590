#include "app/places/window_ops/recent_changes.h"

#include <memory>
#include <vector>

#include "app/window/app_state.h"
#include "app/panes/window_ops/virtual_location.h"
#include "app/panes/window_tabs.h"
#include "core/ui_language.h"
#include "ui/view_model/pane_view.h"
#include "ui/graphics/view_mode.h"

namespace quorl {

namespace {

constexpr int32_t kTextRecentFolderChanges = 1723;
constexpr int32_t kTextReadingChangeRecords = 1741;
constexpr int32_t kTextChangesTurnedOff = 1747;
constexpr int32_t kTextCannotReadChangeRecords = 1751;
constexpr int32_t kTextCannotUpdateChanges = 1752;

std::wstring LastComponent(const std::wstring& folder) {
    const size_t slash = folder.find_last_of(L"\\/");
    return slash == std::wstring::npos ? folder : folder.substr(slash + 1);
}

}  // namespace

void RequestFolderChanges(AppState& state, app::Tab& pane, const std::wstring& folder, bool load_more, bool silent) {
    pane.title_override = ui::LocalizedString(kTextRecentFolderChanges) + L" \u00B7 " + LastComponent(folder);
    pane.view_mode = ui::ViewMode::kDetails;
    const bool tracking = state.settings.change_tracking_enabled;
    if (!silent) pane.status_text = ui::LocalizedString(tracking ? kTextReadingChangeRecords : kTextChangesTurnedOff);
    if (!load_more && !silent) {
        pane.status_detail.clear();
        pane.ClearSelection();
        pane.SetListing(std::make_shared<const std::vector<fs::DirEntry>>());
        pane.changes_cursor = 0;
        pane.scroll_y = 0.0f;
    }
    pane.loading = false;
    if (!tracking) return;
    // The change feed of the index host is not part of the program yet, so the read fails at once
    // the way a feed that cannot answer does: the rows already shown stay, with the matching text.
    const bool has_rows = pane.listing && !pane.listing->empty();
    pane.status_text = ui::LocalizedString(has_rows ? kTextCannotUpdateChanges : kTextCannotReadChangeRecords);
    pane.status_detail = has_rows ? pane.status_text : std::wstring();
}

void FillChangesView([[maybe_unused]] AppState& state, app::Tab& pane, ui::PaneView& view,
                     [[maybe_unused]] const D2D1_RECT_F& rect) {
    std::wstring kind;
    if (!ParseVirtualLocation(pane.path, &kind, nullptr) || kind != L"changes") return;
    view.changes_texts = {pane.status_text, pane.status_detail, std::wstring(), std::wstring()};
    view.changes_more = pane.changes_cursor != 0;
}

}  // namespace quorl
