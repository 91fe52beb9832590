// The shell icon cache against the real system image lists, with real files and folders of a temporary
// folder, drawing on the device of a real window. The worker is observed through the cache's hook that
// runs after each of its jobs; a test that must hold the worker blocks in that hook.

#include "ui/preview/shell_icon_cache.h"

#include <windows.h>
#include <commctrl.h>
#include <commoncontrols.h>
#include <shellapi.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "common/screen_dc.h"
#include "common/unique_handle.h"
#include "core/runtime_log.h"
#include "fs/drive_type.h"
#include "tests/core/runtime_log_lines.h"
#include "tests/fs/remote_drives.h"
#include "tests/support/render_harness.h"
#include "tests/support/temp_dir.h"
#include "ui/graphics/opaque_bounds.h"

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;
using FinishedJob = ShellIconCache::FinishedJob;

constexpr auto kWaitLimit = std::chrono::seconds(20);
constexpr D2D1_RECT_F kWhole{0.0f, 0.0f, 1.0f, 1.0f};

std::string Narrow(std::wstring_view text) { return std::string(text.begin(), text.end()); }

// --- Keys, kinds and candidate order ------------------------------------------------------------------

TEST(ShellIconKeysTest, ExtensionKeysFollowTheLastDotOfTheName) {
    struct Row {
        const wchar_t* name;
        bool isDirectory;
        const wchar_t* key;
    };
    const Row rows[] = {
        {L"notes.txt", false, L".txt"},
        {L"FILE.TXT", false, L".txt"},
        {L"Report.Docx", false, L".docx"},
        {L"archive.tar.gz", false, L".gz"},
        {L"README", false, L"<file>"},
        {L"ends in a dot.", false, L"<file>"},
        {L".", false, L"<file>"},
        {L"", false, L"<file>"},
        {L".gitignore", false, L".gitignore"},
        {L"photos.2024", true, L"<dir>"},
        {L"", true, L"<dir>"},
        {L"\u00C4rger.\u00C4\u00D6", false, L".\u00E4\u00F6"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ShellIconCache::ExtensionKey(row.name, row.isDirectory), row.key)
            << Narrow(row.name) << (row.isDirectory ? " (folder)" : "");
    }
}

TEST(ShellIconKeysTest, TheSizeChoosesTheImageList) {
    struct Row {
        float size;
        int kind;
    };
    const Row rows[] = {{0.0f, SHIL_SMALL},       {16.0f, SHIL_SMALL},      {16.5f, SHIL_LARGE},
                        {32.0f, SHIL_LARGE},      {32.5f, SHIL_EXTRALARGE}, {48.0f, SHIL_EXTRALARGE},
                        {64.0f, SHIL_EXTRALARGE}, {64.5f, SHIL_JUMBO},      {256.0f, SHIL_JUMBO}};
    for (const Row& row : rows) EXPECT_EQ(ShellIconCache::KindForSize(row.size), row.kind) << row.size;
}

TEST(ShellIconKeysTest, CandidatesAreTheOwnListThenLargerThenSmaller) {
    struct Row {
        float size;
        std::array<int, 4> order;
    };
    const Row rows[] = {
        {16.0f, {SHIL_SMALL, SHIL_LARGE, SHIL_EXTRALARGE, SHIL_JUMBO}},
        {24.0f, {SHIL_LARGE, SHIL_EXTRALARGE, SHIL_JUMBO, SHIL_SMALL}},
        {48.0f, {SHIL_EXTRALARGE, SHIL_JUMBO, SHIL_LARGE, SHIL_SMALL}},
        {96.0f, {SHIL_JUMBO, SHIL_EXTRALARGE, SHIL_LARGE, SHIL_SMALL}},
    };
    for (const Row& row : rows) EXPECT_EQ(ShellIconCache::CandidateKinds(row.size), row.order) << row.size;
}

TEST(ShellIconKeysTest, AKeyHoldsTheKindHighAndTheIndexLow) {
    EXPECT_EQ(MakeIconKey(SHIL_JUMBO, 7), 0x0000000400000007ull);
    EXPECT_EQ(MakeIconKey(SHIL_SMALL, 0x7FFFFFFF), 0x000000017FFFFFFFull);
    EXPECT_EQ(MakeIconKey(SHIL_LARGE, 3), 3ull);
    EXPECT_NE(MakeIconKey(SHIL_SMALL, 3), MakeIconKey(SHIL_EXTRALARGE, 3));
}

// --- The worker, observed -----------------------------------------------------------------------------

// Every job the worker finished, in order.
class JobLog {
public:
    void Record(const FinishedJob& job) {
        {
            std::lock_guard guard(lock_);
            jobs_.push_back(job);
        }
        changed_.notify_all();
    }
    // Waits for a job that matches; false when none came within the limit.
    bool WaitFor(const std::function<bool(const FinishedJob&)>& match) {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, kWaitLimit, [&] { return std::any_of(jobs_.begin(), jobs_.end(), match); });
    }
    bool WaitForIndexJob(std::wstring_view key) {
        return WaitFor([&](const FinishedJob& job) { return job.indexKey == key; });
    }
    // Waits until `count` jobs of the key finished.
    bool WaitForIndexJobs(std::wstring_view key, size_t count) {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, kWaitLimit, [&] { return CountLocked(key) >= count; });
    }
    bool WaitForBitmapJob(IconKey key) {
        return WaitFor([&](const FinishedJob& job) { return job.indexKey.empty() && job.bitmapKey == key && job.stored; });
    }
    bool WaitForJobCount(size_t count) {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, kWaitLimit, [&] { return jobs_.size() >= count; });
    }
    size_t CountIndexJobs(std::wstring_view key) {
        std::lock_guard guard(lock_);
        return CountLocked(key);
    }
    int IndexOf(std::wstring_view key) {
        std::lock_guard guard(lock_);
        for (const FinishedJob& job : jobs_) {
            if (job.indexKey == key) return job.index;
        }
        return -2;
    }
    std::vector<FinishedJob> Jobs() {
        std::lock_guard guard(lock_);
        return jobs_;
    }

