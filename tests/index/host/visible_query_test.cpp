#include "index/host/visible_query.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "index/engine/engine.h"
#include "index/host/directory_access.h"
#include "tests/index/engine/query_fixture.h"

namespace quorl::index {
namespace {

using Paths = std::vector<std::wstring>;

const HANDLE kQueryToken = reinterpret_cast<HANDLE>(uintptr_t{0xdef0});

// C:\ with open\a.txt, hidden\b.txt and c.txt; the client may list every folder but C:\hidden.
class VisibleQueryTest : public testing::Test {
protected:
    void SetUp() override {
        root_ = base_.Add(engine_, -1, L"C:", true);
        const int32_t open = base_.Add(engine_, root_, L"open", true);
        base_.Add(engine_, open, L"a.txt", false);
        const int32_t hidden = base_.Add(engine_, root_, L"hidden", true);
        base_.Add(engine_, hidden, L"b.txt", false);
        base_.Add(engine_, root_, L"c.txt", false);
        base_.Install(engine_, false, false);
        SetDirectoryOpener([this](HANDLE, const std::wstring& path) {
            opened_.push_back(path);
            if (onOpen_) onOpen_();
            return path != L"C:\\hidden";
        });
        query_.text = L"nopinyin: txt";
        query_.limit = 100;
    }
    void TearDown() override { SetDirectoryOpener({}); }

    VisibleQueryOutcome Run(HANDLE token = kQueryToken, bool knownVisibleOnly = false) {
        VisibleQueryRequest request;
        request.query = &query_;
        request.requestCounter = &counter_;
        request.requestId = 1;
        request.token = token;
        request.nowMs = 1000;
        request.clientAlive = [this] { return alive_; };
        request.knownVisibleOnly = knownVisibleOnly;
        return RunVisibleQuery(engine_, cache_, request);
    }

    test::QueryBase base_;
    Engine engine_;
    int32_t root_ = -1;
    FileNameQuery query_;
    std::atomic<int32_t> counter_{1};
    bool alive_ = true;
    ClientVisibility cache_;
    std::vector<std::wstring> opened_;
    std::function<void()> onOpen_;
};

TEST_F(VisibleQueryTest, UndecidedFoldersAreCheckedAndTheQueryRunAgain) {
    const VisibleQueryOutcome first = Run();
    EXPECT_EQ(first.end, VisibleQueryEnd::Final);
    EXPECT_EQ(first.runs, 2u);
    EXPECT_EQ(first.result.total, 2u);
    EXPECT_EQ(test::HitPaths(first.result), (Paths{L"C:\\open\\a.txt", L"C:\\c.txt"}));
    EXPECT_EQ(opened_, (Paths{L"C:\\", L"C:\\open", L"C:\\hidden"}));

    const VisibleQueryOutcome again = Run();
    EXPECT_EQ(again.runs, 1u) << "the answers are kept";
    EXPECT_EQ(again.result.total, 2u);
    EXPECT_EQ(opened_.size(), 3u);
}

TEST_F(VisibleQueryTest, ANewNodeEpochClearsAFilledCacheAndRunsAgain) {
    ASSERT_EQ(Run().end, VisibleQueryEnd::Final);
    ASSERT_EQ(cache_.Size(), 3u);
    ASSERT_EQ(cache_.Epoch(), engine_.index_generation);
    opened_.clear();

    ++engine_.index_generation;
    const VisibleQueryOutcome rebuilt = Run();
    EXPECT_EQ(rebuilt.end, VisibleQueryEnd::Final);
    EXPECT_EQ(rebuilt.runs, 3u) << "discarded, then undecided, then final";
    EXPECT_EQ(cache_.Epoch(), engine_.index_generation);
    EXPECT_EQ(opened_, (Paths{L"C:\\", L"C:\\open", L"C:\\hidden"})) << "every folder is decided anew";
    EXPECT_EQ(rebuilt.result.total, 2u);
}

TEST_F(VisibleQueryTest, WithoutATokenOnlyVolumeRootsAreVisible) {
    // The root has no folder above it and so is never asked about; a volume root is never a match
    // itself, so every hit below it is hidden and nothing is opened.
    const VisibleQueryOutcome outcome = Run(nullptr);
    EXPECT_EQ(outcome.end, VisibleQueryEnd::Final);
    EXPECT_EQ(outcome.result.total, 0u);
    EXPECT_TRUE(outcome.result.hits.empty());
    EXPECT_TRUE(opened_.empty());
    EXPECT_EQ(cache_.IsVisible(root_), 0);
    EXPECT_EQ(cache_.IsVisible(engine_.FindPath(L"C:\\open")), 0);

    query_.text = L"nopinyin: open";
    query_.foldersOnly = true;
    const VisibleQueryOutcome folder = Run(nullptr);
    EXPECT_EQ(folder.result.total, 0u) << "a folder right below the root lies in the root, hidden too";
}

TEST_F(VisibleQueryTest, RunsThatNeverSettleGiveUpInsteadOfAnsweringNothing) {
    // Every check adds a folder with a matching file, so each run meets a folder not seen yet.
    int added = 0;
    std::wstring lastFolder;
    onOpen_ = [&] {
        lastFolder = L"new" + std::to_wstring(++added);
        const int32_t folder = test::AddOverlayNode(engine_, root_, lastFolder, true);
        test::AddOverlayNode(engine_, folder, L"x.txt", false);
    };
    const VisibleQueryOutcome gaveUp = Run();
    EXPECT_EQ(gaveUp.end, VisibleQueryEnd::GaveUp);
    EXPECT_EQ(gaveUp.runs, kVisibilityQueryRuns);
    EXPECT_TRUE(gaveUp.result.hits.empty());

    // The last requeue answers what is known: hits in folders decided visible, none in the folder
    // still undecided, none in the hidden one.
    const VisibleQueryOutcome known = Run(kQueryToken, true);
    ASSERT_EQ(known.end, VisibleQueryEnd::Final);
    const Paths hits = test::HitPaths(known.result);
    EXPECT_EQ(known.result.total, hits.size());
    EXPECT_NE(std::find(hits.begin(), hits.end(), L"C:\\open\\a.txt"), hits.end());
    EXPECT_NE(std::find(hits.begin(), hits.end(), L"C:\\new1\\x.txt"), hits.end());
    EXPECT_EQ(std::find(hits.begin(), hits.end(), L"C:\\hidden\\b.txt"), hits.end());
    EXPECT_EQ(std::find(hits.begin(), hits.end(), L"C:\\" + lastFolder + L"\\x.txt"), hits.end());
    EXPECT_EQ(cache_.IsVisible(engine_.FindPath(L"C:\\" + lastFolder)), -1);
}

TEST_F(VisibleQueryTest, AClientThatLeftOrAReplacedRequestIsDropped) {
    onOpen_ = [&] { alive_ = false; };
    EXPECT_EQ(Run().end, VisibleQueryEnd::Stale);

    alive_ = true;
    cache_.Clear();
    onOpen_ = [&] { counter_ = 2; };
    const VisibleQueryOutcome replaced = Run();
    EXPECT_EQ(replaced.end, VisibleQueryEnd::Stale);
    EXPECT_TRUE(replaced.result.hits.empty());
}

}  // namespace
}  // namespace quorl::index
