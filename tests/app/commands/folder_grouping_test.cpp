// New folder with selection and Ungroup folder: the requests each plans from a folder's contents,
// what the window records when they are queued, and a real ungrouping on disk that one undo
// reverts.
#include "app/commands/folder_grouping.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "common/owned_payload.h"
#include "common/unique_handle.h"
#include "fs/path_forms.h"
#include "ops/ops_manager.h"
#include "tests/app/pane_test_support.h"
#include "tests/ops/delete_test_tree.h"
#include "tests/ops/ops_manager_seam.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace quorl {
namespace {

using test::Narrow;

// A folder listing comes in no order a test may rely on, so names read from disk are sorted before
// they are compared.
std::vector<std::wstring> Sorted(std::vector<std::wstring> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// True for files and folders alike. A path whose attributes cannot be read for some other reason
// also counts as missing.
bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The first of base, base (2), base (3)… that is not taken on disk, as the New menu names items.
std::wstring FreeNameOnDisk(const std::wstring& folder, const std::wstring& base) {
    // The plain name is tried first and numbering starts at 2: with Photos on disk the result is
    // "Photos (2)". After 999 taken names the result is empty, which means that no name was found.
    for (int n = 1; n < 1000; ++n) {
        const std::wstring name = n == 1 ? base : base + L" (" + std::to_wstring(n) + L")";
        if (!Exists(ops::JoinPath(folder, name))) return name;
    }
    return std::wstring();
}

// A folder tree of fixture listings: folder path → children; a folder missing from the map cannot
// be listed. Names are free unless listed in `taken`.
struct FixtureTree {
    std::map<std::wstring, std::vector<std::wstring>> children;
    std::vector<std::wstring> taken;

    // The returned function points back to this tree, so the tree must outlive it, and children
    // added later are seen by it.
    ChildNameLister Lister() const {
        return [this](const std::wstring& folder, std::vector<std::wstring>& names) {
            // Cleared before the lookup, so a folder that cannot be listed leaves an empty list
            // and not the names of an earlier call.
            names.clear();
            const auto found = children.find(folder);
            if (found == children.end()) return false;
            names = found->second;
            return true;
        };
    }
    FreeNameFinder Namer() const {
        return [this](const std::wstring& folder, const std::wstring& base) {
            // The loop needs no upper bound because the list of taken paths is finite. With Photos
            // and Photos (2) taken, the third round returns "Photos (3)". The comparison respects
            // case, so taken paths have to be written as the plan builds them.
            for (int n = 1;; ++n) {
                const std::wstring name = n == 1 ? base : base + L" (" + std::to_wstring(n) + L")";
                if (std::find(taken.begin(), taken.end(), ops::JoinPath(folder, name)) == taken.end()) return name;
            }
        };
    }
};

// One planned request in a comparable form.
struct Step {
    // Holds the parts of a request that the expected tables spell out. The group, the folder index
    // and the mark for selecting a new folder are not copied here; the tests check them on the
    // plan itself.
    uint32_t type;
    std::vector<std::wstring> sources;
    std::wstring dest;
    std::wstring name;
    uint32_t policy;
    bool only_if_empty;
    bool reload_after;
};

std::vector<Step> StepsOf(const GroupingPlan& plan) {
    std::vector<Step> steps;
    for (const GroupingStep& step : plan.steps) {
        steps.push_back({step.request.type, step.request.sources, step.request.dest, step.request.name,
                         step.request.policy, step.request.only_if_empty, step.reload_after});
    }
    return steps;
}

void ExpectSteps(const std::vector<Step>& actual, const std::vector<Step>& expected, const char* name) {
    // Stops this helper when the counts differ, so the loop cannot run past the shorter list. It
    // returns only from the helper, and the calling test goes on with its next checks.
    ASSERT_EQ(actual.size(), expected.size()) << name;
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].type, expected[i].type) << name << " step " << i;
        EXPECT_EQ(actual[i].sources, expected[i].sources) << name << " step " << i;
        EXPECT_EQ(Narrow(actual[i].dest), Narrow(expected[i].dest)) << name << " step " << i;
        EXPECT_EQ(Narrow(actual[i].name), Narrow(expected[i].name)) << name << " step " << i;
        EXPECT_EQ(actual[i].policy, expected[i].policy) << name << " step " << i;
        EXPECT_EQ(actual[i].only_if_empty, expected[i].only_if_empty) << name << " step " << i;
        EXPECT_EQ(actual[i].reload_after, expected[i].reload_after) << name << " step " << i;
    }
}

