#pragma once

// Real shown main windows of this process for the tests of drags between windows: windows with
// given tabs at given screen rectangles, the drag record of the process reset around each test, and
// the geometry of a window's strip and panes as its own view model lays them out.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "app/panes/window_ops/browser_windows.h"
#include "app/panes/window_ops/drag_hint.h"
#include "app/panes/pane_layout.h"
#include "app/panes/window_ops/tab_drag.h"
#include "app/panes/window_ops/tab_drag_state.h"
#include "app/panes/window_ops/tab_drop_target.h"
#include "app/window/window_registry.h"
#include "core/ui_language.h"
#include "tests/app/first_window_fixture.h"
#include "tests/support/text.h"
#include "ui/renderer/title_bar_queries.h"
#include "ui/view_model/window_view_model.h"
#include "ui/view_model/builder/window_view_model_builder.h"

namespace quorl::test {

class TabDragWindowTest : public FirstWindowTest {
protected:
    void SetUp() override {
        FirstWindowTest::SetUp();
        ui::InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
        ResetDrag();
        Pump();
    }

    void TearDown() override {
        ResetDrag();
        FirstWindowTest::TearDown();
        // The pointer is left in the corner, where it hovers nothing of the next program's windows.
        SetCursorPos(2, 2);
    }

    // No drag, no marker, no card, no rest and no hook left from a test.
    static void ResetDrag() {
        SetDropTarget(TabDropTarget{});
        ClearDragHint();
        CancelDwell();
        ProcessTabDrag() = TabDragState{};
    }

    // The strip as names: each tab's panes by the last part of their paths, joined by '+', the tabs
    // by ','.
    static std::string Strip(const AppState& state) {
        std::string text;
        for (const auto& tab : state.tabs.tabs) {
            if (!text.empty()) text += ",";
            std::string panes;
            for (const app::Pane* pane : ListLayoutPanes(*tab)) {
                if (!panes.empty()) panes += "+";
                panes += Narrow(pane->path.substr(pane->path.find_last_of(L'\\') + 1));
            }
            text += panes;
        }
        return text;
    }

    // A tab at C:\<name> whose listing has arrived, with 1 to 4 panes in the preset of that many (two
    // side by side).
    static std::unique_ptr<app::LayoutTab> Tab(const std::wstring& name, int panes = 1) {
        auto tab = ListedTab(L"C:\\" + name);
        for (int i = 1; i < panes; ++i) {
            auto pane = std::make_unique<app::Pane>();
            pane->path = L"C:\\" + name + std::to_wstring(i);
            pane->SetListing(std::make_shared<std::vector<fs::DirEntry>>());
            pane->loading = false;
            tab->panes.push_back(std::move(pane));
        }
        tab->layout_kind = panes <= 2 ? panes - 1 : panes;
        tab->SyncLayout();
        return tab;
    }

    // Tabs at C:\<name> for each name; a digit after '/' puts the tab in that group (made in the
    // window, expanded).
    static void Fill(AppState& state, const std::vector<std::wstring>& names) {
        state.tabs.tabs.clear();
        state.tabs.groups.clear();
        for (const std::wstring& given : names) {
            std::wstring name = given;
            int32_t group = 0;
            if (const size_t slash = name.find(L'/'); slash != std::wstring::npos) {
                group = std::stoi(name.substr(slash + 1));
                name.resize(slash);
            }
            auto tab = Tab(name);
            tab->group_id = group;
            if (group != 0 && std::none_of(state.tabs.groups.begin(), state.tabs.groups.end(),
                                           [&](const app::TabGroup& g) { return g.id == group; })) {
                state.tabs.groups.push_back({group, L"group " + std::to_wstring(group), 0x4CC2FF, false});
                state.tabs.next_group_id = std::max(state.tabs.next_group_id, group + 1);
            }
            state.tabs.tabs.push_back(std::move(tab));
        }
        state.tabs.active_tab = 0;
        SyncActiveTab(state);
    }

    // Shows the window at the screen rectangle, in front of the others, without activating it.
    static void Place(AppState& state, RECT where) {
        SetWindowPos(state.hwnd, HWND_TOP, where.left, where.top, where.right - where.left, where.bottom - where.top,
                     SWP_SHOWWINDOW | SWP_NOACTIVATE);
        Pump();
    }

    // A further window with the tabs, shown at the rectangle in front of the others.
    AppState* Window(const std::vector<std::wstring>& names, RECT where, const std::wstring& name = std::wstring()) {
        NewWindowRequest request;
        request.placement = where;
        const HWND handle = CreateBrowserWindow(*first_, request);
        AppState* state = FindRegisteredWindow(handle);
        if (state == nullptr) return nullptr;
        Fill(*state, names);
        state->windowName = name;
        Place(*state, where);
        return state;
    }

    // The first window as the one dragged: its tabs, at the rectangle, in front of every other.
    AppState& Dragged(const std::vector<std::wstring>& names, RECT where) {
        Fill(*first_, names);
        Place(*first_, where);
        return *first_;
    }

    // The drag record as a drag of `state` shows it while it runs; `source` is the window its tab
    // came from (null for a window moved as a whole).
    static void BeginDragOf(AppState& state, HWND source = nullptr) {
        TabDragState& drag = ProcessTabDrag();
        drag.dragged_window = state.hwnd;
        drag.dragged_state = &state;
        drag.source_window = source;
    }

    static LONG ClientWidth(const AppState& state) {
        RECT client{};
        GetClientRect(state.hwnd, &client);
        return client.right - client.left;
    }

    // Every strip entry's rectangle in whole pixels as the window's own view model lays it out; empty
    // for a tab hidden in a collapsed group.
    static std::vector<std::optional<RECT>> StripRects(AppState& state) {
        const ui::WindowViewModel vm = BuildWindowViewModel(state, false);
        std::vector<std::optional<RECT>> rects;
        for (const std::optional<D2D1_RECT_F>& rect :
             ui::TabStripTabRects(state.renderer, vm, static_cast<float>(ClientWidth(state)))) {
            if (!rect) {
                rects.emplace_back();
                continue;
            }
            rects.push_back(RECT{std::lround(rect->left), std::lround(rect->top), std::lround(rect->right),
                                 std::lround(rect->bottom)});
        }
        return rects;
    }

    static POINT ToScreen(const AppState& state, POINT client) {
        ClientToScreen(state.hwnd, &client);
        return client;
    }

    // A client point of the panes area: `fx` and `fy` of the way across and down.
    static POINT InPanes(AppState& state, float fx, float fy) {
        const app::LayoutRect panes = ClientPanesRect(state);
        return POINT{std::lround(panes.left + (panes.right - panes.left) * fx),
                     std::lround(panes.top + (panes.bottom - panes.top) * fy)};
    }

    static bool Layered(HWND window) { return (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYERED) != 0; }

    // The window's constant alpha, or -1 when it is not layered with one.
    static int Alpha(HWND window) {
        BYTE alpha = 0;
        DWORD flags = 0;
        if (!Layered(window) || !GetLayeredWindowAttributes(window, nullptr, &alpha, &flags) || (flags & LWA_ALPHA) == 0) {
            return -1;
        }
        return alpha;
    }

    // The screen rectangles the tests use: targets on the left, the dragged window at the bottom right.
    static constexpr RECT kTargetRect{60, 40, 1060, 640};
    static constexpr RECT kOtherRect{1100, 40, 1860, 500};
    static constexpr RECT kDraggedRect{1300, 640, 1860, 1040};
};

}  // namespace quorl::test
