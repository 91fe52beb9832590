#pragma once

// The texts of a pane's group headers and the folder and path texts of its rows.

#include <string>

namespace quorl::ui {

struct PaneView;
struct ListGroup;

// The folder and the name joined by one backslash.
std::wstring JoinRowPath(const std::wstring& folder, const std::wstring& name);
// The folder of a path as it is shown beside a row.
std::wstring DisplayFolderOfPath(const std::wstring& path);
// The header text of a group of the pane.
std::wstring GroupDisplayText(const PaneView& view, const ListGroup& group);

}  // namespace quorl::ui