private:
    size_t CountLocked(std::wstring_view key) const {
        return static_cast<size_t>(
            std::count_if(jobs_.begin(), jobs_.end(), [&](const FinishedJob& job) { return job.indexKey == key; }));
    }

    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<FinishedJob> jobs_;
};

// Holds the worker inside its hook until the test opens it.
class Gate {
public:
    void Enter() {
        std::unique_lock guard(lock_);
        entered_ = true;
        changed_.notify_all();
        changed_.wait(guard, [&] { return open_; });
    }
    bool WaitEntered() {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, kWaitLimit, [&] { return entered_; });
    }
    void Open() {
        {
            std::lock_guard guard(lock_);
            open_ = true;
        }
        changed_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool open_ = false;
};

// True once the window has an update region; waits for the paint wake-up of the window's thread, not a
// fixed time.
bool WaitForUpdateRegion(HWND window) {
    const ULONGLONG deadline =
        GetTickCount64() + static_cast<ULONGLONG>(std::chrono::milliseconds(kWaitLimit).count());
    for (;;) {
        if (GetUpdateRect(window, nullptr, FALSE)) return true;
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_PAINT);
    }
}

void ClearUpdateRegion(HWND window) {
    test::RenderWindow::PumpMessages();
    ValidateRect(window, nullptr);
}

// The pixels of a bitmap the cache made, read back through the device.
test::Pixels ReadIcon(ID2D1DeviceContext* context, ID2D1Bitmap* bitmap) {
    ComPtr<ID2D1Bitmap1> readable;
    if (!bitmap || FAILED(bitmap->QueryInterface(IID_PPV_ARGS(&readable)))) return {};
    return test::ReadBitmap(context, readable.Get());
}

D2D1_RECT_F BoundsOfPixels(const test::Pixels& pixels) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(pixels.bgra.data());
    return OpaqueBounds(std::span<const uint8_t>(bytes, pixels.bgra.size() * 4), static_cast<uint32_t>(pixels.width),
                        static_cast<uint32_t>(pixels.height), 0);
}

void ExpectSameRect(const D2D1_RECT_F& a, const D2D1_RECT_F& b, const char* what) {
    EXPECT_FLOAT_EQ(a.left, b.left) << what;
    EXPECT_FLOAT_EQ(a.top, b.top) << what;
    EXPECT_FLOAT_EQ(a.right, b.right) << what;
    EXPECT_FLOAT_EQ(a.bottom, b.bottom) << what;
}

class ShellIconCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window.Ready()) << window.Compositor().lastError;
        cache.jobFinished = [this](const FinishedJob& job) { log.Record(job); };
        cache.BindDevice(Context());
        ASSERT_NE(cache.BoundContext(), nullptr);
    }
    void TearDown() override {
        // A test that held the worker lets it go before the cache stops it.
        gate.Open();
        cache.Stop();
    }

    ID2D1DeviceContext* Context() { return window.Compositor().deviceContext.Get(); }

    // Asks for the generic folder or file icon until its index is known, then returns it.
    ID2D1Bitmap* GenericIcon(bool isDirectory, float size) {
        if (ID2D1Bitmap* bitmap = cache.BitmapForNow(L"", L"", isDirectory, size)) return bitmap;
        EXPECT_TRUE(log.WaitForIndexJob(isDirectory ? L"GEN:<dir>" : L"GEN:<file>"));
        return cache.BitmapForNow(L"", L"", isDirectory, size);
    }

    // Members are destroyed in reverse: the cache (joining its worker) before what its hook uses, and
    // before the window and COM.
    test::ComApartment com;
    test::RenderWindow window{64, 64};
    test::TempDir temp;
    JobLog log;
    Gate gate;
    ShellIconCache cache;
};

TEST_F(ShellIconCacheTest, AttachingANullWindowDoesNothing) {
    cache.AttachWindow(nullptr);
    EXPECT_EQ(cache.Targets().Count(), 0u);
    const ShellIconCache::Snapshot snapshot = cache.Inspect();
    EXPECT_FALSE(snapshot.workerRunning);
    EXPECT_TRUE(snapshot.indexQueue.empty());
}

TEST_F(ShellIconCacheTest, AttachingAWindowKeepsItOnceAndLooksUpTheGenericIcons) {
    cache.AttachWindow(window.Hwnd());
    cache.AttachWindow(window.Hwnd());
    EXPECT_EQ(cache.Targets().Count(), 1u);
    ASSERT_TRUE(log.WaitForIndexJob(L"GEN:<dir>"));
    ASSERT_TRUE(log.WaitForIndexJob(L"GEN:<file>"));
    // A lookup queued after both: had the second attach queued them again, they would run before it.
    cache.RequestBitmap(L"", L"after.sentinel", false, 16.0f);
    ASSERT_TRUE(log.WaitForIndexJob(L"GEN:.sentinel"));
    EXPECT_EQ(log.CountIndexJobs(L"GEN:<dir>"), 1u);
    EXPECT_EQ(log.CountIndexJobs(L"GEN:<file>"), 1u);

    const ShellIconCache::Snapshot snapshot = cache.Inspect();
    ASSERT_TRUE(snapshot.extensionIndices.contains(L"<dir>"));
    ASSERT_TRUE(snapshot.extensionIndices.contains(L"<file>"));
    EXPECT_GE(snapshot.extensionIndices.at(L"<dir>"), 0);
    EXPECT_GE(snapshot.extensionIndices.at(L"<file>"), 0);
    EXPECT_NE(snapshot.extensionIndices.at(L"<dir>"), snapshot.extensionIndices.at(L"<file>"));

    cache.DetachWindow(window.Hwnd());
    EXPECT_EQ(cache.Targets().Count(), 0u);
}

