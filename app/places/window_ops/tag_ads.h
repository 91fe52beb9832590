#pragma once

// The copy of a file's tags that travels with the file: its "Quorl.Tag" stream, rewritten after
// the catalog changed what tags a file carries or what they are called. The streams are written by
// the tag stream sync on the worker pool, never on the UI thread.

#include <windows.h>

#include <string>
#include <vector>

#include "app/places/tag_stream.h"
#include "app/places/tag_sync.h"

namespace quorl {

class AppState;

namespace app {
class PlacesCatalog;
}

using app::TagAdsUpdate;
using app::TagStreamText;
using app::WriteTagStream;

// The updates of the files at `paths` in the order given, each file once (by its path key); empty
// and "quorl:" paths are skipped. With `with_descendants`, every tagged path at or inside one of
// the given paths (a tagged folder's tagged contents) follows them, in tag order.
std::vector<TagAdsUpdate> BuildTagAdsUpdates(const app::PlacesCatalog& catalog, const std::vector<std::wstring>& paths,
                                             bool with_descendants);

// Hands the updates to the tag stream sync: they are journaled and written by a chain of drains,
// each an exclusive task of the worker pool, and every drain's report goes with PostTagAdsReport to
// the hidden host window, or to this window when there is none. An empty list starts a chain that
// only works off what the journal still holds. Nothing runs while the pool does not, nor in a run
// whose settings do not persist.
void QueueTagAds(AppState& state, std::vector<TagAdsUpdate> updates);

// Posts the failures as an app::TagAdsReport with the next report sequence and
// AppMessage::TagSyncDone; the handler owns the record. False, with the record freed, without a
// window or when the post fails.
bool PostTagAdsReport(HWND owner, std::vector<app::TagAdsFailure> failures);

}  // namespace quorl
