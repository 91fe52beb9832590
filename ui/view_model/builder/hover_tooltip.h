#pragma once

// The tooltip of the element the pointer rests on, and the first line of it that the status bar
// shows for some elements. Built from the hovered element the window keeps (SetHoveredElement) in
// the UI language; with the "show_hints" setting on, some elements give a longer two-line hint.

#include <string>

namespace quorl {

class AppState;

// Whether the sidebar is the narrow rail: its rectangle for the window's client size is at most
// 60 DIP wide.
bool IsSidebarRail(const AppState& state);

namespace ui {

// The text for the hovered element; empty when the element has no tooltip. Never waits: whether a
// tray destination still exists is the cached answer of the destination probe.
std::wstring BuildHoverTooltip(const AppState& state);

}  // namespace ui
}  // namespace quorl
