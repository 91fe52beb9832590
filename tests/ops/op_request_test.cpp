/*
 * Pins the wording made from operation requests and statuses: descriptions, titles and verbs in
 * English and Chinese, path helpers, and the cleaned-up status meant for display. The translated
 * texts depend on a UI language that is set globally, so the tests that compare them share a
 * fixture that resets it. The path, status and default tests use no translated text and do without
 * the fixture. Expected strings are compared whole, so a change of spacing or punctuation shows up
 * as a failure.
 */
#include "ops/op_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ui_language.h"

namespace quorl::ops {
namespace {

class OpRequestTextTest : public ::testing::Test {
protected:
    void SetUp() override { ui::SetUiLanguage(L"en-US"); }
    // Several tests finish with Chinese selected. TearDown runs after a failed assertion too, so
    // the language cannot leak into a later test.
    void TearDown() override { ui::SetUiLanguage(L"en-US"); }
};

// Sets just the four fields that the descriptions vary; the rest keep their defaults. The type is
// a plain number, which lets a row pass 42, a value without a name.
OpRequest Described(uint32_t type, std::vector<std::wstring> sources, std::wstring dest = {}, std::wstring name = {}) {
    OpRequest request;
    request.type = type;
    request.sources = std::move(sources);
    request.dest = std::move(dest);
    request.name = std::move(name);
    return request;
}

TEST_F(OpRequestTextTest, DescriptionsNameTheFirstItemTheCountAndWhereTo) {
    struct Row {
        const char* name;
        OpRequest request;
        const wchar_t* english;
        const wchar_t* chinese;
    };
    // The rows show the rules by contrast. A count appears only from two sources on, so three
    // files give "(3 items)" and one gives none; a batch rename of several adds the count a second
    // time at the end. A new document is called "New text document" only for a .txt name in
    // whatever case, and "Create" for "notes.md" or "README". Without sources the name is empty,
    // which leaves the trailing space in "Delete ".
    const Row rows[] = {
        {"a rename", Described(OpType::Rename, {L"C:\\w\\a.txt"}, {}, L"b.txt"), L"Rename a.txt \u2192 b.txt",
         L"重命名 a.txt \u2192 b.txt"},
        {"a copy of three items",
         Described(OpType::Copy, {L"C:\\w\\report.docx", L"C:\\w\\b", L"C:\\w\\c"}, L"D:\\Backup"),
         L"Copy report.docx (3 items) \u2192 D:\\Backup", L"复制 report.docx 等 3 项 \u2192 D:\\Backup"},
        {"a copy into a share in long form", Described(OpType::Copy, {L"C:\\a.txt"}, L"\\\\?\\UNC\\srv\\share\\x"),
         L"Copy a.txt \u2192 \\\\srv\\share\\x", L"复制 a.txt \u2192 \\\\srv\\share\\x"},
        {"a move", Described(OpType::Move, {L"C:\\w\\a"}, L"C:\\v"), L"Move a \u2192 C:\\v", L"移动 a \u2192 C:\\v"},
        {"a batch rename of three", Described(OpType::BatchRename, {L"C:\\w\\a.jpg", L"C:\\w\\b.jpg", L"C:\\w\\c.jpg"}),
         L"Batch rename a.jpg (3 items) \u00b7 3 items", L"批量重命名 a.jpg 等 3 项 3 项"},
        {"a batch rename of one", Described(OpType::BatchRename, {L"C:\\w\\a.jpg"}), L"Batch rename a.jpg",
         L"批量重命名 a.jpg"},
        {"a new document of another type", Described(OpType::NewTextDocument, {L"C:\\w\\notes.md"}),
         L"Create notes.md", L"创建 notes.md"},
        {"a new document without extension", Described(OpType::NewTextDocument, {L"C:\\w\\README"}),
         L"Create README", L"创建 README"},
        {"a new text document", Described(OpType::NewTextDocument, {L"C:\\w\\Notes.TXT"}),
         L"New text document Notes.TXT", L"新建文本文档 Notes.TXT"},
        {"a new folder", Described(OpType::NewFolder, {L"C:\\w\\New folder"}), L"New folder New folder",
         L"新建文件夹 New folder"},
        {"emptying the Recycle Bin", Described(OpType::EmptyRecycleBin, {}), L"Empty Recycle Bin", L"清空回收站"},
        {"a delete without sources", Described(OpType::Delete, {}), L"Delete ", L"删除 "},
        {"a permanent delete of two", Described(OpType::PermanentDelete, {L"C:\\w\\a", L"C:\\w\\b"}),
         L"Permanently delete a (2 items)", L"永久删除 a 等 2 项"},
        {"an unknown type", Described(42, {L"C:\\w\\a"}), L"Operation a", L"操作 a"},
    };
    for (const Row& row : rows) EXPECT_EQ(DescribeRequest(row.request), row.english) << row.name;
    // The requests were built while English was set. Describing the same ones again shows that the
    // language is looked up when the text is made, not stored in the request.
    ui::SetUiLanguage(L"zh-CN");
    for (const Row& row : rows) EXPECT_EQ(DescribeRequest(row.request), row.chinese) << row.name;
}

TEST_F(OpRequestTextTest, TitlesOfPreparingAndRunning) {
    EXPECT_EQ(PreparingTitle(OpType::Copy), L"Copying \u2014 preparing\u2026");
    EXPECT_EQ(PreparingTitle(OpType::Move), L"Moving \u2014 preparing\u2026");
    // A type outside the known range falls back to a general word instead of failing.
    EXPECT_EQ(PreparingTitle(77), L"Working \u2014 preparing\u2026");
    EXPECT_EQ(RunningTitle(OpType::Copy, 12), L"Copying 12 items");
    // Only a count of 1 takes the singular; 0 reads as "0 items".
    EXPECT_EQ(RunningTitle(OpType::Move, 1), L"Moving 1 item");
    EXPECT_EQ(RunningTitle(OpType::Delete, 0), L"Deleting 0 items");
    ui::SetUiLanguage(L"zh-CN");
    EXPECT_EQ(PreparingTitle(OpType::Copy), L"正在准备复制\u2026");
    EXPECT_EQ(RunningTitle(OpType::Copy, 12), L"正在复制 12 个项目");
    // The progress name is the same word in every language.
    EXPECT_EQ(OperationProgressName(OpType::EmptyRecycleBin), L"Emptying Recycle Bin");
}

TEST_F(OpRequestTextTest, VerbsAndProgressNamesOfEveryType) {
    const wchar_t* const verbs[] = {L"Copy",    L"Move",       L"Delete",
                                    L"Permanently delete", L"Rename", L"New folder",
                                    L"New text document",  L"Restore", L"Empty Recycle Bin",
                                    L"Batch rename"};
    const wchar_t* const names[] = {L"Copying",         L"Moving",          L"Deleting",
                                    L"Permanently deleting", L"Renaming", L"Creating folder",
                                    L"Creating text document", L"Restoring", L"Emptying Recycle Bin",
                                    L"Batch renaming"};
    // The type number is the index into both arrays, so they must stay in the numeric order of
    // OpType. A new type needs an entry at the end of each and a higher bound here.
    for (uint32_t type = 0; type < 10; ++type) {
        EXPECT_EQ(OperationVerb(type), verbs[type]) << type;
        EXPECT_EQ(OperationProgressName(type), names[type]) << type;
    }
    // 10 is the first number past the table and 0xffffffff the largest possible one, so both ends
    // of the range check are covered.
    EXPECT_EQ(OperationVerb(10), L"Operation");
    EXPECT_EQ(OperationProgressName(0xffffffffu), L"Working");
    ui::SetUiLanguage(L"zh-CN");
    EXPECT_EQ(OperationVerb(OpType::Restore), L"还原");
    EXPECT_EQ(OperationVerb(10), L"操作");
}

TEST(OpRequestPathTest, LeafNamesAndJoins) {
    struct Leaf {
        const wchar_t* path;
        const wchar_t* leaf;
    };
    // Separators at the end are dropped before the last part is taken: "C:\a\b\" gives "b", the
    // root "C:\" gives "C:", and a lone "\" leaves nothing. Forward slashes separate as well.
    const Leaf leaves[] = {
        {L"C:\\a\\b\\", L"b"}, {L"C:\\", L"C:"}, {L"\\", L""}, {L"name", L"name"},
        {L"C:/a/b", L"b"},     {L"\\\\?\\C:\\x\\y.txt", L"y.txt"}, {L"", L""},
    };
    for (const Leaf& row : leaves) EXPECT_EQ(PathLeafName(row.path), row.leaf) << row.path;
    // An empty folder adds no separator, which would turn a relative name into a rooted path, and
    // a folder that already ends in one does not get a second.
    EXPECT_EQ(JoinPath(L"", L"x"), L"x");
    EXPECT_EQ(JoinPath(L"C:\\", L"x"), L"C:\\x");
    EXPECT_EQ(JoinPath(L"C:\\a", L"x"), L"C:\\a\\x");
}

TEST(OpRequestStatusTest, DisplayStatusCompletesFinishedPercentAndDropsLongPrefixes) {
    OpStatus status;
    status.phase = kPhaseFinished;
    // A percentage of -1 stands for "not known". It is shown as 100 once the phase is finished,
    // but stays -1 while the operation runs, as the end of this test checks.
    status.percent = -1.0f;
    // The prefix sits in the middle of the title, so it has to be removed wherever it occurs and
    // not just at the start.
    status.title = L"Copy a.txt \u2192 \\\\?\\D:\\out completed";
    // The long form of a share must turn back into two leading backslashes; cutting off only the
    // first four characters would leave "UNC\srv".
    status.message = L"\\\\?\\UNC\\srv\\share\\a.txt";
    status.sourceText = L"\\\\?\\C:\\a.txt";
    status.destinationText = L"\\\\?\\D:\\out";
    status.currentItem = L"\\\\?\\C:\\w\\b.txt";
    status.lockHolderText = L"\\\\?\\C:\\held.txt";
    status.bytesDone = 7;
    const OpStatus shown = MakeDisplayStatus(status);
    EXPECT_EQ(shown.percent, 100.0f);
    EXPECT_EQ(shown.title, L"Copy a.txt \u2192 D:\\out completed");
    EXPECT_EQ(shown.message, L"\\\\srv\\share\\a.txt");
    EXPECT_EQ(shown.sourceText, L"C:\\a.txt");
    EXPECT_EQ(shown.destinationText, L"D:\\out");
    EXPECT_EQ(shown.currentItem, L"C:\\w\\b.txt");
    EXPECT_EQ(shown.lockHolderText, L"\\\\?\\C:\\held.txt") << "the lock-holder text is copied unchanged";
    EXPECT_EQ(shown.bytesDone, 7u);

    status.phase = kPhaseRunning;
    status.percent = 40.0f;
    EXPECT_EQ(MakeDisplayStatus(status).percent, 40.0f);
    status.percent = -1.0f;
    EXPECT_EQ(MakeDisplayStatus(status).percent, -1.0f);
}

TEST(OpRequestDefaultsTest, ADefaultRequestAndStatus) {
    const OpRequest request;
    EXPECT_EQ(request.type, OpType::Copy);
    EXPECT_EQ(request.policy, static_cast<uint32_t>(kPolicyAsk));
    EXPECT_EQ(request.groupId, 0u);
    // Joined with "or", so a single flag that defaults to true fails the check.
    EXPECT_FALSE(request.undo || request.only_if_empty || request.retry || request.duplicate_cleanup);
    const OpStatus status;
    EXPECT_FALSE(status.active);
    EXPECT_TRUE(status.cancellable);
    // A fresh status already has the finished phase, so the phase alone does not show that an
    // operation has run.
    EXPECT_EQ(status.phase, static_cast<uint32_t>(kPhaseFinished));
    EXPECT_EQ(status.percent, -1.0f);
    EXPECT_EQ(status.progressUnit, static_cast<uint32_t>(kUnitNone));
}

}  // namespace
}  // namespace quorl::ops
