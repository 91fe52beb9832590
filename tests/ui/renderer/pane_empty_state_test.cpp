// The empty states of a pane: what each kind of location says (texts, suggestions and the indices the
// hit test gives them), and what is drawn into a real window: the centred title, the picture or its
// stand-in, the suggestion and New folder buttons with their hover, and the icon tiles. The pictures
// are SVG documents that need ID2D1DeviceContext5; where that is missing (Wine) the stand-ins run,
// and the tests that need a missing one make it missing everywhere through the renderer's query.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/panes/window_ops/row_presentation.h"
#include "tests/support/wine.h"
#include "tests/ui/chrome_canvas.h"
#include "ui/view_model/empty_state_layout.h"
#include "ui/view_model/hit_result.h"
#include "ui/renderer/main_renderer.h"
#include "ui/view_model/pane_bands.h"
#include "ui/view_model/pane_view.h"
#include "ui/renderer/pane_empty_state.h"
#include "ui/graphics/theme.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

// The canvas is 640 by 520 pixels and the body leaves a margin of 20 on each side, so the body's
// centre is (320, 260). The tests draw at DPI scale 1, so one DIP is one pixel and layout
// rectangles can be used directly as pixel rectangles.
constexpr int kPaneEmptyStateWidth = 640;
constexpr int kPaneEmptyStateHeight = 520;
constexpr D2D1_RECT_F kBody{20, 20, 620, 500};

// Takes 0xRRGGBB and divides each byte by 255, with alpha fixed at 1: 0x0078D4 becomes about (0,
// 0.47, 0.83, 1). With no transparency in the theme's slots, a filled area can be compared with
// the constant it came from.
D2D1_COLOR_F Opaque(uint32_t rgb) {
    return D2D1_COLOR_F{((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, 1.0f};
}

// The largest difference in a single channel, not a sum. 0xD0E0FF against 0xC0FFC0 differs by 16,
// 31 and 63, so the result is 63. The top byte takes no part. The casts to int come before the
// subtraction because an unsigned difference would wrap instead of going negative.
int Distance(uint32_t p, uint32_t rgb) {
    int d = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        d = std::max(d, std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((rgb >> shift) & 0xFF)));
    }
    return d;
}

// The extents start inverted so that the first counted pixel sets all four. With a count of 0 they
// stay that way: CentreX() is then 524288 and the width -1048576, so a centre or width check on an
// empty box fails instead of passing by chance.
struct PaneEmptyStateInkBox {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    int count = 0;
    // The right edge is the last inked pixel itself, hence the + 1: ink in columns 319 and 320 has
    // its centre at 320. Widths in the tests add 1 for the same reason.
    float CentreX() const { return (left + right + 1) / 2.0f; }
};

// The pixels of the rectangle farther than `margin` from `ground`, with their bounding box.
PaneEmptyStateInkBox InkIn(const test::Pixels& p, const D2D1_RECT_F& r, uint32_t ground, int margin = 40) {
    PaneEmptyStateInkBox box;
    // Fractional edges are cut down to whole pixels and the right and bottom edges are exclusive,
    // so kBody covers columns 20 to 619. The rectangle must lie within the canvas, as nothing is
    // clipped here.
    for (int y = static_cast<int>(r.top); y < static_cast<int>(r.bottom); ++y) {
        for (int x = static_cast<int>(r.left); x < static_cast<int>(r.right); ++x) {
            // A pixel exactly `margin` away still counts as ground. A larger margin ignores faint
            // antialiased edges; the checks that nothing was drawn use 2 or 4 instead, to notice
            // even those.
            if (Distance(test::Rgb(p.At(x, y)), ground) <= margin) continue;
            ++box.count;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x);
            box.bottom = std::max(box.bottom, y);
        }
    }
    return box;
}

// The smallest distance to `rgb` of any pixel in the rectangle.
int BestMatch(const test::Pixels& p, const D2D1_RECT_F& r, uint32_t rgb) {
    // 255 is the greatest distance possible, so a rectangle without pixels gives 255. That fails
    // an upper bound such as EXPECT_LE, but it passes EXPECT_GT; a check that a colour is absent
    // therefore needs another one showing that something was drawn.
    int best = 255;
    for (int y = static_cast<int>(r.top); y < static_cast<int>(r.bottom); ++y) {
        for (int x = static_cast<int>(r.left); x < static_cast<int>(r.right); ++x) {
            best = std::min(best, Distance(test::Rgb(p.At(x, y)), rgb));
        }
    }
    return best;
}

// A button's inside without its outline and rounded corners (6 DIP), where only its label and glyphs
// differ from its fill.
D2D1_RECT_F Inside(const D2D1_RECT_F& button) {
    // Seven rows go at the top and bottom, one more than the corner radius. Between those rows the
    // outline is a straight line at each side, so two columns are enough there.
    return D2D1_RECT_F{button.left + 2, button.top + 7, button.right - 2, button.bottom - 7};
}

// Every slot the empty states use has a colour of its own, so that a pixel tells which slot drew it.
constexpr uint32_t kBackground = 0xF3F5F1;
// Black text blended over a light fill passes through greys close to kSecondary, so finding that
// grey does not prove the secondary slot was used. The reverse is certain: 0x808080 over these
// light fills stays at least 128 away from black. Tests for secondary text therefore also check
// that kText is absent.
constexpr uint32_t kText = 0x000000;
constexpr uint32_t kSecondary = 0x808080;
constexpr uint32_t kHoverFill = 0xD0E0FF;
constexpr uint32_t kSubtleFill = 0xFFF0C0;
constexpr uint32_t kSubtleHover = 0xC0FFC0;
constexpr uint32_t kBorder = 0xE00000;
constexpr uint32_t kDivider = 0xFF8000;
constexpr uint32_t kTextOnAccent = 0xFFFFFF;

