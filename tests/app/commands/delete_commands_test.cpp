// The delete flow on a window state without a window, also as the Delete command reaches it with
// and without Shift: the questions are recorded and answered by the test, the volumes are a fixture
// (C: fixed, E: removable, X: one that cannot be told), and the requests stay in the queue of a
// manager that has not started, where the test reads them.

#include "app/commands/file_operation_commands.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <deque>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/command_dispatch.h"
#include "app/panes/pane_layout.h"
#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "tests/app/pane_test_support.h"
#include "tests/ops/ops_manager_seam.h"
#include "ui/popups/confirm_dialog.h"

namespace quorl {
namespace {

// The parts of a question that the tests compare, copied out of the dialog's spec because the hook
// gets that only by reference for the length of the call.
struct AskedQuestion {
    std::wstring title;
    std::wstring message;
    std::vector<std::wstring> details;
    std::wstring primary;
    bool destructive = false;
};

// Stands in for the system's volume lookups, so that the result does not depend on the drives of
// the machine. The volume is the letter before the first colon, which also works behind a
// long-path prefix: \\?\E:\c.txt gives E:\. A share's path has no colon and fails with
// ERROR_INVALID_NAME, and yet the tests expect shares to be deleted for good.
ops::VolumeQueries FixtureVolumes() {
    ops::VolumeQueries queries;
    queries.volume_path = [](const std::wstring& path, std::wstring& volume) -> DWORD {
        const size_t at = path.find(L':');
        if (at == std::wstring::npos || at == 0) return ERROR_INVALID_NAME;
        const wchar_t letter = path[at - 1];
        // X: fails without filling in the volume, which is the case of a drive that cannot be
        // told; the delete flow must then keep the path with the Recycle Bin.
        if (letter == L'X') return ERROR_NOT_READY;
        volume = std::wstring(1, letter) + L":\\";
        return ERROR_SUCCESS;
    };
    // Reads the first letter without a check, so it needs a volume that the lookup above filled
    // in. Every letter but E counts as fixed, D: included.
    queries.drive_type = [](const std::wstring& volume) -> UINT {
        return volume[0] == L'E' ? DRIVE_REMOVABLE : DRIVE_FIXED;
    };
    return queries;
}

// Each test gets its own state, answers and record of questions. The hooks are not part of that
// state: they are set through free functions, so SetUp installs them and TearDown must take them
// out again.
class DeleteCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::UseTestStrings();
        state_.testInstance = true;
        ReplaceDeleteVolumeQueries(FixtureVolumes());
        // Records the question first and then answers it with the next entry of answers_, so a
        // declined question is still seen by the test.
        ReplaceFileOperationQuestion([this](AppState&, const ui::ConfirmDialogSpec& spec) {
            asked_.push_back({spec.title, spec.message, spec.detail_lines, spec.primary_label, spec.destructive});
            // With no answer left the reply is no: a question the test did not expect deletes
            // nothing, and it still shows up in asked_.
            if (answers_.empty()) return false;
            const bool answer = answers_.front();
            answers_.pop_front();
            return answer;
        });
    }
    void TearDown() override {
        // The question hook holds a pointer to this fixture, so it has to go before the fixture is
        // destroyed.
        ReplaceFileOperationQuestion({});
        ReplaceDeleteVolumeQueries({});
    }

    // Copies the requests in queue order and leaves the queue as it is. A test that runs several
    // rows on one state must drop the queued requests itself between them.
    std::vector<ops::OpRequest> Queued() const {
        std::vector<ops::OpRequest> requests;
        for (const ops::QueueEntry& entry : state_.ops.QueuedRequests()) requests.push_back(entry.request);
        return requests;
    }

    AppState state_;
    std::deque<bool> answers_;
    std::vector<AskedQuestion> asked_;
};

// Ends with a space because the sentence about the items follows directly. It is expected only
// when the flow itself found paths without a Recycle Bin, not when the caller asked for a
// permanent delete.
constexpr wchar_t kNoBinNote[] = L"Network locations and removable drives have no Recycle Bin. ";

