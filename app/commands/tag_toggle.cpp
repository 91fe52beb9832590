#include "app/commands/tag_toggle.h"

#include <utility>

#include "app/commands/selection_commands.h"
#include "app/places/places_catalog.h"
#include "app/places/window_ops/tag_ads.h"
#include "app/window/app_state.h"
#include "app/window/window_repaint.h"
#include "ui/view_model/window_ops/pane_paths.h"

namespace quorl {

int32_t TagCoverage(const app::PlacesCatalog& catalog, int32_t tag, const std::vector<std::wstring>& paths) {
    if (tag < 0 || static_cast<size_t>(tag) >= catalog.tags.size()) return 0;
    size_t tagged = 0;
    for (const std::wstring& path : paths) {
        if (catalog.PathHasTag(path, tag)) ++tagged;
    }
    if (tagged == 0) return 0;
    return tagged == paths.size() ? 2 : 1;
}

bool ToggleTagOnPaths(AppState& state, const app::TagEntry& tag, const std::vector<std::wstring>& paths) {
    if (tag.name.empty() || paths.empty()) return false;
    const app::Tab* pane = state.activePane;
    // Paths that are still the pane's selection are judged by what that selection allows; paths the
    // menu captured before the selection moved on stand for themselves.
    if (pane != nullptr && SelectedPaths(*pane) == paths && !DescribeSelection(*pane, &state.places).can_tag) {
        return false;
    }
    const int32_t index = state.places.TagIndex(tag.id);
    if (index < 0) return false;
    const bool add = TagCoverage(state.places, index, paths) != 2;
    std::vector<std::wstring> changed;
    if (!state.places.SetTagOnPaths(index, paths, add, &changed)) return false;
    std::vector<TagAdsUpdate> updates;
    BuildTagAdsUpdates(updates, state.places, changed, false);
    QueueTagAds(state, std::move(updates));
    Repaint(state);
    return true;
}

}  // namespace quorl
