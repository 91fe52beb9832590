#pragma once

// The copy of a file's tags that travels with the file: its "Quorl.Tag" stream, rewritten after
// the catalog changed what tags a file carries or what they are called. The streams are written on
// the window's worker pool, never on the UI thread.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/places/tag_stream.h"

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

// How one stream write of a batch went.
struct TagAdsWriteResult {
    std::wstring path;
    bool written = false;
};

// What a finished batch reports to the window: a serial number, only ever increasing over the
// process, and the outcome of each write.
struct TagAdsResultRecord {
    uint64_t serial = 0;
    std::vector<TagAdsWriteResult> results;
};

// Rewrites the streams of the updates on the window's worker pool, one batch at a time (an
// exclusive task, so that two quick changes of one file are written in their order), and posts
// each batch's outcomes with PostTagAdsResults to the hidden host window, or to this window when
// there is none. Nothing is written while the pool does not run.
void QueueTagAds(AppState& state, std::vector<TagAdsUpdate> updates);

// Posts the results as a TagAdsResultRecord with AppMessage::TagSyncDone; the handler owns the
// record. False, with the record freed, without a window or when the post fails.
bool PostTagAdsResults(HWND owner, std::vector<TagAdsWriteResult> results);

}  // namespace quorl
