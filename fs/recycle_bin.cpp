#include "fs/recycle_bin.h"

#include <windows.h>
#include <shellapi.h>

#include "common/path_text.h"
#include "common/unique_handle.h"
#include "common/user_identity.h"
#include "fs/path_forms.h"

namespace quorl::fs {

namespace {

// Both record versions share the version, size and time fields.
constexpr size_t kInfoHeaderBytes = 24;
// The header plus a fixed path field of 260 two-byte units: 24 + 520 = 544.
constexpr size_t kVersion1Bytes = 544;
constexpr size_t kVersion1PathUnits = 260;
constexpr size_t kVersion2PathOffset = 28;
// The count includes the terminator, so 2 means one character and its NUL.
constexpr uint64_t kVersion2MinUnits = 2;
constexpr uint64_t kVersion2MaxUnits = 32768;
constexpr size_t kInfoMaxBytes = kVersion2PathOffset + 2 * kVersion2MaxUnits;  // 65,564

// The shell checks cbSize against the structure it knows, which on x64 has 24 bytes.
constexpr DWORD kQueryInfoBytes = 24;
static_assert(sizeof(SHQUERYRBINFO) == kQueryInfoBytes);

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsAsciiLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

FILETIME RecycleBinToFileTime(uint64_t value) {
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(value & 0xFFFFFFFFu);
    time.dwHighDateTime = static_cast<DWORD>(value >> 32);
    return time;
}

// Sets the calling thread's error mode for as long as it lives, and gives the old one back.
class ThreadErrorModeScope {
public:
    explicit ThreadErrorModeScope(DWORD mode) : set_(SetThreadErrorMode(mode, &previous_) != FALSE) {}
    ~ThreadErrorModeScope() {
        if (set_) SetThreadErrorMode(previous_, nullptr);
    }
    ThreadErrorModeScope(const ThreadErrorModeScope&) = delete;
    ThreadErrorModeScope& operator=(const ThreadErrorModeScope&) = delete;

private:
    // Must stay declared before set_: members are initialised in this order, and the call that
    // initialises set_ writes the old mode here. The other way round, the 0 would overwrite it.
    DWORD previous_ = 0;
    bool set_;
};

// The row's path is where the item was deleted from, while stored_path is where it lies now. The
// path is empty when ToExtendedPath refuses the former one.
DirEntry RowFor(const RecycleItem& item) {
    DirEntry row;
    row.name = item.display_name;
    row.size = item.size;
    row.modified = RecycleBinToFileTime(item.deletion_time);
    row.attributes = item.is_directory ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    row.is_directory = item.is_directory;
    row.path = ToExtendedPath(item.former_path);
    row.stored_path = item.stored_path;
    return row;
}

}  // namespace

// Starts at the last byte, which is the most significant: the bytes 34 12 give 0x12 and then
// 0x1234. More than 8 bytes would push the upper ones out of the result.
uint64_t ReadLittleEndian(const uint8_t* data, size_t count) {
    uint64_t value = 0;
    for (size_t i = count; i > 0; --i) value = (value << 8) | data[i - 1];
    return value;
}

bool IsAbsoluteRecyclePath(std::wstring_view text) {
    const std::wstring s = StripLongPathPrefix(text);
    if (s.size() >= 4 && IsAsciiLetter(s[0]) && s[1] == L':' && IsSeparator(s[2])) return true;

    if (s.size() < 5 || !IsSeparator(s[0]) || !IsSeparator(s[1])) return false;
    size_t server_end = 2;
    while (server_end < s.size() && !IsSeparator(s[server_end])) ++server_end;
    if (server_end == s.size()) return false;
    const std::wstring_view server(s.data() + 2, server_end - 2);
    // "\\.\" and "\\?\" name devices and volumes, not servers.
    if (server.empty() || server == L"." || server == L"?" || server == L"..") return false;
    size_t share_end = server_end + 1;
    while (share_end < s.size() && !IsSeparator(s[share_end])) ++share_end;
    if (share_end == s.size() || share_end == server_end + 1) return false;
    // A bare share is a location, not an item that could have been deleted from it.
    return share_end + 1 < s.size();
}

// Checks the total size first, then the version and the exact size that version demands, so the
// reads below stay inside the data. Gives nullopt for a path that is empty, unterminated or not
// absolute.
std::optional<RecycleInfo> ParseRecycleInfo(const uint8_t* data, size_t size) {
    if (data == nullptr || size < kInfoHeaderBytes || size > kInfoMaxBytes) return std::nullopt;
    const uint64_t version = ReadLittleEndian(data, 8);
    size_t path_offset = 0;
    size_t path_units = 0;
    if (version == 1) {
        if (size != kVersion1Bytes) return std::nullopt;
        path_offset = kInfoHeaderBytes;
        path_units = kVersion1PathUnits;
    } else if (version == 2) {
        if (size < kVersion2PathOffset) return std::nullopt;
        const uint64_t units = ReadLittleEndian(data + 24, 4);
        if (units < kVersion2MinUnits || units > kVersion2MaxUnits) return std::nullopt;
        // The size must match the stated count exactly: 10 units need 28 + 20 = 48 bytes.
        if (size != kVersion2PathOffset + 2 * units) return std::nullopt;
        path_offset = kVersion2PathOffset;
        path_units = static_cast<size_t>(units);
    } else {
        return std::nullopt;
    }

    RecycleInfo info;
    bool terminated = false;
    for (size_t i = 0; i < path_units; ++i) {
        const wchar_t unit = static_cast<wchar_t>(ReadLittleEndian(data + path_offset + 2 * i, 2));
        if (unit != L'\0') {
            info.former_path.push_back(unit);
            continue;
        }
        if (info.former_path.empty()) return std::nullopt;
        // Version 2 states the length exactly, so its NUL must be the field's last unit.
        if (version == 2 && i + 1 != path_units) return std::nullopt;
        terminated = true;
        break;
    }
    if (!terminated) return std::nullopt;
    if (!IsAbsoluteRecyclePath(info.former_path)) return std::nullopt;

    info.size = ReadLittleEndian(data + 8, 8);
    const uint64_t low = ReadLittleEndian(data + 16, 4);
    const uint64_t high = ReadLittleEndian(data + 20, 4);
    info.deletion_time = (high << 32) | low;
    return info;
}

std::optional<RecycleInfo> ReadRecycleInfoFile(const std::wstring& path) {
    common::UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return std::nullopt;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size)) return std::nullopt;
    // Checked before the buffer is allocated, so an oversized file costs no memory and the cast to
    // DWORD cannot truncate.
    if (size.QuadPart < static_cast<LONGLONG>(kInfoHeaderBytes) || size.QuadPart > static_cast<LONGLONG>(kInfoMaxBytes)) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
        read != bytes.size()) {
        return std::nullopt;
    }
    return ParseRecycleInfo(bytes.data(), bytes.size());
}

