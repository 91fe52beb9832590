// A settings change taken again by a shown main window, group by group: the order in which the
// groups are applied, which groups a changed setting belongs to, the clamped row height and tray
// icon size, the list display repainted without a reload, the folder placement reloading every
// folder of the window's tabs, and a settings task's completion that frees its result when it
// cannot be posted.

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/commands/settings_change.h"
#include "app/commands/settings_completion.h"
#include "app/commands/theme_colours.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/panes/window_ops/tab_commands.h"
#include "app/panes/window_ops/virtual_location.h"
#include "app/settings/app_settings.h"
#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "common/owned_payload.h"
#include "tests/app/pane_test_support.h"
#include "tests/app/shown_window.h"
#include "tests/support/message_pump.h"
#include "tests/support/temp_dir.h"
#include "ui/graphics/accent_motion.h"

namespace quorl {
namespace {

// One real window serves all tests of the suite, since the window and its state are static. A test
// therefore has to leave tabs and applied groups as the next one expects them; only the settings
// object and three of its groups are put back in TearDown.
class SettingsChangeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test::UseTestStrings();
        com_ = std::make_unique<test::ComApartment>();
        state_ = test::MakeTestWindowState();
        window_ = test::CreateTestMainWindow(*state_, 20, 20, 1000, 680);
        // A return here fails nothing by itself. The null window is caught by the assertion in
        // SetUp, which then fails each test instead of letting it run on a missing window.
        if (window_ == nullptr) return;
        ShowWindow(window_, SW_SHOWNORMAL);
        UpdateWindow(window_);
        test::PumpWindowMessages();
        // The tests change the live settings at will, so the run is marked as one that must not
        // save them.
        state_->settings.save_blocked = true;
    }

    // The window goes first because it works on the state it was created with, then the messages
    // left by its destruction are pumped, then the state is freed, and COM is released last.
    static void TearDownTestSuite() {
        SetSettingsGroupObserverForTesting({});
        if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
        test::PumpWindowMessages();
        window_ = nullptr;
        state_.reset();
        com_.reset();
    }

    void SetUp() override {
        ASSERT_NE(window_, nullptr);
        // Copied anew before each test, so TearDown returns to the settings this test started
        // with.
        saved_ = std::make_unique<app::AppSettings>(state_->settings);
    }

    void TearDown() override {
        // The observers set by the tests capture local vectors by reference, and those are gone by
        // now. The observer has to be removed before the groups are applied below, or it would
        // write into a dead vector.
        SetSettingsGroupObserverForTesting({});
        state_->settings = *saved_;
        // Restoring the settings object does not undo what was already applied to the renderer, so
        // these three groups are applied again. Language and folder sorting are not among them;
        // tests that apply those put them back themselves.
        state_->ApplySettingsChange(kSettingsRowHeight | kSettingsTrayIconSize | kSettingsListDisplay);
        test::PumpWindowMessages();
    }

    // A pane can still hold the listing of its former folder after navigating, so a listing alone
    // proves nothing: it must belong to the current path, and no request may be outstanding.
    static bool Loaded(const app::Pane& pane) {
        return !pane.loading && pane.listing && pane.listing_path == pane.path && pane.requested_generation == 0;
    }

    static inline std::unique_ptr<test::ComApartment> com_;
    static inline std::unique_ptr<AppState> state_;
    static inline HWND window_ = nullptr;
    std::unique_ptr<app::AppSettings> saved_;
};