constexpr uint32_t kMove = ops::OpType::Move;
constexpr uint32_t kDelete = ops::OpType::Delete;
constexpr uint32_t kRename = ops::OpType::Rename;
constexpr uint32_t kNewFolder = ops::OpType::NewFolder;
constexpr uint32_t kKeepBoth = ops::kPolicyKeepBoth;

TEST(FolderGrouping, UngroupingPlansRenameMoveAndDeleteIfEmpty) {
    const std::wstring loc = L"C:\\w";
    FixtureTree tree;
    tree.children[L"C:\\w\\Empty"] = {};
    // The child with the folder's own name stands between two others, which shows that the
    // children are moved in listing order and that the clash is found wherever it is.
    tree.children[L"C:\\w\\Photos"] = {L"a.jpg", L"Photos", L"b.jpg"};
    tree.children[L"C:\\w\\Docs"] = {L"x.txt", L"sub"};
    // Windows treats MUSIC and Music as the same name, so this child clashes with its folder just
    // as an exact match would.
    tree.children[L"C:\\w\\Music"] = {L"MUSIC"};
    // Photos (2) is taken as well, which forces the temporary name on to Photos (3). For Music the
    // first number, 2, is free.
    tree.taken = {L"C:\\w\\Photos", L"C:\\w\\Photos (2)", L"C:\\w\\Music"};

    // Moving Photos\Photos up would meet the folder Photos itself, and the keep-both policy would
    // then give the child another name. So the folder is renamed first, and the move and delete
    // use its new path. The delete after a move is set to act only on an empty folder, so a child
    // that stayed behind is not lost. Only the last step for a folder asks for a reload.
    const struct {
        const char* name;
        std::vector<std::wstring> folders;
        std::vector<Step> steps;
        std::vector<std::wstring> selected;
    } cases[] = {
        {"an empty folder is one delete", {L"C:\\w\\Empty"}, {{kDelete, {L"C:\\w\\Empty"}, L"", L"", 0, false, true}}, {}},
        {"a folder holding one of its own name steps aside first",
         {L"C:\\w\\Photos"},
         {{kRename, {L"C:\\w\\Photos"}, L"", L"Photos (3)", 0, false, false},
          {kMove, {L"C:\\w\\Photos (3)\\a.jpg", L"C:\\w\\Photos (3)\\Photos", L"C:\\w\\Photos (3)\\b.jpg"}, loc, L"",
           kKeepBoth, false, false},
          {kDelete, {L"C:\\w\\Photos (3)"}, L"", L"", 0, true, true}},
         {L"a.jpg", L"Photos", L"b.jpg"}},
        {"the own name in another case", {L"C:\\w\\Music"},
         {{kRename, {L"C:\\w\\Music"}, L"", L"Music (2)", 0, false, false},
          {kMove, {L"C:\\w\\Music (2)\\MUSIC"}, loc, L"", kKeepBoth, false, false},
          {kDelete, {L"C:\\w\\Music (2)"}, L"", L"", 0, true, true}},
         {L"MUSIC"}},
        {"a plain folder moves its children up", {L"C:\\w\\Docs"},
         {{kMove, {L"C:\\w\\Docs\\x.txt", L"C:\\w\\Docs\\sub"}, loc, L"", kKeepBoth, false, false},
          {kDelete, {L"C:\\w\\Docs"}, L"", L"", 0, true, true}},
         {L"x.txt", L"sub"}},
        {"a folder that cannot be listed is skipped, the others go on", {L"C:\\w\\Gone", L"C:\\w\\Empty"},
         {{kDelete, {L"C:\\w\\Empty"}, L"", L"", 0, false, true}}, {}},
    };
    for (const auto& row : cases) {
        // The folder missing from the tree makes the lister fail. It adds no step, and the folder
        // after it is still planned.
        const GroupingPlan plan = PlanUngroupFolders(loc, row.folders, tree.Lister(), tree.Namer(), 77);
        ExpectSteps(StepsOf(plan), row.steps, row.name);
        // The names to select are those of the children, not of the folders, because the children
        // are what appears in the location afterwards. An empty folder leaves nothing to select.
        EXPECT_EQ(plan.select_names, row.selected) << row.name;
        EXPECT_TRUE(plan.new_folder.empty()) << row.name;
        for (const GroupingStep& step : plan.steps) {
            // The shared group id is what lets one undo take back all the steps, so a step without
            // it would be undone separately.
            EXPECT_EQ(step.request.groupId, 77u) << row.name;
            EXPECT_EQ(Narrow(step.request.groupLabel), "ungroup folder") << row.name;
        }
    }
}