TEST_F(ShellIconCacheTest, IndexJobsAreQueuedOnceAndTheFullQueueDropsItsOldest) {
    std::atomic<uint64_t> now{1'000'000};
    cache.tickCount = [&] { return now.load(); };
    cache.jobFinished = [this](const FinishedJob& job) {
        log.Record(job);
        if (job.indexKey == L"GEN:.gate") gate.Enter();
    };
    // A path that does not exist fails its lookup; it runs before the type's lookup, which then holds
    // the worker.
    const std::wstring failed = temp.Child(L"failed.gate");
    cache.RequestBitmap(failed, L"failed.gate", false, 16.0f);
    ASSERT_TRUE(gate.WaitEntered());
    ASSERT_EQ(log.IndexOf(failed), -1);
    ASSERT_TRUE(cache.Inspect().failures.contains(failed));

    std::vector<std::wstring> paths;
    for (int i = 0; i <= 4096; ++i) paths.push_back(temp.Child(L"queued" + std::to_wstring(i) + L".gate"));
    for (const std::wstring& path : paths) cache.RequestBitmap(path, L"x.gate", false, 16.0f);
    cache.RequestBitmap(paths[100], L"x.gate", false, 16.0f);

    ShellIconCache::Snapshot snapshot = cache.Inspect();
    ASSERT_EQ(snapshot.indexQueue.size(), 4096u);
    EXPECT_EQ(snapshot.indexQueue.front(), paths[1]) << "the oldest key leaves the full queue";
    EXPECT_EQ(snapshot.indexQueue.back(), paths[4096]);
    EXPECT_EQ(std::count(snapshot.indexQueue.begin(), snapshot.indexQueue.end(), paths[100]), 1);
    // Every path drew its type's icon meanwhile: one bitmap job for all of them.
    EXPECT_EQ(snapshot.bitmapQueue.size(), 1u);

    // The failed path is not asked again before its time, and takes no queued key's place.
    cache.RequestBitmap(failed, L"failed.gate", false, 16.0f);
    snapshot = cache.Inspect();
    ASSERT_EQ(snapshot.indexQueue.size(), 4096u);
    EXPECT_EQ(snapshot.indexQueue.front(), paths[1]);
    EXPECT_EQ(std::count(snapshot.indexQueue.begin(), snapshot.indexQueue.end(), failed), 0);

    // The dropped key can be queued again, at the end.
    cache.RequestBitmap(paths[0], L"x.gate", false, 16.0f);
    snapshot = cache.Inspect();
    ASSERT_EQ(snapshot.indexQueue.size(), 4096u);
    EXPECT_EQ(snapshot.indexQueue.front(), paths[2]);
    EXPECT_EQ(snapshot.indexQueue.back(), paths[0]);

    gate.Open();
    cache.Stop();
    snapshot = cache.Inspect();
    EXPECT_FALSE(snapshot.workerRunning);
    EXPECT_TRUE(snapshot.indexQueue.empty());
    EXPECT_TRUE(snapshot.bitmapQueue.empty());
    EXPECT_TRUE(snapshot.failures.empty());
}

TEST_F(ShellIconCacheTest, AFailedLookupIsNotQueuedAgainBeforeItsRetryTime) {
    std::atomic<uint64_t> now{5'000'000};
    cache.tickCount = [&] { return now.load(); };
    const std::wstring missing = temp.Child(L"missing.bin");
    cache.RequestBitmap(missing, L"missing.bin", false, 16.0f);
    ASSERT_TRUE(log.WaitForIndexJob(missing));
    EXPECT_EQ(log.IndexOf(missing), -1);
    ShellIconCache::Snapshot snapshot = cache.Inspect();
    ASSERT_TRUE(snapshot.failures.contains(missing));
    EXPECT_EQ(snapshot.failures.at(missing), 5'002'000u);
    EXPECT_FALSE(snapshot.pathIndices.contains(missing));

    // Index jobs run in order, so once a later path is done an earlier one would have been too.
    const auto requestThenSettle = [&](const std::wstring& sentinel) {
        ASSERT_TRUE(test::WriteBytes(sentinel, "x"));
        cache.RequestBitmap(missing, L"missing.bin", false, 16.0f);
        cache.BitmapForNow(missing, L"missing.bin", false, 16.0f);
        cache.RequestBitmap(sentinel, L"sentinel.txt", false, 16.0f);
        ASSERT_TRUE(log.WaitForIndexJob(sentinel));
    };
    now = 5'001'999;
    requestThenSettle(temp.Child(L"first.txt"));
    EXPECT_EQ(log.CountIndexJobs(missing), 1u);

    now = 5'002'000;
    requestThenSettle(temp.Child(L"second.txt"));
    EXPECT_EQ(log.CountIndexJobs(missing), 2u);
    EXPECT_EQ(cache.Inspect().failures.at(missing), 5'004'000u);

    // A lookup that succeeds clears the failure: the file exists now.
    now = 5'004'000;
    ASSERT_TRUE(test::WriteBytes(missing, "now here"));
    cache.RequestBitmap(missing, L"missing.bin", false, 16.0f);
    ASSERT_TRUE(log.WaitForIndexJobs(missing, 3));
    snapshot = cache.Inspect();
    EXPECT_FALSE(snapshot.failures.contains(missing));
    ASSERT_TRUE(snapshot.pathIndices.contains(missing));
    EXPECT_GE(snapshot.pathIndices.at(missing), 0);
}

