/*
 * Builds candidate names and probes the disk until one is free. Nothing is reserved by that:
 * another process can take a name between the probe and its use, so whatever creates the item has
 * to cope with a name that is taken. The side names share one pattern, whose process id the
 * tidying of side files reads back.
 */
#include "ops/transfer_names.h"

#include <windows.h>

#include "core/ui_language.h"
#include "ops/op_request.h"

namespace quorl::ops {

namespace {

bool NothingAt(const std::wstring& path) { return GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES; }

// The folder that holds the path: what comes before its last separator, with the separator kept
// for a drive root ("C:\").
std::wstring HoldingFolder(const std::wstring& path) {
    std::wstring trimmed = path;
    while (trimmed.size() > 1 && (trimmed.back() == L'\\' || trimmed.back() == L'/')) trimmed.pop_back();
    const size_t slash = trimmed.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return {};
    std::wstring folder = trimmed.substr(0, slash);
    // For "C:\a.txt" the cut leaves "C:", which means the current folder on that drive, so the
    // backslash is put back.
    if (folder.size() == 2 && folder[1] == L':') folder += L'\\';
    return folder;
}

// The hyphen after the process id matters: SideNameProcess returns 0 for a name without it.
// Process 1234, seq 5 and index 0 give "a.txt.quorl-copy-1234-5-0".
std::wstring SideNameBase(const std::wstring& target, const std::wstring& prefix, uint32_t processId, uint64_t seq,
                          uint64_t index) {
    return target + prefix + std::to_wstring(processId) + L"-" + std::to_wstring(seq) + L"-" + std::to_wstring(index);
}

}  // namespace

std::wstring MakeCopyName(const std::wstring& target, bool isFolder) {
    if (NothingAt(target)) return target;
    const std::wstring parent = HoldingFolder(target);
    const std::wstring leaf = PathLeafName(target);
    std::wstring stem = leaf;
    std::wstring extension;
    const size_t dot = leaf.rfind(L'.');
    // "a.tar.gz" splits into "a.tar" and ".gz"; ".profile" stays whole, as does a folder named
    // "v1.2".
    if (!isFolder && dot != std::wstring::npos && dot != 0) {
        stem = leaf.substr(0, dot);
        extension = leaf.substr(dot);
    }
    const std::wstring suffix = ui::PickLocalized(L" - 副本", L" - Copy");
    for (int n = 1; n <= 9999; ++n) {
        std::wstring name = stem + suffix;
        if (n >= 2) name += L" (" + std::to_wstring(n) + L")";
        name += extension;
        const std::wstring candidate = JoinPath(parent, name);
        if (NothingAt(candidate)) return candidate;
    }
    // With all the numbered names taken, the tick count makes the name, and this one is not
    // probed.
    return JoinPath(parent, stem + ui::PickLocalized(L" - 副本 ", L" - Copy ") + std::to_wstring(GetTickCount64()) +
                                extension);
}

std::wstring MakeSideNameForProcess(const std::wstring& target, const std::wstring& prefix, uint32_t processId,
                                    uint64_t seq, uint64_t index) {
    const std::wstring base = SideNameBase(target, prefix, processId, seq, index);
    if (NothingAt(base)) return base;
    // Starts at 2 because the bare base was the first try.
    for (int k = 2; k <= 9999; ++k) {
        std::wstring candidate = base + L"-" + std::to_wstring(k);
        if (NothingAt(candidate)) return candidate;
    }
    return base + L"-" + std::to_wstring(GetTickCount64());
}

std::wstring FirstSideName(const std::wstring& target, const std::wstring& prefix, uint64_t seq, uint64_t index) {
    return SideNameBase(target, prefix, GetCurrentProcessId(), seq, index);
}

std::wstring MakeSideName(const std::wstring& target, const std::wstring& prefix, uint64_t seq, uint64_t index) {
    return MakeSideNameForProcess(target, prefix, GetCurrentProcessId(), seq, index);
}

}  // namespace quorl::ops