TEST(FolderGrouping, TwoFoldersShareOneGroupAndEachKeepsItsOwnSteps) {
    FixtureTree tree;
    tree.children[L"C:\\w\\A"] = {L"1.txt"};
    tree.children[L"C:\\w\\B"] = {};
    const GroupingPlan plan = PlanUngroupFolders(L"C:\\w", {L"C:\\w\\A", L"C:\\w\\B"}, tree.Lister(), tree.Namer(), 5);
    // Folder A needs a move and a delete, and the empty B one delete, which makes three. The
    // folder number of a step is the position of its folder in the input.
    ASSERT_EQ(plan.steps.size(), 3u);
    EXPECT_EQ(plan.steps[0].folder, 0u);
    EXPECT_EQ(plan.steps[1].folder, 0u);
    EXPECT_EQ(plan.steps[2].folder, 1u);
    for (const GroupingStep& step : plan.steps) EXPECT_EQ(step.request.groupId, 5u);
}

TEST(FolderGrouping, NewFolderWithSelectionMakesAFreeFolderAndMovesTheItemsIn) {
    test::UseTestStrings();
    FixtureTree tree;
    // The plain name is taken, so the plan has to settle on "New folder (2)" and use that path
    // both for creating the folder and as the target of the move.
    tree.taken = {L"C:\\w\\New folder"};
    const GroupingPlan plan =
        PlanNewFolderWithSelection(L"C:\\w", {L"C:\\w\\a.txt", L"C:\\w\\b.txt", L"C:\\w\\c"}, tree.Namer(), 9);
    ExpectSteps(StepsOf(plan),
                {{kNewFolder, {L"C:\\w\\New folder (2)"}, L"", L"", 0, false, false},
                 {kMove, {L"C:\\w\\a.txt", L"C:\\w\\b.txt", L"C:\\w\\c"}, L"C:\\w\\New folder (2)", L"", kKeepBoth, false,
                  false}},
                "three items");
    EXPECT_EQ(Narrow(plan.new_folder), "C:\\w\\New folder (2)");
    ASSERT_EQ(plan.steps.size(), 2u);
    // The new folder is selected after the move, not after its creation, so the mark sits on the
    // second step.
    EXPECT_TRUE(plan.steps[1].selects_new_folder);
    for (const GroupingStep& step : plan.steps) {
        EXPECT_EQ(step.request.groupId, 9u);
        EXPECT_EQ(Narrow(step.request.groupLabel), "new folder with selection");
    }
    // Without items there is no plan at all; otherwise an empty folder would be left behind.
    EXPECT_TRUE(PlanNewFolderWithSelection(L"C:\\w", {}, tree.Namer(), 9).steps.empty());
}

TEST(FolderGrouping, ListChildNamesReadsAFolderOrFails) {
    test::TempDir dir;
    const std::wstring empty = dir.Child(L"empty");
    const std::wstring full = dir.Child(L"full");
    ASSERT_TRUE(CreateDirectoryW(empty.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(full.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((full + L"\\sub").c_str(), nullptr));
    ASSERT_TRUE(test::WriteBytes(full + L"\\a.txt", "a"));
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"file.txt"), "f"));
    // The expected names leave out the "." and ".." entries that a Windows folder search also
    // returns. A path that names a file has to fail like a missing folder, not give an empty list.
    const struct {
        const char* name;
        std::wstring folder;
        bool listed;
        std::vector<std::wstring> names;
    } cases[] = {
        {"an empty folder", empty, true, {}},
        {"a folder with a file and a folder", full, true, {L"a.txt", L"sub"}},
        {"the long form", fs::ToExtendedPath(full), true, {L"a.txt", L"sub"}},
        {"a missing folder", dir.Child(L"gone"), false, {}},
        {"a file", dir.Child(L"file.txt"), false, {}},
    };
    for (const auto& row : cases) {
        // The old name shows that the list is replaced and not added to. The empty folder proves
        // it, as nothing may be left there.
        std::vector<std::wstring> names = {L"stale"};
        EXPECT_EQ(ListChildNames(row.folder, names), row.listed) << row.name;
        // After a failure the content of the list is not checked, so callers should go by the
        // return value.
        if (row.listed) {
            EXPECT_EQ(Sorted(names), row.names) << row.name;
        }
    }
}

