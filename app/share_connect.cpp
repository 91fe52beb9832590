#include "app/share_connect.h"

namespace quorl {

namespace {

bool StartsWithIgnoringCase(std::wstring_view text, std::wstring_view prefix) {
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
    if (path.size() >= 9 && StartsWithIgnoringCase(path, L"\\\\?\\UNC\\")) {
        // The prefix is eight characters long, so \\?\UNC\srv\data\a.txt leaves srv\data\a.txt,
        // the same shape the plain form has after its two backslashes.
        rest = path.substr(8);
    } else if (path.size() > 2 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'?' && path[2] != L'.') {
        // "\\?\C:\..." and "\\.\device" are local, not servers.
        rest = path.substr(2);
    } else {
        return {};
    }
    const size_t server_end = rest.find(L'\\');
    if (server_end == std::wstring_view::npos || server_end == 0) return {};
    // When nothing follows the share, find returns npos and the count becomes huge; substr then
    // cuts it to the end of the text.
    const std::wstring_view share = rest.substr(server_end + 1, rest.find(L'\\', server_end + 1) - (server_end + 1));
    if (share.empty()) return {};
    std::wstring root = L"\\\\";
    root.append(rest.substr(0, server_end));
    root.push_back(L'\\');
    root.append(share);
    return root;
}

}  // namespace quorl
