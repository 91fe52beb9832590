/*
 * Stores listings of UNC folders in binary files named by a hash of the folder's extended path,
 * and reads them back. AcquireTicket must come first: it numbers the request in a process-wide
 * registry, and the finished listing is later written under that ticket. A write fills a temporary
 * file beside the target, flushes it to disk, then renames it over the target under the folder's
 * mutex if the ticket is still the newest. Reading needs no ticket and returns either a complete
 * listing or null. The age texts at the end turn a stored write time into words.
 */
#include "fs/net_snapshot_cache.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstring>
#include <functional>
#include <unordered_map>
#include <vector>

#include "common/file_time.h"
#include "common/data_folder.h"
#include "common/unique_handle.h"
#include "core/ui_language.h"
#include "fs/path_forms.h"

namespace quorl::fs {

namespace {

// Both constants determine the snapshot file names, so changing either leaves existing snapshots
// unfindable.
constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;
constexpr int kTempFileAttempts = 16;
// 29 - 4 = 25 bytes, the entry without its reparse tag.
constexpr size_t kVersion1EntryFixedBytes = kNetSnapshotEntryFixedBytes - 4;

// FILETIME of 1970-01-01 00:00 UTC, in 100-ns units.
constexpr uint64_t kUnixEpochFileTime = 116444736000000000ull;

// Keyed by extended path. The weak pointers let a folder's state die with its last ticket instead
// of being kept here for the whole run.
struct TicketRegistry {
    std::mutex mutex;
    std::unordered_map<std::wstring, std::weak_ptr<NetSnapshotWriteState>> states;
};

TicketRegistry& Registry() {
    static TicketRegistry registry;
    return registry;
}

struct FileCloser {
    void operator()(FILE* file) const noexcept { fclose(file); }
};
using UniqueStdioFile = std::unique_ptr<FILE, FileCloser>;

// FILETIME ticks are 100 ns, so 10,000,000 make a second. A clock set before 1970 gives 0 instead
// of wrapping to a huge value.
uint64_t CurrentUnixSeconds() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const uint64_t ticks = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return ticks <= kUnixEpochFileTime ? 0 : (ticks - kUnixEpochFileTime) / 10000000ull;
}

// Lowest byte first: 0x0102 in 4 bytes becomes 02 01 00 00. Bits above the requested width are
// dropped, so callers must pass values that fit.
void AppendLittleEndian(std::vector<uint8_t>& out, uint64_t value, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint64_t LittleEndianAt(const uint8_t* data, size_t bytes) {
    uint64_t value = 0;
    for (size_t i = bytes; i > 0; --i) value = (value << 8) | data[i - 1];
    return value;
}

// The name is 16 hex digits plus ".bin", 20 characters, which fits the buffer with its terminator.
// An empty folder or path yields an empty result, which callers treat as having no file.
std::wstring FileInFolder(const std::wstring& folder, const std::wstring& extended) {
    if (folder.empty() || extended.empty()) return {};
    wchar_t name[32];
    swprintf(name, 32, L"%016llX.bin", static_cast<unsigned long long>(NetSnapshotFileKey(extended)));
    return folder + L"\\" + name;
}

bool WriteAll(FILE* stream, const void* data, size_t bytes) {
    return bytes == 0 || fwrite(data, 1, bytes, stream) == bytes;
}

// Field order and widths must match ReadSnapshotFile exactly; a change here needs a new version
// number there too. An entry named "AB" takes 29 + 2 * 2 = 33 bytes.
bool WriteListing(FILE* stream, const std::vector<DirEntry>& listing) {
    std::vector<uint8_t> bytes;
    bytes.reserve(kNetSnapshotHeaderBytes);
    bytes.insert(bytes.end(), std::begin(kNetSnapshotMagic), std::end(kNetSnapshotMagic));
    AppendLittleEndian(bytes, kNetSnapshotVersion, 4);
    AppendLittleEndian(bytes, CurrentUnixSeconds(), 8);
    AppendLittleEndian(bytes, listing.size(), 4);
    if (!WriteAll(stream, bytes.data(), bytes.size())) return false;

    for (const DirEntry& entry : listing) {
        // Clearing keeps the capacity, so one buffer serves all entries.
        bytes.clear();
        const uint8_t flags = (entry.is_directory ? 1 : 0) | (entry.is_reparse_point ? 2 : 0);
        bytes.push_back(flags);
        AppendLittleEndian(bytes, entry.attributes, 4);
        AppendLittleEndian(bytes, entry.reparse_tag, 4);
        AppendLittleEndian(bytes, entry.size, 8);
        AppendLittleEndian(bytes, FileTimeValue(entry.modified), 8);
        AppendLittleEndian(bytes, entry.name.size(), 4);
        for (wchar_t unit : entry.name) AppendLittleEndian(bytes, static_cast<uint16_t>(unit), 2);
        if (!WriteAll(stream, bytes.data(), bytes.size())) return false;
    }
    return true;
}

// The ticket is checked twice: here without the lock, to spare a superseded request the disk work,
// and again under the lock just before the rename, because a newer ticket may be handed out while
// the file is being written.
bool WriteSnapshot(const NetSnapshotTicket& ticket, const app::ListingSnapshot& listing,
                   const std::function<std::wstring(const std::wstring&)>& file_for) {
    NetSnapshotWriteState* state = ticket.state.get();
    // A newer request for the folder exists: its listing, not this one, becomes the snapshot.
    if (!listing || !state || state->requested.load() != ticket.generation) return false;
    // ReadSnapshotFile rejects anything beyond these limits, so such a listing is refused before a
    // file is created. The count also stays within its 4-byte field.
    if (listing->size() > kNetSnapshotMaxEntries) return false;
    for (const DirEntry& entry : *listing) {
        if (entry.name.size() > kNetSnapshotMaxNameUnits) return false;
    }
    const std::wstring target = file_for(state->path);
    if (target.empty()) return false;

    // Every early return below relies on this object's destructor to remove the partial file.
    TempFile temp;
    if (!CreateUniqueTempFile(temp, target)) return false;
    if (!WriteListing(temp.stream, *listing)) return false;
    // fflush hands the C runtime's buffer to the system, and FlushFileBuffers then forces it to
    // disk; in the other order the last bytes would be missed.
    if (fflush(temp.stream) != 0) return false;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(temp.stream)));
    // The rename must never install a file whose data is still only in the cache.
    if (handle == INVALID_HANDLE_VALUE || !FlushFileBuffers(handle)) return false;
    // The file was opened without sharing, so the rename would fail while the stream is still
    // open.
    if (!temp.Close()) return false;

