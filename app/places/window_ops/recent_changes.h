#pragma once

// The recent folder changes view ("quorl:changes:<folder>") and the change badges of folder rows:
// the changes that the program recorded below a folder, read from the index host's change feed
// through the window's change-feed client. UI thread only.

#include <windows.h>

#include <d2d1.h>

#include <cstdint>
#include <string>

#include "app/index_clients/change_feed_client.h"

namespace quorl {

class AppState;

namespace app {
struct Tab;
}

namespace ui {
struct PaneView;
struct HitResult;
struct WindowViewModel;
}

// Opens the view of the changes below a real folder in the active pane, with the default time
// window and every kind of change. Empty and virtual paths do nothing.
void OpenRecentChanges(AppState& state, const std::wstring& folder);

// Sets a pane up for the changes below `folder` and starts reading them: the title, the details
// view, the status line, and (unless loading more or refreshing silently) an empty listing from
// the top. With change tracking turned off nothing is read.
void RequestFolderChanges(AppState& state, app::Tab& pane, const std::wstring& folder, bool load_more, bool silent);

// The handler of the change feed's message: a read answer (`is_read`) or a poll answer. When the
// receiving window is registered, every registered window takes the answer of that id that its own
// client holds; otherwise the receiving window alone.
void HandleChangeFeedMessage(AppState& state, uint32_t request_id, bool is_read);
// Applies a read answer of the window's client: only the pane that asked for it, still showing the
// same listing, takes it, in whichever registered window holds that pane now, which is repainted.
void DeliverChangesResult(AppState& state, int32_t request_id, const index::ChangeFeedResult& result);
void ApplyChangesResultToPane(const index::PendingChangesRead& read, int32_t request_id,
                              const index::ChangeFeedResult& result, app::Tab& pane);
// Stores a poll answer's folder states in the window's badge cache; false when the answer is not
// that of the window's current poll or the feature is off, and nothing changed.
bool ApplyFolderChangePoll(AppState& state, int32_t request_id, const index::ChangeFeedResult& result);

// Fills the recent-changes part of a pane's view for a frame: the selectors' labels, the notice
// and status lines of a changes view, and the change badges of the header and of the folder rows
// that `rect` shows.
void FillChangesPaneView(AppState& state, app::Tab& pane, ui::PaneView& view, const D2D1_RECT_F& rect);
void FillChangesView(AppState& state, app::Tab& pane, ui::PaneView& view, const D2D1_RECT_F& rect);

// The folder of a pane showing "quorl:changes:<folder>", else empty.
std::wstring ChangesViewPath(const app::Tab& pane);

// The folder a change badge stands for: the hit row's folder, or for the header the folder of
// the pane (the covered folder of a changes view); empty when the pane is gone.
std::wstring ChangesTargetPath(AppState& state, const ui::HitResult& hit);

// The pointer moves over a change badge (element 56) or its card (57): a badge with a label shows
// the card for its folder, anchored where the pointer met it; the card itself stays while the
// pointer is over it. `now_ms` is the tick count.
void HoverChangeBadge(AppState& state, const ui::HitResult& hit, POINT mouse, uint64_t now_ms);
void HoverChangeBadge(AppState& state, const ui::HitResult& hit, POINT mouse);

// Copies the change card into the frame; a shown card takes the place of the ordinary tooltip.
void FillChangeCardView(AppState& state, ui::WindowViewModel& vm);

// The clicks on a change badge, the change card, "Load more" and the time-window and kind
// selectors; `client` is the mouse in client coordinates. True when the click was taken.
bool HandleChangesElementCommand(AppState& state, const ui::HitResult& hit, POINT client);

// Mirrors the change-tracking settings into the window's client and sends its answers to the
// window's message host. Called once when the window is created.
void StartChangeFeed(AppState& state);

// The timer work: follows a change of the settings and polls the badges of the folders the last
// frame showed. True when the window should be redrawn.
bool RefreshRecentChanges(AppState& state);

}  // namespace quorl