TEST_F(SettingsChangeTest, GroupsAreAppliedInTheirFixedOrder) {
    std::vector<uint32_t> applied;
    SetSettingsGroupObserverForTesting([&](uint32_t group) { applied.push_back(group); });
    // Every bit is set, including some that name no group, such as 0x100 and those above 0x4000.
    // The observer must report the fourteen real groups and nothing for the rest.
    state_->ApplySettingsChange(0xFFFFFFFFu);
    const std::vector<uint32_t> expected = {0x80, 0x1,  0x2,  0x4000, 0x2000, 0x4,  0x400,
                                            0x800, 0x1000, 0x8, 0x10,  0x200,  0x40, 0x20};
    EXPECT_EQ(applied, expected);

    // Only the groups asked for, in the same order.
    applied.clear();
    // The order comes from the fixed sequence and not from the bit values: 0x80 is reported first
    // and 0x20 last, although 0x4 is the lowest bit.
    state_->ApplySettingsChange(0x20 | 0x4 | 0x80);
    EXPECT_EQ(applied, (std::vector<uint32_t>{0x80, 0x4, 0x20}));
    applied.clear();
    state_->ApplySettingsChange(0);
    EXPECT_TRUE(applied.empty());
}

// The mask is compared for equality, so a setting that pulls in an additional group fails just
// like one that misses its own. A setting outside the groups must give 0.
TEST_F(SettingsChangeTest, ChangedSettingsNameTheirGroups) {
    const struct {
        void (*change)(app::AppSettings&);
        uint32_t groups;
        const char* what;
    } cases[] = {
        {[](app::AppSettings& s) { s.accent_rgb = L"FF0000"; }, kSettingsAccent, "accent"},
        {[](app::AppSettings& s) { s.window_effect = L"none"; }, kSettingsBackdrop, "window effect"},
        {[](app::AppSettings& s) { s.row_height += 2; }, kSettingsRowHeight, "row height"},
        {[](app::AppSettings& s) { s.tray_icon_size += 8; }, kSettingsTrayIconSize, "tray icon size"},
        {[](app::AppSettings& s) { s.language = L"zh-CN"; }, kSettingsLanguage, "language"},
        {[](app::AppSettings& s) { s.show_status_performance = !s.show_status_performance; }, kSettingsStatus,
         "status"},
        {[](app::AppSettings& s) { s.show_protected_os_files = !s.show_protected_os_files; }, kSettingsHiddenFiles,
         "protected files"},
        {[](app::AppSettings& s) { s.details_columns ^= 0x8; }, kSettingsListDisplay, "details columns"},
        {[](app::AppSettings& s) { s.list_zebra_rows = !s.list_zebra_rows; }, kSettingsListDisplay, "zebra rows"},
        {[](app::AppSettings& s) { s.folder_sort_mode = (s.folder_sort_mode + 1) % 3; }, kSettingsFolderSorting,
         "folder placement"},
        {[](app::AppSettings& s) { s.text_render = s.text_render == 0 ? 1 : 0; }, kSettingsTextBackend, "text"},
        {[](app::AppSettings& s) { s.ui_font_scale = s.ui_font_scale == 125 ? 100 : 125; }, kSettingsTextScale,
         "text scale"},
        {[](app::AppSettings& s) { s.menu_acrylic = !s.menu_acrylic; }, kSettingsTranslucency, "translucency"},
        {[](app::AppSettings& s) { s.global_search_key += 1; }, kSettingsGlobalSearchKey, "search key"},
        {[](app::AppSettings& s) { s.home_folder = L"D:\\"; }, 0u, "a setting of no group"},
    };
    // Toggles and offsets differ from the default whatever it is. The accent, window effect and
    // language cases use fixed values, so they hold only while the defaults are different ones;
    // equal values would give a mask of 0.
    const app::AppSettings before;
    for (const auto& c : cases) {
        app::AppSettings after = before;
        c.change(after);
        EXPECT_EQ(SettingsChangeGroups(before, after), c.groups) << c.what;
    }
}

