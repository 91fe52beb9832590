// Re-evaluating the Excluded flags below a folder that moved: what gains and loses the flag, what
// is written to the delta log, and that a replay of that log gives the same index.

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "index/engine/delta_log.h"
#include "index/engine/engine.h"
#include "index/engine/index_directory.h"
#include "index/engine/volume_wal_path.h"
#include "tests/index/engine/delta_fixture.h"
#include "tests/support/temp_dir.h"

namespace quorl::index {
namespace {

using test_delta::AllNodes;
using test_delta::kBuilt;
using test_delta::kKeyC;

constexpr uint8_t kDir = NodeFlags::Directory;
constexpr uint8_t kExcl = NodeFlags::Excluded;

// Base ids of the C: tree; the flags are what a scan with the configured exclusions gives, except
// for the root's "$Extend", which a stale index left unflagged.
namespace Id {
inline constexpr int32_t Root = 0, Projects = 1, App = 2, MainCpp = 3, NodeModules = 4, LibJs = 5, Src = 6,
                         UtilCpp = 7, Docs = 8, GuideTxt = 9, Archive = 10, Other = 11, MovedTxt = 12, LateTxt = 13,
                         RootExtend = 14, NestedExtend = 15, BaseCount = 16;
// Overlay nodes, added in this order by the fixture.
inline constexpr int32_t RecycleBin = 16, GoneTxt = 17, NotesTxt = 18, NewCpp = 19;
}  // namespace Id

const std::wstring kArchivePath = L"C:\\Archive";
const std::wstring kSrcPath = L"C:\\Projects\\app\\src";

void WriteRefreshBase(const std::wstring& path) {
    Engine engine;
    NodeTables tables;
    const auto add = [&](int32_t parent, const wchar_t* name, uint8_t flags) {
        engine.AddNode(tables, parent, name, flags, 0, 0, 0, false, nullptr);
    };
    add(kNoNode, L"C:", kDir | kExcl);
    add(Id::Root, L"Projects", kDir);
    add(Id::Projects, L"app", kDir);
    add(Id::App, L"main.cpp", 0);
    add(Id::App, L"node_modules", kDir | kExcl);
    add(Id::NodeModules, L"lib.js", kExcl);
    add(Id::App, L"src", kDir | kExcl);
    add(Id::Src, L"util.cpp", kExcl);
    add(Id::App, L"docs", kDir);
    add(Id::Docs, L"guide.txt", 0);
    add(Id::Root, L"Archive", kDir | kExcl);
    add(Id::Root, L"Other", kDir);
    add(Id::App, L"moved.txt", 0);
    add(Id::Other, L"late.txt", 0);
    add(Id::Root, L"$Extend", kDir);
    add(Id::Projects, L"$Extend", kDir);
    std::vector<Engine::VolState> volumes(1);
    volumes[0].drive_letter = L'C';
    volumes[0].volume_key = kKeyC;
    volumes[0].node_count = static_cast<uint64_t>(Id::BaseCount);
    volumes[0].journal_id = 11;
    volumes[0].next_usn = 1000;
    volumes[0].root_id = Id::Root;
    volumes[0].first_id = Id::Root;
    ASSERT_TRUE(Engine::WriteSnapshot(path, tables, volumes, kBuilt));
}

void InstallBase(Engine& engine, const std::wstring& path) {
    std::unique_ptr<MappedIndex> mapped;
    ASSERT_TRUE(Engine::MapSnapshot(path + L".tmp", mapped));
    std::lock_guard exclusive(engine.index_lock);
    engine.InstallBase(std::move(mapped));
}

// One logged change of the refresh, as read back from the log file.
struct LoggedChange {
    int32_t node = kNoNode;
    uint8_t change_bits = 0;
    int32_t parent = kNoNode;
    uint8_t flags = 0;
    bool operator<(const LoggedChange& other) const { return node < other.node; }
    bool operator==(const LoggedChange&) const = default;
};

void PrintTo(const LoggedChange& change, std::ostream* out) {
    *out << "{node " << change.node << ", bits " << int{change.change_bits} << ", parent " << change.parent
         << ", flags " << int{change.flags} << "}";
}

// A live engine on the base, configured as the scan was, with the changes made since the base:
// two base nodes moved and four nodes added, each logged as the update paths log them.
class ExcludedRefresh : public ::testing::Test {
protected:
    void SetUp() override {
        SetIndexDirectoryOverride(dir_.Path());
        base_path_ = dir_.Child(L"base.bin");
        WriteRefreshBase(base_path_);
        Configure(live_);
        InstallBase(live_, base_path_);
        ASSERT_TRUE(log_.Open(VolumeWalPath(kKeyC), kBuilt));

        std::lock_guard exclusive(live_.index_lock);
        Move(Id::MovedTxt, Id::Other, 0);
        Move(Id::LateTxt, Id::Docs, 0);
        Add(Id::App, L"$Recycle.Bin", kDir | kExcl, Id::RecycleBin);
        Add(Id::RecycleBin, L"gone.txt", kExcl, Id::GoneTxt);
        Add(Id::Docs, L"notes.txt", 0, Id::NotesTxt);
        Add(Id::Src, L"new.cpp", kExcl, Id::NewCpp);
        mark_ = log_.PendingBytes().size();
    }

