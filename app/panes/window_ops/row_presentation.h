#pragma once

// Turns a pane into the part of the window view model that draws it: header texts, the kind of
// location, the banner and its buttons, selection and scroll state, the rows to show and their
// groups. The expensive parts are cached in the pane and made again only when what they are made
// from changes, because the view model is built again after nearly every change of state.

#include <string>
#include <string_view>

#include "ui/view_model/pane_view.h"

namespace quorl::app {
struct Tab;
struct ColumnState;
class PlacesCatalog;
}  // namespace quorl::app

namespace quorl {

// Fills the pane view, which the caller has reset, from the pane. Nothing happens without a pane;
// the catalog may be null (no recent count, no tag filters).
void BuildRowPresentation(ui::PaneView& view, app::Tab* pane, const app::PlacesCatalog* catalog);

// What the frame shows of a search query: the filters of its chip bar and the suggestions of an
// empty result, each with the query it runs.
ui::SearchFacets SearchFacetsOf(std::wstring_view query);

// A location text read as one of the program's own locations, in the form the breadcrumbs split
// it (ui::BreadcrumbPath).
ui::ProgramLocation ReadProgramLocation(const std::wstring& location);

// The look and the buttons of the pane's banner, chosen by its title.
ui::BannerStyle PaneBannerStyle(const app::Tab& pane, bool up_enabled, bool has_content_terms,
                                bool offers_network_index);

// The column view of the pane as a frame draws it: the switch, the saved widths and the strip scroll
// always; the columns only while they were built for the pane's current folder.
// The columns record is shared with earlier frames for as long as every column is unchanged.
void CopyColumnView(ui::PaneView& view, const app::Tab& pane);
// One column as a frame draws it: its rows only together with the listing they were built from;
// loading while it has no listing and has not failed, failed only without a listing.
ui::ColumnView ToColumnView(const app::ColumnState& column);

}  // namespace quorl
