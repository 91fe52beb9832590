/*
 * Reads a list of folders from an environment variable and hands it to SetDeniedFolders, an empty
 * list included.
 */
#include "index/host/test_deny_list.h"

#include <windows.h>

#include "index/host/directory_access.h"

namespace quorl::index {

std::vector<std::wstring> ParseTestDenyList(std::wstring_view text) {
    std::vector<std::wstring> folders;
    while (!text.empty()) {
        const size_t bar = text.find(L'|');
        const std::wstring_view part = text.substr(0, bar);
        if (!part.empty()) folders.emplace_back(part);
        // Without this exit after the last part, npos + 1 would wrap to 0, nothing would be
        // removed and the loop would never end.
        if (bar == std::wstring_view::npos) break;
        text.remove_prefix(bar + 1);
    }
    return folders;
}

std::vector<std::wstring> ReadTestDenyList(bool testHostWithCallerFilter) {
    if (!testHostWithCallerFilter) return {};
    const wchar_t* name = L"QUORL_INDEX_TEST_DENY";
    const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
    if (needed == 0) return {};
    std::wstring text(needed, L'\0');
    const DWORD written = GetEnvironmentVariableW(name, text.data(), needed);
    // The first call counts the terminator and a successful second one does not, so a result of
    // needed or more means the value grew in between.
    if (written == 0 || written >= needed) return {};
    text.resize(written);
    return ParseTestDenyList(text);
}

void ApplyTestDenyList(bool testHostWithCallerFilter) { SetDeniedFolders(ReadTestDenyList(testHostWithCallerFilter)); }

}  // namespace quorl::index