TEST_F(ShellIconCacheTest, IndexJobsRunBeforeBitmapJobs) {
    cache.jobFinished = [this](const FinishedJob& job) {
        log.Record(job);
        if (job.indexKey == L"GEN:.gate") gate.Enter();
    };
    cache.RequestBitmap(L"", L"x.gate", false, 16.0f);
    ASSERT_TRUE(gate.WaitEntered());
    const int index = log.IndexOf(L"GEN:.gate");
    ASSERT_GE(index, 0);
    const size_t before = log.Jobs().size();
    // The bitmap job first, then a path's index job.
    cache.RequestBitmap(L"", L"x.gate", false, 16.0f);
    const std::wstring path = temp.Child(L"later.gate");
    ASSERT_TRUE(test::WriteBytes(path, "x"));
    cache.RequestBitmap(path, L"later.gate", false, 16.0f);
    ASSERT_EQ(cache.Inspect().bitmapQueue.size(), 1u);
    gate.Open();
    ASSERT_TRUE(log.WaitForJobCount(before + 2));
    const std::vector<FinishedJob> jobs = log.Jobs();
    EXPECT_EQ(jobs[before].indexKey, path);
    EXPECT_TRUE(jobs[before + 1].indexKey.empty());
    EXPECT_EQ(jobs[before + 1].bitmapKey, MakeIconKey(SHIL_SMALL, index));
}

TEST_F(ShellIconCacheTest, ABitmapAppearsOnlyOnceTheWorkersPixelsAreMadeIntoOne) {
    const wchar_t* name = L"notes.txt";
    EXPECT_EQ(cache.BitmapFor(L"", name, false, 16.0f), nullptr);
    ExpectSameRect(cache.BoundsFor(L"", name, false, 16.0f), kWhole, "no bitmap yet");
    EXPECT_TRUE(cache.Inspect().indexQueue.empty()) << "BitmapFor and BoundsFor queue nothing";

    cache.RequestBitmap(L"", name, false, 16.0f);
    ASSERT_TRUE(log.WaitForIndexJob(L"GEN:.txt"));
    const int index = log.IndexOf(L"GEN:.txt");
    ASSERT_GE(index, 0);
    EXPECT_EQ(cache.BitmapFor(L"", name, false, 16.0f), nullptr) << "the index alone makes no bitmap";

    cache.RequestBitmap(L"", name, false, 16.0f);
    const IconKey key = MakeIconKey(SHIL_SMALL, index);
    ASSERT_TRUE(log.WaitForBitmapJob(key));
    ShellIconCache::Snapshot snapshot = cache.Inspect();
    EXPECT_EQ(snapshot.pendingPixels, 1u);
    EXPECT_EQ(snapshot.bitmaps, 0u);
    // Bounds never make a bitmap of pending pixels.
    ExpectSameRect(cache.BoundsFor(L"", name, false, 16.0f), kWhole, "pixels still pending");
    EXPECT_EQ(cache.Inspect().pendingPixels, 1u);

    ID2D1Bitmap* bitmap = cache.BitmapFor(L"", name, false, 16.0f);
    ASSERT_NE(bitmap, nullptr);
    snapshot = cache.Inspect();
    EXPECT_EQ(snapshot.pendingPixels, 0u);
    EXPECT_EQ(snapshot.bitmaps, 1u);
    EXPECT_EQ(cache.BitmapFor(L"", L"OTHER.TXT", false, 16.0f), bitmap) << "one index per extension";

    // Asking again queues nothing: the bitmap is there.
    cache.RequestBitmap(L"", name, false, 16.0f);
    EXPECT_TRUE(cache.Inspect().bitmapQueue.empty());

    const test::Pixels pixels = ReadIcon(Context(), bitmap);
    ASSERT_EQ(pixels.width, 16);
    ASSERT_EQ(pixels.height, 16);
    EXPECT_GT(pixels.Count([](uint32_t p) { return (p >> 24) != 0; }), 0);
    ExpectSameRect(cache.BoundsFor(L"", name, false, 16.0f), BoundsOfPixels(pixels), "bounds of the visible pixels");

    // At 48 DIPs only the small icon exists: it is scaled rather than nothing drawn.
    EXPECT_EQ(cache.BitmapFor(L"", name, false, 48.0f), bitmap);
    ExpectSameRect(cache.BoundsFor(L"", name, false, 48.0f), BoundsOfPixels(pixels), "scaled from the small list");
}

TEST_F(ShellIconCacheTest, ThePathsOwnIconComesBeforeItsTypes) {
    // A folder shown under a name without a dot: its own icon is the folder's, its type's the file's.
    const std::wstring folder = temp.Child(L"own");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ID2D1Bitmap* generic = GenericIcon(false, 16.0f);
    ASSERT_NE(generic, nullptr);
    EXPECT_EQ(cache.BitmapFor(folder, L"plain", false, 16.0f), generic) << "the type's icon until the path's is known";

    cache.RequestBitmap(folder, L"plain", false, 16.0f);
    ASSERT_TRUE(log.WaitForIndexJob(folder));
    const ShellIconCache::Snapshot snapshot = cache.Inspect();
    ASSERT_TRUE(snapshot.pathIndices.contains(folder));
    const int own = snapshot.pathIndices.at(folder);
    ASSERT_GE(own, 0);
    ASSERT_NE(own, snapshot.extensionIndices.at(L"<file>"));
    EXPECT_EQ(cache.BitmapFor(folder, L"plain", false, 16.0f), generic) << "no bitmap of the path's index yet";

    cache.RequestBitmap(folder, L"plain", false, 16.0f);
    ASSERT_TRUE(log.WaitForBitmapJob(MakeIconKey(SHIL_SMALL, own)));
    ID2D1Bitmap* ownIcon = cache.BitmapFor(folder, L"plain", false, 16.0f);
    ASSERT_NE(ownIcon, nullptr);
    EXPECT_NE(ownIcon, generic);
    EXPECT_EQ(cache.BitmapFor(L"", L"plain", false, 16.0f), generic);
    // At another size the path's icon of another list still comes before the type's.
    EXPECT_EQ(cache.BitmapFor(folder, L"plain", false, 48.0f), ownIcon);
    // BitmapForNow converts the list of the size at once.
    ID2D1Bitmap* large = cache.BitmapForNow(folder, L"plain", false, 32.0f);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(ReadIcon(Context(), large).width, 32);
    EXPECT_EQ(cache.BitmapFor(folder, L"plain", false, 32.0f), large);
}

