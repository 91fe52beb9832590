#include "app/window/app_messages.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/places/tag_batch.h"
#include "common/owned_payload.h"
#include "fs/network_path_probe.h"
#include "fs/work_result_sink.h"

namespace {

using quorl::AppMessage;

// The message numbers are a contract between threads; a renumbered entry would be delivered to
// the wrong handler.
TEST(AppMessagesTest, EveryMessageHasItsOffset) {
    struct Row {
        const char* name;
        UINT message;
        UINT offset;
    } rows[] = {
        {"ListingResults", AppMessage::ListingResults, 1},
        {"OperationEvents", AppMessage::OperationEvents, 2},
        {"IndexConnectionState", AppMessage::IndexConnectionState, 40},
        {"NetworkPathProbeResult", AppMessage::NetworkPathProbeResult, 41},
        {"IndexSearchResults", AppMessage::IndexSearchResults, 42},
        {"TagSyncDone", AppMessage::TagSyncDone, 43},
        {"ImportedTagsReady", AppMessage::ImportedTagsReady, 44},
        {"ShellMenuReady", AppMessage::ShellMenuReady, 45},
        {"ShellMenuItemsReady", AppMessage::ShellMenuItemsReady, 46},
        {"ItemDetailsReady", AppMessage::ItemDetailsReady, 47},
        {"SettingsTaskDone", AppMessage::SettingsTaskDone, 48},
        {"ShellRegistryChanged", AppMessage::ShellRegistryChanged, 49},
        {"TrayIconCallback", AppMessage::TrayIconCallback, 50},
        {"SearchTabsRefresh", AppMessage::SearchTabsRefresh, 51},
        {"NetworkSearchResults", AppMessage::NetworkSearchResults, 52},
        {"ContentSearchResults", AppMessage::ContentSearchResults, 53},
        {"QuickPreviewNavigate", AppMessage::QuickPreviewNavigate, 54},
        {"QuickPreviewOpen", AppMessage::QuickPreviewOpen, 55},
        {"UpdateCheckDone", AppMessage::UpdateCheckDone, 56},
        {"RecycleOccupancyReady", AppMessage::RecycleOccupancyReady, 57},
        {"DuplicateScanResults", AppMessage::DuplicateScanResults, 58},
        {"DuplicateScanProgress", AppMessage::DuplicateScanProgress, 59},
        {"UpdateReady", AppMessage::UpdateReady, 60},
        {"UpdateAndRestart", AppMessage::UpdateAndRestart, 61},
        {"ShowAddressHistory", AppMessage::ShowAddressHistory, 62},
        {"ChangesViewRefresh", AppMessage::ChangesViewRefresh, 63},
        {"ContentSelectionReady", AppMessage::ContentSelectionReady, 64},
        {"QueuedCommand", AppMessage::QueuedCommand, 65},
        {"OpenPackSettings", AppMessage::OpenPackSettings, 66},
        {"FrameTick", AppMessage::FrameTick, 67},
        {"ExplorerSelectRequest", AppMessage::ExplorerSelectRequest, 68},
        {"ExplorerTakeoverRequest", AppMessage::ExplorerTakeoverRequest, 69},
        {"ShellVerbCacheLoaded", AppMessage::ShellVerbCacheLoaded, 70},
        {"SearchResultsAppend", AppMessage::SearchResultsAppend, 71},
        {"ExitAllWindows", AppMessage::ExitAllWindows, 72},
        {"NetworkLocationsReady", AppMessage::NetworkLocationsReady, 73},
        {"ShellChangeNotify", AppMessage::ShellChangeNotify, 74},
        {"DriveUnlockDone", AppMessage::DriveUnlockDone, 75},
        {"ReapWindows", AppMessage::ReapWindows, 76},
        {"OpenInNewWindow", AppMessage::OpenInNewWindow, 77},
        {"ReopenClosedWindow", AppMessage::ReopenClosedWindow, 78},
        {"RestoreSessionWindows", AppMessage::RestoreSessionWindows, 79},
        {"MoveTabToNewWindow", AppMessage::MoveTabToNewWindow, 80},
        {"TabDragDrop", AppMessage::TabDragDrop, 81},
        {"UndoWindowMerge", AppMessage::UndoWindowMerge, 82},
        {"WindowDragDrop", AppMessage::WindowDragDrop, 83},
        {"ApplyWindowChoice", AppMessage::ApplyWindowChoice, 84},
        {"MakeWindowChoiceDefault", AppMessage::MakeWindowChoiceDefault, 85},
        {"ReopenClosedTabs", AppMessage::ReopenClosedTabs, 86},
        {"ContextLayoutLoaded", AppMessage::ContextLayoutLoaded, 87},
        {"ShareConnectDone", AppMessage::ShareConnectDone, 88},
        {"OpenPathInWindow", AppMessage::OpenPathInWindow, 89},
        {"DriveActionResult", AppMessage::DriveActionResult, 90},
        {"OpenPathAttributes", AppMessage::OpenPathAttributes, 91},
        {"OpenDeferredWorkspace", AppMessage::OpenDeferredWorkspace, 92},
        {"SettingsSnapshotReady", AppMessage::SettingsSnapshotReady, 93},
    };
    for (const Row& row : rows) EXPECT_EQ(row.message, WM_APP + row.offset) << row.name;
}

TEST(AppMessagesTest, HostRouteCoversExactlyTheForwardedMessages) {
    const std::set<UINT> direct = {
        AppMessage::ItemDetailsReady,     AppMessage::QuickPreviewNavigate,  AppMessage::QuickPreviewOpen,
        AppMessage::DuplicateScanProgress, AppMessage::UpdateAndRestart,     AppMessage::ShowAddressHistory,
        AppMessage::ContentSelectionReady, AppMessage::QueuedCommand,        AppMessage::OpenPackSettings,
        AppMessage::FrameTick,            AppMessage::ExplorerSelectRequest, AppMessage::ExitAllWindows,
        AppMessage::ReapWindows,          AppMessage::OpenInNewWindow,       AppMessage::ReopenClosedWindow,
        AppMessage::RestoreSessionWindows, AppMessage::MoveTabToNewWindow,   AppMessage::TabDragDrop,
        AppMessage::UndoWindowMerge,      AppMessage::WindowDragDrop,        AppMessage::ApplyWindowChoice,
        AppMessage::MakeWindowChoiceDefault, AppMessage::ReopenClosedTabs,   AppMessage::OpenPathInWindow,
        AppMessage::DriveActionResult,    AppMessage::OpenPathAttributes,    AppMessage::OpenDeferredWorkspace,
        AppMessage::SettingsSnapshotReady,
    };
    int forwarded = 0;
    for (UINT message = WM_APP + 1; message <= WM_APP + 93; ++message) {
        if (message >= WM_APP + 3 && message <= WM_APP + 39) {
            EXPECT_FALSE(quorl::IsHostRoutedMessage(message)) << "offset " << message - WM_APP;
            continue;
        }
        const bool host = quorl::IsHostRoutedMessage(message);
        EXPECT_NE(host, direct.count(message) == 1) << "offset " << message - WM_APP;
        forwarded += host ? 1 : 0;
    }
    EXPECT_EQ(forwarded, 28);
    EXPECT_TRUE(quorl::IsHostRoutedMessage(WM_HOTKEY));
}

// The WM_COPYDATA kinds are read by programs of other builds: the first letter is the most
// significant byte, and the upper half of the field stays zero.
TEST(AppMessagesTest, CopyDataKindsPutTheFirstLetterHighest) {
    const struct {
        const char* name;
        ULONG_PTR kind;
        ULONG_PTR value;
    } rows[] = {
        {"QUO2", quorl::kCopyDataLaunch, 0x51554F32u},
        {"QUOR", quorl::kCopyDataLaunchV1, 0x51554F52u},
        {"QTAG", quorl::app::kTagBatchCopyData, 0x51544147u},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.kind, row.value) << row.name;
        EXPECT_EQ(static_cast<char>(row.kind >> 24), row.name[0]) << row.name;
        EXPECT_EQ(static_cast<char>(row.kind & 0xFF), row.name[3]) << row.name;
        EXPECT_EQ(row.kind >> 32, 0u) << row.name;
    }
}

