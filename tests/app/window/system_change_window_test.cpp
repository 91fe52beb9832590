// System broadcasts reach every top-level window of the process; each change is applied once, by
// the system-message window. Also what each kind of change does, and the registration for
// file-association changes.

#include "app/window/system_change.h"

#include <windows.h>
#include <dbt.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "app/window/window_registry.h"
#include "ui/graphics/popup_window.h"
#include "tests/app/session_test_support.h"
#include "tests/app/sidebar_load_probe.h"

namespace quorl {
namespace {

using test::AllowSaving;
using test::AppJsonExists;
using test::RemoveAppJson;
using test::SessionRecorder;
using test::SessionWindows;

// A main window's procedure reduced to the system broadcasts.
LRESULT CALLBACK BroadcastWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until a state is attached to the window; until then every message takes the default
    // path.
    auto* state = reinterpret_cast<AppState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    LRESULT result = 0;
    // The handler fills in result when it returns true; on false the message goes on to
    // DefWindowProcW.
    if (state != nullptr && HandleMainWindowSystemMessage(*state, window, message, wParam, lParam, result)) return result;
    return DefWindowProcW(window, message, wParam, lParam);
}

// The host window's part: a change is applied through the front window of the registry.
LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const int kind = ClassifySystemMessage(message, wParam, lParam);
    if (kind != kSystemChangeNone) {
        if (AppState* front = FrontWindow(); front != nullptr) return ApplySystemChange(*front, kind, wParam);
        // With no main window left there is nothing to save or refresh, but the query still has to
        // be answered with TRUE, since 0 would refuse the end of the session.
        return kind == kSystemChangeQueryEnd ? TRUE : 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Makes a hidden top-level window. The class stays registered for the life of the process, so a
// second call with the same name fails to register and uses the existing class, with the procedure
// given first.
HWND MakeWindow(const wchar_t* class_name, WNDPROC procedure) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = class_name;
    RegisterClassW(&wc);
    return CreateWindowExW(0, class_name, L"", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

// Two main windows in the registry, plus a host window for the tests that call UseHostWindow.
// Whether the shared state names a host decides who applies a change: the host alone, or the main
// window that got the message.
class SystemChangeWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Starts without the file, so that its presence later can only come from a save made
        // during the test.
        RemoveAppJson();
        first_ = &windows_.Add(L"first");
        second_ = &windows_.Add(L"second");
        for (AppState* state : {first_, second_}) {
            // Replaces the procedure the windows were created with, so that they answer the system
            // broadcasts and leave the rest to DefWindowProcW.
            SetWindowLongPtrW(state->hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BroadcastWindowProc));
        }
        AllowSaving(*first_);
    }

    void TearDown() override {
        if (host_ != nullptr) {
            // Cleared before the window is destroyed, so that the shared state never names a dead
            // handle as the host.
            windows_.Shared().hostWindow.hwnd = nullptr;
            DestroyWindow(host_);
        }
    }

    void UseHostWindow() {
        host_ = MakeWindow(L"QuorlSystemChangeHost", &HostProc);
        ASSERT_NE(host_, nullptr);
        // From here on the main windows leave system changes to this window.
        windows_.Shared().hostWindow.hwnd = host_;
    }

    // The same message sent to every top-level window of the process, as a broadcast arrives.
    std::vector<LRESULT> Broadcast(UINT message, WPARAM wParam, LPARAM lParam) {
        std::vector<LRESULT> answers;
        // The host comes last and is skipped when there is none, so with a host there are three
        // answers and the last is the host's.
        for (HWND window : {first_->hwnd, second_->hwnd, host_}) {
            if (window != nullptr) answers.push_back(SendMessageW(window, message, wParam, lParam));
        }
        return answers;
    }

    // Declared before windows_, so it is constructed before SetUp removes app.json and destroyed
    // after the windows are gone.
    test::SaveFilesKeeper keeper_;
    SessionWindows windows_;
    AppState* first_ = nullptr;
    AppState* second_ = nullptr;
    HWND host_ = nullptr;
};