// Starts from the real light theme so that the slots not named here keep usable values, then
// replaces those the tests look for. The secondary and tertiary text slots share one grey, so a
// match with kSecondary does not tell these two apart.
Theme StateTheme() {
    Theme theme = BuildTheme(false, Opaque(0x0078D4));
    theme.background = Opaque(kBackground);
    theme.text = Opaque(kText);
    theme.textSecondary = Opaque(kSecondary);
    theme.textTertiary = Opaque(kSecondary);
    theme.hoverFill = Opaque(kHoverFill);
    theme.controlFill = Opaque(kSubtleFill);
    theme.controlFillHover = Opaque(kSubtleHover);
    theme.border = Opaque(kBorder);
    theme.divider = Opaque(kDivider);
    theme.textOnAccent = Opaque(kTextOnAccent);
    return theme;
}

// The kinds of location, as the view model marks them.
PaneView RealFolder(bool listed) {
    PaneView view;
    view.title = L"Empty";
    view.address = L"C:\\Empty";
    view.is_real_folder = true;
    view.has_location = true;
    view.offers_new_folder = true;
    // A listing that is present but empty means the folder was read and holds nothing. A null
    // listing means it has not been read yet, and only then can a notice title suppress the empty
    // state.
    if (listed) view.listing = std::make_shared<const std::vector<fs::DirEntry>>();
    return view;
}

// With has_location alone a view gets the general "No content" panel. The helpers below start from
// it and add the flags of their own kind.
PaneView Virtual() {
    PaneView view;
    view.has_location = true;
    return view;
}

// The group flag goes with a flag for the exact kind. Set without is_starred or is_recent, the
// group flag selects the recent changes note, which is how the tests build that view.
PaneView Starred() {
    PaneView view = Virtual();
    view.is_starred_recent_or_changes = true;
    view.is_starred = true;
    return view;
}

// The filter goes into aux_value: 0 gives "No recent items", while 1 gives "No items in this
// filter" with the same picture.
PaneView Recent(int32_t filter) {
    PaneView view = Virtual();
    view.is_starred_recent_or_changes = true;
    view.is_recent = true;
    view.aux_value = filter;
    return view;
}

// The facets are parsed from the same query that is stored, so the two agree. Which suggestions
// appear depends on what the query contains, so a test should change the query through this helper
// and not the field alone.
PaneView Search(const std::wstring& query) {
    PaneView view = Virtual();
    view.is_search = true;
    view.is_search_like = true;
    view.search_query = query;
    view.search_facets = SearchFacetsOf(query);
    return view;
}

int32_t Code(ElementId id) { return static_cast<int32_t>(id); }

// ---- What each location says ----------------------------------------------------------------------

