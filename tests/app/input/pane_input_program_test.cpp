// The main program's panes answering the mouse, seen from outside: a double click on a folder's row
// in the details view opens the folder and leaves one "file_double_click" line in the runtime log.

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/app/program_child.h"
#include "tests/core/runtime_log_lines.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace quorl {
namespace {

using test::Child;
using test::EventLine;

// The details view of a 1280 x 800 window: the rows start below the pane header and the column
// header and follow every 34 px.
constexpr int kRowsTop = 212;
constexpr int kRowHeight = 34;
constexpr int kNameX = 420;

// The child's runtime log lines written since it started.
std::vector<EventLine> LinesOf(const Child& child) {
    std::string text;
    std::vector<EventLine> lines;
    if (!test::ReadBytes(test::RuntimeLogPath(child.Pid()), text) || text.size() < child.LogOffset()) return lines;
    size_t at = static_cast<size_t>(child.LogOffset());
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (std::optional<EventLine> line = test::ParseEventLine(std::string_view(text).substr(at, end - at))) {
            lines.push_back(std::move(*line));
        }
        at = end + 1;
    }
    return lines;
}

std::vector<EventLine> EventsNamed(const Child& child, const char* name) {
    std::vector<EventLine> found;
    for (EventLine& line : LinesOf(child)) {
        if (line.event == name) found.push_back(std::move(line));
    }
    return found;
}

std::wstring Caption(HWND window) {
    wchar_t title[128] = {};
    GetWindowTextW(window, title, 128);
    return title;
}

// Waits until `done` holds, or the child ends, or 20 s have passed; whether it holds.
template <typename Done>
bool WaitUntil(const Child& child, Done done) {
    const uint64_t until = GetTickCount64() + 20000;
    while (!done()) {
        if (GetTickCount64() >= until || child.Ended(20)) return done();
    }
    return true;
}

TEST(PaneInputProgramTest, DoubleClickOnAFolderRowOpensItAndLogsTheClick) {
    test::TempDir dir;
    const std::wstring folder = dir.Child(L"Clicks");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    // Six folders sorted by name: row 4 is "Echo".
    for (const wchar_t* name : {L"Alpha", L"Bravo", L"Charlie", L"Delta", L"Echo", L"Foxtrot"}) {
        ASSERT_TRUE(CreateDirectoryW((folder + L"\\" + name).c_str(), nullptr));
    }

    Child child(L"--test-instance --size 1280x800 --light --view details \"" + folder + L"\"");
    ASSERT_TRUE(child.Started());
    const HWND window = child.FindMainWindow();
    ASSERT_NE(window, nullptr) << "the main window did not appear";
    ASSERT_TRUE(WaitUntil(child, [window] { return Caption(window) == L"Clicks \u2014 Quorl"; })) << "the folder did not open";
    // The rows are on screen once the window has applied a listing that changed the pane.
    ASSERT_TRUE(WaitUntil(child, [&child] {
        for (const EventLine& line : EventsNamed(child, "listing_results_applied")) {
            if (line.Field("changed") == 1u) return true;
        }
        return false;
    })) << "the folder's rows never arrived";

    const LPARAM row4 = MAKELPARAM(kNameX, kRowsTop + 4 * kRowHeight + kRowHeight / 2);
    for (const UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}) {
        ASSERT_TRUE(PostMessageW(window, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, row4));
    }

    EXPECT_TRUE(WaitUntil(child, [window] { return Caption(window) == L"Echo \u2014 Quorl"; }))
        << "the double-clicked folder did not open; the caption reads " << test::Narrow(Caption(window));
    // The event log is written on its own thread, so the line may follow the caption a little.
    ASSERT_TRUE(WaitUntil(child, [&child] { return !EventsNamed(child, "file_double_click").empty(); }))
        << "no double click was logged";
    const std::vector<EventLine> clicks = EventsNamed(child, "file_double_click");
    ASSERT_EQ(clicks.size(), 1u);
    const std::vector<std::string> keys = {"row_hit", "details_view", "column_layout", "has_index", "item_index"};
    EXPECT_EQ(clicks[0].Keys(), keys);
    const std::vector<uint64_t> expected = {1, 1, 0, 1, 4};
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(clicks[0].Field(keys[i]), expected[i]) << keys[i];

    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(child.Wait(), 0);
}

}  // namespace
}  // namespace quorl
