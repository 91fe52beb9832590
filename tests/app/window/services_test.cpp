#include "app/window/services.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "app/integration/shell_windows.h"
#include "common/owned_payload.h"
#include "app/index_clients/content_search_client.h"
#include "ui/preview/preview_client.h"

namespace {

TEST(ServicesTest, PreviewClientShutdownEndsItsHostProcess) {
    wchar_t self[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    // A suspended copy of this program stands in for the preview host: it runs until ended.
    std::wstring command = std::wstring(L"\"") + self + L"\" --gtest_list_tests";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    // CreateProcessW may write to its command line, so it gets the string's own mutable buffer.
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                               &startup, &info));
    CloseHandle(info.hThread);
    HANDLE watch = nullptr;
    // The client takes over info.hProcess and no longer holds it after Shutdown, so the exit is
    // observed through a second handle, which needs only the right to wait.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), info.hProcess, GetCurrentProcess(), &watch, SYNCHRONIZE, FALSE,
                                0));
    quorl::common::UniqueKernelHandle watched(watch);

    {
        quorl::preview::PreviewClient client(0x2000000, 24);
        client.hostProcess.Reset(info.hProcess);
        client.Shutdown();
        EXPECT_FALSE(client.hostProcess.IsValid());
        EXPECT_EQ(WaitForSingleObject(watched.Get(), 5000), WAIT_OBJECT_0) << "the host process must be gone";
        EXPECT_EQ(client.cacheBytes, 0x2000000u) << "the client stays usable";
    }
}

TEST(ServicesTest, ContentSearchShutdownSignalsAndJoinsItsWorker) {
    quorl::index::ContentSearchClient client;
    client.stopEvent.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(client.stopEvent.IsValid());
    HANDLE event = client.stopEvent.Get();
    bool stopped = false;
    // The raw handle is captured by value because Shutdown also resets stopEvent. The plain bool
    // needs no lock: it is read only after the join. A wait that runs out its 30 seconds leaves it
    // false.
    client.worker = std::thread([event, &stopped] { stopped = WaitForSingleObject(event, 30000) == WAIT_OBJECT_0; });
    client.Shutdown();
    EXPECT_TRUE(stopped) << "the worker must have been woken by the stop event, not by its timeout";
    EXPECT_FALSE(client.worker.joinable());
    EXPECT_FALSE(client.stopEvent.IsValid());
}

// Counts destructions through a pointer to the test's own counter, which must outlive the
// payloads.
struct TakeoverRequest {
    explicit TakeoverRequest(int* freed_count) : freed(freed_count) {}
    ~TakeoverRequest() { ++*freed; }
    int* freed;
};

TEST(ServicesTest, StoppingTheExplorerTakeoverDropsQueuedRequestsAndFreesThem) {
    // A message-only window whose messages this test never dispatches, so both payloads are still
    // queued when the takeover is destroyed.
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    int freed = 0;
    ASSERT_TRUE(quorl::PostOwnedPayload(window, quorl::AppMessage::ExplorerTakeoverRequest,
                                        std::make_unique<TakeoverRequest>(&freed)));
    ASSERT_TRUE(quorl::PostOwnedPayload(window, quorl::AppMessage::ExplorerTakeoverRequest,
                                        std::make_unique<TakeoverRequest>(&freed)));
    {
        auto takeover = std::make_unique<quorl::app::ExplorerWindowTakeover>();
        takeover->targetWindow = window;
        takeover.reset();
    }
    EXPECT_EQ(freed, 2);
    EXPECT_EQ(quorl::PendingOwnedPayloads(), 0u);
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, window, quorl::AppMessage::ExplorerTakeoverRequest,
                              quorl::AppMessage::ExplorerTakeoverRequest, PM_REMOVE));
    DestroyWindow(window);
}

TEST(ServicesTest, ShellWindowRegistryWaitsForItsThreadWhenDestroyed) {
    auto registry = std::make_unique<quorl::app::ShellWindowRegistry>();
    registry->wakeEvent.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    struct Context {
        HANDLE wake;
        std::atomic<bool>* stop;
        bool sawStop = false;
    };
    // Held by the test, not the registry, so sawStop can still be read after the registry is gone.
    // The stop pointer does lead into the registry, so the thread must finish its read before that
    // memory is freed.
    auto context = std::make_unique<Context>(Context{registry->wakeEvent.Get(), &registry->stop});
    registry->thread.Reset(CreateThread(
        nullptr, 0,
        [](void* parameter) -> DWORD {
            auto* c = static_cast<Context*>(parameter);
            WaitForSingleObject(c->wake, 30000);
            c->sawStop = c->stop->load();
            return 0;
        },
        context.get(), 0, nullptr));
    ASSERT_TRUE(registry->thread.IsValid());
    // For sawStop to be true, the destructor has to set stop before it signals wakeEvent, then
    // wait for the thread.
    registry.reset();
    EXPECT_TRUE(context->sawStop) << "the thread saw the stop flag before the record went";
}

}  // namespace
