/*
 * Turns a program name into the full path of an existing file, or into nothing. ResolveExecutable
 * splits the work: a bare file name goes through FindProgramByName, a full path goes through
 * SearchPathW, and other forms are refused. The places to look come from ProgramLookupSources,
 * which SystemProgramLookupSources ties to the real registry and disk. The helpers report a
 * missing folder or value as an empty string, and since IsFullProgramPath refuses an empty string,
 * such a source simply drops out of the candidates.
 */
#include "ops/program_lookup.h"

#include <shlobj.h>

#include <utility>
#include <vector>

#include "common/path_text.h"
#include "common/unique_handle.h"

namespace quorl::ops {

namespace {

// SearchPathW's buffer: the longest path the system takes.
constexpr DWORD kResolveBufferChars = 32768;

// Ends in a separator because ReadAppPathValue appends the program name directly.
constexpr wchar_t kAppPathsKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

bool IsDriveLetter(wchar_t ch) { return (ch >= L'A' && ch <= L'Z') || (ch >= L'a' && ch <= L'z'); }

// The first call asks for the size and the second fills the buffer. Both counts include the
// closing NUL, hence written - 1. If the environment grew in between, written exceeds needed and
// the result is empty, not a cut-off path.
std::wstring ExpandedText(const std::wstring& text) {
    const DWORD needed = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    if (needed == 0) return std::wstring();
    std::vector<wchar_t> buffer(needed);
    const DWORD written = ExpandEnvironmentStringsW(text.c_str(), buffer.data(), needed);
    if (written == 0 || written > needed) return std::wstring();
    return std::wstring(buffer.data(), written - 1);
}

// KF_FLAG_DONT_VERIFY gives the path even when the folder does not exist; the later file check
// settles that. The returned string belongs to us and is freed after a failure too, which
// CoTaskMemFree allows for null.
std::wstring KnownFolderText(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::wstring text;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path != nullptr) text = path;
    CoTaskMemFree(path);
    return text;
}

bool ExistsAsFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// An empty folder must give an empty path: joining anyway would give "\name", which is rooted on
// the current drive.
std::wstring JoinedPath(const std::wstring& folder, std::wstring_view rest) {
    if (folder.empty()) return std::wstring();
    std::wstring path = folder;
    if (path.back() != L'\\') path += L'\\';
    path += rest;
    return path;
}

}  // namespace

bool IsFullProgramPath(std::wstring_view program) {
    std::wstring_view rest = program;
    // The longer prefix has to be tested first, or a long share path would be taken for a long
    // drive path and refused.
    if (rest.starts_with(L"\\\\?\\UNC\\")) {
        rest.remove_prefix(8);
    } else if (rest.starts_with(L"\\\\?\\")) {
        rest.remove_prefix(4);
        // At least four characters means something follows the root: "C:\a" passes, "C:\" does
        // not. Only '\' counts here, since Windows does not translate '/' after the long prefix.
        return rest.size() >= 4 && IsDriveLetter(rest[0]) && rest[1] == L':' && rest[2] == L'\\';
    } else if (rest.starts_with(L"\\\\")) {
        rest.remove_prefix(2);
    } else {
        return rest.size() >= 4 && IsDriveLetter(rest[0]) && rest[1] == L':' && (rest[2] == L'\\' || rest[2] == L'/');
    }
    // A share path: server, share and a file below it.
    const size_t server_end = rest.find_first_of(L"\\/");
    if (server_end == 0 || server_end == std::wstring_view::npos) return false;
    // A device path such as "\\.\pipe\x" would otherwise pass as a server named ".".
    if (rest.substr(0, server_end) == L"." || rest.substr(0, server_end) == L"?") return false;
    const size_t share_end = rest.find_first_of(L"\\/", server_end + 1);
    // For "\\srv\pub\a.exe" the rest is "srv\pub\a.exe": server_end is 3, share_end is 7 and the
    // size 13, so it passes. "\\srv\pub\" has nothing after share_end and fails.
    return share_end != std::wstring_view::npos && share_end > server_end + 1 && share_end + 1 < rest.size();
}

bool IsBareProgramName(std::wstring_view name) {
    return !name.empty() && name != L"." && name != L".." && name.find_first_of(L"\\/:\"") == std::wstring_view::npos;
}

