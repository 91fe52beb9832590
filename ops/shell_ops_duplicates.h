#pragma once

// The check that guards a cleanup of duplicate files: the copies to delete must still be
// byte-identical to the file that stays, and they stay open while the cleanup runs, so that
// nothing changes between the check and the delete.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "common/unique_handle.h"
#include "ops/duplicate_group.h"

namespace quorl::ops {

// The extended form a path is opened under: "\\?\" before a drive path, "\\?\UNC\" for a share
// path; anything else, and a path already in that form, unchanged.
std::wstring ToLongPathForOpen(const std::wstring& path);

// Files held open for as long as one cleanup runs; closed when it is destroyed.
class HeldFiles {
public:
    HeldFiles() = default;
    HeldFiles(const HeldFiles&) = delete;
    HeldFiles& operator=(const HeldFiles&) = delete;

    // Opens the file of the stamp for reading and keeps it, when it is still a plain file of the
    // stamp's size and write time. The file that stays (`keepExclusive`) is shared for reading
    // only, so that nobody changes or deletes it meanwhile; a copy also for deleting, so that the
    // cleanup can remove it. INVALID_HANDLE_VALUE when it is not as stamped.
    HANDLE OpenVerified(const FileStamp& stamp, bool keepExclusive);

    bool Empty() const { return handles_.empty(); }
    size_t Count() const { return handles_.size(); }

private:
    std::vector<common::UniqueFile> handles_;
};

// Whether the groups still hold what the scan saw, and the sources are exactly their copies in
// order. Every file opened on the way stays in `held`, whatever the answer.
bool VerifyDuplicateGroups(HeldFiles& held, const std::vector<DuplicateGroup>& groups,
                           const std::vector<std::wstring>& sources, std::function<bool()> isCancelled);

}  // namespace quorl::ops
