// Main windows created in this process, with their own procedure: what they answer, and how two of
// them close.

#include "app/window/main_window.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>

#include "app/window/app_messages.h"
#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "ui/preview/window_ops/hover_card.h"
#include "app/input/inline_edits.h"
#include "app/places/bitlocker_unlock.h"
#include "app/places/share_connect.h"
#include "app/panes/window_ops/virtual_location.h"
#include "common/owned_payload.h"
#include "app/window/window_registry.h"
#include "core/ui_language.h"
#include "fs/network_path_probe.h"
#include "fs/path_forms.h"
#include "tests/app/pane_test_support.h"
#include "tests/app/shown_window.h"
#include "tests/support/temp_dir.h"

namespace quorl {
namespace {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterMainWindowClass(GetModuleHandleW(nullptr), nullptr, nullptr);
        first_ = std::make_unique<AppState>();
        // A test instance never reads or writes the user's session and keeps its settings to itself.
        first_->testInstance = true;
        first_->launch.testInstance = true;
    }

    void TearDown() override {
        for (AppState* state : {second_.get(), first_.get()}) {
            if (state != nullptr && state->hwnd != nullptr && IsWindow(state->hwnd)) DestroyWindow(state->hwnd);
        }
        DropQuit();
        second_.reset();
        first_.reset();
    }

    static HWND Create(AppState& state) {
        return CreateWindowExW(kMainWindowExStyle, kMainWindowClass, kMainWindowTitle, kMainWindowStyle, 60, 60, 900,
                               640, nullptr, nullptr, GetModuleHandleW(nullptr), &state);
    }

    static void Pump() {
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                quitSeen_ = true;
                continue;
            }
            DispatchMessageW(&message);
        }
    }

    static void DropQuit() {
        Pump();
        quitSeen_ = false;
    }

    std::unique_ptr<AppState> first_;
    std::unique_ptr<AppState> second_;
    static inline bool quitSeen_ = false;
};

TEST_F(MainWindowTest, ADpiChangeScalesTheMinimumTrackingSize) {
    const HWND window = Create(*first_);
    ASSERT_NE(window, nullptr);
    RECT suggested{60, 60, 60 + 1350, 60 + 960};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    EXPECT_FLOAT_EQ(first_->dpiScale, 1.5f);
    MINMAXINFO info{};
    SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 480);
    EXPECT_EQ(info.ptMinTrackSize.y, 630);
    RECT placed{};
    ASSERT_TRUE(GetWindowRect(window, &placed));
    EXPECT_EQ(placed.right - placed.left, 1350) << "the window takes the suggested rectangle";
}

TEST_F(MainWindowTest, SettingsChangedAfterCreationReachTheRenderer) {
    const HWND window = Create(*first_);
    ASSERT_NE(window, nullptr);
    ui::MainRenderer& renderer = first_->renderer;
    ASSERT_FALSE(renderer.detailsPaneShown);
    first_->settings.list_zebra_rows = !renderer.listZebraRows;
    first_->settings.details_columns = 0xFF;
    first_->settings.row_height = 40;
    first_->settings.ui_font_scale = 100;
    first_->detailsPanel = true;
    first_->detailsPanelWidth = 420.0f;
    // The star button switched off and the row buttons ordered star, more, new tab.
    first_->contextMenuConfig.hiddenOwnCommands = 1u << 11;
    first_->contextMenuConfig.ownOrders[2] = {11, 12, 10};
    WriteRendererSettings(*first_);
    EXPECT_EQ(renderer.nameRowButtons, 0xC6u) << "the row buttons follow the context-menu configuration";
    first_->contextMenuConfig = app::ContextMenuConfig{};
    EXPECT_EQ(renderer.listZebraRows, first_->settings.list_zebra_rows);
    EXPECT_EQ(renderer.detailsColumns, 0x7Cu) << "only the optional column kinds are kept";
    EXPECT_FLOAT_EQ(renderer.rowHeightSettingDip, 40.0f);
    EXPECT_TRUE(renderer.detailsPaneShown);
    EXPECT_FLOAT_EQ(renderer.detailsPaneWidthSettingDip, 420.0f);
    WriteRendererSettings(*first_);
    EXPECT_EQ(renderer.nameRowButtons, 7u) << "all three buttons in their default order";
}

