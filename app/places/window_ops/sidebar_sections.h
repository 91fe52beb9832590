#pragma once

// The start of a window's frame record: the navigation and status fields of the active pane and
// the sidebar's sections, made from the process's sidebar model, the places catalog and the
// window's own section state (order, collapsed and hidden sections, hidden fixed places, whether
// the starred folders show). Nothing here asks the file system: the model's rows were read on a
// worker, and the catalog's rows are shown as they are stored.

#include <cstdint>
#include <string>
#include <vector>

#include "app/panes/pane_layout.h"
#include "app/places/places_catalog.h"
#include "ui/view_model/sidebar_view.h"
#include "ui/view_model/window_view_model.h"

namespace quorl {

namespace app {

// The view form of a row of the model.
ui::SidebarEntry ToSidebarEntry(const SidebarRow& row);

// A section of the rows of the model, with the title and the collapsed flag; kind -1 and no header
// button, which the caller sets as the section needs.
ui::SidebarSection BuildSidebarSection(const std::wstring& title, const std::vector<SidebarRow>& rows, bool collapsed);

// Appends the system network locations of the model that the section does not list yet (the same
// share however spelt), and makes the section's title a link to the network locations view.
void AppendSystemNetworkRows(ui::SidebarSection& section, const SidebarModel& model);

// Starts `vm` for a frame: resets it and, with an active tab, sets the window and navigation
// flags, the active pane's presentation, the status line's texts and the eight sidebar sections in
// the window's normalised order, each with its collapsed and hidden bit. Without a tab `vm` stays
// empty. The catalog may be null: the sections that come from it are then empty.
void BuildSidebarSections(ui::WindowViewModel& vm, Tab* tab, const SidebarModel& model, bool active_pane,
                          bool maximized, bool dark, const PlacesCatalog* catalog, uint32_t collapsed_mask,
                          uint32_t hidden_mask, bool starred_expanded, const std::vector<int32_t>& order,
                          uint32_t hidden_places_mask);

}  // namespace app
}  // namespace quorl
