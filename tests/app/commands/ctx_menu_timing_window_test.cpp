// The timing lines that a shown main window's item and background menus leave in
// ctx-menu-<pid>.jsonl, in the folder QUORL_CTX_TIMING_DIR names (missing at the start, so the log
// makes it): one line per menu with its key and entry count, "shell_command" true only for a shell
// entry's id, and none for the Recycle Bin's menus. The popup menu's test hook stands in for the
// menu's window; the test waits on change notifications of the folder for the writer's lines.

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/commands/ctx_menu_timing.h"
#include "app/commands/context_menus.h"
#include "app/commands/menu_commands.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/window/app_state.h"
#include "common/unique_handle.h"
#include "tests/app/pane_test_support.h"
#include "tests/app/shown_window.h"
#include "tests/support/render_harness.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"
#include "ui/popups/fluent_menu.h"

namespace quorl {
namespace {

std::vector<std::string> FileLines(const std::wstring& path) {
    std::string bytes;
    std::vector<std::string> lines;
    if (!test::ReadBytes(path, bytes)) return lines;
    size_t start = 0;
    for (size_t end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(bytes.substr(start, end - start));
    }
    return lines;
}

// The text of a member's value in a line, up to the next comma or brace (strings keep their quotes).
std::string Member(const std::string& line, const std::string& key) {
    const std::string marker = "\"" + key + "\":";
    const size_t at = line.find(marker);
    if (at == std::string::npos) return "<missing>";
    const size_t start = at + marker.size();
    return line.substr(start, line.find_first_of(",}", start) - start);
}

class CtxMenuTimingWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test::UseTestStrings();
        temp_ = std::make_unique<test::TempDir>();
        logFolder_ = temp_->Child(L"timing\\logs");
        logFile_ = logFolder_ + L"\\ctx-menu-" + std::to_wstring(GetCurrentProcessId()) + L".jsonl";
        // Read once, when the first menu starts the process's log.
        variable_ = std::make_unique<test::ScopedEnvironment>(L"QUORL_CTX_TIMING_DIR", logFolder_.c_str());
        listed_ = temp_->Child(L"listed");
        CreateDirectoryW(listed_.c_str(), nullptr);
        CreateDirectoryW((listed_ + L"\\docs").c_str(), nullptr);
        test::WriteBytes(listed_ + L"\\a.txt", "a");
        test::WriteBytes(listed_ + L"\\B.TXT", "b");
        com_ = std::make_unique<test::ComApartment>();
        state_ = test::MakeTestWindowState();
        window_ = test::CreateTestMainWindow(*state_, 0, 0, 1000, 700);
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
        com_.reset();
        variable_.reset();
        temp_.reset();
    }

    void SetUp() override {
        ASSERT_NE(window_, nullptr);
        shown_ = 0;
        shownEntries_ = 0;
        answer_ = 0;
        ui::SetFluentMenuPopupHookForTesting(
            [this](ui::FluentMenu&, POINT, const std::vector<ui::FluentMenuItem>& entries) -> uint32_t {
                ++shown_;
                shownEntries_ = entries.size();
                return answer_;
            });
        NavigateTo(*state_, listed_);
        ASSERT_TRUE(test::PumpMessagesUntil(
            [] {
                const app::Tab& pane = *state_->activePane;
                return !pane.loading && pane.listing && pane.listing_path == pane.path;
            },
            5000));
        state_->activePane->ClearSelection();
        before_ = FileLines(logFile_).size();
    }

    void TearDown() override { ui::SetFluentMenuPopupHookForTesting({}); }

    // The lines written since the test began, once there are `count` of them (fewer after 10 s).
    static std::vector<std::string> WaitForNewLines(size_t count) {
        const ULONGLONG deadline = GetTickCount64() + 10000;
        for (;;) {
            // Wine reports no changes inside a subfolder that was there before a recursive watch
            // began, so the log's own folder is watched once it exists.
            const DWORD attributes = GetFileAttributesW(logFolder_.c_str());
            const bool folderMade = attributes != INVALID_FILE_ATTRIBUTES;
            const common::UniqueHandle<FindChangeTraits> change(FindFirstChangeNotificationW(
                folderMade ? logFolder_.c_str() : temp_->Path().c_str(), folderMade ? FALSE : TRUE,
                FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_SIZE |
                    FILE_NOTIFY_CHANGE_LAST_WRITE));
            std::vector<std::string> lines = FileLines(logFile_);
            lines.erase(lines.begin(), lines.begin() + static_cast<ptrdiff_t>(std::min(before_, lines.size())));
            const ULONGLONG now = GetTickCount64();
            if (lines.size() >= count || now >= deadline || !change) return lines;
            WaitForSingleObject(change.Get(), static_cast<DWORD>(deadline - now));
        }
    }

    static void Select(std::initializer_list<const wchar_t*> names) {
        app::Tab& pane = *state_->activePane;
        pane.ClearSelection();
        for (const wchar_t* name : names) {
            const int32_t row = test::RowNamed(pane, name);
            ASSERT_GE(row, 0) << "row of the fixture";
            pane.ToggleSelected(row);
        }
    }