std::optional<RecycleItem> ReadRecycleItem(const std::wstring& info_path) {
    const std::wstring leaf = app::PathLeafName(info_path);
    if (leaf.size() < 3 || leaf[0] != L'$' || (leaf[1] != L'I' && leaf[1] != L'i')) return std::nullopt;

    std::optional<RecycleInfo> info = ReadRecycleInfoFile(info_path);
    if (!info) return std::nullopt;

    RecycleItem item;
    item.display_name = app::PathLeafName(info->former_path);
    if (item.display_name.empty()) return std::nullopt;
    item.former_path = std::move(info->former_path);
    item.info_path = info_path;
    item.size = info->size;
    item.deletion_time = info->deletion_time;

    std::wstring stored_leaf = leaf;
    // Keeps the letter's case, as RecycleInfoPathFor does on the way back.
    stored_leaf[1] = leaf[1] == L'I' ? L'R' : L'r';
    const size_t slash = info_path.rfind(L'\\');
    item.stored_path = (slash == std::wstring::npos ? std::wstring() : info_path.substr(0, slash + 1)) + stored_leaf;

    // A record whose item another program removed describes nothing that could be restored.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(item.stored_path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    item.is_directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // A file recorded with size 0 takes the size of the stored item; a folder keeps the recorded
    // one.
    if (!item.is_directory && item.size == 0) {
        item.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }
    return item;
}

// Appends the user's items from one drive's bin. True means the folder was read to its end or
// there was nothing to find; on false, rows may already hold part of the items.
bool ListUserRecycleFolder(const std::wstring& bin_folder, std::vector<DirEntry>& rows) {
    const std::wstring sid = UserSidString(GetCurrentProcess());
    if (sid.empty()) return false;
    const std::wstring folder = ToExtendedPath(bin_folder);
    if (folder.empty()) return false;

    const std::wstring base = folder + L"\\" + sid + L"\\";
    WIN32_FIND_DATAW data{};
    common::UniqueFind find(FindFirstFileW((base + L"$I*").c_str(), &data));
    if (!find) {
        // A drive that never recycled anything has no folder for the user, or an empty one.
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        if (std::optional<RecycleItem> item = ReadRecycleItem(base + data.cFileName)) rows.push_back(RowFor(*item));
    } while (FindNextFileW(find.Get(), &data));
    // Read before the handle is closed, since closing it may change the last error. Any code but
    // ERROR_NO_MORE_FILES means the search broke off early.
    const DWORD error = GetLastError();
    find.Reset();
    return error == ERROR_NO_MORE_FILES;
}