    void TearDown() override {
        log_.Close();
        SetIndexDirectoryOverride(std::wstring());
    }

    static void Configure(Engine& engine) {
        engine.exclude_node_modules = true;
        engine.excluded_paths = {kArchivePath, kSrcPath};
    }

    // What the USN application does for a moved node before it refreshes the subtree.
    void Move(int32_t node, int32_t parent, uint8_t flags) {
        const NodeRecord before = live_.GetNode(node);
        const std::wstring name(live_.GetNodeName(node));
        live_.RemoveChildIndex(before.parent, name, node);
        NodeOverride& change = live_.overrides[node];
        change.parent = parent;
        change.flags = flags;
        change.has_parent = true;
        live_.AddChildIndex(parent, name, node);
        live_.preorder_valid = false;
        log_.AppendChange(node, DeltaChange::ParentAndFlags, parent, flags, 0, 0, {});
    }

    void Add(int32_t parent, const wchar_t* name, uint8_t flags, int32_t expected_id) {
        const int32_t id = live_.AddNode(live_.overlay, parent, name, flags, 0, 0, 0, true, nullptr);
        ASSERT_EQ(id, expected_id);
        log_.AppendAdd(id, parent, flags, 0, 0, name, 0);
    }

    void Refresh(int32_t root, DeltaLog* log) {
        std::lock_guard exclusive(live_.index_lock);
        live_.RefreshExcludedSubtree(root, log);
    }

    std::set<int32_t> ExcludedBelowRoot() const {
        std::set<int32_t> ids;
        for (int32_t id = 0; id < live_.NodeCount(); ++id) {
            if (live_.GetNode(id).parent >= 0 && (live_.GetNode(id).flags & kExcl) != 0) ids.insert(id);
        }
        return ids;
    }

    // The change records the log received since the last call, read back from its file.
    std::vector<LoggedChange> TakeLoggedChanges() {
        EXPECT_TRUE(log_.Flush());
        std::vector<LoggedChange> changes;
        uint64_t seen = 0;
        EXPECT_TRUE(ReplayDeltaLog(VolumeWalPath(kKeyC), kBuilt,
                                   [&](DeltaOp op, int32_t node, int32_t parent, uint8_t flags, uint8_t change_bits,
                                       uint32_t, uint64_t, std::wstring_view, uint64_t, uint64_t, int64_t) {
                                       if (seen++ < records_taken_) return;
                                       if (op == DeltaOp::Change) changes.push_back({node, change_bits, parent, flags});
                                   }));
        records_taken_ = seen;
        return changes;
    }

    // A fresh engine on the same base that replays the log must read every node as the live one.
    void ExpectReplayGivesLiveIndex() {
        ASSERT_TRUE(log_.Flush());
        Engine fresh;
        Configure(fresh);
        InstallBase(fresh, base_path_);
        {
            std::lock_guard exclusive(fresh.index_lock);
            ASSERT_TRUE(fresh.ReplayDeltasLocked());
        }
        EXPECT_EQ(AllNodes(fresh), AllNodes(live_));
    }