// A real top-level window with its own message loop, standing in for a main window.
class MessageWindow {
public:
    using Handler = std::function<void(UINT, WPARAM, LPARAM)>;

    explicit MessageWindow(Handler handler) : handler_(std::move(handler)) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &MessageWindow::Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QuorlAppMessagesTest";
        RegisterClassW(&wc);
        window_ = CreateWindowExW(0, wc.lpszClassName, L"messages", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr,
                                  nullptr, wc.hInstance, this);
    }
    ~MessageWindow() {
        if (window_) DestroyWindow(window_);
    }
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    HWND Handle() const { return window_; }

    bool PumpUntil(const std::function<bool()>& done, DWORD timeout_ms = 30000) {
        const ULONGLONG deadline = GetTickCount64() + timeout_ms;
        while (!done()) {
            const ULONGLONG now = GetTickCount64();
            if (now >= deadline) return false;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        }
        return true;
    }

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == WM_NCCREATE) {
            auto* self = static_cast<MessageWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
        auto* self = reinterpret_cast<MessageWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self && message >= WM_APP && message < 0xC000) {
            self->handler_(message, wparam, lparam);
            return 0;
        }
        return DefWindowProcW(window, message, wparam, lparam);
    }

    Handler handler_;
    HWND window_ = nullptr;
};

