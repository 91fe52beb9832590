/*
 * Answers from a map kept per object, so a request with many records in one folder costs one
 * access check.
 */
#include "index/host/path_visibility.h"

#include "index/host/directory_access.h"
#include "index/host/parent_folder.h"

namespace quorl::index {

bool PathVisibility::IsVisible(const std::wstring& path) {
    if (!filtering_) return true;
    const auto found = answers_.find(path);
    if (found != answers_.end()) return found->second;
    const bool visible = CheckDirectoryAccess(token_, path);
    // Refusals are kept too.
    answers_.emplace(path, visible);
    return visible;
}

bool PathVisibility::IsRecordVisible(std::wstring_view path, std::wstring_view secondPath) {
    if (!filtering_) return true;
    // A hidden first folder settles the answer, and the second is not checked.
    if (!IsVisible(ParentFolderOf(path))) return false;
    return secondPath.empty() || IsVisible(ParentFolderOf(secondPath));
}

}  // namespace quorl::index