    std::lock_guard guard(state->mutex);
    // With tickets 1 and 2 handed out, a write under 1 stops here. The second condition stops the
    // same ticket from installing twice.
    if (state->requested.load() != ticket.generation || state->written >= ticket.generation) return false;
    // The old snapshot stays in place until this succeeds; on failure `written` is unchanged and
    // the temporary file is deleted.
    if (!MoveFileExW(temp.path.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return false;
    }
    temp.path.clear();
    state->written = ticket.generation;
    return true;
}

// Any short read, unknown version or exceeded limit rejects the whole file, so a truncated
// snapshot never appears as a shorter folder. `time` is set only on success.
app::ListingSnapshot ReadSnapshotFile(const std::wstring& file, uint64_t* time) {
    UniqueStdioFile stream(_wfopen(file.c_str(), L"rb"));
    if (!stream) return nullptr;

    uint8_t header[kNetSnapshotHeaderBytes];
    if (fread(header, 1, 4, stream.get()) != 4 || std::memcmp(header, kNetSnapshotMagic, 4) != 0) return nullptr;
    if (fread(header + 4, 1, kNetSnapshotHeaderBytes - 4, stream.get()) != kNetSnapshotHeaderBytes - 4) return nullptr;
    const uint32_t version = static_cast<uint32_t>(LittleEndianAt(header + 4, 4));
    const uint64_t written = LittleEndianAt(header + 8, 8);
    const uint32_t count = static_cast<uint32_t>(LittleEndianAt(header + 16, 4));
    if ((version != 1 && version != 2) || count > kNetSnapshotMaxEntries) return nullptr;

    const bool has_tag = version == 2;
    const size_t fixed_bytes = has_tag ? kNetSnapshotEntryFixedBytes : kVersion1EntryFixedBytes;
    auto entries = std::make_shared<std::vector<DirEntry>>();
    // A damaged header may claim far more entries than the file can hold; reserve only what fits.
    const long long file_bytes = _filelengthi64(_fileno(stream.get()));
    // A 78-byte version 2 file has room for at most (78 - 20) / 29 = 2 entries, whatever its count
    // says. The loop still runs to the claimed count and fails at the first short read.
    const uint64_t fit = file_bytes > static_cast<long long>(kNetSnapshotHeaderBytes)
                             ? (static_cast<uint64_t>(file_bytes) - kNetSnapshotHeaderBytes) / fixed_bytes
                             : 0;
    entries->reserve(static_cast<size_t>(std::min<uint64_t>(count, fit)));

    uint8_t fixed[kNetSnapshotEntryFixedBytes];
    std::vector<uint8_t> name_bytes;
    for (uint32_t i = 0; i < count; ++i) {
        if (fread(fixed, 1, fixed_bytes, stream.get()) != fixed_bytes) return nullptr;
        const uint8_t* p = fixed;
        DirEntry entry;
        const uint8_t flags = *p++;
        entry.attributes = static_cast<uint32_t>(LittleEndianAt(p, 4));
        p += 4;
        // Version 1 entries have no tag, so the size follows at offset 5 instead of 9, and the
        // entry keeps its default tag.
        if (has_tag) {
            entry.reparse_tag = static_cast<uint32_t>(LittleEndianAt(p, 4));
            p += 4;
        }
        entry.size = LittleEndianAt(p, 8);
        p += 8;
        const uint64_t modified = LittleEndianAt(p, 8);
        p += 8;
        entry.modified.dwLowDateTime = static_cast<DWORD>(modified & 0xFFFFFFFFu);
        entry.modified.dwHighDateTime = static_cast<DWORD>(modified >> 32);
        const uint32_t units = static_cast<uint32_t>(LittleEndianAt(p, 4));
        // Checked before the buffer is sized, so a damaged length can't ask for more than 2,048
        // bytes.
        if (units > kNetSnapshotMaxNameUnits) return nullptr;
        name_bytes.resize(2 * static_cast<size_t>(units));
        if (!name_bytes.empty() && fread(name_bytes.data(), 1, name_bytes.size(), stream.get()) != name_bytes.size()) {
            return nullptr;
        }
        entry.name.resize(units);
        for (uint32_t u = 0; u < units; ++u) entry.name[u] = static_cast<wchar_t>(LittleEndianAt(&name_bytes[2 * u], 2));
        entry.is_directory = (flags & 1) != 0;
        entry.is_reparse_point = (flags & 2) != 0;
        entries->push_back(std::move(entry));
    }
    if (time) *time = written;
    return entries;
}


}  // namespace

