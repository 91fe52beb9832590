#include "app/window/launch_path.h"

#include <windows.h>

#include <cwctype>
#include <utility>

#include "common/ordinal_text.h"
#include "fs/listing_request.h"
#include "fs/path_forms.h"

namespace quorl {

namespace {

using common::EqualsIgnoringCase;

constexpr std::wstring_view kShellPrefix = L"shell:";

constexpr std::wstring_view kThisPcGuid = L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";
constexpr std::wstring_view kThisPcName = L"MyComputerFolder";
constexpr std::wstring_view kRecycleBinGuid = L"::{645FF040-5081-101B-9F08-00AA002F954E}";
constexpr std::wstring_view kRecycleBinName = L"RecycleBinFolder";

// The longest path the wide file functions accept, in UTF-16 units without the terminating NUL.
constexpr size_t kMaxPathUnits = 32767;

bool IsSpace(wchar_t unit) { return std::iswspace(static_cast<wint_t>(unit)) != 0; }

// The name an alias text carries once the shell's own decorations are taken off: the quotes and
// blanks a command line leaves around it, the backslash a folder name may end with, and one
// "shell:" prefix. The prefix alone is kept, so that "shell:" itself is no alias.
std::wstring_view AliasName(std::wstring_view text) {
    while (!text.empty() && (text.front() == L'"' || IsSpace(text.front()))) text.remove_prefix(1);
    while (!text.empty() && (text.back() == L'"' || text.back() == L'\\' || IsSpace(text.back()))) {
        text.remove_suffix(1);
    }
    if (text.size() > kShellPrefix.size() && EqualsIgnoringCase(text.substr(0, kShellPrefix.size()), kShellPrefix)) {
        text.remove_prefix(kShellPrefix.size());
    }
    return text;
}

}  // namespace

bool IsThisPcAlias(std::wstring_view text) {
    const std::wstring_view name = AliasName(text);
    return EqualsIgnoringCase(name, kThisPcGuid) || EqualsIgnoringCase(name, kThisPcName);
}

bool IsRecycleBinAlias(std::wstring_view text) {
    const std::wstring_view name = AliasName(text);
    return EqualsIgnoringCase(name, kRecycleBinGuid) || EqualsIgnoringCase(name, kRecycleBinName);
}

bool NormalizeLaunchPath(const std::wstring& in, std::wstring& out) {
    out.clear();
    if (in.find(L'\0') != std::wstring::npos || in.size() > kMaxPathUnits) return false;
    if (in.empty()) return true;
    if (fs::IsVirtualPath(in)) {
        out = in;
        return true;
    }
    // This PC has no location of the program's own; the alias goes on as given, and whoever opens
    // it recognises it with IsThisPcAlias.
    if (IsThisPcAlias(in)) {
        out = in;
        return true;
    }
    if (IsRecycleBinAlias(in)) {
        out = app::kRecycleBinLocation;
        return true;
    }

    std::wstring path = in;
    // A shell verb may quote the path once or more, and a command line can leave one quote alone
    // at either end; none of them belongs to the path.
    while (!path.empty() && (path.front() == L'"' || path.back() == L'"')) {
        if (path.front() == L'"') path.erase(0, 1);
        if (!path.empty() && path.back() == L'"') path.pop_back();
    }
    if (path.empty()) return true;
    for (wchar_t& unit : path) {
        if (unit == L'/') unit = L'\\';
    }
    // "D:" alone would resolve to the current folder of that drive; a launch means the drive.
    if (path.size() == 2 && path[1] == L':') path.push_back(L'\\');

    std::wstring full(kMaxPathUnits + 1, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length < 1 || length > kMaxPathUnits) return false;
    full.resize(length);
    out = std::move(full);
    return true;
}

}  // namespace quorl
