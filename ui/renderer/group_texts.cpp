#include "ui/renderer/group_texts.h"

#include "ui/pane_view.h"

namespace quorl::ui {

// Placeholders until the group and path texts are made.
std::wstring JoinRowPath(const std::wstring& folder, const std::wstring& name) {
    if (folder.empty()) return name;
    if (name.empty()) return folder;
    return folder + L"\\" + name;
}

std::wstring DisplayFolderOfPath(const std::wstring& path) { return path; }

std::wstring GroupDisplayText(const PaneView& view, const ListGroup& group) {
    (void)view;
    return group.header_text;
}

}  // namespace quorl::ui
