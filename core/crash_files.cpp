// Names and places of crash captures, the retention of the crash folder and the crash-loop count.

#include "core/crash_capture.h"
#include "core/diag_path.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <map>
#include <vector>

#include "core/version.h"

namespace quorl::diag {

std::wstring JoinPath(std::wstring_view first, std::wstring_view second) {
    std::wstring path;
    path.reserve(first.size() + 1 + second.size());
    path.append(first);
    if (!path.empty() && path.back() != L'\\') path.push_back(L'\\');
    path.append(second);
    return path;
}

}  // namespace quorl::diag

namespace quorl::crash {

namespace {

using common::UniqueFile;
using common::UniqueFind;
using diag::JoinPath;

constexpr wchar_t kRetentionLockName[] = L"retention.lock";
constexpr wchar_t kWritingSuffix[] = L".writing";

bool EndsWith(std::wstring_view text, std::wstring_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Only these three kinds of file belong to a capture; everything else in the folder is left alone.
bool IsCaptureFileName(std::wstring_view name) {
    return EndsWith(name, L".json") || EndsWith(name, L".dmp") || EndsWith(name, L".log");
}

// The base name that the files of one capture share.
std::wstring_view GroupKey(std::wstring_view name) {
    size_t dot = name.rfind(L'.');
    return dot == std::wstring_view::npos ? name : name.substr(0, dot);
}

bool IsPlainFile(const WIN32_FIND_DATAW& data) {
    return (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

// The characters of the build id that may stand in a file name as they are.
bool KeepInBuildId(wchar_t c) { return std::iswalnum(static_cast<wint_t>(c)) || c == L'-' || c == L'_'; }

bool IsSet(HANDLE event) { return event != nullptr && WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

uint64_t ToUint64(const FILETIME& time) {
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

uint64_t FileSize(const WIN32_FIND_DATAW& data) {
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The folder lock and the group locks: held open without sharing, gone when closed. A capture
// holds its ".writing" marker the same way, so a group lock cannot be taken while it writes.
UniqueFile OpenLockFile(const std::wstring& path) {
    return UniqueFile(CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                                  FILE_FLAG_DELETE_ON_CLOSE | FILE_ATTRIBUTE_NORMAL, nullptr));
}

struct CaptureGroup {
    std::wstring key;
    uint64_t bytes = 0;
    uint64_t newest = 0;  // FILETIME of the newest file
};

enum class GroupListing { Complete, Failed, Stopped };

// Collects the files of one group. A wildcard like "x.*" also finds the files of a group
// "x.y", which are not this group's to delete, so the key of each name is compared as well.
GroupListing ListGroupFiles(const std::wstring& folder, const std::wstring& key, HANDLE stop_event,
                            std::vector<std::wstring>& paths) {
    WIN32_FIND_DATAW data;
    UniqueFind find(FindFirstFileW(JoinPath(folder, key + L".*").c_str(), &data));
    if (!find) return GetLastError() == ERROR_FILE_NOT_FOUND ? GroupListing::Complete : GroupListing::Failed;
    do {
        if (IsSet(stop_event)) return GroupListing::Stopped;
        std::wstring_view name = data.cFileName;
        if (!IsPlainFile(data) || !IsCaptureFileName(name) || GroupKey(name) != key) continue;
        paths.push_back(JoinPath(folder, name));
    } while (FindNextFileW(find.Get(), &data));
    return GetLastError() == ERROR_NO_MORE_FILES ? GroupListing::Complete : GroupListing::Failed;
}

// Appends to a capture name in a fixed buffer, keeping the terminating NUL in place and noting
// whether everything fitted.
class NameWriter {
public:
    explicit NameWriter(wchar_t (&out)[kCaptureNameCapacity]) noexcept : out_(out) { out_[0] = L'\0'; }

    void Put(wchar_t unit) noexcept {
        if (length_ + 1 < kCaptureNameCapacity) {
            out_[length_++] = unit;
        } else {
            fits_ = false;
        }
    }
    void Text(const wchar_t* text) noexcept {
        for (; *text != L'\0'; ++text) Put(*text);
    }
    // Decimal digits, zero-padded to at least min_digits.
    void Digits(uint64_t value, int min_digits) noexcept {
        wchar_t digits[20];
        int count = 0;
        do {
            digits[count++] = static_cast<wchar_t>(L'0' + value % 10);
            value /= 10;
        } while (value != 0);
        for (int i = count; i < min_digits; ++i) Put(L'0');
        while (count > 0) Put(digits[--count]);
    }
    bool Finish() noexcept {
        out_[length_] = L'\0';
        return fits_;
    }

private:
    wchar_t (&out_)[kCaptureNameCapacity];
    size_t length_ = 0;
    bool fits_ = true;
};

}  // namespace

const wchar_t* ProcessKindName(ProcessKind kind) noexcept {
    switch (kind) {
        case ProcessKind::App: return L"app";
        case ProcessKind::IndexService: return L"index-service";
        case ProcessKind::IndexHelper: return L"index-helper";
        case ProcessKind::NetworkAgent: return L"network-agent";
        case ProcessKind::ContentAgent: return L"content-agent";
        case ProcessKind::Preview: return L"preview";
        case ProcessKind::Shell: return L"shell";
        case ProcessKind::Test: return L"test";
    }
    return L"unknown";
}

std::wstring DefaultDataFolder(bool machine_wide) {
    wchar_t base[MAX_PATH] = {};
    int folder = machine_wide ? CSIDL_COMMON_APPDATA : CSIDL_LOCAL_APPDATA;
    if (FAILED(SHGetFolderPathW(nullptr, folder, nullptr, SHGFP_TYPE_CURRENT, base))) return {};
    return JoinPath(base, L"Quorl");
}

std::wstring SanitizedBuildId() {
    std::wstring id = kBuildId;
    for (wchar_t& c : id) {
        if (!KeepInBuildId(c)) c = L'_';
    }
    return id;
}

bool FormatCaptureName(const SYSTEMTIME& utc, ProcessKind kind, DWORD pid, DWORD tid, int32_t counter,
                       wchar_t (&out)[kCaptureNameCapacity]) noexcept {
    // Written unit by unit into the caller's buffer, without a scratch buffer or the C library's
    // formatting: this runs inside exception filters. An overlong name keeps its first 255 units.
    NameWriter name(out);
    name.Digits(utc.wYear, 4);
    name.Digits(utc.wMonth, 2);
    name.Digits(utc.wDay, 2);
    name.Put(L'T');
    name.Digits(utc.wHour, 2);
    name.Digits(utc.wMinute, 2);
    name.Digits(utc.wSecond, 2);
    name.Put(L'.');
    name.Digits(utc.wMilliseconds, 3);
    name.Put(L'Z');
    name.Put(L'-');
    name.Text(ProcessKindName(kind));
    name.Put(L'-');
    for (const wchar_t* p = kBuildId; *p != L'\0'; ++p) name.Put(KeepInBuildId(*p) ? *p : L'_');
    name.Put(L'-');
    name.Digits(pid, 1);
    name.Put(L'-');
    name.Digits(tid, 1);
    name.Put(L'-');
    if (counter < 0) name.Put(L'-');
    name.Digits(counter < 0 ? 0u - static_cast<uint32_t>(counter) : static_cast<uint32_t>(counter), 1);
    return name.Finish();
}

void Maintenance::ApplyRetention(HANDLE stop_event) const {
    if (folder.empty()) return;
    // A pass of another process holds the folder lock; that pass does the work.
    UniqueFile folder_lock = OpenLockFile(JoinPath(folder, kRetentionLockName));
    if (!folder_lock) return;

    std::map<std::wstring, CaptureGroup, std::less<>> by_key;
    {
        WIN32_FIND_DATAW data;
        UniqueFind find(FindFirstFileW(JoinPath(folder, L"*").c_str(), &data));
        if (!find) return;
        do {
            if (IsSet(stop_event)) return;
            std::wstring_view name = data.cFileName;
            if (!IsPlainFile(data) || !IsCaptureFileName(name)) continue;
            std::wstring_view key = GroupKey(name);
            auto it = by_key.find(key);
            if (it == by_key.end()) it = by_key.emplace(std::wstring(key), CaptureGroup{std::wstring(key)}).first;
            it->second.bytes += FileSize(data);
            it->second.newest = std::max(it->second.newest, ToUint64(data.ftLastWriteTime));
        } while (FindNextFileW(find.Get(), &data));
        // A partial listing could make a newer capture look like the oldest one.
        if (GetLastError() != ERROR_NO_MORE_FILES) return;
    }

    std::vector<CaptureGroup> groups;
    groups.reserve(by_key.size());
    uint64_t total = 0;
    for (auto& [key, group] : by_key) {
        total += group.bytes;
        groups.push_back(std::move(group));
    }
    std::sort(groups.begin(), groups.end(),
              [](const CaptureGroup& a, const CaptureGroup& b) { return a.newest < b.newest; });
    size_t count = groups.size();

    for (size_t i = 0; i < groups.size(); ++i) {
        if (IsSet(stop_event)) break;
        // The newest capture is always kept, however large it is.
        if (i + 1 == groups.size()) break;
        if (count <= kMaxKeptCaptures && total <= kMaxCaptureBytes) break;

        const std::wstring& key = groups[i].key;
        // A capture of this name that is still being written holds its marker open.
        UniqueFile group_lock = OpenLockFile(JoinPath(folder, key + kWritingSuffix));
        if (!group_lock) continue;

        std::vector<std::wstring> paths;
        GroupListing listing = ListGroupFiles(folder, key, stop_event, paths);
        if (listing == GroupListing::Stopped) return;
        if (listing == GroupListing::Failed) continue;

        bool all_removed = true;
        for (const std::wstring& path : paths) {
            WIN32_FILE_ATTRIBUTE_DATA attributes;
            bool size_known = GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &attributes) != FALSE;
            uint64_t size = size_known ? (static_cast<uint64_t>(attributes.nFileSizeHigh) << 32) |
                                             attributes.nFileSizeLow
                                       : 0;
            if (DeleteFileW(path.c_str())) {
                total -= std::min(size, total);
            } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
                // Someone else deleting the file first is as good as deleting it here.
                all_removed = false;
            }
        }
        if (all_removed) --count;
    }
}

bool CrashLoopInFolder(const std::wstring& crash_folder, const FILETIME& now) {
    std::wstring pattern = L"-app-" + SanitizedBuildId() + L"-";
    uint64_t now_value = ToUint64(now);
    WIN32_FIND_DATAW data;
    UniqueFind find(FindFirstFileW(JoinPath(crash_folder, L"*.json").c_str(), &data));
    if (!find) return false;
    size_t count = 0;
    do {
        if (std::wstring_view(data.cFileName).find(pattern) == std::wstring_view::npos) continue;
        uint64_t written = ToUint64(data.ftLastWriteTime);
        if (written <= now_value && now_value - written <= kCrashLoopWindow100ns) ++count;
    } while (FindNextFileW(find.Get(), &data));
    return count >= kCrashLoopCaptures;
}

}  // namespace quorl::crash