TEST_F(MainWindowTest, ANewWindowTakesTheAccentAndBackdropOfItsSettings) {
    ASSERT_NE(Create(*first_), nullptr);
    // Only the first window reads the settings file; a later one starts from the settings it is given.
    second_ = std::make_unique<AppState>(first_->shared);
    second_->testInstance = true;
    second_->launch.testInstance = true;
    // The window takes its colours from the settings, not from the system's colorization colour.
    second_->settings.accent_rgb = L"#FF8000";
    // A background image keeps any backdrop material off; the window counts as having its backdrop.
    second_->settings.background_image = L"C:\\pictures\\wall.png";
    second_->settings.window_effect = L"mica-alt";
    ASSERT_NE(Create(*second_), nullptr);
    EXPECT_FLOAT_EQ(second_->accentColor.r, 1.0f);
    EXPECT_FLOAT_EQ(second_->accentColor.g, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(second_->accentColor.b, 0.0f);
    EXPECT_TRUE(second_->materialApplied);
}

TEST_F(MainWindowTest, EditControlsTakeTheThemeColours) {
    HIGHCONTRASTW contrast{};
    contrast.cbSize = sizeof(contrast);
    if (SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0) &&
        (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0) {
        GTEST_SKIP() << "high contrast is on; the edits then take the system colours";
    }
    const HWND window = Create(*first_);
    ASSERT_NE(window, nullptr);
    HDC dc = GetDC(window);
    ASSERT_NE(dc, nullptr);
    const struct {
        const char* name;
        bool dark;
        COLORREF text;
        COLORREF background;
    } cases[] = {
        {"light", false, RGB(0x1A, 0x1A, 0x1A), RGB(0xFF, 0xFF, 0xFF)},
        {"dark", true, RGB(0xFF, 0xFF, 0xFF), RGB(0x1E, 0x1E, 0x1E)},
    };
    for (const auto& c : cases) {
        // As a theme change does: the flag, then the edit boxes' brush.
        first_->dark = c.dark;
        quorl::ApplyThemeMode(*first_);
        const auto brush = reinterpret_cast<HBRUSH>(SendMessageW(window, WM_CTLCOLOREDIT,
                                                                 reinterpret_cast<WPARAM>(dc), 0));
        ASSERT_NE(brush, nullptr) << c.name;
        EXPECT_EQ(GetTextColor(dc), c.text) << c.name;
        EXPECT_EQ(GetBkColor(dc), c.background) << c.name;
        EXPECT_EQ(GetBkMode(dc), OPAQUE) << c.name;
        LOGBRUSH info{};
        ASSERT_EQ(GetObjectW(brush, sizeof(info), &info), static_cast<int>(sizeof(info))) << c.name;
        EXPECT_EQ(info.lbColor, c.background) << c.name << ": the brush follows the theme";
    }
    ReleaseDC(window, dc);
}

TEST_F(MainWindowTest, ClosingOneOfTwoWindowsKeepsTheProgramRunning) {
    const HWND first = Create(*first_);
    ASSERT_NE(first, nullptr);
    second_ = std::make_unique<AppState>(first_->shared);
    const HWND second = Create(*second_);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(FrontWindow(), second_.get()) << "the window created last is first in the registry";
    ASSERT_NE(first_->activePane, nullptr) << "every window gets a first tab";
    ASSERT_NE(second_->activePane, nullptr);

    SendMessageW(second, WM_CLOSE, 0, 0);
    Pump();
    EXPECT_FALSE(IsWindow(second));
    EXPECT_TRUE(IsWindow(first));
    EXPECT_FALSE(quitSeen_) << "the program goes on while a window is open";
    EXPECT_TRUE(IsOnlyRegisteredWindow(first));

    SendMessageW(first, WM_CLOSE, 0, 0);
    Pump();
    EXPECT_FALSE(IsWindow(first));
    EXPECT_TRUE(quitSeen_) << "closing the last window ends the message loop";
    EXPECT_EQ(FrontWindow(), nullptr);
}

TEST_F(MainWindowTest, LeavingTheProgramReleasesTheMouse) {
    const HWND window = Create(*first_);
    ASSERT_NE(window, nullptr);
    SetCapture(window);
    ASSERT_EQ(GetCapture(), window);
    EXPECT_EQ(SendMessageW(window, WM_ACTIVATEAPP, TRUE, 0), 0);
    EXPECT_EQ(GetCapture(), window) << "coming back keeps the capture";
    EXPECT_EQ(SendMessageW(window, WM_ACTIVATEAPP, FALSE, 0), 0);
    EXPECT_EQ(GetCapture(), nullptr);
}

// A record that says when it is freed. The window's own start-up work posts records of its own at
// any moment, so the test follows its record rather than the process-wide count.
struct WatchedPayload {
    bool* freed = nullptr;
    ~WatchedPayload() {
        if (freed != nullptr) *freed = true;
    }
};

TEST_F(MainWindowTest, ResultsStillQueuedForADestroyedWindowAreFreed) {
    const HWND window = Create(*first_);
    ASSERT_NE(window, nullptr);
    bool freed = false;
    auto result = std::make_unique<WatchedPayload>();
    result->freed = &freed;
    ASSERT_TRUE(PostOwnedPayload(window, AppMessage::ShareConnectDone, std::move(result)));
    EXPECT_FALSE(freed) << "the record waits in the queue";
    DestroyWindow(window);  // before the posted result was handled
    EXPECT_TRUE(freed) << "the record went with the window";
}

// One message number carries both the duplicate finder's drive list and its scan progress; the
// window takes the drive list by its type and leaves a record of any other type alone.
TEST_F(MainWindowTest, TheDriveListIsTakenByItsTypeOnItsMessage) {
    const HWND window = Create(*first_);
    ASSERT_NE(window, nullptr);
    auto list = std::make_unique<DuplicateDriveList>();
    list->drives.resize(1);
    list->drives[0].rootPath = L"Q:\\";
    list->drives[0].label = L"Archive";
    first_->duplicateDrivesLoading = true;
    ASSERT_TRUE(PostOwnedPayload(window, AppMessage::DuplicateScanProgress, std::move(list)));
    bool freed = false;
    auto other = std::make_unique<WatchedPayload>();
    other->freed = &freed;
    ASSERT_TRUE(PostOwnedPayload(window, AppMessage::DuplicateScanProgress, std::move(other)));
    Pump();
    ASSERT_EQ(first_->duplicateDrives.size(), 1u);
    EXPECT_EQ(first_->duplicateDrives[0].label, L"Archive");
    EXPECT_FALSE(first_->duplicateDrivesLoading);
    EXPECT_FALSE(freed) << "a record of another type is not taken as a drive list";
    DestroyWindow(window);
    EXPECT_TRUE(freed) << "it goes with the window";
}

// Neither BitLocker nor SMB shares exist under Wine, so the answers of the unlock prompt and of the
// share probe are posted as their threads post them, and the window procedure hands them on.
TEST_F(MainWindowTest, PostedUnlockAndShareAnswersReachThePanes) {
    test::UseTestStrings();
    const HWND window = Create(*first_);
    ASSERT_NE(window, nullptr);
    // The first window asks the Recycle Bin once as it starts, and that answer is a record of its
    // own: let it arrive before the records are counted. A shell that cannot answer still posts
    // at once, so the bound only matters where the query hangs.
    test::PumpMessagesUntil([this] { return first_->recycleOccupancy.valid; }, 5000);
    Pump();
    const std::wstring& locked_title = ui::LocalizedString(2580);
    ASSERT_FALSE(locked_title.empty());
    struct Case {
        const char* name;
        std::wstring path;
        bool drive_answer;  // else a share answer with `error`
        uint32_t error;
        std::wstring title;
        std::wstring text;
    };
    const Case cases[] = {
        {"wrong password", L"\\\\?\\UNC\\srv\\share\\docs", false, 1326, ui::LocalizedString(1265),
         ShareConnectErrorText(1326)},
        {"server not found", L"\\\\?\\UNC\\srv\\share\\docs", false, 53, ui::LocalizedString(1264),
         ShareConnectErrorText(53)},
        {"drive still locked", L"\\\\?\\D:\\Data", true, 0, locked_title, ui::LocalizedString(2582)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.title.empty());
        ASSERT_FALSE(c.text.empty()) << "the system has a text for the error";
        app::Pane& pane = *test::AddLayoutTab(*first_, {c.path})[0];
        pane.offline = !c.drive_answer;
        pane.banner_title = c.drive_answer ? locked_title : std::wstring(L"before");
        pane.banner_text = L"before";
        if (c.drive_answer) {
            auto result = std::make_unique<BitLockerUnlockResult>();
            result->drive_root = L"D:\\";
            result->unlocked = false;
            ASSERT_TRUE(PostOwnedPayload(window, AppMessage::DriveUnlockDone, std::move(result)));
        } else {
            auto result = std::make_unique<ShareConnectResult>();
            result->share_root = L"\\\\SRV\\share";
            result->error = c.error;
            ASSERT_TRUE(PostOwnedPayload(window, AppMessage::ShareConnectDone, std::move(result)));
        }
        const size_t pending = PendingOwnedPayloads();
        Pump();
        EXPECT_EQ(PendingOwnedPayloads(), pending - 1) << "the handler took the answer";
        EXPECT_EQ(pane.banner_title, c.title);
        EXPECT_EQ(pane.banner_text, c.text);
        EXPECT_FALSE(pane.loading) << "a failed answer loads nothing";
        first_->tabs.tabs.pop_back();
    }
}

// The keys, the mouse's side buttons and the browser keys move the active pane; command 1001 is the
// user's reload.
TEST_F(MainWindowTest, HistoryKeysButtonsAndReloadReachTheActivePane) {
    const HWND window = Create(*first_);
    ASSERT_NE(window, nullptr);
    test::TempDir dir;
    const std::wstring parent = fs::ToExtendedPath(dir.Child(L"A"));
    const std::wstring child = parent + L"\\B";
    ASSERT_TRUE(CreateDirectoryW(parent.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(child.c_str(), nullptr));
    app::Pane& pane = *test::AddLayoutTab(*first_, {child})[0];
    first_->tabs.active_tab = first_->tabs.tabs.size() - 1;
    first_->tabs.tabs.back()->SyncLayout();
    SyncActiveTab(*first_);
    ASSERT_EQ(first_->activePane, &pane);

    constexpr LPARAM kAltDown = 1 << 29;
    const LPARAM key_back = MAKELPARAM(0, FAPPCOMMAND_KEY | APPCOMMAND_BROWSER_BACKWARD);
    const LPARAM key_forward = MAKELPARAM(0, FAPPCOMMAND_KEY | APPCOMMAND_BROWSER_FORWARD);
    struct Step {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        std::wstring path;
    };
    const Step steps[] = {
        {"Alt+Up", WM_SYSKEYDOWN, VK_UP, kAltDown, parent},
        {"Alt+Left", WM_SYSKEYDOWN, VK_LEFT, kAltDown, child},
        {"Alt+Right", WM_SYSKEYDOWN, VK_RIGHT, kAltDown, parent},
        {"Left without Alt", WM_SYSKEYDOWN, VK_LEFT, 0, parent},
        {"back button", WM_XBUTTONUP, MAKEWPARAM(0, XBUTTON1), 0, child},
        {"forward button", WM_XBUTTONUP, MAKEWPARAM(0, XBUTTON2), 0, parent},
        {"browser back key", WM_APPCOMMAND, 0, key_back, child},
        {"browser forward key", WM_APPCOMMAND, 0, key_forward, parent},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        SendMessageW(window, step.message, step.wParam, step.lParam);
        EXPECT_EQ(pane.path, step.path);
    }
    EXPECT_EQ(pane.back_paths.size(), 1u) << "the history moves only through its two ends";

    // The user's reload reads the folder again and replaces the rows rather than merging into them.
    pane.SetListing(test::ListingOfPaths({parent + L"\\old.txt"}));
    pane.requested_generation = 0;
    pane.merge_next_result = true;
    SendMessageW(window, WM_COMMAND, 1001, 0);
    EXPECT_NE(pane.requested_generation, 0u);
    EXPECT_FALSE(pane.merge_next_result);
}

TEST_F(MainWindowTest, AnswersThatDifferFromTheDefaultProcedure) {
    const HWND window = Create(*first_);
    ASSERT_NE(window, nullptr);
    // The default procedure would grant a removal query with TRUE, and would report that nothing
    // was erased for a class without a background brush.
    EXPECT_EQ(SendMessageW(window, WM_DEVICECHANGE, 0x8001, 0), 0);
    EXPECT_EQ(SendMessageW(window, WM_ERASEBKGND, 0, 0), 1);
}

TEST_F(MainWindowTest, TheHoverCardsTimersStopAtTheCardAndOthersReachTheWindow) {
    const HWND window = Create(*first_);
    ASSERT_NE(window, nullptr);
    // A timer id the window does not know: neither the card nor the window stops it.
    constexpr UINT_PTR kStranger = 0x4853;
    for (const UINT_PTR id : {kHoverOpenTimer, kHoverFrameTimer, kHoverPrefetchTimer, kStranger}) {
        ASSERT_NE(SetTimer(window, id, 60000, nullptr), 0u);
        SendMessageW(window, WM_TIMER, id, 0);
        const bool still_set = KillTimer(window, id) != FALSE;
        EXPECT_EQ(still_set, id == kStranger) << std::hex << id;
    }
    EXPECT_FALSE(HandleHoverCardMessage(window, WM_TIMER, kStranger, 0));
    EXPECT_FALSE(HandleHoverCardMessage(window, WM_KEYDOWN, 'A', 0));
    EXPECT_FALSE(HandleHoverCardMessage(window, WM_MOUSEMOVE, 0, 0));
}

TEST_F(MainWindowTest, APostedProbeAnswerMarksTheNetworkPlaceAndFreesTheQueue) {
    const HWND window = Create(*first_);
    ASSERT_NE(window, nullptr);
    Pump();
    const std::wstring share = L"\\\\?\\UNC\\srv\\share";
    first_->places.network_places = {{L"", L"\\\\srv\\share"}, {L"", L"\\\\srv\\other"}};
    first_->networkProbes.pending[share] = 7;
    first_->networkProbeInFlight = share;
    first_->networkProbes.inFlightWindow = window;
    const uint64_t generation = first_->places.places_generation;

    auto result = std::make_unique<fs::NetworkPathProbeResult>();
    result->token = 7;
    result->path = share;
    result->state = fs::kProbeUnreachable;
    result->duration_ms = 1500;
    result->final = true;
    ASSERT_TRUE(PostOwnedPayload(window, AppMessage::NetworkPathProbeResult, std::move(result)));
    Pump();

    EXPECT_EQ(first_->places.network_places[0].probe_state, 3u);
    EXPECT_EQ(first_->places.network_places[0].probe_time, 1500u);
    EXPECT_EQ(first_->places.network_places[1].probe_state, 0u);
    EXPECT_EQ(first_->places.places_generation, generation) << "a probe's answer is not saved";
    EXPECT_TRUE(first_->networkProbeInFlight.empty());
    EXPECT_EQ(first_->networkProbes.pending.count(share), 0u);
}

TEST_F(MainWindowTest, AWorkspaceOpenedFromALoadOpensOnceTheMessageArrives) {
    const HWND window = Create(*first_);
    ASSERT_NE(window, nullptr);
    Pump();
    ASSERT_NE(first_->activePane, nullptr);
    app::Workspace workspace;
    workspace.root = L"C:\\";
    workspace.layout = 1;
    first_->places.workspaces.push_back(workspace);
    const size_t tabs = first_->tabs.tabs.size();

    LoadVirtualLocation(*first_, *first_->activePane, L"quorl:workspace:0", 0);
    EXPECT_EQ(first_->tabs.tabs.size(), tabs) << "nothing opens inside the load";
    Pump();
    EXPECT_EQ(first_->tabs.tabs.size(), tabs + 1);
    EXPECT_EQ(first_->places.active_workspace, 0);
    Pump();
    EXPECT_EQ(first_->tabs.tabs.size(), tabs + 1) << "the workspace opened once";
}

}  // namespace
}  // namespace quorl
