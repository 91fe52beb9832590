#pragma once

// Tag batches between processes: the sender of a second process, the primary's answer and queue,
// and the main-timer tick that applies them and ends a tag-only run.

#include <windows.h>

#include <cstdint>
#include <functional>

#include "app/places/tag_batch.h"

namespace quorl {

struct AppState;
class InstanceEndpoint;

// What the primary answers to a tag batch: taken (also a repeat or an incomplete one), or refused
// because the tag names no tag of its list.
inline constexpr LRESULT kTagBatchTaken = 1;
inline constexpr LRESULT kTagBatchUnknownTag = 2;

namespace app {

// Delivers the batch to the window `find_primary` names, retrying every 25 ms for 5 s while there
// is none or a call fails; each call waits 500 ms. True when the primary took it; `answer` gets
// the primary's reply (0 when none came).
bool SendTagBatch(const TagBatch& batch, const std::function<HWND()>& find_primary, LRESULT* answer = nullptr);
// The same to the primary that the endpoint's instance key names.
bool SendTagBatch(const TagBatch& batch, const InstanceEndpoint& endpoint, LRESULT* answer = nullptr);

// Queues a received batch; with `enter_tag_only` the process becomes a tag-only run. An accepted
// batch clears the run's end.
void QueueTagBatch(AppState& state, TagBatch batch, bool enter_tag_only);

// The reply of the host window to a parsed batch: refused when its tag names no tag, else queued.
LRESULT TakeTagBatch(AppState& state, TagBatch batch);

}  // namespace app

// Applies every queued batch in merged groups: one catalog change, stream writes and a toast per
// group that changed something. The number of toasts shown.
int ApplyQueuedTagBatches(AppState& state, uint64_t now);

// The main window's per-tick tag work, and the end of an idle tag-only run.
void TickShellTags(AppState& state, uint64_t now);

}  // namespace quorl
