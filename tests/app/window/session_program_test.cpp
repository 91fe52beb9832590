// The session file of the data folder across one run of quorl.exe: an ordinary run places its
// window from the file, opens the session's further window once its first window is active, and
// writes both back; a test instance neither reads nor writes the file. The program is a child
// process (tests/app/program_child.h); it uses the data folder of the test prefix, whose session
// and settings files the fixture keeps and puts back, so this program holds the ctest resource lock
// of every program that writes there.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/window/main_window.h"
#include "app/settings/session_file.h"
#include "tests/app/program_child.h"
#include "tests/app/session_test_support.h"
#include "tests/app/window/startup_session_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace quorl {
namespace {

using test::Child;
using test::Narrow;
using test::ProgramPath;

constexpr UINT kExitAllWindows = WM_APP + 72;

class SessionProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::FileExists(ProgramPath())) << "missing " << Narrow(ProgramPath());
        ASSERT_FALSE(app::GetUserDataDirectory().empty()) << "no per-user data folder";
        local_ = folder_.Child(L"kept.txt");
        ASSERT_TRUE(test::WriteBytes(local_, "tray item"));
        saved_ = test::SampleSession(local_);
        text_ = app::WriteSession(saved_);
        std::string bytes;
        ASSERT_TRUE(test::ReadBytes(WrittenSample(), bytes));
        original_ = bytes;
    }

    // Writes the sample into session.json as the program writes it and gives the path.
    std::wstring WrittenSample() {
        EXPECT_TRUE(app::SaveSessionFile(text_));
        return test::SessionJsonPath();
    }

    static RECT WindowRect(HWND window) {
        RECT rect{};
        GetWindowRect(window, &rect);
        return rect;
    }

    // A shown main window of the child other than `known`, waited for while the child runs.
    static HWND FindOtherMainWindow(const Child& child, HWND known, DWORD timeout_ms = 30000) {
        const uint64_t until = GetTickCount64() + timeout_ms;
        while (GetTickCount64() < until) {
            HWND found = nullptr;
            while ((found = FindWindowExW(nullptr, found, kMainWindowClass, nullptr)) != nullptr) {
                DWORD owner = 0;
                GetWindowThreadProcessId(found, &owner);
                if (found != known && owner == child.Pid() && IsWindowVisible(found)) return found;
            }
            if (child.Ended(20)) return nullptr;
        }
        return nullptr;
    }

    test::SaveFilesKeeper keeper_;
    test::TempDir folder_;
    std::wstring local_;
    app::SessionData saved_;
    std::wstring text_;
    std::string original_;
};