// DeletePaths splits the list first and asks about the paths without a Recycle Bin. A no there
// ends the whole action, local files included. After a yes the other paths follow, with a question
// of their own only if confirm_recycle_delete is on; a no to that one does not take back the
// permanent delete already agreed to.
TEST_F(DeleteCommandsTest, TheDeleteFlowAsksForWhatHasNoRecycleBinFirstAndDecliningDeletesNothing) {
    using Paths = std::vector<std::wstring>;
    struct Request {
        uint32_t type;
        Paths sources;
    };
    // The count in a message covers only the paths of that question. Of C:\w\a.txt, E:\b.txt and
    // \\?\E:\c.txt the two on E: give "These 2 items", and the one left on C: gives "Move this
    // item". The answers are used up in the order of the questions.
    const struct {
        const char* name;
        Paths paths;
        bool permanent;
        bool confirm_recycle;
        std::deque<bool> answers;
        std::vector<std::wstring> messages;
        std::vector<Request> requests;
    } rows[] = {
        {"one file on a share, declined",
         {L"\\\\srv\\share\\a.txt"}, false, false, {false},
         {std::wstring(kNoBinNote) + L"This item skips the Recycle Bin and can't be restored."}, {}},
        {"one file on a share, confirmed",
         {L"\\\\srv\\share\\a.txt"}, false, false, {true},
         {std::wstring(kNoBinNote) + L"This item skips the Recycle Bin and can't be restored."},
         {{ops::OpType::PermanentDelete, {L"\\\\srv\\share\\a.txt"}}}},
        {"removable and local: the removable ones for good first, then the Recycle Bin",
         {L"C:\\w\\a.txt", L"E:\\b.txt", L"\\\\?\\E:\\c.txt"}, false, true, {true, true},
         {std::wstring(kNoBinNote) + L"These 2 items skip the Recycle Bin and can't be restored.",
          L"Move this item to the Recycle Bin?"},
         {{ops::OpType::PermanentDelete, {L"E:\\b.txt", L"\\\\?\\E:\\c.txt"}}, {ops::OpType::Delete, {L"C:\\w\\a.txt"}}}},
        {"removable and local, the removable ones declined: nothing goes",
         {L"C:\\w\\a.txt", L"E:\\b.txt"}, false, true, {false},
         {std::wstring(kNoBinNote) + L"This item skips the Recycle Bin and can't be restored."}, {}},
        {"removable and local, the Recycle Bin question declined: only the removable one goes",
         {L"C:\\w\\a.txt", L"C:\\w\\b.txt", L"E:\\c.txt"}, false, true, {true, false},
         {std::wstring(kNoBinNote) + L"This item skips the Recycle Bin and can't be restored.",
          L"Move these 2 items to the Recycle Bin?"},
         {{ops::OpType::PermanentDelete, {L"E:\\c.txt"}}}},
        {"local files without the Recycle Bin question",
         {L"C:\\w\\a.txt", L"C:\\w\\b.txt"}, false, false, {}, {},
         {{ops::OpType::Delete, {L"C:\\w\\a.txt", L"C:\\w\\b.txt"}}}},
        {"a volume that cannot be told stays with the Recycle Bin",
         {L"X:\\a.txt"}, false, false, {}, {}, {{ops::OpType::Delete, {L"X:\\a.txt"}}}},
        {"permanent: one question without the note",
         {L"C:\\w\\a.txt", L"E:\\b.txt"}, true, true, {true},
         {L"These 2 items skip the Recycle Bin and can't be restored."},
         {{ops::OpType::PermanentDelete, {L"C:\\w\\a.txt", L"E:\\b.txt"}}}},
        {"permanent, declined", {L"C:\\w\\a.txt"}, true, false, {false},
         {L"This item skips the Recycle Bin and can't be restored."}, {}},
        {"an empty list asks nothing", {}, true, true, {true}, {}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one state, so requests and questions of the row before must be gone or
        // the counts below would include them.
        ops::OpsManagerTestSeam::DropQueuedRequests(state_.ops);
        asked_.clear();
        answers_ = row.answers;
        state_.settings.confirm_recycle_delete = row.confirm_recycle;
        DeletePaths(state_, row.paths, row.permanent);

        // The sizes are asserted before the loops because the row's lists are indexed by the
        // position in the actual ones.
        ASSERT_EQ(asked_.size(), row.messages.size());
        for (size_t i = 0; i < asked_.size(); ++i) {
            EXPECT_EQ(asked_[i].message, row.messages[i]) << i;
            // The title tells which of the two questions this is, and the button and the
            // destructive flag must agree with it. Any title other than "Delete" has to be "Delete
            // permanently".
            const bool recycle_question = asked_[i].title == L"Delete";
            EXPECT_EQ(asked_[i].destructive, !recycle_question) << i;
            EXPECT_EQ(asked_[i].primary, recycle_question ? L"Delete" : L"Delete permanently") << i;
            if (!recycle_question) {
                EXPECT_EQ(asked_[i].title, L"Delete permanently") << i;
            }
        }
        const std::vector<ops::OpRequest> queued = Queued();
        ASSERT_EQ(queued.size(), row.requests.size());
        for (size_t i = 0; i < queued.size(); ++i) {
            EXPECT_EQ(queued[i].type, row.requests[i].type) << i;
            EXPECT_EQ(queued[i].sources, row.requests[i].sources) << i;
            // Zero would mean that no group was given. When a mixed list makes two requests, both
            // must carry the same id, since the user started them as one action.
            EXPECT_NE(queued[i].groupId, 0u) << i;
            EXPECT_EQ(queued[i].groupId, queued.front().groupId) << "one action, one group; request " << i;
        }
    }
}

// SplitOffNonRecyclable edits the first list in place, appends what it takes out to the second and
// returns how many it moved. Both lists keep the original order: from the six paths of the second
// row, numbers 1, 3 and 6 stay and 2, 4 and 5 move, so it returns 3.
TEST_F(DeleteCommandsTest, PathsWithoutARecycleBinAreSplitOffInOrderAndUntoldVolumesStay) {
    using Paths = std::vector<std::wstring>;
    const struct {
        const char* name;
        Paths paths;
        Paths kept;
        Paths removed;
    } rows[] = {
        {"a USB file and a C: file: the USB one goes", {L"E:\\photo.jpg", L"C:\\w\\a.txt"}, {L"C:\\w\\a.txt"},
         {L"E:\\photo.jpg"}},
        {"shares in both spellings and a long removable path, survivors in order",
         {L"C:\\1", L"\\\\srv\\share\\2", L"C:\\3", L"\\\\?\\UNC\\srv\\share\\4", L"\\\\?\\E:\\5", L"C:\\6"},
         {L"C:\\1", L"C:\\3", L"C:\\6"},
         {L"\\\\srv\\share\\2", L"\\\\?\\UNC\\srv\\share\\4", L"\\\\?\\E:\\5"}},
        {"a volume that cannot be told stays", {L"X:\\a.txt", L"E:\\b.txt"}, {L"X:\\a.txt"}, {L"E:\\b.txt"}},
        {"all on fixed drives: nothing moves", {L"C:\\a", L"D:\\b"}, {L"C:\\a", L"D:\\b"}, {}},
        {"all removable: nothing stays", {L"E:\\a", L"E:\\b"}, {}, {L"E:\\a", L"E:\\b"}},
        {"an empty list", {}, {}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Paths paths = row.paths;
        // Starts with an entry of its own, which shows that the function appends and does not
        // overwrite. The returned count leaves this entry out.
        Paths removed{L"E:\\earlier"};
        EXPECT_EQ(SplitOffNonRecyclable(paths, removed), row.removed.size());
        EXPECT_EQ(paths, row.kept);
        Paths expected{L"E:\\earlier"};
        expected.insert(expected.end(), row.removed.begin(), row.removed.end());
        EXPECT_EQ(removed, expected) << "moved ones are added after what the list held";
    }
}

// BuildRecycleConfirm fills a spec the caller passes in, which may have been used before. It
// therefore has to reset the fields it does not need, or an old label or footnote would appear in
// the new question.
TEST_F(DeleteCommandsTest, TheRecycleQuestionCountsAndListsThePathsAndLeavesTheRestAtDefaults) {
    // The details show paths without the long-path prefix. The twelve equal paths must give twelve
    // lines and the number 12: the list is neither shortened nor cleared of duplicates.
    const struct {
        const char* name;
        std::vector<std::wstring> paths;
        std::wstring message;
        std::vector<std::wstring> details;
    } rows[] = {
        {"one", {L"\\\\?\\C:\\w\\a.txt"}, L"Move this item to the Recycle Bin?", {L"C:\\w\\a.txt"}},
        {"two", {L"C:\\w\\a.txt", L"\\\\?\\D:\\b"}, L"Move these 2 items to the Recycle Bin?",
         {L"C:\\w\\a.txt", L"D:\\b"}},
        {"twelve", std::vector<std::wstring>(12, L"C:\\x"), L"Move these 12 items to the Recycle Bin?",
         std::vector<std::wstring>(12, L"C:\\x")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A spec that held another question before: nothing of it may stay.
        ui::ConfirmDialogSpec spec;
        spec.secondary_label = L"Keep";
        spec.destructive = true;
        spec.alternate_label = L"Other";
        spec.detail_lines = {L"old"};
        spec.footnote = L"note";
        spec.tone = 4;
        spec.default_button = 2;
        BuildRecycleConfirm(row.paths, spec);
        EXPECT_EQ(spec.title, L"Delete");
        EXPECT_EQ(spec.message, row.message);
        EXPECT_EQ(spec.detail_lines, row.details);
        EXPECT_EQ(spec.primary_label, L"Delete");
        // Comparing with a fresh spec keeps the test right when a default value changes.
        const ui::ConfirmDialogSpec defaults;
        EXPECT_EQ(spec.secondary_label, defaults.secondary_label);
        EXPECT_EQ(spec.destructive, defaults.destructive);
        EXPECT_EQ(spec.alternate_label, defaults.alternate_label);
        EXPECT_EQ(spec.detail_glyph, defaults.detail_glyph);
        EXPECT_EQ(spec.footnote, defaults.footnote);
        EXPECT_EQ(spec.tone, defaults.tone);
        EXPECT_EQ(spec.icon_glyph, defaults.icon_glyph);
        EXPECT_EQ(spec.default_button, defaults.default_button);
    }
}

// The Shift key as this thread's keyboard state reports it, for the scope; the state before is put
// back at the end.
class ShiftKeyState {
public:
    // Saves the whole table of 256 keys and changes only the Shift entries in a copy, so the other
    // keys keep their state.
    explicit ShiftKeyState(bool down) {
        ok_ = GetKeyboardState(saved_) != FALSE;
        BYTE keys[256];
        std::copy(std::begin(saved_), std::end(saved_), std::begin(keys));
        // The high bit of a key's byte means that it is down; GetKeyState reports it as 0x8000.
        const BYTE state = down ? 0x80 : 0x00;
        keys[VK_SHIFT] = keys[VK_LSHIFT] = state;
        // The left key stands for Shift here. The right one is cleared so that no earlier state of
        // it contradicts the general VK_SHIFT entry.
        keys[VK_RSHIFT] = 0;
        // Nothing is set if the read failed, since there would be no saved state to go back to.
        ok_ = ok_ && SetKeyboardState(keys) != FALSE;
    }
    ~ShiftKeyState() {
        // Runs only when the constructor changed the state; otherwise saved_ might hold no real
        // keyboard state.
        if (ok_) SetKeyboardState(saved_);
    }
    // A copy would put the saved state back a second time, at the end of its own scope.
    ShiftKeyState(const ShiftKeyState&) = delete;
    ShiftKeyState& operator=(const ShiftKeyState&) = delete;

    bool Set() const { return ok_; }

private:
    BYTE saved_[256] = {};
    bool ok_ = false;
};

// Runs the command through the dispatcher, so the choice between the two kinds of delete comes
// from the key state and not from an argument of the test.
TEST_F(DeleteCommandsTest, TheDeleteCommandGoesPastTheRecycleBinOnlyWithShiftHeld) {
    const struct {
        const char* name;
        bool shift;
        std::deque<bool> answers;
        std::vector<std::wstring> asked;
        std::vector<uint32_t> types;
    } rows[] = {
        {"Shift up: to the Recycle Bin, unasked", false, {}, {}, {ops::OpType::Delete}},
        {"Shift held: for good, once confirmed", true, {true}, {L"Delete permanently"}, {ops::OpType::PermanentDelete}},
        {"Shift held, declined: nothing", true, {false}, {L"Delete permanently"}, {}},
    };
    const std::vector<app::Pane*> panes = test::AddLayoutTab(state_, {L"C:\\w"});
    state_.tabs.tabs.back()->layout_root = app::BuildPresetLayout(0, panes);
    // The tab just added is the last one. It must be the active index before SyncActiveTab,
    // because the lines below use the active pane that follows from it.
    state_.tabs.active_tab = state_.tabs.tabs.size() - 1;
    SyncActiveTab(state_);
    app::Pane& pane = *state_.activePane;
    pane.SetListing(test::ListingOfPaths({L"C:\\w\\a.txt", L"C:\\w\\b.txt"}));
    // Marks the listing as that of the folder the pane is in; the listing was put in by hand, not
    // loaded.
    pane.listing_path = pane.path;
    // Turned off so that the row without Shift asks nothing; the permanent question must come all
    // the same.
    state_.settings.confirm_recycle_delete = false;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ops::OpsManagerTestSeam::DropQueuedRequests(state_.ops);
        asked_.clear();
        answers_ = row.answers;
        // Row 1 is b.txt. It is selected anew in each round, and only this file may appear in the
        // request, not a.txt.
        pane.SetSelectedRows({1});
        // Lives until the end of the round, so the state is put back before the next round saves
        // it again.
        const ShiftKeyState shift(row.shift);
        ASSERT_TRUE(shift.Set());
        ASSERT_EQ((GetKeyState(VK_SHIFT) & 0x8000) != 0, row.shift) << "the key state the command reads";
        DispatchMenuCommand(state_, 5);
        std::vector<std::wstring> titles;
        for (const AskedQuestion& question : asked_) titles.push_back(question.title);
        EXPECT_EQ(titles, row.asked);
        const std::vector<ops::OpRequest> queued = Queued();
        ASSERT_EQ(queued.size(), row.types.size());
        if (!queued.empty()) {
            EXPECT_EQ(queued[0].type, row.types[0]);
            EXPECT_EQ(queued[0].sources, std::vector<std::wstring>{L"C:\\w\\b.txt"});
        }
    }
    // Each round has restored the state it found, so this holds when Shift was up at the start of
    // the test.
    EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0) << "the key state is put back";
}

TEST_F(DeleteCommandsTest, TheQuestionListsEveryPathInItsDisplayForm) {
    answers_ = {false};
    DeletePaths(state_, {L"\\\\?\\E:\\a.txt", L"\\\\?\\UNC\\srv\\share\\b.txt"}, false);
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_[0].details, (std::vector<std::wstring>{L"E:\\a.txt", L"\\\\srv\\share\\b.txt"}));
}