// Gives each test a window state with one pane at C:\w and an operations manager that does not
// run, so queued requests can be read in order without touching the disk.
class FolderGroupingQueue : public ::testing::Test {
protected:
    void SetUp() override {
        test::UseTestStrings();
        // A stopped manager keeps what is queued, where the test reads it.
        state_.ops.Stop();
        // Done after the stop, so that the worker cannot be busy with the queue and each test
        // counts its requests from zero.
        ops::OpsManagerTestSeam::DropQueuedRequests(state_.ops);
        pane_ = test::AddLayoutTab(state_, {L"C:\\w"}).front();
        state_.activePane = pane_;
    }
    // Requests for the made-up paths are removed before the state is destroyed.
    void TearDown() override { ops::OpsManagerTestSeam::DropQueuedRequests(state_.ops); }

    AppState state_;
    app::Pane* pane_ = nullptr;
};

TEST_F(FolderGroupingQueue, QueuedStepsKeepTheirOrderAndTheWindowRemembersWhatFollows) {
    FixtureTree tree;
    tree.children[L"C:\\w\\Photos"] = {L"Photos"};
    tree.children[L"C:\\w\\Empty"] = {};
    tree.taken = {L"C:\\w\\Photos"};
    const GroupingPlan plan =
        PlanUngroupFolders(L"C:\\w", {L"C:\\w\\Photos", L"C:\\w\\Empty"}, tree.Lister(), tree.Namer(), 42);
    // Photos holds a child of its own name and takes a rename, a move and a delete; Empty takes
    // one delete. The result is the number of requests queued.
    ASSERT_EQ(QueueGroupingPlan(state_, *pane_, plan), 4u);
    const std::vector<ops::QueueEntry> queued = state_.ops.QueuedRequests();
    ASSERT_EQ(queued.size(), 4u);
    const uint32_t types[] = {kRename, kMove, kDelete, kDelete};
    for (size_t i = 0; i < queued.size(); ++i) {
        EXPECT_EQ(queued[i].request.type, types[i]) << i;
        EXPECT_EQ(queued[i].request.groupId, 42u) << i;
    }
    // The two deletes reload the location when they complete.
    ASSERT_EQ(state_.operationWaits.size(), 2u);
    // A wait is tied to the sequence number the manager gave the request, not to the group id, so
    // each delete triggers its own reload.
    EXPECT_EQ(state_.operationWaits[0].operation, queued[2].sequence);
    EXPECT_EQ(state_.operationWaits[1].operation, queued[3].sequence);
    EXPECT_EQ(Narrow(state_.operationWaits[0].location), "C:\\w");
    // The moved item is selected once listed.
    EXPECT_EQ(pane_->pending_select_names, (std::vector<std::wstring>{L"Photos"}));
    EXPECT_TRUE(pane_->pending_select_active);
    // Ungrouping makes no folder, so nothing may be recorded for a later rename to join.
    EXPECT_EQ(state_.rename.newFolderOperationId, 0u);

    // The queue is emptied so that the requests of the second plan start at index 0 below.
    ops::OpsManagerTestSeam::DropQueuedRequests(state_.ops);
    const GroupingPlan grouped = PlanNewFolderWithSelection(L"C:\\w", {L"C:\\w\\a", L"C:\\w\\b"}, tree.Namer(), 43);
    ASSERT_EQ(QueueGroupingPlan(state_, *pane_, grouped), 2u);
    const std::vector<ops::QueueEntry> made = state_.ops.QueuedRequests();
    ASSERT_EQ(made.size(), 2u);
    // A rename of the new folder joins the group; the new folder is selected after the move.
    EXPECT_EQ(Narrow(state_.rename.newFolderPath), "C:\\w\\New folder");
    // This holds the group id, 43, and not a sequence number: a rename that follows at once has to
    // join the same undo step.
    EXPECT_EQ(state_.rename.newFolderOperationId, 43u);
    ASSERT_EQ(pane_->pending_selections.records.size(), 1u);
    // Request 1 is the move. Tied to request 0, the selection would be made before the items are
    // inside. That there is just one record also shows that the ungrouping before left none.
    EXPECT_EQ(pane_->pending_selections.records[0].op_id, made[1].sequence);
}

