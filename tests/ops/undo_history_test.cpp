/*
 * Checks how finished file operations become undo steps, how those steps are stored as text and
 * read back, and how an undo turns them into queued requests. A request passes through
 * MakeUndoEntry or the recording hook to become an UndoEntry; FormatUndoHistory and
 * ParseUndoHistory carry entries to and from text, and UndoInverseRequests turns an entry into the
 * requests that reverse it. The manager tests put entries in place by recording or loading, call
 * UndoLast, then look at the queue, the history and the status message. The expected labels and
 * messages are exact strings, so they depend on the UI language the fixture sets.
 */
#include "ops/undo_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ui_language.h"
#include "ops/ops_manager.h"
#include "tests/ops/ops_manager_test_access.h"

namespace quorl::ops {
namespace {

// The UI language is set through a free function and outlives a single test. Setting it before and
// after each one keeps a test that switches to Chinese from changing the labels another test
// expects, even when it stops early at a failed assertion.
class UndoHistoryTest : public ::testing::Test {
protected:
    void SetUp() override { ui::SetUiLanguage(L"en-US"); }
    void TearDown() override { ui::SetUiLanguage(L"en-US"); }
};

// Builds a request as it looks before it is recorded or queued. The undo flag and the group id
// keep their defaults, so a test that needs them sets them on the returned value.
OpRequest UndoRequest(uint32_t type, std::vector<std::wstring> sources, std::wstring dest = {}, std::wstring name = {}) {
    OpRequest request;
    request.type = type;
    request.sources = std::move(sources);
    request.dest = std::move(dest);
    request.name = std::move(name);
    return request;
}

// Builds an entry directly, without MakeUndoEntry deciding whether it can be undone. undoable
// keeps its default, which the stored form shows as "sup":true; tests that want the other state
// clear it themselves.
UndoEntry Entry(uint32_t type, std::vector<std::wstring> sources, std::vector<std::wstring> results,
                std::wstring dest = {}, std::wstring name = {}) {
    UndoEntry entry;
    entry.type = type;
    entry.sources = std::move(sources);
    entry.results = std::move(results);
    entry.destination = std::move(dest);
    entry.name = std::move(name);
    return entry;
}

// The backslashes are escaped twice, once for C++ and once for the stored text: four here are two
// in the text and one in the path. Type 0 is OpType::Copy and "sup" carries the undoable flag.
// Several tests load this as a known history holding one undoable entry.
constexpr wchar_t kOneCopy[] =
    L"[\n  {\"type\":0,\"sup\":true,\"dest\":\"D:\\\\b\",\"name\":\"\",\"src\":[\"C:\\\\a.txt\"],\"dst\":[\"D:\\\\b\\\\a."
    L"txt\"]}\n]";

// The exact text matters because the reader refuses keys in another order, so the writer's key
// order is part of the format.
TEST_F(UndoHistoryTest, TheStoredFormIsWrittenByteForByte) {
    OpsManager manager;
    OpsManagerTestAccess::RecordUndoEntry(manager, UndoRequest(OpType::Copy, {L"C:\\a.txt"}, L"D:\\b"),
                                          std::vector<std::wstring>{L"D:\\b\\a.txt"}, false);
    EXPECT_EQ(SaveUndoHistory(manager), kOneCopy);

    // An empty history still yields both brackets, so the result can be parsed again and gives no
    // entries.
    OpsManager empty;
    EXPECT_EQ(SaveUndoHistory(empty), L"[\n]");

    std::deque<UndoEntry> two;
    // A rename uses name and leaves dest empty. The quotes in the path must come out as \" or they
    // would end the string early, and missing results are written as an empty "dst" array instead
    // of being left out.
    two.push_back(Entry(OpType::Rename, {L"C:\\x\\a \"q\".txt"}, {}, L"", L"b.txt"));
    two.push_back(Entry(OpType::Move, {L"C:\\1", L"C:\\2"}, {L"D:\\1", L"D:\\2"}, L"D:\\"));
    // Clearing the flag on the second entry only shows that "sup" is written per entry: the rename
    // keeps true while the move gets false.
    two.back().undoable = false;
    EXPECT_EQ(FormatUndoHistory(two),
              L"[\n"
              L"  {\"type\":4,\"sup\":true,\"dest\":\"\",\"name\":\"b.txt\",\"src\":[\"C:\\\\x\\\\a \\\"q\\\".txt\"],"
              L"\"dst\":[]},\n"
              L"  {\"type\":1,\"sup\":false,\"dest\":\"D:\\\\\",\"name\":\"\",\"src\":[\"C:\\\\1\",\"C:\\\\2\"],"
              L"\"dst\":[\"D:\\\\1\",\"D:\\\\2\"]}\n"
              L"]");
}

// Loading and saving again must give the same text, so a history does not drift over repeated
// sessions. The second half feeds the parser text the writer would not produce, to fix how much it
// tolerates.
TEST_F(UndoHistoryTest, AStoredHistoryLoadsBackAsItWasWritten) {
    OpsManager manager;
    ASSERT_TRUE(LoadUndoHistory(manager, kOneCopy));
    EXPECT_EQ(SaveUndoHistory(manager), kOneCopy);
    EXPECT_TRUE(manager.CanUndo());

    std::deque<UndoEntry> read;
    ASSERT_TRUE(ParseUndoHistory(L"x [ {\"type\":9,\"sup\":true,\"dest\":\"\",\"name\":\"n\",\"src\":[\"a\\tb\",\"c\\\\d\"]}", read));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].type, 9u);
    EXPECT_EQ(read[0].sources, (std::vector<std::wstring>{L"a\tb", L"c\\d"}));
    EXPECT_TRUE(read[0].results.empty()) << "dst may be left out";