TEST(PaneEmptyStateContentTest, EachLocationHasItsTextsAndSuggestions) {
    // The expected texts below are English literals, so the language has to be fixed before the
    // first LocalizedString call, or the result would depend on the machine's language.
    InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
    // The meaning of an action's index depends on its element: a fixed action number for a filter
    // suggestion, the position in the row for a search suggestion, and the pane's index for the
    // New folder button.
    const int32_t filterAction = Code(ElementId::EmptyStateAction);
    const int32_t searchAction = Code(ElementId::SearchSuggestion);
    const int32_t newFolder = Code(ElementId::EmptyStateButton);
    struct Action {
        const wchar_t* label;
        int32_t element;
        int32_t index;
    };
    // An empty string means that the state has no such text. Picture panels for virtual locations
    // also carry a tile glyph and title, used when the picture cannot be drawn; those for folders
    // leave them empty, because their replacement is the shell's folder icon.
    struct Case {
        const char* name;
        PaneView view;
        EmptyStateLook look;
        const wchar_t* title;
        const wchar_t* subtitle;
        EmptyStatePicture picture;
        const wchar_t* tileGlyph;
        const wchar_t* tileTitle;
        const wchar_t* tileSubtitle;
        std::vector<Action> actions;
    };
    // The group flag without is_starred or is_recent: this combination is the recent changes view.
    PaneView changes = Virtual();
    changes.is_starred_recent_or_changes = true;
    PaneView filteredFolder = RealFolder(true);
    filteredFolder.filter_text = L"zzz";
    PaneView filteredStarred = Starred();
    filteredStarred.filter_text = L"zzz";
    // Has both a search query and a filter. It must offer only "Clear filter", so the filter has
    // to be looked at before the search.
    PaneView filteredSearch = Search(L"report");
    filteredSearch.filter_text = L"zzz";
    // Search-like but not a search: is_search stays false, so the view must get the Recycle Bin
    // tile and no search suggestions.
    PaneView recycle = Virtual();
    recycle.is_recycle_bin = true;
    recycle.is_search_like = true;
    // Not listed, but with a notice. The same folder without the notice still shows the usual
    // empty folder panel, so the notice title alone makes the difference.
    PaneView waiting = RealFolder(false);
    waiting.notice_title = L"Drive is locked";
    PaneView readOnly = RealFolder(true);
    readOnly.offers_new_folder = false;

    // Search suggestions are numbered without gaps: "report" alone has "Search file contents" at
    // 0, but with a type and a path in the query the same suggestion moves to 1, between "Clear
    // filters" and "Search entire index". With nothing to suggest, the title loses its "Try:" and
    // becomes "No matches".
    const Case cases[] = {
        {"recent changes", changes, EmptyStateLook::kChangesNote, L"No matches", L"", EmptyStatePicture::kNone, L"",
         L"", L"", {}},
        {"a filter in a folder", filteredFolder, EmptyStateLook::kSuggestions, L"No matches in this folder. Try:", L"",
         EmptyStatePicture::kNoSelection, L"", L"", L"",
         {{L"Search subfolders", filterAction, 0}, {L"Clear filter", filterAction, 1}}},
        // Alone, "Clear filter" keeps its action 1.
        {"a filter in a virtual location", filteredStarred, EmptyStateLook::kSuggestions, L"No matches", L"",
         EmptyStatePicture::kNoSelection, L"", L"", L"", {{L"Clear filter", filterAction, 1}}},
        {"a filter wins over a search", filteredSearch, EmptyStateLook::kSuggestions, L"No matches", L"",
         EmptyStatePicture::kNoSelection, L"", L"", L"", {{L"Clear filter", filterAction, 1}}},
        {"a search of name words", Search(L"report"), EmptyStateLook::kSuggestions, L"No results. Try:", L"",
         EmptyStatePicture::kNoSelection, L"", L"", L"", {{L"Search file contents", searchAction, 0}}},
        {"a search of every kind", Search(L"report type:image path:C:\\Work"), EmptyStateLook::kSuggestions,
         L"No results. Try:", L"", EmptyStatePicture::kNoSelection, L"", L"", L"",
         {{L"Clear filters", searchAction, 0}, {L"Search file contents", searchAction, 1},
          {L"Search entire index", searchAction, 2}}},
        {"a search with nothing to suggest", Search(L"report content:budget"), EmptyStateLook::kSuggestions,
         L"No matches", L"", EmptyStatePicture::kNoSelection, L"", L"", L"", {}},
        {"the Recycle Bin", recycle, EmptyStateLook::kIconTile, L"", L"", EmptyStatePicture::kNone, L"\xE75C",
         L"Recycle Bin is empty", L"Deleted files appear here so you can restore or permanently delete them.", {}},
        {"starred items", Starred(), EmptyStateLook::kPicturePanel, L"No starred items",
         L"Hover a file or folder and click the \x2606 at the end of the row", EmptyStatePicture::kStarredItems,
         L"\xE735", L"No starred items", L"", {}},
        {"recent items", Recent(0), EmptyStateLook::kPicturePanel, L"No recent items",
         L"No files or folders have been opened recently", EmptyStatePicture::kRecentItems, L"\xE823",
         L"No recent items", L"", {}},
        {"recent folders only", Recent(1), EmptyStateLook::kPicturePanel, L"No items in this filter",
         L"Try another item type", EmptyStatePicture::kRecentItems, L"\xE823", L"No recent items", L"", {}},
        {"another virtual location", Virtual(), EmptyStateLook::kPicturePanel, L"No content", L"",
         EmptyStatePicture::kNoSelection, L"\xE8A5", L"No content", L"", {}},
        {"an empty folder", RealFolder(true), EmptyStateLook::kPicturePanel, L"This folder is empty",
         L"There are no files or folders here", EmptyStatePicture::kEmptyFolder, L"", L"", L"",
         {{L"New folder", newFolder, 3}}},
        {"a folder that cannot take new items", readOnly, EmptyStateLook::kPicturePanel, L"This folder is empty",
         L"There are no files or folders here", EmptyStatePicture::kEmptyFolder, L"", L"", L"", {}},
        {"a folder not listed yet", RealFolder(false), EmptyStateLook::kPicturePanel, L"This folder is empty",
         L"There are no files or folders here", EmptyStatePicture::kEmptyFolder, L"", L"", L"",
         {{L"New folder", newFolder, 3}}},
        {"a folder not listed yet whose info area explains it", waiting, EmptyStateLook::kNothing, L"", L"",
         EmptyStatePicture::kNone, L"", L"", L"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Pane 3 is used because the suggestions in the table are numbered 0 to 2, so an index of
        // 3 can only have come from the pane.
        const PaneEmptyStateContent content = ChoosePaneEmptyState(c.view, 3);
        EXPECT_EQ(content.look, c.look);
        EXPECT_EQ(LocalizedString(content.title), c.title);
        EXPECT_EQ(LocalizedString(content.subtitle), c.subtitle);
        EXPECT_EQ(content.picture, c.picture);
        EXPECT_EQ(content.tileGlyph, c.tileGlyph);
        EXPECT_EQ(LocalizedString(content.tileTitle), c.tileTitle);
        EXPECT_EQ(LocalizedString(content.tileSubtitle), c.tileSubtitle);
        // Must be an ASSERT: the loop below reads as many actions as are expected, and a shorter
        // result would have it compare entries that were not filled in. A failure here ends the
        // test, so the remaining cases are not run.
        ASSERT_EQ(content.actionCount, static_cast<int32_t>(c.actions.size()));
        for (size_t i = 0; i < c.actions.size(); ++i) {
            EXPECT_EQ(LocalizedString(content.actions[i].label), c.actions[i].label) << i;
            EXPECT_EQ(content.actions[i].element, c.actions[i].element) << i;
            EXPECT_EQ(content.actions[i].index, c.actions[i].index) << i;
        }
    }
}

// The aspect is width divided by height: 256 / 180 = 1.4222 for the folder, starred and recent
// pictures and 4 / 3 for the general one. The drawing tests pass the same 1.4222223 to the layout,
// so a change here must be carried over to them.
TEST(PaneEmptyStateContentTest, PanelsKeepTheirPicturesProportions) {
    EXPECT_FLOAT_EQ(ChoosePaneEmptyState(RealFolder(true), 0).aspect, 1.4222223f);
    EXPECT_FLOAT_EQ(ChoosePaneEmptyState(Starred(), 0).aspect, 1.4222223f);
    EXPECT_FLOAT_EQ(ChoosePaneEmptyState(Recent(2), 0).aspect, 1.4222223f);
    EXPECT_FLOAT_EQ(ChoosePaneEmptyState(Virtual(), 0).aspect, 1.3333334f);
}

TEST(EmptyStateIllustrationTest, PicturesAreLighterOnALightBackground) {
    struct Case {
        const char* name;
        float red;
        float opacity;
    };
    const Case cases[] = {{"light", 0.95f, 0.68f}, {"just above half", 0.51f, 0.68f}, {"half", 0.5f, 1.0f},
                          {"dark", 0.12f, 1.0f}};
    for (const Case& c : cases) {
        Theme theme = StateTheme();
        // Only red varies, and green and blue are chosen so that an average of the channels would
        // give a wrong answer: (0.5 + 0.2 + 0.9) / 3 is 0.53, above half, yet the "half" case
        // expects full opacity. The limit itself belongs to the dark side.
        theme.background = D2D1_COLOR_F{c.red, 0.2f, 0.9f, 1.0f};
        EXPECT_FLOAT_EQ(EmptyStateIllustrationOpacity(theme), c.opacity) << c.name;
    }
    // The themes the program builds fall on the two sides of that limit: the light one (false)
    // gets the reduced opacity and the dark one (true) the full one.
    EXPECT_FLOAT_EQ(EmptyStateIllustrationOpacity(BuildTheme(false, Opaque(0x0078D4))), 0.68f);
    EXPECT_FLOAT_EQ(EmptyStateIllustrationOpacity(BuildTheme(true, Opaque(0x0078D4))), 1.0f);
}

// There are two rules. Folder, starred and recent pictures take the width, capped at 280 DIP times
// the scale, and ignore the height: 400 by 50 still gives 280 by 280 / 1.4222 = 196.875. The other
// two are fitted into both sides: at 4:3, a 400 by 150 rectangle is limited by its height to 150 *
// 4 / 3 = 200 wide. A side of one pixel, or an unknown slot, gives a size of zero.
TEST(EmptyStateIllustrationTest, EachPictureHasItsOwnSizeRule) {
    struct Case {
        const char* name;
        int slot;
        D2D1_RECT_F rect;
        float scale;
        D2D1_SIZE_F size;
    };
    const Case cases[] = {
        {"a folder up to 280 DIP", MainRenderer::kIllustrationEmptyFolder, {0, 0, 400, 50}, 1, {280, 196.875f}},
        {"a folder as wide as a narrow rectangle", MainRenderer::kIllustrationEmptyFolder, {10, 0, 110, 400}, 1,
         {100, 70.3125f}},
        {"280 DIP at scale 2", MainRenderer::kIllustrationStarredItems, {0, 0, 1000, 10}, 2, {560, 393.75f}},
        {"recent items alike", MainRenderer::kIllustrationRecentItems, {0, 0, 200, 200}, 1, {200, 140.625f}},
        {"no room for a folder", MainRenderer::kIllustrationEmptyFolder, {0, 0, 1, 400}, 1, {0, 0}},
        {"nothing selected, limited by the height", MainRenderer::kIllustrationNoSelection, {0, 0, 400, 150}, 1,
         {200, 150}},
        {"nothing selected, limited by the width", MainRenderer::kIllustrationNoSelection, {0, 0, 120, 300}, 1,
         {120, 90}},
        {"nothing selected without height", MainRenderer::kIllustrationNoSelection, {0, 0, 400, 1}, 1, {0, 0}},
        {"excluded folders by the width", MainRenderer::kIllustrationExcludedFolders, {0, 0, 256, 400}, 1,
         {256, 180}},
        {"excluded folders by the height", MainRenderer::kIllustrationExcludedFolders, {0, 0, 512, 90}, 1,
         {128, 90}},
        {"excluded folders without width", MainRenderer::kIllustrationExcludedFolders, {0, 0, 1, 90}, 1, {0, 0}},
        {"a slot that does not exist", 7, {0, 0, 400, 400}, 1, {0, 0}},
    };
    for (const Case& c : cases) {
        const D2D1_SIZE_F size = IllustrationDrawSize(c.slot, c.rect, c.scale);
        EXPECT_NEAR(size.width, c.size.width, 0.01f) << c.name;
        EXPECT_NEAR(size.height, c.size.height, 0.01f) << c.name;
    }
}

// ---- Drawn into a window -----------------------------------------------------------------------------

int g_svgQueries = 0;
// Counts the call and then asks the real query, so whether pictures load still depends on the
// system. The count is a global because these free functions have no object to keep it in; SetUp
// resets it for each test.
HRESULT CountingQuery(ID2D1DeviceContext* context, ID2D1DeviceContext5** out) {
    ++g_svgQueries;
    return MainRenderer::QuerySvgContext(context, out);
}
// Answers as a device context without the interface would, and leaves `out` untouched. It counts
// too, so a test can tell a remembered failure from one that is asked for again.
HRESULT NoSvgContext(ID2D1DeviceContext*, ID2D1DeviceContext5**) {
    ++g_svgQueries;
    return E_NOINTERFACE;
}

// Each drawing test follows the same path: set the hover fields in vm_, build a view, Draw() it,
// compute the layout with the same body and scale, then look for ink in the layout's rectangles.
// The layout is computed apart from the drawing, so the two must agree for a test to pass.
class PaneEmptyStateDrawTest : public chrome_test::ChromeCanvasTest<kPaneEmptyStateWidth, kPaneEmptyStateHeight> {
protected:
    void SetUp() override {
        // The base class goes first, because the window whose handle is passed on below comes from
        // it.
        ChromeCanvasTest::SetUp();
        renderer_.SetDpiScale(1.0f);
        // The icon cache reports a finished icon by invalidating this window.
        // GenericFolderIconReady() watches the same window and would run into its deadline without
        // this.
        renderer_.SetNotifyWindow(window_->Hwnd());
        theme_ = StateTheme();
        g_svgQueries = 0;
    }
    void TearDown() override {
        // Cleared before the base class tears down, so that the renderer does not keep the handle
        // of this test's window.
        renderer_.SetNotifyWindow(nullptr);
        ChromeCanvasTest::TearDown();
    }

    // The generic folder icon comes from the shell icon cache's worker: a frame asks for it, and the
    // cache invalidates the renderer's window once it has it. False when it did not come in time.
    bool GenericFolderIconReady() {
        const HWND hwnd = window_->Hwnd();
        const ULONGLONG deadline = GetTickCount64() + 20000;
        for (;;) {
            // The update region is emptied before the icon is asked for. The other way round, an
            // icon that arrived between the two calls would have its invalidation wiped out, and
            // the loop would wait until the deadline for a signal already given.
            ValidateRect(hwnd, nullptr);
            if (services_.shellIcons.BitmapForNow(L"", L"", true, 72.0f)) return true;
            // FALSE leaves the background alone, and the call only looks at the update region
            // without validating it. The window may also be invalidated for another reason, so
            // leaving this loop just leads to asking the cache again.
            while (!GetUpdateRect(hwnd, nullptr, FALSE)) {
                const ULONGLONG now = GetTickCount64();
                // Checked before the subtraction below, which is unsigned and would turn a passed
                // deadline into a huge timeout.
                if (now >= deadline) return false;
                // With no handles this waits for a paint message or the timeout. The result is not
                // needed, because the loop looks at the update region and the clock again either
                // way.
                MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_PAINT);
            }
        }
    }

    // The page is filled with the theme's background first, which is why the tests can use
    // kBackground as the ground for ink outside buttons and tiles. Hover comes from vm_, so it has
    // to be set before the call.
    test::Pixels Draw(const PaneView& view, int paneIndex = 0) {
        return Paint(theme_, theme_.background, [&] {
            // Bound inside the paint callback and before the draw call, so that icons the frame
            // needs are made for the device context it draws with.
            services_.shellIcons.BindDevice(window_->Compositor().deviceContext.Get());
            renderer_.DrawPaneEmptyState(vm_, view, kBody, paneIndex, theme_);
        });
    }

    // The width of a text in one of the compositor's formats, as DirectWrite lays it out.
    float TextWidth(const std::wstring& text, IDWriteTextFormat* format) {
        Microsoft::WRL::ComPtr<IDWriteTextLayout> layout;
        // The layout is 10000 wide, so these short texts stay on one line. A failure returns 0,
        // which the width comparisons in the tests then report as a mismatch.
        if (!format || FAILED(window_->Compositor().dwriteFactory->CreateTextLayout(
                           text.c_str(), static_cast<UINT32>(text.size()), format, 10000, 100, &layout))) {
            return 0;
        }
        DWRITE_TEXT_METRICS metrics{};
        layout->GetMetrics(&metrics);
        return metrics.widthIncludingTrailingWhitespace;
    }

    WindowViewModel vm_;
    Theme theme_{};
};

