#pragma once

// Pinning the folder a command is aimed at: as a workspace with the active layout tab's panes, or
// as a saved network location. UI thread only.

#include <string>
#include <vector>

#include "ui/popups/fluent_menu.h"

namespace quorl {

class AppState;

// Saves the active layout tab as the workspace of the target folder, or removes that workspace
// when the folder has one already. Nothing without a real target folder.
void TogglePinnedWorkspace(AppState& state);

// The folder the network-location pin is aimed at: the target folder, else the active pane's
// location.
std::wstring NetworkPinPath(const AppState& state);
// Saves that folder as a network location when it is a network path.
void PinNetworkLocation(AppState& state);
// Leaves the network-location pin of a menu enabled only where it can save something.
void EnableNetworkPinEntry(std::vector<ui::FluentMenuItem>& entries, const AppState& state);

}  // namespace quorl