// The first two cases lie outside the limits: a row height of 60 becomes 48 and 10 becomes 24, a
// tray icon size of 20 becomes 32 and 99 becomes 64. The third pair, 30 and 40, is in range and
// passes unchanged.
TEST_F(SettingsChangeTest, RowHeightAndTrayIconSizeAreKeptInTheirRanges) {
    const struct {
        int32_t row_height;
        int32_t tray_icon_size;
        float row_dip;
        float tray_dip;
    } cases[] = {{60, 20, 48.0f, 32.0f}, {10, 99, 24.0f, 64.0f}, {30, 40, 30.0f, 40.0f}};
    // The expected row height below is the dip value times renderer.scale and nothing else, so the
    // text scale is set to the neutral 100.
    state_->settings.ui_font_scale = 100;
    for (const auto& c : cases) {
        state_->settings.row_height = c.row_height;
        state_->settings.tray_icon_size = c.tray_icon_size;
        state_->ApplySettingsChange(kSettingsRowHeight | kSettingsTrayIconSize);
        EXPECT_EQ(state_->renderer.rowHeightSettingDip, c.row_dip) << c.row_height;
        // rowHeight is in pixels: 48 dip at a scale of 1.5 gives 72. The product is compared with
        // a float tolerance, while the dip values must match exactly.
        EXPECT_FLOAT_EQ(state_->renderer.rowHeight, c.row_dip * state_->renderer.scale) << c.row_height;
        EXPECT_EQ(state_->renderer.trayIconSizeDip, c.tray_dip) << c.tray_icon_size;
    }
    // A group that was not named leaves its metric alone.
    state_->settings.row_height = 40;
    state_->ApplySettingsChange(kSettingsTrayIconSize);
    // The last case left 30 behind. The new setting of 40 is within range, so only the missing
    // group bit can keep the renderer at 30.
    EXPECT_EQ(state_->renderer.rowHeightSettingDip, 30.0f);
}

TEST_F(SettingsChangeTest, ListDisplayRepaintsWithoutReloadingWhileFolderPlacementReloadsEveryFolder) {
    // Each folder gets one file and one subfolder, so that the placement of folders among files
    // has something to act on.
    test::TempDir first;
    test::TempDir second;
    test::WriteBytes(first.Child(L"b.txt"), "x");
    CreateDirectoryW(first.Child(L"a").c_str(), nullptr);
    test::WriteBytes(second.Child(L"c.txt"), "x");
    CreateDirectoryW(second.Child(L"d").c_str(), nullptr);
    NavigateTo(*state_, first.Path());
    ASSERT_TRUE(test::PumpMessagesUntil([] { return Loaded(*state_->activePane); }, 20000));
    OpenInNewTab(*state_, second.Path());
    ASSERT_TRUE(test::PumpMessagesUntil(
        [] {
            for (const app::Pane* pane : state_->tabs.Panes()) {
                if (!pane->path.empty() && !Loaded(*pane)) return false;
            }
            return true;
        },
        20000));
    std::vector<app::Pane*> panes;
    // These addresses are kept for comparison only and are not dereferenced. An unchanged address
    // means that the pane kept its listing; a different one means that a new listing was
    // installed.
    std::vector<const void*> listings;
    for (app::Pane* pane : state_->tabs.Panes()) {
        // Panes on the drive list or on one of the program's own pages show no disk folder, so
        // they are left out of the count of two.
        if (!pane->path.empty() && !pane->path.starts_with(L"quorl:")) {
            panes.push_back(pane);
            listings.push_back(pane->listing.get());
        }
    }
    ASSERT_EQ(panes.size(), 2u) << "both folders are shown by the window's tabs";

    // The columns change and are drawn; no folder is asked for again.
    state_->settings.details_columns = state_->renderer.detailsColumns ^ 0x10;
    state_->ApplySettingsChange(kSettingsListDisplay);
    EXPECT_EQ(state_->renderer.detailsColumns, state_->settings.details_columns & 0x7C);
    // Checked without pumping messages first: a reload would already show as a nonzero
    // requested_generation here, before its new listing could arrive.
    for (size_t i = 0; i < panes.size(); ++i) {
        EXPECT_EQ(panes[i]->requested_generation, 0u) << panes[i]->path;
        EXPECT_EQ(panes[i]->listing.get(), listings[i]) << panes[i]->path;
    }

    // The placement of folders changes: every folder is listed again.
    state_->settings.folder_sort_mode = state_->settings.folder_sort_mode == 2 ? 0 : 2;
    state_->ApplySettingsChange(kSettingsFolderSorting);
    ASSERT_TRUE(test::PumpMessagesUntil(
        [&] {
            for (size_t i = 0; i < panes.size(); ++i) {
                if (!Loaded(*panes[i]) || panes[i]->listing.get() == listings[i]) return false;
            }
            return true;
        },
        20000))
        << "both tabs' folders get a new listing";

    // TearDown does not apply the folder sorting group, so the old placement is applied here while
    // the window is still in a known state.
    state_->settings.folder_sort_mode = saved_->folder_sort_mode;
    state_->ApplySettingsChange(kSettingsFolderSorting);
    // Closing the folder tabs before the test ends keeps the window from showing directories whose
    // TempDir objects are about to be destroyed.
    ResetToSingleTab(*state_, L"quorl:recent");
    test::PumpWindowMessages();
}