// One row of the Recycle Bin view: the original name it shows and the path under which the item is
// really stored.
struct BinRow {
    const wchar_t* name;
    const wchar_t* stored;
};

// Builds the listing by hand with the stored path in each entry, because a delete in this view has
// to work on that path and not on the name shown.
app::ListingSnapshot RecycleListing(const std::vector<BinRow>& rows) {
    auto entries = std::make_shared<std::vector<fs::DirEntry>>();
    for (const BinRow& row : rows) {
        fs::DirEntry entry;
        entry.name = row.name;
        entry.attributes = FILE_ATTRIBUTE_NORMAL;
        entry.stored_path = row.stored;
        entries->push_back(std::move(entry));
    }
    return entries;
}

// In this view a delete is permanent even when false is passed for it. Every item takes two files
// along, its content ($R...) and its record ($I...), so three items make six sources while the
// question still counts three.
TEST_F(DeleteCommandsTest, TheRecycleBinViewDeletesEachItemWithItsRecordAndCountsItems) {
    const std::vector<app::Pane*> panes = test::AddLayoutTab(state_, {L"quorl:recycle"});
    state_.tabs.tabs.back()->layout_root = app::BuildPresetLayout(0, panes);
    state_.tabs.active_tab = 0;
    SyncActiveTab(state_);
    app::Pane& pane = *state_.activePane;
    pane.SetListing(RecycleListing({{L"a.txt", L"C:\\$Recycle.Bin\\S-1\\$RAB12.txt"},
                                    {L"b", L"C:\\$Recycle.Bin\\S-1\\$rcd34"},
                                    {L"c.txt", L"C:\\$Recycle.Bin\\S-1\\$REF56.txt"}}));
    pane.listing_path = pane.path;
    // Selected out of order on purpose: the request must list the items in the order of the rows,
    // 0, 1, 2.
    pane.SetSelectedRows({2, 0, 1});

    answers_ = {false};
    DeleteSelected(state_, false);
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_[0].title, L"Delete permanently");
    EXPECT_EQ(asked_[0].message,
              L"The 3 selected items will be removed from the Recycle Bin for good. This can't be undone.");
    EXPECT_TRUE(Queued().empty()) << "declined";

    answers_ = {true};
    DeleteSelected(state_, false);
    const std::vector<ops::OpRequest> queued = Queued();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].type, ops::OpType::PermanentDelete);
    // The record's name is the stored name with the R after the dollar sign changed to I. The case
    // is kept, so $rcd34 gives $icd34, and each record comes right after its content.
    EXPECT_EQ(queued[0].sources, (std::vector<std::wstring>{
                                     L"C:\\$Recycle.Bin\\S-1\\$RAB12.txt", L"C:\\$Recycle.Bin\\S-1\\$IAB12.txt",
                                     L"C:\\$Recycle.Bin\\S-1\\$rcd34", L"C:\\$Recycle.Bin\\S-1\\$icd34",
                                     L"C:\\$Recycle.Bin\\S-1\\$REF56.txt", L"C:\\$Recycle.Bin\\S-1\\$IEF56.txt"}));
}

