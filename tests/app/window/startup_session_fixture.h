#pragma once

// A saved session as a user leaves it: a first window with a local tab and a background tab on a
// share, a second window that waits to be reopened, one closed window, a tray with a local file and
// a file on a share, the dark theme and an undo history. Built as a record and turned into the
// file's text by the program's own writer, so that reading it back gives the same record.

#include <string>
#include <vector>

#include "app/settings/session_data.h"
#include "app/settings/session_file.h"

namespace quorl::test {

inline constexpr wchar_t kShareFolder[] = L"\\\\srv\\share\\docs";
inline constexpr wchar_t kShareFile[] = L"\\\\srv\\share\\report.docx";
// A stored undo history with one rename, in the form the operations write it.
inline constexpr wchar_t kUndoText[] =
    L"[\n  {\"type\":4,\"sup\":true,\"dest\":\"\",\"name\":\"b.txt\",\"src\":[\"C:\\\\a\\\\a.txt\"],\"dst\":[]}\n]";

inline app::LayoutTabSnapshot TabAt(const std::wstring& title, const std::wstring& path) {
    app::LayoutTabSnapshot tab;
    tab.title = title;
    app::PaneSnapshot pane;
    pane.path = path;
    tab.panes.push_back(pane);
    return tab;
}

inline app::WindowSessionSnapshot SecondWindow() {
    app::WindowSessionSnapshot window;
    window.left = 300;
    window.top = 200;
    window.right = 1100;
    window.bottom = 800;
    window.sidebar_order = {6, 7, 1, 0, 2, 4, 3, 5};
    window.details_panel = true;
    window.details_panel_width = 420;
    window.layout_tabs = {TabAt(L"logs", L"C:\\windows\\logs"), TabAt(L"share", kShareFolder)};
    window.tab_groups = {{3, L"work", 2, true}};
    window.layout_tabs[1].group = 3;
    window.active_tab = 1;
    window.window_name = L"second";
    window.window_color = 4;
    return window;
}

inline app::SessionData SampleSession(const std::wstring& local_file) {
    app::SessionData session;
    session.left = 120;
    session.top = 80;
    session.right = 920;
    session.bottom = 680;
    session.dark = true;
    session.path = L"C:\\windows";
    session.undo = kUndoText;
    session.sidebar_collapsed = 5;
    session.sidebar_hidden = 2;
    session.sidebar_order = {1, 6, 7, 0, 2, 3, 4, 5};
    session.starred_expanded = false;
    session.details_panel = true;
    session.details_panel_width = 512;
    session.details_preview = false;
    session.layout_tabs = {TabAt(L"here", L"C:\\windows"), TabAt(L"there", kShareFolder)};
    session.active_tab = 0;

    app::TrayGroup group;
    group.items.resize(2);
    group.items[0].path = local_file;
    group.items[1].path = kShareFile;
    session.tray.groups.push_back(group);

    app::WindowSessionSnapshot first;
    first.left = session.left;
    first.top = session.top;
    first.right = session.right;
    first.bottom = session.bottom;
    first.sidebar_order = session.sidebar_order;
    first.layout_tabs = session.layout_tabs;
    first.window_name = L"first";
    first.window_color = 2;
    session.windows = {first, SecondWindow()};
    session.focused_window = 0;

    app::ClosedWindowSnapshot closed;
    static_cast<app::WindowSessionSnapshot&>(closed) = SecondWindow();
    closed.window_name = L"closed";
    closed.closed_name = L"closed title";
    session.closed_windows = {closed};
    return session;
}

// The record as the program reads it back from its own text.
inline app::SessionData ReadBack(const app::SessionData& session) {
    app::SessionData read;
    app::ParseSessionJson(app::WriteSession(session), read);
    return read;
}

}  // namespace quorl::test