TEST_F(SettingsChangeTest, AChangeReachesEveryMainWindowOfTheProcess) {
    // A second window of the process, registered without a window of its own.
    AppState other(state_->shared);
    // The handle is an invented number that serves as a key in the window register; no window
    // stands behind it, so nothing may be posted to it expecting an answer.
    const HWND handle = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7771));
    state_->shared.windows.Register(handle, &other);
    std::vector<uint32_t> applied;
    SetSettingsGroupObserverForTesting([&](uint32_t group) { applied.push_back(group); });
    // 56 lies within 32 to 64 and arrives unclamped. The second renderer can show it only if the
    // broadcast applied the group there as well.
    state_->settings.tray_icon_size = 56;
    BroadcastSettingsChange(*state_, kSettingsTrayIconSize);
    EXPECT_EQ(state_->renderer.trayIconSizeDip, 56.0f);
    EXPECT_EQ(other.renderer.trayIconSizeDip, 56.0f) << "the other window takes the change too";
    EXPECT_EQ(applied, (std::vector<uint32_t>{kSettingsTrayIconSize, kSettingsTrayIconSize})) << "once per window";
    applied.clear();
    BroadcastSettingsChange(*state_, 0);
    EXPECT_TRUE(applied.empty()) << "no group, nothing to apply";
    // The register holds the address of a local object, so the entry must be removed before that
    // object goes out of scope.
    state_->shared.windows.Unregister(handle);
}

TEST_F(SettingsChangeTest, AnAccentSwatchRecoloursEveryMainWindow) {
    AppState other(state_->shared);
    const HWND handle = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7772));
    state_->shared.windows.Register(handle, &other);
    const int32_t swatch = 3;
    // The mask drops the top byte and leaves 0xRRGGBB, the form that accentRgb is compared in.
    const uint32_t rgb = ui::AccentSwatchColor(swatch) & 0xFFFFFF;
    ChooseAccentSwatch(*state_, swatch);
    // The accent itself is the process's; each window's palette follows it on its own.
    EXPECT_EQ(static_cast<uint32_t>(state_->accentColor.r * 255.0f + 0.5f), (rgb >> 16) & 0xFF);
    // The channels are floats from 0 to 1. Adding 0.5 before the cast rounds to the nearest
    // integer; without it, a 128 stored as 128/255 could come back as 127.99 and be cut to 127.
    EXPECT_EQ(static_cast<uint32_t>(state_->accentColor.g * 255.0f + 0.5f), (rgb >> 8) & 0xFF);
    EXPECT_EQ(static_cast<uint32_t>(state_->accentColor.b * 255.0f + 0.5f), rgb & 0xFF);
    for (const AppState* window : {state_.get(), &other}) {
        // Picking a fixed swatch must also leave rainbow off in both windows, or the palette would
        // not stay on the chosen colour.
        EXPECT_FALSE(window->motion.rainbow);
        EXPECT_EQ(window->motion.accentRgb, rgb) << "every window's palette takes the swatch";
    }
    state_->shared.windows.Unregister(handle);
}