constexpr float kCentreX = (kBody.left + kBody.right) / 2.0f;

TEST_F(PaneEmptyStateDrawTest, AnEmptyFolderShowsItsPictureATitleCentredUnderItAndTheNewFolderButton) {
    // This first frame is thrown away: it only makes the renderer ask for what it needs. The
    // second one is drawn once the folder icon is in the cache, so the check of the picture does
    // not depend on the worker's timing.
    Draw(RealFolder(true));
    ASSERT_TRUE(GenericFolderIconReady());
    const test::Pixels p = Draw(RealFolder(true));
    // The arguments must match what the drawing uses for this view: scale 1, a button, and the
    // aspect of the folder picture. With other values the rectangles would miss the ink.
    const EmptyStateLayout layout = LayoutEmptyStatePanel(kBody, 1.0f, true, 1.4222223f);
    ASSERT_TRUE(layout.subtitle_shown);
    ASSERT_TRUE(layout.button_shown);

    // The title, centred across the body, in slot 1; the ink is as wide as the text laid out.
    const PaneEmptyStateInkBox title = InkIn(p, layout.title, kBackground);
    ASSERT_GT(title.count, 60);
    EXPECT_NEAR(title.CentreX(), kCentreX, 2.0f);
    EXPECT_LE(BestMatch(p, layout.title, kText), 40);
    const float width = TextWidth(L"This folder is empty", window_->Compositor().titleFormat.Get());
    // The tolerance covers the blank space a font leaves beside the first and last letters, since
    // the layout measures advances and the box measures ink.
    EXPECT_NEAR(static_cast<float>(title.right - title.left + 1), width, 4.0f);

    // The subtitle, centred, in slot 2.
    const PaneEmptyStateInkBox subtitle = InkIn(p, layout.subtitle, kBackground, 20);
    ASSERT_GT(subtitle.count, 40);
    EXPECT_NEAR(subtitle.CentreX(), kCentreX, 2.0f);
    EXPECT_LE(BestMatch(p, layout.subtitle, kSecondary), 20);
    // Needed beside the check above, because the antialiased edges of black text would contain a
    // matching grey as well.
    EXPECT_GT(BestMatch(p, layout.subtitle, kText), 40) << "not slot 1";

    // The picture: the illustration where SVG documents exist, else the generic folder icon of at
    // most 72 DIP centred in the picture's place.
    const PaneEmptyStateInkBox picture = InkIn(p, layout.picture, kBackground, 24);
    ASSERT_GT(picture.count, 200);
    EXPECT_NEAR(picture.CentreX(), kCentreX, 3.0f);
    // False where SVG documents are missing. Only then does the 72 DIP limit apply, while the
    // checks above hold for both pictures. Rounding down for the top and up for the bottom allows
    // for an icon that starts between two pixels.
    if (!renderer_.LoadEmptyFolderIllustration()) {
        const float side = std::min(layout.picture.bottom - layout.picture.top, 72.0f);
        EXPECT_LE(picture.right - picture.left + 1, side + 1);
        EXPECT_GE(picture.top, static_cast<int>(std::floor((layout.picture.top + layout.picture.bottom - side) / 2)));
        EXPECT_LE(picture.bottom, static_cast<int>(std::ceil((layout.picture.top + layout.picture.bottom + side) / 2)));
    }

    // The button: slot 11 with a slot 15 outline, its label in slot 1 left of a slot 16 divider, and
    // the plus sign in its last 32 DIP.
    const D2D1_RECT_F& b = layout.button;
    // Four pixels in from the corner lies within the curve of the 6 DIP corner and left of the
    // label's area, which starts at 8, so the pixel shows the plain fill.
    EXPECT_LE(Distance(test::Rgb(p.At(static_cast<int>(b.left) + 4, static_cast<int>(b.top) + 4)), kSubtleFill), 3);
    // A strip one pixel wide along the left edge, cut by 10 at both ends so that it holds only the
    // straight part of the outline.
    EXPECT_LE(BestMatch(p, D2D1_RECT_F{b.left, b.top + 10, b.left + 1, b.bottom - 10}, kBorder), 6);
    const D2D1_RECT_F label = Inside(D2D1_RECT_F{b.left + 8, b.top, b.right - 32, b.bottom});
    const PaneEmptyStateInkBox labelInk = InkIn(p, label, kSubtleFill);
    ASSERT_GT(labelInk.count, 20);
    EXPECT_NEAR(labelInk.CentreX(), (label.left + label.right) / 2.0f, 2.0f);
    EXPECT_LE(BestMatch(p, label, kText), 40);
    const int divider = static_cast<int>(std::floor(b.right - 32));
    EXPECT_LE(Distance(test::Rgb(p.At(divider, static_cast<int>((b.top + b.bottom) / 2))), kDivider), 6);
    // The fill is 192 away from the divider's colour in blue, so a gap above the divider clears
    // the limit of 60 easily, while a divider running to the top edge would not.
    EXPECT_GT(Distance(test::Rgb(p.At(divider, static_cast<int>(b.top) + 3)), kDivider), 60) << "6 DIP short of the top";
    // Starts 4 pixels right of the divider and stops 4 short of the edges, so neither the divider
    // nor the outline can be counted as the plus sign.
    EXPECT_GT(InkIn(p, D2D1_RECT_F{b.right - 28, b.top + 4, b.right - 4, b.bottom - 4}, kSubtleFill).count, 8)
        << "the plus sign";
}