    // read still holds the entry from the parse above, so this also shows that a successful parse
    // replaces the old content instead of adding to it.
    ASSERT_TRUE(ParseUndoHistory(L"[\n]", read));
    EXPECT_TRUE(read.empty());
}

TEST_F(UndoHistoryTest, NamesWithEscapedUnitsComeBackWhole) {
    // The escaper writes control characters and both halves of a character outside the basic plane
    // as \u escapes; a history read back must name the same items, or its undo acts on paths that
    // do not exist.
    std::deque<UndoEntry> written;
    // With 16-bit wchar_t the emoji is two units, d83d and de00, each stored as its own escape.
    // The \x07 escape ends at the dot because a dot is no hex digit; a letter from a to f in its
    // place would be swallowed into the number.
    written.push_back(Entry(OpType::Rename, {L"C:\\x\\photo \U0001F600.jpg"}, {}, L"", L"bell\x07.txt"));
    const std::wstring text = FormatUndoHistory(written);
    ASSERT_NE(text.find(L"\\ud83d\\ude00"), std::wstring::npos) << "the emoji is stored escaped";

    std::deque<UndoEntry> read;
    ASSERT_TRUE(ParseUndoHistory(text, read));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].sources, written[0].sources);
    EXPECT_EQ(read[0].name, written[0].name);
    // Comparing the rewritten text as well catches a reader and a writer that disagree on which
    // characters are escaped.
    EXPECT_EQ(FormatUndoHistory(read), text);

    // An escape needs four hex digits, and here the closing quote comes after two.
    EXPECT_FALSE(ParseUndoHistory(L"[\n  {\"type\":4,\"sup\":true,\"dest\":\"\",\"name\":\"\\u12\",\"src\":[]}\n]", read))
        << "a cut-off escape is malformed";
}

// A load is all or nothing: the new text has to parse to its end before it may replace the entries
// already held.
TEST_F(UndoHistoryTest, AMalformedHistoryFailsWholeAndLeavesTheHistoryAsItWas) {
    struct Case {
        const char* name;
        const wchar_t* text;
    };
    // Each text breaks the format in its own way. The last one begins with an entry that is fine
    // by itself, so it fails the test if entries are taken over one by one while parsing.
    const Case cases[] = {
        {"keys out of order", L"[\n  {\"sup\":true,\"type\":0,\"dest\":\"\",\"name\":\"\",\"src\":[],\"dst\":[]}\n]"},
        {"dst before src", L"[{\"type\":0,\"sup\":true,\"dest\":\"\",\"name\":\"\",\"dst\":[],\"src\":[]}]"},
        {"an unknown key", L"[{\"kind\":\"copy\",\"paths\":[\"C:\\\\a\"]}]"},
        {"no bracket", L"{\"type\":0}"},
        {"a missing colon", L"[{\"type\" 0,\"sup\":true,\"dest\":\"\",\"name\":\"\",\"src\":[]}]"},
        {"a number in an array", L"[{\"type\":0,\"sup\":true,\"dest\":\"\",\"name\":\"\",\"src\":[1]}]"},
        {"src not an array", L"[{\"type\":0,\"sup\":true,\"dest\":\"\",\"name\":\"\",\"src\":\"a\"}]"},
        {"something else between entries", L"[\n  7\n]"},
        {"a second good entry after a bad one",
         L"[{\"type\":0,\"sup\":true,\"dest\":\"\",\"name\":\"\",\"src\":[]},{\"type\":x}]"},
    };
    // Each case gets a fresh manager that already holds one entry, because a failed load into an
    // empty history could not show whether the old entries survived.
    for (const Case& c : cases) {
        OpsManager manager;
        ASSERT_TRUE(LoadUndoHistory(manager, kOneCopy));
        EXPECT_FALSE(LoadUndoHistory(manager, c.text)) << c.name;
        EXPECT_EQ(SaveUndoHistory(manager), kOneCopy) << c.name;
    }
}