// A null root path asks for all drives together. On failure totals stays reset, with valid not set
// by this call.
bool QueryRecycleBinTotals(RecycleBinTotals& totals) {
    totals = {};
    SHQUERYRBINFO info{};
    info.cbSize = kQueryInfoBytes;
    if (FAILED(SHQueryRecycleBinW(nullptr, &info))) return false;
    totals.bytes = info.i64Size;
    totals.items = info.i64NumItems;
    totals.valid = true;
    return true;
}

// The reverse of the name change in ReadRecycleItem: $RABC.txt gives $IABC.txt in the same folder.
// Empty for a path without a backslash or a leaf that is not $R plus at least one character.
std::wstring RecycleInfoPathFor(const std::wstring& stored_path) {
    const size_t slash = stored_path.rfind(L'\\');
    if (slash == std::wstring::npos) return {};
    const size_t leaf = slash + 1;
    if (stored_path.size() - leaf < 3 || stored_path[leaf] != L'$') return {};
    std::wstring info = stored_path;
    if (stored_path[leaf + 1] == L'R') {
        info[leaf + 1] = L'I';
    } else if (stored_path[leaf + 1] == L'r') {
        info[leaf + 1] = L'i';
    } else {
        return {};
    }
    return info;
}

RecycleVolumeSource SystemRecycleVolumes() {
    RecycleVolumeSource source;
    source.logical_drives = [] { return GetLogicalDrives(); };
    source.drive_type = [](const std::wstring& root) { return GetDriveTypeW(root.c_str()); };
    source.bin_folder = [](wchar_t letter) { return std::wstring(L"\\\\?\\") + letter + L":\\$Recycle.Bin"; };
    source.system_totals = [](RecycleBinTotals& totals) { return QueryRecycleBinTotals(totals); };
    return source;
}

// Replaces rows with the items of all drives read. Totals, when wanted, start as the system's own
// figures and are replaced by the sums over the rows only if every drive's folder could be read.
void ListRecycleBinFrom(const RecycleVolumeSource& source, std::vector<DirEntry>& rows, RecycleBinTotals* totals) {
    // A card reader without a card, or a stick the system cannot read, would otherwise have the
    // system ask the user to insert a disk, from a worker, for a listing that merely passes by.
    const ThreadErrorModeScope quiet(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    rows.clear();
    if (totals) {
        *totals = {};
        RecycleBinTotals system;
        if (source.system_totals(system)) *totals = system;
    }

    const DWORD mask = source.logical_drives();
    // A mask of 0 means the drive query failed, so the empty listing must not turn into valid
    // totals of zero.
    bool all_read = mask != 0;
    for (int i = 0; i < 26; ++i) {
        // Bit 0 stands for A, so a mask of 0x0C visits C and D.
        if (!(mask & (1u << i))) continue;
        const wchar_t letter = static_cast<wchar_t>(L'A' + i);
        const std::wstring root = std::wstring(1, letter) + L":\\";
        const UINT type = source.drive_type(root);
        // Network shares keep no recycle folder of their own, and optical or RAM drives would only
        // cost a slow look-up.
        if (type != DRIVE_REMOVABLE && type != DRIVE_FIXED) continue;
        // A failed drive does not end the walk; the rows found so far are kept, but their sum no
        // longer counts as the total.
        if (!ListUserRecycleFolder(source.bin_folder(letter), rows)) all_read = false;
    }

    if (totals && all_read) {
        int64_t bytes = 0;
        for (const DirEntry& row : rows) bytes += static_cast<int64_t>(row.size);
        totals->bytes = bytes;
        totals->items = static_cast<int64_t>(rows.size());
        totals->valid = true;
    }
}

void ListRecycleBin(std::vector<DirEntry>& rows, RecycleBinTotals* totals) {
    ListRecycleBinFrom(SystemRecycleVolumes(), rows, totals);
}

}  // namespace quorl::fs