    struct FindChangeTraits {
        using Type = HANDLE;
        static Type Invalid() noexcept { return INVALID_HANDLE_VALUE; }
        static bool IsValid(Type h) noexcept { return h != INVALID_HANDLE_VALUE && h != nullptr; }
        static void Close(Type h) noexcept { FindCloseChangeNotification(h); }
    };

    static inline std::unique_ptr<test::TempDir> temp_;
    static inline std::unique_ptr<test::ScopedEnvironment> variable_;
    static inline std::unique_ptr<test::ComApartment> com_;
    static inline std::unique_ptr<AppState> state_;
    static inline HWND window_ = nullptr;
    static inline std::wstring logFolder_;
    static inline std::wstring logFile_;
    static inline std::wstring listed_;
    static inline size_t before_ = 0;
    int shown_ = 0;
    size_t shownEntries_ = 0;
    uint32_t answer_ = 0;
};

TEST_F(CtxMenuTimingWindowTest, ADismissedItemMenuLeavesOneLineWithShellCommandFalse) {
    Select({L"a.txt", L"B.TXT"});
    ShowItemContextMenu(*state_, POINT{200, 200}, false);
    ASSERT_EQ(shown_, 1);
    const std::vector<std::string> lines = WaitForNewLines(1);
    ASSERT_EQ(lines.size(), 1u);
    const std::string& line = lines[0];
    EXPECT_EQ(line.rfind("{\"event\":\"ctx_menu\",\"tick_ms\":", 0), 0u) << line;
    EXPECT_EQ(line.find(' '), std::string::npos) << "no spaces: " << line;
    EXPECT_EQ(Member(line, "key"), "\".txt\"");
    EXPECT_EQ(Member(line, "background"), "false");
    EXPECT_EQ(Member(line, "rows_open"), std::to_string(shownEntries_));
    EXPECT_EQ(Member(line, "rows_final"), std::to_string(shownEntries_));
    EXPECT_EQ(Member(line, "live_after_open_ms"), "-1");
    EXPECT_EQ(Member(line, "shell_command"), "false");
    DWORD attributes = GetFileAttributesW(logFolder_.c_str());
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        << "the missing folder was made";
}

TEST_F(CtxMenuTimingWindowTest, TheBackgroundMenuLogsItsKeyAndAChosenOwnEntryIsNoShellCommand) {
    answer_ = 16;  // Select all
    ShowBackgroundMenu(*state_, POINT{200, 200});
    ASSERT_EQ(shown_, 1);
    EXPECT_EQ(state_->activePane->SelectedCount(), 3) << "the chosen entry ran";
    const std::vector<std::string> lines = WaitForNewLines(1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Member(lines[0], "key"), "\":bg\"");
    EXPECT_EQ(Member(lines[0], "background"), "true");
    EXPECT_EQ(Member(lines[0], "rows_open"), std::to_string(shownEntries_));
    EXPECT_EQ(Member(lines[0], "shell_command"), "false");
}

TEST_F(CtxMenuTimingWindowTest, TheRecycleBinMenusWriteNoLine) {
    app::Tab& pane = *state_->activePane;
    const std::wstring folder = pane.path;
    pane.path = L"quorl:recycle";
    ShowBackgroundMenu(*state_, POINT{200, 200});
    Select({L"a.txt"});
    ShowItemContextMenu(*state_, POINT{200, 200}, false);
    pane.path = folder;
    ASSERT_EQ(shown_, 2) << "both menus opened";
    // The lines come in the order of the menus, so the next menu's line is the first new one only
    // when the Recycle Bin's menus wrote none.
    pane.ClearSelection();
    ShowBackgroundMenu(*state_, POINT{200, 200});
    const std::vector<std::string> lines = WaitForNewLines(1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Member(lines[0], "key"), "\":bg\"");
    EXPECT_EQ(Member(lines[0], "rows_open"), std::to_string(shownEntries_));
}

TEST_F(CtxMenuTimingWindowTest, OnlyIdsAboveTheOwnRangeCountAsShellCommands) {
    // Nothing opened: no line.
    LogContextMenuTiming(*state_, 6000);
    const struct {
        int32_t id;
        const char* shell;
    } cases[] = {{0, "false"}, {5999, "false"}, {6000, "true"}, {8000, "true"}, {-1, "false"}};
    for (const auto& c : cases) {
        state_->shellMenu.queryKey = L"id" + std::to_wstring(c.id);
        NoteContextMenuOpened(*state_, 7, false);
        LogContextMenuTiming(*state_, c.id);
    }
    state_->shellMenu.End();
    const std::vector<std::string> lines = WaitForNewLines(std::size(cases));
    ASSERT_EQ(lines.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(Member(lines[i], "key"), "\"id" + std::to_string(cases[i].id) + "\"") << i;
        EXPECT_EQ(Member(lines[i], "rows_open"), "7") << i;
        EXPECT_EQ(Member(lines[i], "shell_command"), cases[i].shell) << cases[i].id;
    }
}

}  // namespace
}  // namespace quorl
