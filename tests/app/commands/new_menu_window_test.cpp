// The drop-down menu of the toolbar's New button in a shown main window: where it opens, which of
// its entries can be chosen in a folder, a search result and the drive list, and, from a fixture
// ShellNew key of the user's classes, a template entry whose choice makes the new file in the
// folder through the operations manager; and the start of a template's program for a folder on a
// share, which leaves the UI thread. The popup menu's test hook stands in for the menu's window.

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/command_availability.h"
#include "app/commands/context_menus.h"
#include "app/commands/new_menu.h"
#include "app/input/pane_hover.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/window/app_state.h"
#include "common/unique_handle.h"
#include "fs/drive_type.h"
#include "ops/transfer_utilities.h"
#include "tests/app/pane_test_support.h"
#include "tests/app/shown_window.h"
#include "tests/support/render_harness.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"
#include "ui/popups/fluent_menu.h"
#include "ui/view_model/hit_result.h"

namespace quorl {
namespace {

constexpr int kWidth = 1100;
constexpr int kHeight = 680;

// A ShellNew key of the user's classes for the test's own extension, removed with the guard.
class ShellNewFixture {
public:
    ShellNewFixture(const std::wstring& extension, const std::wstring& itemName)
        : key_(L"Software\\Classes\\" + extension) {
        RegDeleteTreeW(HKEY_CURRENT_USER, key_.c_str());
        common::UniqueRegKey shellNew;
        made_ = RegCreateKeyExW(HKEY_CURRENT_USER, (key_ + L"\\ShellNew").c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                nullptr, shellNew.Put(), nullptr) == ERROR_SUCCESS &&
                RegSetValueExW(shellNew.Get(), L"NullFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(L""),
                               sizeof(wchar_t)) == ERROR_SUCCESS &&
                RegSetValueExW(shellNew.Get(), L"ItemName", 0, REG_SZ, reinterpret_cast<const BYTE*>(itemName.c_str()),
                               static_cast<DWORD>((itemName.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }
    ~ShellNewFixture() { RegDeleteTreeW(HKEY_CURRENT_USER, key_.c_str()); }
    ShellNewFixture(const ShellNewFixture&) = delete;
    ShellNewFixture& operator=(const ShellNewFixture&) = delete;

    bool Made() const { return made_; }

private:
    std::wstring key_;
    bool made_ = false;
};

class NewMenuWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test::UseTestStrings();
        com_ = std::make_unique<test::ComApartment>();
        folder_ = std::make_unique<test::TempDir>();
        test::WriteBytes(folder_->Child(L"notes.txt"), "x");
        state_ = test::MakeTestWindowState();
        window_ = test::CreateTestMainWindow(*state_, 10, 10, kWidth, kHeight);
        if (window_ == nullptr) return;
        state_->settings.save_blocked = true;
        ShowWindow(window_, SW_SHOWNORMAL);
        UpdateWindow(window_);
        test::PumpWindowMessages();
    }

    static void TearDownTestSuite() {
        ui::SetFluentMenuPopupHookForTesting({});
        if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
        test::PumpWindowMessages();
        window_ = nullptr;
        state_.reset();
        folder_.reset();
        com_.reset();
    }

    void SetUp() override {
        ASSERT_NE(window_, nullptr);
        SetCursorPos(0, kHeight + 100);
        shown_ = 0;
        entries_.clear();
        choose_ = nullptr;
        ui::SetFluentMenuPopupHookForTesting(
            [this](ui::FluentMenu&, POINT point, const std::vector<ui::FluentMenuItem>& entries) -> uint32_t {
                ++shown_;
                point_ = point;
                entries_ = entries;
                return choose_ ? choose_(entries) : 0;
            });
        Open(folder_->Path());
    }

    void TearDown() override { ui::SetFluentMenuPopupHookForTesting({}); }

    static void Open(const std::wstring& path) {
        NavigateTo(*state_, path);
        ASSERT_TRUE(test::PumpMessagesUntil(
            [] {
                const app::Tab& pane = *state_->activePane;
                return !pane.loading && pane.listing && pane.listing_path == pane.path;
            },
            5000))
            << "the listing arrives";
    }

    // Presses the New button's drop-down part: the right end of the button as the renderer lays it
    // out, which the window's own hit test must take for that part.
    static void PressNewMenuPart() {
        const D2D1_RECT_F button = state_->renderer.NewButtonRect(static_cast<float>(state_->compositor.width));
        const int x = static_cast<int>(button.right) - 6;
        const int y = static_cast<int>((button.top + button.bottom) / 2);
        ASSERT_EQ(HitTestClientPoint(*state_, x, y).element, ui::ElementId::NewItemMenu);
        SendMessageW(window_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        SendMessageW(window_, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }

    static const ui::FluentMenuItem* Named(const std::vector<ui::FluentMenuItem>& entries, const std::wstring& label) {
        for (const ui::FluentMenuItem& entry : entries) {
            if (entry.label == label) return &entry;
        }
        return nullptr;
    }

    static inline std::unique_ptr<test::ComApartment> com_;
    static inline std::unique_ptr<test::TempDir> folder_;
    static inline std::unique_ptr<AppState> state_;
    static inline HWND window_ = nullptr;
    int shown_ = 0;
    POINT point_{};
    std::vector<ui::FluentMenuItem> entries_;
    std::function<uint32_t(const std::vector<ui::FluentMenuItem>&)> choose_;
};

TEST_F(NewMenuWindowTest, OpensBelowTheButtonAndOffersItsEntriesOnlyInAnOrdinaryFolder) {
    const struct {
        const char* name;
        std::wstring location;
        bool usable;
    } rows[] = {
        {"an ordinary folder", folder_->Path(), true},
        {"a search result", L"quorl:search:quorl-new-menu", false},
        {"the drive list", L"", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.usable) {
            Open(row.location);
        } else {
            NavigateTo(*state_, row.location);
            test::PumpWindowMessages();
            ASSERT_EQ(state_->activePane->path, row.location);
        }
        const int before = shown_;
        PressNewMenuPart();
        ASSERT_EQ(shown_, before + 1) << "the press opened the menu";

        const D2D1_RECT_F button = state_->renderer.NewButtonRect(static_cast<float>(state_->compositor.width));
        POINT corner{static_cast<LONG>(button.left), static_cast<LONG>(button.bottom)};
        ClientToScreen(window_, &corner);
        EXPECT_EQ(point_.x, corner.x) << "at the button's left edge";
        EXPECT_EQ(point_.y, corner.y) << "below the button";

        ASSERT_GE(entries_.size(), 4u);
        EXPECT_EQ(entries_[0].id, 11u);
        EXPECT_EQ(entries_[1].id, 12u);
        EXPECT_EQ(entries_[2].id, 198u);
        const ui::FluentMenuItem& last = entries_.back();
        EXPECT_EQ(last.id, 197u);
        EXPECT_EQ(last.label, L"Customize toolbar\u2026");
        EXPECT_TRUE(entries_[entries_.size() - 2].separatorAfter) << "a separator before it";
        EXPECT_EQ(last.enabled, MenuCommandAvailable(197)) << "offered wherever the menu opens";
        for (size_t i = 0; i + 1 < entries_.size(); ++i) {
            EXPECT_EQ(entries_[i].enabled, row.usable) << test::Narrow(entries_[i].label);
        }
    }
}

TEST_F(NewMenuWindowTest, ATemplateOfTheUsersClassesMakesItsNewFileInTheFolder) {
    const std::wstring itemName = L"Quorl test item";
    const std::wstring created = L"New " + itemName + L".qtest";
    {
        ShellNewFixture fixture(L".qtest", itemName);
        ASSERT_TRUE(fixture.Made());
        // The list follows the registry from the next menu on: the first look may start the load
        // that finds the new key.
        ASSERT_TRUE(test::PumpMessagesUntil(
            [] {
                for (const app::sysctx::NewTemplate& item : NewTemplatesForMenu(*state_, false)) {
                    if (item.extension == L".qtest") return true;
                }
                return false;
            },
            10000))
            << "the template list holds the fixture";

        uint32_t chosen = 0;
        choose_ = [&](const std::vector<ui::FluentMenuItem>& entries) -> uint32_t {
            const ui::FluentMenuItem* entry = Named(entries, itemName);
            chosen = entry != nullptr && entry->enabled ? entry->id : 0;
            return chosen;
        };
        PressNewMenuPart();
        ASSERT_EQ(shown_, 1);
        ASSERT_GE(chosen, 4000u) << "the toolbar's New menu offers the template";
        const ui::FluentMenuItem* entry = Named(entries_, itemName);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->icon, L"\uE8A5");

        ASSERT_TRUE(test::PumpMessagesUntil(
            [&] { return test::RowNamed(*state_->activePane, created) >= 0; }, 15000))
            << "the listing shows " << test::Narrow(created);
        EXPECT_TRUE(test::FileExists(folder_->Child(created)));
        std::string bytes;
        ASSERT_TRUE(test::ReadBytes(folder_->Child(created), bytes));
        EXPECT_TRUE(bytes.empty()) << "an empty file";
    }
    EXPECT_TRUE(test::FileExists(folder_->Child(created)));
    common::UniqueRegKey key;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Classes\\.qtest", 0, KEY_READ, key.Put()),
              ERROR_FILE_NOT_FOUND)
        << "the fixture key was removed";
}

// The background menu of a folder shows the same templates in its New submenu, after its own New folder and
// New text document entries, and a template chosen there makes its file too.
TEST_F(NewMenuWindowTest, TheBackgroundMenusNewSubmenuOffersTheTemplateAndMakesItsFile) {
    const std::wstring itemName = L"Quorl background item";
    const std::wstring created = L"New " + itemName + L".qtestbg";
    ShellNewFixture fixture(L".qtestbg", itemName);
    ASSERT_TRUE(fixture.Made());
    ASSERT_TRUE(test::PumpMessagesUntil(
        [] {
            for (const app::sysctx::NewTemplate& item : NewTemplatesForMenu(*state_, false)) {
                if (item.extension == L".qtestbg") return true;
            }
            return false;
        },
        10000))
        << "the template list holds the fixture";

    uint32_t chosen = 0;
    choose_ = [&](const std::vector<ui::FluentMenuItem>& entries) -> uint32_t {
        for (const ui::FluentMenuItem& entry : entries) {
            if (entry.label != L"New" || entry.submenu.empty()) continue;
            const ui::FluentMenuItem* item = Named(entry.submenu, itemName);
            chosen = item != nullptr && item->enabled ? item->id : 0;
        }
        return chosen;
    };
    POINT screen{300, 400};
    ClientToScreen(window_, &screen);
    ShowBackgroundMenu(*state_, screen);
    ASSERT_EQ(shown_, 1);
    ASSERT_GE(chosen, 4000u) << "the New submenu offers the template";

    const ui::FluentMenuItem* submenu = Named(entries_, L"New");
    ASSERT_NE(submenu, nullptr);
    ASSERT_FALSE(submenu->submenu.empty());
    EXPECT_EQ(submenu->submenu.front().id, 198u) << "the menu shows New folder and New text document itself";
    const ui::FluentMenuItem* folder = Named(entries_, L"New folder");
    ASSERT_NE(folder, nullptr);
    EXPECT_LT(folder, submenu) << "the submenu follows the menu's own New entries";

    ASSERT_TRUE(test::PumpMessagesUntil([&] { return test::RowNamed(*state_->activePane, created) >= 0; }, 15000))
        << "the listing shows " << test::Narrow(created);
    EXPECT_TRUE(test::FileExists(folder_->Child(created)));
}

// A folder on a share is not touched from the UI thread: the name check and the start run on the
// worker pool, and a start that failed comes back to the window as its error toast.
TEST_F(NewMenuWindowTest, AProgramForAFolderOnAShareStartsAwayFromTheWindowAndItsFailureComesBack) {
    const DWORD ui = GetCurrentThreadId();
    std::atomic<DWORD> starter_thread{0};
    std::wstring line;
    std::mutex line_mutex;
    const ProcessStarter previous = ReplaceProcessStarter([&](const std::wstring& started, const std::wstring&) {
        {
            const std::lock_guard<std::mutex> lock(line_mutex);
            line = started;
        }
        starter_thread = GetCurrentThreadId();
        return static_cast<DWORD>(ERROR_ACCESS_DENIED);
    });
    state_->toast.Hide(window_);
    const std::wstring share = L"\\\\quorl-no-server\\share";
    state_->activePane->path = share;
    ASSERT_TRUE(fs::IsRemoteOrRemovablePath(share));
    app::sysctx::NewTemplate item;
    item.extension = L".qtest";
    item.displayName = L"Quorl test";
    item.command = L"maker.exe %1";
    CreateFromTemplate(*state_, item);
    // The worker may already have started it by now: which thread started it is what counts.
    const bool told = test::PumpMessagesUntil([&] { return state_->toast.visible; }, 15000);
    ReplaceProcessStarter(previous);
    ASSERT_TRUE(told) << "the failure came back to the window";
    EXPECT_NE(starter_thread.load(), 0u);
    EXPECT_NE(starter_thread.load(), ui) << "nothing started on the UI thread";
    EXPECT_EQ(state_->toast.status, 3);
    EXPECT_EQ(test::Narrow(state_->toast.message), test::Narrow(ops::SystemMessageText(ERROR_ACCESS_DENIED)));
    {
        const std::lock_guard<std::mutex> lock(line_mutex);
        EXPECT_EQ(test::Narrow(line), test::Narrow(L"maker.exe \"" + share + L"\\New Quorl test.qtest\""));
    }
    state_->toast.Hide(window_);
}

}  // namespace
}  // namespace quorl