TEST_F(PaneEmptyStateDrawTest, TheNewFolderButtonShowsHoverOnlyForItsPane) {
    const EmptyStateLayout layout = LayoutEmptyStatePanel(kBody, 1.0f, true, 1.4222223f);
    const int x = static_cast<int>(layout.button.left) + 4;
    const int y = static_cast<int>(layout.button.top) + 4;
    // Drawn as pane 2, so only the pair of EmptyStateButton and index 2 may highlight the button.
    // The last two cases each change one half of that pair, which shows that both are compared.
    const struct {
        const char* name;
        int32_t element;
        int32_t index;
        uint32_t fill;
    } cases[] = {
        {"not hovered", 0, -1, kSubtleFill},
        {"hovered", Code(ElementId::EmptyStateButton), 2, kSubtleHover},
        {"the button of another pane", Code(ElementId::EmptyStateButton), 1, kSubtleFill},
        {"another element with this index", Code(ElementId::EmptyStateAction), 2, kSubtleFill},
    };
    for (const auto& c : cases) {
        vm_.hover_element = c.element;
        vm_.hover_index = c.index;
        const test::Pixels p = Draw(RealFolder(true), 2);
        EXPECT_LE(Distance(test::Rgb(p.At(x, y)), c.fill), 3) << c.name;
    }
    // A folder that cannot take new items has no button at all.
    PaneView readOnly = RealFolder(true);
    readOnly.offers_new_folder = false;
    const EmptyStateLayout without = LayoutEmptyStatePanel(kBody, 1.0f, false, 1.4222223f);
    const test::Pixels p = Draw(readOnly, 2);
    // Starts 4 pixels below the subtitle and uses a small margin, so even a faint outline left
    // from the button would be counted. The layout is the one without a button, since leaving it
    // out may move the other parts.
    EXPECT_EQ(InkIn(p, D2D1_RECT_F{kBody.left, without.subtitle.bottom + 4, kBody.right, kBody.bottom}, kBackground, 4)
                  .count,
              0);
}

