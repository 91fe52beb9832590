/*
 * Gives dragged items that lie in the temporary folder a second home, so that the drop can be
 * handed paths in a staging tree instead. StageDraggedItems makes one tree per call under the
 * staging root, fills it through StageItemTree with hard links or copies, and swaps the new paths
 * into the list; on failure it removes the tree and hands back the original paths. A tree's name
 * starts with the id of its process, which CleanDropStaging reads back to find trees whose process
 * has ended. Folder listings go through ForEachDirectoryChild.
 */
#include "ops/drop_staging.h"

#include <atomic>
#include <string>
#include <utility>

#include "common/unique_handle.h"

namespace quorl {
namespace {

constexpr size_t kMaxTempPath = 260;
// The exit code that GetExitCodeProcess reports for a process that has not ended.
constexpr DWORD kStillActive = 259;

// Counts the staging calls of this process that made a tree; the first one is 1.
std::atomic<uint32_t> g_tree_counter{0};

std::wstring LeafName(const std::wstring& path) {
    const std::wstring normal = NormalizeDropPath(path);
    const size_t last = normal.rfind(L'\\');
    return last == std::wstring::npos ? normal : normal.substr(last + 1);
}

// Empty when the normalized path has no backslash, where LeafName returns the whole text instead.
std::wstring ParentPath(const std::wstring& path) {
    const std::wstring normal = NormalizeDropPath(path);
    const size_t last = normal.rfind(L'\\');
    return last == std::wstring::npos ? std::wstring() : normal.substr(0, last);
}

std::wstring JoinChild(const std::wstring& folder, const std::wstring& name) {
    std::wstring joined = NormalizeDropPath(folder);
    if (joined.empty() || joined.back() != L'\\') joined += L'\\';
    return joined + name;
}

// Both sides are expanded first, so a short 8.3 spelling equals the long one. An empty path equals
// nothing, not even another empty one.
bool SameLongForm(const std::wstring& a, const std::wstring& b) {
    const std::wstring left = LongFormOfPath(a);
    const std::wstring right = LongFormOfPath(b);
    return !left.empty() && CompareStringOrdinal(left.c_str(), static_cast<int>(left.size()), right.c_str(),
                                                 static_cast<int>(right.size()), TRUE) == CSTR_EQUAL;
}

// Makes a folder; an existing one counts as made only when `existing_is_fine`.
uint32_t MakeFolder(const std::wstring& path, bool existing_is_fine) {
    if (CreateDirectoryW(ToLongDropPath(path).c_str(), nullptr)) return 0;
    const DWORD error = GetLastError();
    return existing_is_fine && error == ERROR_ALREADY_EXISTS ? 0 : error;
}

bool IsDotEntry(const wchar_t* name) {
    return (name[0] == L'.' && name[1] == L'\0') || (name[0] == L'.' && name[1] == L'.' && name[2] == L'\0');
}

// The number at the start of a staging tree's name ("<pid>-..."), or false when the name does not
// start with a decimal number directly followed by '-'. A number too large for a process id is
// kept as it is: no process has it.
bool TreeProcessId(const wchar_t* name, uint64_t& pid) {
    uint64_t value = 0;
    size_t digits = 0;
    for (; name[digits] >= L'0' && name[digits] <= L'9'; ++digits) {
        // Once the value exceeds 32 bits it stops growing, at most at 42949672959, so a long run
        // of digits cannot overflow it. The digits are still walked to find the '-'. "1234-1-567"
        // gives 1234.
        if (value <= 0xFFFFFFFFull) value = value * 10 + static_cast<uint64_t>(name[digits] - L'0');
    }
    if (digits == 0 || name[digits] != L'-') return false;
    pid = value;
    return true;
}

// Whether the tree of process `pid` may go: it is known not to run any more. A process that cannot
// be opened for lack of rights (another user's or integrity level's) is taken to run.
bool ProcessIsGone(uint64_t pid, ProcessOpener open_process) {
    if (pid > 0xFFFFFFFFull) return true;
    common::UniqueKernelHandle process(open_process(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid)));
    // An id without a process fails with an error other than access denied, so the tree may go.
    // The error is read before any other call can replace it.
    if (!process) return GetLastError() != ERROR_ACCESS_DENIED;
    DWORD code = 0;
    // An opened handle does not prove that the process runs: Windows keeps an ended process's
    // object while someone holds a handle to it. The exit code tells the two apart.
    return !(GetExitCodeProcess(process.Get(), &code) && code == kStillActive);
}

}  // namespace

