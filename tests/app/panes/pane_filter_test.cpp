/*
 * Decides which rows of a pane remain under a filter text and the switches for hidden files.
 * ParseFilterText splits the text into one name pattern and tag terms, which NameMatchesFilter and
 * TagMatchesTerm judge for a single name or tag. ComputeVisibleRows combines them with the
 * attributes over a listing, NarrowVisibleRows reaches the same rows from an earlier result, and
 * ContentFilter gives a predicate for single entries. Expected rows are indexes into each test's
 * listing, so an entry inserted there shifts the later numbers. The tests share one Catalog and
 * must leave it unchanged.
 */
#include "app/panes/pane_filter.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/places/places_catalog.h"
#include "app/panes/window_tabs.h"
#include "fs/dir_entry.h"
#include "app/index_clients/content_result_store.h"
#include "tests/support/text.h"

namespace {

using quorl::app::ContentFilter;
using quorl::app::NameMatchesFilter;
using quorl::app::ParseFilterText;
using quorl::app::PlacesCatalog;
using quorl::app::Tab;
using quorl::app::TagEntry;
using quorl::app::TagMatchesTerm;
using quorl::fs::DirEntry;
using quorl::test::Narrow;

constexpr uint32_t kHidden = FILE_ATTRIBUTE_HIDDEN;
// Both bits together make a protected file, which needs both switches; the system bit alone hides
// nothing.
constexpr uint32_t kHiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// With an empty path the entry's place has to be worked out from the pane's folder and the name,
// which matters for tags because they are stored by path.
DirEntry Entry(std::wstring name, uint32_t attributes = 0, std::wstring path = {}) {
    DirEntry entry;
    entry.name = std::move(name);
    entry.attributes = attributes;
    entry.path = std::move(path);
    return entry;
}

// The path is set before the listing is installed; the switches test expects listing_path to hold
// that same folder.
std::unique_ptr<Tab> PaneAt(std::wstring path, std::vector<DirEntry> entries) {
    auto pane = std::make_unique<Tab>();
    pane->path = std::move(path);
    pane->SetListing(std::make_shared<const std::vector<DirEntry>>(std::move(entries)));
    return pane;
}

// A null catalog is allowed and stands for a pane filtered without tags at hand.
std::vector<int32_t> VisibleRows(const Tab& pane, const PlacesCatalog* catalog) {
    std::vector<int32_t> rows = {-7};  // whatever the vector held before is dropped
    pane.ComputeVisibleRows(catalog, rows);
    return rows;
}

// The catalog of the filter tests: the first tag (position 0, the red one) is named without any
// colour word; the second is the orange one, the fourth a tag of the user.
PlacesCatalog& Catalog() {
    // Built on the first call and kept for the whole run. The guard keeps later calls from
    // appending the four tags again, which would also upset their positions.
    static PlacesCatalog catalog;
    if (catalog.tags.empty()) {
        auto tag = [](std::wstring id, std::wstring name, std::vector<std::wstring> paths) {
            TagEntry entry;
            entry.id = std::move(id);
            entry.name = std::move(name);
            entry.paths = std::move(paths);
            return entry;
        };
        // Stored as the catalog stores paths: in extended form.
        catalog.tags.push_back(
            tag(L"finder-red", L"Urgent",
                {L"\\\\?\\C:\\Data\\urgent.txt", L"\\\\?\\C:\\Data\\both.txt", L"\\\\?\\C:\\urgent.txt"}));
        catalog.tags.push_back(tag(L"finder-orange", L"Design review", {L"\\\\?\\C:\\Data\\review.txt"}));
        catalog.tags.push_back(tag(L"finder-green", L"In progress", {}));
        // This name holds the word "red" while the red tag is called "Urgent", so "#red" has to
        // find this tag and not the first one. both.txt belongs to both, which lets a row be
        // reached through either.
        catalog.tags.push_back(
            tag(L"user-1", L"Red team", {L"\\\\?\\C:\\Data\\team.txt", L"\\\\?\\C:\\Data\\both.txt"}));
        // The index is made from the tags, so it has to be built after the last one is added; a
        // lookup by path would miss tags added later.
        catalog.RebuildTagIndex();
    }
    return catalog;
}

// A word that starts with a hash and has something after it becomes a tag term without that hash;
// the other words are joined by single blanks into the pattern. "#Red Notes #WORK txt" thus gives
// the pattern "notes txt" and the terms "red" and "work". Folding touches A to Z alone, so
// accented capitals stay as typed.
TEST(ParseFilterText, SplitsNamePatternAndTagTerms) {
    const struct {
        const char* name;
        std::wstring text;
        std::wstring pattern;
        std::vector<std::wstring> terms;
    } rows[] = {
        {"runs of blanks collapse", L"  Foo   bar ", L"foo bar", {}},
        {"tabs, line breaks and form feeds are blanks", L"a\tb\r\nc\fd\ve", L"a b c d e", {}},
        {"ideographic space is a blank", L"a\u3000b", L"a b", {}},
        {"a lone hash is a name", L"#", L"#", {}},
        {"tag term folded", L"#Red", L"", {L"red"}},
        {"terms and names mixed", L"#Red Notes #WORK txt", L"notes txt", {L"red", L"work"}},
        {"hash inside a word is a name", L"C#", L"c#", {}},
        {"double hash keeps the second", L"##x", L"", {L"#x"}},
        {"hash alone among terms", L"# #a", L"#", {L"a"}},
        {"only A to Z fold", L"\u00C9T\u00C9 #\u00C9", L"\u00C9t\u00C9", {L"\u00C9"}},
        {"white space only", L" \t ", L"", {}},
        {"empty", L"", L"", {}},
    };
    for (const auto& row : rows) {
        // Both outputs start with old content, so a parser that appended or skipped an empty
        // result would be caught.
        std::wstring pattern = L"stale";
        std::vector<std::wstring> terms = {L"stale"};
        ParseFilterText(row.text, pattern, terms);
        EXPECT_EQ(pattern, row.pattern) << row.name;
        EXPECT_EQ(terms, row.terms) << row.name;
    }
}

// A pattern without wildcards may sit anywhere in the name, but a star or question mark makes it
// cover the whole name: "notes*" rejects "xnotes.txty" although "notes" is in it.
TEST(NameMatchesFilter, SubstringsAndWholeNamePatterns) {
    // For "a*bcd" on "abcbcd" the star first takes nothing, and "bcd" fails at the second "b". The
    // star must then grow to "bc" before the rest fits, so a matcher that gives up at the first
    // mismatch fails here.
    const struct {
        const char* name;
        std::wstring entry;
        std::wstring pattern;
        bool matches;
    } rows[] = {
        {"empty pattern", L"anything", L"", true},
        {"substring ignoring case", L"My Documents", L"doc", true},
        {"pattern folded too", L"My Documents", L"DOC", true},
        {"joined blank is part of the pattern", L"a b.txt", L"a b", true},
        {"joined blank missing from the name", L"ab.txt", L"a b", false},
        {"star suffix", L"notes.txt", L"*.TXT", true},
        {"star suffix with more after it", L"notes.txt.bak", L"*.TXT", false},
        {"star against upper-case name", L"a.TXT", L"*.txt", true},
        {"question mark and one unit", L"a", L"?", true},
        {"question mark and two units", L"ab", L"?", false},
        {"question mark and an empty name", L"", L"?", false},
        {"trailing stars after the end", L"abc", L"abc***", true},
        {"star backtracks", L"abcbcd", L"a*bcd", true},
        {"two stars backtrack", L"xaybyc", L"*a*b*c", true},
        {"star is no substring search", L"xnotes.txty", L"notes*", false},
        {"star matches none", L"ab", L"a*b", true},
        {"only A to Z fold", L"\u00E9t\u00E9", L"\u00C9", false},
        {"accented letters match themselves", L"\u00C9t\u00E9", L"\u00C9", true},
    };
    for (const auto& row : rows) EXPECT_EQ(NameMatchesFilter(row.entry, row.pattern), row.matches) << row.name;
}

TEST(TagMatchesTerm, NamesAndTheColourWordsOfTheBuiltInTags) {
    // The name holds no colour word, so a match for a colour can come from the position alone.
    TagEntry urgent;
    urgent.name = L"Urgent";
    TagEntry work;
    work.name = L"Work Items";
    // Positions 0 to 6 stand for the built-in tags, and a colour word answers at its own position;
    // position 1 answers to orange and to yellow. Position 7 is the first without colour words.
    // The term is compared as given, so the caller has to fold it first: "rk it" is found in "Work
    // Items" but "WORK" is not.
    const struct {
        const char* name;
        const TagEntry* tag;
        int32_t position;
        std::wstring term;
        bool matches;
    } rows[] = {
        {"empty term", &work, 9, L"", true},
        {"part of the folded name", &work, 9, L"rk it", true},
        {"the term is not folded", &work, 9, L"WORK", false},
        {"simplified red at position 0", &urgent, 0, L"\u7EA2", true},
        {"traditional red at position 0", &urgent, 0, L"\u7D05", true},
        {"red at position 1", &urgent, 1, L"\u7EA2", false},
        {"red past the built-in tags", &urgent, 7, L"\u7EA2", false},
        {"orange at position 1", &urgent, 1, L"\u6A59", true},
        {"simplified yellow at position 1", &urgent, 1, L"\u9EC4", true},
        {"traditional yellow at position 1", &urgent, 1, L"\u9EC3", true},
        {"yellow at position 3", &urgent, 3, L"\u9EC4", false},
        {"traditional green at position 2", &urgent, 2, L"\u7DA0", true},
        {"blue at position 5", &urgent, 5, L"\u85CD", true},
        {"grey at position 6", &urgent, 6, L"\u7070", true},
        {"purple at position 5", &urgent, 5, L"\u7D2B", false},
        {"English colour word is no alias", &urgent, 0, L"red", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(TagMatchesTerm(*row.tag, row.position, row.term), row.matches) << row.name;
    }
}

TEST(PaneVisibility, HiddenAndSystemEntriesFollowTheSwitches) {
    // The hidden bit needs show_hidden, and hidden with system needs show_protected as well; the
    // second switch alone reveals nothing. A path that begins with exactly "quorl:recycle"
    // overrides both, with or without an argument behind it.
    const struct {
        const char* name;
        std::wstring path;
        bool show_hidden;
        bool show_protected;
        uint32_t attributes;
        bool shown;
    } rows[] = {
        {"plain file", L"C:\\x", false, false, 0, true},
        {"system file that is not hidden", L"C:\\x", false, false, FILE_ATTRIBUTE_SYSTEM, true},
        {"hidden file, hidden off", L"C:\\x", false, true, kHidden, false},
        {"hidden file, hidden on", L"C:\\x", true, false, kHidden, true},
        {"hidden system file, protected off", L"C:\\x", true, false, kHiddenSystem, false},
        {"hidden system file, both on", L"C:\\x", true, true, kHiddenSystem, true},
        {"hidden system file, only protected on", L"C:\\x", false, true, kHiddenSystem, false},
        {"recycle bin shows hidden", L"quorl:recycle", false, false, kHidden, true},
        {"recycle bin shows hidden system", L"quorl:recycle", false, false, kHiddenSystem, true},
        {"recycle bin with an argument", L"quorl:recycle:C", false, false, kHiddenSystem, true},
        {"the prefix is compared exactly", L"quorl:Recycle", false, false, kHidden, false},
        {"shorter than the prefix", L"quorl:recycl", false, false, kHidden, false},
    };
    for (const auto& row : rows) {
        Tab pane;
        pane.path = row.path;
        pane.show_hidden = row.show_hidden;
        pane.show_protected_os_files = row.show_protected;
        // The answer depends on the attributes, the path and the switches, so the pane needs no
        // listing here.
        EXPECT_EQ(pane.IsEntryShown(row.attributes), row.shown) << row.name;
    }
}

TEST(PaneVisibility, RowsOutsideTheListingAreNotVisible) {
    auto pane = PaneAt(L"C:\\x", {Entry(L"a"), Entry(L"b", kHidden)});
    // Row numbers outside the two entries, from -1 to INT32_MAX, must give false without the
    // listing being read.
    const struct {
        int32_t row;
        bool visible;
    } rows[] = {{-1, false}, {0, true}, {1, false}, {2, false}, {INT32_MAX, false}};
    for (const auto& row : rows) EXPECT_EQ(pane->IsRowVisible(row.row), row.visible) << row.row;
    // A pane that was never given a listing has no row 0 either.
    Tab empty;
    EXPECT_FALSE(empty.IsRowVisible(0));
}

TEST(ComputeVisibleRows, CombinesAttributesNamesAndTags) {
    // The numbers behind the entries are the ones the cases below expect. Row 10 lies under its
    // own path, so it carries the first tag although its name differs from the tagged file's.
    const std::vector<DirEntry> entries = {
        Entry(L"notes.txt"),                                     // 0
        Entry(L"notes.txt.bak"),                                 // 1
        Entry(L"a"),                                             // 2
        Entry(L"urgent.txt"),                                    // 3: first tag
        Entry(L"review.txt"),                                    // 4: second tag
        Entry(L"team.txt"),                                      // 5: fourth tag
        Entry(L"both.txt"),                                      // 6: first and fourth tag
        Entry(L"hidden.txt", kHidden),                           // 7
        Entry(L"boot.ini", kHiddenSystem),                       // 8
        Entry(L"\u00E9t\u00E9.txt"),                             // 9
        Entry(L"far.txt", 0, L"C:\\Data\\urgent.txt"),           // 10: own path, first tag
        Entry(L"My Documents"),                                  // 11
        Entry(L"b", kHidden),                                    // 12
    };
    // Attributes, name and tags must all agree, but one matching tag term is enough: "#urgent
    // #design" joins rows 3, 6 and 10 with row 4. "#red both" starts from rows 5 and 6 of "Red
    // team" and keeps row 6 by its name. Two blanks leave no words, and the empty pattern would
    // match everything; the text is matched as written instead, and no name holds two blanks in a
    // row.
    const struct {
        const char* name;
        std::wstring filter;
        bool show_hidden;
        bool show_protected;
        std::vector<int32_t> rows;
    } cases[] = {
        {"no filter hides hidden entries", L"", false, false, {0, 1, 2, 3, 4, 5, 6, 9, 10, 11}},
        {"no filter with hidden on", L"", true, false, {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12}},
        {"no filter with both on", L"", true, true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"star pattern", L"*.TXT", false, false, {0, 3, 4, 5, 6, 9, 10}},
        {"question mark", L"?", false, false, {2}},
        {"question mark with hidden on", L"?", true, false, {2, 12}},
        {"substring", L"doc", false, false, {11}},
        {"accented capital does not fold", L"\u00C9", false, false, {}},
        {"red colour word finds the first tag", L"#\u7EA2", false, false, {3, 6, 10}},
        {"yellow finds the second tag", L"#\u9EC4", false, false, {4}},
        {"tag name", L"#Red", false, false, {5, 6}},
        {"two terms, either tag", L"#urgent #design", false, false, {3, 4, 6, 10}},
        {"tag term and name pattern", L"#red both", false, false, {6}},
        {"unknown tag", L"#nothing", false, false, {}},
        {"lone hash is a name", L"#", false, false, {}},
        {"white space only matches as written", L"  ", false, false, {}},
    };
    // One pane serves all the cases, so each pass sets the filter and both switches and inherits
    // nothing from the case before.
    auto pane = PaneAt(L"C:\\Data", entries);
    for (const auto& c : cases) {
        pane->filter_text = c.filter;
        pane->show_hidden = c.show_hidden;
        pane->show_protected_os_files = c.show_protected;
        EXPECT_EQ(VisibleRows(*pane, &Catalog()), c.rows) << c.name;
    }
}

TEST(ComputeVisibleRows, FolderPathsWithATrailingBackslashAndVirtualFolders) {
    auto root = PaneAt(L"C:\\Data\\", {Entry(L"urgent.txt"), Entry(L"x.txt")});
    root->filter_text = L"#urgent";
    EXPECT_EQ(VisibleRows(*root, &Catalog()), (std::vector<int32_t>{0}));
    // An extended path is taken as written, so a second backslash would name no tagged file.
    auto drive = PaneAt(L"\\\\?\\C:\\", {Entry(L"x.txt"), Entry(L"urgent.txt")});
    drive->filter_text = L"#urgent";
    EXPECT_EQ(VisibleRows(*drive, &Catalog()), (std::vector<int32_t>{1}));

    // Rows of a program location without their own path carry no tag; those with one do.
    auto recent = PaneAt(L"quorl:recent", {Entry(L"urgent.txt"), Entry(L"u.txt", 0, L"C:\\Data\\urgent.txt")});
    recent->filter_text = L"#urgent";
    EXPECT_EQ(VisibleRows(*recent, &Catalog()), (std::vector<int32_t>{1}));
}

TEST(ComputeVisibleRows, TagTermsWithoutACatalogShowNothing) {
    auto pane = PaneAt(L"C:\\Data", {Entry(L"urgent.txt"), Entry(L"notes.txt")});
    pane->filter_text = L"#urgent";
    // Without a catalog no tag can answer the term, so the result is empty rather than unfiltered.
    EXPECT_EQ(VisibleRows(*pane, nullptr), (std::vector<int32_t>{}));
    pane->filter_text = L"notes";
    EXPECT_EQ(VisibleRows(*pane, nullptr), (std::vector<int32_t>{1})) << "names need no catalog";
}

TEST(ComputeVisibleRows, ContentResultsGiveEveryRowAndNoListingGivesNone) {
    auto pane = PaneAt(L"quorl:search:x", {Entry(L"placeholder")});
    auto store = std::make_shared<quorl::index::ContentResultStore>();
    // The store reports four rows and the listing has one, so rows 0 to 3 can come only from the
    // store. The filter texts would reject the single entry or need a catalog, yet they change
    // nothing.
    store->ReplaceView(4);
    pane->content_results = store;
    for (const std::wstring filter : {L"", L"#nothing", L"zzz", L"?"}) {
        pane->filter_text = filter;
        EXPECT_EQ(VisibleRows(*pane, nullptr), (std::vector<int32_t>{0, 1, 2, 3})) << Narrow(filter);
    }

    // The store is still attached, but a missing listing takes precedence and leaves no rows.
    pane->SetListing(nullptr);
    EXPECT_EQ(VisibleRows(*pane, &Catalog()), (std::vector<int32_t>{})) << "results without a listing";
    Tab empty;
    EXPECT_EQ(VisibleRows(empty, &Catalog()), (std::vector<int32_t>{}));
}

TEST(NarrowVisibleRows, EachTypedCharacterNarrowsTheRowsTheLastOneKept) {
    // Row 4 has no "r" and drops out with the first character. Rows 2 and 5 last through "Report
    // ", whose trailing blank is trimmed, and leave at "Report 4": one has an "S" there, the other
    // two blanks. Row 3 would match to the end, so it shows that hidden rows are not brought in.
    auto pane = PaneAt(L"C:\\Data", {
                                         Entry(L"Quarterly Report 4.docx"),   // 0
                                         Entry(L"report 41.txt"),             // 1
                                         Entry(L"REPORTS"),                   // 2
                                         Entry(L"report 4 hidden", kHidden),  // 3
                                         Entry(L"meeting notes"),             // 4
                                         Entry(L"Report  4.txt"),             // 5: two blanks
                                     });
    const std::wstring typed = L"Report 4";
    // Narrowing starts from the empty filter, whose rows are all the shown ones, so even the first
    // character need not read the whole listing.
    std::wstring previous_filter;
    pane->filter_text.clear();
    std::vector<int32_t> previous = VisibleRows(*pane, nullptr);
    for (size_t length = 1; length <= typed.size(); ++length) {
        pane->filter_text = typed.substr(0, length);
        // The leftover value has to vanish, since a successful call replaces the output and does
        // not add to it.
        std::vector<int32_t> narrowed = {-7};
        ASSERT_TRUE(pane->NarrowVisibleRows(previous_filter, previous, narrowed)) << Narrow(pane->filter_text);
        // The full computation is the measure: narrowing may save work but must give the same rows
        // in the same order.
        EXPECT_EQ(narrowed, VisibleRows(*pane, nullptr)) << Narrow(pane->filter_text);
        // The filter text and the rows it gave have to advance together; rows paired with another
        // text would make the next narrowing wrong.
        previous_filter = pane->filter_text;
        previous = narrowed;
    }
    EXPECT_EQ(previous, (std::vector<int32_t>{0, 1})) << "hidden rows stay out and the blank is not doubled";

    // Only the rows it is given are read again: a row the last filter left out never comes back.
    pane->filter_text = L"report 41";
    // Row 1, "report 41.txt", would match this filter but is left out of the rows handed in, and
    // row 0 does not match. An empty result therefore proves that the listing was not searched
    // again.
    std::vector<int32_t> narrowed;
    ASSERT_TRUE(pane->NarrowVisibleRows(L"report 4", {0}, narrowed));
    EXPECT_EQ(narrowed, (std::vector<int32_t>{})) << "row 1 was not among the previous rows";
    // Blanks around the words change nothing in the pattern, and the rows stay as they were.
    pane->filter_text = L" report 4 ";
    ASSERT_TRUE(pane->NarrowVisibleRows(L"report 4", {0, 1}, narrowed));
    EXPECT_EQ(narrowed, (std::vector<int32_t>{0, 1}));
    // A character typed in front keeps the earlier pattern inside the new one as well.
    pane->filter_text = L"report";
    // Row 4 is handed in although it matches neither text, so its absence shows that the given
    // rows are really tested again.
    ASSERT_TRUE(pane->NarrowVisibleRows(L"eport", {0, 2, 4}, narrowed));
    EXPECT_EQ(narrowed, (std::vector<int32_t>{0, 2}));
}

TEST(NarrowVisibleRows, RefusesTextsThatCouldLetMoreRowsThrough) {
    auto pane = PaneAt(L"C:\\Data", {Entry(L"report.txt"), Entry(L"urgent.txt"), Entry(L"repair.txt")});
    // Narrowing is right only if the new filter accepts nothing the old one refused. "rep" accepts
    // repair.txt, which "repo" refuses; "rep?r" fits five-unit names where "rep?" fits four. Two
    // blanks were matched as written, but "  r" becomes the pattern "r", which is wider. Tag terms
    // are refused on either side, as the call gets no catalog to judge them with.
    const struct {
        const char* name;
        std::wstring previous;
        std::wstring current;
    } cases[] = {
        {"a character taken away", L"repo", L"rep"},
        {"not the previous text at all", L"repo", L"urg"},
        {"the new text has a wildcard", L"rep", L"rep*"},
        {"the previous text had one", L"rep?", L"rep?r"},
        {"a tag term now", L"rep", L"rep #urgent"},
        {"a tag term before", L"#urgent", L"#urgent r"},
        {"white space alone before", L"  ", L"  r"},
    };
    for (const auto& c : cases) {
        pane->filter_text = c.current;
        std::vector<int32_t> out = {-7};
        // False tells the caller to compute the rows afresh. The output keeps what it held, so it
        // must not be read as a result.
        EXPECT_FALSE(pane->NarrowVisibleRows(c.previous, {0, 2}, out)) << c.name;
        EXPECT_EQ(out, (std::vector<int32_t>{-7})) << c.name << ": left untouched";
    }

    // Content results are filtered by their store, and a pane without a listing has no rows.
    pane->filter_text = L"repo";
    auto store = std::make_shared<quorl::index::ContentResultStore>();
    store->ReplaceView(3);
    pane->content_results = store;
    std::vector<int32_t> out;
    EXPECT_FALSE(pane->NarrowVisibleRows(L"rep", {0, 2}, out)) << "content results";
    // The store is taken away first, so the missing listing is the one reason left for the second
    // refusal.
    pane->content_results = nullptr;
    pane->SetListing(nullptr);
    EXPECT_FALSE(pane->NarrowVisibleRows(L"rep", {0, 2}, out)) << "no listing";
}

TEST(PaneVisibilitySwitches, AChangeClearsTheSelectionAndScrollsToTheTop) {
    auto pane = PaneAt(L"C:\\x", {Entry(L"a"), Entry(L"b", kHidden), Entry(L"c", kHiddenSystem)});
    // Holding the shared pointer lets the loop check that the very same listing object stays in
    // place, not an equal copy.
    const auto listing = pane->listing;
    struct Step {
        const char* name;
        void (Tab::*set)(bool);
        bool on;
        bool changes;
    } steps[] = {
        {"hidden on", &Tab::SetShowHidden, true, true},
        {"hidden on again", &Tab::SetShowHidden, true, false},
        {"protected on", &Tab::SetShowProtectedOsFiles, true, true},
        {"protected on again", &Tab::SetShowProtectedOsFiles, true, false},
        {"protected off", &Tab::SetShowProtectedOsFiles, false, true},
        {"hidden off", &Tab::SetShowHidden, false, true},
        {"hidden off again", &Tab::SetShowHidden, false, false},
    };
    for (const Step& step : steps) {
        // A change clears the selection and the offset, so both are set again before each step.
        // Otherwise a step that changes nothing could not show that it leaves them alone.
        pane->SelectOnly(0);
        pane->scroll_y = 120.0f;
        // Read after SelectOnly, so what differs below was done by the switch and not by the
        // preparation.
        const uint64_t serial = pane->view_serial;
        const uint64_t generation = pane->selection_generation;
        (pane.get()->*step.set)(step.on);
        // A real change raises the serial by exactly one; setting a switch to the value it has
        // must not, as nothing in the view differs.
        EXPECT_EQ(pane->view_serial, serial + (step.changes ? 1 : 0)) << step.name;
        EXPECT_EQ(pane->IsSelected(0), !step.changes) << step.name;
        // Only a difference is checked here, so the selection generation may advance by more than
        // one.
        EXPECT_EQ(pane->selection_generation != generation, step.changes) << step.name;
        EXPECT_EQ(pane->scroll_y, step.changes ? 0.0f : 120.0f) << step.name;
        EXPECT_EQ(pane->listing, listing) << step.name << ": the same listing stays installed";
        EXPECT_EQ(pane->listing_path, L"C:\\x") << step.name;
    }
    EXPECT_FALSE(pane->show_hidden);
    EXPECT_FALSE(pane->show_protected_os_files);
}

// The result converts to false, so a caller can tell having no filter from a filter that accepts
// nothing, and must test it before calling.
TEST(ContentFilter, EmptyTextGivesNoFilter) { EXPECT_FALSE(static_cast<bool>(ContentFilter(L"", Catalog()))); }

TEST(ContentFilter, MatchesNamesAndTheCatalogPathsOfMatchingTags) {
    // Rows 0 and 1 name one file in different letter case and form, and both must find the tag
    // stored in extended form. Row 5 has the name of a tagged file on another drive and must not.
    const std::vector<DirEntry> entries = {
        Entry(L"urgent.txt", 0, L"C:\\Data\\urgent.txt"),  // 0: first tag
        Entry(L"URGENT.TXT", 0, L"\\\\?\\c:\\DATA\\URGENT.TXT"),  // 1: the same path, other case and form
        Entry(L"review.txt", 0, L"C:\\Data\\review.txt"),  // 2: second tag
        Entry(L"team.txt", 0, L"C:\\Data\\team.txt"),      // 3: fourth tag
        Entry(L"notes.txt", 0, L"C:\\Data\\notes.txt"),    // 4: untagged
        Entry(L"urgent.txt", 0, L"D:\\urgent.txt"),        // 5: untagged namesake
    };
    // "#red" reaches "Red team", whose files are team.txt and both.txt, and of these only row 3 is
    // in the list. "#urgent URG" needs the tag and the name together, so row 5 fails although its
    // name fits. An unknown tag or blanks alone still give a filter, one that refuses each of
    // these entries.
    const struct {
        const char* name;
        std::wstring filter;
        // One answer for each entry above, in the same order; the loop reads it by the entry's
        // index, so both must have the same length.
        std::vector<bool> accepted;
    } cases[] = {
        {"name pattern only", L"URGENT", {true, true, false, false, false, true}},
        {"wildcard", L"*.txt", {true, true, true, true, true, true}},
        {"no tag answers", L"#work", {false, false, false, false, false, false}},
        {"tag by colour word", L"#\u7D05", {true, true, false, false, false, false}},
        {"tag by name", L"#red", {false, false, false, true, false, false}},
        {"tag and name", L"#urgent URG", {true, true, false, false, false, false}},
        {"two tags", L"#design #team", {false, false, true, true, false, false}},
        {"white space only", L"   ", {false, false, false, false, false, false}},
    };
    for (const auto& c : cases) {
        const auto accepts = ContentFilter(c.filter, Catalog());
        // A fatal check, because the loop below calls the predicate and an empty one cannot be
        // called.
        ASSERT_TRUE(static_cast<bool>(accepts)) << c.name;
        for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(accepts(entries[i]), c.accepted[i]) << c.name << " row " << i;
    }
}

TEST(ContentFilter, KeepsWhatTheCatalogHeldWhenItWasMade) {
    // A catalog of its own, because this test empties it. No tag index is built for it, so the
    // filter has to read the paths from the tags themselves.
    PlacesCatalog catalog;
    TagEntry tag;
    tag.id = L"t";
    tag.name = L"Work";
    tag.paths = {L"C:\\a.txt"};
    catalog.tags.push_back(tag);
    const auto accepts = ContentFilter(L"#work", catalog);
    // The predicate is called after the tags are gone, so it must own copies of the paths it
    // needs. A reference into the catalog would find nothing or dangle here.
    catalog.tags.clear();
    EXPECT_TRUE(accepts(Entry(L"a.txt", 0, L"C:\\a.txt")));
}

}  // namespace
