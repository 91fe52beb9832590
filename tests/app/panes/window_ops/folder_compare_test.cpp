/*
 * Tests how two folder listings are compared and how a layout tab keeps the result on its panes.
 * The table tests call CompareFolderListings on bare panes and check one mark per listing entry
 * and the counts by mark. The fixture tests go through a layout tab: SetFolderCompare starts or
 * ends the compare, UpdateFolderCompare refreshes it when a listing or a visibility option has
 * changed, and ToggleCompareDifferencesOnly narrows the view. These three work on the active tab,
 * which remembers what was last compared, while marks and counts lie on the panes.
 */
#include "app/panes/window_ops/folder_compare.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/window/app_state.h"
#include "app/panes/pane_layout.h"
#include "app/index_clients/content_result_store.h"
#include "tests/app/pane_test_support.h"

namespace {

using quorl::AppState;
using quorl::app::LayoutTab;
using quorl::app::ListingSnapshot;
using quorl::app::Pane;
using Counts = std::array<int32_t, 5>;
using Marks = std::vector<uint8_t>;

// 100-nanosecond units.
constexpr uint64_t kSecond = 10'000'000;
constexpr uint64_t kBase = 133'000'000'000'000'000;  // a day in 2022
// Adding the 2 s tolerance to a time this close to the end of the range would wrap round to a
// small number. The cases built on it therefore hold only if times are compared by their
// difference.
constexpr uint64_t kTop = UINT64_MAX;
constexpr uint32_t kHidden = FILE_ATTRIBUTE_HIDDEN;
// Such an entry is shown only by a pane with both show_hidden and show_protected_os_files set;
// either option alone leaves it out.
constexpr uint32_t kHiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// A short form of a directory entry with defaults, so a case spells out only what matters to it.
// What makes an entry a folder is the folder flag, as the directory bit is never put into
// attributes.
struct Entry {
    std::wstring name;
    uint64_t size = 0;
    uint64_t modified = kBase;
    uint32_t attributes = 0;
    bool folder = false;
};

Entry File(std::wstring name, uint64_t size, uint64_t modified, uint32_t attributes = 0) {
    return {std::move(name), size, modified, attributes, false};
}

// The defaults serve cases where only the name counts: two folders of one name are the same
// whatever their sizes and times.
Entry Folder(std::wstring name, uint64_t size = 0, uint64_t modified = kBase) {
    return {std::move(name), size, modified, 0, true};
}

// Each call makes a new vector, so two listings of the same entries have different addresses. The
// recompute cases depend on that to tell a reloaded folder from an unchanged one.
ListingSnapshot Listing(const std::vector<Entry>& entries) {
    auto listing = std::make_shared<std::vector<quorl::fs::DirEntry>>();
    for (const Entry& e : entries) {
        quorl::fs::DirEntry entry;
        entry.name = e.name;
        entry.size = e.size;
        // The time is split into the two 32-bit halves of a FILETIME; the cast drops the upper
        // bits on purpose and the next line stores them. The lower half alone spans about 429 s,
        // so the folder that is 3600 s later differs in the upper half too.
        entry.modified.dwLowDateTime = static_cast<DWORD>(e.modified);
        entry.modified.dwHighDateTime = static_cast<DWORD>(e.modified >> 32);
        entry.attributes = e.attributes;
        entry.is_directory = e.folder;
        listing->push_back(std::move(entry));
    }
    return listing;
}

// Sets the path as well as the listing, because the tab's compare needs both: a pane with a
// listing but a search path is not compared. The visibility options are left as they are.
void ShowFolder(Pane& pane, const std::wstring& path, const std::vector<Entry>& entries) {
    pane.path = path;
    pane.SetListing(Listing(entries));
}

// Each case is one call on two fresh panes, checked from both sides, since the marks mirror each
// other: what is newer on one side is older on the other.
TEST(CompareFolderListingsTest, MarksEachSideByNameTimeAndSize) {
    struct Case {
        const char* name;
        std::vector<Entry> first;
        std::vector<Entry> second;
        // The four flags say what each pane shows. An entry its own pane hides is treated as
        // absent by the other side, so a counterpart shown there becomes only here.
        bool first_hidden;
        bool first_protected;
        bool second_hidden;
        bool second_protected;
        // One mark per listing entry in listing order, hidden ones included: 0 the same, 1 only
        // here, 2 newer, 3 older, 4 different. A hidden entry also gets 0, so only the counts tell
        // it from a matching one.
        Marks first_marks;
        Marks second_marks;
        // Indexed by mark and counting shown entries only. On the first side of the mixed folder
        // the marks 0, 1, 2, 0, 0 give 2, 1, 1, 0, 0: four counted out of five, as the hidden
        // .cache is left out.
        Counts first_counts;
        Counts second_counts;
    };
    // Up to 2 s, 20,000,000 units, two files count as equally old and the size decides between the
    // same and different; one unit more and the time alone decides. Duplicates show the order of
    // matching. A.txt with size 1 and a.txt with size 2 both find the one second entry of size 1:
    // the first match gives 0, the later one overwrites its mark with 4. The other way round, the
    // first shown second entry takes the name and the next one stays only here.
    const Case cases[] = {
        {"first modified 1.5 s later with another size: different, not newer",
         {File(L"a.txt", 100, kBase + kSecond * 3 / 2)}, {File(L"a.txt", 200, kBase)}, false, false, false, false,
         {4}, {4}, {0, 0, 0, 0, 1}, {0, 0, 0, 0, 1}},
        {"first modified 3 s later: newer and older whatever the size",
         {File(L"a.txt", 100, kBase + 3 * kSecond)}, {File(L"a.txt", 200, kBase)}, false, false, false, false,
         {2}, {3}, {0, 0, 1, 0, 0}, {0, 0, 0, 1, 0}},
        {"second modified 3 s later: older and newer",
         {File(L"a.txt", 100, kBase)}, {File(L"a.txt", 100, kBase + 3 * kSecond)}, false, false, false, false,
         {3}, {2}, {0, 0, 0, 1, 0}, {0, 0, 1, 0, 0}},
        {"exactly 2 s apart with one size: the same",
         {File(L"a.txt", 7, kBase + 2 * kSecond)}, {File(L"a.txt", 7, kBase)}, false, false, false, false,
         {0}, {0}, {1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}},
        {"one unit beyond 2 s: newer",
         {File(L"a.txt", 7, kBase)}, {File(L"a.txt", 7, kBase + 2 * kSecond + 1)}, false, false, false, false,
         {3}, {2}, {0, 0, 0, 1, 0}, {0, 0, 1, 0, 0}},
        {"equal sizes 0.1 s apart near the top of the time range: the same",
         {File(L"a.txt", 5, kTop - 2'000'000 + 1)}, {File(L"a.txt", 5, kTop - 1'000'000 + 1)}, false, false, false,
         false, {0}, {0}, {1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}},
        {"the same pair the other way round",
         {File(L"a.txt", 5, kTop - 1'000'000 + 1)}, {File(L"a.txt", 5, kTop - 2'000'000 + 1)}, false, false, false,
         false, {0}, {0}, {1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}},
        {"3 s apart at the very top of the range: newer",
         {File(L"a.txt", 5, kTop)}, {File(L"a.txt", 5, kTop - 3 * kSecond)}, false, false, false, false,
         {2}, {3}, {0, 0, 1, 0, 0}, {0, 0, 0, 1, 0}},
        {"the whole range apart: older",
         {File(L"a.txt", 5, 0)}, {File(L"a.txt", 5, kTop)}, false, false, false, false,
         {3}, {2}, {0, 0, 0, 1, 0}, {0, 0, 1, 0, 0}},
        {"folder on the first side, file on the second: both different",
         {Folder(L"build")}, {File(L"build", 0, kBase)}, false, false, false, false,
         {4}, {4}, {0, 0, 0, 0, 1}, {0, 0, 0, 0, 1}},
        {"file on the first side, folder on the second: both different",
         {File(L"build", 0, kBase)}, {Folder(L"build")}, false, false, false, false,
         {4}, {4}, {0, 0, 0, 0, 1}, {0, 0, 0, 0, 1}},
        {"two folders of one name: the same whatever their sizes and times",
         {Folder(L"src", 10, kBase)}, {Folder(L"src", 99999, kBase + 3600 * kSecond)}, false, false, false, false,
         {0}, {0}, {1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}},
        {"names on one side only",
         {File(L"left.txt", 1, kBase)}, {File(L"right.txt", 1, kBase)}, false, false, false, false,
         {1}, {1}, {0, 1, 0, 0, 0}, {0, 1, 0, 0, 0}},
        {"hidden file on both sides, shown only by the first pane: only here, uncounted on the second",
         {File(L"secret", 1, kBase, kHidden)}, {File(L"secret", 1, kBase, kHidden)}, true, false, false, false,
         {1}, {0}, {0, 1, 0, 0, 0}, {0, 0, 0, 0, 0}},
        {"hidden system file needs protected files shown as well",
         {File(L"boot.ini", 1, kBase, kHiddenSystem)}, {File(L"boot.ini", 1, kBase, kHiddenSystem)}, true, false,
         true, true, {0}, {1}, {0, 0, 0, 0, 0}, {0, 1, 0, 0, 0}},
        {"an entry the first pane hides is only on the second side",
         {File(L"x", 1, kBase, kHidden)}, {File(L"x", 1, kBase)}, false, false, false, false,
         {0}, {1}, {0, 0, 0, 0, 0}, {0, 1, 0, 0, 0}},
        {"names that differ only in case match",
         {File(L"Report.TXT", 3, kBase)}, {File(L"report.txt", 3, kBase)}, false, false, false, false,
         {0}, {0}, {1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}},
        {"case of letters beyond ASCII is ignored too",
         {File(L"\u00C4RGER.txt", 3, kBase)}, {File(L"\u00E4rger.txt", 3, kBase)}, false, false, false, false,
         {0}, {0}, {1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}},
        {"two first entries match one second entry: the later match decides",
         {File(L"A.txt", 1, kBase), File(L"a.txt", 2, kBase)}, {File(L"a.txt", 1, kBase)}, false, false, false,
         false, {0, 4}, {4}, {1, 0, 0, 0, 1}, {0, 0, 0, 0, 1}},
        {"two second entries of one name: the first one is matched",
         {File(L"a.txt", 1, kBase)}, {File(L"A.TXT", 1, kBase), File(L"a.txt", 1, kBase)}, false, false, false,
         false, {0}, {0, 1}, {1, 0, 0, 0, 0}, {1, 1, 0, 0, 0}},
        {"a hidden second entry does not take the name from a shown one",
         {File(L"a.txt", 1, kBase)}, {File(L"A.TXT", 1, kBase, kHidden), File(L"a.txt", 1, kBase)}, false, false,
         false, false, {0}, {0, 0}, {1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}},
        {"a mixed folder",
         {File(L"same.txt", 10, kBase), File(L"left.txt", 1, kBase), File(L"new.txt", 1, kBase + 60 * kSecond),
          File(L".cache", 1, kBase, kHidden), Folder(L"docs")},
         {Folder(L"DOCS"), File(L"new.txt", 1, kBase), File(L"same.txt", 10, kBase + kSecond),
          File(L"right.txt", 1, kBase)},
         false, false, false, false, {0, 1, 2, 0, 0}, {0, 3, 0, 1}, {2, 1, 1, 0, 0}, {2, 1, 0, 1, 0}},
        {"empty folders", {}, {}, false, false, false, false, {}, {}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pane first;
        Pane second;
        ShowFolder(first, L"\\\\?\\C:\\Left", c.first);
        ShowFolder(second, L"\\\\?\\C:\\Right", c.second);
        // The options are set after the listing because the listing holds hidden entries too; the
        // compare itself leaves them out, by the options it finds when called.
        first.show_hidden = c.first_hidden;
        first.show_protected_os_files = c.first_protected;
        second.show_hidden = c.second_hidden;
        second.show_protected_os_files = c.second_protected;

        const quorl::app::FolderCompareResult result = quorl::CompareFolderListings(first, second);

        // Both marks are dereferenced below, so a null result has to end the test here. Even the
        // case of two empty folders expects a vector, an empty one.
        ASSERT_NE(result.first_status, nullptr);
        ASSERT_NE(result.second_status, nullptr);
        EXPECT_EQ(*result.first_status, c.first_marks);
        EXPECT_EQ(*result.second_status, c.second_marks);
        EXPECT_EQ(result.first_counts, c.first_counts);
        EXPECT_EQ(result.second_counts, c.second_counts);
    }
}

// Null marks mean that no compare took place, unlike the empty vector two empty folders give. A
// missing listing on either side is enough, and neither side may keep a partial result.
TEST(CompareFolderListingsTest, NothingToCompareWithoutTwoListings) {
    struct Case {
        const char* name;
        bool first_listing;
        bool second_listing;
        // Both content cases have two listings as well, so it is the content results alone that
        // must stop the compare.
        bool first_content;
        bool second_content;
    };
    const Case cases[] = {
        {"first pane without listing", false, true, false, false},
        {"second pane without listing", true, false, false, false},
        {"first pane shows content results", true, true, true, false},
        {"second pane shows content results", true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pane first;
        Pane second;
        first.path = L"\\\\?\\C:\\Left";
        second.path = L"\\\\?\\C:\\Right";
        if (c.first_listing) first.SetListing(Listing({File(L"a.txt", 1, kBase)}));
        if (c.second_listing) second.SetListing(Listing({File(L"b.txt", 1, kBase)}));
        // An empty store will do: that the pane has one counts, not what it holds.
        if (c.first_content) first.content_results = std::make_shared<quorl::index::ContentResultStore>();
        if (c.second_content) second.content_results = std::make_shared<quorl::index::ContentResultStore>();

        const quorl::app::FolderCompareResult result = quorl::CompareFolderListings(first, second);

        EXPECT_EQ(result.first_status, nullptr);
        EXPECT_EQ(result.second_status, nullptr);
        EXPECT_EQ(result.first_counts, (Counts{}));
        EXPECT_EQ(result.second_counts, (Counts{}));
    }
}

// Leaves a pane with every kind of compare data a compare and the row presentation give it.
void GiveCompareData(Pane& pane) {
    // Two marks for a listing of two entries; the counts on the next line agree with them, one
    // entry only here and one newer.
    pane.compare_status = std::make_shared<const Marks>(Marks{1, 2});
    pane.compare_counts = {0, 1, 1, 0, 0};
    pane.compare_differences_only = true;
    pane.compare_rows_source = std::make_shared<const std::vector<int32_t>>(std::vector<int32_t>{0, 1});
    // Shares the marks instead of copying them, so they are freed only once both members are let
    // go.
    pane.compare_rows_status = pane.compare_status;
    pane.compare_rows = std::make_shared<const std::vector<int32_t>>(std::vector<int32_t>{0, 1});
}

// Checks the same six members GiveCompareData fills. A new compare member belongs in both, or data
// left behind in it would go unnoticed.
void ExpectNoCompareData(const Pane& pane) {
    EXPECT_EQ(pane.compare_status, nullptr);
    EXPECT_EQ(pane.compare_counts, (Counts{}));
    EXPECT_FALSE(pane.compare_differences_only);
    EXPECT_EQ(pane.compare_rows_source, nullptr);
    EXPECT_EQ(pane.compare_rows_status, nullptr);
    EXPECT_EQ(pane.compare_rows, nullptr);
}

TEST(ClearFolderCompareTest, DropsMarksCountsAndFilteredRows) {
    Pane pane;
    pane.SetListing(Listing({File(L"a", 1, kBase), File(L"b", 1, kBase)}));
    GiveCompareData(pane);
    // A weak pointer watches the marks without keeping them alive, so it expires only if clearing
    // drops both of the pane's references.
    const std::weak_ptr<const Marks> marks = pane.compare_status;
    // Set to something other than 0, so that a scroll back to the top would show. Clearing the
    // compare must not move the view or touch its serial.
    pane.scroll_y = 30.0f;
    const uint64_t serial = pane.view_serial;

    pane.ClearFolderCompare();

    ExpectNoCompareData(pane);
    EXPECT_TRUE(marks.expired()) << "the pane held the last reference to its marks";
    EXPECT_NE(pane.listing, nullptr) << "the listing is not compare data";
    EXPECT_EQ(pane.scroll_y, 30.0f);
    EXPECT_EQ(pane.view_serial, serial);
}

// The left and right folders of the compare fixture, the second side as the first sees it:
// same.txt is the same, new.txt newer, left.txt and right.txt are on one side only and .cache is
// hidden on both.
const std::vector<Entry> kLeft = {File(L"same.txt", 10, kBase), File(L"new.txt", 1, kBase + 60 * kSecond),
                                  File(L"left.txt", 1, kBase), File(L".cache", 4, kBase, kHidden)};
// The entries stand at the same places as in kLeft, so the marks of both sides can be read side by
// side. SAME.TXT also has its name matched without regard to case. Both .cache entries are equal
// in time and size, so they become the same once both panes show them.
const std::vector<Entry> kRight = {File(L"SAME.TXT", 10, kBase), File(L"new.txt", 1, kBase),
                                   File(L"right.txt", 1, kBase), File(L".cache", 4, kBase, kHidden)};

// Holds a program state with one layout tab. left_ and right_ only point at panes the tab owns: a
// test that clears the tabs must not use them until Reset has run again.
class FolderCompareTest : public testing::Test {
protected:
    void SetUp() override {
        quorl::test::UseTestStrings();
        Reset();
    }

    // A window with one layout tab of two panes side by side at the fixture's folders.
    void Reset() {
        // Drops the old tab with its compare data, so each pass of a case loop starts from a tab
        // that was never compared. The pane pointers are then taken anew.
        state_.tabs.tabs.clear();
        const std::vector<Pane*> panes = quorl::test::AddLayoutTab(state_, {L"", L""});
        left_ = panes[0];
        right_ = panes[1];
        ShowFolder(*left_, L"\\\\?\\C:\\Left", kLeft);
        ShowFolder(*right_, L"\\\\?\\C:\\Right", kRight);
        tab().layout_kind = 1;
        // Has to follow a change of the kind or of the panes, as the compare takes its two sides
        // from the panes the layout tree shows.
        tab().SyncLayout();
        state_.tabs.active_tab = 0;
    }

    // The first tab, whichever is active. The test with a background tab depends on that; tests
    // that empty the strip or put a null entry there must not call it.
    LayoutTab& tab() { return *state_.tabs.tabs[0]; }

    // What the panes must carry while the fixture's folders are compared with hidden files shown
    // nowhere.
    void ExpectFixtureCompared() {
        // A failed assertion leaves only this helper, not the calling test, but it keeps the null
        // marks from being dereferenced here.
        ASSERT_NE(left_->compare_status, nullptr);
        ASSERT_NE(right_->compare_status, nullptr);
        // The outer parentheses keep the commas in the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(*left_->compare_status, (Marks{0, 2, 1, 0}));
        EXPECT_EQ(*right_->compare_status, (Marks{0, 3, 1, 0}));
        // Three of the four entries are counted: .cache has mark 0 but is hidden, so the first
        // count is 1 and not 2.
        EXPECT_EQ(left_->compare_counts, (Counts{1, 1, 1, 0, 0}));
        EXPECT_EQ(right_->compare_counts, (Counts{1, 1, 0, 1, 0}));
        // The tab has to hold the very listing that was compared, not an equal one, because an
        // update recognizes a change by the pointer.
        EXPECT_EQ(tab().compare_left, left_->listing);
        EXPECT_EQ(tab().compare_right, right_->listing);
    }

    AppState state_;
    Pane* left_ = nullptr;
    Pane* right_ = nullptr;
};

// What counts is the number of panes the layout shows, not the number the tab holds: three panes
// under kind 1 show two and can be compared, two panes under kind 0 show one and cannot.
TEST_F(FolderCompareTest, SwitchingOnNeedsExactlyTwoShownPanes) {
    struct Case {
        const char* name;
        int pane_count;
        int32_t layout_kind;
        bool switched_on;
    };
    const Case cases[] = {
        {"one pane", 1, 0, false},
        {"two panes, one shown", 2, 0, false},
        {"two panes side by side", 2, 1, true},
        {"two panes stacked", 2, 2, true},
        {"three panes", 3, 3, false},
        {"three panes, two shown", 3, 1, true},
        {"four panes", 4, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state_.tabs.tabs.clear();
        const std::vector<Pane*> panes = quorl::test::AddLayoutTab(state_, {std::wstring(), std::wstring(), std::wstring(), std::wstring()});
        for (Pane* pane : panes) ShowFolder(*pane, L"\\\\?\\C:\\Same", kLeft);
        // Four panes are made and filled in each case, then cut down to the wanted number. This
        // destroys the surplus ones, so the pointers in panes are not used afterwards; the checks
        // ask ListLayoutPanes instead.
        tab().panes.resize(static_cast<size_t>(c.pane_count));
        tab().layout_kind = c.layout_kind;
        tab().SyncLayout();

        quorl::SetFolderCompare(state_, true);

        EXPECT_EQ(tab().compare_folders, c.switched_on);
        const std::vector<Pane*> shown = quorl::ListLayoutPanes(tab());
        for (Pane* pane : shown) EXPECT_EQ(pane->compare_status != nullptr, c.switched_on);
        // The key is -1 while nothing is compared. 0 is a real key, that of a compare in which
        // neither pane shows hidden or protected files.
        EXPECT_EQ(tab().compare_key, c.switched_on ? 0 : -1);
    }
}

TEST_F(FolderCompareTest, SwitchingOnMarksBothPanes) {
    quorl::SetFolderCompare(state_, true);

    EXPECT_TRUE(tab().compare_folders);
    EXPECT_FALSE(tab().compare_only_differences);
    EXPECT_EQ(tab().compare_key, 0);
    ExpectFixtureCompared();
    EXPECT_FALSE(left_->compare_differences_only);
    EXPECT_FALSE(right_->compare_differences_only);
}

TEST_F(FolderCompareTest, NothingHappensWithoutALayoutTab) {
    // The strip's only entry is null while its tab moves to another window.
    state_.tabs.tabs.clear();
    // All three entry points find this entry as the active one and have to return without
    // dereferencing it, and without replacing or removing it.
    state_.tabs.tabs.push_back(nullptr);
    quorl::SetFolderCompare(state_, true);
    quorl::ToggleCompareDifferencesOnly(state_);
    quorl::UpdateFolderCompare(state_);
    ASSERT_EQ(state_.tabs.tabs.size(), 1u);
    EXPECT_EQ(state_.tabs.tabs[0], nullptr);
}

TEST_F(FolderCompareTest, TheFirstPaneIsTheFirstOfTheTree) {
    // The tree shows the tab's second pane on the left: it is the first side of the compare.
    tab().layout_kind = quorl::app::kCustomLayoutKind;
    // The tree is set by hand, so SyncLayout is not called after it.
    tab().layout_root = quorl::app::MakeSplit(1, 0.5f, quorl::app::MakeLeaf(right_), quorl::app::MakeLeaf(left_));
    right_->show_hidden = true;
    left_->show_protected_os_files = true;

    quorl::SetFolderCompare(state_, true);

    EXPECT_EQ(tab().compare_left, right_->listing);
    EXPECT_EQ(tab().compare_right, left_->listing);
    // The first side adds 1 for hidden and 2 for protected files, the second 4 and 8. With the
    // right pane first this is 1 + 8 = 9; had the order of the tab's panes been used, it would be
    // 2 + 4 = 6.
    EXPECT_EQ(tab().compare_key, 1 | 8);
    ASSERT_NE(right_->compare_status, nullptr);
    ASSERT_NE(left_->compare_status, nullptr);
    // Only the right folder's pane shows .cache, so there it is only here and on the left unmarked.
    EXPECT_EQ(*right_->compare_status, (Marks{0, 3, 1, 1}));
    // Showing protected files does not reveal .cache, which is hidden but not a system file, so it
    // keeps mark 0 here.
    EXPECT_EQ(*left_->compare_status, (Marks{0, 2, 1, 0}));
}

// An update may keep the old marks only while both listings and the key are unchanged. Each case
// makes one kind of change to a running compare, updates, and tells by the address of the marks
// whether they were computed again.
TEST_F(FolderCompareTest, RecomputesOnlyWhenAListingOrAVisibilityOptionChanges) {
    struct Case {
        const char* name;
        std::function<void(AppState&, Pane&, Pane&)> change;
        bool recomputed;
        int32_t key;
    };
    // A new listing is computed again even with equal entries, because it is another object; the
    // key stays 0. Showing protected files also forces a new pass, although the fixture has no
    // such file and the marks come out equal. Switching on a compare that is already on computes
    // anew without any change.
    const Case cases[] = {
        {"nothing changed", [](AppState&, Pane&, Pane&) {}, false, 0},
        {"differences only switched on", [](AppState& s, Pane&, Pane&) { quorl::ToggleCompareDifferencesOnly(s); },
         false, 0},
        {"differences only switched on and off again",
         [](AppState& s, Pane&, Pane&) {
             quorl::ToggleCompareDifferencesOnly(s);
             quorl::ToggleCompareDifferencesOnly(s);
         },
         false, 0},
        {"a pane scrolled and selected", [](AppState&, Pane& l, Pane&) {
             l.scroll_y = 80.0f;
             l.SelectOnly(1);
         },
         false, 0},
        {"first pane shows hidden files", [](AppState&, Pane& l, Pane&) { l.show_hidden = true; }, true, 1},
        {"first pane shows protected files", [](AppState&, Pane& l, Pane&) { l.show_protected_os_files = true; },
         true, 2},
        {"second pane shows hidden files", [](AppState&, Pane&, Pane& r) { r.show_hidden = true; }, true, 4},
        {"second pane shows protected files", [](AppState&, Pane&, Pane& r) { r.show_protected_os_files = true; },
         true, 8},
        {"first pane gets a new listing of the same entries",
         [](AppState&, Pane& l, Pane&) { l.SetListing(Listing(kLeft)); }, true, 0},
        {"second pane gets a new listing of the same entries",
         [](AppState&, Pane&, Pane& r) { r.SetListing(Listing(kRight)); }, true, 0},
        {"compare switched on again", [](AppState& s, Pane&, Pane&) { quorl::SetFolderCompare(s, true); }, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        quorl::SetFolderCompare(state_, true);
        // Held here, the old marks cannot be freed, so a new pass cannot get their address.
        const std::shared_ptr<const Marks> left_before = left_->compare_status;
        const std::shared_ptr<const Marks> right_before = right_->compare_status;
        ASSERT_NE(left_before, nullptr);

        c.change(state_, *left_, *right_);
        quorl::UpdateFolderCompare(state_);

        // One pass renews both sides, so a change in one pane must replace the marks of the other
        // as well.
        EXPECT_EQ(left_->compare_status != left_before, c.recomputed);
        EXPECT_EQ(right_->compare_status != right_before, c.recomputed);
        EXPECT_EQ(tab().compare_key, c.key);
        EXPECT_EQ(tab().compare_left, left_->listing);
        EXPECT_EQ(tab().compare_right, right_->listing);
        // Whether reused or computed, the marks are those of the panes as they are now.
        const quorl::app::FolderCompareResult fresh = quorl::CompareFolderListings(*left_, *right_);
        ASSERT_NE(left_->compare_status, nullptr);
        ASSERT_NE(right_->compare_status, nullptr);
        EXPECT_EQ(*left_->compare_status, *fresh.first_status);
        EXPECT_EQ(*right_->compare_status, *fresh.second_status);
        EXPECT_EQ(left_->compare_counts, fresh.first_counts);
        EXPECT_EQ(right_->compare_counts, fresh.second_counts);
    }
}

// With only the left pane showing .cache, the file has no visible counterpart and goes from 0 to
// only here, which raises the second left count from 1 to 2. The right pane still hides it, so its
// counts stay as they were.
TEST_F(FolderCompareTest, ShowingHiddenFilesMarksThemOnTheNextUpdate) {
    quorl::SetFolderCompare(state_, true);
    left_->show_hidden = true;
    quorl::UpdateFolderCompare(state_);

    ASSERT_NE(left_->compare_status, nullptr);
    EXPECT_EQ(*left_->compare_status, (Marks{0, 2, 1, 1}));
    EXPECT_EQ(left_->compare_counts, (Counts{1, 2, 1, 0, 0}));
    EXPECT_EQ(right_->compare_counts, (Counts{1, 1, 0, 1, 0}));

    // Now both sides show .cache and it matches. Its left mark returns to 0, this time as a
    // counted entry: the first count becomes 2 on both sides and only here falls back to 1.
    right_->show_hidden = true;
    quorl::UpdateFolderCompare(state_);
    EXPECT_EQ(*left_->compare_status, (Marks{0, 2, 1, 0}));
    EXPECT_EQ(*right_->compare_status, (Marks{0, 3, 1, 0}));
    EXPECT_EQ(left_->compare_counts, (Counts{2, 1, 1, 0, 0}));
    EXPECT_EQ(right_->compare_counts, (Counts{2, 1, 0, 1, 0}));
}

// Switching the filter changes which rows are listed, so an old scroll offset no longer fits them;
// both directions go to the top. The marks themselves stay as they are.
TEST_F(FolderCompareTest, DifferencesOnlyFollowsTheTabAndScrollsToTheTop) {
    quorl::SetFolderCompare(state_, true);
    left_->scroll_y = 120.0f;
    right_->scroll_y = 40.0f;

    quorl::ToggleCompareDifferencesOnly(state_);
    EXPECT_TRUE(tab().compare_only_differences);
    EXPECT_TRUE(left_->compare_differences_only);
    EXPECT_TRUE(right_->compare_differences_only);
    EXPECT_EQ(left_->scroll_y, 0.0f);
    EXPECT_EQ(right_->scroll_y, 0.0f);
    ExpectFixtureCompared();

    right_->scroll_y = 40.0f;
    quorl::ToggleCompareDifferencesOnly(state_);
    EXPECT_FALSE(tab().compare_only_differences);
    EXPECT_FALSE(left_->compare_differences_only);
    EXPECT_FALSE(right_->compare_differences_only);
    EXPECT_EQ(right_->scroll_y, 0.0f);
}

// Without a running compare the switch must do nothing at all, not even scroll, which the offset
// of 120 would reveal.
TEST_F(FolderCompareTest, DifferencesOnlyNeedsACompare) {
    left_->scroll_y = 120.0f;
    quorl::ToggleCompareDifferencesOnly(state_);
    EXPECT_FALSE(tab().compare_only_differences);
    EXPECT_EQ(left_->scroll_y, 120.0f);
    EXPECT_EQ(left_->compare_status, nullptr);
    EXPECT_FALSE(left_->compare_differences_only);
}

TEST_F(FolderCompareTest, SwitchingEndsDifferencesOnly) {
    struct Case {
        const char* name;
        bool differences_only;
        bool on;
        // The offset is reset only where differences only was on, since only then does the set of
        // rows change. Otherwise 75 has to survive, even when the compare is switched off.
        float scroll_after;
    };
    const Case cases[] = {
        {"off while showing differences only", true, false, 0.0f},
        {"off while showing all", false, false, 75.0f},
        {"on again while showing differences only", true, true, 0.0f},
        {"on again while showing all", false, true, 75.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        quorl::SetFolderCompare(state_, true);
        if (c.differences_only) quorl::ToggleCompareDifferencesOnly(state_);
        // Set after the toggle, which itself scrolls to the top and would wipe out the value.
        left_->scroll_y = 75.0f;
        right_->scroll_y = 75.0f;

        quorl::SetFolderCompare(state_, c.on);

        EXPECT_EQ(tab().compare_folders, c.on);
        EXPECT_FALSE(tab().compare_only_differences);
        EXPECT_EQ(left_->scroll_y, c.scroll_after);
        EXPECT_EQ(right_->scroll_y, c.scroll_after);
        EXPECT_FALSE(left_->compare_differences_only);
        EXPECT_FALSE(right_->compare_differences_only);
        if (c.on) {
            ExpectFixtureCompared();
            EXPECT_EQ(tab().compare_key, 0);
        } else {
            ExpectNoCompareData(*left_);
            ExpectNoCompareData(*right_);
            EXPECT_EQ(tab().compare_left, nullptr);
            EXPECT_EQ(tab().compare_right, nullptr);
            EXPECT_EQ(tab().compare_key, -1);
        }
    }
}

// Leaving a folder suspends the compare without ending it: the tab keeps its two switches, the
// panes lose their data, and the next update after the return brings everything back.
TEST_F(FolderCompareTest, PanesThatShowNoFolderCarryNoCompareDataWhileTheCompareStaysOn) {
    struct Case {
        const char* name;
        std::function<void(Pane&, Pane&)> leave;
        std::function<void(Pane&, Pane&)> come_back;
    };
    // In the three path cases the pane still holds its old listing, so the path alone has to show
    // that there is no folder; an empty path stands for This PC. The last case keeps both path and
    // listing and adds only content results.
    const Case cases[] = {
        {"search location in the first pane",
         [](Pane& l, Pane&) { l.path = L"quorl:search:report"; },
         [](Pane& l, Pane&) { l.path = L"\\\\?\\C:\\Left"; }},
        {"Recycle Bin in the second pane",
         [](Pane&, Pane& r) { r.path = L"quorl:recycle"; },
         [](Pane&, Pane& r) { r.path = L"\\\\?\\C:\\Right"; }},
        {"This PC in the first pane",
         [](Pane& l, Pane&) { l.path.clear(); },
         [](Pane& l, Pane&) { l.path = L"\\\\?\\C:\\Left"; }},
        {"second pane waiting for its listing",
         [](Pane&, Pane& r) { r.SetListing(nullptr); },
         [](Pane&, Pane& r) { r.SetListing(Listing(kRight)); }},
        {"content results in the second pane",
         [](Pane&, Pane& r) { r.content_results = std::make_shared<quorl::index::ContentResultStore>(); },
         [](Pane&, Pane& r) { r.content_results.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        quorl::SetFolderCompare(state_, true);
        quorl::ToggleCompareDifferencesOnly(state_);

        c.leave(*left_, *right_);
        quorl::UpdateFolderCompare(state_);

        EXPECT_TRUE(tab().compare_folders);
        EXPECT_TRUE(tab().compare_only_differences);
        ExpectNoCompareData(*left_);
        ExpectNoCompareData(*right_);
        // Forgetting the listings and the key matters for the return. Where only the path changed,
        // the same listing comes back with the same options, and a tab that still remembered them
        // would take the cleared panes for up to date.
        EXPECT_EQ(tab().compare_left, nullptr);
        EXPECT_EQ(tab().compare_right, nullptr);
        EXPECT_EQ(tab().compare_key, -1);

        c.come_back(*left_, *right_);
        quorl::UpdateFolderCompare(state_);

        ExpectFixtureCompared();
        // The filter flag was cleared on the panes and has to be set again from the tab's own
        // switch.
        EXPECT_TRUE(left_->compare_differences_only);
        EXPECT_TRUE(right_->compare_differences_only);
    }
}

TEST_F(FolderCompareTest, PanesNotComparedLoseTheirData) {
    // A third pane held by the tab but not shown by its tree still carries an old result.
    tab().panes.push_back(std::make_unique<Pane>());
    // The tab holds its panes by pointer, so adding one moves no Pane: left_, right_ and this
    // reference stay valid.
    Pane& held = *tab().panes.back();
    ShowFolder(held, L"\\\\?\\C:\\Held", kLeft);
    GiveCompareData(held);
    tab().SyncLayout();
    // Kind 1 still shows two panes, which makes the third one held but not shown; without that the
    // test would prove nothing.
    ASSERT_EQ(quorl::ListLayoutPanes(tab()).size(), 2u);

    quorl::SetFolderCompare(state_, true);

    ExpectNoCompareData(held);
    ExpectFixtureCompared();
}

TEST_F(FolderCompareTest, OnlyTheActiveLayoutTabIsUpdated) {
    quorl::SetFolderCompare(state_, true);
    const std::vector<Pane*> other = quorl::test::AddLayoutTab(state_, {L"\\\\?\\C:\\Other"});
    state_.tabs.active_tab = 1;
    // In the active tab this would turn the key to 1 and compute new marks. Here the first tab
    // lies in the background, so the key has to stay 0 and the marks the same object.
    left_->show_hidden = true;
    const std::shared_ptr<const Marks> before = left_->compare_status;

    quorl::UpdateFolderCompare(state_);

    EXPECT_EQ(left_->compare_status, before) << "a background tab keeps its result until it is shown";
    EXPECT_EQ(tab().compare_key, 0);
    EXPECT_EQ(other[0]->compare_status, nullptr);
}

}  // namespace