// Two separate decisions are checked: whether a request leaves an entry at all, and whether that
// entry can be undone. A copy that replaced items, or whose results are unknown, is still recorded
// but marked as not undoable, while a permanent delete leaves no entry.
TEST_F(UndoHistoryTest, OnlyCompletedRequestsThatCanBeReversedSafelyAreUndoable) {
    struct Case {
        const char* name;
        uint32_t type;
        bool isUndo;
        std::vector<std::wstring> results;
        bool replaced;
        bool recorded;
        bool undoable;
    };
    // The last row is an ordinary rename apart from its undo flag. If such a request were
    // recorded, the next undo would reverse the undo instead of going one step further back.
    const Case cases[] = {
        {"copy with its copies", OpType::Copy, false, {L"D:\\b\\a.txt"}, false, true, true},
        {"copy without results", OpType::Copy, false, {}, false, true, false},
        {"copy that replaced items", OpType::Copy, false, {L"D:\\b\\a.txt"}, true, true, false},
        {"move", OpType::Move, false, {L"D:\\b\\a.txt"}, false, true, true},
        {"delete", OpType::Delete, false, {}, false, true, true},
        {"rename", OpType::Rename, false, {}, false, true, true},
        {"batch rename", OpType::BatchRename, false, {L"C:\\x"}, false, true, true},
        {"new folder", OpType::NewFolder, false, {}, false, true, true},
        {"new document", OpType::NewTextDocument, false, {}, false, true, true},
        {"permanent delete", OpType::PermanentDelete, false, {}, false, false, false},
        {"restore", OpType::Restore, false, {}, false, false, false},
        {"empty bin", OpType::EmptyRecycleBin, false, {}, false, false, false},
        {"an undo itself", OpType::Rename, true, {}, false, false, false},
    };
    for (const Case& c : cases) {
        OpRequest request = UndoRequest(c.type, {L"C:\\a.txt"}, L"D:\\b", L"b.txt");
        request.undo = c.isUndo;
        // An empty results list in the table stands for results that were not reported, and is
        // passed as nullopt.
        const std::optional<UndoEntry> entry =
            MakeUndoEntry(request, c.results.empty() ? std::nullopt : std::optional(c.results), c.replaced);
        // When no entry is expected there is nothing to compare further, so the undoable column of
        // those rows is not looked at.
        ASSERT_EQ(entry.has_value(), c.recorded) << c.name;
        if (entry) {
            EXPECT_EQ(entry->undoable, c.undoable) << c.name;
        }
    }
}

// Recording 105 renames drops f0 to f4 and keeps f5 to f104, so g5 is the oldest name left.
TEST_F(UndoHistoryTest, TheNewestHundredEntriesAreKept) {
    OpsManager manager;
    for (int i = 0; i < 105; ++i) {
        OpsManagerTestAccess::RecordUndoEntry(
            manager, UndoRequest(OpType::Rename, {L"C:\\f" + std::to_wstring(i)}, std::wstring(), L"g" + std::to_wstring(i)),
            std::nullopt, false);
    }
    EXPECT_EQ(OpsManagerTestAccess::HistorySize(manager), 100u);
    // The label takes the last part of the source path and the new name, and follows the newest
    // entry, number 104.
    EXPECT_EQ(manager.UndoLabel(), L"Undo rename f104 \u2192 g104");
    const std::wstring stored = SaveUndoHistory(manager);
    // The quotes are part of the search text: a bare g4 would also match g40 to g49, which are
    // still in the history.
    EXPECT_EQ(stored.find(L"\"g4\""), std::wstring::npos) << "the oldest five fell off";
    EXPECT_NE(stored.find(L"\"g5\""), std::wstring::npos);
}

