/*
 * Checks how heap records are handed over through the lParam of posted window messages.
 * PostOwnedPayload files a record for a window and message, the test window collects the lParam
 * when the queue is pumped, and TakeOwnedPayload turns it back into an owning pointer once.
 * Records count their own destruction, so a leak, a double free or a take that should have been
 * refused shows as a wrong number. The fixture expects nothing to be pending at the end, so a test
 * must take or discard what it posts to a window that stays alive.
 */
#include "common/owned_payload.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using quorl::DiscardOwnedPayloads;
using quorl::PendingOwnedPayloads;
using quorl::PostOwnedPayload;
using quorl::TakeOwnedPayload;

constexpr UINT kMessage = WM_APP + 41;
// Never posted; it serves only to ask for a record under the wrong message.
constexpr UINT kOtherMessage = WM_APP + 43;

// Counts its own destructions, so a test sees whether and how often a record was freed.
struct Tracked {
    explicit Tracked(int* freed_count, int tag = 0) : freed(freed_count), value(tag) {}
    ~Tracked() { ++*freed; }
    // A plain counter owned by the test. It must outlive the record, and records sharing it must
    // not be destroyed on several threads at once.
    int* freed;
    int value;
};

// Differs from Tracked only to give a take the wrong type to ask for.
struct OtherRecord {
    int value = 0;
};

// A message-only window whose procedure hands every kMessage lParam to a callback.
class PayloadWindow {
public:
    // Each instance registers the class again. Later attempts fail because the name is taken,
    // which does no harm, as creation goes by name.
    PayloadWindow() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &PayloadWindow::Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QuorlOwnedPayloadTest";
        RegisterClassW(&wc);
        window_ = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, this);
    }
    ~PayloadWindow() {
        if (window_) DestroyWindow(window_);
    }
    // The window keeps the address of this object, and the destructor destroys the handle, so a
    // copy would destroy the same window twice.
    PayloadWindow(const PayloadWindow&) = delete;
    PayloadWindow& operator=(const PayloadWindow&) = delete;

    HWND Handle() const { return window_; }
    void Destroy() {
        DestroyWindow(window_);
        // Cleared so that the destructor does not destroy the window again. Tests that need the
        // dead handle must copy it before calling this.
        window_ = nullptr;
    }

    // The lParams of kMessage, in arrival order.
    std::vector<LPARAM> received;

    // Drains the queue of the whole thread, not just of this window, and returns as soon as it is
    // empty. It does not wait, so whatever a test expects must be posted before the call.
    void Pump() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == WM_NCCREATE) {
            auto* self = static_cast<PayloadWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
        auto* self = reinterpret_cast<PayloadWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == kMessage && self) {
            // The lParam is only noted, not taken, which lets the test decide when, how often and
            // as what type to take the record.
            self->received.push_back(lparam);
            return 0;
        }
        return DefWindowProcW(window, message, wparam, lparam);
    }

    HWND window_ = nullptr;
};

class OwnedPayloadTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_NE(window_.Handle(), nullptr); }
    // Runs while window_ is still alive, so a record left for it is counted here and not dropped
    // as belonging to a dead window.
    void TearDown() override { EXPECT_EQ(PendingOwnedPayloads(), 0u) << "a payload was left behind"; }

    PayloadWindow window_;
};

TEST_F(OwnedPayloadTest, PostedPayloadIsTakenExactlyOnceByTheHandler) {
    int freed = 0;
    ASSERT_TRUE(PostOwnedPayload(window_.Handle(), kMessage, std::make_unique<Tracked>(&freed, 7), 5));
    EXPECT_EQ(freed, 0) << "a posted payload belongs to the handler, not the sender";
    window_.Pump();
    ASSERT_EQ(window_.received.size(), 1u);
    const LPARAM lparam = window_.received[0];

    // The first take removes the filing as well as returning the record. The second take with the
    // same lParam therefore gets null, even though the object still exists in taken.
    auto taken = TakeOwnedPayload<Tracked>(kMessage, lparam);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->value, 7);
    EXPECT_EQ(TakeOwnedPayload<Tracked>(kMessage, lparam), nullptr) << "a second take must find nothing";
    taken.reset();
    EXPECT_EQ(freed, 1);
}

TEST_F(OwnedPayloadTest, FailedPostFreesThePayloadInTheSender) {
    // Copied first, because Destroy clears the stored handle.
    const HWND gone = window_.Handle();
    window_.Destroy();
    struct Case {
        const char* name;
        HWND window;
    } cases[] = {{"destroyed window", gone}, {"no window", nullptr}};
    for (const Case& c : cases) {
        int freed = 0;
        EXPECT_FALSE(PostOwnedPayload(c.window, kMessage, std::make_unique<Tracked>(&freed))) << c.name;
        EXPECT_EQ(freed, 1) << c.name << ": freed once by the sender";
        EXPECT_EQ(PendingOwnedPayloads(), 0u) << c.name;
    }
}

TEST_F(OwnedPayloadTest, ForeignOrUnknownLParamIsRefusedAndNotFreed) {
    int freed = 0;
    // A record of this process whose address arrives as a raw lParam, as another process could
    // post it: the handler must neither take nor free it.
    auto live = std::make_unique<Tracked>(&freed);
    // Posted directly, so the address is valid and even points to the right type, but was never
    // filed. Being a readable pointer must not be enough for a take.
    ASSERT_TRUE(PostMessageW(window_.Handle(), kMessage, 0, reinterpret_cast<LPARAM>(live.get())));
    window_.Pump();
    ASSERT_EQ(window_.received.size(), 1u);

    struct Case {
        const char* name;
        LPARAM lparam;
    } cases[] = {
        {"raw pointer of this process", window_.received[0]},
        {"zero", 0},
        {"small number", 65},
        {"arbitrary address", static_cast<LPARAM>(0x00007FF612345678)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TakeOwnedPayload<Tracked>(kMessage, c.lparam), nullptr) << c.name;
        EXPECT_FALSE(quorl::DiscardOwnedPayload(kMessage, c.lparam)) << c.name;
    }
    EXPECT_EQ(freed, 0);
    // The count goes from 0 to 1 only now, which shows that the refused takes and discards left
    // the object to its owner.
    live.reset();
    EXPECT_EQ(freed, 1);
}

