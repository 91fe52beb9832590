// The presentation of a pane's rows: what each entry turns into, and the cache that keeps them
// between frames without letting a reference of the current frame go.

#include "ui/view_model/row_presentation_cache.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/size_and_date_text.h"
#include "common/fill_text.h"
#include "app/places/places_catalog.h"
#include "core/ui_language.h"
#include "app/index_clients/content_result_store.h"
#include "ui/view_model/file_type_label.h"
#include "ui/view_model/pane_view.h"
#include "ui/view_model/window_view_model.h"

#include "tests/ui/renderer/renderer_geometry_fixture.h"

namespace quorl::ui {
namespace {

// Turns directory entries into the texts and flags of a row and checks the cache that keeps the
// results. The presentation tests mostly go through PresentOne, which puts one entry into a folder
// view and reads row 0. The cache tests look rows up through PaneView::RowPresentation, which
// makes a record on a miss, and EndFrame then trims the cache to its capacity. References taken
// during a frame are read only before that call. The closing tests cover the hash of row numbers,
// the type labels and the string table.
constexpr uint32_t kSymlinkTag = 0xA000000C;
constexpr uint32_t kMountPointTag = 0xA0000003;
constexpr uint64_t kGigabyte = 1024ull * 1024 * 1024;

class RowPresentationTest : public testing::Test {
protected:
    // The expected texts are English and one test switches to zh-CN, so the language is set again
    // before each test of this fixture.
    void SetUp() override { InitUiLanguage(GetModuleHandleW(nullptr), L"en-US"); }
};

// A FILETIME is a 64-bit count of 100 ns steps in two halves: the first cast keeps the low 32 bits
// and the shift brings the high ones down.
FILETIME TimeOf(uint64_t value) { return FILETIME{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)}; }

fs::DirEntry File(const std::wstring& name, uint64_t size = 10) {
    fs::DirEntry entry;
    entry.name = name;
    entry.size = size;
    // With attributes set, a row keeps its normal type text even when a catalog is given. The rows
    // expected to read Unavailable are built without this helper.
    entry.attributes = FILE_ATTRIBUTE_ARCHIVE;
    return entry;
}

fs::DirEntry Folder(const std::wstring& name) {
    fs::DirEntry entry;
    entry.name = name;
    entry.is_directory = true;
    entry.attributes = FILE_ATTRIBUTE_DIRECTORY;
    return entry;
}

app::ListingSnapshot ListingOf(std::vector<fs::DirEntry> entries) {
    return std::make_shared<const std::vector<fs::DirEntry>>(std::move(entries));
}

app::ListingSnapshot NumberedListing(size_t count) {
    std::vector<fs::DirEntry> entries;
    for (size_t i = 0; i < count; ++i) entries.push_back(File(L"file" + std::to_wstring(i) + L".txt"));
    return ListingOf(std::move(entries));
}

PaneView FolderView(app::ListingSnapshot listing, const std::wstring& folder = L"C:\\data") {
    PaneView view;
    view.address = folder;
    view.listing = std::move(listing);
    return view;
}

// The presentation of the one entry of a folder view.
RowPresentation PresentOne(const fs::DirEntry& entry, const app::PlacesCatalog* catalog = nullptr,
                           const std::wstring& folder = L"C:\\data") {
    PaneView view = FolderView(ListingOf({entry}), folder);
    view.catalog = catalog;
    // The record belongs to this local view or its cache, so it is returned by value; a reference
    // would dangle once the view is gone.
    return view.RowPresentation(0);
}

TEST_F(RowPresentationTest, LinkKindsComeFromTheReparseTagOrTheShortcutName) {
    struct Case {
        const char* name;
        fs::DirEntry entry;
        uint8_t link_kind;
        int32_t reparse_kind;
        std::wstring type;
    };
    fs::DirEntry symlink = Folder(L"linked");
    symlink.attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    symlink.is_reparse_point = true;
    symlink.reparse_tag = kSymlinkTag;
    fs::DirEntry junction = symlink;
    junction.reparse_tag = kMountPointTag;
    fs::DirEntry named_junction = junction;
    named_junction.note = L"Library";
    fs::DirEntry tag_without_attribute = Folder(L"plain");
    tag_without_attribute.reparse_tag = kSymlinkTag;
    fs::DirEntry lnk_folder = Folder(L"x.lnk");
    // Shortcut names count for files only and in either letter case, so a.LNK is a link and the
    // folder x.lnk is not. For reparse points the tag picks kind 1 or 2 with its type text, unless
    // the entry's note supplies the text, as Library does.
    const Case cases[] = {
        {"a shortcut named in capitals is a link", File(L"a.LNK"), 1, 0, L"File"},
        {"an internet shortcut is a link", File(L"site.url"), 1, 0, L"File"},
        {"a folder named .lnk is not a link", lnk_folder, 0, 0, L"Folder"},
        {"a name of three characters is too short", File(L"lnk"), 0, 0, L"File"},
        {"a symbolic link", symlink, 1, 1, L"Symbolic link"},
        {"a junction", junction, 1, 2, L"Junction"},
        {"a junction's type text wins over its kind", named_junction, 1, 2, L"Library"},
        {"a tag counts only with the reparse-point attribute", tag_without_attribute, 0, 0, L"Folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RowPresentation row = PresentOne(c.entry);
        EXPECT_EQ(row.link_kind, c.link_kind);
        EXPECT_EQ(row.reparse_kind, c.reparse_kind);
        EXPECT_EQ(row.type_text, c.type);
        EXPECT_EQ(row.name, c.entry.name);
    }
}

TEST_F(RowPresentationTest, AResolvedShortcutShowsItsTargetsSizeAndKind) {
    fs::DirEntry shortcut = File(L"Report.LNK", 900);
    shortcut.link_target = L"C:\\docs\\Report.docx";
    shortcut.link_target_path = L"\\\\?\\C:\\docs\\Report.docx";
    // The size text is taken from the target, 2048 / 1024 = 2.0 KB, while the numeric size stays
    // at the shortcut's own 900. Code that needs the target's bytes cannot get them from the row's
    // size.
    shortcut.link_target_size = 2048;
    const RowPresentation file = PresentOne(shortcut);
    EXPECT_EQ(file.link_kind, 1);
    EXPECT_EQ(file.size_text, L"2.0 KB");
    EXPECT_EQ(file.size, 900u) << "the entry's own size";
    EXPECT_EQ(file.type_text, L"File") << "typed from the name without .lnk";
    shortcut.name = L"notes.txt.lnk";
    EXPECT_EQ(PresentOne(shortcut).type_text, L"Text document") << "the kind of the name without .lnk";
    // The record in file was built before the name was changed, so the two checks after this line
    // still describe the first shortcut.
    shortcut.name = L"Report.LNK";
    EXPECT_EQ(file.link_text, L"C:\\docs\\Report.docx");
    EXPECT_FALSE(file.is_folder);

    shortcut.name = L"Projects.txt.lnk";
    // The target size is still 2048 and the name still holds .txt, yet the size text is empty and
    // the type is Folder: a directory target overrules both.
    shortcut.link_target_is_directory = true;
    const RowPresentation folder = PresentOne(shortcut);
    EXPECT_EQ(folder.size_text, L"");
    EXPECT_TRUE(folder.is_folder);
    EXPECT_EQ(folder.type_text, L"Folder");
}

TEST_F(RowPresentationTest, SizeAndDateTexts) {
    const uint64_t written = 133000000000000000ull;
    fs::DirEntry file = File(L"a.txt", 1536);
    file.modified = TimeOf(written);
    // 10000000 steps of 100 ns make one second, so the creation time lies one hour before the
    // modification time and the two fields can be told apart.
    file.created = TimeOf(written - 10000000ull * 3600);
    const RowPresentation row = PresentOne(file);
    EXPECT_EQ(row.size_text, L"1.5 KB");
    EXPECT_EQ(row.modified, written);
    EXPECT_EQ(row.modified_text, FormatLocalFileTime(written, L"none"));
    EXPECT_EQ(row.modified_text.size(), 16u);
    EXPECT_EQ(row.created_text, FormatLocalFileTime(written - 10000000ull * 3600, L"none"));
    EXPECT_EQ(row.accessed_text, L"") << "a zero time has no text";
    EXPECT_EQ(row.accessed, 0u);

    EXPECT_EQ(PresentOne(File(L"empty.txt", 0)).size_text, L"") << "0 bytes show nothing";
    fs::DirEntry folder = Folder(L"dir");
    folder.size = 4096;
    EXPECT_EQ(PresentOne(folder).size_text, L"");
    EXPECT_EQ(FormatFileTimeLocal(0), L"");
}

TEST_F(RowPresentationTest, DriveRowsTellTheirKindLockAndSpace) {
    struct Case {
        const char* name;
        uint8_t drive_type;
        bool locked;
        uint64_t total;
        uint64_t free;
        std::wstring type;
        float used;
        std::wstring capacity;
    };
    // The used part is 1 - free / total, so 75 of 100 GB free gives 0.25. Free space is capped at
    // the total: uncapped, 20 of 10 GB would give -1, the very value that marks a row without
    // capacity. A total of 0 gets that mark and an empty text, which also avoids dividing by zero.
    const Case cases[] = {
        {"no free bytes of 100 GB is full", DRIVE_FIXED, false, 100 * kGigabyte, 0, L"Local Disk", 1.0f,
         L"0 B free of 100.0 GB"},
        {"a quarter used", DRIVE_REMOVABLE, false, 100 * kGigabyte, 75 * kGigabyte, L"Removable drive", 0.25f,
         L"75.0 GB free of 100.0 GB"},
        {"more free than total counts as empty", DRIVE_REMOTE, false, 10 * kGigabyte, 20 * kGigabyte, L"Network drive",
         0.0f, L"10.0 GB free of 10.0 GB"},
        {"no total has no capacity", DRIVE_CDROM, false, 0, 0, L"CD drive", -1.0f, L""},
        {"a RAM disk", DRIVE_RAMDISK, false, 0, 0, L"RAM disk", -1.0f, L""},
        {"any other kind is a drive", DRIVE_NO_ROOT_DIR, false, 0, 0, L"Drive", -1.0f, L""},
        {"a locked drive says so", DRIVE_FIXED, true, 0, 0, L"Local Disk \u00B7 Locked by BitLocker", -1.0f, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::DirEntry drive = Folder(L"C:");
        drive.path = L"\\\\?\\C:\\";
        drive.drive_type = c.drive_type;
        drive.drive_locked = c.locked;
        drive.drive_total_bytes = c.total;
        drive.drive_free_bytes = c.free;
        const RowPresentation row = PresentOne(drive, nullptr, L"This PC");
        EXPECT_EQ(row.type_text, c.type);
        EXPECT_FLOAT_EQ(row.used_fraction, c.used);
        EXPECT_EQ(row.capacity_text, c.capacity);
        EXPECT_EQ(row.path, L"\\\\?\\C:\\");
    }
}

TEST_F(RowPresentationTest, TheFreeSpaceFormatIsFilledIntoABoundedBuffer) {
    // The drive row's text is the string table's format filled into 128 characters with the
    // terminator: values of any length are cut, never written past the buffer.
    const std::wstring format = LocalizedString(2446);
    const std::wstring huge(300, L'9');
    // The 300 digits exceed the limit whatever the format says, so 127 characters remain beside
    // the terminator. A limit of 0 means no cut and gives the full text to compare with.
    const std::wstring text = FillText(format, {huge, L"1.0 GB"}, 128);
    EXPECT_EQ(text.size(), 127u);
    EXPECT_EQ(text, FillText(format, {huge, L"1.0 GB"}, 0).substr(0, 127));

    fs::DirEntry drive = Folder(L"D:");
    drive.path = L"\\\\?\\D:\\";
    drive.drive_type = DRIVE_FIXED;
    drive.drive_total_bytes = 100 * kGigabyte;
    drive.drive_free_bytes = 25 * kGigabyte;
    EXPECT_EQ(PresentOne(drive, nullptr, L"This PC").capacity_text,
              FillText(format, {FormatByteSize(25 * kGigabyte, false, kByteSizeSpaced),
                                FormatByteSize(100 * kGigabyte, false, kByteSizeSpaced)},
                       128));
}

TEST_F(RowPresentationTest, PathsJoinTheFolderUnlessTheRowCarriesOne) {
    struct Case {
        const char* name;
        std::wstring folder;
        std::wstring entry_path;
        std::wstring expected;
    };
    // The entry's own path wins in a real folder and in a program location alike. A quorl: address
    // is no directory to join a name to, so without an own path the result there is empty.
    const Case cases[] = {
        {"joined with a backslash", L"C:\\data", L"", L"C:\\data\\a.txt"},
        {"no second backslash", L"C:\\", L"", L"C:\\a.txt"},
        {"the row's own path", L"C:\\data", L"D:\\else\\a.txt", L"D:\\else\\a.txt"},
        {"none in a program location", L"quorl:search:a", L"", L""},
        {"the own path also there", L"quorl:search:a", L"D:\\x\\a.txt", L"D:\\x\\a.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::DirEntry entry = File(L"a.txt");
        entry.path = c.entry_path;
        EXPECT_EQ(PresentOne(entry, nullptr, c.folder).path, c.expected);
    }
}

TEST_F(RowPresentationTest, TheCatalogGivesStarsAndTheKindOfGoneItems) {
    app::PlacesCatalog catalog;
    app::StarredItem tax;
    // The path is written in lower case here while the entry looked up is STARRED.TXT, so a match
    // shows that letter case does not count.
    tax.path = app::CatalogPath(L"C:\\data\\starred.txt");
    tax.kind = 1;
    tax.badge_text = L"Tax";
    // Packed with red in the high byte: 0x33, 0x66 and 0x99 become 0.2, 0.4 and 0.6. The value
    // carries no alpha, and the row's alpha is 1.
    tax.badge_colour = 0x336699;
    catalog.starred_items.push_back(tax);
    app::StarredItem folder;
    folder.path = app::CatalogPath(L"C:\\gone\\old folder");
    // Kind 2 means a folder and 1 a file, as the gone rows below show; it replaces the directory
    // flag those entries lack.
    folder.kind = 2;
    catalog.starred_items.push_back(folder);
    catalog.recent_items.push_back({app::CatalogPath(L"C:\\gone\\recent.txt"), 1, 1});
    catalog.recent_items.push_back({app::CatalogPath(L"C:\\gone\\recent folder"), 2, 1});

    const RowPresentation starred = PresentOne(File(L"STARRED.TXT"), &catalog);
    EXPECT_TRUE(starred.starred) << "found in another spelling";
    EXPECT_EQ(starred.star_label, L"Tax");
    EXPECT_FLOAT_EQ(starred.star_colour[0], 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(starred.star_colour[1], 0x66 / 255.0f);
    EXPECT_FLOAT_EQ(starred.star_colour[2], 0x99 / 255.0f);
    EXPECT_FLOAT_EQ(starred.star_colour[3], 1.0f);
    EXPECT_EQ(starred.type_text, L"Text document");
    EXPECT_FALSE(PresentOne(File(L"other.txt"), &catalog).starred);
    EXPECT_FALSE(PresentOne(File(L"starred.txt")).starred) << "no catalog, no star";

    struct Gone {
        const char* name;
        std::wstring path;
        bool is_folder;
    };
    const Gone gone[] = {
        {"a starred folder keeps the folder look", L"C:\\gone\\old folder", true},
        {"a recent file", L"C:\\gone\\recent.txt", false},
        {"a recent folder", L"C:\\gone\\recent folder", true},
        {"unknown to the catalog keeps the entry's flag", L"C:\\gone\\unknown", false},
    };
    for (const Gone& g : gone) {
        SCOPED_TRACE(g.name);
        // Only the name and the path are set. With a catalog at hand such a row counts as gone,
        // and its folder look comes from the starred or recent item with that path. If neither
        // list has it, the entry's own flag stays.
        fs::DirEntry entry;
        entry.name = g.path.substr(g.path.rfind(L'\\') + 1);
        entry.path = g.path;
        const RowPresentation row = PresentOne(entry, &catalog, L"quorl:starred");
        EXPECT_EQ(row.type_text, L"Unavailable");
        EXPECT_EQ(row.is_folder, g.is_folder);
    }
    fs::DirEntry without_attributes = File(L"plain.txt");
    without_attributes.attributes = 0;
    EXPECT_EQ(PresentOne(without_attributes).type_text, L"Text document") << "without a catalog the name decides";
}

TEST_F(RowPresentationTest, FlagsAndDetailTextsAreCopied) {
    fs::DirEntry entry = File(L"cloud.txt");
    entry.recall_on_access = true;
    // This flag reaches the row under another name, entry_flag.
    entry.missing = true;
    entry.attributes |= FILE_ATTRIBUTE_HIDDEN;
    PaneView view = FolderView(ListingOf({entry, File(L"second.txt")}));
    // One text for two rows: the texts are matched by row number, and a row past their end gets an
    // empty one, so the snapshot may be shorter than the listing.
    view.aux_snapshot = std::make_shared<const std::vector<std::wstring>>(std::vector<std::wstring>{L"L12: hit"});
    const RowPresentation& first = view.RowPresentation(0);
    EXPECT_TRUE(first.recall_on_access);
    EXPECT_TRUE(first.entry_flag);
    EXPECT_EQ(first.attributes, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(first.detail_text, L"L12: hit");
    EXPECT_EQ(view.RowPresentation(1).detail_text, L"") << "past the detail texts";
}

TEST_F(RowPresentationTest, RowsThatDoNotExistGiveTheEmptyPresentation) {
    PaneView generated;
    generated.item_rows.resize(2);
    generated.item_rows[1].name = L"Work";
    // Addresses are compared, not contents. A prebuilt row is handed out in place, so the
    // reference is good only while item_rows is left unchanged.
    EXPECT_EQ(&generated.RowPresentation(1), &generated.item_rows[1]) << "a prebuilt row is itself";
    const RowPresentation& past = generated.RowPresentation(2);
    const RowPresentation& negative = generated.RowPresentation(-1);
    EXPECT_EQ(&past, &negative) << "one shared empty presentation";
    EXPECT_EQ(past.name, L"");
    // This is the mark for no capacity; 0 would describe a drive with nothing used.
    EXPECT_EQ(past.used_fraction, -1.0f);
    EXPECT_FALSE(generated.row_texts) << "a prebuilt list needs no cache";

    PaneView folder = FolderView(NumberedListing(3));
    EXPECT_EQ(&folder.RowPresentation(3), &past);
    EXPECT_EQ(&folder.RowPresentation(-5), &past);
    ASSERT_TRUE(folder.row_texts);
    EXPECT_EQ(folder.row_texts->Size(), 0u) << "nothing kept for rows that do not exist";
}

TEST_F(RowPresentationTest, ContentRowsAreKeptOnlyOnceLoadedAndPerView) {
    auto store = std::make_shared<index::ContentResultStore>();
    // Announces 300 rows without loading a page, so row 5 exists but has no content yet.
    store->ReplaceView(300);
    PaneView view;
    view.address = L"quorl:search:budget content:tax";
    view.content_results = store;
    const RowPresentation& waiting = view.RowPresentation(5);
    EXPECT_EQ(waiting.name, L"");
    // A blank record kept here would be found again after the page arrives and hide the loaded
    // row.
    EXPECT_EQ(view.row_texts->Size(), 0u) << "not kept, so the next frame asks again";

    std::vector<index::ContentResultStore::Row> page(10);
    for (size_t i = 0; i < page.size(); ++i) {
        page[i].entry = File(L"hit" + std::to_wstring(i) + L".txt");
        page[i].entry.path = L"D:\\docs\\hit" + std::to_wstring(i) + L".txt";
        page[i].text = L"L" + std::to_wstring(i + 1) + L": tax";
    }
    store->StorePage(0, page);
    const RowPresentation& loaded = view.RowPresentation(5);
    EXPECT_EQ(loaded.name, L"hit5.txt");
    EXPECT_EQ(loaded.path, L"D:\\docs\\hit5.txt");
    EXPECT_EQ(loaded.detail_text, L"L6: tax");
    EXPECT_EQ(&view.RowPresentation(5), &loaded) << "kept";

    // A new sort or filter puts other rows at the positions: they are made again, while the
    // record read earlier in the frame stays readable until the frame ends.
    store->ReplaceView(300);
    // After the reversal position 5 holds item 9 - 5 = 4, which is hit4. The count is 300 as
    // before, so the cache cannot rely on the count to notice the new view.
    std::reverse(page.begin(), page.end());
    store->StorePage(0, page);
    const RowPresentation& resorted = view.RowPresentation(5);
    EXPECT_EQ(resorted.name, L"hit4.txt");
    EXPECT_EQ(loaded.name, L"hit5.txt");
    EXPECT_EQ(view.row_texts->Size(), 1u);
}

TEST_F(RowPresentationTest, TheCacheIsMadeOnFirstUseAndFollowsTheListing) {
    PaneView view = FolderView(NumberedListing(4));
    ASSERT_FALSE(view.row_texts);
    const RowPresentation& first = view.RowPresentation(1);
    ASSERT_TRUE(view.row_texts);
    EXPECT_EQ(view.row_texts->Listing(), view.listing);
    // Copied after the first lookup, when the cache pointer is already set, so both views reach
    // the same records at the same addresses.
    const PaneView copy = view;
    EXPECT_EQ(&copy.RowPresentation(1), &first) << "copies share one cache";

    view.listing = NumberedListing(2);
    // The row number is the same as before, so a cache that went by the number alone would hand
    // back the old listing's record.
    const RowPresentation& relisted = view.RowPresentation(1);
    EXPECT_NE(&relisted, &first);
    EXPECT_EQ(view.row_texts->Listing(), view.listing);
    EXPECT_EQ(view.row_texts->Size(), 1u) << "started empty for the new listing";
    EXPECT_EQ(first.name, L"file1.txt") << "the old record lasts until the frame ends";
    // From here on the reference in first must not be read, since the old listing's records last
    // only until the frame ends.
    view.row_texts->EndFrame(1);
    EXPECT_EQ(view.row_texts->Size(), 1u);
}

TEST_F(RowPresentationTest, The257thRowEvictsTheFirstAtTheNextFrameBoundary) {
    PaneView view = FolderView(NumberedListing(600));
    view.RowPresentation(0);
    RowPresentationCache& cache = *view.row_texts;
    cache.EndFrame(10);
    EXPECT_EQ(cache.Capacity(), RowPresentationCache::kMinimumRows) << "a small viewport keeps the least";

    // One frame: 257 distinct rows, the first looked up again just before the last is made.
    const RowPresentation& first = view.RowPresentation(0);
    // These pointers are held while more rows are added, so the cache must not move a record as it
    // grows. Element i belongs to row i + 1.
    std::vector<const RowPresentation*> held;
    for (int64_t row = 1; row < 256; ++row) held.push_back(&view.RowPresentation(row));
    // A second lookup returns the same record without renewing its place: eviction follows the
    // order in which records were made, not their last use.
    EXPECT_EQ(&view.RowPresentation(0), &first);
    held.push_back(&view.RowPresentation(256));
    EXPECT_EQ(cache.Size(), 257u) << "nothing leaves during the frame";
    EXPECT_EQ(first.name, L"file0.txt");
    EXPECT_NE(cache.Find(0), nullptr);
    for (size_t i = 0; i < held.size(); ++i) EXPECT_EQ(held[i]->name, L"file" + std::to_wstring(i + 1) + L".txt");

    // 257 records stand against a capacity of 256, so exactly one goes. It is row 0, and first
    // must not be read after this.
    cache.EndFrame(10);
    EXPECT_EQ(cache.Size(), 256u);
    EXPECT_EQ(cache.Find(0), nullptr) << "the oldest goes, although it was looked up last";
    EXPECT_NE(cache.Find(1), nullptr);
    EXPECT_NE(cache.Find(256), nullptr);
}

TEST_F(RowPresentationTest, TheCapacityFollowsTheViewport) {
    struct Case {
        size_t visible;
        size_t capacity;
    };
    RowPresentationCache cache(NumberedListing(1));
    // The capacity is 2 x visible + 128, but at least 256: 64 rows give exactly 256, 65 give 258
    // and 2000 give 4128.
    for (const Case& c : {Case{0, 256}, Case{64, 256}, Case{65, 258}, Case{2000, 4128}}) {
        cache.EndFrame(c.visible);
        EXPECT_EQ(cache.Capacity(), c.capacity) << c.visible;
    }

    // A 4K small-icons view: a frame's 2,000 rows all stay for the next frame, and a smaller
    // viewport later keeps the newest rows.
    PaneView view = FolderView(NumberedListing(5000));
    for (int64_t row = 0; row < 2000; ++row) view.RowPresentation(row);
    view.row_texts->EndFrame(2000);
    EXPECT_EQ(view.row_texts->Size(), 2000u);
    // This brings the total to 4500 records against a capacity of 4128, so the oldest 372 go, rows
    // 0 to 371. The later capacity of 256 leaves rows 4244 to 4499.
    for (int64_t row = 2000; row < 4500; ++row) view.RowPresentation(row);
    view.row_texts->EndFrame(2000);
    EXPECT_EQ(view.row_texts->Size(), 4128u);
    EXPECT_EQ(view.row_texts->Find(371), nullptr);
    EXPECT_NE(view.row_texts->Find(372), nullptr);
    view.row_texts->EndFrame(5);
    EXPECT_EQ(view.row_texts->Size(), 256u);
    EXPECT_NE(view.row_texts->Find(4244), nullptr);
    EXPECT_EQ(view.row_texts->Find(4243), nullptr);
}

// The window's frame boundary sizes each shown pane's cache by what the pane's viewport holds.
TEST_F(RendererGeometryTest, TheFrameBoundarySizesEachPanesCacheByItsViewport) {
    WindowViewModel vm;
    // The panes differ only in height, 628 px against 99860 px, and both start with the same 300
    // records. A difference in what is kept therefore comes from the viewport.
    for (const float bottom : {768.0f, 100000.0f}) {
        PaneSlot slot;
        slot.rect = D2D1_RECT_F{228, 140, 1276, bottom};
        slot.view = FolderView(NumberedListing(3000));
        for (int64_t row = 0; row < 300; ++row) slot.view.RowPresentation(row);
        vm.panes.push_back(std::move(slot));
    }
    // This slot's view has never looked up a row and has no cache; ending the frame must pass over
    // it without making one.
    PaneSlot without_rows;
    vm.panes.push_back(without_rows);
    EndRowPresentationFrame(vm, [&](const PaneView& view, const D2D1_RECT_F& pane) {
        return renderer_.PaneVisibleRange(view, pane);
    });

    const auto [first, last] = renderer_.PaneVisibleRange(vm.panes[0].view, vm.panes[0].rect);
    ASSERT_GE(first, 0);
    // A difference below 64 means at most 64 visible rows, so the capacity stays at 256. Of 300
    // records the oldest 44 go, rows 0 to 43.
    EXPECT_LT(last - first, 64) << "a small viewport";
    EXPECT_EQ(vm.panes[0].view.row_texts->Capacity(), 256u);
    EXPECT_EQ(vm.panes[0].view.row_texts->Size(), 256u);
    EXPECT_EQ(vm.panes[0].view.row_texts->Find(43), nullptr);

    const auto [tall_first, tall_last] = renderer_.PaneVisibleRange(vm.panes[1].view, vm.panes[1].rect);
    // The range includes both ends, hence the + 1; without it the expected capacity would be 2 too
    // low.
    const size_t tall_visible = static_cast<size_t>(tall_last - tall_first + 1);
    EXPECT_GT(tall_visible, 2000u);
    EXPECT_EQ(vm.panes[1].view.row_texts->Capacity(), 2 * tall_visible + 128);
    EXPECT_EQ(vm.panes[1].view.row_texts->Size(), 300u) << "everything is kept for a tall viewport";
    EXPECT_FALSE(vm.panes[2].view.row_texts);
}

TEST(RowIndexHashTest, IsFnv1aOverTheEightLittleEndianBytes) {
    // Reference values of 64-bit FNV-1a over eight bytes, computed apart from this code.
    struct Case {
        uint64_t index;
        uint64_t hash;
    };
    const RowIndexHash hash;
    // The indices 1 and 256 set the first and the second byte, and the last value has eight
    // different bytes, so a wrong byte order or a skipped byte changes a hash.
    for (const Case& c : {Case{0, 0xa8c7f832281a39c5ull}, Case{1, 0x89cd31291d2aefa4ull},
                          Case{256, 0xe3757ca7d64666eaull}, Case{0x0102030405060708ull, 0x0c6d4496e17859d5ull}}) {
        EXPECT_EQ(static_cast<uint64_t>(hash(c.index)), c.hash) << c.index;
    }
}

TEST_F(RowPresentationTest, FileTypeLabelsNameTheKindOfTheExtension) {
    struct Case {
        std::wstring name;
        bool folder;
        std::wstring label;
    };
    // The last extension decides: archive.tar.7z is an archive, while archive.tar.gz and
    // music.mp3.part go by gz and part and fall back to File. A dot that opens the name starts no
    // extension, so .txt is a plain File too. The folder flag overrules the name, as music.mp3
    // shows.
    const Case cases[] = {
        {L"music.mp3", true, L"Folder"},          {L"notes.txt", false, L"Text document"},
        {L"README.MD", false, L"Text document"},  {L"setup.log", false, L"Text document"},
        {L"photo.JPG", false, L"Image"},          {L"scan.jpeg", false, L"Image"},
        {L"anim.gif", false, L"Image"},           {L"pic.webp", false, L"Image"},
        {L"clip.mkv", false, L"Video"},           {L"film.Mov", false, L"Video"},
        {L"song.flac", false, L"Audio"},          {L"voice.wav", false, L"Audio"},
        {L"archive.tar.7z", false, L"Archive"},   {L"backup.rar", false, L"Archive"},
        {L"setup.exe", false, L"Application"},    {L"package.msi", false, L"Application"},
        {L"plan.dwg", false, L"AutoCAD File"},    {L"report.docx", false, L"File"},
        {L"archive.tar.gz", false, L"File"},      {L"music.mp3.part", false, L"File"},
        {L"README", false, L"File"},              {L".gitignore", false, L"File"},
        {L".txt", false, L"File"},                {L"trailing.", false, L"File"},
        {L"", false, L"File"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileTypeLabel(c.name, c.folder), c.label) << std::string(c.name.begin(), c.name.end());
    }
    // The same names must give translated labels right after the switch, so a label may not be
    // remembered across a change of language. SetUp puts en-US back for the next test.
    InitUiLanguage(GetModuleHandleW(nullptr), L"zh-CN");
    EXPECT_EQ(FileTypeLabel(L"a.txt", false), L"\u6587\u672C\u6587\u6863");
    EXPECT_EQ(FileTypeLabel(L"a.zip", false), L"\u538B\u7F29\u6587\u4EF6");
    EXPECT_EQ(FileTypeLabel(L"plan.dwg", false), L"AutoCAD \u6587\u4EF6");
    EXPECT_EQ(FileTypeLabel(L"a", true), L"\u6587\u4EF6\u5939");
}

TEST(RowPresentationStrings, ExistInEveryLanguage) {
    const LANGID languages[] = {kLangIdEnUs, kLangIdZhCn, kLangIdZhTw};
    const HMODULE module = GetModuleHandleW(nullptr);
    for (const int32_t id :
         {1080, 1081, 1082, 1083, 1084, 1085, 1086, 1087, 1088, 1054, 1134, 1279, 2379, 2380, 2381, 2446, 2579}) {
        // The language is passed explicitly, so the result does not depend on the UI language that
        // another test has set.
        const std::wstring english = LoadResourceStringFrom(module, id, kLangIdEnUs);
        EXPECT_FALSE(english.empty()) << id;
        for (const LANGID language : languages) {
            const std::wstring text = LoadResourceStringFrom(module, id, language);
            EXPECT_FALSE(text.empty()) << "id " << id << " table " << language;
            if (language != kLangIdEnUs) {
                // A text equal to the English one counts as untranslated, so a string that is
                // rightly the same in two languages cannot be added to this list.
                EXPECT_NE(text, english) << "id " << id << " untranslated";
            }
        }
    }
}

}  // namespace
}  // namespace quorl::ui
