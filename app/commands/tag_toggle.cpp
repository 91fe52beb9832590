#include "app/commands/tag_toggle.h"

#include <utility>

#include "app/commands/selection_commands.h"
#include "app/places/places_catalog.h"
#include "app/places/window_ops/tag_ads.h"
#include "app/window/app_state.h"
#include "app/window/window_repaint.h"
#include "ui/view_model/window_ops/pane_paths.h"

namespace quorl {

bool ToggleTagOnPaths(AppState& state, const app::TagEntry& tag, const std::vector<std::wstring>& paths) {
    if (tag.name.empty() || paths.empty()) return false;
    const app::Tab* pane = state.activePane;
    // Paths that are still the pane's selection are judged by what that selection allows; paths the
    // menu captured before the selection moved on stand for themselves.
    if (pane != nullptr && SelectedPaths(*pane) == paths && !DescribeSelection(*pane, &state.places).can_tag) {
        return false;
    }
    const bool add = state.places.TagCoverage(tag.id, paths) != 2;
    std::vector<TagAdsUpdate> updates;
    if (!state.places.ApplyTagById(tag.id, paths, add, &updates)) return false;
    QueueTagAds(state, std::move(updates));
    Repaint(state);
    return true;
}

}  // namespace quorl
