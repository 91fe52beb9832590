// The process's clipboard bookkeeping: whether the clipboard still holds the program's own tray
// group, the progress of a consumed cut, and, on the real clipboard, the marking of that cut once the
// operation events report all of its items moved.

#include "app/commands/clipboard_bookkeeping.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/commands/clipboard_files.h"
#include "app/window/app_state.h"
#include "app/window/operation_events.h"
#include "ops/ops_manager.h"
#include "tests/app/pane_test_support.h"

namespace quorl {
namespace {

using ops::AffectedPathRecord;
using ops::OpType;

TEST(ClipboardBookkeeping, TheOwnStampCountsOnlyWhileTheClipboardIsUnchanged) {
    // A stamp is the clipboard's sequence number at the write, then the tray group written. In the
    // third row both sequence numbers are 0 and thus equal, yet the stamp is not current: 0 stands
    // for no number, so equality alone is not enough.
    const struct {
        const char* name;
        OwnClipboardStamp stamp;
        uint32_t clipboard;
        bool current;
    } rows[] = {
        {"unchanged since the write", {41, 7}, 41, true},
        {"another program wrote since", {41, 7}, 42, false},
        {"the write failed", {0, 7}, 0, false},
        {"nothing was written", {0, 0}, 5, false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(OwnClipboardStampIsCurrent(row.stamp, row.clipboard), row.current) << row.name;
    }
}

TEST(ClipboardBookkeeping, AMoveOfTheCutItemsIsFollowedUntilAllAreMoved) {
    const std::vector<std::wstring> cut = {L"C:\\ops\\a.txt", L"C:\\ops\\b.txt", L"\\\\srv\\share\\c.txt"};
    // Each inner list of moves is one call, and complete holds the answer expected from that call.
    // In the last row d.txt is ignored, a.txt and b.txt make two of three and give false, then
    // c.txt completes the cut and gives true.
    const struct {
        const char* name;
        std::vector<std::vector<std::wstring>> moves;
        std::vector<bool> complete;
        size_t moved;
    } rows[] = {
        {"all at once, in extended form and other letter case",
         {{L"\\\\?\\C:\\OPS\\A.TXT", L"\\\\?\\c:\\ops\\b.txt", L"\\\\?\\UNC\\srv\\share\\C.txt"}},
         {true},
         3},
        {"in two moves", {{L"C:\\ops\\a.txt"}, {L"C:\\ops\\b.txt", L"\\\\srv\\share\\c.txt"}}, {false, true}, 3},
        {"an item moved twice counts once", {{L"C:\\ops\\a.txt", L"C:\\ops\\a.txt"}, {L"c:\\ops\\A.txt"}}, {false, false}, 1},
        {"other items", {{L"C:\\ops\\d.txt", L"C:\\other\\a.txt"}}, {false}, 0},
        {"other items beside the cut ones", {{L"C:\\ops\\d.txt", L"C:\\ops\\a.txt", L"C:\\ops\\b.txt"},
                                             {L"\\\\srv\\share\\c.txt"}}, {false, true}, 3},
    };
    for (const auto& row : rows) {
        // Every row starts with nothing moved; the calls within a row share this object, as
        // progress has to add up across separate moves.
        PendingCut pending{9, cut, {}};
        for (size_t i = 0; i < row.moves.size(); ++i) {
            EXPECT_EQ(RecordMovedSources(pending, row.moves[i]), row.complete[i]) << row.name << ", move " << i;
        }
        // The size counts distinct items of the cut. In the third row a.txt is reported three
        // times over two calls and still counts as 1.
        EXPECT_EQ(pending.moved.size(), row.moved) << row.name;
    }
    PendingCut none;
    // An empty cut must not pass for a completed one, even though no item of it is left to move.
    EXPECT_FALSE(RecordMovedSources(none, cut)) << "nothing is pending";
    EXPECT_TRUE(none.moved.empty());
}

AffectedPathRecord MoveRecord(uint64_t operation, const std::vector<std::wstring>& sources) {
    AffectedPathRecord record;
    record.seq = operation;
    record.type = OpType::Move;
    for (const std::wstring& source : sources) {
        // Sources are reported in extended form while the cut lists plain paths, so the tests also
        // cover matching the two. Putting the prefix straight in front suits drive paths only; a
        // network path would need the UNC form.
        record.sources.push_back(L"\\\\?\\" + source);
        // The part from the last backslash on is kept, so C:\cut\a.txt gets the target
        // \\?\C:\moved\a.txt. Each source must contain a backslash.
        record.targets.push_back(L"\\\\?\\C:\\moved" + source.substr(source.rfind(L'\\')));
    }
    return record;
}

class PendingCutEventsTest : public ::testing::Test {
protected:
    // The one tab shows the folder that the targets made by MoveRecord lie in.
    void SetUp() override {
        test::UseTestStrings();
        test::AddLayoutTab(state_, {L"\\\\?\\C:\\moved"});
        state_.tabs.active_tab = 0;
    }

    // Queues one record and handles the events at once, so each call stands for one message. Tests
    // that need several records in one message queue them themselves.
    void Deliver(AffectedPathRecord record) {
        state_.ops.QueueOperationPaths(std::move(record));
        EXPECT_EQ(HandleOperationEvents(state_), 0);
    }

    // Puts a cut of the paths on the clipboard and records it as consumed by a paste.
    void ConsumeCut(const std::vector<std::wstring>& paths) {
        ASSERT_TRUE(PutFilesOnClipboard(paths, true));
        // The list is read back for its sequence number. That number ties the pending cut to this
        // very clipboard content and decides later whether the cut may still be marked.
        ClipboardFileList list;
        ASSERT_TRUE(ReadClipboardFileList(list));
        state_.clipboard.pendingCut = PendingCut{list.sequence, list.paths, {}};
    }

    AppState state_;
};

TEST_F(PendingCutEventsTest, TheClipboardCutIsMarkedPerformedOnceEveryItemHasMoved) {
    const std::vector<std::wstring> paths = {L"C:\\cut\\a.txt", L"C:\\cut\\b.txt"};
    ConsumeCut(paths);
    const UINT performed = RegisterClipboardFormatW(L"Performed DropEffect");

    Deliver(MoveRecord(5, {paths[0]}));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_HDROP)) << "half of the cut is still to be moved";
    EXPECT_EQ(state_.clipboard.pendingCut.moved.size(), 1u);