TEST(AppMessagesTest, ListingResultsFromAWorkerThreadReachTheWindowThread) {
    quorl::WorkResultQueue queue;
    std::vector<quorl::app::WorkResult> applied;
    int wakeups = 0;
    DWORD handled_on = 0;
    MessageWindow window([&](UINT message, WPARAM wparam, LPARAM lparam) {
        if (message != AppMessage::ListingResults) return;
        EXPECT_EQ(wparam, 0u);
        EXPECT_EQ(lparam, 0);
        ++wakeups;
        handled_on = GetCurrentThreadId();
        // The handler drains the queue completely; a later wake-up may find it empty.
        for (quorl::app::WorkResult& result : queue.TakeAll()) applied.push_back(std::move(result));
    });
    ASSERT_NE(window.Handle(), nullptr);

    quorl::WorkResultSink sink(queue, nullptr, window.Handle(), AppMessage::ListingResults);
    std::thread worker([&sink] {
        for (uint64_t generation = 1; generation <= 3; ++generation) {
            quorl::app::WorkResult result;
            result.generation = generation;
            sink(std::move(result));
        }
    });
    worker.join();

    ASSERT_TRUE(window.PumpUntil([&] { return wakeups == 3; }));
    EXPECT_EQ(handled_on, GetCurrentThreadId());
    ASSERT_EQ(applied.size(), 3u);
    for (size_t i = 0; i < applied.size(); ++i) EXPECT_EQ(applied[i].generation, i + 1);
}

TEST(AppMessagesTest, HeapPayloadFromAWorkerThreadIsOwnedByTheHandler) {
    std::vector<std::unique_ptr<quorl::fs::NetworkPathProbeResult>> taken;
    int refused = 0;
    MessageWindow window([&](UINT message, WPARAM, LPARAM lparam) {
        if (message != AppMessage::NetworkPathProbeResult) return;
        auto result = quorl::TakeOwnedPayload<quorl::fs::NetworkPathProbeResult>(message, lparam);
        if (result) {
            taken.push_back(std::move(result));
        } else {
            ++refused;
        }
    });
    ASSERT_NE(window.Handle(), nullptr);

    std::thread worker([hwnd = window.Handle()] {
        auto result = std::make_unique<quorl::fs::NetworkPathProbeResult>();
        result->token = 9;
        result->path = L"\\\\server\\share";
        result->state = quorl::fs::kProbeReachable;
        EXPECT_TRUE(quorl::PostOwnedPayload(hwnd, AppMessage::NetworkPathProbeResult, std::move(result)));
        // What another process could post: a number that is no payload of ours.
        PostMessageW(hwnd, AppMessage::NetworkPathProbeResult, 0, static_cast<LPARAM>(0x10000));
    });
    worker.join();

    ASSERT_TRUE(window.PumpUntil([&] { return taken.size() + refused == 2; }));
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0]->token, 9u);
    EXPECT_EQ(taken[0]->path, L"\\\\server\\share");
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(quorl::PendingOwnedPayloads(), 0u);
}

}  // namespace
