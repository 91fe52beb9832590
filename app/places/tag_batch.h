#pragma once

// Tag batches: one tag, one path, add or remove, that another process of the program hands to the
// primary instance over WM_COPYDATA, and the process-wide state that queues them until the main
// window's next tick.

#include <windows.h>

#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <vector>

namespace quorl::app {

// The COPYDATASTRUCT identifier of a tag batch: the letters Q, T, A and G from the most
// significant byte.
inline constexpr ULONG_PTR kTagBatchCopyData = 0x51544147;
// The longest batch text, in UTF-16 units; the message carries one NUL unit more.
inline constexpr size_t kMaxTagBatchUnits = 0x7FFF;
// How many batch ids the receiver remembers to drop a batch delivered twice.
inline constexpr size_t kRememberedTagBatchIds = 8192;

struct TagBatch {
    // A tag id, or the decimal position of a tag in the list.
    std::wstring tag;
    std::wstring path;
    // 1 removes the tag from the path; 0 adds it.
    int32_t remove = 0;
    // A braced GUID; empty for a text of the first version.
    std::wstring batch_id;
};

// Consecutive batches of one tag and one direction, applied as one catalog change.
struct TagBatchGroup {
    std::wstring tag;
    int32_t remove = 0;
    std::vector<std::wstring> paths;
};

struct TagBatchStore {
    // Received batches in arrival order, waiting for the next tick.
    std::vector<TagBatch> pending;
    // The batch ids seen last; `id_order` holds the same ids oldest first.
    std::set<std::wstring> recent_ids;
    std::deque<std::wstring> id_order;

    // Queues the batch; false, dropping it, for an empty tag or path or an id seen recently.
    bool Add(TagBatch batch);
};

// How long an idle tag-only run lives on after the last tick that had work for it (ms).
inline constexpr uint64_t kTagOnlyIdleMs = 1500;

// One per process; used on the UI thread only.
struct ShellTagRunState {
    TagBatchStore batches;
    // The process was started only to apply tags and ends once it has been idle.
    bool tag_only = false;
    // The tick (ms) after which an idle tag-only process ends; 0 for none.
    uint64_t exit_deadline = 0;
    // When the verb registration is checked next.
    uint64_t next_sync = 0;
    // The signature of the registration last written; 0 after a removal.
    uint64_t registered_signature = 0;
    bool registration_known = false;
    // Some applied batch of this run named a tag that exists: a tag-only run started with a batch
    // ends with code 1 when none did, so that a caller learns its tag was unknown.
    bool named_known_tag = false;
};

ShellTagRunState& GetShellTagRunState();

// The version 2 text ("QUORL-TAG-2", the operation, the id, the tag and the path on LF-separated
// lines); empty when a field is empty or holds CR, LF or NUL, or the text would pass 32767 units.
std::wstring BuildTagBatch(const TagBatch& batch);

// True, with `out` filled, when the message is a tag batch of either version; `out` is untouched
// otherwise. Every size is checked before the data is read.
bool ParseTagBatch(const COPYDATASTRUCT* message, TagBatch& out);

// Adjacent batches of the same tag (exact units) and direction share a group; paths stay in order,
// repeats included.
std::vector<TagBatchGroup> MergeTagBatches(const std::vector<TagBatch>& batches);
// The same, moving the paths out of the batches.
std::vector<TagBatchGroup> MergeTagBatches(std::vector<TagBatch>&& batches);

}  // namespace quorl::app