std::wstring ReadAppPathValue(HKEY root, const std::wstring& name) {
    common::UniqueRegKey key;
    if (RegOpenKeyExW(root, (kAppPathsKey + name).c_str(), 0, KEY_QUERY_VALUE, key.Put()) != ERROR_SUCCESS) {
        return std::wstring();
    }
    DWORD type = 0;
    DWORD bytes = 0;
    if (RegQueryValueExW(key.Get(), nullptr, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ) || bytes < sizeof(wchar_t) || bytes > 65536) {
        return std::wstring();
    }
    std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
    // On entry bytes still holds the size from the first query, so a value that has grown since
    // then makes this call fail and counts as absent.
    if (RegQueryValueExW(key.Get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &bytes) !=
        ERROR_SUCCESS) {
        return std::wstring();
    }
    // The stored text need not end in a NUL; the extra unit does.
    const std::wstring value(buffer.data());
    return type == REG_EXPAND_SZ ? ExpandedText(value) : value;
}

ProgramLookupSources SystemProgramLookupSources() {
    ProgramLookupSources sources;
    // An empty name asks for the system folder itself.
    sources.systemFolder = SystemFolderProgram(std::wstring());
    while (!sources.systemFolder.empty() && sources.systemFolder.back() == L'\\') sources.systemFolder.pop_back();
    const std::wstring local = KnownFolderText(FOLDERID_LocalAppData);
    if (!local.empty()) sources.aliasFolder = JoinedPath(local, L"Microsoft\\WindowsApps");
    sources.appPath = ReadAppPathValue;
    sources.isFile = ExistsAsFile;
    return sources;
}

std::wstring FindProgramByName(const std::wstring& name, const ProgramLookupSources& sources) {
    // Without an isFile source no candidate could be confirmed, so nothing is found.
    if (!IsBareProgramName(name) || !sources.isFile) return std::wstring();
    std::vector<std::wstring> candidates;
    candidates.push_back(JoinedPath(sources.systemFolder, name));
    // Windows PowerShell lives in a folder of its own below the system folder.
    candidates.push_back(JoinedPath(sources.systemFolder, L"WindowsPowerShell\\v1.0\\" + name));
    for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        // A quoted value would fail IsFullProgramPath at its first character, so the quotes go
        // before the check.
        candidates.push_back(sources.appPath ? StripQuotes(sources.appPath(root, name)) : std::wstring());
    }
    candidates.push_back(JoinedPath(sources.aliasFolder, name));
    for (const std::wstring& candidate : candidates) {
        // A relative App Paths value would again be looked up in the working folder.
        if (!IsFullProgramPath(candidate)) continue;
        if (sources.isFile(candidate)) return candidate;
    }
    return std::wstring();
}

bool ResolveExecutable(const std::wstring& name, std::wstring& fullPath, const ProgramLookupSources& sources) {
    // Cleared first, so that false leaves no old path behind; name must therefore not be the same
    // string as fullPath.
    fullPath.clear();
    if (name.empty() || name.find(L'"') != std::wstring::npos) return false;
    if (IsBareProgramName(name)) {
        // The shell adds ".exe" to a program named without an extension; the lookup does the same.
        const size_t dot = name.find_last_of(L'.');
        // "cmd" becomes "cmd.exe", while "tool.v2" already has a dot and is looked up unchanged.
        fullPath = FindProgramByName(dot == std::wstring::npos ? name + L".exe" : name, sources);
        return !fullPath.empty();
    }
    if (!IsFullProgramPath(name)) return false;
    std::vector<wchar_t> found(kResolveBufferChars, L'\0');
    const DWORD length =
        SearchPathW(nullptr, name.c_str(), L".exe", kResolveBufferChars, found.data(), nullptr);
    // When the buffer is too small, SearchPathW returns the size it needs, so a length at or above
    // the buffer's means there is no usable text.
    if (length == 0 || length >= kResolveBufferChars) return false;
    std::wstring candidate(found.data(), length);
    // An unreadable path counts as a folder: nothing is started that cannot be told to be a file.
    if (!IsFullProgramPath(candidate) || !(sources.isFile ? sources.isFile(candidate) : ExistsAsFile(candidate))) {
        return false;
    }
    fullPath = std::move(candidate);
    return true;
}

bool ResolveExecutable(const std::wstring& name, std::wstring& fullPath) {
    return ResolveExecutable(name, fullPath, SystemProgramLookupSources());
}

std::wstring SystemFolderProgram(const std::wstring& name) {
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    // A length of MAX_PATH or more is the size needed, not the length of text written to folder.
    if (length == 0 || length >= MAX_PATH) return std::wstring();
    return name.empty() ? std::wstring(folder, length) : JoinedPath(std::wstring(folder, length), name);
}

}  // namespace quorl::ops