TEST_F(SessionProgramTest, ARunPlacesItsWindowsAndWritesTheSecondWindowBack) {
    Child child(L"");
    ASSERT_TRUE(child.Started());
    HWND window = child.FindMainWindow();
    ASSERT_NE(window, nullptr) << "the main window did not appear";
    const RECT rect = WindowRect(window);
    EXPECT_EQ(rect.left, saved_.left) << "the window stands where the session put it";
    EXPECT_EQ(rect.top, saved_.top);
    EXPECT_EQ(rect.right - rect.left, saved_.right - saved_.left);
    EXPECT_EQ(rect.bottom - rect.top, saved_.bottom - saved_.top);
    // The session's second window opens once the first one is active, at its own rectangle.
    const HWND second = FindOtherMainWindow(child, window);
    ASSERT_NE(second, nullptr) << "the session's second window did not open";
    const app::WindowSessionSnapshot& kept = saved_.windows[1];
    const RECT second_rect = WindowRect(second);
    EXPECT_EQ(second_rect.left, kept.left);
    EXPECT_EQ(second_rect.top, kept.top);
    EXPECT_EQ(second_rect.right, kept.right);
    EXPECT_EQ(second_rect.bottom, kept.bottom);

    ASSERT_TRUE(PostMessageW(window, kExitAllWindows, 0, 0));
    ASSERT_EQ(child.Wait(), 0);

    app::SessionData written;
    ASSERT_TRUE(app::LoadSession(written)) << "the run wrote its session";
    ASSERT_EQ(written.windows.size(), 2u) << "each window once: the opened one is no longer waiting";
    EXPECT_EQ(written.windows[0].window_name, L"first");
    // The second window as it stood: its place, identity, panel, groups and tabs.
    const app::WindowSessionSnapshot& back = written.windows[1];
    EXPECT_EQ(back.window_name, L"second");
    EXPECT_EQ(back.window_color, kept.window_color);
    EXPECT_EQ(back.left, kept.left);
    EXPECT_EQ(back.top, kept.top);
    EXPECT_EQ(back.right, kept.right);
    EXPECT_EQ(back.bottom, kept.bottom);
    EXPECT_FALSE(back.maximized);
    EXPECT_TRUE(back.details_panel);
    EXPECT_EQ(back.details_panel_width, kept.details_panel_width);
    EXPECT_EQ(back.sidebar_order, kept.sidebar_order);
    EXPECT_EQ(back.active_tab, kept.active_tab);
    ASSERT_EQ(back.tab_groups.size(), 1u);
    EXPECT_EQ(back.tab_groups[0].name, L"work");
    EXPECT_EQ(back.tab_groups[0].color, kept.tab_groups[0].color);
    EXPECT_TRUE(back.tab_groups[0].collapsed);
    ASSERT_EQ(back.layout_tabs.size(), 2u);
    EXPECT_EQ(back.layout_tabs[0].title, L"logs");
    EXPECT_EQ(back.layout_tabs[1].title, L"share");
    EXPECT_EQ(back.layout_tabs[0].group, 0);
    EXPECT_EQ(back.layout_tabs[1].group, back.tab_groups[0].id);
    ASSERT_EQ(back.layout_tabs[1].panes.size(), 1u);
    EXPECT_EQ(back.layout_tabs[1].panes[0].path, L"\\\\?\\UNC\\srv\\share\\docs")
        << "the share tab keeps its folder";
    EXPECT_EQ(written.undo, test::kUndoText) << "the undo history read at start is written back";
    ASSERT_EQ(written.layout_tabs.size(), 2u);
    ASSERT_EQ(written.layout_tabs[1].panes.size(), 1u);
    EXPECT_EQ(written.layout_tabs[1].panes[0].path, L"\\\\?\\UNC\\srv\\share\\docs")
        << "the background tab on the share keeps its folder";
    ASSERT_EQ(written.tray.groups.size(), 1u);
    EXPECT_EQ(written.tray.groups[0].items.size(), 2u) << "the tray item on the share stays";
    EXPECT_TRUE(written.dark);
    ASSERT_EQ(written.closed_windows.size(), 1u);
    EXPECT_EQ(written.closed_windows[0].closed_name, L"closed title");
}

TEST_F(SessionProgramTest, ATestInstanceNeitherReadsNorWritesTheSession) {
    const std::wstring path = test::SessionJsonPath();
    WIN32_FILE_ATTRIBUTE_DATA before{};
    ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &before));

    Child child(L"--test-instance");
    ASSERT_TRUE(child.Started());
    HWND window = child.FindMainWindow();
    ASSERT_NE(window, nullptr) << "the main window did not appear";
    const RECT rect = WindowRect(window);
    EXPECT_NE(rect.right - rect.left, saved_.right - saved_.left) << "the session's rectangle was not used";
    ASSERT_TRUE(PostMessageW(window, kExitAllWindows, 0, 0));
    ASSERT_EQ(child.Wait(), 0);

    std::string after;
    ASSERT_TRUE(test::ReadBytes(path, after));
    EXPECT_EQ(after, original_) << "the file is left byte for byte";
    WIN32_FILE_ATTRIBUTE_DATA now{};
    ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &now));
    EXPECT_EQ(CompareFileTime(&before.ftLastWriteTime, &now.ftLastWriteTime), 0) << "and never rewritten";
}

}  // namespace
}  // namespace quorl
