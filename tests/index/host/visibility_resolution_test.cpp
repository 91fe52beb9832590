/*
 * Tests how a client's access to folders is resolved and cached, with a fake directory opener
 * instead of real folders. The fixture's opener refuses paths ending in 3 and records each check
 * and its thread; the tests compare those records with the cache. The cache answers 1 for visible,
 * 0 for hidden and -1 for undecided.
 */
#include "index/host/visibility_resolution.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "index/host/directory_access.h"

namespace quorl::index {
namespace {

// An arbitrary value that the fake opener only compares, to show that the client's token reaches
// it.
const HANDLE kClientToken = reinterpret_cast<HANDLE>(uintptr_t{0x9abc});

std::vector<FolderToCheck> Folders(size_t count) {
    std::vector<FolderToCheck> folders;
    for (size_t i = 0; i < count; ++i) {
        // Folder i gets id i + 10, so id 13 is C:\f3, the first one the fake opener refuses.
        folders.push_back({static_cast<int32_t>(i + 10), L"C:\\f" + std::to_wstring(i)});
    }
    return folders;
}

TEST(VisibilityWorkerCount, OneUpTo127FoldersThenTheHardwareBetweenTwoAndEight) {
    // From 128 folders on, the hardware count is held between 2 and 8: 0 gives 2, 3 stays 3 and 64
    // gives 8.
    const struct {
        size_t pending;
        uint32_t hardware;
        uint32_t workers;
    } rows[] = {
        {0, 16, 1}, {1, 16, 1}, {127, 16, 1}, {128, 16, 8}, {128, 0, 2},
        {128, 1, 2}, {128, 2, 2}, {128, 3, 3}, {128, 8, 8}, {100000, 64, 8},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(VisibilityWorkerCount(row.pending, row.hardware), row.workers)
            << row.pending << " folders, " << row.hardware << " threads";
    }
}

// Records which threads checked which folders; with `meet` set, each check waits until two
// threads have checked, which only a resolution with more than one worker gets past at once.
class ResolutionTest : public testing::Test {
protected:
    void SetUp() override {
        SetDirectoryOpener([this](HANDLE token, const std::wstring& path) {
            // Workers call this at the same time, so the lock guards the records; waiting on the
            // condition releases it and lets a second worker in.
            std::unique_lock<std::mutex> lock(mutex_);
            EXPECT_EQ(token, kClientToken);
            threads_.insert(std::this_thread::get_id());
            ++checks_;
            met_.notify_all();
            // Bounded only so that a lone worker fails the test instead of hanging it.
            if (meet_) met_.wait_for(lock, std::chrono::seconds(30), [this] { return threads_.size() >= 2; });
            return path.back() != L'3';
        });
    }
    // The opener captures the fixture, so it has to be replaced before the fixture is gone.
    void TearDown() override { SetDirectoryOpener({}); }

    std::mutex mutex_;
    std::condition_variable met_;
    std::set<std::thread::id> threads_;
    size_t checks_ = 0;
    bool meet_ = false;
};

TEST_F(ResolutionTest, FoldersUpTo127AreCheckedOnTheCallingThreadAlone) {
    ClientVisibility cache;
    const std::vector<FolderToCheck> folders = Folders(127);
    EXPECT_EQ(ResolveVisibility(kClientToken, folders, {}, cache), 1u);
    EXPECT_EQ(threads_, (std::set<std::thread::id>{std::this_thread::get_id()}));
    EXPECT_EQ(checks_, 127u);
    EXPECT_EQ(cache.Size(), 127u);
    for (const FolderToCheck& folder : folders) {
        // Hidden folders are cached as well: 3, 13 and so on up to 123.
        EXPECT_EQ(cache.IsVisible(folder.folderId), folder.path.back() == L'3' ? 0 : 1);
    }
}

TEST_F(ResolutionTest, Folders128AreCheckedByAtLeastTwoWorkers) {
    meet_ = true;
    ClientVisibility cache;
    const std::vector<FolderToCheck> folders = Folders(128);
    EXPECT_GE(ResolveVisibility(kClientToken, folders, {}, cache), 2u);
    EXPECT_GE(threads_.size(), 2u);
    EXPECT_EQ(checks_, 128u) << "every folder is checked once";
    ASSERT_EQ(cache.Size(), 128u);
    EXPECT_EQ(cache.IsVisible(13), 0) << "C:\\f3";
    EXPECT_EQ(cache.IsVisible(14), 1);
}

TEST_F(ResolutionTest, AnUnwantedRequestLeavesTheRestUndecided) {
    ClientVisibility cache;
    size_t asked = 0;
    // Says yes twice and no from the third call on, so ids 10 and 11 are decided and 12 is not.
    // The plain counter is enough because five folders use one worker.
    const auto stillWanted = [&] { return ++asked <= 2; };
    ResolveVisibility(kClientToken, Folders(5), stillWanted, cache);
    EXPECT_EQ(checks_, 2u);
    EXPECT_EQ(cache.Size(), 2u);
    EXPECT_EQ(cache.IsVisible(12), -1) << "an undecided folder is not cached";
}

TEST_F(ResolutionTest, WithoutATokenEveryFolderIsHidden) {
    ClientVisibility cache;
    // A null token hides each folder without calling the opener, and those answers are cached too.
    ResolveVisibility(nullptr, Folders(3), {}, cache);
    EXPECT_EQ(checks_, 0u);
    EXPECT_EQ(cache.Size(), 3u);
    for (int32_t id = 10; id < 13; ++id) EXPECT_EQ(cache.IsVisible(id), 0);
}

}  // namespace
}  // namespace quorl::index
