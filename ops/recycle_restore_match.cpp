/*
 * Finds the bin entry a restore request names by comparing normalised paths, so that case, slash
 * direction and trailing separators do not matter.
 */
#include "ops/recycle_restore_match.h"

#include <windows.h>

#include "common/path_text.h"

namespace quorl::ops {

std::wstring RestoreComparisonForm(const std::wstring& path) {
    std::wstring form = StripLongPathPrefix(path);
    for (wchar_t& c : form) {
        if (c == L'/') c = L'\\';
    }
    if (!form.empty()) {
        // Upper case by the system's table, as the file system compares names.
        CharUpperBuffW(form.data(), static_cast<DWORD>(form.size()));
    }
    while (form.size() > 3 && form.back() == L'\\') form.pop_back();
    return form;
}

std::optional<size_t> FindRestoreEntry(const std::vector<RecycleBinEntry>& entries, const std::wstring& path) {
    const std::wstring wanted = RestoreComparisonForm(path);
    if (wanted.empty()) return std::nullopt;
    // Paths inside the bin are tried over all entries first, so such a match wins over any former
    // path.
    for (size_t i = 0; i < entries.size(); ++i) {
        if (RestoreComparisonForm(entries[i].stored_path) == wanted) return i;
    }
    std::optional<size_t> found;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (RestoreComparisonForm(entries[i].former_path) != wanted) continue;
        // The loop goes on after a hit to notice a second one: two entries deleted from "C:\a.txt"
        // give nothing.
        if (found) return std::nullopt;
        found = i;
    }
    return found;
}

}  // namespace quorl::ops
