/*
 * Checks the worker thread that reads the details of a file or folder and posts each answer to the
 * window that asked. A message-only window stands at the receiving end and takes the payloads out
 * of its queue. A reader that can be held at one path keeps the worker busy while further requests
 * wait, which shows which of them are replaced and in what order the rest are read. Other tests
 * use the worker's default reader on real paths, and the last one runs a child process to check
 * that a process can exit while the worker is alive.
 */
#include "ui/view_model/window_ops/item_details.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/window/app_messages.h"
#include "common/owned_payload.h"
#include "common/path_text.h"
#include "common/unique_handle.h"
#include "tests/support/child_process.h"

namespace {

using namespace std::chrono_literals;

// A message-only window whose queue the test reads.
class ItemDetailsMessageWindow {
public:
    // Such a window is never shown but receives posted messages. They arrive in the queue of the
    // thread that creates it, so Take has to run on that thread.
    ItemDetailsMessageWindow()
        : window_(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)) {}
    ~ItemDetailsMessageWindow() {
        if (window_ != nullptr) {
            // Comes before DestroyWindow, which removes the window's pending messages; payloads
            // still attached to them have to be dealt with while they can be found.
            quorl::DiscardOwnedPayloads(window_);
            DestroyWindow(window_);
        }
    }
    ItemDetailsMessageWindow(const ItemDetailsMessageWindow&) = delete;
    ItemDetailsMessageWindow& operator=(const ItemDetailsMessageWindow&) = delete;
    HWND Handle() const { return window_; }

    // The payloads of the next `count` ItemDetailsReady messages, or fewer when none comes within the
    // time-out.
    std::vector<std::unique_ptr<quorl::ItemDetails>> Take(size_t count, DWORD timeout_ms = 10000) {
        std::vector<std::unique_ptr<quorl::ItemDetails>> taken;
        const ULONGLONG deadline = GetTickCount64() + timeout_ms;
        while (taken.size() < count) {
            MSG message;
            // Filtered to this window and this one message, so two windows on the same thread do
            // not take each other's answers.
            if (PeekMessageW(&message, window_, quorl::AppMessage::ItemDetailsReady,
                             quorl::AppMessage::ItemDetailsReady, PM_REMOVE)) {
                auto details = quorl::TakeOwnedPayload<quorl::ItemDetails>(message.message, message.lParam);
                if (details) taken.push_back(std::move(details));
                // Goes back without looking at the clock, so a time-out of 0 still collects what
                // is already queued. The tests use that to show that nothing more was posted.
                continue;
            }
            const ULONGLONG now = GetTickCount64();
            // Also keeps the subtraction below from wrapping, as both values are unsigned.
            if (now >= deadline) break;
            // Sleeps until something is posted or the time is up. An unrelated message may wake it
            // too; the loop then just looks again.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_POSTMESSAGE);
        }
        return taken;
    }

private:
    HWND window_;
};

// Holds the reader at one path until the test opens the gate, and records what was read.
struct GatedReader {
    std::mutex mutex;
    std::condition_variable changed;
    std::wstring held_path;
    bool holding = false;
    bool open = false;
    std::vector<std::wstring> read;

    // Runs on the worker's thread. The path is recorded before the hold, so the held one appears
    // in `read` as well. The wait gives up the mutex, which lets the test call WaitHolding and
    // Open meanwhile.
    std::unique_ptr<quorl::ItemDetails> Read(const std::wstring& path) {
        std::unique_lock lock(mutex);
        read.push_back(path);
        if (path == held_path) {
            holding = true;
            changed.notify_all();
            // Has no time-out: a test that holds a path must open the gate before it ends the
            // worker.
            changed.wait(lock, [&] { return open; });
        }
        auto details = std::make_unique<quorl::ItemDetails>();
        details->path = path;
        return details;
    }
    // After this returns true the worker is inside Read, so requests submitted next have to wait
    // and can replace one another.
    bool WaitHolding() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 10s, [&] { return holding; });
    }
    void Open() {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

TEST(ItemDetailsWorker, OnlyTheLatestOfTwoWaitingRequestsIsReadAndPosted) {
    ItemDetailsMessageWindow window;
    ASSERT_NE(window.Handle(), nullptr);
    GatedReader reader;
    reader.held_path = L"C:\\busy";
    auto worker = std::make_unique<quorl::ItemDetailsWorker>([&reader](const std::wstring& path) { return reader.Read(path); });

    worker->Submit(window.Handle(), L"C:\\busy");
    ASSERT_TRUE(reader.WaitHolding()) << "the worker must be busy before the two requests";
    // Still waiting when B arrives from the same window, so B takes its place.
    worker->Submit(window.Handle(), L"C:\\A");
    worker->Submit(window.Handle(), L"C:\\B");
    reader.Open();

    const auto posted = window.Take(2);
    // Once the worker's thread has ended, whatever it posted is already in the queue.
    worker.reset();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0]->path, L"C:\\busy");
    EXPECT_EQ(posted[1]->path, L"C:\\B");
    {
        std::lock_guard lock(reader.mutex);
        EXPECT_EQ(reader.read, (std::vector<std::wstring>{L"C:\\busy", L"C:\\B"})) << "A is never read";
    }
    // A time-out of 0 is enough, because the worker has ended and can post nothing later.
    EXPECT_TRUE(window.Take(1, 0).empty()) << "nothing else is posted";
}

