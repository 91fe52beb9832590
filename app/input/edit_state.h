#pragma once

// The state of a main window's four text edits: the omnibar (address and search box), the filter
// box, the inline rename of a row and the rename of a sidebar tag, and the font and brush the four
// share. Each edit is a native EDIT control, a child of the main window that floats over the drawn
// frame where the drawing shows a text field. The records live in the window's AppState and are
// touched on its UI thread only.

#include <windows.h>

#include <cstdint>
#include <string>

#include "common/unique_handle.h"

namespace quorl {

// The omnibar: its EDIT, whether it is up and in which mode, the search it edits and the timers and
// animation of its search mode.
struct OmnibarState {
    // The omnibar EDIT; null when none exists. Made anew at every address edit, hidden when the edit
    // ends.
    HWND edit = nullptr;
    // The omnibar is up: its EDIT is shown (path or search mode), or its popup is open.
    bool shown = false;
    // Search mode; false in path mode.
    bool searching = false;
    // The search history popup runs.
    bool historyOpen = false;
    // The scope menu was asked for while the history popup was open; it opens when the popup closed.
    bool scopeMenuWanted = false;
    // An input-method composition runs in the EDIT.
    bool composing = false;
    // GetTickCount64 at which the pending live search runs, and at which the pending history entry
    // is recorded; 0 = none.
    uint64_t liveQueryDue = 0;
    uint64_t historyDue = 0;
    // The active tab's location when the live search was scheduled, and the search location the
    // pending history entry records.
    std::wstring liveQueryLocation;
    std::wstring historyLocation;
    // Search in the scope folder (true) or in the entire index, and file contents (true) or names.
    bool scopeIsCurrentFolder = false;
    bool contentSearch = false;
    // GetTickCount64 of the last content status refresh, and the status line it found.
    uint64_t lastStatusRefresh = 0;
    std::wstring contentStatusText;
    // The folder that "current folder" means; empty when the active location is virtual.
    std::wstring scopeFolder;
    // The text the EDIT was given when search mode began.
    std::wstring textAtBegin;
    // 0 to 1: the search box's widening, animated towards 1 in search mode; and the flash after a
    // scope was chosen, decaying to 0.
    float expansion = 0.0f;
    float scopeFlash = 0.0f;
    // GetTickCount64 of the previous animation step; 0 = none yet.
    uint64_t lastAnimationTick = 0;
    // While set, losing the keyboard focus does not end the edit: code that moves the focus itself
    // (opening, a menu, the history popup) sets it around the move.
    bool keepEditOnFocusLoss = false;
    // GetTickCount64 when the edit last ended.
    uint64_t endTick = 0;
};

// Where the filter EDIT was last put: the EDIT, the inline-edit font it was given, the DPI scale
// and the box's rectangle in client pixels.
struct FilterEditPlacement {
    HWND edit = nullptr;
    HFONT font = nullptr;
    float scale = 0.0f;
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    bool operator==(const FilterEditPlacement&) const = default;
};

// The filter box of the toolbar, which filters the active pane (or selects by pattern).
struct FilterEditState {
    // Made on first use and then reused; hidden while the edit is closed.
    HWND edit = nullptr;
    bool open = false;
    // Set while the window hides or refills the EDIT itself, so that the focus loss and the text
    // change that causes are not taken for the user's.
    bool quiet = false;
    // The EDIT is filled and waits for the filter box to finish opening.
    bool showPending = false;
    // The edit serves "Select by pattern"; the tab's filter text when it began.
    bool patternMode = false;
    std::wstring savedFilter;
    // The cue banner in force (kept alive for the EDIT).
    std::wstring cueText;
    // The box was opened on the tab's existing filter text rather than for a new one.
    bool reopened = false;
    // The last placement, so that a typed character that leaves the box as it was does not measure
    // and move the EDIT again.
    FilterEditPlacement placed;
};

// The inline rename of a row of the active pane.
struct RenameEditState {
    // Destroyed and made anew for every rename; hidden when the rename ends.
    HWND edit = nullptr;
    // The renamed row of the active tab (a listing index, like the caret); -1 when none is open.
    int32_t row = -1;
    // The renamed row's full path when the edit opened: the rename applies to that item, wherever
    // a new listing puts its row.
    std::wstring path;
    // Set while the EDIT is made, filled, shown or hidden, so that its focus loss then is ignored.
    bool quiet = false;
    // The folder made by "new folder with selection" and the linked operation id of that command;
    // empty and 0 otherwise.
    std::wstring newFolderPath;
    uint64_t newFolderOperationId = 0;
};

// The rename of a tag in the sidebar.
struct TagRenameEditState {
    // Made on first use and reused.
    HWND edit = nullptr;
    // The renamed tag; empty when no tag rename is open.
    std::wstring tagId;
    bool quiet = false;
};

// The font and the background brush that every inline EDIT of the window uses; made when first
// needed, replaced after a DPI, text-scale or theme change.
struct InlineEditResources {
    common::UniqueFont font;
    common::UniqueBrush brush;
};

}  // namespace quorl