// The inverse is worked out from the entry alone, without looking at the disk, so the paths here
// need not exist.
TEST_F(UndoHistoryTest, EachEntryIsUndoneByItsInverseRequests) {
    struct Expected {
        uint32_t type;
        std::vector<std::wstring> sources;
        std::wstring dest;
        std::wstring name;
        bool onlyIfEmpty;
    };
    struct Case {
        const char* name;
        UndoEntry entry;
        std::vector<Expected> inverse;
    };
    const Case cases[] = {
        {"copy recycles the copies it made",
         Entry(OpType::Copy, {L"C:\\a.txt", L"C:\\b.txt"}, {L"D:\\b\\a.txt", L"D:\\b\\b - Copy.txt"}, L"D:\\b"),
         {{OpType::Delete, {L"D:\\b\\a.txt", L"D:\\b\\b - Copy.txt"}, L"", L"", false}}},
        {"copy without results does nothing", Entry(OpType::Copy, {L"C:\\a.txt"}, {}, L"D:\\b"), {}},
        {"move of three goes back item by item",
         Entry(OpType::Move, {L"C:\\x\\1.txt", L"C:\\y\\2.txt", L"C:\\3"}, {L"D:\\1.txt", L"D:\\2 (2).txt"}, L"D:\\"),
         {{OpType::Move, {L"D:\\1.txt"}, L"C:\\x", L"1.txt", false},
          {OpType::Move, {L"D:\\2 (2).txt"}, L"C:\\y", L"2.txt", false},
          {OpType::Move, {L"D:\\3"}, L"C:\\", L"3", false}}},
        {"rename back", Entry(OpType::Rename, {L"C:\\f\\a.txt"}, {}, L"", L"b.txt"),
         {{OpType::Rename, {L"C:\\f\\b.txt"}, L"", L"a.txt", false}}},
        {"delete restores", Entry(OpType::Delete, {L"C:\\a", L"C:\\b"}, {}),
         {{OpType::Restore, {L"C:\\a", L"C:\\b"}, L"", L"", false}}},
        {"new folder recycles only while empty", Entry(OpType::NewFolder, {L"C:\\New folder"}, {}),
         {{OpType::Delete, {L"C:\\New folder"}, L"", L"", true}}},
        {"new document recycles", Entry(OpType::NewTextDocument, {L"C:\\n.txt"}, {}),
         {{OpType::Delete, {L"C:\\n.txt"}, L"", L"", false}}},
        {"batch rename back from the last",
         Entry(OpType::BatchRename, {L"C:\\f\\a", L"C:\\f\\b"}, {L"C:\\f\\x", L"C:\\f\\y"}, L"", L"z"),
         {{OpType::Rename, {L"C:\\f\\y"}, L"", L"b", false}, {OpType::Rename, {L"C:\\f\\x"}, L"", L"a", false}}},
        {"a permanent delete has none", Entry(OpType::PermanentDelete, {L"C:\\a"}, {}), {}},
    };
    for (const Case& c : cases) {
        const std::vector<OpRequest> inverse = UndoInverseRequests(c.entry);
        // The sizes must match before the loop, which uses one index for both lists.
        ASSERT_EQ(inverse.size(), c.inverse.size()) << c.name;
        for (size_t i = 0; i < inverse.size(); ++i) {
            EXPECT_EQ(inverse[i].type, c.inverse[i].type) << c.name << " " << i;
            EXPECT_EQ(inverse[i].sources, c.inverse[i].sources) << c.name << " " << i;
            EXPECT_EQ(inverse[i].dest, c.inverse[i].dest) << c.name << " " << i;
            EXPECT_EQ(inverse[i].name, c.inverse[i].name) << c.name << " " << i;
            EXPECT_EQ(inverse[i].only_if_empty, c.inverse[i].onlyIfEmpty) << c.name << " " << i;
            // The undo mark keeps an inverse request from being recorded as a new step, as
            // MakeUndoEntry returns nothing for it.
            EXPECT_TRUE(inverse[i].undo) << c.name << " " << i;
        }
    }
}