TEST(ItemDetailsWorker, EachWindowsWaitingRequestIsReadAndAnsweredToThatWindow) {
    ItemDetailsMessageWindow first;
    ItemDetailsMessageWindow second;
    ASSERT_NE(first.Handle(), nullptr);
    ASSERT_NE(second.Handle(), nullptr);
    GatedReader reader;
    reader.held_path = L"C:\\busy";
    auto worker = std::make_unique<quorl::ItemDetailsWorker>([&reader](const std::wstring& path) { return reader.Read(path); });

    worker->Submit(first.Handle(), L"C:\\busy");
    ASSERT_TRUE(reader.WaitHolding()) << "the worker must be busy before the windows ask";
    worker->Submit(first.Handle(), L"C:\\first-old");
    worker->Submit(second.Handle(), L"C:\\second");
    // Replaces first-old but keeps its place in the line, ahead of the second window's request.
    // The reads are therefore busy, first-new, second, although first-new was submitted last.
    worker->Submit(first.Handle(), L"C:\\first-new");
    reader.Open();

    const auto to_first = first.Take(2);
    const auto to_second = second.Take(1);
    worker.reset();
    ASSERT_EQ(to_first.size(), 2u);
    EXPECT_EQ(to_first[0]->path, L"C:\\busy");
    EXPECT_EQ(to_first[1]->path, L"C:\\first-new") << "the first window's latest request";
    ASSERT_EQ(to_second.size(), 1u) << "the second window's request is not lost to the first window's";
    EXPECT_EQ(to_second[0]->path, L"C:\\second");
    {
        std::lock_guard lock(reader.mutex);
        EXPECT_EQ(reader.read, (std::vector<std::wstring>{L"C:\\busy", L"C:\\first-new", L"C:\\second"}))
            << "in the order the windows' requests first waited; the replaced one is never read";
    }
    EXPECT_TRUE(first.Take(1, 0).empty());
    EXPECT_TRUE(second.Take(1, 0).empty());
}

TEST(ItemDetailsWorker, TheReaderNeverAsksForADisk) {
    ItemDetailsMessageWindow window;
    ASSERT_NE(window.Handle(), nullptr);
    std::atomic<bool> quiet{false};
    auto worker = std::make_unique<quorl::ItemDetailsWorker>([&quiet](const std::wstring& path) {
        // Read inside the reader because the error mode belongs to the worker's thread, not to the
        // test's. The flag is atomic since the two threads share it.
        quiet = (GetThreadErrorMode() & SEM_FAILCRITICALERRORS) != 0;
        auto details = std::make_unique<quorl::ItemDetails>();
        details->path = path;
        return details;
    });
    worker->Submit(window.Handle(), L"E:\\card\\photo.jpg");
    const auto posted = window.Take(1);
    worker.reset();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_TRUE(quiet.load()) << "the details were read with critical-error boxes on";
}

// The thread starts with the first request that can be answered, so a worker given only a null
// window or an empty path stays without one.
TEST(ItemDetailsWorker, IgnoresANullWindowOrAnEmptyPath) {
    ItemDetailsMessageWindow window;
    quorl::ItemDetailsWorker worker([](const std::wstring& path) {
        auto details = std::make_unique<quorl::ItemDetails>();
        details->path = path;
        return details;
    });
    worker.Submit(nullptr, L"C:\\x");
    worker.Submit(window.Handle(), std::wstring());
    EXPECT_FALSE(worker.Running()) << "neither request starts the thread";
}