TEST_F(PaneEmptyStateDrawTest, ANewFolderButtonWhoseCommandCannotRunIsDimmedAndShowsNoHover) {
    const EmptyStateLayout layout = LayoutEmptyStatePanel(kBody, 1.0f, true, 1.4222223f);
    const D2D1_RECT_F& b = layout.button;
    const D2D1_RECT_F label = Inside(D2D1_RECT_F{b.left + 8, b.top, b.right - 32, b.bottom});
    PaneView dimmed = RealFolder(true);
    // Different from offers_new_folder, which removes the button: here it stays in place and only
    // its look changes.
    dimmed.new_folder_runs = false;
    // The same values that highlight the button in the hover test above, so the plain fill found
    // below is due to the command that cannot run and not to a missing hover.
    vm_.hover_element = Code(ElementId::EmptyStateButton);
    vm_.hover_index = 2;
    const test::Pixels p = Draw(dimmed, 2);
    EXPECT_LE(Distance(test::Rgb(p.At(static_cast<int>(b.left) + 4, static_cast<int>(b.top) + 4)), kSubtleFill), 3)
        << "no hover";
    ASSERT_GT(InkIn(p, label, kSubtleFill).count, 20) << "the button is still there, with its label";
    EXPECT_LE(BestMatch(p, label, kSecondary), 40) << "in the dimmed colour";
    EXPECT_GT(BestMatch(p, label, kText), 40) << "not in the text colour";
}

TEST_F(PaneEmptyStateDrawTest, SuggestionLabelsUseTheTextColourAndHoverFollowsTheirAction) {
    // A filter in a virtual location offers "Clear filter" alone, hovered by its action 1.
    PaneView view = Starred();
    view.filter_text = L"zzz";
    // One button, so it is laid out at position 0 although its action is 1. This difference is
    // what the cases below rely on.
    const EmptyStateButtons layout = LayoutEmptyStateButtons(kBody, 1.0f, 1);
    ASSERT_EQ(layout.count, 1);
    const D2D1_RECT_F& button = layout.buttons[0];
    const int x = static_cast<int>(button.left) + 4;
    const int y = static_cast<int>(button.top) + 4;
    // For a suggestion the index is its action and the pane is compared through hover_pane, unlike
    // the New folder button, whose index is the pane. Pointing at 0, the button's position, must
    // leave it plain.
    const struct {
        const char* name;
        int32_t index;
        int32_t pane;
        uint32_t fill;
    } cases[] = {
        {"its action", 1, 0, kSubtleHover},
        {"its position", 0, 0, kSubtleFill},
        {"another pane", 1, 1, kSubtleFill},
    };
    for (const auto& c : cases) {
        vm_.hover_element = Code(ElementId::EmptyStateAction);
        vm_.hover_index = c.index;
        vm_.hover_pane = c.pane;
        const test::Pixels p = Draw(view, 0);
        EXPECT_LE(Distance(test::Rgb(p.At(x, y)), c.fill), 3) << c.name;
        // The label reads on the light subtle fill: it is slot 1, never the white of slot 26.
        const PaneEmptyStateInkBox label = InkIn(p, Inside(button),
                                   c.fill);
        EXPECT_GT(label.count, 20) << c.name;
        EXPECT_NEAR(label.CentreX(), kCentreX, 2.0f) << c.name;
        // Three pixels in, the page is out of reach even at the rounded corners. That matters for
        // the check against white: the page is only 14 away from it and would fail the limit of
        // 20, while both fills are 63 away.
        const D2D1_RECT_F inside{button.left + 3, button.top + 3, button.right - 3, button.bottom - 3};
        EXPECT_LE(BestMatch(p, inside, kText), 40) << c.name;
        EXPECT_GT(BestMatch(p, inside, kTextOnAccent), 20) << c.name;
    }

    // The title "No matches" is centred over the button.
    const test::Pixels p = Draw(view, 0);
    const PaneEmptyStateInkBox title = InkIn(p, layout.text, kBackground);
    ASSERT_GT(title.count, 40);
    EXPECT_NEAR(title.CentreX(), kCentreX, 2.0f);
    EXPECT_NEAR(static_cast<float>(title.right - title.left + 1),
                TextWidth(L"No matches", window_->Compositor().titleFormat.Get()), 4.0f);
}

