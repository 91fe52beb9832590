#include "index/query/network_paths.h"

#include <winnetwk.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cwctype>

#include "common/ordinal_text.h"
#include "fs/drive_type.h"

namespace quorl {

namespace {

constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
constexpr std::wstring_view kLongUncPrefix = L"\\\\?\\UNC\\";
// The largest answer of WNetGetUniversalNameW taken: the record and a name of 32,767 units with
// its terminator, rounded up.
constexpr DWORD kMaxUniversalNameBytes = 65544;

DWORD SystemUniversalName(const wchar_t* localPath, DWORD infoLevel, void* buffer, DWORD* bufferSize) {
    return WNetGetUniversalNameW(localPath, infoLevel, buffer, bufferSize);
}

std::atomic<UniversalNameQuery> g_universalName{&SystemUniversalName};

bool StartsWithIgnoringCase(std::wstring_view text, std::wstring_view prefix) {
    return text.size() >= prefix.size() && common::EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// The share path a mapped drive path stands for; empty when the system knows none.
std::wstring UniversalNameOf(const std::wstring& path) {
    const UniversalNameQuery query = g_universalName.load();
    // The first call only asks for the size: it fails with ERROR_MORE_DATA and sets it.
    UNIVERSAL_NAME_INFOW probe{};
    DWORD size = 0;
    query(path.c_str(), UNIVERSAL_NAME_INFO_LEVEL, &probe, &size);
    if (size < sizeof(UNIVERSAL_NAME_INFOW) || size > kMaxUniversalNameBytes) return {};
    // Whole 64-bit units keep the record at the start of the buffer aligned for its pointer.
    std::vector<uint64_t> buffer((size + sizeof(uint64_t) - 1) / sizeof(uint64_t));
    DWORD capacity = size;
    if (query(path.c_str(), UNIVERSAL_NAME_INFO_LEVEL, buffer.data(), &capacity) != NO_ERROR) return {};
    // The name is written behind the record in the same buffer; anything else, or a name without
    // its terminator, is not read.
    const auto* info = reinterpret_cast<const UNIVERSAL_NAME_INFOW*>(buffer.data());
    const auto* first = reinterpret_cast<const wchar_t*>(buffer.data());
    const wchar_t* last = first + size / sizeof(wchar_t);
    const auto at = reinterpret_cast<uintptr_t>(info->lpUniversalName);
    if (at < reinterpret_cast<uintptr_t>(first) || at >= reinterpret_cast<uintptr_t>(last)) return {};
    const wchar_t* name = first + (at - reinterpret_cast<uintptr_t>(first)) / sizeof(wchar_t);
    const wchar_t* terminator = std::find(name, last, L'\0');
    if (terminator == last) return {};
    return std::wstring(name, terminator);
}

// "\\server\share", possibly with folders below: a server name that is not one of the device
// namespaces "?" and ".", a backslash and a share name, neither of them empty.
bool NamesShare(std::wstring_view folder) {
    if (folder.size() < 2 || folder[0] != L'\\' || folder[1] != L'\\') return false;
    const size_t serverEnd = folder.find(L'\\', 2);
    if (serverEnd == std::wstring_view::npos || serverEnd == 2) return false;
    const std::wstring_view server = folder.substr(2, serverEnd - 2);
    if (server == L"?" || server == L".") return false;
    return serverEnd + 1 < folder.size() && folder[serverEnd + 1] != L'\\';
}

// A root that the network index can search with: bit 0 of its state set, bit 1 clear and its
// 64-bit value not 0.
bool IsUsableRoot(const index::NetworkIndexRoot& root) {
    return (root.stateFlags & 1u) != 0 && (root.stateFlags & 2u) == 0 && root.value64 != 0;
}

}  // namespace

bool IsNetworkPath(const std::wstring& path) { return fs::IsRemotePath(path); }

std::wstring LongPathForm(std::wstring_view path) {
    if (path.starts_with(kLongPrefix)) return std::wstring(path);
    if (path.starts_with(L"\\\\")) return std::wstring(kLongUncPrefix).append(path.substr(2));
    return std::wstring(kLongPrefix).append(path);
}

std::wstring NormalizeNetworkFolder(std::wstring_view text) {
    while (!text.empty() && std::iswspace(text.front())) text.remove_prefix(1);
    while (!text.empty() && std::iswspace(text.back())) text.remove_suffix(1);
    if (text.size() >= 2 && text.front() == L'"' && text.back() == L'"') text = text.substr(1, text.size() - 2);
    std::wstring folder(text);
    std::replace(folder.begin(), folder.end(), L'/', L'\\');
    if (StartsWithIgnoringCase(folder, kLongUncPrefix)) folder.replace(0, kLongUncPrefix.size(), L"\\\\");
    if (folder.size() >= 2 && folder[1] == L':') {
        std::wstring universal = UniversalNameOf(folder);
        if (!universal.empty()) folder = std::move(universal);
    }
    while (folder.size() > 2 && folder.back() == L'\\') folder.pop_back();
    return NamesShare(folder) ? folder : std::wstring();
}

bool IsPathUnderRoots(const std::vector<index::NetworkIndexRoot>& roots, std::wstring_view path, bool usableOnly) {
    while (path.size() > 3 && path.back() == L'\\') path.remove_suffix(1);
    for (const index::NetworkIndexRoot& root : roots) {
        if (usableOnly && !IsUsableRoot(root)) continue;
        const std::wstring_view rootPath = root.path;
        const size_t n = rootPath.size();
        if (n == 0 || path.size() < n || !common::EqualsIgnoringCase(path.substr(0, n), rootPath)) continue;
        if (path.size() == n || rootPath.back() == L'\\' || path[n] == L'\\') return true;
    }
    return false;
}

UniversalNameQuery ReplaceUniversalNameQuery(UniversalNameQuery query) {
    return g_universalName.exchange(query != nullptr ? query : &SystemUniversalName);
}

}  // namespace quorl