TEST(ItemDetailsWorker, ReadsTimesTypeAndPropertiesOfARealFile) {
    wchar_t folder[MAX_PATH] = {};
    ASSERT_GT(GetTempPathW(MAX_PATH, folder), 0u);
    const std::wstring path = std::wstring(folder) + L"quorl_details_" + std::to_wstring(GetCurrentProcessId()) + L".txt";
    {
        // Opened without sharing; the inner scope closes the handle before the worker tries to
        // read the file.
        quorl::common::UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(file.IsValid());
    }
    ItemDetailsMessageWindow window;
    quorl::ItemDetailsWorker worker;
    worker.Submit(window.Handle(), L"\\\\?\\" + path);
    const auto posted = window.Take(1);
    // Deleted before the checks, so a failed one does not leave the file in the temporary folder.
    DeleteFileW(path.c_str());
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0]->path, L"\\\\?\\" + path);
    EXPECT_TRUE(posted[0]->has_times);
    // A file time is split in two halves; joined with OR they are zero only if the whole time is
    // zero.
    EXPECT_NE(posted[0]->modified.dwLowDateTime | posted[0]->modified.dwHighDateTime, 0u);
    EXPECT_FALSE(posted[0]->type_name.empty()) << "the shell names the type of a .txt file";
    EXPECT_FALSE(posted[0]->properties.file_system.empty()) << "the volume's file system";
}

// A failed read must still post an answer. The path goes through the default reader, and the
// record comes back with has_times false and the texts empty.
TEST(ItemDetailsWorker, AMissingPathStillGivesARecord) {
    ItemDetailsMessageWindow window;
    quorl::ItemDetailsWorker worker;
    worker.Submit(window.Handle(), L"C:\\quorl_no_such_folder\\nothing.bin");
    const auto posted = window.Take(1);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_FALSE(posted[0]->has_times);
    const quorl::AccessAndVolumeDetails& texts = posted[0]->properties;
    for (const std::wstring* text : {&texts.owner, &texts.rights, &texts.volume_label, &texts.file_system, &texts.usage}) {
        EXPECT_TRUE(text->empty());
    }
}

// In the UNC case removing the prefix is not enough: "UNC\" has to become the two leading
// backslashes again. A path without the prefix comes back unchanged.
TEST(ItemDetailsDisplayPath, TheTypeNameIsAskedForThePlainForm) {
    const struct {
        const char* name;
        const wchar_t* path;
        const wchar_t* display;
    } cases[] = {
        {"unc", L"\\\\?\\UNC\\server\\share\\a.txt", L"\\\\server\\share\\a.txt"},
        {"drive", L"\\\\?\\C:\\dir\\a.txt", L"C:\\dir\\a.txt"},
        {"plain", L"C:\\dir\\a.txt", L"C:\\dir\\a.txt"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(quorl::StripLongPathPrefix(row.path), row.display) << row.name;
    }
}

// Run in a child process by the test below: asks the process's worker for details, waits for the
// answer and returns, so that the process ends with the worker's thread still alive.
TEST(ItemDetailsChild, AsksForDetailsAndExits) {
    // With no buffer the call returns the size needed, which is 0 if the variable is not set, so
    // an ordinary run of all tests skips this one.
    if (GetEnvironmentVariableW(L"QUORL_ITEM_DETAILS_CHILD", nullptr, 0) == 0) GTEST_SKIP() << "only in the child";
    ItemDetailsMessageWindow window;
    wchar_t self[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    quorl::RequestItemDetails(window.Handle(), self);
    ASSERT_EQ(window.Take(1).size(), 1u);
}

TEST(ItemDetailsWorker, AProcessThatAskedForDetailsExitsCleanly) {
    wchar_t self[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    // The child inherits the environment of this process, so the variable is set before the start
    // and removed afterwards, which keeps later tests from seeing it.
    SetEnvironmentVariableW(L"QUORL_ITEM_DETAILS_CHILD", L"1");
    const quorl::test::ChildResult result = quorl::test::RunChildProcess(
        std::wstring(L"\"") + self + L"\" --gtest_filter=ItemDetailsChild.AsksForDetailsAndExits", 60000);
    SetEnvironmentVariableW(L"QUORL_ITEM_DETAILS_CHILD", nullptr);
    ASSERT_TRUE(result.started);
    EXPECT_FALSE(result.timed_out);
    // Destroying a std::thread that is still joinable calls std::terminate, which would end the
    // child with another code. A child that hangs at exit shows up as timed_out after 60 s.
    EXPECT_EQ(result.exit_code, 0u) << "a worker thread left running must not end the process with std::terminate";
}

}  // namespace