    // The copy names the one item still missing, so counting it by mistake would complete the cut
    // and remove the list.
    AffectedPathRecord copy = MoveRecord(6, {paths[1]});
    copy.type = OpType::Copy;
    Deliver(copy);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_HDROP)) << "a copy moves nothing";

    Deliver(MoveRecord(7, {paths[1]}));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_HDROP));
    EXPECT_TRUE(IsClipboardFormatAvailable(performed));
    // Once marked, the pending cut is reset to its empty state, so later moves of the same paths
    // have nothing left to complete.
    EXPECT_EQ(state_.clipboard.pendingCut.sequence, 0u);
    EXPECT_TRUE(state_.clipboard.pendingCut.paths.empty());
    EXPECT_TRUE(state_.clipboard.pendingCut.moved.empty());
}

TEST_F(PendingCutEventsTest, TheMovesOfOneMessageCountTogether) {
    const std::vector<std::wstring> paths = {L"C:\\cut\\a.txt", L"C:\\cut\\b.txt", L"C:\\cut\\c.txt"};
    ConsumeCut(paths);
    state_.ops.QueueOperationPaths(MoveRecord(5, {paths[0], paths[2]}));
    AffectedPathRecord done = MoveRecord(6, {paths[1]});
    // This record names the missing b.txt, but its done flag is already set, so it must add
    // nothing and the count stays at 2 of 3.
    done.done = true;
    state_.ops.QueueOperationPaths(std::move(done));
    EXPECT_EQ(HandleOperationEvents(state_), 0);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_HDROP)) << "a record already applied moves nothing more";
    EXPECT_EQ(state_.clipboard.pendingCut.moved.size(), 2u);

    // The first record has a file of the same name in another folder, which must not match: whole
    // paths are compared. The second record, handled in the same call, brings the real one and
    // completes the cut.
    state_.ops.QueueOperationPaths(MoveRecord(7, {L"C:\\elsewhere\\b.txt"}));
    state_.ops.QueueOperationPaths(MoveRecord(8, {paths[1]}));
    EXPECT_EQ(HandleOperationEvents(state_), 0);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_HDROP));
    EXPECT_TRUE(IsClipboardFormatAvailable(RegisterClipboardFormatW(L"Performed DropEffect")));
    EXPECT_EQ(state_.clipboard.pendingCut.sequence, 0u);
}

TEST_F(PendingCutEventsTest, AClipboardReplacedMeanwhileIsLeftAlone) {
    const std::vector<std::wstring> paths = {L"C:\\cut\\a.txt"};
    ConsumeCut(paths);
    // The new text raises the clipboard's sequence number above the one in the pending cut, which
    // is how the replacement is noticed.
    ASSERT_TRUE(PutTextOnClipboard(L"written by another program"));
    const DWORD before = GetClipboardSequenceNumber();

    Deliver(MoveRecord(5, paths));
    // An unchanged sequence number proves that nothing was written or emptied, which checking for
    // the text alone would not show.
    EXPECT_EQ(GetClipboardSequenceNumber(), before);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_EQ(state_.clipboard.pendingCut.sequence, 0u) << "the finished cut is forgotten all the same";
}

TEST_F(PendingCutEventsTest, EveryWindowSeesTheSameCutMarks) {
    // The second state is built on the first one's shared record. Cut marks and clipboard
    // bookkeeping live there, so a write through either window is seen through the other without
    // any message between them.
    AppState second(state_.shared);
    state_.cutPaths = {L"C:\\cut\\a.txt"};
    EXPECT_EQ(second.cutPaths, state_.cutPaths);
    EXPECT_EQ(&second.clipboard, &state_.clipboard);
    second.clipboard.stamp = {12, 3};
    EXPECT_EQ(state_.clipboard.stamp.group, 3u);
}

}  // namespace
}  // namespace quorl
