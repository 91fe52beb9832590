// The pictures of items drawn into a real window and read back: the shell's icon with the generic
// icon in its place while the cache's worker looks it up, the glyph of an entry that is gone, the
// folder glyph, the link badge, the shield of protected system entries and the full name of the
// selected icon; with the sizes asked of the thumbnail clients and which items they are asked for.

#include "ui/renderer/item_icons.h"

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/ui_language.h"
#include "tests/support/render_harness.h"
#include "ui/renderer/main_renderer.h"
#include "ui/view_model/pane_view.h"
#include "ui/preview/preview_cache_bundle.h"
#include "ui/renderer/body_item_state.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/theme.h"
#include "tests/support/frame_colours.h"

namespace quorl::ui {
namespace {

// The tests here measure drawings by their pixels. Tests of pure size and path rules call free
// functions directly; the others share one window per suite and paint through a renderer made anew
// for each test. Paint clears the frame, binds brushes and the icon cache's device, runs the
// test's drawing and reads the window back, and FindInk or Square then reduces the pixels to a box
// or a list to compare. Where the icon worker is involved, the window's update region is the
// signal, so it has to be validated before the frame or request whose results are awaited.
constexpr int kItemIconsWidth = 320;
constexpr int kItemIconsHeight = 200;
using quorl::test::kTestAccent;
// An accent that no shell icon is drawn in, so that the badge's own pixels can be told apart.
constexpr D2D1_COLOR_F kPinkAccent{0.9f, 0.1f, 0.6f, 1.0f};
// The limit holds for one wait, not for a whole test: a loop that waits once per frame starts a
// new limit each time.
constexpr auto kWaitLimit = std::chrono::seconds(20);

using quorl::test::ToRgb;
// Packs channels of 0 to 255 as 0xRRGGBB, so Rgb(21, 37, 59) is 0x15253B. Nothing is masked, so a
// larger or negative channel would spill into its neighbours.
uint32_t Rgb(int r, int g, int b) { return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | b; }
// Serves as a cheap brightness test: on a white background red is 255, and dark ink lowers it.
int Red(uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); }

// The box of the pixels in [left, right) x [top, bottom) that satisfy `ink`.
struct ItemIconsInkBox {
    // The start values lie beyond any pixel of the window, so the first match sets all four edges.
    // Without a match left stays greater than right, so the width means nothing and count has to
    // be looked at first.
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    int count = 0;
};
// The searched range is half-open but the box that comes back is inclusive: its width is right -
// left + 1, and passing its right and bottom back in as a range leaves out the last column and
// row.
ItemIconsInkBox FindInk(const test::Pixels& p, int left, int top, int right, int bottom,
               const std::function<bool(uint32_t)>& ink) {
    ItemIconsInkBox box;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            if (!ink(p.At(x, y))) continue;
            ++box.count;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x);
            box.bottom = std::max(box.bottom, y);
        }
    }
    return box;
}

// The pixels of a square, for comparing what two frames drew there.
std::vector<uint32_t> Square(const test::Pixels& p, int x, int y, int side) {
    // Row by row, side x side values, so two squares are equal only when each position has the
    // same colour.
    std::vector<uint32_t> out;
    for (int row = y; row < y + side; ++row) {
        for (int column = x; column < x + side; ++column) out.push_back(test::Rgb(p.At(column, row)));
    }
    return out;
}

// Waits for the window's update region, which the icon cache's worker sets when it has results;
// false when none came within the limit.
bool WaitForUpdateRegion(HWND window) {
    // The deadline is set once, before the loop, so a wake that brings no update region does not
    // lengthen the wait.
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(
                                                      std::chrono::milliseconds(kWaitLimit).count());
    for (;;) {
        // With no rectangle and no erase this only asks whether a region exists and leaves it in
        // place. Callers must validate the window themselves, or the next wait returns at once for
        // the old region.
        if (GetUpdateRect(window, nullptr, FALSE)) return true;
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return false;
        // With no handles, only a paint becoming due or the timeout ends this. No message is
        // dispatched here, so nothing handles the paint and clears the region before the loop
        // looks again. The cast is lossless, as now is below the deadline and at most 20000 ms are
        // left.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_PAINT);
    }
}

// Only name, path and attributes are set; a test turns on further fields, such as link_kind or
// entry_flag, on its own copy.
RowPresentation ItemIconsFile(const std::wstring& name, const std::wstring& path = std::wstring()) {
    RowPresentation row;
    row.name = name;
    row.path = path;
    row.attributes = FILE_ATTRIBUTE_ARCHIVE;
    return row;
}

// A folder needs both is_folder and the directory attribute set, so that the row does not
// contradict itself.
RowPresentation ItemIconsFolder(const std::wstring& name, const std::wstring& path = std::wstring()) {
    RowPresentation row;
    row.name = name;
    row.path = path;
    row.is_folder = true;
    row.attributes = FILE_ATTRIBUTE_DIRECTORY;
    return row;
}

// A details row's item at (x, y) with its 16 DIP icon.
BodyItemState DetailsItem(const RowPresentation& row, float x, float y) {
    // The item keeps a pointer to the row, so the row must outlive it; callers keep the row in a
    // local variable.
    BodyItemState item;
    item.row = &row;
    item.item_rect = D2D1_RECT_F{x - 10, y - 9, x + 280, y + 25};
    item.icon_rect = D2D1_RECT_F{x, y, x + 16, y + 16};
    item.thumbnail_rect = item.icon_rect;
    item.name_rect = D2D1_RECT_F{x + 24, y - 8, x + 260, y + 24};
    return item;
}