TEST_F(SystemChangeWindowTest, OnlyTheHostWindowAppliesAChangeWhenThereIsOne) {
    UseHostWindow();
    test::HoldSidebarLoad(windows_.Shared().sidebarLoad);
    // An lParam of 0 carries no device header, which still counts as a change of volumes.
    SendMessageW(first_->hwnd, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0);
    SendMessageW(second_->hwnd, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0);
    EXPECT_EQ(test::AskedSidebarLoad(windows_.Shared().sidebarLoad), 0) << "a main window leaves the change to the host";
    SendMessageW(host_, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0);
    EXPECT_EQ(test::AskedSidebarLoad(windows_.Shared().sidebarLoad), 2) << "a volume change loads everything";

    // Created only now, so that it sees no save but those of the broadcast that follows.
    SessionRecorder recorder;
    const std::vector<LRESULT> answers = Broadcast(WM_QUERYENDSESSION, 0, 0);
    EXPECT_EQ(answers, (std::vector<LRESULT>{TRUE, TRUE, TRUE})) << "every window lets the session end";
    ASSERT_EQ(recorder.saves.size(), 1u) << "one broadcast to every window saves once";
    EXPECT_TRUE(recorder.saves[0].force);
    EXPECT_EQ(recorder.saves[0].windowNames.front(), L"second") << "applied through the front window";
}

TEST_F(SystemChangeWindowTest, WithoutAHostWindowEachMainWindowAppliesItself) {
    test::HoldSidebarLoad(windows_.Shared().sidebarLoad);
    SendMessageW(first_->hwnd, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, 0);
    EXPECT_EQ(test::AskedSidebarLoad(windows_.Shared().sidebarLoad), 2);
    // Held anew to clear the 2 from the removal, so that the 0 expected below speaks for the port
    // message alone.
    test::HoldSidebarLoad(windows_.Shared().sidebarLoad);
    DEV_BROADCAST_HDR port{};
    port.dbch_size = sizeof(port);
    port.dbch_devicetype = DBT_DEVTYP_PORT;
    SendMessageW(first_->hwnd, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&port));
    EXPECT_EQ(test::AskedSidebarLoad(windows_.Shared().sidebarLoad), 0) << "a port is no volume";
}

TEST_F(SystemChangeWindowTest, TheEndOfTheSessionSavesOnlyWhenItReallyEnds) {
    UseHostWindow();
    // The saves column counts a whole broadcast to three windows, so the 1 also shows that the two
    // main windows add none. The answer is the host's: TRUE agrees to a query, and 0 is the plain
    // reply to WM_ENDSESSION.
    const struct {
        const char* name;
        UINT message;
        WPARAM wParam;
        bool testInstance;
        size_t saves;
        bool appJson;
        LRESULT answer;
    } rows[] = {
        {"the end was cancelled", WM_ENDSESSION, FALSE, false, 0, false, 0},
        {"the session ends", WM_ENDSESSION, TRUE, false, 1, true, 0},
        {"a test instance at the end", WM_ENDSESSION, TRUE, true, 0, false, 0},
        {"a test instance asked whether it may end", WM_QUERYENDSESSION, 0, true, 0, false, TRUE},
        {"asked whether it may end", WM_QUERYENDSESSION, 0, false, 1, true, TRUE},
    };
    for (const auto& row : rows) {
        // Without this the file written by one row would still be there for the next and hide a
        // missing or an unwanted save.
        RemoveAppJson();
        AllowSaving(*first_);
        first_->testInstance = row.testInstance;
        // A new recorder for each row, so the counts do not add up over the table.
        SessionRecorder recorder;
        const std::vector<LRESULT> answers = Broadcast(row.message, row.wParam, 0);
        EXPECT_EQ(answers.back(), row.answer) << row.name;
        EXPECT_EQ(recorder.saves.size(), row.saves) << row.name;
        EXPECT_EQ(AppJsonExists(), row.appJson) << row.name;
    }
}

// A DWM that offers the system backdrops and accepts every attribute, put in for the scope, so that a
// window's backdrop flag tells whether the material was applied on any system.
class AcceptingBackdrops {
public:
    // The table is static, so the pointer handed over here stays valid however long the popup code
    // keeps it; the destructor takes it out again with a null.
    AcceptingBackdrops() { ui::SetPopupStyleCallsForTesting(&kCalls); }
    ~AcceptingBackdrops() { ui::SetPopupStyleCallsForTesting(nullptr); }
    // Not copyable, because the end of a copy would take the calls out while the first object is
    // still in scope.
    AcceptingBackdrops(const AcceptingBackdrops&) = delete;
    AcceptingBackdrops& operator=(const AcceptingBackdrops&) = delete;

private:
    static HRESULT Accept(HWND, DWORD, const void*, DWORD) { return S_OK; }
    static HRESULT Extend(HWND, const MARGINS*) { return S_OK; }
    static bool Off() { return false; }
    static bool On() { return true; }
    // Filled by position: Off and On answer two different questions of the table, so swapping them
    // would compile and change what the system seems to offer.
    static constexpr ui::PopupStyleCalls kCalls{Accept, Extend, Off, On};
};

