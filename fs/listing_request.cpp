#include "fs/listing_request.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <iterator>
#include <memory>
#include <utility>

#include "common/path_text.h"
#include "fs/bounded_enumeration.h"
#include "fs/drive_type.h"
#include "fs/enumerate.h"
#include "fs/group_listing.h"
#include "fs/link_targets.h"
#include "fs/listing_error.h"
#include "fs/path_forms.h"
#include "fs/sort_listing.h"
#include "fs/worker_pool.h"

namespace quorl::app {

namespace {

// FVE_E_LOCKED_VOLUME: what the file system answers for the root of a drive BitLocker keeps locked.
constexpr DWORD kLockedVolumeError = 0x80310000;

// FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS, which the mingw headers lack.
constexpr DWORD kAttributeRecallOnDataAccess = 0x00400000;

constexpr int kSizeColumn = 3;

using Clock = std::chrono::steady_clock;

// The Win32 code of a failed listing when the system gave one; 0 for any other failure (a time
// limit, an exhausted provider, a malformed record).
uint32_t ListingFailureCode(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const fs::ListingError& error) {
        return error.code();
    } catch (...) {
        return 0;
    }
}

double MillisecondsSince(Clock::time_point start) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start);
    return static_cast<double>(elapsed.count()) / 1000000.0;
}

FILETIME ToFileTime(uint64_t value) {
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(value & 0xFFFFFFFFu);
    time.dwHighDateTime = static_cast<DWORD>(value >> 32);
    return time;
}

// The path without its long-path prefix and without trailing separators, from which the row's
// name is taken and which is queried when the given form cannot be.
std::wstring PlainFormOf(const std::wstring& path) {
    std::wstring plain = StripLongPathPrefix(path);
    while (plain.size() >= 2 && (plain.back() == L'\\' || plain.back() == L'/')) plain.pop_back();
    return plain;
}

fs::DirEntry ExplicitPathRow(const std::wstring& path, const ListingSource& source) {
    fs::DirEntry row;
    row.path = path;
    const std::wstring plain = PlainFormOf(path);
    const size_t slash = plain.find_last_of(L"\\/");
    row.name = slash == std::wstring::npos ? plain : plain.substr(slash + 1);

    WIN32_FILE_ATTRIBUTE_DATA data{};
    bool found = source.query_attributes(path, data);
    if (!found && plain != path) found = source.query_attributes(plain, data);
    if (!found) return row;

    row.attributes = data.dwFileAttributes;
    row.is_directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    row.is_reparse_point = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    row.recall_on_access = (data.dwFileAttributes & kAttributeRecallOnDataAccess) != 0;
    row.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    row.modified = data.ftLastWriteTime;
    row.created = data.ftCreationTime;
    row.accessed = data.ftLastAccessTime;
    row.reparse_tag = row.is_reparse_point ? fs::ReparseTagOf(plain) : 0;
    return row;
}

// Fills the rows of an explicit path list. False when the request was superseded on the way.
bool LoadExplicitPaths(const WorkItem& item, const std::function<bool()>& superseded, const ListingSource& source,
                       std::vector<fs::DirEntry>& rows) {
    rows.reserve(item.paths.size());
    for (size_t i = 0; i < item.paths.size(); ++i) {
        // One path on a server that stopped answering costs the network's whole time-out, so the
        // question is asked before every path: a request nobody wants stops after the path at hand.
        if (superseded()) return false;
        const std::wstring& path = item.paths[i];
        // The index still advances past a skipped path, so the times stay aligned with the paths.
        if (path.empty() || fs::IsVirtualPath(path)) continue;
        fs::DirEntry row = ExplicitPathRow(path, source);
        if (i < item.path_times.size() && item.path_times[i] != 0) row.modified = ToFileTime(item.path_times[i]);
        rows.push_back(std::move(row));
    }
    return true;
}

// Whether the working copy above a path is looked for: never for the program's own locations, nor on
// the network, where the walk up the folders would cost a round trip to the server for every level.
bool LooksForRepository(const std::wstring& path) { return !fs::IsVirtualPath(path) && !fs::IsRemotePath(path); }

// Runs on the enumeration thread, which may outlive the request: it holds its own copy of the
// listing call and touches nothing of the pool.
struct FolderProducer {
    std::function<void(const std::wstring&, std::vector<fs::DirEntry>&, const std::atomic<bool>*)> list_directory;

    Listing operator()(const std::wstring& path, std::atomic<bool>& cancel) const {
        Listing listing;
        list_directory(path, listing.rows, &cancel);
        if (cancel.load()) throw fs::EnumerationCancelled();
        fs::ReadFolderIdentity(path, listing.identity);
        if (cancel.load()) throw fs::EnumerationCancelled();
        if (LooksForRepository(path)) listing.git_root = FindRepositoryRoot(path);
        return listing;
    }
};

void ReportLargeListing(const WorkResult& result, size_t rows) {
    wchar_t figures[128];
    swprintf(figures, std::size(figures), L": %llu items, enum=%.2f ms sort=%.2f ms\n",
             static_cast<unsigned long long>(rows), result.enum_ms, result.sort_ms);
    std::wstring line = L"[Quorl] " + result.path + figures;
    // The debugger line is kept to 255 characters, as a fixed buffer would keep it.
    if (line.size() > 255) line.resize(255);
    OutputDebugStringW(line.c_str());
}

}  // namespace

