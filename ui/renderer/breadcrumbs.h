#pragma once

// The address box's breadcrumbs: a location split into the folders a click can go back to.

#include <string>
#include <vector>

#include "ui/graphics/d2d1_declarations.h"
#include "ui/view_model/program_location.h"

namespace quorl::ui {

struct PaneView;

struct BreadcrumbSegment {
    std::wstring label;
    // Where a click goes; empty for "This PC".
    std::wstring path;
};

struct BreadcrumbItem {
    D2D1_RECT_F rect{};
    std::wstring label;
    std::wstring path;
};

// What the address box shows of the active pane.
struct BreadcrumbLocation {
    std::wstring location;
    // The pane's title. It names the one crumb of a program location other than a search and the
    // Recycle Bin, whose argument (a tag's id, a saved search's number) is no name for a person.
    std::wstring title;
    // The pane shows a search, and its scope or query is known: the crumbs are then the scope's,
    // followed by the query.
    bool search_view = false;
    bool search_context = false;
    std::wstring scope;
    std::wstring query;
    // `location` and `scope` read as program locations (PaneView::address_location and
    // scope_location); a location that is none is split as a path.
    ProgramLocation location_program;
    ProgramLocation scope_program;
};

BreadcrumbLocation BreadcrumbLocationOf(const PaneView& pane);

// A location as the breadcrumbs split it: without its long-path prefix and its trailing
// backslashes.
std::wstring BreadcrumbPath(const std::wstring& location);

// The segments of a location: the long-path prefix and trailing backslashes are dropped, a drive
// path starts with "This PC", a network path with its server and share. `program` is what the view
// model read of the location as a program location; when it names one, the location is one segment
// named by its kind (two for the Recycle Bin).
std::vector<BreadcrumbSegment> BreadcrumbSegments(const std::wstring& location, const ProgramLocation& program);

}  // namespace quorl::ui