DirectoryEnumerator SystemDirectoryEnumerator() { return DirectoryEnumerator{&FindFirstFileExW, &FindNextFileW}; }

std::wstring LongTempPath() {
    wchar_t buffer[kMaxTempPath + 1] = {};
    const DWORD length = GetTempPathW(static_cast<DWORD>(kMaxTempPath + 1), buffer);
    // Zero means failure, and a length above the limit is the size the call would have needed, not
    // text in the buffer. Both give an empty path, which DropStagingRoot passes on.
    if (length == 0 || length > kMaxTempPath) return std::wstring();
    return LongFormOfPath(std::wstring(buffer, length));
}

std::wstring DropStagingRoot() {
    const std::wstring temp = LongTempPath();
    if (temp.empty()) return std::wstring();
    return JoinChild(temp, L"QuorlDrop");
}

std::wstring ToLongDropPath(const std::wstring& path) {
    const std::wstring normal = NormalizeDropPath(path);
    if (normal.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + normal.substr(2);
    return L"\\\\?\\" + normal;
}

std::wstring LongFormOfPath(const std::wstring& path) {
    const std::wstring normal = NormalizeDropPath(path);
    // Generated short names such as PROGRA~1 hold a tilde, so a path without one skips the lookup
    // on disk.
    if (normal.find(L'~') == std::wstring::npos) return normal;
    std::wstring buffer(32768, L'\0');
    const auto ask = [&](const std::wstring& form) {
        const DWORD length = GetLongPathNameW(form.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        // A path that cannot be looked up, for example because it does not exist, keeps its
        // normalized form, so comparisons still work on the text.
        return length == 0 || length > 32767 ? normal : NormalizeDropPath(std::wstring_view(buffer.data(), length));
    };
    std::wstring answer = ask(ToLongDropPath(normal));
    // Wine answers the "\\?\" form of a short name unchanged; a path short enough for the plain form
    // is asked again in that form.
    if (answer == normal && normal.size() < MAX_PATH) answer = ask(normal);
    return answer;
}

// The size test comes first: it rules out the folder itself and makes sure the unit after the
// prefix exists. For the folder C:\Temp, C:\Temp2\a matches on 7 units but has '2' next and is
// outside, while C:\Temp\a has a backslash there and is inside.
bool IsStrictlyInside(const std::wstring& path, const std::wstring& folder) {
    const std::wstring inner = LongFormOfPath(path);
    const std::wstring outer = LongFormOfPath(folder);
    if (outer.empty() || outer.size() >= inner.size()) return false;
    if (CompareStringOrdinal(inner.c_str(), static_cast<int>(outer.size()), outer.c_str(), static_cast<int>(outer.size()),
                             TRUE) != CSTR_EQUAL) {
        return false;
    }
    return outer.back() == L'\\' || inner[outer.size()] == L'\\';
}

bool IsInsideFolderExcept(const std::wstring& path, const std::wstring& folder, const std::wstring& excluded) {
    if (!IsStrictlyInside(path, folder)) return false;
    if (excluded.empty()) return true;
    // The excluded folder itself is left out as well as its contents, which strict containment
    // alone would miss.
    return !IsStrictlyInside(path, excluded) && !SameLongForm(path, excluded);
}

// Calls back for each entry but "." and "..". A callback that returns false ends the walk with
// ERROR_CANCELLED, so a caller that stops for its own reason must keep that reason itself.
uint32_t ForEachDirectoryChild(const std::wstring& folder, const std::function<bool(const WIN32_FIND_DATAW&)>& callback,
                               const DirectoryEnumerator& enumerator) {
    std::wstring pattern = ToLongDropPath(folder);
    if (pattern.back() != L'\\') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW data{};
    common::UniqueFind find(enumerator.find_first(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                                  nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!find) {
        const DWORD error = GetLastError();
        // The root of an empty drive has no "." or ".." entry, so the search finds nothing there.
        // The attributes tell such a folder, which counts as a successful empty listing, from one
        // that is missing.
        if (error == ERROR_FILE_NOT_FOUND) {
            const DWORD attributes = GetFileAttributesW(ToLongDropPath(folder).c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return 0;
        }
        return error;
    }
    do {
        // In a do-while loop continue jumps to the condition, so the next entry is still fetched.
        if (IsDotEntry(data.cFileName)) continue;
        if (!callback(data)) return ERROR_CANCELLED;
    } while (enumerator.find_next(find.Get(), &data));
    // Read while the search handle is still open, since closing it could change the last error.
    // Running out of entries is the normal end.
    const DWORD error = GetLastError();
    return error == ERROR_NO_MORE_FILES ? 0 : error;
}

// Works down recursively and stops at the first error. It leaves what it has already made in
// place; StageDraggedItems removes the whole tree.
uint32_t StageItemTree(const std::wstring& source, const std::wstring& target, std::wstring& failing_path,
                       const DirectoryEnumerator& enumerator) {
    // Set on entry by each recursive call, so after an error in a child it names the innermost
    // item that failed.
    failing_path = source;
    const std::wstring long_source = ToLongDropPath(source);
    const DWORD attributes = GetFileAttributesW(long_source.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError();
    const std::wstring long_target = ToLongDropPath(target);

    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        // A junction or folder link could lead anywhere (back up the tree, or out of the temporary
        // folder); a link to it would outlive what the user dragged.
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return ERROR_NOT_SUPPORTED;
        if (!CreateDirectoryW(long_target.c_str(), nullptr)) return GetLastError();
        uint32_t child_error = 0;
        const uint32_t listing = ForEachDirectoryChild(
            source,
            [&](const WIN32_FIND_DATAW& child) {
                child_error = StageItemTree(JoinChild(source, child.cFileName), JoinChild(target, child.cFileName),
                                            failing_path, enumerator);
                return child_error == 0;
            },
            enumerator);
        // The child's error is tested before the listing's, because a stopped walk reports just
        // ERROR_CANCELLED.
        if (child_error != 0) return child_error;
        if (listing != 0) {
            // Children that succeeded have overwritten the path with their own, so it is set back
            // to the folder whose listing failed.
            failing_path = source;
            return listing;
        }
        return 0;
    }

    // A hard link of a read-only file would share its attributes, so removing the staging tree
    // (which clears them) would change the user's file: such files are copied.
    if ((attributes & FILE_ATTRIBUTE_READONLY) == 0 &&
        CreateHardLinkW(long_target.c_str(), long_source.c_str(), nullptr)) {
        return 0;
    }
    // Reached for read-only files and when no link could be made, for instance across volumes.
    // TRUE makes the copy fail rather than replace an existing target.
    return CopyFileW(long_source.c_str(), long_target.c_str(), TRUE) ? 0 : GetLastError();
}

// Removes as much as it can and reports nothing: a path that is gone is skipped, and a folder that
// still has contents stays. A link to a folder is removed itself, and what it points to is not
// entered.
void RemoveStagedTree(const std::wstring& path) {
    const std::wstring long_path = ToLongDropPath(path);
    const DWORD attributes = GetFileAttributesW(long_path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
            // The names are gathered first, so nothing is deleted while the listing is under way
            // and its search handle is closed before the recursion.
            std::vector<std::wstring> children;
            ForEachDirectoryChild(
                path,
                [&](const WIN32_FIND_DATAW& child) {
                    children.push_back(JoinChild(path, child.cFileName));
                    return true;
                },
                SystemDirectoryEnumerator());
            for (const std::wstring& child : children) RemoveStagedTree(child);
        }
        RemoveDirectoryW(long_path.c_str());
        return;
    }
    // DeleteFileW refuses read-only files, and the copies that StageItemTree makes of such files
    // keep the attribute.
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        SetFileAttributesW(long_path.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    }
    DeleteFileW(long_path.c_str());
}

StagingResult StageDraggedItems(const std::vector<std::wstring>& items, const std::wstring& temp_root,
                                const std::wstring& staging_root, std::vector<std::wstring>& out_items) {
    return StageDraggedItems(items, temp_root, staging_root, out_items, SystemDirectoryEnumerator());
}

StagingResult StageDraggedItems(const std::vector<std::wstring>& items, const std::wstring& temp_root,
                                const std::wstring& staging_root, std::vector<std::wstring>& out_items,
                                const DirectoryEnumerator& enumerator) {
    // Staged paths collect in a separate list that replaces this one only after the last item
    // succeeded, so a failure leaves the caller with the original paths.
    out_items = items;
    std::vector<std::wstring> staged_items = items;
    std::wstring tree;
    bool staged = false;

    const auto fail = [&](uint32_t error, std::wstring path) {
        // tree is set only once this call has created the folder, so a failure before that removes
        // nothing.
        if (!tree.empty()) RemoveStagedTree(tree);
        return StagingResult{false, error, std::move(path)};
    };

    for (size_t i = 0; i < items.size(); ++i) {
        const std::wstring& item = items[i];
        // Other items keep their path and their position. When no item qualifies, no folder is
        // made and the result has staged false with error 0, so the error, not the flag, tells a
        // failure from nothing to do.
        if (!IsInsideFolderExcept(item, temp_root, staging_root)) continue;
        if (staging_root.empty()) return fail(ERROR_PATH_NOT_FOUND, item);
        if (tree.empty()) {
            if (const uint32_t error = MakeFolder(staging_root, true); error != 0) return fail(error, item);
            // The process id comes first because TreeProcessId reads it there. Process 1234 on its
            // first tree at tick 567 gives "1234-1-567"; the counter keeps two calls within one
            // tick apart.
            const std::wstring name = std::to_wstring(GetCurrentProcessId()) + L'-' +
                                      std::to_wstring(++g_tree_counter) + L'-' + std::to_wstring(GetTickCount64());
            const std::wstring candidate = JoinChild(staging_root, name);
            if (const uint32_t error = MakeFolder(candidate, false); error != 0) return fail(error, item);
            tree = candidate;
        }
        // The item keeps its parent's name: C:\Temp\x\a.txt is staged as x\a.txt inside the tree.
        // Items from one parent share that folder, which is why an existing one is fine below.
        std::wstring folder_name = LeafName(ParentPath(item));
        if (folder_name.empty()) folder_name = L"Temp";
        const std::wstring folder = JoinChild(tree, folder_name);
        if (const uint32_t error = MakeFolder(folder, true); error != 0) return fail(error, item);
        const std::wstring target = JoinChild(folder, LeafName(item));
        // Different parents can have the same name: C:\Temp\x\a.txt and C:\Temp\y\x\a.txt both map
        // to x\a.txt. The second one fails the call instead of being merged into or replacing the
        // first.
        if (GetFileAttributesW(ToLongDropPath(target).c_str()) != INVALID_FILE_ATTRIBUTES) {
            return fail(ERROR_ALREADY_EXISTS, item);
        }
        std::wstring failing_path;
        if (const uint32_t error = StageItemTree(item, target, failing_path, enumerator); error != 0) {
            return fail(error, failing_path);
        }
        staged_items[i] = target;
        staged = true;
    }
    if (!staged && !tree.empty()) RemoveStagedTree(tree);
    out_items = std::move(staged_items);
    return StagingResult{staged, 0, std::wstring()};
}

void CleanDropStaging(const std::wstring& staging_root, bool include_own) {
    CleanDropStaging(staging_root, include_own, &OpenProcess);
}

void CleanDropStaging(const std::wstring& staging_root, bool include_own, ProcessOpener open_process) {
    if (staging_root.empty()) return;
    const uint64_t own = GetCurrentProcessId();
    std::vector<std::wstring> collected;
    ForEachDirectoryChild(
        staging_root,
        [&](const WIN32_FIND_DATAW& entry) {
            uint64_t pid = 0;
            // Files and folders whose names do not start with a process id are left alone.
            // Returning true keeps the listing going past them.
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || !TreeProcessId(entry.cFileName, pid)) {
                return true;
            }
            // The calling process is running, so its own trees go only on request. If an ended
            // process's id now belongs to a running one, its tree stays for a later cleaning.
            if (pid == own ? include_own : ProcessIsGone(pid, open_process)) collected.push_back(entry.cFileName);
            return true;
        },
        SystemDirectoryEnumerator());
    const std::wstring root = NormalizeDropPath(staging_root);
    // Removal waits until the listing has ended, so the root does not change under the search.
    for (const std::wstring& name : collected) RemoveStagedTree(root + L'\\' + name);
}

}  // namespace quorl