// A label has three forms: the operation with its item and target, the group's label in place of
// both, or a note that the step is not supported.
TEST_F(UndoHistoryTest, TheUndoEntryNamesTheStep) {
    UndoEntry copy = Entry(OpType::Copy, {L"C:\\a.txt"}, {L"D:\\b\\a.txt"}, L"D:\\b");
    EXPECT_EQ(UndoEntryLabel(copy), L"Undo copy a.txt \u2192 D:\\b");
    UndoEntry grouped = copy;
    grouped.groupId = 7;
    grouped.groupLabel = L"New folder with selection";
    // The English label lowers the first letter of the group label, as it now stands inside a
    // sentence; the Chinese one below keeps it unchanged.
    EXPECT_EQ(UndoEntryLabel(grouped), L"Undo new folder with selection");
    UndoEntry stuck = copy;
    stuck.undoable = false;
    EXPECT_EQ(UndoEntryLabel(stuck), L"Undo copy (not supported)");
    ui::SetUiLanguage(L"zh-CN");
    EXPECT_EQ(UndoEntryLabel(stuck), L"撤销复制（不支持）");
    EXPECT_EQ(UndoEntryLabel(grouped), L"撤销New folder with selection");
    UndoEntry deleted = Entry(OpType::Delete, {L"C:\\a.txt"}, {});
    deleted.undoable = false;
    EXPECT_EQ(UndoNotSupportedText(deleted), L"回收站删除暂不支持撤销");
}

// Undoing a copy deletes the copy at D:\b\a.txt and leaves the source C:\a.txt alone. The entry
// leaves the history once its inverse is queued, while that request is still waiting.
TEST_F(UndoHistoryTest, UndoLastQueuesTheInverseAndTakesTheEntryOff) {
    OpsManager manager;
    ASSERT_TRUE(LoadUndoHistory(manager, kOneCopy));
    manager.UndoLast();
    const std::vector<QueueEntry> queued = manager.QueuedRequests();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].request.type, OpType::Delete);
    EXPECT_EQ(queued[0].request.sources, (std::vector<std::wstring>{L"D:\\b\\a.txt"}));
    EXPECT_TRUE(queued[0].request.undo);
    EXPECT_FALSE(manager.CanUndo());
    EXPECT_EQ(manager.UndoLabel(), L"");
}

TEST_F(UndoHistoryTest, AGroupIsUndoneTogetherNewestFirstAndWaitsWhileItRuns) {
    OpsManager manager;
    // This ungrouped entry comes before the group, so the test can show that undoing the group
    // stops at its border.
    OpsManagerTestAccess::RecordUndoEntry(manager, UndoRequest(OpType::Rename, {L"C:\\old"}, L"", L"older"), std::nullopt,
                                          false);
    OpRequest folder = UndoRequest(OpType::NewFolder, {L"C:\\New folder"});
    folder.groupId = 42;
    OpRequest move = UndoRequest(OpType::Move, {L"C:\\a.txt"}, L"C:\\New folder");
    move.groupId = 42;
    OpsManagerTestAccess::RecordUndoEntry(manager, folder, std::nullopt, false);
    OpsManagerTestAccess::RecordUndoEntry(manager, move, std::vector<std::wstring>{L"C:\\New folder\\a.txt"}, false);

    // A request of the group still waits in the queue: the undo waits for it.
    OpRequest pending = UndoRequest(OpType::Rename, {L"C:\\New folder"}, L"", L"Named");
    pending.groupId = 42;
    // The request must really be accepted, or there would be nothing for the undo to wait for and
    // the checks below would prove little.
    ASSERT_NE(manager.Enqueue(pending), 0u);
    manager.UndoLast();
    // The manager remembers the group to undo later instead of undoing part of it: the queue holds
    // just the pending rename, and all three entries stay.
    EXPECT_EQ(OpsManagerTestAccess::DeferredUndoGroup(manager), 42u);
    EXPECT_EQ(manager.QueuedRequests().size(), 1u) << "nothing of the group was undone";
    EXPECT_EQ(OpsManagerTestAccess::HistorySize(manager), 3u);

    // A second manager records the same three steps but has no pending request, so the group is
    // undone at once.
    OpsManager idle;
    OpsManagerTestAccess::RecordUndoEntry(idle, UndoRequest(OpType::Rename, {L"C:\\old"}, L"", L"older"), std::nullopt,
                                          false);
    OpsManagerTestAccess::RecordUndoEntry(idle, folder, std::nullopt, false);
    OpsManagerTestAccess::RecordUndoEntry(idle, move, std::vector<std::wstring>{L"C:\\New folder\\a.txt"}, false);
    idle.UndoLast();
    const std::vector<QueueEntry> queued = idle.QueuedRequests();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].request.type, OpType::Move) << "the newer step goes first";
    EXPECT_EQ(queued[0].request.dest, L"C:\\");
    EXPECT_EQ(queued[1].request.type, OpType::Delete);
    EXPECT_TRUE(queued[1].request.only_if_empty);
    EXPECT_EQ(idle.UndoLabel(), L"Undo rename old \u2192 older") << "the entry before the group stays";
}

