#pragma once

// The facts of staged tray items that the UI thread must not ask for itself: items on a share or a
// removable drive, whose attribute query could wait on a server that does not answer or on an
// empty drive. They are read on the worker pool and come back to the window as
// AppMessage::TrayItemFactsReady, by item id; meanwhile the items count as present.

#include <vector>

#include "app/panes/tray.h"

namespace quorl {

class AppState;

// The facts read on the worker pool for the pending items of one group.
struct TrayItemFactsAnswer {
    std::vector<app::Tray::ReadFacts> read;
};

// Has the facts of the group's pending items read on the worker pool, one task for the group, the
// answer posted to the window. Nothing when no item of the group waits; without a window to come
// back to (or a pool that is not running) the items keep counting as present with unknown facts.
void RequestTrayItemFacts(AppState& state, const app::TrayGroup& group);

// The handler of AppMessage::TrayItemFactsReady: the items still waiting take their facts (items
// gone, taken or moved since are left alone) and every window that shows the tray repaints.
void OnTrayItemFactsReady(AppState& state, const TrayItemFactsAnswer& answer);

}  // namespace quorl
