/*
 * Feeds paths and error codes to the share connection helpers and compares what comes back with
 * fixed tables: the share root, the sentence for the user and two yes-or-no judgements. Each
 * helper gets just a path or a code, so no network is touched. The sentences also depend on a UI
 * language held outside the call, which is why the tests that read them set it first.
 */
#include "app/places/share_connect.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/ui_language.h"

namespace {

TEST(ShareRootOf, GivesServerAndShareOfNetworkPaths) {
    struct Case {
        const char* name;
        const wchar_t* path;
        const wchar_t* root;
    };
    const Case cases[] = {
        {"extended form", L"\\\\?\\UNC\\srv\\share\\dir", L"\\\\srv\\share"},
        {"extended prefix in other case", L"\\\\?\\unc\\Srv\\Share", L"\\\\Srv\\Share"},
        {"plain form", L"\\\\srv\\share", L"\\\\srv\\share"},
        {"plain form with folders", L"\\\\srv\\share\\a\\b", L"\\\\srv\\share"},
        {"server alone", L"\\\\srv", L""},
        {"empty share name", L"\\\\srv\\", L""},
        {"empty server name", L"\\\\\\share", L""},
        {"extended prefix alone", L"\\\\?\\UNC\\", L""},
        {"extended server without share", L"\\\\?\\UNC\\srv", L""},
        {"extended drive path", L"\\\\?\\C:\\Data", L""},
        {"device path", L"\\\\.\\pipe\\x", L""},
        {"drive path", L"C:\\Data", L""},
        {"virtual location", L"quorl:search:\\\\srv\\share", L""},
        {"empty path", L"", L""},
        {"extended form of a deeper folder", L"\\\\?\\unc\\nas\\Media\\x", L"\\\\nas\\Media"},
        {"share root", L"\\\\nas\\Media", L"\\\\nas\\Media"},
        {"share root with a trailing separator", L"\\\\nas\\Media\\", L"\\\\nas\\Media"},
        {"server name only", L"\\\\nas", L""},
        {"server with a separator", L"\\\\nas\\", L""},
        {"pipe", L"\\\\.\\pipe\\x", L""},
        {"drive folder", L"C:\\x", L""},
    };
    // EXPECT carries on after a mismatch, so one run reports each failing row by its name.
    for (const Case& c : cases) EXPECT_EQ(quorl::ShareRootOf(c.path), c.root) << c.name;
}

// Nine codes share the unreachable sentence and four the sign-in one. 1223 gives no text at all,
// and a code without a sentence of its own falls back to its number, printed unsigned: the largest
// value reads 4294967295, not -1.
TEST(ShareConnectErrorText, SaysWhyInOneSentencePerKindOfFailure) {
    quorl::ui::InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
    const std::wstring unreachable =
        L"Can't reach the server. Check the address; over the internet, ISPs often block port 445 used by SMB.";
    const std::wstring sign_in = L"Wrong user name or password, or this account has no access. Press F5 to try again.";
    struct Case {
        uint32_t error;
        std::wstring text;
    };
    const Case cases[] = {
        {1223, L""},
        {51, unreachable},
        {53, unreachable},
        {64, unreachable},
        {121, unreachable},
        {1203, unreachable},
        {1222, unreachable},
        {1225, unreachable},
        {1231, unreachable},
        {1232, unreachable},
        {1219,
         L"This server is already connected with another account. Windows allows one account per server; disconnect "
         L"it first."},
        {1272,
         L"The server only allows guest access, which Windows blocks by default. Set up a user name and password on "
         L"the server."},
        {5, sign_in},
        {86, sign_in},
        {1326, sign_in},
        {1327, sign_in},
        {67, L"The server has no share with this name."},
        {2, L"Error code 2"},
        {1244, L"Error code 1244"},
        {0, L"Error code 0"},
        {4294967295u, L"Error code 4294967295"},
    };
    for (const Case& c : cases) EXPECT_EQ(quorl::ShareConnectErrorText(c.error), c.text) << c.error;
}

TEST(ShareConnectErrorText, FollowsTheUiLanguage) {
    quorl::ui::InitUiLanguage(GetModuleHandleW(nullptr), L"zh-CN");
    EXPECT_EQ(quorl::ShareConnectErrorText(67), L"服务器上没有这个共享名。");
    EXPECT_EQ(quorl::ShareConnectErrorText(1326), L"用户名或密码不正确，或此账户无权访问。按 F5 重试。");
    // Switching back shows that the text is looked up at each call, and leaves English set for
    // tests that run later in this process.
    quorl::ui::InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
    EXPECT_EQ(quorl::ShareConnectErrorText(67), L"The server has no share with this name.");
}

// No code is both unreachable and fixable by a sign-in, and some are neither, such as 67. 1244
// counts as fixable although its text is only the numbered fallback.
TEST(ShareErrors, TellAnUnreachableServerAndASignInThatCanMendTheFailure) {
    struct Case {
        uint32_t error;
        bool unreachable;
        bool sign_in;
    };
    const Case cases[] = {
        {51, true, false},    {53, true, false},    {64, true, false},    {121, true, false},
        {1203, true, false},  {1222, true, false},  {1225, true, false},  {1231, true, false},
        {1232, true, false},  {5, false, true},     {86, false, true},    {1244, false, true},
        {1326, false, true},  {1327, false, true},  {0, false, false},    {2, false, false},
        {67, false, false},   {1219, false, false}, {1223, false, false}, {1272, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quorl::IsServerUnreachableError(c.error), c.unreachable) << c.error;
        EXPECT_EQ(quorl::IsSignInFixableError(c.error), c.sign_in) << c.error;
    }
}

}  // namespace