// XOR comes before the multiplication, which wraps modulo 2^64. Each step takes a whole 16-bit
// unit, not single bytes, so a bytewise FNV-1a gives different keys. Empty text returns the offset
// itself.
uint64_t NetSnapshotFileKey(std::wstring_view text) {
    uint64_t value = kFnvOffset;
    for (wchar_t unit : text) {
        value ^= static_cast<uint16_t>(unit);
        value *= kFnvPrime;
    }
    return value;
}

// Generations start at 1, which leaves 0 free to mean "no ticket" and "nothing written". They may
// restart at 1 once a folder's state has expired, since no older ticket for it can then exist.
NetSnapshotTicket NetSnapshotCache::AcquireTicket(const std::wstring& path) {
    if (!IsUncPath(path)) return {};
    std::wstring extended = ToExtendedPath(path);
    if (extended.empty()) return {};

    TicketRegistry& registry = Registry();
    std::lock_guard guard(registry.mutex);
    // Sweeping expired states on each call keeps the map from growing with every folder visited.
    for (auto it = registry.states.begin(); it != registry.states.end();) {
        it = it->second.expired() ? registry.states.erase(it) : std::next(it);
    }
    std::weak_ptr<NetSnapshotWriteState>& slot = registry.states[extended];
    std::shared_ptr<NetSnapshotWriteState> state = slot.lock();
    if (!state) {
        state = std::make_shared<NetSnapshotWriteState>();
        // The map has already copied the key, so the string can be moved from here.
        state->path = std::move(extended);
        slot = state;
    }
    // fetch_add returns the previous value: the first ticket gets 1, the second 2, and from then
    // on a write under the first is refused.
    const uint64_t generation = state->requested.fetch_add(1) + 1;
    return {std::move(state), generation};
}

// FileFor receives the path already in extended form, so Write and Read agree on the file only as
// long as ToExtendedPath leaves an extended path unchanged.
bool NetSnapshotCache::Write(const NetSnapshotTicket& ticket, const app::ListingSnapshot& listing) {
    return WriteSnapshot(ticket, listing, [](const std::wstring& path) { return FileFor(path); });
}

bool NetSnapshotCache::WriteIn(const std::wstring& folder, const NetSnapshotTicket& ticket,
                               const app::ListingSnapshot& listing) {
    // Capturing `folder` by reference works because WriteSnapshot calls the function before it
    // returns.
    return WriteSnapshot(ticket, listing, [&folder](const std::wstring& path) { return FileIn(folder, path); });
}

