#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "fs/dir_entry.h"

namespace quorl::fs {

// Orders the snapshot writes of one network folder: only the listing of the newest request may be
// installed, and never over a newer one. Lives as long as some ticket of the folder holds it.
struct NetSnapshotWriteState {
    std::wstring path;                   // the folder in extended form
    std::atomic<uint64_t> requested{0};  // generation of the newest ticket handed out
    std::mutex mutex;                    // makes the final check and the rename one step
    uint64_t written = 0;                // generation of the newest snapshot installed; 0 for none
};

// The right to write one listing of a network folder; empty (null state, generation 0) for paths
// that are not network paths.
struct NetSnapshotTicket {
    std::shared_ptr<NetSnapshotWriteState> state;
    uint64_t generation = 0;
};

// The snapshot file layout. Integers are little-endian and fields packed back to back.
inline constexpr char kNetSnapshotMagic[4] = {'Q', 'N', 'C', 'H'};
inline constexpr uint32_t kNetSnapshotVersion = 2;
inline constexpr size_t kNetSnapshotHeaderBytes = 20;     // magic, version, time, count
inline constexpr size_t kNetSnapshotEntryFixedBytes = 29;  // version 2; version 1 lacks the 4-byte tag
inline constexpr uint32_t kNetSnapshotMaxEntries = 500000;
inline constexpr uint32_t kNetSnapshotMaxNameUnits = 1024;

// The last known contents of network folders, kept in one small file per folder under the user's
// data folder so a revisited share shows something at once while a fresh listing loads.
class NetSnapshotCache {
public:
    // Taken when a listing of a network folder is requested; each ticket supersedes the folder's
    // earlier ones.
    static NetSnapshotTicket AcquireTicket(const std::wstring& path);

    // Installs the listing as the folder's snapshot; true when it was installed. Listings of
    // superseded tickets, of more than 500,000 entries or with a name over 1,024 units are not.
    static bool Write(const NetSnapshotTicket& ticket, const app::ListingSnapshot& listing);

    // The stored listing of a network folder, or null when there is none or the file is damaged;
    // `time` receives the time the snapshot was written (seconds since 1970-01-01 UTC).
    static app::ListingSnapshot Read(const std::wstring& path, uint64_t* time = nullptr);

    // The snapshot file of a folder; empty when the path has no extended form or the cache folder
    // cannot be found.
    static std::wstring FileFor(const std::wstring& path);

    // "%LOCALAPPDATA%\Quorl\netcache", created when missing; empty when the local application-data
    // folder cannot be found.
    static std::wstring Folder();

    // The same operations on snapshots kept in `folder` instead of the user's cache folder.
    static bool WriteIn(const std::wstring& folder, const NetSnapshotTicket& ticket, const app::ListingSnapshot& listing);
    static app::ListingSnapshot ReadIn(const std::wstring& folder, const std::wstring& path, uint64_t* time = nullptr);
    static std::wstring FileIn(const std::wstring& folder, const std::wstring& path);
};

// FNV-1a 64 over the UTF-16 units of a text: the file key of a folder's extended form.
uint64_t NetSnapshotFileKey(std::wstring_view text);

// The temporary file of one snapshot write: closed and deleted on destruction unless it was
// renamed into place (which clears the path).
struct TempFile {
    std::wstring path;
    FILE* stream = nullptr;

    TempFile() = default;
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // Closes the stream; false when the close fails.
    bool Close();
};

// Creates "<target>.<pid>.<tick>.<n>.tmp" as a new file opened for binary writing. False after
// an error other than a name collision, or after 16 collisions.
bool CreateUniqueTempFile(TempFile& out, const std::wstring& target);

// How long ago a snapshot was written, for the status text: "Just now", "5 min ago", ...
std::wstring RelativeAgeText(uint64_t time);

// The same for a given current time, with the language pair picked by `pick` (Chinese, English).
using PickLocalizedText = const wchar_t* (*)(const wchar_t* chinese, const wchar_t* english);
std::wstring RelativeAgeTextAt(uint64_t time, uint64_t now, PickLocalizedText pick);

}  // namespace quorl::fs