// A shortcut to `target` at `path` whose icon location is `icon`.
bool WriteShortcutWithIcon(const std::wstring& path, const std::wstring& target, const std::wstring& icon, int index) {
    ComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link)))) return false;
    ComPtr<IPersistFile> file;
    return SUCCEEDED(link->SetPath(target.c_str())) && SUCCEEDED(link->SetIconLocation(icon.c_str(), index)) &&
           SUCCEEDED(link.As(&file)) && SUCCEEDED(file->Save(path.c_str(), TRUE));
}

TEST_F(ShellIconCacheTest, AShortcutWhoseIconLivesOnAServerGetsItsTypesIcon) {
    const std::wstring target = temp.Child(L"notes.txt");
    ASSERT_TRUE(test::WriteBytes(target, "x"));
    wchar_t system[MAX_PATH] = {};
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    const std::wstring icon = std::wstring(system) + L"\\shell32.dll";
    // Two shortcuts with the same icon location, one asked while the icon's drive is as it is,
    // the other while that drive answers as one mapped to a share. The icon stays readable, so
    // only the drive's type can keep the second from showing it.
    const std::wstring local = temp.Child(L"local.lnk");
    const std::wstring remote = temp.Child(L"remote.lnk");
    ASSERT_TRUE(WriteShortcutWithIcon(local, target, icon, 3));
    ASSERT_TRUE(WriteShortcutWithIcon(remote, target, icon, 3));
    cache.RequestBitmap(L"", L"x.lnk", false, 16.0f);
    ASSERT_TRUE(log.WaitForIndexJob(L"GEN:.lnk"));
    cache.RequestBitmap(local, L"local.lnk", false, 16.0f);
    ASSERT_TRUE(log.WaitForIndexJob(local));
    {
        const test::RemoteDrives mapped(std::wstring(1, fs::DriveLetterOf(icon)));
        cache.RequestBitmap(remote, L"remote.lnk", false, 16.0f);
        ASSERT_TRUE(log.WaitForIndexJob(remote));
    }
    const ShellIconCache::Snapshot snapshot = cache.Inspect();
    ASSERT_TRUE(snapshot.extensionIndices.contains(L".lnk"));
    ASSERT_TRUE(snapshot.pathIndices.contains(remote));
    ASSERT_TRUE(snapshot.pathIndices.contains(local));
    const int type = snapshot.extensionIndices.at(L".lnk");
    EXPECT_NE(snapshot.pathIndices.at(local), type) << "a local icon is the shortcut's own";
    EXPECT_EQ(snapshot.pathIndices.at(remote), type);
}

TEST_F(ShellIconCacheTest, BitmapForNowFallsBackToTheGenericIcon) {
    const std::wstring missing = temp.Child(L"gone.unknownkind");
    // The path's lookup is queued before the type's and the generic one; holding the worker after it
    // keeps both unknown while the second call asks again.
    cache.jobFinished = [this, missing](const FinishedJob& job) {
        log.Record(job);
        if (job.indexKey == missing) gate.Enter();
    };
    // Nothing is known yet: neither the type's nor the generic file icon.
    EXPECT_EQ(cache.BitmapForNow(missing, L"gone.unknownkind", false, 16.0f), nullptr);
    ASSERT_TRUE(gate.WaitEntered());
    EXPECT_FALSE(cache.DrawIcon(Context(), {0, 0, 16, 16}, missing, L"gone.unknownkind", false, 1.0f));
    gate.Open();
    ASSERT_TRUE(log.WaitForIndexJob(missing));
    ASSERT_TRUE(log.WaitForIndexJob(L"GEN:<file>"));
    ASSERT_TRUE(log.WaitForIndexJob(L"GEN:.unknownkind"));
    ID2D1Bitmap* bitmap = cache.BitmapForNow(missing, L"gone.unknownkind", false, 16.0f);
    ASSERT_NE(bitmap, nullptr);
    // The path failed and the type has no icon of its own: the generic file icon.
    EXPECT_EQ(bitmap, cache.BitmapForNow(L"", L"", false, 16.0f));
}