TEST_F(SystemChangeWindowTest, AColourChangeFollowsTheSystemOnlyWhenTheThemeDoes) {
    const AcceptingBackdrops backdrops;
    // A stand-out value to recognise later. Its parts are exact in binary, so comparing them with
    // == is reliable.
    const AccentColor marker{0.25f, 0.5f, 0.75f, 0.5f};
    // An empty accent means the system's, which replaces the marker. With "112233" the marker
    // itself has to survive: had the accent been worked out again from that text, red would be
    // 17/255, about 0.07, and not 0.25.
    const struct {
        const char* name;
        int32_t themeOverride;
        const wchar_t* accent;
        bool dark;
        bool accentKept;
    } rows[] = {
        {"dark chosen stays dark", 2, L"", true, false},
        {"light chosen stays light", 1, L"", false, false},
        {"an accent of the user's own survives", 2, L"112233", true, true},
    };
    for (const auto& row : rows) {
        first_->themeOverride = row.themeOverride;
        // Set to agree with the override, so the message has to leave it as it is, whatever the
        // system's own mode.
        first_->dark = row.dark;
        first_->settings.accent_rgb = row.accent;
        first_->accentColor = marker;
        first_->settings.window_effect = L"mica";
        // Cleared in each row, so that a true afterwards can only come from the message sent
        // below.
        first_->materialApplied = false;
        SendMessageW(first_->hwnd, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet"));
        EXPECT_EQ(first_->dark, row.dark) << row.name;
        const bool kept = first_->accentColor.r == marker.r && first_->accentColor.a == marker.a;
        EXPECT_EQ(kept, row.accentKept) << row.name;
        EXPECT_TRUE(first_->materialApplied) << row.name << ": the material is applied again";
    }
    // The loop ends with the material applied, so both values are reset before the message that
    // must change neither.
    first_->accentColor = marker;
    first_->materialApplied = false;
    SendMessageW(first_->hwnd, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"));
    EXPECT_EQ(first_->accentColor.a, marker.a) << "other setting changes are ignored";
    EXPECT_FALSE(first_->materialApplied) << "nor is the material applied for them";
    // The flag is still false from above, and the message is the one that set it in the loop; only
    // the effect differs.
    first_->settings.window_effect = L"none";
    SendMessageW(first_->hwnd, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet"));
    EXPECT_FALSE(first_->materialApplied) << "the effect none asks for no backdrop";
}

TEST(AssociationChangeTest, OneWindowOfTheProcessIsToldOfAssociationChanges) {
    struct Received {
        int count = 0;
    };
    // Static, because a lambda has to be without captures to serve as a window procedure and can
    // then reach only such variables.
    static Received first_received;
    static Received second_received;
    const auto procedure = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == AppMessage::ShellChangeNotify) {
            // Tells the windows apart by the number stored in their user data, which is set below
            // before either is registered.
            Received& received = GetWindowLongPtrW(window, GWLP_USERDATA) == 1 ? first_received : second_received;
            ++received.count;
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    };
    const HWND first = MakeWindow(L"QuorlAssociationFirst", procedure);
    const HWND second = MakeWindow(L"QuorlAssociationSecond", procedure);
    SetWindowLongPtrW(first, GWLP_USERDATA, 1);
    SetWindowLongPtrW(second, GWLP_USERDATA, 2);
    RegisterAssociationChanges(first);
    // The first registration stands, so this call must not move the notifications to the second
    // window or add it.
    RegisterAssociationChanges(second);
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST | SHCNF_FLUSH, nullptr, nullptr);
    // An upper limit for a slow shell; the loop ends as soon as the first window has been told.
    const ULONGLONG deadline = GetTickCount64() + 10000;
    MSG message{};
    while (first_received.count == 0 && GetTickCount64() < deadline) {
        // Wakes on any message, or after 100 ms at the latest so that the deadline is looked at
        // again.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    EXPECT_EQ(first_received.count, 1) << "the registered window hears of the change";
    // The last drain of the queue, after the loop, gives a message already waiting for the second
    // window its chance to be counted.
    EXPECT_EQ(second_received.count, 0) << "the process registers once";
    // Ended before the windows go, since the registration names the first one as its receiver.
    UnregisterAssociationChanges();
    DestroyWindow(first);
    DestroyWindow(second);
}

}  // namespace
}  // namespace quorl
