/*
 * Tests how a written snapshot becomes the base in force: the temporary file is moved into place
 * and installed in the engine. Each publish is preceded by the step that decides its ".tmp" file,
 * normally a WriteSnapshot to the same path. The user-scope fixture replaces the engine's move
 * function with PlannedMove, which records the calls in g_moves and fails chosen ones, so that
 * each step of the replacement can break on its own. After a failure the tests look at the error
 * code, the engine and the files or events, because the old base must stay in force. The last test
 * publishes to a shard, where the base changes slot and a manifest names the active one.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "index/engine/engine.h"
#include "index/engine/index_directory.h"
#include "index/engine/shard_store.h"
#include "tests/index/engine/fake_volume_access.h"
#include "tests/index/engine/merge_fixture.h"
#include "tests/index/engine/snapshot_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace quorl::index {
namespace {

// The names in a folder, to see what a publish leaves behind. An installed base gets its pinyin
// side file written beside it by the builder thread, which is stopped first so that no write of it
// is under way; the side file itself is no leftover of the publish.
std::vector<std::wstring> FolderEntries(Engine& engine, const std::wstring& folder) {
    engine.StopPinyinBuild();
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    // A folder that cannot be listed gives the same empty result as one without entries.
    if (find == INVALID_HANDLE_VALUE) return names;
    // FindFirstFileW has already filled data with the first entry, so an entry is handled before
    // the next one is fetched.
    do {
        const std::wstring name = data.cFileName;
        const bool side_file = name.ends_with(L".pinyin-v2");
        if (name != L"." && name != L".." && !side_file) names.push_back(name);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
}

// Publishes twice to one path with the real moves. The stamps 10 and 11 and the node counts 16 and
// 4 tell which of the two bases the engine holds.
TEST(PublishSnapshot, MovesTheWrittenFileInPlaceAndInstallsIt) {
    quorl::test::TempDir dir;
    const std::wstring path = dir.Child(L"quorl-index.bin");
    test_snapshot::SampleIndex sample;
    test_snapshot::BuildSample(sample);
    Engine engine;

    // First publish: nothing to replace.
    ASSERT_TRUE(Engine::WriteSnapshot(path, sample.tables, sample.volumes, 10));
    ASSERT_TRUE(test_snapshot::PublishLocked(engine, path)) << GetLastError();
    EXPECT_EQ(FolderEntries(engine, dir.Path()), std::vector<std::wstring>{L"quorl-index.bin"});
    EXPECT_EQ(engine.NodeCount(), sample.tables.Count());
    EXPECT_EQ(engine.base_built, 10u);

    // Second publish while the first file is mapped as the base: replaced, the old one gone.
    sample.tables.nodes.resize(4);
    sample.tables.details.resize(4);
    sample.volumes.clear();
    ASSERT_TRUE(Engine::WriteSnapshot(path, sample.tables, sample.volumes, 11));
    ASSERT_TRUE(test_snapshot::PublishLocked(engine, path)) << GetLastError();
    EXPECT_EQ(FolderEntries(engine, dir.Path()), std::vector<std::wstring>{L"quorl-index.bin"});
    EXPECT_EQ(engine.NodeCount(), 4);
    EXPECT_EQ(engine.base_built, 11u);
    EXPECT_TRUE(engine.volumes.empty());

    // A fresh engine maps what was published.
    std::unique_ptr<MappedIndex> mapped;
    // This maps the final name, not the ".tmp" one, so it reads the file that the publish put in
    // place.
    ASSERT_TRUE(Engine::MapSnapshot(path, mapped));
    EXPECT_EQ(mapped->node_count, 4);
}

TEST(PublishSnapshot, FailuresKeepTheInstalledBaseAndThePublishedFile) {
    quorl::test::TempDir dir;
    const std::wstring path = dir.Child(L"quorl-index.bin");
    test_snapshot::SampleIndex sample;
    test_snapshot::BuildSample(sample);
    Engine engine;
    ASSERT_TRUE(Engine::WriteSnapshot(path, sample.tables, sample.volumes, 10));
    ASSERT_TRUE(test_snapshot::PublishLocked(engine, path));
    std::string published;
    ASSERT_TRUE(quorl::test::ReadBytes(path, published));

    // In both cases the fault lies with the temporary file, so the published file must keep its
    // name and bytes. The 200 bytes of 'x' lack the "QIDX" magic that a written header starts
    // with.
    const struct {
        const char* what;
        std::string temporary;  // empty: no temporary file
        DWORD error;
    } cases[] = {
        {"no temporary file", "", ERROR_FILE_NOT_FOUND},
        {"a temporary file that fails validation", std::string(200, 'x'), ERROR_INVALID_DATA},
    };
    for (const auto& c : cases) {
        // Clears what the previous case left. In the first round there is no such file and
        // DeleteFileW itself sets ERROR_FILE_NOT_FOUND, the very code that case expects, so the
        // error has to be reset before the publish.
        DeleteFileW((path + L".tmp").c_str());
        if (!c.temporary.empty()) {
            ASSERT_TRUE(quorl::test::WriteBytes(path + L".tmp", c.temporary));
        }
        const uint64_t generation = engine.index_generation;
        SetLastError(0);
        EXPECT_FALSE(test_snapshot::PublishLocked(engine, path)) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
        EXPECT_EQ(engine.index_generation, generation) << c.what;
        EXPECT_EQ(engine.NodeCount(), sample.tables.Count()) << c.what;
        std::string now;
        ASSERT_TRUE(quorl::test::ReadBytes(path, now));
        EXPECT_EQ(now, published) << c.what;
        // An entry with ".previous." in its name would show that the old base had been moved aside
        // for a publish that could not succeed.
        for (const std::wstring& name : FolderEntries(engine, dir.Path())) {
            EXPECT_EQ(name.find(L".previous."), std::wstring::npos) << quorl::test::Narrow(name);
        }
    }
}

// The moves a publish makes, and which of them fail: call n (from 0) fails with its error.
struct MovePlan {
    std::vector<std::pair<std::wstring, std::wstring>> calls;
    std::map<size_t, DWORD> failures;
};
// Global because the engine's hook is a plain function pointer and cannot carry a test object.
// SetUp gives each fixture test a fresh plan.
MovePlan g_moves;

// Takes the place of MoveFileExW in the engine. The number of a call is the count before it is
// recorded, so the first is 0. A planned failure is recorded too but leaves the disk alone, while
// the other calls really move the file, so the folder shows the true outcome afterwards.
BOOL WINAPI PlannedMove(LPCWSTR from, LPCWSTR to, DWORD flags) {
    const size_t call = g_moves.calls.size();
    g_moves.calls.emplace_back(from, to);
    if (const auto failure = g_moves.failures.find(call); failure != g_moves.failures.end()) {
        SetLastError(failure->second);
        return FALSE;
    }
    return MoveFileExW(from, to, flags);
}

// A published base in a user-scope index folder, and a newer one written beside it, to be
// published with the planned moves.
class UserPublishTest : public testing::Test {
protected:
    // The order matters: the first base is published before the plan is reset and hooked in, so
    // call 0 is the first move of the publish under test. published_ keeps the first base's bytes
    // for later comparison, and the newer file waits as ".tmp" with stamp 20.
    void SetUp() override {
        ASSERT_TRUE(events_.Started());
        ASSERT_TRUE(test_merge::PublishBase(engine_));
        ASSERT_TRUE(quorl::test::ReadBytes(SnapshotPath(), published_));
        test_snapshot::BuildSample(sample_);
        ASSERT_TRUE(Engine::WriteSnapshot(SnapshotPath(), sample_.tables, sample_.volumes, 20));
        g_moves = MovePlan{};
        engine_.move_file = &PlannedMove;
    }
    bool Publish() { return test_snapshot::PublishLocked(engine_, SnapshotPath()); }
    std::vector<std::wstring> Retired() {
        std::vector<std::wstring> retired;
        for (const std::wstring& name : FolderEntries(engine_, folder_.Path())) {
            if (name.find(L".previous.") != std::wstring::npos) retired.push_back(name);
        }
        return retired;
    }
    // The base in force is still the first one, mapped and on disk.
    void ExpectFirstBaseKept() {
        // The file under the published name is left to the calling test, since it is absent after
        // a failed rollback.
        EXPECT_EQ(engine_.base_built, test_merge::kBaseBuilt);
        EXPECT_EQ(engine_.NodeCount(), test_merge::Base::Count);
        EXPECT_TRUE(quorl::test::FileExists(SnapshotPath() + L".tmp")) << "the written file waits for the next try";
    }

    test_merge::EventCapture events_;
    test_merge::IndexFolder folder_;
    test::FakeVolumeAccess access_;
    // Members are destroyed in reverse order, so the engine goes before access_, which it was
    // built with, and before folder_, which holds the file it has mapped.
    Engine engine_{access_};
    test_snapshot::SampleIndex sample_;
    std::string published_;
};

// A successful replacement takes two moves: the old base to a retired name, then the ".tmp" file
// to the path this frees. The retired name consists of the path, ".previous.", the process id, the
// tick count and a running number, and no file is left under it after the publish.
TEST_F(UserPublishTest, TheReplacedBaseWaitsUnderANameOfItsOwn) {
    const std::wstring path = SnapshotPath();
    ASSERT_TRUE(Publish()) << GetLastError();
    ASSERT_EQ(g_moves.calls.size(), 2u);
    const std::wstring prefix = path + L".previous." + std::to_wstring(GetCurrentProcessId()) + L"." +
                                std::to_wstring(access_.GetTickCount64()) + L".";
    EXPECT_EQ(g_moves.calls[0].first, path);
    ASSERT_TRUE(g_moves.calls[0].second.starts_with(prefix)) << quorl::test::Narrow(g_moves.calls[0].second);
    // The number is read from the name, not assumed to be 1, so the test also holds when other
    // publishes in this process have counted before it.
    const uint64_t n = std::stoull(g_moves.calls[0].second.substr(prefix.size()));
    EXPECT_GE(n, 1u);
    EXPECT_EQ(g_moves.calls[1], std::make_pair(path + L".tmp", path));
    EXPECT_TRUE(Retired().empty());
    EXPECT_EQ(engine_.base_built, 20u);

    // The next publish counts on.
    g_moves = MovePlan{};
    ASSERT_TRUE(Engine::WriteSnapshot(path, sample_.tables, sample_.volumes, 21));
    ASSERT_TRUE(Publish());
    ASSERT_EQ(g_moves.calls.size(), 2u);
    // The prefix from the first publish is reused, so the fake's tick count must be the same both
    // times; the running number alone then keeps the two names apart.
    EXPECT_EQ(g_moves.calls[0].second, prefix + std::to_wstring(n + 1));
}

TEST_F(UserPublishTest, AFailedFinalMovePutsTheOldBaseBack) {
    // Call 0 retires the old base, call 1 would move the new one in and fails, and call 2 has to
    // undo call 0.
    g_moves.failures[1] = ERROR_ACCESS_DENIED;
    SetLastError(0);
    EXPECT_FALSE(Publish());
    // The rollback is a successful move made after the failure, yet the caller must still see the
    // failed move's error. It is read before the file helpers run, as they may change it.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ASSERT_EQ(g_moves.calls.size(), 3u);
    EXPECT_EQ(g_moves.calls[2], std::make_pair(g_moves.calls[0].second, SnapshotPath()));
    std::string now;
    ASSERT_TRUE(quorl::test::ReadBytes(SnapshotPath(), now));
    EXPECT_EQ(now, published_);
    EXPECT_TRUE(Retired().empty());
    ExpectFirstBaseKept();
    const auto replace = events_.Named("filename_publish_replace_failed");
    ASSERT_EQ(replace.size(), 1u);
    EXPECT_EQ(replace[0].Field("error"), uint64_t{ERROR_ACCESS_DENIED});
    EXPECT_TRUE(events_.Named("filename_publish_rollback_failed").empty());
}

TEST_F(UserPublishTest, BothFailuresAreReportedWhenTheOldBaseCannotGoBack) {
    // With calls 1 and 2 both failing, only the retire at call 0 takes effect on disk. The
    // different error codes show which failure ends up in which event and in the result.
    g_moves.failures[1] = ERROR_ACCESS_DENIED;
    g_moves.failures[2] = ERROR_SHARING_VIOLATION;
    SetLastError(0);
    EXPECT_FALSE(Publish());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << "the replace's error is the result";
    const auto rollback = events_.Named("filename_publish_rollback_failed");
    ASSERT_EQ(rollback.size(), 1u);
    EXPECT_EQ(rollback[0].Field("error"), uint64_t{ERROR_SHARING_VIOLATION});
    const auto replace = events_.Named("filename_publish_replace_failed");
    ASSERT_EQ(replace.size(), 1u);
    EXPECT_EQ(replace[0].Field("error"), uint64_t{ERROR_ACCESS_DENIED});
    // An equal operation value lets the two events be matched as parts of one publish.
    EXPECT_EQ(replace[0].Field("operation"), rollback[0].Field("operation"));
    ExpectFirstBaseKept();
    // The old base survives under its retired name only.
    EXPECT_FALSE(quorl::test::FileExists(SnapshotPath()));
    ASSERT_EQ(Retired().size(), 1u);
    std::string retired;
    ASSERT_TRUE(quorl::test::ReadBytes(folder_.Child(Retired()[0]), retired));
    EXPECT_EQ(retired, published_);
}

// When the first move is refused the old file has not left its place, so there is nothing to undo
// and no second call may follow.
TEST_F(UserPublishTest, AFailedRetireChangesNothing) {
    g_moves.failures[0] = ERROR_ACCESS_DENIED;
    EXPECT_FALSE(Publish());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(g_moves.calls.size(), 1u);
    const auto retire = events_.Named("filename_publish_retire_failed");
    ASSERT_EQ(retire.size(), 1u);
    EXPECT_EQ(retire[0].Field("error"), uint64_t{ERROR_ACCESS_DENIED});
    std::string now;
    ASSERT_TRUE(quorl::test::ReadBytes(SnapshotPath(), now));
    EXPECT_EQ(now, published_);
    ExpectFirstBaseKept();
}

TEST_F(UserPublishTest, WithoutABaseFileNothingIsRetired) {
    // The base in force was deleted from under the engine; the publish still creates the file.
    ASSERT_TRUE(DeleteFileW(SnapshotPath().c_str()));
    ASSERT_TRUE(Publish()) << GetLastError();
    // The single entry also shows that the ".tmp" file was used up and that no retired name
    // remains.
    EXPECT_EQ(FolderEntries(engine_, folder_.Path()), std::vector<std::wstring>{L"quorl-index.bin"});
    EXPECT_EQ(engine_.base_built, 20u);
}

// The shard keeps two base files and a manifest that says which is active. A publish fills the one
// not in use and then switches the manifest, so CurrentSnapshotPath goes from base_a to base_b,
// which is slot 1.
TEST(MachinePublish, TheBaseGoesIntoTheAggregateShardsFreeSlot) {
    test_merge::IndexFolder folder(true);
    Engine engine;
    ASSERT_TRUE(test_merge::PublishBase(engine));
    const ShardPaths aggregate = AggregateShardPaths();
    EXPECT_EQ(CurrentSnapshotPath(), aggregate.base_a);

    test_snapshot::SampleIndex sample;
    test_snapshot::BuildSample(sample);
    // This is the path of base_a, so the temporary file is named after the slot in force, although
    // its content is to end up in base_b.
    const std::wstring path = CurrentSnapshotPath();
    ASSERT_TRUE(Engine::WriteSnapshot(path, sample.tables, sample.volumes, 30));
    engine.base_built = 30;
    ASSERT_TRUE(test_snapshot::PublishLocked(engine, path)) << GetLastError();
    EXPECT_EQ(engine.NodeCount(), sample.tables.Count());
    EXPECT_EQ(engine.base_built, 30u);
    EXPECT_FALSE(quorl::test::FileExists(path + L".tmp"));
    ShardManifest manifest;
    ASSERT_TRUE(ReadShardManifest(aggregate.manifest, manifest, nullptr));
    EXPECT_EQ(manifest.active_slot, 1);
    EXPECT_EQ(manifest.active_built, 30u);
    EXPECT_EQ(CurrentSnapshotPath(), aggregate.base_b);

    // A slot that cannot take the file: the shard's publish fails and the base in force stays.
    const std::wstring next = CurrentSnapshotPath();
    ASSERT_TRUE(Engine::WriteSnapshot(next, sample.tables, {}, 31));
    // With base_b active, base_a is the slot to fill next. A folder of the same name in its place
    // makes the publish fail. That the deletion succeeds also shows that the first publish left a
    // file in base_a.
    ASSERT_TRUE(DeleteFileW(aggregate.base_a.c_str()));
    ASSERT_TRUE(CreateDirectoryW(aggregate.base_a.c_str(), nullptr));
    const uint64_t generation = engine.index_generation;
    EXPECT_FALSE(test_snapshot::PublishLocked(engine, next));
    EXPECT_EQ(engine.index_generation, generation);
    // The refused snapshot was written without volumes, so the sample's two volumes still being
    // there proves that the engine kept the old base.
    EXPECT_EQ(engine.volumes.size(), sample.volumes.size());
    ASSERT_TRUE(ReadShardManifest(aggregate.manifest, manifest, nullptr));
    EXPECT_EQ(manifest.active_slot, 1);
    // The builder may write its side file beside the base, so it is stopped before the index
    // folder goes away.
    engine.StopPinyinBuild();
    RemoveDirectoryW(aggregate.base_a.c_str());
}

}  // namespace
}  // namespace quorl::index