// The window and the COM apartment are made once for the suite, while services_, renderer_, theme_
// and view_ belong to the fixture object, which the framework creates anew for each test. Flags
// set on the renderer or entries left in the icon cache therefore do not reach the next test, but
// what is attached to the shared window has to be detached.
class ItemIconsTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The apartment comes first because the window is created within it; the teardown releases
        // them in the opposite order.
        com_ = std::make_unique<test::ComApartment>();
        window_ = std::make_unique<test::RenderWindow>(kItemIconsWidth, kItemIconsHeight);
    }
    static void TearDownTestSuite() {
        window_.reset();
        com_.reset();
    }
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so the bodies use window_ without
        // checking it.
        ASSERT_TRUE(window_ && window_->Ready()) << (window_ ? window_->Compositor().lastError : std::wstring());
        InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
        // Scale 1 makes a DIP one pixel, which lets the tests write positions as pixel numbers.
        // Tests of other scales pass the scale to the drawing call.
        renderer_.SetDpiScale(1.0f);
        renderer_.AttachCompositor(&window_->Compositor());
        theme_ = BuildTheme(false, kTestAccent);
        view_.view_mode = ViewMode::kDetails;
    }
    void TearDown() override {
        // Notification is ended before the compositor is detached, while the shared window still
        // exists.
        renderer_.SetNotifyWindow(nullptr);
        renderer_.AttachCompositor(nullptr);
    }

    // Returns the whole window after one frame. The theme is read at the time of the call, so a
    // test may replace theme_ between two frames.
    test::Pixels Paint(const std::function<void(ID2D1DeviceContext*)>& draw,
                       const D2D1_COLOR_F& clear = D2D1::ColorF(1, 1, 1)) {
        const HRESULT hr = window_->Draw([&](ID2D1DeviceContext* dc) {
            dc->Clear(clear);
            // Bound in each frame and before the test's drawing, since theme_ may have changed
            // since the last one.
            renderer_.BindThemeBrushes(theme_);
            services_.shellIcons.BindDevice(dc);
            draw(dc);
        });
        // This cannot be a fatal assertion, because those return without a value and this method
        // returns pixels. After a failed draw the caller still gets a read-back and goes on.
        EXPECT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
        return window_->ReadBack();
    }

    static inline std::unique_ptr<test::ComApartment> com_;
    static inline std::unique_ptr<test::RenderWindow> window_;
    // Must stay declared before renderer_, which is constructed from it and so has to be destroyed
    // first.
    PreviewCacheBundle services_;
    MainRenderer renderer_{services_};
    Theme theme_{};
    PaneView view_;
};

// --- Sizes asked of the thumbnail clients and of the badge ----------------------------------------

TEST(ThumbnailPixelSizeTest, LargeIconModesAskForMoreThanTheirSquare) {
    struct Case {
        ViewMode mode;
        float side;
        int size;
    };
    // The expected sizes follow a floor for each mode and a common ceiling of 512: large and extra
    // large icons get at least 256, medium ones at least 128, tiles and content at least 32.
    // Between these the side itself is used, with halves going up: 32.5 gives 33 and 255.5 gives
    // 256, while a medium icon of 200 stays at 200.
    const Case cases[] = {
        {ViewMode::kLargeIcons, 40, 256},       {ViewMode::kExtraLargeIcons, 40, 256},
        {ViewMode::kMediumIcons, 40, 128},      {ViewMode::kMediumIcons, 200, 200},
        {ViewMode::kTiles, 40, 40},             {ViewMode::kContent, 20, 32},
        {ViewMode::kExtraLargeIcons, 600, 512}, {ViewMode::kLargeIcons, 512.4f, 512},
        {ViewMode::kLargeIcons, 512.5f, 512},   {ViewMode::kTiles, 255.5f, 256},
        {ViewMode::kTiles, 31.4f, 32},          {ViewMode::kTiles, 32.5f, 33},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ThumbnailPixelSize(static_cast<uint8_t>(c.mode), c.side), c.size)
            << static_cast<int>(c.mode) << " " << c.side;
    }
}

TEST(FolderThumbnailBucketTest, FourSizesByTheLongerSide) {
    struct Case {
        D2D1_RECT_F rect;
        int32_t bucket;
    };
    // A side that equals a bucket stays in it and one pixel more moves up: 64 gives 64, 65 gives
    // 128. The rectangle from (10, 10) to (74, 138) is 64 x 128 and gives 128, which shows that
    // the size counts and not the right or bottom coordinate. Anything above 256 ends at 512, even
    // 900.
    const Case cases[] = {
        {{0, 0, 64, 64}, 64},    {{0, 0, 65, 40}, 128},   {{10, 10, 74, 138}, 128},
        {{0, 0, 256, 256}, 256}, {{0, 0, 100, 257}, 512}, {{0, 0, 900, 10}, 512},
    };
    for (const Case& c : cases) EXPECT_EQ(FolderThumbnailBucket(c.rect), c.bucket) << c.rect.right;
}

TEST(IsDriveRootPathTest, PlainAndLongForms) {
    EXPECT_TRUE(IsDriveRootPath(L"C:\\"));
    EXPECT_TRUE(IsDriveRootPath(L"\\\\?\\D:\\"));
    EXPECT_FALSE(IsDriveRootPath(L"C:\\a"));
    EXPECT_FALSE(IsDriveRootPath(L"C:"));
    EXPECT_FALSE(IsDriveRootPath(L"\\\\?\\D:\\a"));
    EXPECT_FALSE(IsDriveRootPath(L"\\\\.\\D:\\"));
    EXPECT_FALSE(IsDriveRootPath(L""));
}

