/*
 * Checks how a command line becomes start settings, and the small decisions about time and
 * position that the main window rests on. The launch tests build an argument list, parse it into a
 * fresh LaunchOptions and compare the resulting fields with a table of cases. The title bar tests
 * go from a point to an element and from an element to a Windows hit code. The frame, timer and
 * rate tests pass in their own times, so they need no waiting; just the clock test at the end
 * sleeps. Most expected numbers sit right at a limit, so a shifted bound or a changed default
 * shows up as a named case.
 */
#include "app/window/launch_options.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "app/window/main_window.h"
#include "app/window/test_hooks.h"
#include "app/window/main_timer.h"
#include "ui/graphics/window_dpi.h"
#include "ui/renderer/main_renderer.h"
#include "ui/preview/preview_cache_bundle.h"
#include "ui/view_model/hit_test/window_hit_test.h"
#include "ui/view_model/window_view_model.h"

namespace quorl {
namespace {

// Puts a program name in front, because the parser and IsTestLaunch read real arguments from index
// 1 on. A list built without it would lose its first argument.
std::vector<std::wstring> Args(std::initializer_list<const wchar_t*> rest) {
    std::vector<std::wstring> arguments{L"quorl.exe"};
    for (const wchar_t* a : rest) arguments.emplace_back(a);
    return arguments;
}

// startPath is expected to be filled just where --shot has its value; a normal start reports its
// folder in launchPath. An empty text means the field stays unset.
struct PathCase {
    const char* name;
    std::vector<std::wstring> arguments;
    const wchar_t* startPath;
    const wchar_t* launchPath;
};

// The first plain argument is kept, and a later one replaces it when it closes the command line:
// a, b, c gives c, but a, b, --dark gives a. With --shot p.png D:\x the picture path belongs to
// the switch, so D:\x is the plain path and goes to startPath, while launchPath stays empty.
TEST(LaunchOptionsTest, PlainArgumentsChooseTheStartPath) {
    const PathCase cases[] = {
        {"none", Args({}), L"", L""},
        {"three plain: the last replaces the first", Args({L"C:\\a", L"C:\\b", L"C:\\c"}), L"", L"C:\\c"},
        {"two plain then a switch: the first", Args({L"C:\\a", L"C:\\b", L"--dark"}), L"", L"C:\\a"},
        {"unknown hyphen switch is never a path", Args({L"-x", L"--nope"}), L"", L""},
        {"Embedding in any case is not a path", Args({L"/eMBedDing"}), L"", L""},
        {"RegServer is not a path", Args({L"/REGSERVER"}), L"", L""},
        {"another slash text is a path", Args({L"/other"}), L"", L"/other"},
        {"shot without a folder starts at C:", Args({L"--shot", L"C:\\p.png"}), L"C:\\", L""},
        {"shot keeps the plain start path", Args({L"--shot", L"C:\\p.png", L"D:\\x"}), L"D:\\x", L""},
        {"shot as the last argument is no shot", Args({L"--shot"}), L"", L""},
        {"size without values falls through", Args({L"C:\\a", L"--size"}), L"", L"C:\\a"},
    };
    for (const PathCase& c : cases) {
        LaunchOptions options;
        ParseLaunchOptions(c.arguments, options);
        EXPECT_EQ(options.startPath, std::wstring(c.startPath)) << c.name;
        EXPECT_EQ(options.launchPath, std::wstring(c.launchPath)) << c.name;
    }
}

// The switch needs a following argument to take effect. As the last argument it leaves shot false,
// although IsTestLaunch still counts the same command line as a test launch.
TEST(LaunchOptionsTest, ShotIsOnlyARunWithItsValue) {
    LaunchOptions last;
    ParseLaunchOptions(Args({L"--shot"}), last);
    EXPECT_FALSE(last.shot);
    LaunchOptions given;
    ParseLaunchOptions(Args({L"--shot", L"C:\\out\\p.png"}), given);
    EXPECT_TRUE(given.shot);
    EXPECT_EQ(given.shotPath, L"C:\\out\\p.png");
}

// Zero in a numeric field stands for a switch that was absent or ignored, since these fields start
// at 0.
struct ValueCase {
    const char* name;
    std::vector<std::wstring> arguments;
    int32_t width, height, group;
    float scale;
};

// Out-of-range values are pulled to the nearest bound instead of being refused: 100x100 gives
// 320x240, a scale ends between 1.0 and 2.5, a group between 0 and 6. Text that does not hold two
// numbers leaves both sizes at 0, so one good number alone changes nothing.
TEST(LaunchOptionsTest, NumericSwitchesAreClamped) {
    const ValueCase cases[] = {
        {"size 100x100 is raised to 320x240", Args({L"--size", L"100x100"}), 320, 240, 0, 0.0f},
        {"size 800x600 is kept", Args({L"--size", L"800x600"}), 800, 600, 0, 0.0f},
        {"a size without two numbers is ignored", Args({L"--size", L"800"}), 0, 0, 0, 0.0f},
        {"a size that is text is ignored", Args({L"--size", L"wide"}), 0, 0, 0, 0.0f},
        {"scale 3 becomes 2.5", Args({L"--shot-scale", L"3"}), 0, 0, 0, 2.5f},
        {"scale 0.5 becomes 1.0", Args({L"--shot-scale", L"0.5"}), 0, 0, 0, 1.0f},
        {"group 9 becomes 6", Args({L"--shot-group", L"9"}), 0, 0, 6, 0.0f},
        {"a negative group becomes 0", Args({L"--shot-group", L"-3"}), 0, 0, 0, 0.0f},
    };
    // All four fields are compared in each row, so a switch that wrote into a neighbouring field
    // would fail too.
    for (const ValueCase& c : cases) {
        LaunchOptions options;
        ParseLaunchOptions(c.arguments, options);
        EXPECT_EQ(options.shotWidth, c.width) << c.name;
        EXPECT_EQ(options.shotHeight, c.height) << c.name;
        EXPECT_EQ(options.shotGroup, c.group) << c.name;
        EXPECT_FLOAT_EQ(options.shotScale, c.scale) << c.name;
    }
}

// The flag has three states: 1 for dark, 0 for light and -1 when neither switch was given. A light
// switch after a dark one wins.
TEST(LaunchOptionsTest, ThemeSwitchesSetTheDarkFlag) {
    LaunchOptions dark;
    ParseLaunchOptions(Args({L"--dark"}), dark);
    EXPECT_EQ(dark.darkFlag, 1);
    LaunchOptions light;
    ParseLaunchOptions(Args({L"--dark", L"--light"}), light);
    EXPECT_EQ(light.darkFlag, 0);
    LaunchOptions none;
    ParseLaunchOptions(Args({}), none);
    EXPECT_EQ(none.darkFlag, -1);
}

// The comparison respects case, unlike the slash switches, and the switch may stand at any place
// after the program name. The last row skips Args on purpose, so that --selftest sits at index 0,
// where it must not count.
TEST(LaunchOptionsTest, TestLaunchSwitchesAreExact) {
    const struct {
        const char* name;
        std::vector<std::wstring> arguments;
        bool test;
    } cases[] = {
        {"shot anywhere", Args({L"C:\\x", L"--shot"}), true},
        {"test instance", Args({L"--test-instance"}), true},
        {"colour dialog", Args({L"--colorpickdialog"}), true},
        {"case differs", Args({L"--SHOT"}), false},
        {"plain start", Args({L"C:\\x", L"--dark"}), false},
        {"the program name does not count", {L"--selftest"}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsTestLaunch(c.arguments), c.test) << c.name;
}

// Null and empty texts count as non-paths, so a caller may pass them without a check. A hyphen at
// the start is enough to rule a text out, but a slash word must match a whole known name:
// /Embeddings has one letter too many and remains a path.
TEST(LaunchOptionsTest, NonPathArguments) {
    EXPECT_TRUE(IsNonPathArgument(nullptr));
    EXPECT_TRUE(IsNonPathArgument(L""));
    EXPECT_TRUE(IsNonPathArgument(L"-"));
    EXPECT_TRUE(IsNonPathArgument(L"/automation"));
    EXPECT_TRUE(IsNonPathArgument(L"/UnRegServer"));
    EXPECT_FALSE(IsNonPathArgument(L"/Embeddings"));
    EXPECT_FALSE(IsNonPathArgument(L"C:\\"));
}

// A dot counts as the start of an extension only after the last backslash; otherwise v1.2\shot
// would be cut inside the folder name. The suffix .timing.txt has 11 characters, so 255 characters
// without a dot would become 266, and the result is empty rather than cut short.
TEST(TimingFileTest, NameAndText) {
    const struct {
        const char* name;
        std::wstring shot;
        std::wstring timing;
    } rows[] = {
        {"the extension goes", L"C:\\out\\shot.png", L"C:\\out\\shot.timing.txt"},
        {"no dot: appended", L"C:\\out\\shot", L"C:\\out\\shot.timing.txt"},
        {"a dot in a folder name stays", L"C:\\a.b\\shot", L"C:\\a.b\\shot.timing.txt"},
        {"a versioned folder keeps its name", L"C:\\work\\v1.2\\shot", L"C:\\work\\v1.2\\shot.timing.txt"},
        {"only the last dot of the name", L"C:\\v1.2\\a.b.png", L"C:\\v1.2\\a.b.timing.txt"},
        {"a name that is all extension", L"C:\\out\\.png", L"C:\\out\\.timing.txt"},
        {"too long for 260 characters", std::wstring(255, L'x'), std::wstring()},
    };
    for (const auto& row : rows) EXPECT_EQ(TimingFilePath(row.shot), row.timing) << row.name;
    // Times are rounded to two decimals, 12.346 to 12.35, and a time of 0 is still written, so the
    // text keeps its three lines.
    EXPECT_EQ(FormatTimingText(L"C:\\", 12.346, 0), "path=C:\\\nfirst_frame_ms=12.35\nenum_sort_done_ms=0.00\n");
}

// The mode is the position of the name in the list of views, from 0 to 7. Names must match in full
// apart from case, with no trimming. Mode 5 is both details and the default, which is why unknown
// names end there.
TEST(LaunchOptionsTest, ViewNamesAreThoseOfTheFolderViewsInAnyCase) {
    const struct {
        const char* name;
        const wchar_t* view;
        int32_t mode;
    } rows[] = {
        {"extra-large icons", L"extra-large-icons", 0},
        {"large icons in capitals", L"LARGE-ICONS", 1},
        {"medium icons in mixed case", L"Medium-Icons", 2},
        {"small icons", L"small-icons", 3},
        {"list", L"list", 4},
        {"details", L"details", 5},
        {"tiles in capitals", L"TILES", 6},
        {"content", L"content", 7},
        {"the short name is no view", L"large", 5},
        {"a leading blank is no view", L" tiles", 5},
        {"empty", L"", 5},
    };
    for (const auto& row : rows) {
        LaunchOptions options;
        ParseLaunchOptions(Args({L"--view", row.view}), options);
        EXPECT_EQ(options.viewMode, row.mode) << row.name;
    }
    LaunchOptions last;
    ParseLaunchOptions(Args({L"--view"}), last);
    EXPECT_EQ(last.viewMode, 5) << "without a value the switch is ignored";
}

// At scale 1 each button is 46 wide in a window of 800: close covers 754 to 799, maximise 708 to
// 753, minimise 662 to 707, so 661 is plain caption. At 1.5 a button is 69 wide and close starts
// at 731, which puts 730 on maximise. The band grows from 48 to 72 in the same way, so y 71 is
// still inside.
TEST(TitleBarTest, CaptionButtonsFromTheRight) {
    const struct {
        const char* name;
        float scale, x, y;
        quorl::ui::ElementId element;
    } cases[] = {
        {"close at the right edge", 1.0f, 799, 10, ui::ElementId::CloseWindow},
        {"close starts 46 from the right", 1.0f, 754, 10, ui::ElementId::CloseWindow},
        {"maximise just left of close", 1.0f, 753, 10, ui::ElementId::MaximizeRestore},
        {"minimise", 1.0f, 700, 10, ui::ElementId::Minimize},
        {"caption left of the buttons", 1.0f, 661, 10, ui::ElementId::None},
        {"below the band no caption button", 1.0f, 799, 48, ui::ElementId::None},
        {"scaled band still holds y 71", 1.5f, 799, 71, ui::ElementId::CloseWindow},
        {"scaled maximise", 1.5f, 800 - 70, 10, ui::ElementId::MaximizeRestore},
    };
    ui::PreviewCacheBundle services;
    const ui::WindowViewModel vm;
    for (const auto& c : cases) {
        // A new renderer for each row keeps the scale of one case out of the next. The shared
        // services are declared before the loop and so outlive each renderer.
        ui::MainRenderer renderer(services);
        renderer.SetDpiScale(c.scale);
        EXPECT_EQ(ui::HitTestWindow(renderer, vm, D2D1_RECT_F{0, 0, 800, 600}, c.x, c.y).element, c.element) << c.name;
    }
}

// Windows handles the caption and button codes itself: HTCAPTION lets the window be dragged, and
// HTMAXBUTTON lets Windows 11 offer its snap layouts. Tabs and the settings button must answer
// HTCLIENT, or their clicks would not arrive as ordinary client mouse messages. None also results
// below the band, so the element alone does not prove that a point is in the caption.
TEST(TitleBarTest, TitleBandCodes) {
    EXPECT_EQ(TitleBandHitCode(ui::ElementId::CloseWindow), static_cast<UINT>(HTCLOSE));
    EXPECT_EQ(TitleBandHitCode(ui::ElementId::MaximizeRestore), static_cast<UINT>(HTMAXBUTTON));
    EXPECT_EQ(TitleBandHitCode(ui::ElementId::Minimize), static_cast<UINT>(HTMINBUTTON));
    EXPECT_EQ(TitleBandHitCode(ui::ElementId::None), static_cast<UINT>(HTCAPTION));
    EXPECT_EQ(TitleBandHitCode(ui::ElementId::Tab), static_cast<UINT>(HTCLIENT));
    EXPECT_EQ(TitleBandHitCode(ui::ElementId::SettingsButton), static_cast<UINT>(HTCLIENT));
}

TEST(RendererWantsFrameTest, OnlyWhatMovesAsksForFrames) {
    ui::PreviewCacheBundle services;
    // This must remain a constant: the lambdas below read it without capturing it, and only
    // lambdas without captures convert to the plain function pointer in the table.
    const uint64_t now = 100000;
    const struct {
        const char* name;
        void (*set)(ui::MainRenderer&);
        bool wanted;
    } cases[] = {
        {"a renderer at rest", [](ui::MainRenderer&) {}, false},
        {"the sidebar collapse runs", [](ui::MainRenderer& r) { r.collapseAnimating = true; }, true},
        {"a drawer keeps animating", [](ui::MainRenderer& r) { r.keepAnimating = true; }, true},
        {"the pane body keeps animating", [](ui::MainRenderer& r) { r.keepAnimatingBody = true; }, true},
        {"the status spinner turns", [](ui::MainRenderer& r) { r.statusSpinnerRunning = true; }, true},
        {"a completion mark 1999 ms old", [](ui::MainRenderer& r) { r.statusCompletionMs = now - 1999; }, true},
        {"a completion mark 2000 ms old", [](ui::MainRenderer& r) { r.statusCompletionMs = now - 2000; }, false},
        {"a click flash 271 ms old", [](ui::MainRenderer& r) { r.clickFlashElement = 5, r.clickFlashMs = now - 271; }, true},
        {"a click flash 500 ms old", [](ui::MainRenderer& r) { r.clickFlashElement = 5, r.clickFlashMs = now - 500; }, false},
    };
    for (const auto& c : cases) {
        // Each row sets one cause on a renderer at rest, so a wanted frame can come from that
        // cause alone.
        ui::MainRenderer renderer(services);
        c.set(renderer);
        EXPECT_EQ(RendererWantsFrame(renderer, now), c.wanted) << c.name;
    }
    // A flash older than 1200 ms is cleared and asks for the one frame that takes it away.
    ui::MainRenderer renderer(services);
    // The question changes the renderer here: the first call resets the element to -1 and answers
    // true, and the second finds no flash and answers false.
    renderer.clickFlashElement = 5;
    renderer.clickFlashMs = now - 1201;
    EXPECT_TRUE(RendererWantsFrame(renderer, now));
    EXPECT_EQ(renderer.clickFlashElement, -1);
    EXPECT_FALSE(RendererWantsFrame(renderer, now));

    // An opening popup list is stepped by the question itself and asks for frames until it stands still.
    ui::MainRenderer withList(services);
    ui::PopupListSpec spec;
    spec.rows.resize(3);
    spec.currentIndex = 1;
    withList.popupList.Show(std::move(spec), D2D1_RECT_F{0, 0, 10, 10}, D2D1_RECT_F{0, 0, 800, 600}, 1.0f, true);
    // Later times are counted from the list's own start, because Show does not take the made-up
    // time used above.
    const uint64_t opened = withList.popupList.fadeStart;
    EXPECT_TRUE(RendererWantsFrame(withList, opened + 16));
    EXPECT_GT(withList.popupList.fade, 0.0f) << "the fade was stepped";
    // Starts at 1 for the question already asked at 16 ms. The loop goes on in steps of 17 ms, at
    // 33, 50 and so on, and gives up at 200, so a list that never settles fails the test instead
    // of hanging it.
    int frames = 1;
    while (frames < 200 && RendererWantsFrame(withList, opened + 16 + 17 * static_cast<uint64_t>(frames))) ++frames;
    EXPECT_LT(frames, 200) << "a list at rest asks for no more frames";
    EXPECT_FLOAT_EQ(withList.popupList.position, 1.0f);
}

// Being hidden is decided first and gives 200 ms whatever the deadline. A visible window ticks
// every 16 ms while the time is below the deadline, and every 100 ms from the deadline on.
TEST(TickTimerTest, Periods) {
    EXPECT_EQ(TickTimerPeriodFor(false, 10, 5000), 200u) << "hidden, even right after input";
    EXPECT_EQ(TickTimerPeriodFor(true, 10, 5000), 16u) << "active";
    EXPECT_EQ(TickTimerPeriodFor(true, 5000, 5000), 100u) << "the deadline itself is idle";
}

// End times are in nanoseconds. After a gap of 300 ms the older entries are dropped, and a single
// end time gives no interval to measure, so the earlier rate of 7 stands.
TEST(FrameRateTest, SlidingWindow) {
    FrameStats paused;
    paused.framesPerSecond = 7;
    for (int i = 0; i < 5; ++i) NoteFrameEnd(paused, static_cast<int64_t>(i) * 300000000);
    EXPECT_EQ(paused.frameEndTimes.size(), 1u) << "frames 300 ms apart restart the window";
    EXPECT_EQ(paused.framesPerSecond, 7) << "and keep the rate";
    FrameStats steady;
    for (int i = 0; i <= 70; ++i) NoteFrameEnd(steady, static_cast<int64_t>(i) * 16000000);
    // Frames 16 ms apart give 1000 / 16 = 62.5. The tolerance is tight enough to tell intervals
    // from end times: 71 end times over 1.12 s would give about 63.4.
    EXPECT_NEAR(steady.framesPerSecond, 62.5, 0.1);
    EXPECT_EQ(steady.lastFrameEnd, 70 * 16000000LL);
}

TEST(QpcClockTest, Advances) {
    const int64_t before = QpcMilliseconds();
    Sleep(20);
    // Sleep works in system timer ticks and can return a little early, hence 15 rather than 20.
    // There is no upper bound, since a busy machine may wake the thread much later.
    EXPECT_GE(QpcMilliseconds() - before, 15);
}

}  // namespace
}  // namespace quorl
