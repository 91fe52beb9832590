#include "fs/enumerate.h"

#include <stdexcept>
#include <string_view>

#include "fs/enumerate_internal.h"
#include "fs/path_forms.h"

namespace quorl::fs {

namespace internal {

std::wstring BareServerName(const std::wstring& extended_path) {
    constexpr std::wstring_view kUncPrefix = L"\\\\?\\UNC\\";
    if (!std::wstring_view(extended_path).starts_with(kUncPrefix)) return {};
    std::wstring rest = extended_path.substr(kUncPrefix.size());
    while (!rest.empty() && rest.back() == L'\\') rest.pop_back();
    if (rest.empty() || rest.find(L'\\') != std::wstring::npos) return {};
    return rest;
}

void ListDirectoryIntoUsing(const std::wstring& path, std::vector<DirEntry>& out, const std::atomic<bool>* cancel,
                            NativeLister native) {
    out.clear();
    if (path.empty()) {
        ListDrives(out, cancel);
        return;
    }
    const std::wstring normalised = ToExtendedPath(path);
    if (normalised.empty()) throw std::runtime_error("Invalid directory path");

    const std::wstring server = BareServerName(normalised);
    if (!server.empty()) {
        ListShares(server, out);
        return;
    }

    try {
        native(normalised, out, cancel);
        return;
    } catch (...) {
        // A cancelled listing must not be repeated the slow way; the caller asked for it to end.
        if (cancel && cancel->load()) throw;
    }
    // The native query fails on some redirectors and file-system filters that the documented
    // enumeration copes with, so its outcome is the final one.
    out.clear();
    ListDirectoryFindFirst(normalised, out, cancel);
}

}  // namespace internal

void ListDirectory(const std::wstring& path, std::vector<DirEntry>& out, const std::atomic<bool>* cancel) {
    ListDirectoryInto(path, out, cancel);
}

void ListDirectoryInto(const std::wstring& path, std::vector<DirEntry>& out, const std::atomic<bool>* cancel) {
    internal::ListDirectoryIntoUsing(path, out, cancel, &ListDirectoryNt);
}

}  // namespace quorl::fs
