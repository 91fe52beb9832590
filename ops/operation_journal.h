#pragma once

// The journal of unfinished file operations, operations.json in the data folder: the running
// request and every queued one, rewritten whenever that set changes and deleted when it is empty,
// so that a crash or a forced exit leaves a record the next start can offer to run again.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ops/op_request.h"

namespace quorl::ops {

class OpsManager;

// One entry read back. The request holds the journaled fields only (type, sources, dest, name,
// names, policy, undo, duplicate_cleanup, only_if_empty).
struct JournalEntry {
    uint64_t seq = 0;
    OpRequest request;
    // It was the running request.
    bool active = false;
};

// Whether a request is written: it has a source, or empties the Recycle Bin.
bool IsJournaled(const OpRequest& request);

// The file's text for the entries in order; those that are not journaled are left out.
std::wstring BuildJournalText(const std::vector<JournalEntry>& entries);

// The entries of a file's text: none for another schema or a malformed entry list; a malformed
// single entry is dropped alone.
std::vector<JournalEntry> ParseJournalText(std::wstring_view text);

// Writes the manager's running and queued requests to its journal path, or deletes the file when
// there are none. Nothing without a journal path; a failed write is not reported.
void SaveOperationJournal(OpsManager& manager);

// Fills the manager's unfinished entries from its journal path.
void LoadOperationJournal(OpsManager& manager);

}  // namespace quorl::ops