TEST_F(UndoHistoryTest, ANotUndoableNewestEntrySaysWhyAndBlocksUndo) {
    struct Case {
        const char* name;
        const wchar_t* stored;
        const wchar_t* message;
    };
    // The message depends on the reason: a delete, a copy that replaced items, and a copy without
    // known results each get their own. The third text says "sup":true but has an empty "dst", so
    // the stored flag alone does not make a copy undoable.
    const Case cases[] = {
        {"a delete read as not undoable",
         L"[\n  {\"type\":2,\"sup\":false,\"dest\":\"\",\"name\":\"\",\"src\":[\"C:\\\\a\"],\"dst\":[]}\n]",
         L"Undo is not supported for items moved to the Recycle Bin"},
        {"a copy that replaced items",
         L"[\n  {\"type\":0,\"sup\":false,\"dest\":\"D:\\\\b\",\"name\":\"\",\"src\":[\"C:\\\\a\"],\"dst\":[\"D:\\\\b\\\\a\"]}\n]",
         L"This copy cannot be undone: it replaced items that cannot be brought back"},
        {"a copy whose copies are not known, even when stored as undoable",
         L"[\n  {\"type\":0,\"sup\":true,\"dest\":\"D:\\\\b\",\"name\":\"\",\"src\":[\"C:\\\\a\"],\"dst\":[]}\n]",
         L"This copy cannot be undone: the items it made are not known"},
    };
    for (const Case& c : cases) {
        OpsManager manager;
        ASSERT_TRUE(LoadUndoHistory(manager, c.stored)) << c.name;
        EXPECT_FALSE(manager.CanUndo()) << c.name;
        manager.UndoLast();
        EXPECT_TRUE(manager.QueuedRequests().empty()) << c.name;
        EXPECT_EQ(manager.GetStatus().message, c.message) << c.name;
        // A refused undo leaves the entry in the history, unlike one that was queued.
        EXPECT_EQ(OpsManagerTestAccess::HistorySize(manager), 1u) << c.name;
    }
}

TEST_F(UndoHistoryTest, AnUndoTheQueueRefusesIsReportedAndKept) {
    // A reduced manager carries transfers and renames only, so the restore of a delete is refused.
    OpsManager manager;
    manager.Start({}, false);
    // A delete is undoable as an entry, so this failure comes from the queue and not from the
    // entry, which is why the message differs from the ones in the test above.
    OpsManagerTestAccess::RecordUndoEntry(manager, UndoRequest(OpType::Delete, {L"C:\\a.txt"}), std::nullopt, false);
    manager.UndoLast();
    EXPECT_TRUE(manager.QueuedRequests().empty());
    EXPECT_EQ(manager.GetStatus().message, L"The undo could not be started");
    EXPECT_TRUE(manager.CanUndo()) << "the entry is still there to undo";
    EXPECT_EQ(manager.UndoLabel(), L"Undo delete a.txt");
    // The checks above use EXPECT and not ASSERT, so a failed one still reaches this call and the
    // started manager is stopped.
    manager.Stop();
}

TEST_F(UndoHistoryTest, AClosedManagerUndoesNothing) {
    OpsManager manager;
    ASSERT_TRUE(LoadUndoHistory(manager, kOneCopy));
    // Closing comes after the load, so there is an undoable entry that UndoLast has to leave
    // alone. CanUndo stays true, so it tells about the history and not about whether a request
    // would be queued.
    OpsManagerTestAccess::Close(manager);
    manager.UndoLast();
    EXPECT_TRUE(manager.QueuedRequests().empty());
    EXPECT_TRUE(manager.CanUndo());
}

}  // namespace
}  // namespace quorl::ops