TEST_F(PaneEmptyStateDrawTest, ASearchOfNameWordsOffersToSearchTheContents) {
    const PaneView view = Search(L"report");
    const EmptyStateButtons layout = LayoutEmptyStateButtons(kBody, 1.0f, 1);
    vm_.hover_element = Code(ElementId::SearchSuggestion);
    // Search suggestions are matched by their position in the row, so the only one offered here is
    // hovered by 0, where the lone "Clear filter" needed 1.
    vm_.hover_index = 0;
    vm_.hover_pane = 0;
    const test::Pixels p = Draw(view, 0);
    const PaneEmptyStateInkBox title = InkIn(p, layout.text, kBackground);
    EXPECT_NEAR(static_cast<float>(title.right - title.left + 1),
                TextWidth(L"No results. Try:", window_->Compositor().titleFormat.Get()), 4.0f);
    const D2D1_RECT_F& button = layout.buttons[0];
    EXPECT_LE(Distance(test::Rgb(p.At(static_cast<int>(button.left) + 4, static_cast<int>(button.top) + 4)),
                       kSubtleHover),
              3)
        << "hovered by its position";
    const PaneEmptyStateInkBox label = InkIn(p, Inside(button),
                               kSubtleHover);
    EXPECT_NEAR(static_cast<float>(label.right - label.left + 1),
                TextWidth(L"Search file contents", window_->Compositor().smallFormat.Get()), 4.0f);
    // Nothing below the one button.
    EXPECT_EQ(InkIn(p, D2D1_RECT_F{kBody.left, button.bottom + 2, kBody.right, kBody.bottom}, kBackground, 4).count, 0);
}

TEST_F(PaneEmptyStateDrawTest, WithoutItsPictureAStarredViewShowsTheStarTile) {
    // Set before the first frame, because the answer to the query is remembered for the device and
    // a later change would not be seen.
    renderer_.svgContextQuery = &NoSvgContext;
    const test::Pixels p = Draw(Starred());
    // The tile: a circle of slot 4 with the star in slot 2, centred in the body, and its title.
    const float blockHeight = 52 + 10 + 24;
    const float top = (kBody.top + kBody.bottom) / 2 - blockHeight / 2;
    // 18 to the left of the centre and halfway down the circle: inside its radius of 26, but away
    // from the star in the middle.
    EXPECT_LE(Distance(test::Rgb(p.At(static_cast<int>(kCentreX) - 18, static_cast<int>(top) + 26)), kHoverFill), 3);
    // The square also holds the page around the circle. That is only 35 away from the circle's
    // colour, within the default margin of 40, so just the glyph is counted. Changing either
    // colour or the margin can break this.
    const PaneEmptyStateInkBox star = InkIn(p, D2D1_RECT_F{kCentreX - 26, top, kCentreX + 26, top + 52}, kHoverFill);
    EXPECT_GT(star.count, 20) << "the glyph";
    const PaneEmptyStateInkBox title = InkIn(p, D2D1_RECT_F{kBody.left, top + 62, kBody.right, top + 86}, kBackground, 30);
    EXPECT_NEAR(title.CentreX(), kCentreX, 2.0f);
    EXPECT_NEAR(static_cast<float>(title.right - title.left + 1),
                TextWidth(L"No starred items", window_->Compositor().bodyFormat.Get()), 4.0f);
    // No panel: nothing where the panel's title would stand.
    const EmptyStateLayout panel = LayoutEmptyStatePanel(kBody, 1.0f, false, 1.4222223f);
    EXPECT_EQ(InkIn(p, panel.title, kBackground, 4).count, 0);
}

TEST_F(PaneEmptyStateDrawTest, TheRecycleBinShowsItsTileWithASubtitle) {
    PaneView view = Virtual();
    view.is_recycle_bin = true;
    const test::Pixels p = Draw(view);
    // The subtitle adds 20 to the block, making 106, so it starts higher, at 207, and the subtitle
    // runs from 293 to 313. The tile is this state's normal look, so the SVG query is left alone.
    const float blockHeight = 52 + 10 + 24 + 20;
    const float top = (kBody.top + kBody.bottom) / 2 - blockHeight / 2;
    EXPECT_LE(Distance(test::Rgb(p.At(static_cast<int>(kCentreX) - 18, static_cast<int>(top) + 26)), kHoverFill), 3);
    const PaneEmptyStateInkBox subtitle = InkIn(p, D2D1_RECT_F{kBody.left, top + 86, kBody.right, top + 106}, kBackground, 30);
    EXPECT_GT(subtitle.count, 40);
    EXPECT_NEAR(subtitle.CentreX(), kCentreX, 3.0f);
}

TEST_F(PaneEmptyStateDrawTest, AFolderWaitingForItsListingDrawsNothingWhenItsInfoAreaExplains) {
    PaneView view = RealFolder(false);
    view.notice_title = L"Drive is locked";
    // The listing is null as well as the notice being set. A margin of 2 over the whole body lets
    // through no more than rounding differences.
    EXPECT_EQ(InkIn(Draw(view), kBody, kBackground, 2).count, 0);
}

