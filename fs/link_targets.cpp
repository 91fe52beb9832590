// Where the links of a listing point: symbolic links and junctions through their reparse data,
// Internet shortcuts through their URL line; shell shortcuts are read in shortcut_target.cpp.

#include "fs/link_targets.h"

#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/unique_handle.h"
#include "fs/link_targets_internal.h"
#include "fs/path_forms.h"

namespace quorl::fs {

namespace {

constexpr uint32_t kTagSymlink = 0xA000000C;
constexpr uint32_t kTagMountPoint = 0xA0000003;
constexpr DWORD kReparseBufferBytes = 16384;
constexpr DWORD kUrlBufferChars = 32768;

// REPARSE_DATA_BUFFER: the fields before the path buffer, in bytes from the start.
constexpr size_t kReparseMinimum = 16;
constexpr size_t kReparseDataLengthAt = 4;
constexpr size_t kReparseFixedHeader = 8;  // tag, data length, reserved
constexpr size_t kSubstituteOffsetAt = 8;
constexpr size_t kSubstituteLengthAt = 10;
constexpr size_t kSymlinkPathBufferAt = 20;  // a flags field follows the four name fields
constexpr size_t kMountPointPathBufferAt = 16;

template <typename T>
T ReadAt(const uint8_t* data, size_t offset) {
    T value;
    std::memcpy(&value, data + offset, sizeof value);
    return value;
}

bool EndsWithAsciiNoCase(const std::wstring& text, std::wstring_view suffix) {
    if (text.size() < suffix.size()) return false;
    const size_t start = text.size() - suffix.size();
    for (size_t i = 0; i < suffix.size(); ++i) {
        wchar_t c = text[start + i];
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c != suffix[i]) return false;
    }
    return true;
}

std::wstring FullPathOf(const std::wstring& folder, const DirEntry& entry) {
    if (!entry.path.empty()) return entry.path;
    // Rows of the program's own locations name items elsewhere; without a path they cannot be found.
    if (folder.empty() || IsVirtualPath(folder)) return {};
    std::wstring full = folder;
    if (full.back() != L'\\') full.push_back(L'\\');
    full += entry.name;
    return full;
}

}  // namespace

namespace internal {

LinkKind LinkKindOf(const DirEntry& entry) {
    if ((entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        if (entry.reparse_tag == kTagSymlink) return LinkKind::SymbolicLink;
        if (entry.reparse_tag == kTagMountPoint) return LinkKind::Junction;
    }
    if (entry.is_directory) return LinkKind::None;
    if (IsShortcutFile(entry)) return LinkKind::Shortcut;
    if (EndsWithAsciiNoCase(entry.name, L".url")) return LinkKind::InternetShortcut;
    return LinkKind::None;
}

std::wstring ParseReparseTarget(const uint8_t* data, size_t bytes) {
    if (bytes < kReparseMinimum) return {};
    const uint32_t tag = ReadAt<uint32_t>(data, 0);
    if (tag != kTagSymlink && tag != kTagMountPoint) return {};
    const size_t header = tag == kTagSymlink ? kSymlinkPathBufferAt : kMountPointPathBufferAt;
    const size_t data_end = kReparseFixedHeader + ReadAt<uint16_t>(data, kReparseDataLengthAt);
    if (data_end > bytes) return {};
    const size_t offset = ReadAt<uint16_t>(data, kSubstituteOffsetAt);
    const size_t length = ReadAt<uint16_t>(data, kSubstituteLengthAt);
    if (offset + length + header > data_end) return {};
    if ((offset & 1) != 0 || (length & 1) != 0 || length == 0) return {};

    // The substitute name is what the system follows; the print name is only a display text and
    // may say something else.
    std::wstring name(length / sizeof(wchar_t), L'\0');
    std::memcpy(name.data(), data + header + offset, length);
    if (name.find(L'\0') != std::wstring::npos) return {};

    if (name.starts_with(L"\\??\\UNC\\")) return L"\\\\" + name.substr(8);
    if (name.starts_with(L"\\??\\")) return name.substr(4);
    return name;
}

}  // namespace internal

bool IsShortcutFile(const DirEntry& entry) { return EndsWithAsciiNoCase(entry.name, L".lnk"); }

std::wstring ReadReparseTarget(const std::wstring& path) {
    const std::wstring extended = ToExtendedPath(path);
    if (extended.empty()) return {};
    // No access rights are needed to read reparse data, and the link itself is opened, never the
    // item it points to.
    common::UniqueFile link(CreateFileW(extended.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!link) return {};
    std::vector<uint8_t> buffer(kReparseBufferBytes, 0);
    DWORD returned = 0;
    const BOOL ok = DeviceIoControl(link.Get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(), kReparseBufferBytes,
                                    &returned, nullptr);
    link.Reset();
    if (!ok) return {};
    return internal::ParseReparseTarget(buffer.data(), returned);
}

std::wstring ReadInternetShortcutUrl(const std::wstring& url_path) {
    const std::wstring extended = ToExtendedPath(url_path);
    // An empty file name would make the profile functions read win.ini.
    if (extended.empty()) return {};
    std::vector<wchar_t> buffer(kUrlBufferChars, L'\0');
    const DWORD count =
        GetPrivateProfileStringW(L"InternetShortcut", L"URL", L"", buffer.data(), kUrlBufferChars, extended.c_str());
    // A count of the buffer size less one means the value was cut.
    if (count < 1 || count > kUrlBufferChars - 2) return {};
    std::wstring url(buffer.data(), count);
    if (url.find(L':') == std::wstring::npos || url.find_first_of(L"\r\n\t") != std::wstring::npos) return {};
    return url;
}

void ResolveLinkTargets(const std::wstring& folder, std::vector<DirEntry>& entries, const std::function<bool()>& stop) {
    const bool any_link = std::any_of(entries.begin(), entries.end(), [](const DirEntry& entry) {
        return internal::LinkKindOf(entry) != internal::LinkKind::None;
    });
    if (!any_link) return;

    for (DirEntry& entry : entries) {
        if (stop && stop()) return;
        const internal::LinkKind kind = internal::LinkKindOf(entry);
        if (kind == internal::LinkKind::None) continue;
        entry.link_target.clear();
        // Opening a cloud placeholder would download it; a missing item has nothing to read.
        if (entry.recall_on_access || entry.missing) continue;
        const std::wstring full = FullPathOf(folder, entry);
        if (full.empty()) continue;
        switch (kind) {
            case internal::LinkKind::SymbolicLink:
            case internal::LinkKind::Junction:
                entry.link_target = ReadReparseTarget(full);
                break;
            case internal::LinkKind::InternetShortcut:
                entry.link_target = ReadInternetShortcutUrl(full);
                break;
            case internal::LinkKind::Shortcut:
                ResolveShortcutTarget(full, entry);
                break;
            case internal::LinkKind::None:
                break;
        }
    }
}

}  // namespace quorl::fs