TEST_F(OwnedPayloadTest, PayloadIsRefusedForAnotherMessageOrType) {
    int freed = 0;
    ASSERT_TRUE(PostOwnedPayload(window_.Handle(), kMessage, std::make_unique<Tracked>(&freed)));
    window_.Pump();
    ASSERT_EQ(window_.received.size(), 1u);
    const LPARAM lparam = window_.received[0];

    // A refused take must leave the record filed, or the correct take further down would find
    // nothing.
    EXPECT_EQ(TakeOwnedPayload<Tracked>(kOtherMessage, lparam), nullptr) << "filed for another message";
    EXPECT_EQ(TakeOwnedPayload<OtherRecord>(kMessage, lparam), nullptr) << "filed as another type";
    EXPECT_EQ(freed, 0);
    // The returned pointer is a temporary that dies at the end of this statement, so the count on
    // the next line is already 1.
    EXPECT_NE(TakeOwnedPayload<Tracked>(kMessage, lparam), nullptr) << "the right take still succeeds";
    EXPECT_EQ(freed, 1);
}

TEST_F(OwnedPayloadTest, PayloadsOfADestroyedWindowAreDiscarded) {
    int freed = 0;
    ASSERT_TRUE(PostOwnedPayload(window_.Handle(), kMessage, std::make_unique<Tracked>(&freed)));
    ASSERT_TRUE(PostOwnedPayload(window_.Handle(), kMessage, std::make_unique<Tracked>(&freed)));
    const HWND handle = window_.Handle();
    window_.Destroy();  // the two messages are lost with the window
    // The dead handle still identifies the records filed for it; the result is how many were
    // freed.
    EXPECT_EQ(DiscardOwnedPayloads(handle), 2u);
    EXPECT_EQ(freed, 2);
}

// A worker may post just after the window's WM_NCDESTROY freed what was filed for it; the message
// then dies with the window and nobody discards its record.
TEST_F(OwnedPayloadTest, ARecordOfAWindowThatIsGoneIsFreedByTheNextPostOrCount) {
    struct Case {
        const char* name;
        bool nextPost;  // else the pending count
    } cases[] = {{"the next post, to another window", true}, {"the pending count", false}};
    for (const Case& c : cases) {
        PayloadWindow doomed;
        int freed = 0;
        ASSERT_TRUE(PostOwnedPayload(doomed.Handle(), kMessage, std::make_unique<Tracked>(&freed))) << c.name;
        doomed.Destroy();  // without DiscardOwnedPayloads
        // Destroying the window frees nothing by itself. The record stays filed until one of the
        // two calls below clears it.
        EXPECT_EQ(freed, 0) << c.name;
        if (c.nextPost) {
            int kept = 0;
            ASSERT_TRUE(PostOwnedPayload(window_.Handle(), kMessage, std::make_unique<Tracked>(&kept))) << c.name;
            EXPECT_EQ(freed, 1) << c.name;
            EXPECT_EQ(kept, 0) << c.name << ": the live window's record stays filed";
            window_.Pump();
            ASSERT_EQ(window_.received.size(), 1u) << c.name;
            EXPECT_NE(TakeOwnedPayload<Tracked>(kMessage, window_.received[0]), nullptr) << c.name;
            window_.received.clear();
        } else {
            // The count is what triggers the clearing, so it has to come before the check of
            // freed.
            EXPECT_EQ(PendingOwnedPayloads(), 0u) << c.name;
            EXPECT_EQ(freed, 1) << c.name;
        }
    }
}

TEST_F(OwnedPayloadTest, PayloadsPostedFromWorkerThreadsArriveIntact) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 50;
    int freed = 0;  // only the UI thread frees
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while the workers run. The other
        // captures are references to locals that outlive the threads, which are joined below.
        workers.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                ASSERT_TRUE(
                    PostOwnedPayload(window_.Handle(), kMessage, std::make_unique<Tracked>(&freed, t * 1000 + i)));
            }
        });
    }
    // Joining first puts all 200 messages in the queue before Pump, which would otherwise stop at
    // the first moment the queue was empty.
    for (std::thread& worker : workers) worker.join();
    window_.Pump();
    ASSERT_EQ(window_.received.size(), static_cast<size_t>(kThreads * kPerThread));
    // Values are t * 1000 + i, so record 7 of thread 2 is 2007. With i below 50 the ranges cannot
    // overlap, and the largest value, 3049, fits the 4000 entries.
    std::vector<bool> seen(kThreads * 1000, false);
    for (LPARAM lparam : window_.received) {
        // The record is destroyed at the end of each pass, on this thread, so the shared counter
        // needs no lock.
        auto record = TakeOwnedPayload<Tracked>(kMessage, lparam);
        ASSERT_NE(record, nullptr);
        ASSERT_FALSE(seen[record->value]) << "record " << record->value << " arrived twice";
        seen[record->value] = true;
    }
    EXPECT_EQ(freed, kThreads * kPerThread);
}

}  // namespace
