/*
 * Keeps the duplicate finder's results in step with deletions, picks the roots a scan walks and
 * counts the surplus copies. DropDuplicatePaths filters candidates and groups with one shared path
 * test, finds the kept copy again in each shrunken group, and moves the generation last, once the
 * groups have their final shape.
 */
#include "app/file_tools/duplicate_finder.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>

namespace quorl::app {

uint64_t DuplicateScanMinSize(int32_t scope) { return scope == 0 ? 1024 : 1048576; }

std::wstring DriveRootFromPath(std::wstring_view text) {
    if (text.size() >= 2 && text[1] == L':') {
        std::wstring root(1, static_cast<wchar_t>(std::towupper(text[0])));
        root += L":\\";
        return root;
    }
    return std::wstring(text);
}

namespace {

// The long-path prefix and a trailing separator do not make another file.
std::wstring_view Plain(std::wstring_view path) {
    // Without the prefix "\\?\C:\a" and "C:\a" compare equal. The loop below stops at three
    // characters, so "C:\" stays a root.
    if (path.starts_with(L"\\\\?\\")) path.remove_prefix(4);
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.remove_suffix(1);
    return path;
}

bool EqualIgnoringCase(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() &&
           CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
               CSTR_EQUAL;
}

// A match must end at a separator: "C:\a" covers "C:\a\b", where index 4 is a backslash, but not
// "C:\ab".
bool IsAtOrBeneath(std::wstring_view path, std::wstring_view base) {
    path = Plain(path);
    base = Plain(base);
    if (base.empty() || path.size() < base.size() || !EqualIgnoringCase(path.substr(0, base.size()), base)) return false;
    return path.size() == base.size() || base.back() == L'\\' || path[base.size()] == L'\\';
}

}  // namespace

void DropDuplicatePaths(DuplicateFinderState& state, const std::vector<std::wstring>& paths) {
    const auto gone = [&paths](const std::wstring& file) {
        return std::any_of(paths.begin(), paths.end(),
                           [&file](const std::wstring& path) { return !path.empty() && IsAtOrBeneath(file, path); });
    };
    for (auto it = state.candidates.begin(); it != state.candidates.end();) {
        std::erase_if(it->second, gone);
        it = it->second.empty() ? state.candidates.erase(it) : std::next(it);
    }
    bool changed = false;
    for (DuplicateGroup& group : state.groups) {
        // The path is copied before the removal because keep is an index, which shifts: with keep
        // 2 of A, B, C and A deleted, C is found again at index 1.
        const std::wstring kept = group.keep < group.files.size() ? group.files[group.keep].path : std::wstring();
        const size_t before = group.files.size();
        std::erase_if(group.files, [&gone](const DuplicateFile& file) { return gone(file.path); });
        if (group.files.size() == before) continue;
        changed = true;
        // Stays 0, the first remaining file, when the kept copy itself was deleted.
        group.keep = 0;
        for (size_t i = 0; i < group.files.size(); ++i) {
            if (group.files[i].path == kept) group.keep = i;
        }
    }
    const size_t groups = state.groups.size();
    std::erase_if(state.groups, [](const DuplicateGroup& group) { return group.files.size() < 2; });
    // The count also catches groups that had fewer than two files before this call. Dropping
    // candidates alone leaves the generation as it is.
    if (changed || state.groups.size() != groups) ++state.generation;
}

// A scope other than the three gives an empty list, as does an empty folder or drive.
std::vector<std::wstring> DuplicateScanRoots(int32_t scope, const std::wstring& folder, const std::wstring& drive,
                                             const std::vector<index::VolumeInfo>& drives) {
    std::vector<std::wstring> roots;
    if (scope == kDuplicateScopeFolder) {
        if (!folder.empty()) roots.push_back(folder);
    } else if (scope == kDuplicateScopeDrive) {
        std::wstring root = DriveRootFromPath(drive);
        if (!root.empty()) roots.push_back(std::move(root));
    } else if (scope == kDuplicateScopeAllDisks) {
        for (const index::VolumeInfo& volume : drives) {
            // Every kind but the removable one passes, in the order of the list.
            if (volume.kind != index::kVolumeRemovable && !volume.rootPath.empty()) {
                roots.push_back(DriveRootFromPath(volume.rootPath));
            }
        }
    }
    return roots;
}

uint64_t DuplicateExtrasCount(const DuplicateFinderState& state) {
    uint64_t extras = 0;
    for (const DuplicateGroup& group : state.groups) {
        // Keeps the unsigned subtraction from wrapping on an empty group. Groups of 3 and 2 files
        // give 2 + 1 = 3.
        if (group.files.size() > 1) extras += group.files.size() - 1;
    }
    return extras;
}

}  // namespace quorl::app