// The request carries no paths, as it concerns the whole bin. It is queued only after a yes; the
// first call, answered no, must leave the queue empty.
TEST_F(DeleteCommandsTest, EmptyingTheRecycleBinAsksFirst) {
    answers_ = {false};
    ConfirmEmptyRecycleBin(state_);
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_[0].title, L"Empty Recycle Bin");
    EXPECT_EQ(asked_[0].message, L"Items cannot be restored after the Recycle Bin is emptied. Continue?");
    EXPECT_TRUE(asked_[0].destructive);
    EXPECT_TRUE(Queued().empty());
    answers_ = {true};
    ConfirmEmptyRecycleBin(state_);
    const std::vector<ops::OpRequest> queued = Queued();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].type, ops::OpType::EmptyRecycleBin);
    EXPECT_TRUE(queued[0].sources.empty());
}

TEST_F(DeleteCommandsTest, ARefusedRequestIsToldWithAnErrorToast) {
    ASSERT_FALSE(state_.toast.visible);
    // Starts at 7 so that the reset to 0 on a refusal can be seen. The toast is checked to be
    // hidden beforehand for the same reason.
    uint64_t sequence = 7;
    ops::OpRequest request;
    request.type = ops::OpType::Copy;
    // The destination is given, so the missing source is what the request lacks.
    request.dest = L"C:\\w";
    EXPECT_FALSE(SubmitFileOperation(state_, request, &sequence)) << "a request without a source is refused";
    EXPECT_EQ(sequence, 0u);
    EXPECT_TRUE(state_.toast.visible);
    EXPECT_EQ(state_.toast.title, L"The operation could not be started");
    EXPECT_EQ(state_.toast.status, 3) << "shown as an error";
}

}  // namespace
}  // namespace quorl