TEST_F(SettingsChangeTest, ALanguageChangeRetitlesTheSettingsTabs) {
    OpenSettingsPage(*state_, 0);
    test::PumpWindowMessages();
    ASSERT_TRUE(IsSettingsTab(state_->activePane));
    ASSERT_EQ(state_->activePane->title_override, L"Settings");
    const struct {
        const wchar_t* language;
        const wchar_t* title;
    } cases[] = {{L"zh-CN", L"\u8BBE\u7F6E"}, {L"en-US", L"Settings"}};
    // English comes last on purpose of order: TearDown restores the language setting but does not
    // apply its group, so this final round is what gives later tests their English titles back.
    for (const auto& c : cases) {
        state_->settings.language = c.language;
        state_->ApplySettingsChange(kSettingsLanguage);
        EXPECT_EQ(state_->activePane->title_override, c.title) << c.language;
    }
    ResetToSingleTab(*state_, L"quorl:recent");
    test::PumpWindowMessages();
}

TEST_F(SettingsChangeTest, ACompletionThatCannotBePostedFreesItsResult) {
    // The count covers the whole process, so the checks compare with this starting value instead
    // of with 0.
    const size_t pending = PendingOwnedPayloads();
    app::SettingsTaskResult result;
    result.text = L"done";
    result.value = 7;

    // No window to post to, and a window that is gone.
    SettingsCompletion(nullptr)(result);
    EXPECT_EQ(PendingOwnedPayloads(), pending);
    // A message-only window of the system's STATIC class needs no class registration and is never
    // shown. Destroying it at once leaves a handle that no longer names a window, so the post
    // fails and the completion must free the record itself.
    HWND gone = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(gone, nullptr);
    DestroyWindow(gone);
    SettingsCompletion(gone)(result);
    EXPECT_EQ(PendingOwnedPayloads(), pending);

    // A window that takes it gets the record with its message, and nothing is left over.
    HWND sink = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(sink, nullptr);
    SettingsCompletion(sink)(result);
    // The record now belongs to the queued message: the completion has let go of it and no
    // receiver has taken it yet, hence one more pending.
    EXPECT_EQ(PendingOwnedPayloads(), pending + 1);
    MSG message{};
    // The message is taken straight from the queue and not dispatched, because the STATIC window
    // procedure knows nothing of the record in lParam and would not free it. Equal lower and upper
    // bounds let no other message through.
    ASSERT_TRUE(PeekMessageW(&message, sink, AppMessage::SettingsTaskDone, AppMessage::SettingsTaskDone, PM_REMOVE));
    EXPECT_EQ(message.wParam, 0u);
    // Turns lParam back into an owning pointer, which ends the pending state. This may be done
    // once per message, since the record is then freed with the pointer.
    const std::unique_ptr<app::SettingsTaskResult> taken =
        TakeOwnedPayload<app::SettingsTaskResult>(message.message, message.lParam);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->text, L"done");
    EXPECT_EQ(taken->value, 7u);
    EXPECT_EQ(PendingOwnedPayloads(), pending);
    DestroyWindow(sink);

    // The main window takes and frees what reaches it.
    SettingsCompletion(window_)(result);
    // Posting only queues the record, so it stays pending until the pump below dispatches the
    // message to the main window's own procedure.
    EXPECT_EQ(PendingOwnedPayloads(), pending + 1);
    test::PumpWindowMessages();
    EXPECT_EQ(PendingOwnedPayloads(), pending);
}

}  // namespace
}  // namespace quorl