TEST_F(FolderGroupingQueue, ARefusingManagerQueuesNothingAndSaysSo) {
    // Succeeds because the fixture left the queue empty. From here until CancelShutdown the
    // manager accepts no requests.
    ASSERT_TRUE(state_.ops.BeginShutdownIfIdle());
    FixtureTree tree;
    const GroupingPlan plan = PlanNewFolderWithSelection(L"C:\\w", {L"C:\\w\\a", L"C:\\w\\b"}, tree.Namer(), 44);
    EXPECT_EQ(QueueGroupingPlan(state_, *pane_, plan), 0u);
    state_.ops.CancelShutdown();
    EXPECT_TRUE(state_.ops.QueuedRequests().empty());
    // A wait, selection or rename record for a request that was not accepted would refer to an
    // operation that never completes, so all of them have to stay empty.
    EXPECT_TRUE(state_.operationWaits.empty());
    EXPECT_EQ(state_.rename.newFolderOperationId, 0u);
    EXPECT_TRUE(pane_->pending_selections.records.empty());
    EXPECT_TRUE(state_.toast.visible);
    EXPECT_EQ(state_.toast.status, 3);
    EXPECT_EQ(Narrow(state_.toast.title), "The operation could not be started");
}

// A window of the test that takes the plans posted back from the worker pool.
class PlanWindow {
public:
    PlanWindow() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &PlanWindow::Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QuorlTestGroupingPlans";
        RegisterClassW(&wc);
        // A message-only window is not shown and receives no broadcasts, but messages can be
        // posted to it from another thread, which is all the test needs.
        window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    }
    ~PlanWindow() {
        if (window != nullptr) DestroyWindow(window);
        // The answer is static and would outlive this object. It is dropped after the window is
        // gone, when no further message can set it.
        answer_.reset();
    }
    PlanWindow(const PlanWindow&) = delete;
    PlanWindow& operator=(const PlanWindow&) = delete;

    // Pumps the thread's messages until a plan arrived; null after 20 s without one.
    std::unique_ptr<GroupingPlanAnswer> WaitForPlan() {
        // The deadline is checked between waits of at most 200 ms, so a plan that never arrives
        // fails the test and does not hang it.
        const ULONGLONG end = GetTickCount64() + 20000;
        while (!answer_ && GetTickCount64() < end) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 200, QS_ALLINPUT);
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        }
        // Moving the answer out leaves the static one empty, so a second call waits for a new
        // plan.
        return std::move(answer_);
    }

    HWND window = nullptr;

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == AppMessage::GroupingPlanReady) {
            // The message carries a pointer to a payload on the heap. Taking it here makes this
            // side the owner, and it is freed with the answer.
            answer_ = TakeOwnedPayload<GroupingPlanAnswer>(message, lparam);
            return 0;
        }
        return DefWindowProcW(window, message, wparam, lparam);
    }
    // Static because the window procedure has no object to work with. It is shared by all objects
    // of this class, so only one should exist at a time.
    static inline std::unique_ptr<GroupingPlanAnswer> answer_;
};