ListingSource SystemListingSource() {
    ListingSource source;
    source.list_directory = &fs::ListDirectory;
    source.list_recycle_bin = &fs::ListRecycleBin;
    source.query_attributes = [](const std::wstring& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
        return GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) != FALSE;
    };
    source.is_locked_volume = &IsLockedVolumePath;
    return source;
}

WorkResult ProcessListingRequest(const WorkItem& item, const std::function<bool()>& superseded,
                                 const ListingSource& source) {
    WorkResult result;
    result.path = item.path;
    result.generation = item.generation;
    const bool recycle_bin = item.path == kRecycleBinLocation;

    if (item.load_paths && LooksForRepository(item.path)) result.git_root = FindRepositoryRoot(item.path);

    const Clock::time_point t0 = Clock::now();
    auto rows = std::make_shared<std::vector<fs::DirEntry>>();

    if (item.load_paths) {
        if (!LoadExplicitPaths(item, superseded, source, *rows)) {
            result.cancelled = true;
            return result;
        }
    } else if (recycle_bin) {
        try {
            source.list_recycle_bin(*rows, &result.recycle_totals);
        } catch (...) {
            result.failed = true;
            result.recycle_totals = {};
            return result;
        }
    } else {
        try {
            Listing listing = fs::RunBoundedEnumeration<Listing>(fs::IsUncPath(item.path), item.path, superseded,
                                                                 fs::kEnumerationTimeLimitMs,
                                                                 FolderProducer{source.list_directory});
            *rows = std::move(listing.rows);
            result.identity = listing.identity;
            result.git_root = std::move(listing.git_root);
        } catch (const fs::EnumerationCancelled&) {
            result.cancelled = true;
            return result;
        } catch (...) {
            // A request that became stale while its listing failed is not worth an error message.
            result.cancelled = superseded();
            result.failed = !result.cancelled;
            if (result.failed) {
                result.error = ListingFailureCode(std::current_exception());
                result.volume_locked = source.is_locked_volume(item.path);
            }
            return result;
        }
    }

    result.enum_ms = MillisecondsSince(t0);
    if (superseded()) {
        result.cancelled = true;
        return result;
    }

    // The Recycle Bin's rows name deleted items, whose links are not followed.
    if (!recycle_bin) fs::ResolveLinkTargets(item.path, *rows, superseded);

    const Clock::time_point t2 = Clock::now();
    if (!item.skip_sort) {
        GroupScope scope(static_cast<unsigned int>(item.group_mode), item.path);
        uint64_t calls = 0;
        const SortCheck progress = [&calls, &superseded] {
            if (++calls % kSortCheckInterval == 0 && superseded()) throw SortCancelled{};
        };
        try {
            if (item.folder_sizes && item.sort_column == kSizeColumn) {
                SortListingBySize(*rows, item.sort_direction, *item.folder_sizes, &progress);
            } else {
                SortListing(*rows, item.sort_column, item.sort_direction, &progress);
            }
        } catch (const SortCancelled&) {
            result.cancelled = true;
            return result;
        }
    }
    result.sort_ms = MillisecondsSince(t2);

    if (superseded()) {
        result.cancelled = true;
        return result;
    }

    const size_t row_count = rows->size();
    result.entries = std::move(rows);
    if (item.load_paths || recycle_bin) fs::ReadFolderIdentity(item.path, result.identity);
    if (row_count >= kLargeListingRows) ReportLargeListing(result, row_count);
    return result;
}

bool IsLockedVolumePathWith(const std::wstring& path, const std::function<DWORD(const std::wstring& root)>& attributes) {
    std::wstring_view rest = path;
    if (rest.starts_with(L"\\\\?\\")) rest.remove_prefix(4);
    if (rest.size() < 2 || rest[1] != L':') return false;
    const wchar_t letter = rest[0];
    const bool is_letter = (letter >= L'A' && letter <= L'Z') || (letter >= L'a' && letter <= L'z');
    if (!is_letter) return false;
    if (rest.size() > 2 && rest[2] != L'\\' && rest[2] != L'/') return false;
    // BitLocker locks local volumes only; asking a mapped drive's root would wait on its server, and
    // after a timed-out listing that server is likely the one that stopped answering.
    if (fs::IsRemotePath(path)) return false;

    const wchar_t upper = (letter >= L'a' && letter <= L'z') ? static_cast<wchar_t>(letter - L'a' + L'A') : letter;
    const std::wstring root{upper, L':', L'\\'};
    // A locked or empty drive would otherwise ask the user to insert a disk.
    DWORD previous_mode = 0;
    const BOOL mode_set = SetThreadErrorMode(SEM_FAILCRITICALERRORS, &previous_mode);
    SetLastError(0);
    const DWORD result = attributes(root);
    const DWORD error = GetLastError();
    if (mode_set) SetThreadErrorMode(previous_mode, nullptr);
    return result == INVALID_FILE_ATTRIBUTES && error == kLockedVolumeError;
}

bool IsLockedVolumePath(const std::wstring& path) {
    return IsLockedVolumePathWith(path, [](const std::wstring& root) { return GetFileAttributesW(root.c_str()); });
}

WorkResult WorkerPool::Process(const WorkItem& item) const {
    return ProcessListingRequest(item, [this, &item] { return IsSuperseded(item); }, source_);
}

}  // namespace quorl::app
