#pragma once

// The journal record being applied, as the steps of its application share it: its fields after
// the checks, the node it acts on, its other hard links, and what the steps learn on the way.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "index/engine/change_record.h"
#include "index/engine/delta_log.h"
#include "index/engine/engine.h"

namespace quorl::index {

// A volume remembers at most this many items that went to folders outside the index.
inline constexpr size_t kMaxDepartedEntries = 1024;

// The reason bits the application acts on.
inline constexpr uint32_t kUsnTreeReasons = USN_REASON_FILE_CREATE | USN_REASON_FILE_DELETE |
                                            USN_REASON_RENAME_NEW_NAME;
inline constexpr uint32_t kUsnDetailsReasons = USN_REASON_DATA_OVERWRITE | USN_REASON_DATA_EXTEND |
                                               USN_REASON_DATA_TRUNCATION | USN_REASON_BASIC_INFO_CHANGE;
// The data itself was rewritten: its details are written even when they look unchanged.
inline constexpr uint32_t kUsnDataReasons = USN_REASON_DATA_OVERWRITE | USN_REASON_DATA_EXTEND |
                                            USN_REASON_DATA_TRUNCATION;

struct UsnApplyContext {
    explicit UsnApplyContext(Engine::VolState& state) : volume(state) {}

    Engine::VolState& volume;
    uint64_t reference = 0;
    uint64_t parent_reference = 0;
    uint64_t timestamp = 0;  // FILETIME units
    uint32_t reason = 0;     // as the hard-link resolution may have rewritten it
    bool own_delete = false;  // the record itself, not a rewrite, deletes the file
    bool directory = false;
    std::wstring name;

    int32_t node = kNoNode;
    std::vector<int32_t> links;  // the file's live link nodes; empty for a folder
    DeltaLog* log = nullptr;
    std::wstring old_path;
    bool had_departed = false;
    bool was_visible = false;
    // The folder outside the index that a renamed item went to, as Windows names it now.
    std::wstring resolved_parent_path;
    bool details_changed = false;
};

// A change of the record's item with its time and identity filled in, its paths still empty.
ChangeRecord NewUsnChangeRecord(const UsnApplyContext& apply, ChangeKind kind);
// Hands a change to the index feed's journal and to the change feed under the next sequence.
void EmitUsnChange(Engine& engine, const ChangeRecord& change);
// The folder's path, a separator unless it ends with one, and the name.
std::wstring JoinUsnPath(std::wstring_view folder, std::wstring_view name);

}  // namespace quorl::index
