// The menu text routines: a row's text as menus show it, the key text the context-menu
// configuration remembers rows by, and the test for compress-to rows.

#include <gtest/gtest.h>

#include <string>

#include "common/menu_text.h"

namespace {

// Each row isolates one rule: text from the tab on is dropped, a doubled ampersand stands for a
// literal one, a single one only marks a letter, and outer blanks go. In "A&&&B" the first two
// ampersands give "&" and the third is dropped as the mark of B, so "A&B" remains.
TEST(MenuTextTest, CleanTextDropsAcceleratorsAndAmpersands) {
    const struct {
        const wchar_t* text;
        const wchar_t* cleaned;
    } rows[] = {
        {L"&Open\tCtrl+O", L"Open"},
        {L"Save && Exit", L"Save & Exit"},
        {L"  Print  ", L"Print"},
        {L"\tonly an accelerator", L""},
        {L"   ", L""},
        {L"A&&&B", L"A&B"},
    };
    for (const auto& row : rows) EXPECT_EQ(quorl::app::CleanMenuText(row.text), row.cleaned) << row.text;
}

// Only a parenthesised hint of one character is cut: "(N)" and "(&O)" go, since the ampersand does
// not count, while "(abcd)" and the empty "()" stay. A row that is nothing but a hint yields an
// empty key.
TEST(MenuTextTest, ItemKeyIsLowerCasedWithoutBlanksAndShortHints) {
    const struct {
        const wchar_t* text;
        const wchar_t* key;
    } rows[] = {
        {L"  Open &with  ", L"openwith"},
        {L"Open in new window (N)", L"openinnewwindow"},
        {L"Reload (abcd)", L"reload(abcd)"},
        {L"\u6253\u5F00(&O)", L"\u6253\u5F00"},
        {L"(N)", L""},
        {L"()", L"()"},
    };
    for (const auto& row : rows) EXPECT_EQ(quorl::app::ShellItemKey(row.text), row.key) << row.text;
}

TEST(MenuTextTest, CompressRowsAreKnownInEveryWording) {
    const struct {
        const wchar_t* text;
        bool compress;
    } rows[] = {
        {L"Add to \"notes.zip\"", true},
        {L"\u6DFB\u52A0\u5230\u300Cnotes.rar\u300D", true},
        {L"Add to favourites", false},
        {L"&Compress to ZIP file", true},
        {L"\u538B\u7F29\u4E3A ZIP \u6587\u4EF6", true},
        {L"\u52A0\u5165\u58D3\u7E2E\u6A94...", true},
        {L"Add to archive...", true},
        {L"Open", false},
    };
    for (const auto& row : rows) EXPECT_EQ(quorl::app::IsCompressToItem(row.text), row.compress) << row.text;
}

}  // namespace