TEST(LinkBadgeSizeTest, HalfOfSmallIconsAndAThirdOfLargeOnes) {
    struct Case {
        float side;
        float scale;
        float badge;
    };
    // The values fit three rules. Small icons get half their side, but at least 7 DIP (16 at scale
    // 2 gives 14, not 8) and at most 11 (31 gives 11). Large ones get 0.3 of the side between 11
    // and 22 DIP: 50 gives 15, and 96 would be 28.8, which is cut to 22 at scale 1 but allowed at
    // scale 2. The badge never exceeds the icon, so a side of 4 gives 4.
    const Case cases[] = {
        {16, 1, 8},      {16, 2, 14},    {24, 1.5f, 12}, {10, 1, 7},   {4, 1, 4},
        {22, 1, 11},     {31, 1, 11},    {32, 1, 11},    {96, 1, 22},  {50, 1, 15},
        {120, 1, 22},    {96, 2, 28.8f}, {15, 1.25f, 9},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(LinkBadgeSize(c.side, c.scale), c.badge) << c.side << " @" << c.scale;
}

TEST(LinkTargetFolderTextTest, UrlsWholeAndPathsTheirFolder) {
    // A path is cut after its last separator, of either kind, and keeps it. A URL is not cut
    // although it has slashes, and a text without a separator comes back unchanged.
    EXPECT_EQ(LinkTargetFolderText(L"https://example.com/a/b"), L"https://example.com/a/b");
    EXPECT_EQ(LinkTargetFolderText(L"C:\\docs\\Report.docx"), L"C:\\docs\\");
    EXPECT_EQ(LinkTargetFolderText(L"D:/work/plan.txt"), L"D:/work/");
    EXPECT_EQ(LinkTargetFolderText(L"plan.txt"), L"plan.txt");
    EXPECT_EQ(LinkTargetFolderText(L""), L"");
}

// --- Thumbnails -----------------------------------------------------------------------------------

TEST_F(ItemIconsTest, FilesAskTheThumbnailClientAndOnlyPlainFoldersInIconViewsAskForFolderPictures) {
    ID2D1DeviceContext* dc = window_->Compositor().deviceContext.Get();
    const D2D1_RECT_F rect{10, 10, 106, 106};
    constexpr D2D1_RECT_F kUntouched{-1, -1, -1, -1};
    // The clients write the covered rectangle when they are asked; it stays as it was when not.
    const auto ask = [&](const RowPresentation& row, ViewMode mode, bool* asked) {
        // Starts at a value that cannot equal the rectangle, because the status cannot answer the
        // question: it is 4 both when a client was asked and has nothing yet and when none was
        // asked.
        D2D1_RECT_F covered = kUntouched;
        uint32_t media = 77;
        const int status = renderer_.DrawItemThumbnail(dc, rect, row, mode, 3, 256, 1.0f, true, &covered, &media);
        *asked = covered.left == rect.left && covered.bottom == rect.bottom;
        return status;
    };
    bool asked = false;
    EXPECT_EQ(ask(ItemIconsFile(L"photo.jpg", L"C:\\data\\photo.jpg"), ViewMode::kDetails, &asked), 4)
        << "no thumbnails are made yet";
    EXPECT_TRUE(asked) << "a file always asks, in every mode";

    const RowPresentation plain = ItemIconsFolder(L"photos", L"C:\\data\\photos");
    for (const ViewMode mode : {ViewMode::kExtraLargeIcons, ViewMode::kLargeIcons, ViewMode::kMediumIcons}) {
        EXPECT_EQ(ask(plain, mode, &asked), 4);
        EXPECT_TRUE(asked) << static_cast<int>(mode);
    }
    struct Case {
        const char* name;
        RowPresentation row;
        ViewMode mode;
    };
    // Each of these rows is the plain folder with a single field changed, in a view mode where the
    // plain one does ask, so a refusal can only come from that field.
    RowPresentation link = plain;
    link.link_kind = 1;
    RowPresentation removed = plain;
    removed.entry_flag = true;
    RowPresentation online = plain;
    online.recall_on_access = true;
    const Case refused[] = {
        {"small icons", plain, ViewMode::kSmallIcons},
        {"list", plain, ViewMode::kList},
        {"details", plain, ViewMode::kDetails},
        {"tiles", plain, ViewMode::kTiles},
        {"content", plain, ViewMode::kContent},
        {"a link", link, ViewMode::kLargeIcons},
        {"a folder that is gone", removed, ViewMode::kLargeIcons},
        {"an online-only folder", online, ViewMode::kLargeIcons},
        {"a drive root", ItemIconsFolder(L"C:", L"C:\\"), ViewMode::kLargeIcons},
        {"a drive root in its long form", ItemIconsFolder(L"C:", L"\\\\?\\C:\\"), ViewMode::kLargeIcons},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(ask(c.row, c.mode, &asked), 4) << c.name;
        EXPECT_FALSE(asked) << c.name;
    }
    // The two switches are tried one at a time: high contrast is turned off again before folder
    // thumbnails are disabled, or the second check would pass because of the first.
    renderer_.highContrast = true;
    ask(plain, ViewMode::kLargeIcons, &asked);
    EXPECT_FALSE(asked) << "high contrast";
    renderer_.highContrast = false;
    renderer_.folderThumbnailsEnabled = false;
    ask(plain, ViewMode::kLargeIcons, &asked);
    EXPECT_FALSE(asked) << "folder thumbnails off";
}

// --- Icons ----------------------------------------------------------------------------------------

TEST_F(ItemIconsTest, AnEntryThatIsGoneIsABoxWithAMinusAndAsksTheShellNothing) {
    // The row has a path on purpose: the checks at the end show that it was not queued for the
    // shell, and that the worker was not even started.
    RowPresentation row = ItemIconsFile(L"gone.txt", L"C:\\data\\gone.txt");
    row.entry_flag = true;
    const test::Pixels pixels = Paint([&](ID2D1DeviceContext*) { renderer_.DrawItemIcon(row, 20, 20, 100, theme_, 1.0f); });
    const auto ink = [](uint32_t p) { return Red(p) < 235; };
    // The box from 20 % to 80 % of the square, 4.5 px wide, and the minus between 36 % and 64 %.
    const ItemIconsInkBox box = FindInk(pixels, 0, 0, kItemIconsWidth, kItemIconsHeight, ink);
    // The square runs from 20 to 120, so 20 % is at 40 and 80 % at 100. Half of the 4.5 px line
    // lies outside that, which puts the outer edges at 37.75 and 102.25.
    EXPECT_NEAR(box.left, 20 + 20 - 2.25, 1.5);
    EXPECT_NEAR(box.right, 20 + 80 + 2.25, 1.5);
    EXPECT_NEAR(box.top, 20 + 20 - 2.25, 1.5);
    EXPECT_NEAR(box.bottom, 20 + 80 + 2.25, 1.5);
    // This range begins inside the box's line, which ends near x 42, so only the minus is found.
    // It spans 56 to 84, and as the found edge is inclusive its last pixel is 83.
    const ItemIconsInkBox minus = FindInk(pixels, 45, 60, 95, 80, ink);
    EXPECT_NEAR(minus.left, 56, 1.5);
    EXPECT_NEAR(minus.right, 83, 1.5);
    EXPECT_EQ(FindInk(pixels, 45, 46, 95, 60, ink).count, 0) << "nothing else inside the box";

    const ShellIconCache::Snapshot snapshot = services_.shellIcons.Inspect();
    EXPECT_TRUE(snapshot.indexQueue.empty());
    EXPECT_TRUE(snapshot.extensionIndices.empty());
    EXPECT_FALSE(snapshot.workerRunning);
}

// The system image list's index for a name of those attributes, as the shell gives it for any file
// of that kind.
int ItemIconsShellIndex(DWORD attributes) {
    // With SHGFI_USEFILEATTRIBUTES the shell goes by the name and the attributes given and does
    // not look for the file, so "dummy" need not exist.
    SHFILEINFOW info{};
    if (!SHGetFileInfoW(L"dummy", attributes, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES)) {
        return -1;
    }
    return info.iIcon;
}

TEST_F(ItemIconsTest, TheGenericIconStandsInWhileTheShellIconLoadsThenTheRealOneIsDrawn) {
    // The test prefix's programs carry no icons of their own, so the row's file is given one: the
    // shell answers its path with the folder icon and every type with the generic file icon.
    const std::wstring path = L"C:\\data\\report.bin";
    // The path is captured by value because a copy of this function stays in the renderer's cache,
    // which belongs to the fixture and outlives the locals of the test body.
    const auto lookup = [path](std::wstring_view key) {
        if (key == path || key == L"GEN:<dir>") return ItemIconsShellIndex(FILE_ATTRIBUTE_DIRECTORY);
        return ItemIconsShellIndex(FILE_ATTRIBUTE_NORMAL);
    };
    const HWND hwnd = window_->Hwnd();
    ID2D1DeviceContext* dc = window_->Compositor().deviceContext.Get();

    // What the row's own icon looks like, from a cache of the test's own that converts it on this
    // thread once its worker has the path's index.
    std::mutex lock;
    std::condition_variable finished;
    // Declared after the mutex and the condition variable, so that it is destroyed before them:
    // its callback refers to both.
    ShellIconCache reference;
    reference.indexLookup = lookup;
    reference.jobFinished = [&](const ShellIconCache::FinishedJob&) {
        // Taking the lock keeps the notification from falling between the waiter's check and its
        // sleep, where it would be lost.
        std::lock_guard guard(lock);
        finished.notify_all();
    };
    reference.BindDevice(dc);
    reference.RequestBitmap(path, L"report.bin", false, 16.0f);
    {
        std::unique_lock guard(lock);
        // The predicate looks for this path rather than for any finished job, since a job for
        // another key may finish first.
        ASSERT_TRUE(finished.wait_for(guard, kWaitLimit, [&] { return reference.Inspect().pathIndices.contains(path); }));
    }
    ID2D1Bitmap* own = reference.BitmapForNow(path, L"report.bin", false, 16.0f);
    ASSERT_NE(own, nullptr);
    // Drawn at the same place, size and interpolation as the row's icon later on, because the two
    // squares are compared for exact equality.
    const std::vector<uint32_t> real = Square(Paint([&](ID2D1DeviceContext* context) {
                                                  context->DrawBitmap(own, D2D1::RectF(40, 40, 56, 56), 1.0f,
                                                                      D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC,
                                                                      nullptr, nullptr);
                                              }),
                                              40, 40, 16);
    // The pixels have been copied by now, so neither the bitmap nor this cache's worker is needed
    // any more.
    reference.Stop();

    // The window joins the renderer's cache, which looks the generic icons up first.
    ShellIconCache& cache = services_.shellIcons;
    // Set before the window joins, so that the generic icons too are looked up through it.
    cache.indexLookup = lookup;
    renderer_.SetNotifyWindow(hwnd);
    ID2D1Bitmap* generic = nullptr;
    for (int i = 0; i < 20 && !generic; ++i) {
        // Validated before the request and not after it: a result that arrives in between would
        // otherwise have its update region wiped, and the wait would run to its limit.
        ValidateRect(hwnd, nullptr);
        generic = cache.BitmapForNow(L"", L"", false, 16.0f);
        if (!generic) {
            ASSERT_TRUE(WaitForUpdateRegion(hwnd));
        }
    }
    ASSERT_NE(generic, nullptr);
    const std::vector<uint32_t> placeholder =
        Square(Paint([&](ID2D1DeviceContext*) { renderer_.DrawGenericFileIcon(40, 40, 16, 1.0f); }), 40, 40, 16);
    // If both icons looked alike, the comparisons below could not tell the placeholder from the
    // real icon, so the test stops here.
    ASSERT_NE(real, placeholder) << "the row's own icon is not the generic one";

    const RowPresentation row = ItemIconsFile(L"report.bin", path);
    const BodyItemState item = DetailsItem(row, 40, 40);
    ValidateRect(hwnd, nullptr);
    std::vector<uint32_t> shown =
        Square(Paint([&](ID2D1DeviceContext*) { renderer_.DrawItemPicture(item, view_, theme_); }), 40, 40, 16);
    EXPECT_EQ(shown, placeholder) << "the first frame shows the generic file icon";

    // Each frame takes what the worker has finished, and the worker repaints the window when it has
    // more; the frames stop once one shows the row's own icon. The icon of the row's type is the
    // generic file icon, made already, which stands in until the row's own one is made.
    int frames = 0;
    // An update may announce some other result, so one repaint need not be enough. The loop allows
    // 20 frames and ends early on an exact match with the reference square.
    for (; frames < 20 && shown != real; ++frames) {
        ASSERT_TRUE(WaitForUpdateRegion(hwnd)) << "frame " << frames;
        ValidateRect(hwnd, nullptr);
        shown = Square(Paint([&](ID2D1DeviceContext*) { renderer_.DrawItemPicture(item, view_, theme_); }), 40, 40, 16);
    }
    EXPECT_EQ(shown, real) << "a later frame shows the row's own icon";
    // Guards against a first frame that already shows the real icon, in which case the loop would
    // not have run at all.
    EXPECT_GE(frames, 1) << "only once the worker had it";
    EXPECT_TRUE(cache.Inspect().pathIndices.contains(path));
}

// --- The link badge -------------------------------------------------------------------------------

TEST_F(ItemIconsTest, TheLinkBadgeOfA16DipIconIsAnEightPixelCircleInItsLowerLeftCorner) {
    theme_ = BuildTheme(false, kPinkAccent);
    const uint32_t accent = ToRgb(ThemeColour(theme_, 23));
    const test::Pixels pixels = Paint([&](ID2D1DeviceContext*) {
        renderer_.DrawLinkBadge(20, 20, 16, theme_, 1.0f, L"C:\\docs\\", 0.0f, 300, nullptr);
    });
    // An icon from (20, 20) to (36, 36) with an 8 px badge in its lower left corner puts the badge
    // at x 20 to 28 and y 28 to 36. The bounds leave a pixel around that for soft edges.
    const ItemIconsInkBox badge = FindInk(pixels, 0, 0, 120, 80, [&](uint32_t p) { return test::Rgb(p) != 0xFFFFFFu; });
    EXPECT_GE(badge.left, 19);
    EXPECT_LE(badge.right, 28);
    EXPECT_GE(badge.top, 27);
    EXPECT_LE(badge.bottom, 36);
    EXPECT_GE(badge.right - badge.left + 1, 7) << "8 px across";
    EXPECT_GE(badge.bottom - badge.top + 1, 7) << "8 px high";
    EXPECT_GT(FindInk(pixels, 20, 28, 28, 36, [&](uint32_t p) { return test::NearRgb(p, accent, 24); }).count, 10);
    // A circle: its corners stay clear, and without reveal no text is drawn whatever the text.
    EXPECT_EQ(test::Rgb(pixels.At(20, 28)), 0xFFFFFFu);
    EXPECT_EQ(test::Rgb(pixels.At(27, 35)), 0xFFFFFFu);
}

TEST_F(ItemIconsTest, ARevealedBadgeGrowsToTheLimitWithTheTargetInIt) {
    // Gives the box of what is drawn in the rows around the badge. The limit is an x coordinate of
    // the window and not a width: with 120 the badge, which starts at 20, ends at 120.
    const auto edge = [&](float reveal, float limit) {
        const test::Pixels pixels = Paint([&](ID2D1DeviceContext*) {
            renderer_.DrawLinkBadge(20, 20, 96, theme_, 1.0f, L"C:\\Users\\someone\\Documents\\Projects\\", reveal,
                                    limit, nullptr);
        });
        return FindInk(pixels, 0, 90, kItemIconsWidth, 120, [](uint32_t p) { return test::Rgb(p) != 0xFFFFFFu; });
    };
    // The 22 px badge at the bottom of the 96 px box.
    const ItemIconsInkBox closed = edge(0.0f, 300);
    EXPECT_LE(closed.right, 42);
    EXPECT_GE(closed.top, 93);
    const ItemIconsInkBox open = edge(1.0f, 300);
    EXPECT_GT(open.right, 42 + 60) << "widened for the target";
    EXPECT_LE(open.right, 301);
    const ItemIconsInkBox limited = edge(1.0f, 120);
    EXPECT_NEAR(limited.right, 120, 1.5) << "never past the limit";
    const ItemIconsInkBox half = edge(0.5f, 120);
    // The right edge moves evenly from the closed badge's 42 to the limit: half of the 78 px
    // between 42 and 120 is 39, so it stands at 81.
    EXPECT_NEAR(half.right, 20 + 22 + 0.5f * (120 - 42), 1.5);
    // The range starts at x 44, to the right of the closed badge's edge at 42, so the arrow is not
    // counted as text.
    EXPECT_GT(FindInk(Paint([&](ID2D1DeviceContext*) {
                          renderer_.DrawLinkBadge(20, 20, 96, theme_, 1.0f, L"C:\\Users\\", 1.0f, 300, nullptr);
                      }),
                      44, 98, 90, 112, [](uint32_t p) { return Red(p) > 200; })
                  .count,
              5)
        << "the target's text, in white on the accent";
}

TEST_F(ItemIconsTest, ALightAccentGetsADarkArrowAndADarkAccentAWhiteOne) {
    // Counts the pixels of one ink colour for a given accent. Each accent is tried with both inks,
    // so that the wrong arrow colour has to be absent as well as the right one present.
    const auto arrowPixels = [&](const D2D1_COLOR_F& accent, uint32_t ink) {
        theme_ = BuildTheme(false, accent);
        const test::Pixels pixels = Paint([&](ID2D1DeviceContext*) {
            renderer_.DrawLinkBadge(20, 20, 96, theme_, 1.0f, L"", 0.0f, 0, nullptr);
        });
        // Inside the badge's outline, which is drawn in the background colour.
        return FindInk(pixels, 24, 98, 38, 112, [&](uint32_t p) { return test::NearRgb(p, ink, 30); }).count;
    };
    EXPECT_GT(arrowPixels(D2D1::ColorF(0.6f, 0.85f, 1.0f), Rgb(21, 37, 59)), 15);
    EXPECT_EQ(arrowPixels(D2D1::ColorF(0.6f, 0.85f, 1.0f), 0xFFFFFFu), 0);
    EXPECT_GT(arrowPixels(kTestAccent, 0xFFFFFFu), 15);
    EXPECT_EQ(arrowPixels(kTestAccent, Rgb(21, 37, 59)), 0);
}

// --- The shield -----------------------------------------------------------------------------------

TEST_F(ItemIconsTest, TheShieldSitsOnADiscAtTheIconsLowerRightCorner) {
    // Red lets the disc and the shield be told from the untouched background by a simple
    // comparison.
    const D2D1_COLOR_F clear = D2D1::ColorF(1, 0, 0);
    const test::Pixels pixels = Paint(
        [&](ID2D1DeviceContext* dc) { DrawSystemItemShield(dc, D2D1::RectF(40, 40, 72, 72), 1.0f, theme_); }, clear);
    // c = 32 x 0.42 = 13.44: a disc of radius 6.72 about (68.64, 68.64) with the shield in its middle.
    EXPECT_TRUE(test::NearRgb(pixels.At(68, 68), ToRgb(ThemeColour(theme_, 2)), 20)) << "the shield";
    EXPECT_TRUE(test::NearRgb(pixels.At(68, 74), ToRgb(ThemeColour(theme_, 18)), 12)) << "the disc below it";
    EXPECT_EQ(test::Rgb(pixels.At(60, 60)), 0xFF0000u) << "nothing outside the disc";
    const ItemIconsInkBox disc = FindInk(pixels, 0, 0, 120, 120, [](uint32_t p) { return test::Rgb(p) != 0xFF0000u; });
    // 68.64 - 6.72 is 61.92 and 68.64 + 6.72 is 75.36. The centre lies a quarter of the diameter
    // inside the icon's corner: 72 - 13.44 / 4 = 68.64.
    EXPECT_NEAR(disc.left, 62, 1.5);
    EXPECT_NEAR(disc.right, 75, 1.5);

    // The disc is 11 DIP at least and 18 DIP at most.
    const auto width = [&](const D2D1_RECT_F& icon, float s) {
        const test::Pixels p =
            Paint([&](ID2D1DeviceContext* dc) { DrawSystemItemShield(dc, icon, s, theme_); }, clear);
        const ItemIconsInkBox box = FindInk(p, 0, 0, kItemIconsWidth, kItemIconsHeight, [](uint32_t q) { return test::Rgb(q) != 0xFF0000u; });
        // Without this check an empty box would give a negative width instead of 0.
        return box.count == 0 ? 0 : box.right - box.left + 1;
    };
    // 0.42 of 16 is 6.72, which is raised to 11, and 0.42 of 156 is 65.5, which is cut to 18. The
    // ring adds a pixel to the width at scale 1. Both limits grow with the scale, so scale 2 gives
    // 22 and a ring of 2.
    EXPECT_NEAR(width(D2D1::RectF(40, 40, 56, 56), 1.0f), 12, 1.5) << "11 of a 16 px icon, with its ring";
    EXPECT_NEAR(width(D2D1::RectF(40, 40, 196, 196), 1.0f), 19, 1.5) << "18 of a large one";
    EXPECT_NEAR(width(D2D1::RectF(40, 40, 56, 56), 2.0f), 24, 1.5) << "22 px at scale 2, with a 2 px ring";
    EXPECT_EQ(width(D2D1::RectF(40, 40, 40, 56), 1.0f), 0) << "nothing for an empty icon";
}

// --- The folder glyph -----------------------------------------------------------------------------

TEST_F(ItemIconsTest, TheFolderGlyphHasABackAndAFrontAndTheFineDesignFrom48Dip) {
    // One frame holds the three sizes side by side, so that each theme below is checked on the
    // same positions.
    const auto paint = [&]() {
        return Paint([&](ID2D1DeviceContext*) {
            renderer_.DrawFolderGlyph(10, 10, 24, theme_, 1.0f);
            renderer_.DrawFolderGlyph(60, 10, 48, theme_, 1.0f);
            renderer_.DrawFolderGlyph(130, 10, 47, theme_, 1.0f);
        });
    };
    test::Pixels pixels = paint();
    // At 24 px a unit of the small design is one pixel, so (22, 24) is unit (12, 14) of a glyph
    // that starts at (10, 10).
    EXPECT_TRUE(test::NearRgb(pixels.At(22, 24), Rgb(163, 175, 195), 2)) << "front";
    EXPECT_TRUE(test::NearRgb(pixels.At(26, 17), Rgb(127, 141, 166), 2)) << "back above the front";
    EXPECT_EQ(test::Rgb(pixels.At(25, 14)), 0xFFFFFFu) << "beside the tab";
    EXPECT_TRUE(test::NearRgb(pixels.At(84, 40), Rgb(163, 175, 195), 2)) << "front of the fine design";
    EXPECT_GT(Red(pixels.At(84, 28)), 163 + 8) << "its highlight line";
    // The same relative place as the highlight checked on the 48 px glyph, 24 across and 18 down
    // from the corner, so one pixel less in size is what removes the line.
    EXPECT_TRUE(test::NearRgb(pixels.At(154, 28), Rgb(163, 175, 195), 2)) << "47 DIP: no highlight line";

    theme_ = BuildTheme(true, kTestAccent);
    pixels = paint();
    EXPECT_TRUE(test::NearRgb(pixels.At(22, 24), Rgb(128, 144, 171), 2)) << "front on a dark theme";
    EXPECT_TRUE(test::NearRgb(pixels.At(26, 17), Rgb(95, 110, 136), 2)) << "back on a dark theme";

    theme_ = BuildTheme(false, kTestAccent);
    renderer_.highContrast = true;
    // The theme stays the light one; only the renderer's flag differs from the first frame, so the
    // changed front comes from the flag.
    pixels = paint();
    EXPECT_TRUE(test::NearRgb(pixels.At(84, 40), ToRgb(ThemeColour(theme_, 0)), 2)) << "a front of the background";
    // The bottom edge of the front (unit 80, y 50) is a one-pixel line of the dark text colour.
    EXPECT_GT(FindInk(pixels, 80, 46, 88, 54, [](uint32_t p) { return Red(p) < 200; }).count, 0)
        << "outlined in the text colour";
    // Turned off again so that the size 0 check runs with the ordinary drawing.
    renderer_.highContrast = false;
    EXPECT_EQ(Paint([&](ID2D1DeviceContext*) { renderer_.DrawFolderGlyph(10, 10, 0, theme_, 1.0f); })
                  .Count([](uint32_t p) { return test::Rgb(p) != 0xFFFFFFu; }),
              0)
        << "nothing at size 0";
}

// --- The picture of a body item -------------------------------------------------------------------

TEST_F(ItemIconsTest, AFolderKnownToBeEmptyShowsTheFolderGlyphInsteadOfTheShellIcon) {
    const RowPresentation row = ItemIconsFolder(L"Empty", L"C:\\data\\Empty");
    // The set holds the folder's name as the row shows it, not its path.
    view_.folder_size_sets[kFolderSizeEmptySet].insert(L"Empty");
    const test::Pixels pixels =
        Paint([&](ID2D1DeviceContext*) { renderer_.DrawItemPicture(DetailsItem(row, 20, 20), view_, theme_); });
    // The 24-unit design at 16 px: the front at unit (12, 14).
    EXPECT_TRUE(test::NearRgb(pixels.At(28, 29), Rgb(163, 175, 195), 3));
    EXPECT_TRUE(services_.shellIcons.Inspect().indexQueue.empty()) << "the shell is not asked";
    EXPECT_FALSE(services_.shellIcons.Inspect().workerRunning);

    // In the large-icon views the glyph stands a sixth of the icon lower.
    view_.view_mode = ViewMode::kLargeIcons;
    BodyItemState large = DetailsItem(row, 20, 20);
    large.icon_rect = D2D1::RectF(20, 20, 116, 116);
    large.thumbnail_rect = large.icon_rect;
    large.large_icons = true;
    const test::Pixels raised = Paint([&](ID2D1DeviceContext*) { renderer_.DrawItemPicture(large, view_, theme_); });
    const ItemIconsInkBox glyph = FindInk(raised, 0, 0, kItemIconsWidth, kItemIconsHeight, [](uint32_t p) { return test::Rgb(p) != 0xFFFFFFu; });
    // The first 16 is the sixth of the 96 px icon by which the glyph is lowered, the second is the
    // design's own top margin, so the top is at 52. The bottom, at unit 80, comes to 116.
    EXPECT_NEAR(glyph.top, 20 + 16 + 16, 1.5) << "the 96-unit back starts at unit 16";
    EXPECT_NEAR(glyph.bottom, 20 + 16 + 80, 1.5);
}

TEST_F(ItemIconsTest, AShortcutRowCarriesTheLinkBadgeAndAHiddenSystemRowTheShield) {
    theme_ = BuildTheme(false, kPinkAccent);
    const uint32_t accent = ToRgb(ThemeColour(theme_, 23));
    RowPresentation link = ItemIconsFile(L"Report.lnk");
    link.link_kind = 1;
    link.link_text = L"C:\\docs\\Report.docx";
    RowPresentation hidden = ItemIconsFile(L"desktop.ini", L"C:\\data\\desktop.ini");
    hidden.attributes |= FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    // Copied from the link row, so it still has its link kind and target; only the flag of an
    // entry that is gone can take the badge away.
    RowPresentation gone = link;
    gone.entry_flag = true;
    BodyItemState hiddenItem = DetailsItem(hidden, 20, 100);
    // The icon is faded, yet the checks below expect the shield and its disc close to their full
    // theme colours, so this opacity must not reach them.
    hiddenItem.icon_opacity = 0.42f;
    const test::Pixels pixels = Paint(
        [&](ID2D1DeviceContext*) {
            renderer_.DrawItemPicture(DetailsItem(link, 20, 40), view_, theme_);
            renderer_.DrawItemPicture(hiddenItem, view_, theme_);
            renderer_.DrawItemPicture(DetailsItem(gone, 120, 40), view_, theme_);
        },
        D2D1::ColorF(1, 0, 0));
    const auto isAccent = [&](uint32_t p) { return test::NearRgb(p, accent, 24); };
    // The icon at (20, 40) has its 8 px badge at x 20 to 28 and y 48 to 56. The range ends above
    // the hidden row and left of the row that is gone, so their pixels cannot count.
    const ItemIconsInkBox badge = FindInk(pixels, 0, 30, 110, 70, isAccent);
    EXPECT_GE(badge.count, 10);
    EXPECT_GE(badge.left, 19);
    EXPECT_LE(badge.right, 28);
    EXPECT_GE(badge.top, 47);
    EXPECT_LE(badge.bottom, 56);
    EXPECT_EQ(FindInk(pixels, 110, 30, 220, 70, isAccent).count, 0) << "an entry that is gone has no badge";

    // c = 11 for a 16 px icon: a disc of radius 5.5 about (33.25, 113.25) with the shield in it.
    EXPECT_TRUE(test::NearRgb(pixels.At(33, 113), ToRgb(ThemeColour(theme_, 2)), 20)) << "the shield";
    EXPECT_TRUE(test::NearRgb(pixels.At(33, 117), ToRgb(ThemeColour(theme_, 18)), 12)) << "its disc";
}

// --- The expanded name ----------------------------------------------------------------------------

TEST_F(ItemIconsTest, TheExpandedNameBoxIsEightDipWiderThanAShortNameAndCentredOnItsPlace) {
    Compositor& compositor = window_->Compositor();
    // Measured with the same text format the box's width is expected to follow, so the test does
    // not depend on a fixed font width.
    const float text = MeasureTextWidthCached(compositor.dwriteFactory.Get(), compositor.secondaryFormat.Get(), L"Report");
    ASSERT_GT(text, 10.0f);
    const D2D1_COLOR_F& back = ThemeColour(theme_, 0);
    const D2D1_COLOR_F& selection = ThemeColour(theme_, 6);
    // The selection colour is translucent, so the visible fill is the background moved towards it
    // by its alpha, channel by channel: an alpha of 0.25 would go a quarter of the way.
    const uint32_t fill = ToRgb(D2D1::ColorF(back.r + (selection.r - back.r) * selection.a,
                                             back.g + (selection.g - back.g) * selection.a,
                                             back.b + (selection.b - back.b) * selection.a));
    // A fill equal to the background would match the box's search in the wrong places, so the test
    // stops here.
    ASSERT_NE(fill, ToRgb(back));
    const test::Pixels pixels = Paint([&](ID2D1DeviceContext*) {
        // The bottom of 0 lies above the top of 60, so the rectangle can only give the place: the
        // centre at x 150 and the top. The height has to come from the text.
        renderer_.DrawExpandedItemName(L"Report", D2D1::RectF(50, 60, 250, 0), ThemeColour(theme_, 1), theme_, {},
                                       true);
    });
    const ItemIconsInkBox box = FindInk(pixels, 0, 0, kItemIconsWidth, kItemIconsHeight, [&](uint32_t p) { return test::NearRgb(p, fill, 3); });
    ASSERT_GT(box.count, 0);
    EXPECT_NEAR(box.right - box.left + 1, text + 8, 3.0) << "the fill inside its 1 px outline";
    // One is added because right is inclusive: a box from 100 to 199 has its centre at 150.
    EXPECT_NEAR((box.left + box.right + 1) / 2.0, 150, 1.5);
    EXPECT_NEAR(box.top, 58, 1.5);
    EXPECT_GE(box.bottom - box.top + 1, 21) << "at least 18 + 5 DIP with its outline";
    // Searching only within the fill's box keeps the outline above and to the left of it out of
    // the count.
    EXPECT_GT(FindInk(pixels, box.left, box.top, box.right, box.bottom, [](uint32_t p) { return Red(p) < 128; }).count,
              5)
        << "the name is drawn in it";
}

}  // namespace
}  // namespace quorl::ui
