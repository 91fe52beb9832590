/*
 * Walks groups and sources in step, compares files through held handles, and stops at the first
 * mismatch, failure or cancel. The handles gather in HeldFiles, which the caller has to keep alive
 * through the delete; the raw handles used for comparing are only borrowed from it. One kept file
 * serves every copy of its group, so it is rewound before each comparison.
 */
#include "ops/shell_ops_duplicates.h"

#include <cstring>
#include <memory>

namespace quorl::ops {

namespace {

constexpr DWORD kCompareBlock = 65536;

bool SeekToStart(HANDLE file) {
    LARGE_INTEGER zero{};
    return SetFilePointerEx(file, zero, nullptr, FILE_BEGIN) != FALSE;
}

// Compares the two files from where they stand to their ends, a block at a time.
bool SameContent(HANDLE kept, HANDLE copy, uint8_t* keptBlock, uint8_t* copyBlock,
                 const std::function<bool()>& isCancelled) {
    for (;;) {
        if (isCancelled && isCancelled()) return false;
        DWORD keptRead = 0;
        DWORD copyRead = 0;
        if (!ReadFile(kept, keptBlock, kCompareBlock, &keptRead, nullptr)) return false;
        if (!ReadFile(copy, copyBlock, kCompareBlock, &copyRead, nullptr)) return false;
        // The lengths are compared first, so memcmp never looks past what both reads delivered.
        if (keptRead != copyRead || std::memcmp(keptBlock, copyBlock, keptRead) != 0) return false;
        if (keptRead == 0) return true;
    }
}

}  // namespace

std::wstring ToLongPathForOpen(const std::wstring& path) {
    // This test comes first because an extended path also begins with two backslashes and would
    // otherwise be taken for a share.
    if (path.starts_with(L"\\\\?\\")) return path;
    // substr(2) drops the two leading backslashes: "\\server\share\a" becomes
    // "\\?\UNC\server\share\a".
    if (path.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + path.substr(2);
    if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\') return L"\\\\?\\" + path;
    return path;
}

HANDLE HeldFiles::OpenVerified(const FileStamp& stamp, bool keepExclusive) {
    // Neither mode shares writing, so the open fails while another handle has write access, and
    // later writers are refused until this handle closes.
    const DWORD share = keepExclusive ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_DELETE;
    common::UniqueFile file(CreateFileW(ToLongPathForOpen(stamp.path).c_str(), GENERIC_READ, share, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) return INVALID_HANDLE_VALUE;
    BY_HANDLE_FILE_INFORMATION info{};
    // Attributes, size and time come from the open handle, not the path, so they describe the very
    // file that is held.
    if (!GetFileInformationByHandle(file.Get(), &info)) return INVALID_HANDLE_VALUE;
    if ((info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        return INVALID_HANDLE_VALUE;
    }
    const uint64_t size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    const uint64_t written =
        (static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
    if (size != stamp.size || written != stamp.writeTime) return INVALID_HANDLE_VALUE;
    // Read before the move, which leaves `file` empty. HeldFiles owns the handle, so callers must
    // not close it.
    const HANDLE handle = file.Get();
    handles_.push_back(std::move(file));
    return handle;
}

bool VerifyDuplicateGroups(HeldFiles& held, const std::vector<DuplicateGroup>& groups,
                           const std::vector<std::wstring>& sources, std::function<bool()> isCancelled) {
    if (groups.empty() || sources.empty() || !held.Empty()) return false;
    const auto keptBlock = std::make_unique<uint8_t[]>(kCompareBlock);
    const auto copyBlock = std::make_unique<uint8_t[]>(kCompareBlock);
    auto cancelled = [&] { return isCancelled && isCancelled(); };
    // Runs on across groups: two copies in the first group and one in the second must match
    // sources 0, 1 and 2.
    size_t next = 0;
    for (const DuplicateGroup& group : groups) {
        if (cancelled() || group.copies.empty()) return false;
        const HANDLE kept = held.OpenVerified(group.kept, true);
        if (kept == INVALID_HANDLE_VALUE) return false;
        for (const FileStamp& copy : group.copies) {
            if (cancelled() || next >= sources.size()) return false;
            // The sources must be these copies in this order, to the unit: the delete removes the
            // sources, and only what was compared may go.
            if (sources[next] != copy.path || copy.size != group.kept.size) return false;
            const HANDLE copyFile = held.OpenVerified(copy, false);
            if (copyFile == INVALID_HANDLE_VALUE || !SeekToStart(kept)) return false;
            if (!SameContent(kept, copyFile, keptBlock.get(), copyBlock.get(), isCancelled)) return false;
            ++next;
        }
    }
    // A source left over was never compared, so it turns the whole answer to false.
    return next == sources.size() && !cancelled();
}

}  // namespace quorl::ops
