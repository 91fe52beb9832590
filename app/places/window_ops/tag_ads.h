#pragma once

// The copy of a file's tags that travels with the file: its "Quorl.Tag" stream, rewritten after
// the catalog changed what tags a file carries or what they are called. The streams are written on
// the window's worker pool, never on the UI thread.

#include <string>
#include <vector>

#include "app/places/tag_stream.h"

namespace quorl {

class AppState;

namespace app {
class PlacesCatalog;
}

// One file's tag data to write: the records of every tag that carries the file, in catalog order.
// No records means the file carries no tag any more and its stream goes.
struct TagAdsUpdate {
    std::wstring path;
    std::vector<app::TagStreamRecord> records;
};

// Collects the updates of the files at `paths`, each file once (by its path key), in the order
// given; "quorl:" locations and empty paths are skipped. With `include_below`, every tagged path
// that lies inside one of the paths (a tagged folder's tagged contents) is added as well.
void BuildTagAdsUpdates(std::vector<TagAdsUpdate>& out, const app::PlacesCatalog& catalog,
                        const std::vector<std::wstring>& paths, bool include_below);

// Rewrites the streams of the updates on the window's worker pool, one batch at a time. Nothing
// is written while the pool does not run.
void QueueTagAds(AppState& state, std::vector<TagAdsUpdate> updates);

// The stream text of the records: the header, then one line "id<TAB>RRGGBB<TAB>name" per record,
// each ended by CR LF. Tabs and line breaks inside an id or a name become blanks, so that every
// record reads back as one line of three fields.
std::wstring TagStreamText(const std::vector<app::TagStreamRecord>& records);

// Writes the file's stream (removes it for no records). False without writing when the path is
// empty or a "quorl:" location, when its volume keeps no named streams (a "file:stream" name would
// make a new file there), or when the write fails.
bool WriteTagStream(const std::wstring& path, const std::vector<app::TagStreamRecord>& records);

}  // namespace quorl