TEST_F(ShellIconCacheTest, OnlyADeviceChangeDropsTheBitmaps) {
    ID2D1Bitmap* small = GenericIcon(true, 16.0f);
    ASSERT_NE(small, nullptr);
    ASSERT_EQ(cache.Inspect().bitmaps, 1u);

    // The same device, through the same or another context, keeps them.
    cache.BindDevice(Context());
    ComPtr<ID2D1Device> device;
    Context()->GetDevice(&device);
    ComPtr<ID2D1DeviceContext> another;
    ASSERT_TRUE(SUCCEEDED(device->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &another)));
    ID2D1DeviceContext* own = cache.BoundContext();
    cache.BindDevice(another.Get());
    EXPECT_EQ(cache.BoundContext(), own);
    EXPECT_EQ(cache.Inspect().bitmaps, 1u);
    EXPECT_EQ(cache.BitmapFor(L"", L"", true, 16.0f), small);

    // Pixels of the large list wait on the worker's side through the change.
    const int folderIndex = cache.Inspect().extensionIndices.at(L"<dir>");
    cache.RequestBitmap(L"", L"", true, 32.0f);
    ASSERT_TRUE(log.WaitForBitmapJob(MakeIconKey(SHIL_LARGE, folderIndex)));

    Compositor& compositor = window.Compositor();
    compositor.MarkDeviceLost();
    ASSERT_TRUE(compositor.RecoverDevice()) << compositor.lastError;
    cache.BindDevice(Context());
    ASSERT_NE(cache.BoundContext(), nullptr);
    ShellIconCache::Snapshot snapshot = cache.Inspect();
    EXPECT_EQ(snapshot.bitmaps, 0u);
    EXPECT_EQ(snapshot.pendingPixels, 1u);
    EXPECT_TRUE(snapshot.extensionIndices.contains(L"<dir>"));

    // The pending pixels become a bitmap on the new device, which draws without error.
    ID2D1Bitmap* large = cache.BitmapFor(L"", L"", true, 32.0f);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(cache.Inspect().pendingPixels, 0u);
    bool drawn = false;
    const HRESULT hr = window.Draw([&](ID2D1DeviceContext* dc) {
        dc->Clear(D2D1::ColorF(1.0f, 1.0f, 1.0f));
        dc->DrawBitmap(large, D2D1::RectF(0, 0, 32, 32));
        drawn = cache.DrawIcon(dc, D2D1::RectF(32, 32, 64, 64), L"", L"", true, 1.0f);
    });
    EXPECT_EQ(hr, S_OK);
    EXPECT_TRUE(drawn);
    const test::Pixels frame = window.ReadBack();
    const auto notWhite = [](uint32_t p) { return test::Rgb(p) != 0xFFFFFFu; };
    int insideFirst = 0;
    int insideSecond = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            insideFirst += notWhite(frame.At(x, y));
            insideSecond += notWhite(frame.At(x + 32, y + 32));
        }
    }
    EXPECT_GT(insideFirst, 0);
    EXPECT_GT(insideSecond, 0);
    EXPECT_EQ(notWhite(frame.At(48, 8)), false) << "nothing drawn outside the rectangles";

    // No context: nothing is drawn and no bitmap is made.
    EXPECT_FALSE(cache.DrawIcon(nullptr, D2D1::RectF(0, 0, 16, 16), L"", L"", true, 1.0f));
    cache.BindDevice(nullptr);
    EXPECT_EQ(cache.BoundContext(), nullptr);
    EXPECT_EQ(cache.Inspect().bitmaps, 0u);
    EXPECT_EQ(cache.BitmapForNow(L"", L"", true, 16.0f), nullptr);
    EXPECT_EQ(cache.BitmapFor(L"", L"", true, 16.0f), nullptr);
}

TEST_F(ShellIconCacheTest, AttachedWindowsAreInvalidatedWhenResultsArrive) {
    const HWND hwnd = window.Hwnd();
    cache.AttachWindow(hwnd);
    ASSERT_TRUE(log.WaitForIndexJob(L"GEN:<dir>"));
    ASSERT_TRUE(log.WaitForIndexJob(L"GEN:<file>"));

    ClearUpdateRegion(hwnd);
    ASSERT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));
    cache.RequestBitmap(L"", L"a.ini", false, 16.0f);  // an index lookup
    ASSERT_TRUE(WaitForUpdateRegion(hwnd));
    RECT dirty{};
    GetUpdateRect(hwnd, &dirty, FALSE);
    EXPECT_EQ(dirty.right - dirty.left, 64);
    EXPECT_EQ(dirty.bottom - dirty.top, 64);

    ASSERT_TRUE(log.WaitForIndexJob(L"GEN:.ini"));
    ClearUpdateRegion(hwnd);
    cache.RequestBitmap(L"", L"a.ini", false, 16.0f);  // pixels
    EXPECT_TRUE(WaitForUpdateRegion(hwnd));

    // A failed lookup repaints too: the rows keep their type's icon, drawn again.
    ASSERT_TRUE(log.WaitFor([](const FinishedJob& job) { return job.indexKey.empty() && job.stored; }));
    ClearUpdateRegion(hwnd);
    cache.RequestBitmap(temp.Child(L"not there.ini"), L"not there.ini", false, 16.0f);
    EXPECT_TRUE(WaitForUpdateRegion(hwnd));

    // A detached window is left alone.
    ASSERT_TRUE(log.WaitForIndexJob(temp.Child(L"not there.ini")));
    cache.DetachWindow(hwnd);
    ClearUpdateRegion(hwnd);
    cache.RequestBitmap(L"", L"b.bat", false, 16.0f);
    ASSERT_TRUE(log.WaitForIndexJob(L"GEN:.bat"));
    EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));
}

TEST_F(ShellIconCacheTest, StopJoinsTheWorkerAndLeavesTheCacheUsable) {
    common::UniqueKernelHandle workerThread;
    std::mutex threadLock;
    cache.jobFinished = [&](const FinishedJob& job) {
        {
            std::lock_guard guard(threadLock);
            if (!workerThread) workerThread.Reset(OpenThread(SYNCHRONIZE, FALSE, GetCurrentThreadId()));
        }
        log.Record(job);
    };
    cache.AttachWindow(window.Hwnd());
    ID2D1Bitmap* folder = GenericIcon(true, 16.0f);
    ASSERT_NE(folder, nullptr);
    ASSERT_TRUE(log.WaitForIndexJob(L"GEN:<file>"));

    cache.Stop();
    {
        std::lock_guard guard(threadLock);
        ASSERT_TRUE(workerThread);
        EXPECT_EQ(WaitForSingleObject(workerThread.Get(), 0), WAIT_OBJECT_0) << "the worker has ended";
    }
    ShellIconCache::Snapshot snapshot = cache.Inspect();
    EXPECT_FALSE(snapshot.workerRunning);
    EXPECT_EQ(snapshot.bitmaps, 0u);
    EXPECT_EQ(snapshot.pendingPixels, 0u);
    EXPECT_TRUE(snapshot.extensionIndices.empty());
    EXPECT_TRUE(snapshot.pathIndices.empty());
    EXPECT_TRUE(snapshot.indexQueue.empty());
    EXPECT_EQ(cache.BoundContext(), nullptr);

    // The index is looked up anew, on a new worker, but no bitmap is made until the next BindDevice.
    const size_t before = log.CountIndexJobs(L"GEN:<dir>");
    EXPECT_EQ(cache.BitmapForNow(L"", L"", true, 16.0f), nullptr);
    ASSERT_TRUE(log.WaitForIndexJobs(L"GEN:<dir>", before + 1));
    EXPECT_TRUE(cache.Inspect().workerRunning);
    EXPECT_EQ(cache.BitmapForNow(L"", L"", true, 16.0f), nullptr) << "unbound";
    cache.BindDevice(Context());
    EXPECT_NE(cache.BitmapForNow(L"", L"", true, 16.0f), nullptr);
}