TEST_F(FolderGroupingQueue, APlanForAShareIsMadeOnTheWorkerPoolAndQueuedWhenThePaneStillShowsIt) {
    FixtureTree tree;
    tree.children[L"\\\\srv\\share\\A"] = {L"1.txt"};
    const DWORD ui_thread = GetCurrentThreadId();
    // Atomic because the worker thread writes it while the test's thread reads it. 0 stands for
    // not planned yet, as no thread has that id.
    std::atomic<DWORD> planned_on{0};
    // Builds the planning function for one location. The location is copied into it, but the tree
    // and the thread id are held by reference and must stay alive until the pool has stopped.
    auto make = [&tree, &planned_on](const std::wstring& location) {
        return [&tree, &planned_on, location] {
            planned_on.store(GetCurrentThreadId());
            return PlanUngroupFolders(location, {location + L"\\A"}, tree.Lister(), tree.Namer(), 51);
        };
    };

    // A folder on a fixed disk is planned and queued at once.
    tree.children[L"C:\\w\\A"] = {L"1.txt"};
    ASSERT_TRUE(StartGroupingPlan(state_, *pane_, make(L"C:\\w")));
    EXPECT_EQ(planned_on.load(), ui_thread);
    // Folder A holds one file, so its plan is a move and a delete.
    EXPECT_EQ(state_.ops.QueuedRequests().size(), 2u);
    ops::OpsManagerTestSeam::DropQueuedRequests(state_.ops);

    // A share is never read on the window's thread: without a window to come back to nothing runs.
    pane_->path = L"\\\\srv\\share";
    planned_on.store(0);
    // state_.hwnd is not set yet, so there is nowhere to post the plan. The call has to fail
    // without running the planner, which the unchanged 0 below confirms.
    EXPECT_FALSE(StartGroupingPlan(state_, *pane_, make(pane_->path)));
    EXPECT_EQ(planned_on.load(), 0u);

    PlanWindow plans;
    ASSERT_NE(plans.window, nullptr);
    state_.hwnd = plans.window;
    // The callback for ordinary results can be empty, because the plan comes back as a window
    // message.
    state_.workerPool.Start([](app::WorkResult) {});
    ASSERT_TRUE(StartGroupingPlan(state_, *pane_, make(pane_->path)));
    std::unique_ptr<GroupingPlanAnswer> answer = plans.WaitForPlan();
    // Stopped before the window handle is cleared, so no job is left that could still use the
    // handle or the test's local variables.
    state_.workerPool.Stop();
    state_.hwnd = nullptr;
    ASSERT_TRUE(answer);
    EXPECT_NE(planned_on.load(), ui_thread);
    // Needed beside the check above it: an id that was never set also differs from this thread's.
    EXPECT_NE(planned_on.load(), 0u);
    EXPECT_TRUE(state_.ops.QueuedRequests().empty()) << "nothing is queued before the plan is back";
    ASSERT_EQ(answer->plan.steps.size(), 2u);

    // The pane moved on: the plan is dropped.
    GroupingPlanAnswer stale = *answer;
    stale.location = L"\\\\srv\\other";
    OnGroupingPlanReady(state_, stale);
    EXPECT_TRUE(state_.ops.QueuedRequests().empty());
    OnGroupingPlanReady(state_, *answer);
    EXPECT_EQ(state_.ops.QueuedRequests().size(), 2u);
}

// Runs the manager's worker and counts the results it reports.
class RunningOperations {
public:
    // The event resets itself and starts unset. Several signals before a wait count as one, so the
    // waiting methods take all results at each wake-up and do not expect one signal per result.
    explicit RunningOperations(ops::OpsManager& manager)
        : manager_(manager), changed_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
        manager_.Stop();
        ops::OpsManagerTestSeam::DropQueuedRequests(manager_);
        // The callback does nothing but set the event. Results are collected on the test's thread,
        // so results_ needs no lock.
        manager_.Start([this] { SetEvent(changed_.Get()); });
    }
    // The worker has to stop before the event handle is closed with the members, because its
    // callback still uses that handle.
    ~RunningOperations() { manager_.Stop(); }
    RunningOperations(const RunningOperations&) = delete;
    RunningOperations& operator=(const RunningOperations&) = delete;

    // Waits until `count` more operations reported their results; false when they did not within
    // 30 s of the last change.
    bool WaitForResults(size_t count) {
        // The count is compared with everything collected since this object was made, so after
        // three results a further WaitForResults(3) returns at once.
        while (results_.size() < count) {
            for (ops::OperationResult& result : manager_.TakeOperationResults()) results_.push_back(std::move(result));
            // Checked before waiting, since the last signal may already be used up and no other
            // would come.
            if (results_.size() >= count) break;
            if (WaitForSingleObject(changed_.Get(), 30000) != WAIT_OBJECT_0) return false;
        }
        return true;
    }
    // Waits until the condition holds after a change of the manager; false when it did not within
    // 30 s of the last change.
    template <typename Condition>
    bool WaitUntil(Condition condition) {
        // Results are collected and the condition is tested before the first wait, so a state
        // reached before the call is noticed without a new signal.
        for (;;) {
            for (ops::OperationResult& result : manager_.TakeOperationResults()) results_.push_back(std::move(result));
            if (condition()) return true;
            if (WaitForSingleObject(changed_.Get(), 30000) != WAIT_OBJECT_0) return false;
        }
    }
    const std::vector<ops::OperationResult>& results() const { return results_; }

