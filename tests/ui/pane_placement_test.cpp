// The split panes placed in the panes area: slots, dividers and the per-pane state they carry.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "ui/pane_placement.h"

namespace {

using Names = std::unordered_set<std::wstring>;

TEST(CutNames, MarkTheCutItemsOfTheShownFolderOnly) {
    // The length is given so that the string keeps its embedded null; a plain literal would end at
    // x and become an ordinary path. No expected set contains a name from it.
    const std::wstring nul_path(L"C:\\A\\x\0y.txt", 12);
    const std::vector<std::wstring> cut = {L"C:\\A\\b.txt", L"C:\\A/c.txt", L"C:\\B\\d.txt", nul_path,
                                           L"\\\\?\\C:\\A\\e.txt", L"C:\\A\\sub"};
    // Only direct children count, under their bare names, and a cut folder such as sub counts like
    // a file. The folder comparison is case-sensitive, so C:\a gets nothing.
    const Names in_a = {L"b.txt", L"c.txt", L"e.txt", L"sub"};
    const struct {
        const char* name;
        const wchar_t* location;
        Names names;
    } cases[] = {
        {"plain form", L"C:\\A", in_a},
        {"extended form", L"\\\\?\\C:\\A", in_a},
        {"trailing separator", L"C:\\A\\", in_a},
        {"forward slash", L"C:/A", in_a},
        {"differs only in case", L"C:\\a", {}},
        {"another folder", L"C:\\B", {L"d.txt"}},
        {"the parent's parent", L"C:\\", {}},
        {"a virtual location", L"quorl:recent", {}},
        {"This PC", L"", {}},
    };
    for (const auto& c : cases) {
        Names names;
        quorl::AddCutNames(cut, c.location, names);
        EXPECT_EQ(names, c.names) << c.name;
    }
}

TEST(CutNames, APathThatCannotBeNormalisedMarksNothingAndThrowsNothing) {
    // One path has an embedded null, the other is longer than the 32767 characters Windows allows.
    const std::vector<std::wstring> cut = {std::wstring(L"C:\\A\\x\0y", 8), std::wstring(40000, L'a')};
    Names names;
    EXPECT_NO_THROW(quorl::AddCutNames(cut, L"C:\\A", names));
    EXPECT_TRUE(names.empty());
    Names kept = {L"old"};
    // Without the trailing null this location would match and add b.txt. AddCutNames adds to the
    // given set and does not clear it, so the old name must survive.
    quorl::AddCutNames({L"C:\\A\\b.txt"}, std::wstring(L"C:\\A\0", 5), kept);
    EXPECT_EQ(kept, (Names{L"old"})) << "a location that cannot be normalised marks nothing and keeps the set";
}

}  // namespace