// A worker held inside a lookup, as one inside a shell query on a share is: the bounded stop returns
// while it is still held, empties the cache and logs the worker it left; no second worker starts
// while it runs, and once released it ends and the jobs queued meanwhile are served by a new one.
TEST_F(ShellIconCacheTest, ABoundedStopLeavesAHeldWorkerAndNoOtherStartsBeforeItEnds) {
    ASSERT_TRUE(diag::StartRuntimeLog(temp.Path(), "test"));
    const std::wstring held = temp.Child(L"held.txt");
    const std::wstring queued = temp.Child(L"queued.txt");
    const std::wstring later = temp.Child(L"later.txt");
    std::atomic<int> lookups{0};
    std::mutex threadLock;
    common::UniqueKernelHandle heldThread;
    cache.indexLookup = [&](std::wstring_view key) {
        lookups.fetch_add(1);
        if (key == held) {
            {
                std::lock_guard guard(threadLock);
                heldThread.Reset(OpenThread(SYNCHRONIZE, FALSE, GetCurrentThreadId()));
            }
            gate.Enter();
        }
        return 0;
    };
    cache.RequestBitmap(held, L"held.txt", false, 16.0f);
    ASSERT_TRUE(gate.WaitEntered());

    EXPECT_FALSE(cache.StopWithin(50));
    ShellIconCache::Snapshot snapshot = cache.Inspect();
    EXPECT_FALSE(snapshot.workerRunning);
    EXPECT_TRUE(snapshot.indexQueue.empty());
    EXPECT_EQ(cache.BoundContext(), nullptr);
    {
        std::lock_guard guard(threadLock);
        ASSERT_TRUE(heldThread);
        EXPECT_EQ(WaitForSingleObject(heldThread.Get(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "still held";
    }
    ASSERT_TRUE(diag::FlushRuntimeLog(30000));
    size_t leftEvents = 0;
    for (const test::EventLine& line : test::ReadEventLines(temp.Path() + L"\\Diagnostics\\Runtime\\" +
                                                            diag::RuntimeEventFileName("test", GetCurrentProcessId()))) {
        if (line.event == "shell_icon_worker_left_running") ++leftEvents;
    }
    EXPECT_EQ(leftEvents, 1u);
    diag::RuntimeLog::Instance().Stop();

    // A lookup asked meanwhile waits in the queue: the held worker is the only one.
    const int lookupsWhileHeld = lookups.load();
    cache.RequestBitmap(queued, L"queued.txt", false, 16.0f);
    snapshot = cache.Inspect();
    EXPECT_FALSE(snapshot.workerRunning);
    EXPECT_EQ(std::count(snapshot.indexQueue.begin(), snapshot.indexQueue.end(), queued), 1);

    gate.Open();
    ASSERT_TRUE(log.WaitForIndexJob(held));
    {
        std::lock_guard guard(threadLock);
        ASSERT_EQ(WaitForSingleObject(heldThread.Get(), 20000), WAIT_OBJECT_0) << "the released worker ends";
    }
    EXPECT_EQ(lookups.load(), lookupsWhileHeld) << "nothing was looked up beside the held worker";
    cache.RequestBitmap(later, L"later.txt", false, 16.0f);
    EXPECT_TRUE(log.WaitForIndexJob(queued));
    EXPECT_TRUE(log.WaitForIndexJob(later));
}

// --- Bounds of the tables -----------------------------------------------------------------------------

TEST_F(ShellIconCacheTest, TheExtensionIndicesKeepTheGenericIconsAtTheirBound) {
    cache.AttachWindow(window.Hwnd());
    ASSERT_TRUE(log.WaitForIndexJob(L"GEN:<dir>"));
    ASSERT_TRUE(log.WaitForIndexJob(L"GEN:<file>"));
    for (int i = 0; i < 520; ++i) cache.RequestBitmap(L"", L"x.e" + std::to_wstring(i), false, 16.0f);
    ASSERT_TRUE(log.WaitForIndexJob(L"GEN:.e519"));
    const ShellIconCache::Snapshot snapshot = cache.Inspect();
    EXPECT_EQ(snapshot.extensionIndices.size(), 512u);
    EXPECT_TRUE(snapshot.extensionIndices.contains(L"<dir>"));
    EXPECT_TRUE(snapshot.extensionIndices.contains(L"<file>"));
    // The ten oldest of the others made room.
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(snapshot.extensionIndices.contains(L".e" + std::to_wstring(i))) << i;
    for (int i = 10; i < 520; ++i) EXPECT_TRUE(snapshot.extensionIndices.contains(L".e" + std::to_wstring(i))) << i;
}

TEST_F(ShellIconCacheTest, ThePathIndicesDropTheLeastRecentlyUsedAtTheirBound) {
    // The shell answers every path with the generic file icon's index, without touching the disk.
    cache.indexLookup = [](std::wstring_view) { return 0; };
    std::vector<std::wstring> paths;
    for (int i = 0; i <= 4096; ++i) paths.push_back(L"C:\\lru\\p" + std::to_wstring(i) + L".txt");
    // In batches well below the queue's own bound, which would otherwise drop paths the worker has not
    // reached yet.
    for (int start = 0; start < 4096; start += 1024) {
        for (int i = start; i < start + 1024; ++i) cache.RequestBitmap(paths[i], L"p.txt", false, 16.0f);
        ASSERT_TRUE(log.WaitForIndexJob(paths[start + 1023]));
    }
    ASSERT_EQ(cache.Inspect().pathIndices.size(), 4096u);
    // A use of the first path makes the second the least recently used.
    ASSERT_NE(cache.BitmapForNow(paths[0], L"p.txt", false, 16.0f), nullptr);
    cache.RequestBitmap(paths[4096], L"p.txt", false, 16.0f);
    ASSERT_TRUE(log.WaitForIndexJob(paths[4096]));
    const ShellIconCache::Snapshot snapshot = cache.Inspect();
    EXPECT_EQ(snapshot.pathIndices.size(), 4096u);
    EXPECT_TRUE(snapshot.pathIndices.contains(paths[0]));
    EXPECT_FALSE(snapshot.pathIndices.contains(paths[1]));
    EXPECT_TRUE(snapshot.pathIndices.contains(paths[2]));
    EXPECT_TRUE(snapshot.pathIndices.contains(paths[4096]));
}

// A 16-pixel icon of one colour with a transparent margin of two pixels.
common::UniqueIcon MakeColourIcon(uint32_t rgb) {
    constexpr int kSide = 16;
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof(header);
    header.bV5Width = kSide;
    header.bV5Height = -kSide;
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    common::UniqueHandle<common::GdiObjectTraits<HBITMAP>> colour;
    {
        const common::ScreenDc screen;
        colour.Reset(
            CreateDIBSection(screen.Get(), reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0));
    }
    if (!colour || !bits) return {};
    auto* pixels = static_cast<uint32_t*>(bits);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const bool inside = x >= 2 && x < kSide - 2 && y >= 2 && y < kSide - 2;
            pixels[y * kSide + x] = inside ? (0xFF000000u | rgb) : 0;
        }
    }
    common::UniqueHandle<common::GdiObjectTraits<HBITMAP>> mask(CreateBitmap(kSide, kSide, 1, 1, nullptr));
    ICONINFO info{TRUE, 0, 0, mask.Get(), colour.Get()};
    return common::UniqueIcon(CreateIconIndirect(&info));
}

uint32_t ColourOfIndex(int index) { return 0x102030u + static_cast<uint32_t>(index) * 0x010101u; }

TEST_F(ShellIconCacheTest, AtMost128BitmapsAreKeptAndTheOldestGoesFirst) {
    // The shell of the test machine knows a handful of icons; give every list more than 128 of its own,
    // the same number in each so that the lists stay aligned for the rest of the program.
    constexpr int kWanted = 140;
    int first = -1;
    for (const int kind : {SHIL_SMALL, SHIL_LARGE, SHIL_EXTRALARGE, SHIL_JUMBO}) {
        ComPtr<IImageList> list;
        ASSERT_TRUE(SUCCEEDED(SHGetImageList(kind, IID_PPV_ARGS(&list)))) << kind;
        int count = 0;
        ASSERT_TRUE(SUCCEEDED(list->GetImageCount(&count)));
        if (first < 0) first = count;
        ASSERT_EQ(count, first) << "the system lists hold the same icons";
    }
    const int total = std::max(first, 0) + kWanted;
    for (const int kind : {SHIL_SMALL, SHIL_LARGE, SHIL_EXTRALARGE, SHIL_JUMBO}) {
        ComPtr<IImageList> list;
        ASSERT_TRUE(SUCCEEDED(SHGetImageList(kind, IID_PPV_ARGS(&list))));
        for (int index = first; index < total; ++index) {
            common::UniqueIcon icon = MakeColourIcon(ColourOfIndex(index));
            ASSERT_TRUE(icon);
            int added = -1;
            ASSERT_TRUE(SUCCEEDED(list->ReplaceIcon(-1, icon.Get(), &added)));
            ASSERT_EQ(added, index);
        }
    }
    // Type n is the n-th icon of our own.
    cache.indexLookup = [first](std::wstring_view key) {
        constexpr std::wstring_view prefix = L"GEN:.own";
        if (!key.starts_with(prefix)) return -1;
        return first + std::stoi(std::wstring(key.substr(prefix.size())));
    };
    const auto name = [](int n) { return L"x.own" + std::to_wstring(n); };
    constexpr int kTypes = 130;
    for (int n = 0; n < kTypes; ++n) cache.RequestBitmap(L"", name(n), false, 16.0f);
    ASSERT_TRUE(log.WaitForIndexJob(L"GEN:.own" + std::to_wstring(kTypes - 1)));
    for (int n = 0; n < kTypes; ++n) {
        ASSERT_NE(cache.BitmapForNow(L"", name(n), false, 16.0f), nullptr) << n;
        EXPECT_LE(cache.Inspect().bitmaps, 128u) << n;
    }
    EXPECT_EQ(cache.Inspect().bitmaps, 128u);
    // The two made first went; the rest are there, each with its own icon.
    EXPECT_EQ(cache.BitmapFor(L"", name(0), false, 16.0f), nullptr);
    EXPECT_EQ(cache.BitmapFor(L"", name(1), false, 16.0f), nullptr);
    for (const int n : {2, 64, kTypes - 1}) {
        ID2D1Bitmap* bitmap = cache.BitmapFor(L"", name(n), false, 16.0f);
        ASSERT_NE(bitmap, nullptr) << n;
        const test::Pixels pixels = ReadIcon(Context(), bitmap);
        EXPECT_TRUE(test::NearRgb(pixels.At(8, 8), ColourOfIndex(first + n), 2)) << n << std::hex << " " << pixels.At(8, 8);
        EXPECT_EQ(pixels.At(0, 0) >> 24, 0u) << "the margin stays transparent";
        const D2D1_RECT_F bounds = cache.BoundsFor(L"", name(n), false, 16.0f);
        ExpectSameRect(bounds, D2D1::RectF(2.0f / 16, 2.0f / 16, 14.0f / 16, 14.0f / 16), "the coloured square");
    }
}

}  // namespace
}  // namespace quorl::ui
