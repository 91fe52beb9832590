#include "app/places/share_connect.h"

#include <windows.h>

#include <iterator>

namespace quorl {

namespace {

bool ShareConnectStartsWithIgnoringCase(std::wstring_view text, std::wstring_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        wchar_t a = text[i];
        wchar_t b = prefix[i];
        if (a >= L'A' && a <= L'Z') a = static_cast<wchar_t>(a - L'A' + L'a');
        if (b >= L'A' && b <= L'Z') b = static_cast<wchar_t>(b - L'A' + L'a');
        if (a != b) return false;
    }
    return true;
}

}  // namespace

std::wstring ShareRootOf(std::wstring_view path) {
    std::wstring_view rest;
    if (path.size() >= 9 && ShareConnectStartsWithIgnoringCase(path, L"\\\\?\\UNC\\")) {
        rest = path.substr(8);
    } else if (path.size() > 2 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'?' && path[2] != L'.') {
        // "\\?\C:\..." and "\\.\device" are local, not servers.
        rest = path.substr(2);
    } else {
        return {};
    }
    const size_t server_end = rest.find(L'\\');
    if (server_end == std::wstring_view::npos || server_end == 0) return {};
    const std::wstring_view share = rest.substr(server_end + 1, rest.find(L'\\', server_end + 1) - (server_end + 1));
    if (share.empty()) return {};
    std::wstring root = L"\\\\";
    root.append(rest.substr(0, server_end));
    root.push_back(L'\\');
    root.append(share);
    return root;
}

bool IsServerUnreachableError(uint32_t error) {
    switch (error) {
        case 51:
        case 53:
        case 64:
        case 121:
        case 1203:
        case 1222:
        case 1225:
        case 1231:
        case 1232:
            return true;
        default:
            return false;
    }
}

std::wstring ShareErrorText(uint32_t error) {
    if (error == 0 || error == ERROR_CANCELLED) return {};
    wchar_t text[512] = {};
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                        text, static_cast<DWORD>(std::size(text)), nullptr);
    std::wstring result(text, length);
    while (!result.empty() && (result.back() == L'\r' || result.back() == L'\n' || result.back() == L' ')) {
        result.pop_back();
    }
    return result;
}

}  // namespace quorl