    test::TempDir dir_;
    std::wstring base_path_;
    Engine live_;
    DeltaLog log_;
    size_t mark_ = 0;
    uint64_t records_taken_ = 0;
};

std::vector<LoggedChange> Sorted(std::vector<LoggedChange> changes) {
    std::sort(changes.begin(), changes.end());
    return changes;
}

TEST_F(ExcludedRefresh, IntoAnExcludedPathAndBackSkippedNamesKeepTheirFlag) {
    constexpr uint8_t P = DeltaChange::ParentAndFlags;
    const std::set<int32_t> scanned = {Id::NodeModules, Id::LibJs, Id::Src,    Id::UtilCpp,    Id::Archive,
                                       Id::RecycleBin,  Id::GoneTxt, Id::NewCpp};
    ASSERT_EQ(ExcludedBelowRoot(), scanned);
    TakeLoggedChanges();

    const struct {
        const char* what;
        int32_t new_parent;
        uint8_t app_flags;
        std::set<int32_t> excluded;
        std::vector<LoggedChange> logged;
    } steps[] = {
        {"into C:\\Archive: everything below app, the node moved into docs after the base too; not the node "
         "moved out of app",
         Id::Archive,
         kDir | kExcl,
         {Id::App, Id::MainCpp, Id::NodeModules, Id::LibJs, Id::Src, Id::UtilCpp, Id::Docs, Id::GuideTxt, Id::Archive,
          Id::LateTxt, Id::RecycleBin, Id::GoneTxt, Id::NotesTxt, Id::NewCpp},
         {{Id::MainCpp, P, Id::App, kExcl},
          {Id::Docs, P, Id::App, kDir | kExcl},
          {Id::GuideTxt, P, Id::Docs, kExcl},
          {Id::LateTxt, P, Id::Docs, kExcl},
          {Id::NotesTxt, P, Id::Docs, kExcl}}},
        {"back into Projects: skipped names and the excluded src path keep theirs", Id::Projects, kDir, scanned,
         {{Id::MainCpp, P, Id::App, 0},
          {Id::Docs, P, Id::App, kDir},
          {Id::GuideTxt, P, Id::Docs, 0},
          {Id::LateTxt, P, Id::Docs, 0},
          {Id::NotesTxt, P, Id::Docs, 0}}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        {
            std::lock_guard exclusive(live_.index_lock);
            Move(Id::App, step.new_parent, step.app_flags);
        }
        TakeLoggedChanges();
        Refresh(Id::App, &log_);
        EXPECT_EQ(ExcludedBelowRoot(), step.excluded);
        EXPECT_EQ(Sorted(TakeLoggedChanges()), step.logged);
        ExpectReplayGivesLiveIndex();
    }
}

TEST_F(ExcludedRefresh, ChangedRulesReachOnlyTheNodesTheyConcern) {
    constexpr uint8_t P = DeltaChange::ParentAndFlags;
    const struct {
        const char* what;
        void (*configure)(Engine&);
        int32_t root;
        std::vector<LoggedChange> logged;
    } cases[] = {
        {"nothing changed: no record", [](Engine&) {}, Id::Root, {}},
        {"node_modules is a skipped name only while its exclusion is on",
         [](Engine& engine) { engine.exclude_node_modules = false; },
         Id::App,
         {{Id::NodeModules, P, Id::App, kDir}, {Id::LibJs, P, Id::NodeModules, 0}}},
        {"a new excluded path flags the folder and everything below it",
         [](Engine& engine) { engine.excluded_paths.push_back(L"c:\\projects\\APP\\docs"); },
         Id::Projects,
         {{Id::Docs, P, Id::App, kDir | kExcl},
          {Id::GuideTxt, P, Id::Docs, kExcl},
          {Id::LateTxt, P, Id::Docs, kExcl},
          {Id::NotesTxt, P, Id::Docs, kExcl}}},
        {"a removed excluded path clears it, the base and the overlay node below alike",
         [](Engine& engine) { std::erase(engine.excluded_paths, kSrcPath); },
         Id::App,
         {{Id::Src, P, Id::App, kDir}, {Id::UtilCpp, P, Id::Src, 0}, {Id::NewCpp, P, Id::Src, 0}}},
    };
    // The stale root "$Extend" is flagged by the first refresh from the root, the nested one never.
    const std::vector<LoggedChange> first_root_refresh = {{Id::RootExtend, P, Id::Root, kDir | kExcl}};
    TakeLoggedChanges();
    Refresh(Id::Root, &log_);
    EXPECT_EQ(TakeLoggedChanges(), first_root_refresh);
    EXPECT_EQ(live_.GetNode(Id::NestedExtend).flags, kDir);
    ExpectReplayGivesLiveIndex();

    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        test.configure(live_);
        Refresh(test.root, &log_);
        EXPECT_EQ(Sorted(TakeLoggedChanges()), test.logged);
        ExpectReplayGivesLiveIndex();
    }
}

TEST_F(ExcludedRefresh, WithoutALogOnlyMemoryChanges) {
    const size_t pending = log_.PendingBytes().size();
    live_.excluded_paths.push_back(L"C:\\Projects\\app\\docs\\notes.txt");
    live_.excluded_paths.push_back(L"C:\\Projects\\app\\main.cpp");
    Refresh(Id::App, nullptr);
    EXPECT_EQ(log_.PendingBytes().size(), pending);
    EXPECT_NE(live_.GetNode(Id::NotesTxt).flags & kExcl, 0);
    EXPECT_NE(live_.GetNode(Id::MainCpp).flags & kExcl, 0);
    ASSERT_NE(live_.FindOverride(Id::MainCpp), nullptr);
    EXPECT_EQ(live_.FindOverride(Id::MainCpp)->parent, Id::App);
    EXPECT_EQ(live_.GetNode(Id::GuideTxt).flags & kExcl, 0);
    EXPECT_EQ(live_.FindOverride(Id::GuideTxt), nullptr);
    EXPECT_EQ(live_.NodeCount(), Id::NewCpp + 1);
}

TEST_F(ExcludedRefresh, ARootOutsideTheIndexChangesNothing) {
    const auto before = AllNodes(live_);
    live_.excluded_paths = {};
    for (const int32_t root : {-1, live_.NodeCount(), 1 << 30}) {
        Refresh(root, &log_);
        EXPECT_EQ(AllNodes(live_), before);
    }
    EXPECT_EQ(log_.PendingBytes().size(), mark_);
}

}  // namespace
}  // namespace quorl::index
