#include "common/path_text.h"

#include <gtest/gtest.h>

namespace {

TEST(StripLongPathPrefix, MakesDevicePrefixesPlain) {
    struct Case {
        std::wstring input;
        std::wstring expected;
    };
    const Case cases[] = {
        {L"\\\\?\\UNC\\srv\\share\\x", L"\\\\srv\\share\\x"},
        {L"\\\\?\\C:\\Users", L"C:\\Users"},
        {L"\\\\?\\UNC\\", L"UNC\\"},  // not longer than the UNC prefix: only "\\?\" goes
        {L"\\\\?\\", std::wstring()},
        {L"\\\\?", L"\\\\?"},
        {L"C:\\plain", L"C:\\plain"},
        {L"\\\\srv\\share", L"\\\\srv\\share"},
        {std::wstring(), std::wstring()},
    };
    for (const auto& c : cases) EXPECT_EQ(quorl::StripLongPathPrefix(c.input), c.expected) << c.input;
}

TEST(PathLeafName, TakesTheLastComponent) {
    struct Case {
        std::wstring input;
        std::wstring expected;
    };
    const Case cases[] = {
        {L"C:\\a\\b.txt", L"b.txt"},
        {L"C:\\a\\dir\\\\", L"dir"},
        {L"C:/a/dir/", L"dir"},
        {L"name", L"name"},
        {L"\\", std::wstring()},  // the first character is never dropped, and after the slash nothing is left
        {L"C:\\", L"C:"},
        {std::wstring(), std::wstring()},
    };
    for (const auto& c : cases) EXPECT_EQ(quorl::app::PathLeafName(c.input), c.expected) << c.input;
}

}  // namespace
