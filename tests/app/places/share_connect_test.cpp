#include "app/places/share_connect.h"

#include <gtest/gtest.h>

#include <string>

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
    };
    for (const Case& c : cases) EXPECT_EQ(quorl::ShareRootOf(c.path), c.root) << c.name;
}

}  // namespace
