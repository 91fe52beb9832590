#pragma once

// Waits of a test that drives quorl.exe as a child: on a folder of the test's, on the child's runtime
// event log and on its window. Each is bounded, and each gives up as soon as the child has ended.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/app/program_child.h"
#include "tests/core/runtime_log_lines.h"
#include "tests/support/temp_dir.h"

namespace quorl::test {

inline constexpr uint64_t kProgramWaitMs = 20000;

struct ChangeNotificationClose {
    void operator()(HANDLE handle) const {
        if (handle != INVALID_HANDLE_VALUE) FindCloseChangeNotification(handle);
    }
};

// Waits until `done` holds for the folder, woken by every change of the kinds in `filter` (a name
// by default); false when 20 s pass first or the child ends.
inline bool WaitForFolder(const Child& child, const std::wstring& folder, const std::function<bool()>& done,
                          DWORD filter = FILE_NOTIFY_CHANGE_FILE_NAME) {
    const std::unique_ptr<void, ChangeNotificationClose> change(
        FindFirstChangeNotificationW(folder.c_str(), FALSE, filter));
    if (change.get() == INVALID_HANDLE_VALUE) return false;
    const uint64_t until = GetTickCount64() + kProgramWaitMs;
    while (!done()) {
        const uint64_t now = GetTickCount64();
        if (now >= until || child.Ended(0)) return done();
        WaitForSingleObject(change.get(), static_cast<DWORD>(until - now));
        FindNextChangeNotification(change.get());
    }
    return true;
}

// How many times the child's runtime log holds the text (an event's "event" member) since the
// child started.
inline size_t LogCount(const Child& child, const char* eventMember) {
    std::string text;
    if (!ReadBytes(RuntimeLogPath(child.Pid()), text) || text.size() < child.LogOffset()) return 0;
    size_t count = 0;
    for (size_t at = text.find(eventMember, static_cast<size_t>(child.LogOffset())); at != std::string::npos;
         at = text.find(eventMember, at + 1)) {
        ++count;
    }
    return count;
}

inline bool LogHolds(const Child& child, const char* eventMember) { return LogCount(child, eventMember) > 0; }

// Waits for a condition of the child's window or files that no event announces; bounded by 20 s.
inline bool WaitForWindow(const Child& child, const std::function<bool()>& done) {
    const uint64_t until = GetTickCount64() + kProgramWaitMs;
    while (!done()) {
        if (GetTickCount64() >= until || child.Ended(20)) return done();
    }
    return true;
}

// A shown top-level window of the child's of the given class; null when there is none.
inline HWND ShownWindowOf(const Child& child, const wchar_t* windowClass) {
    HWND found = nullptr;
    while ((found = FindWindowExW(nullptr, found, windowClass, nullptr)) != nullptr) {
        DWORD owner = 0;
        GetWindowThreadProcessId(found, &owner);
        if (owner == child.Pid() && IsWindowVisible(found)) return found;
    }
    return nullptr;
}

// The event of a listing shown in a pane of the child's window.
inline constexpr char kListingApplied[] = "\"event\":\"listing_results_applied\"";

// The lines of the child's runtime log with the event's name, since the child started.
inline std::vector<EventLine> LoggedEvents(const Child& child, std::string_view name) {
    std::string text;
    std::vector<EventLine> found;
    if (!ReadBytes(RuntimeLogPath(child.Pid()), text) || text.size() < child.LogOffset()) return found;
    size_t at = static_cast<size_t>(child.LogOffset());
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::optional<EventLine> line = ParseEventLine(std::string_view(text).substr(at, end - at));
        if (line && line->event == name) found.push_back(std::move(*line));
        at = end + 1;
    }
    return found;
}

// The rows that the child's panes have selected, over all their listings so far, because they are
// the items of a file operation that the pane waited for: a new folder, the copies of a paste.
inline uint64_t RowsSelectedForOperations(const Child& child) {
    uint64_t rows = 0;
    for (const EventLine& line : LoggedEvents(child, "listing_results_applied")) {
        rows += line.Field("operation_rows_selected").value_or(0);
    }
    return rows;
}

// The child's main window once it answers messages, has listed its folder and stands in front:
// where every test that types into the program begins. Null after a failed assertion.
inline void ListedWindowInFront(const Child& child, HWND& window) {
    window = child.FindMainWindow();
    ASSERT_NE(window, nullptr);
    DWORD_PTR answer = 0;
    ASSERT_TRUE(SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &answer));
    ASSERT_TRUE(WaitForWindow(child, [&] { return LogHolds(child, kListingApplied); })) << "the folder was never listed";
    SetForegroundWindow(window);
    ASSERT_TRUE(WaitForWindow(child, [&] { return GetForegroundWindow() == window; }));
}

}  // namespace quorl::test