app::ListingSnapshot NetSnapshotCache::Read(const std::wstring& path, uint64_t* time) {
    if (!IsUncPath(path)) return nullptr;
    const std::wstring file = FileFor(path);
    if (file.empty()) return nullptr;
    return ReadSnapshotFile(file, time);
}

app::ListingSnapshot NetSnapshotCache::ReadIn(const std::wstring& folder, const std::wstring& path, uint64_t* time) {
    if (!IsUncPath(path)) return nullptr;
    const std::wstring file = FileIn(folder, path);
    if (file.empty()) return nullptr;
    return ReadSnapshotFile(file, time);
}

// The path is checked before Folder() is called, so a path without an extended form doesn't create
// the cache directory.
std::wstring NetSnapshotCache::FileFor(const std::wstring& path) {
    const std::wstring extended = ToExtendedPath(path);
    if (extended.empty()) return {};
    return FileInFolder(Folder(), extended);
}

std::wstring NetSnapshotCache::FileIn(const std::wstring& folder, const std::wstring& path) {
    return FileInFolder(folder, ToExtendedPath(path));
}

// CreateDirectoryW makes only the last level, so the user data directory itself must already
// exist.
std::wstring NetSnapshotCache::Folder() {
    const std::wstring data = app::GetUserDataDirectory();
    if (data.empty()) return {};
    std::wstring folder = data + L"\\netcache";
    // Already existing is the normal case; any real failure shows when the file is opened.
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

// Closing must come first: the file is opened without delete sharing, so DeleteFileW would fail on
// an open stream.
TempFile::~TempFile() {
    Close();
    if (!path.empty()) DeleteFileW(path.c_str());
}

// The member is cleared before fclose because the stream is gone even when closing fails; a second
// call then returns true instead of closing twice. The result matters, since fclose may still
// write buffered data.
bool TempFile::Close() {
    if (!stream) return true;
    FILE* open = stream;
    stream = nullptr;
    return fclose(open) == 0;
}

// The process id separates processes and the shared counter separates threads and retries, so even
// calls within one tick get different names. CREATE_NEW fails on an existing file rather than
// overwriting another writer's.
bool CreateUniqueTempFile(TempFile& out, const std::wstring& target) {
    static std::atomic<uint64_t> attempts{0};
    for (int attempt = 0; attempt < kTempFileAttempts; ++attempt) {
        const uint64_t n = attempts.fetch_add(1) + 1;
        std::wstring name = target + L"." + std::to_wstring(GetCurrentProcessId()) + L"." +
                            std::to_wstring(GetTickCount64()) + L"." + std::to_wstring(n) + L".tmp";
        common::UniqueFile file(
            CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
            return false;
        }
        // From here on the file exists, so `out` must know it to delete it on failure.
        out.path = std::move(name);
        const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file.Get()), _O_WRONLY | _O_BINARY);
        if (descriptor == -1) return false;
        // Without this, both the wrapper and the descriptor would close the handle. If the
        // previous step fails, the wrapper still owns it and closes it on return.
        file.Release();  // the descriptor owns the handle now
        out.stream = _fdopen(descriptor, "wb");
        if (!out.stream) {
            // Closing the descriptor also closes the underlying handle, which lets the caller's
            // TempFile delete the file.
            _close(descriptor);
            return false;
        }
        return true;
    }
    return false;
}

// A time of 0 or one not before `now`, as after the clock is set back, reads as "Just now", which
// also keeps the subtraction from wrapping. Divisions round down: 119 seconds give "1 min ago",
// 7,199 give "1 hr ago".
std::wstring RelativeAgeTextAt(uint64_t time, uint64_t now, PickLocalizedText pick) {
    if (time == 0 || time >= now) return pick(L"刚才", L"Just now");
    const uint64_t age = now - time;
    uint64_t number = 0;
    const wchar_t* suffix = nullptr;
    if (age < 60) {
        number = age;
        suffix = pick(L" 秒前", L" sec ago");
    } else if (age < 3600) {
        number = age / 60;
        suffix = pick(L" 分钟前", L" min ago");
    } else if (age < 86400) {
        number = age / 3600;
        suffix = pick(L" 小时前", L" hr ago");
    } else {
        number = age / 86400;
        // Only days need an English singular: ages from 86,400 to 172,799 seconds give "1 day
        // ago".
        suffix = pick(L" 天前", number == 1 ? L" day ago" : L" days ago");
    }
    return std::to_wstring(number) + suffix;
}

std::wstring RelativeAgeText(uint64_t time) { return RelativeAgeTextAt(time, CurrentUnixSeconds(), &ui::PickLocalized); }

}  // namespace quorl::fs
