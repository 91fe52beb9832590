#include "ui/preview/icon_location.h"

#include <objbase.h>
#include <shlobj.h>
#include <wrl/client.h>

#include <string_view>
#include <vector>

#include "common/path_text.h"
#include "fs/drive_type.h"

namespace quorl::ui {

namespace {

using Microsoft::WRL::ComPtr;

// Long enough for any location the shell keeps for an icon.
constexpr DWORD kLocationChars = 32768;

bool EndsWithAsciiFolded(std::wstring_view text, std::wstring_view suffix) {
    if (text.size() < suffix.size()) return false;
    const std::wstring_view tail = text.substr(text.size() - suffix.size());
    for (size_t i = 0; i < suffix.size(); ++i) {
        wchar_t c = tail[i];
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c != suffix[i]) return false;
    }
    return true;
}

bool LocationIsRemote(const std::wstring& location) {
    if (location.empty()) return false;
    std::wstring expanded = location;
    if (location.find(L'%') != std::wstring::npos) {
        std::vector<wchar_t> buffer(kLocationChars);
        const DWORD length = ExpandEnvironmentStringsW(location.c_str(), buffer.data(), kLocationChars);
        if (length > 0 && length <= kLocationChars) expanded.assign(buffer.data());
    }
    // A location may come in quotes, as some programs write it.
    if (expanded.size() >= 2 && expanded.front() == L'"' && expanded.back() == L'"') {
        expanded = expanded.substr(1, expanded.size() - 2);
    }
    return fs::IsRemotePath(expanded);
}

std::wstring IniValue(const std::wstring& file, const wchar_t* section, const wchar_t* key) {
    std::vector<wchar_t> buffer(kLocationChars);
    const DWORD length = GetPrivateProfileStringW(section, key, L"", buffer.data(), kLocationChars, file.c_str());
    return std::wstring(buffer.data(), length);
}

bool ShortcutIconIsRemote(const std::wstring& path) {
    ComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link)))) return false;
    ComPtr<IPersistFile> file;
    if (FAILED(link.As(&file)) || FAILED(file->Load(path.c_str(), STGM_READ))) return false;
    std::vector<wchar_t> buffer(kLocationChars, L'\0');
    int index = 0;
    if (SUCCEEDED(link->GetIconLocation(buffer.data(), static_cast<int>(kLocationChars), &index)) && buffer[0] != L'\0') {
        return LocationIsRemote(buffer.data());
    }
    // Without a location of its own the shortcut shows its target's icon, read from the target.
    buffer[0] = L'\0';
    if (FAILED(link->GetPath(buffer.data(), static_cast<int>(kLocationChars), nullptr, SLGP_RAWPATH))) return false;
    return LocationIsRemote(buffer.data());
}

bool FolderIconIsRemote(const std::wstring& folder) {
    const std::wstring ini = folder + (folder.ends_with(L'\\') ? L"" : L"\\") + L"desktop.ini";
    std::wstring resource = IniValue(ini, L".ShellClassInfo", L"IconResource");
    // "IconResource" is the file, a comma and the icon's index.
    const size_t comma = resource.rfind(L',');
    if (comma != std::wstring::npos) resource.resize(comma);
    if (LocationIsRemote(resource)) return true;
    return LocationIsRemote(IniValue(ini, L".ShellClassInfo", L"IconFile"));
}

}  // namespace

bool IconComesFromNetwork(const std::wstring& path, DWORD attributes) {
    if (path.empty()) return false;
    // The profile functions and the shell link take the plain form of the path.
    const std::wstring plain = StripLongPathPrefix(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        // The shell reads a folder's desktop.ini only when the folder is marked read-only or system.
        if ((attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM)) == 0) return false;
        return FolderIconIsRemote(plain);
    }
    if (EndsWithAsciiFolded(plain, L".lnk")) return ShortcutIconIsRemote(plain);
    if (EndsWithAsciiFolded(plain, L".url")) return LocationIsRemote(IniValue(plain, L"InternetShortcut", L"IconFile"));
    return false;
}

}  // namespace quorl::ui
