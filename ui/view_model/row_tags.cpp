/*
 * Finds the colours of a row's tag dots, asking the catalog by path first and the view's own marks
 * by listing index second.
 */
#include "ui/view_model/row_tags.h"

#include <algorithm>
#include <vector>

#include "app/places/places_catalog.h"
#include "ui/fluent/painter_colours.h"
#include "ui/view_model/pane_view.h"

namespace quorl::ui {

using fluent::paint_colours::FromRgb;

RowTags TagsOfRow(const PaneView& view, int32_t source, const RowPresentation& row) {
    RowTags tags;
    if (view.catalog != nullptr && !row.path.empty()) {
        if (const std::vector<int32_t>* found = view.catalog->FindPathTags(row.path); found != nullptr) {
            // Three is the size of the colour array, so the cap also keeps the loop within it.
            tags.count = static_cast<int32_t>(std::min<size_t>(found->size(), 3));
            for (int32_t k = 0; k < tags.count; ++k) {
                const int32_t tag = (*found)[static_cast<size_t>(k)];
                // A tag outside the catalog keeps its slot and still counts, so the dots after it
                // do not shift.
                if (tag >= 0 && static_cast<size_t>(tag) < view.catalog->tags.size()) {
                    tags.colours[static_cast<size_t>(k)] = FromRgb(view.catalog->tags[static_cast<size_t>(tag)].rgb);
                }
            }
            // Returns even when the list found is empty: a path known to the catalog never falls
            // back to the marks.
            return tags;
        }
    }
    if (view.row_marks) {
        const auto found = view.row_marks->find(source);
        if (found != view.row_marks->end()) {
            tags.count = static_cast<int32_t>(std::min<size_t>(found->second.size(), 3));
            for (int32_t k = 0; k < tags.count; ++k) {
                tags.colours[static_cast<size_t>(k)] = FromRgb(found->second[static_cast<size_t>(k)]);
            }
        }
    }
    return tags;
}

}  // namespace quorl::ui
