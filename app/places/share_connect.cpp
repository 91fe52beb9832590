/*
 * Cuts a network path down to its share root and sorts Win32 connection errors by what the user
 * can do about them. ShareRootOf works on the text alone and asks no server. ShareConnectErrorText
 * tests for an unreachable server first, then picks a sentence for each code it knows, and falls
 * back to showing the number. Nothing here keeps state, so the calls need no order.
 */
#include "app/places/share_connect.h"

#include <windows.h>

#include <cwchar>
#include <iterator>

#include "core/ui_language.h"

namespace quorl {

namespace {

// "Error code %lu".
constexpr int32_t kShareTextErrorCode = 1260;
// ERROR_SMB_GUEST_LOGON_BLOCKED, which the MinGW headers lack.
constexpr uint32_t kShareErrorGuestLogonBlocked = 1272;

// Folds only A to Z, which is enough for a prefix of ASCII letters and signs and does not depend
// on the locale.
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

// For "\\srv\docs\a" the rest is "srv\docs\a": the server ends at index 3, the share runs from 4
// up to the backslash at 8, and the result is "\\srv\docs". "\\?\UNC\srv\docs" leaves "srv\docs"
// and gives the same root.
std::wstring ShareRootOf(std::wstring_view path) {
    std::wstring_view rest;
    // Nine characters are the 8 of the prefix plus at least one of a server name.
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
    // Without a further backslash find gives npos; the count is then still far larger than the
    // rest, and substr cuts it off at the end.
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

bool IsSignInFixableError(uint32_t error) {
    switch (error) {
        case ERROR_ACCESS_DENIED:
        case ERROR_INVALID_PASSWORD:
        case ERROR_NOT_AUTHENTICATED:
        case ERROR_LOGON_FAILURE:
        case ERROR_ACCOUNT_RESTRICTION:
            return true;
        default:
            return false;
    }
}

std::wstring ShareConnectErrorText(uint32_t error) {
    if (error == ERROR_CANCELLED) return {};
    if (IsServerUnreachableError(error)) {
        return ui::PickLocalized(L"连不上服务器。请检查地址；通过公网访问时，运营商常会封锁 SMB 使用的 445 端口。",
                                 L"Can't reach the server. Check the address; over the internet, ISPs often block "
                                 L"port 445 used by SMB.");
    }
    switch (error) {
        case ERROR_SESSION_CREDENTIAL_CONFLICT:
            return ui::PickLocalized(
                L"已用另一个账户连接到此服务器。Windows 不允许同一服务器同时使用两个账户，请先断开原连接。",
                L"This server is already connected with another account. Windows allows one account per server; "
                L"disconnect it first.");
        case ERROR_ACCESS_DENIED:
        case ERROR_INVALID_PASSWORD:
        case ERROR_LOGON_FAILURE:
        case ERROR_ACCOUNT_RESTRICTION:
            return ui::PickLocalized(L"用户名或密码不正确，或此账户无权访问。按 F5 重试。",
                                     L"Wrong user name or password, or this account has no access. Press F5 to try "
                                     L"again.");
        case kShareErrorGuestLogonBlocked:
            return ui::PickLocalized(
                L"服务器只允许来宾访问，而 Windows 默认禁止不安全的来宾登录。请在服务器上设置用户名和密码。",
                L"The server only allows guest access, which Windows blocks by default. Set up a user name and "
                L"password on the server.");
        case ERROR_BAD_NET_NAME:
            return ui::PickLocalized(L"服务器上没有这个共享名。", L"The server has no share with this name.");
        default:
            break;
    }
    wchar_t text[64] = {};
    // The size is given in characters, not bytes, and the cast matches the %lu of the format.
    swprintf(text, std::size(text), ui::LocalizedString(kShareTextErrorCode).c_str(),
             static_cast<unsigned long>(error));
    return text;
}

}  // namespace quorl
