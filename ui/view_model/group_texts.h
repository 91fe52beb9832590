#pragma once

// The texts of a pane's group headers and the folder and path texts of its rows.

#include <string>

namespace quorl::ui {

struct PaneView;
struct ListGroup;

// The folder and the name joined by one backslash, none added when the folder already ends in "\"
// or "/"; an empty name gives the folder and an empty folder the name.
std::wstring JoinRowPath(const std::wstring& folder, const std::wstring& name);
// The folder of a path as it is shown beside a row: without the long-path prefix ("\\?\UNC\v\s\a.txt"
// gives "\\v\s"), a drive root with its backslash ("C:\"), empty for a bare name.
std::wstring DisplayFolderOfPath(const std::wstring& path);
// The header text of a group of the pane, by the pane's group mode: the letter range, the date
// range, the type with its extension, the size range, the tag or the group's own label.
std::wstring GroupDisplayText(const PaneView& view, const ListGroup& group);

}  // namespace quorl::ui
