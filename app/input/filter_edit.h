#pragma once

// The filter box of the toolbar: it narrows the rows of the active pane to those whose name or tag
// matches the typed text, live while the user types, and serves "Select by pattern", where Enter
// selects the matching rows and removes the filter again. The box slides open before its EDIT is
// shown in it. UI thread only.

#include <windows.h>

#include <cstdint>

namespace quorl {

class AppState;

namespace app {
struct Tab;
}

// How long the filter box takes to open or close, in milliseconds.
inline constexpr uint32_t kFilterBoxEaseMs = 140;

// Opens the filter edit (`pattern`: to select by pattern), or focuses it when it is open.
void BeginFilterEdit(AppState& state, bool pattern);
// "Select by pattern".
void BeginPatternSelect(AppState& state);
// Closes the edit; with `commit` the typed text is applied (filter, or selection by pattern).
// Without an EDIT it only marks the edit closed.
void EndFilterEdit(AppState& state, bool commit);
// The clear button of the filter box: ends an open edit without applying it, empties the active
// pane's filter and scrolls the pane back to the top.
void ClearFilter(AppState& state);
// Puts the EDIT in the filter box for the window's current size and the box's progress.
void PlaceFilterEdit(AppState& state);
// After every change of the EDIT's text: the new text becomes the active pane's filter.
void OnFilterEditChanged(AppState& state);
// The cue banner of the current mode.
void SetFilterCueBanner(AppState& state);
// The EDIT's subclass procedure.
LRESULT CALLBACK FilterEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR data);

// Where a pane's filter box is headed: open (1) while the filter edit is open on the active pane or
// while the pane has a filter text, else closed (0).
float FilterBoxTarget(const AppState& state, const app::Tab& pane);

// The frame tick's step of the filter boxes at QpcMilliseconds `nowMs`: every tab's box progress
// towards open or closed, and the EDIT shown once the active tab's box has opened. True while a box
// still moves or the EDIT still waits to be shown.
bool StepFilterBoxes(AppState& state, uint64_t nowMs);

// Whether a filter box still has to move, or the EDIT waits for its box: the frame clock keeps
// delivering frames until neither holds.
bool FilterBoxesWantFrames(const AppState& state);

}  // namespace quorl