private:
    ops::OpsManager& manager_;
    common::UniqueKernelHandle changed_;
    std::vector<ops::OperationResult> results_;
};

TEST_F(FolderGroupingQueue, UngroupingOnDiskThenOneUndoPutsEverythingBack) {
    // The emptied folder goes to the Recycle Bin, which Wine keeps only for folders under $HOME.
    test::EnsureWineDesktopTrash();
    test::HomeTree dir;
    const std::wstring loc = dir.Path();
    const std::wstring photos = dir.Child(L"Photos");
    ASSERT_TRUE(CreateDirectoryW(photos.c_str(), nullptr));
    // The inner folder has the name of the outer one, so this run needs the rename that precedes
    // the move.
    ASSERT_TRUE(CreateDirectoryW((photos + L"\\Photos").c_str(), nullptr));
    ASSERT_TRUE(test::WriteBytes(photos + L"\\Photos\\a.jpg", "a"));
    ASSERT_TRUE(test::WriteBytes(photos + L"\\b.txt", "b"));
    pane_->path = loc;

    // Made before the plan is queued, because its constructor empties the queue and would throw
    // the requests away.
    RunningOperations running(state_.ops);
    // The planner gets the functions that read the real disk. All names are settled here, before
    // any step has run, so the move is already planned with the path the rename will create.
    const GroupingPlan plan = PlanUngroupFolders(loc, {photos}, ListChildNames, FreeNameOnDisk, NewGroupId());
    ASSERT_EQ(plan.steps.size(), 3u);
    EXPECT_EQ(Narrow(plan.steps[0].request.name), "Photos (2)");
    ASSERT_EQ(QueueGroupingPlan(state_, *pane_, plan), 3u);
    ASSERT_TRUE(running.WaitForResults(3));
    for (const ops::OperationResult& result : running.results()) {
        EXPECT_TRUE(result.finished) << result.type << " " << Narrow(state_.ops.GetStatus().message);
    }
    // Photos is now the former inner folder, so a.jpg lies one level higher than before. The outer
    // folder, by then called Photos (2), has to be gone.
    EXPECT_TRUE(Exists(dir.Child(L"Photos\\a.jpg")));
    EXPECT_TRUE(Exists(dir.Child(L"b.txt")));
    EXPECT_FALSE(Exists(dir.Child(L"Photos (2)")));

    // The three requests are one step of the undo history.
    ASSERT_TRUE(state_.ops.CanUndo());
    EXPECT_EQ(Narrow(state_.ops.UndoLabel()).find("ungroup folder") != std::string::npos, true)
        << Narrow(state_.ops.UndoLabel());
    state_.ops.UndoLast();
    // The undo queues the inverse requests in reverse order; the last one gives the folder its name
    // back.
    ASSERT_TRUE(running.WaitUntil([&] {
        return Exists(dir.Child(L"Photos\\Photos\\a.jpg")) && Exists(dir.Child(L"Photos\\b.txt")) &&
               state_.ops.QueuedRequests().empty() && !state_.ops.GetStatus().active;
    })) << Narrow(state_.ops.GetStatus().message);
    // One undo has used up the history, which shows that the three requests were recorded as a
    // single step.
    EXPECT_FALSE(state_.ops.CanUndo());
    EXPECT_TRUE(Exists(dir.Child(L"Photos\\Photos\\a.jpg")));
    EXPECT_TRUE(Exists(dir.Child(L"Photos\\b.txt")));
    // The file must be back inside the folder and not also remain in the location, and the
    // temporary name must not survive the undo.
    EXPECT_FALSE(Exists(dir.Child(L"b.txt")));
    EXPECT_FALSE(Exists(dir.Child(L"Photos (2)")));
}

}  // namespace
}  // namespace quorl
