#pragma once

// Commands on a selection of content-search results whose rows are not all known yet. The rows of
// such a pane arrive in pages; a command that needs the selected rows is kept until every one of
// them is loaded and then runs once, reading them as they were when the user chose the command.
// UI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/panes/window_tabs.h"

namespace quorl {

class AppState;

using ContentSelectionCommand = std::function<void(AppState&)>;

// The command that waits, with the selection it was chosen on.
struct PendingContentSelection {
    std::weak_ptr<index::ContentResultStore> store;
    // Compared only, never followed.
    const app::Pane* pane = nullptr;
    uint64_t selection_generation = 0;
    uint64_t view_generation = 0;
    uint64_t row_count = 0;
    int32_t caret = -1;
    bool all = false;
    std::vector<int32_t> rows;
    ContentSelectionCommand command;
};

// True when the command was taken over: kept until the selected content rows are loaded, or dropped
// because another command waits already. False when the caller must run it now: the active pane
// shows no content results, nothing is selected, the rows are lent already, or every selected row
// is loaded. With `caret_only` only the focused row has to be known.
bool DeferContentSelection(AppState& state, ContentSelectionCommand command, bool caret_only);

// Runs the waiting command once its rows are loaded, lending them to the pane while it runs; drops
// it when the pane, its results or its selection changed meanwhile. Nothing without one.
void CompleteContentSelection(AppState& state);

// Drops the waiting command when it belongs to the pane's content results.
void DropContentSelection(AppState& state, const app::Tab& pane);

}  // namespace quorl