TEST_F(PaneEmptyStateDrawTest, TheRecentChangesViewShowsItsStatusInTheSecondaryColour) {
    PaneView view = Virtual();
    view.is_starred_recent_or_changes = true;
    // The view takes its centred status line from entry 1 of changes_texts and falls back to "No
    // matches" when that entry is empty, as the second half of the test shows.
    view.changes_texts[1] = L"Watching 3 folders";
    test::Pixels p = Draw(view);
    const PaneEmptyStateInkBox status = InkIn(p, kBody, kBackground, 20);
    ASSERT_GT(status.count, 40);
    EXPECT_NEAR(status.CentreX(), kCentreX, 3.0f);
    // Ink is not exactly centred on its line, as letters reach above and below the baseline by
    // different amounts, so the vertical check allows 4 pixels.
    EXPECT_NEAR((status.top + status.bottom) / 2.0f, (kBody.top + kBody.bottom) / 2.0f, 4.0f);
    EXPECT_LE(BestMatch(p, kBody, kSecondary), 20);
    EXPECT_GT(BestMatch(p, kBody, kText), 40);
    const float wide = static_cast<float>(status.right - status.left + 1);

    // Without a status the view says "No matches".
    view.changes_texts[1].clear();
    p = Draw(view);
    const PaneEmptyStateInkBox none = InkIn(p, kBody, kBackground, 20);
    EXPECT_NEAR(static_cast<float>(none.right - none.left + 1),
                TextWidth(L"No matches", window_->Compositor().bodyFormat.Get()), 4.0f);
    // Shows that the status is really replaced: the new text has to be narrower than the status
    // measured before.
    EXPECT_LT(none.right - none.left + 1, wide);
}

// ---- Loading the pictures -------------------------------------------------------------------------

TEST_F(PaneEmptyStateDrawTest, APictureIsAskedForOncePerDevice) {
    renderer_.svgContextQuery = &CountingQuery;
    Draw(RealFolder(true));
    // One frame asks exactly once, whether or not the system has the interface.
    EXPECT_EQ(g_svgQueries, 1);
    const bool loaded = renderer_.LoadEmptyFolderIllustration();
    // Holds on both kinds of system: the return value has to agree with the stored document, and a
    // failure must leave its slot's bit set so that it is not tried again.
    EXPECT_EQ(loaded, renderer_.illustrations[MainRenderer::kIllustrationEmptyFolder] != nullptr);
    if (!loaded) {
        EXPECT_NE(renderer_.failedIllustrations & (1u << MainRenderer::kIllustrationEmptyFolder), 0u);
    }

    // The next frames, and the other pictures, ask the device no more.
    Draw(RealFolder(true));
    // Another picture in another slot, yet the count stays at 1: the answer about the interface is
    // kept for the device and not for each picture.
    Draw(Starred());
    EXPECT_EQ(g_svgQueries, 1);
    EXPECT_EQ(renderer_.LoadEmptyFolderIllustration(), loaded);
    EXPECT_EQ(g_svgQueries, 1);
}

TEST_F(PaneEmptyStateDrawTest, AFailedPictureIsTriedAgainOnANewDevice) {
    renderer_.svgContextQuery = &NoSvgContext;
    Draw(RealFolder(true));
    Draw(RealFolder(true));
    EXPECT_EQ(g_svgQueries, 1) << "a failure is remembered";
    // One bit for each slot: with 3 slots, (1 << 3) - 1 would be 7, binary 111. A missing
    // interface rules out the pictures that were not asked for as well, which the next call
    // confirms by failing without a query.
    EXPECT_EQ(renderer_.failedIllustrations, (1u << MainRenderer::kIllustrationCount) - 1) << "for every picture";
    EXPECT_FALSE(renderer_.DrawNoSelectionIllustration(D2D1_RECT_F{0, 0, 320, 240}, 1.0f));
    EXPECT_EQ(g_svgQueries, 1);

    // A recovered device has a generation of its own; the renderer drops what it made on the old one,
    // and what failed there.
    ++window_->Compositor().deviceGeneration;
    Draw(RealFolder(true));
    // One query more than before, and the next frame adds none: the failure is remembered again
    // for the new generation.
    EXPECT_EQ(g_svgQueries, 2);
    Draw(RealFolder(true));
    EXPECT_EQ(g_svgQueries, 2);
}

TEST_F(PaneEmptyStateDrawTest, ThePictureOfAnEmptyFolderHidesItsBackgroundCard) {
    QUORL_SKIP_UNDER_WINE(
        "Wine's Direct2D has no ID2D1DeviceContext5 and so no SVG documents; on Windows 10 1703 and later the "
        "picture is drawn without its dark background card");
    ASSERT_TRUE(renderer_.LoadEmptyFolderIllustration());
    const D2D1_RECT_F rect{40, 40, 552, 400};
    const test::Pixels p = Paint(theme_, theme_.background, [&] {
        // An EXPECT, because an ASSERT would only return from the callback and leave the test
        // running.
        EXPECT_TRUE(renderer_.DrawEmptyFolderIllustration(rect, 1.0f));
    });
    // Drawn 280 DIP wide, centred: the card's corner area stays the page's colour.
    const float left = (rect.left + rect.right - 280) / 2;
    // The rectangle is 512 by 360, so the picture's corner is at (156, 121.56), its height being
    // 280 / 1.4222 = 196.875. The pixel checked 30 further in would be covered by the card if it
    // were drawn.
    const float top = (rect.top + rect.bottom - 196.875f) / 2;
    EXPECT_LE(Distance(test::Rgb(p.At(static_cast<int>(left + 30), static_cast<int>(top + 30))), kBackground), 3);
    // Keeps the check above from passing on a picture that drew nothing.
    EXPECT_GT(InkIn(p, rect, kBackground, 24).count, 2000);
    EXPECT_EQ(InkIn(p, D2D1_RECT_F{0, 0, left - 1, kPaneEmptyStateHeight}, kBackground, 4).count, 0);
}

}  // namespace
}  // namespace quorl::ui
