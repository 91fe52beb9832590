/*
 * Checks the JSON journal of operations at two levels: as text that is built from entries and
 * parsed back, and as a file that an OpsManager loads, resumes or discards. The text tests pass
 * strings put together by Journal() and Entry() to the parser and compare which sequence numbers
 * survive. The file tests write operations.json into a temporary folder, hand its path to a
 * manager that has not been started, and then look at the loaded entries, the queue or the results
 * of running it.
 */
#include "ops/operation_journal.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "common/text_file.h"
#include "common/unique_handle.h"
#include "ops/ops_manager.h"
#include "tests/support/temp_dir.h"

namespace quorl::ops {
namespace {

// Adds only the frame, so several entries must come with the commas between them already in place.
std::wstring Journal(const std::wstring& entries) {
    return L"{\n  \"schema\":1,\n  \"entries\":[\n" + entries + L"\n  ]\n}\n";
}

// The number and the sources are inserted as raw JSON, quotes included, so that a test can write a
// bare 7 or a broken "7a". Text in rest follows the last member and therefore has to begin with a
// comma.
std::wstring Entry(const std::wstring& seq, uint32_t type, const std::wstring& sources, const std::wstring& rest = {}) {
    return L"    {\"seq\":" + seq + L",\"active\":false,\"type\":" + std::to_wstring(type) +
           L",\"policy\":0,\"undo\":false,\"duplicate_cleanup\":false,\"sources\":" + sources +
           L",\"dest\":\"\",\"name\":\"\",\"names\":[]" + rest + L"}";
}

TEST(OperationJournalTextTest, AnEmptyListAndTheLeftOutRequests) {
    EXPECT_EQ(BuildJournalText({}), L"{\n  \"schema\":1,\n  \"entries\":[]\n}\n");
    OpRequest folder;
    folder.type = OpType::NewFolder;
    OpRequest bin;
    bin.type = OpType::EmptyRecycleBin;
    // Neither request has a source, yet only the folder is dropped: without a path there is
    // nothing to create, while emptying the bin needs none. The folder's entry is marked active,
    // and that does not save it.
    const std::wstring text = BuildJournalText({JournalEntry{4, folder, true}, JournalEntry{5, bin, false}});
    EXPECT_EQ(text,
              L"{\n  \"schema\":1,\n  \"entries\":[\n    {\"seq\":\"5\",\"active\":false,\"type\":8,\"policy\":0,"
              L"\"undo\":false,\"duplicate_cleanup\":false,\"sources\":[],\"dest\":\"\",\"name\":\"\",\"names\":[]}\n"
              L"  ]\n}\n")
        << "a new folder without its path is left out; emptying the bin is kept";
    const std::vector<JournalEntry> back = ParseJournalText(text);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].seq, 5u);
    EXPECT_EQ(back[0].request.type, OpType::EmptyRecycleBin);
    EXPECT_TRUE(back[0].request.sources.empty());
}

TEST(OperationJournalTextTest, WhatReadsBack) {
    OpRequest move;
    move.type = OpType::Move;
    // The accent, the quotes and the backslashes all have to survive escaping and reading back.
    move.sources = {L"C:\\a\\\u00e9 \"q\".txt", L"\\\\?\\UNC\\srv\\s\\b"};
    move.dest = L"D:\\to";
    move.name = L"n.txt";
    move.names = {L"x", L"y"};
    move.policy = kPolicyReplace;
    move.undo = true;
    move.only_if_empty = true;
    move.duplicate_cleanup = true;
    // The group, its label and the retry flag get values other than their defaults, since
    // otherwise it would not show if the journal had kept them.
    move.groupId = 9;
    move.groupLabel = L"not journaled";
    move.retry = true;
    // This is the largest 64-bit number. Read as a floating-point JSON number it would round up by
    // one, so this round trip needs the sequence number written as a string.
    const std::vector<JournalEntry> back = ParseJournalText(BuildJournalText({JournalEntry{18446744073709551615ull, move, true}}));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].seq, 18446744073709551615ull);
    EXPECT_TRUE(back[0].active);
    const OpRequest& read = back[0].request;
    EXPECT_EQ(read.type, move.type);
    EXPECT_EQ(read.sources, move.sources);
    EXPECT_EQ(read.dest, move.dest);
    EXPECT_EQ(read.name, move.name);
    EXPECT_EQ(read.names, move.names);
    EXPECT_EQ(read.policy, move.policy);
    EXPECT_TRUE(read.undo && read.only_if_empty && read.duplicate_cleanup);
    EXPECT_EQ(read.groupId, 0u) << "the group is not journaled";
    EXPECT_TRUE(read.groupLabel.empty());
    EXPECT_FALSE(read.retry);
}

TEST(OperationJournalTextTest, DamagedFilesAndEntries) {
    struct Row {
        const char* name;
        std::wstring text;
        // The sequence numbers expected to be left, in file order.
        std::vector<uint64_t> seqs;
    };
    const std::wstring good = Entry(L"\"7\"", 0, L"[\"C:\\\\a\"]");
    // Damage counts at two levels. A bad value costs only its own entry: with type 10 in entry 8,
    // entry 7 is still read. A broken structure costs everything: a number among the entries, a
    // missing brace or another schema gives an empty list even when a good entry stands beside it.
    // The row with the bare 7 expects a single 7, because the unquoted one is dropped and the
    // quoted one kept.
    const Row rows[] = {
        {"a good entry", Journal(good), {7}},
        {"a bare-number seq", Journal(Entry(L"7", 0, L"[\"C:\\\\a\"]") + L",\n" + good), {7}},
        {"a seq of 0", Journal(Entry(L"\"0\"", 0, L"[\"C:\\\\a\"]")), {}},
        {"a seq that is no number", Journal(Entry(L"\"7a\"", 0, L"[\"C:\\\\a\"]")), {}},
        {"schema 2", L"{\"schema\":2,\"entries\":[" + good + L"]}", {}},
        {"no schema", L"{\"entries\":[" + good + L"]}", {}},
        {"no JSON", L"operations", {}},
        {"entries that hold a number", Journal(good + L",\n    5"), {}},
        {"entries that hold a string", Journal(L"    \"x\",\n" + good), {}},
        {"an object that does not close", L"{\"schema\":1,\"entries\":[" + good.substr(0, good.size() - 1), {}},
        {"a type out of range", Journal(Entry(L"\"8\"", 10, L"[\"C:\\\\a\"]") + L",\n" + good), {7}},
        {"a policy out of range",
         Journal(L"    {\"seq\":\"8\",\"type\":0,\"policy\":3,\"sources\":[\"C:\\\\a\"]},\n" + good), {7}},
        {"no sources", Journal(Entry(L"\"8\"", 2, L"[]") + L",\n" + good), {7}},
        {"braces inside strings", Journal(Entry(L"\"9\"", 0, L"[\"C:\\\\{a}\\\"}\"]")), {9}},
        {"entries that are no array", L"{\"schema\":1,\"entries\":{}}", {}},
    };
    for (const Row& row : rows) {
        std::vector<uint64_t> seqs;
        for (const JournalEntry& entry : ParseJournalText(row.text)) seqs.push_back(entry.seq);
        EXPECT_EQ(seqs, row.seqs) << row.name;
    }
    // Picks the "braces inside strings" row by its position, so a row inserted before it means
    // changing this index.
    const std::vector<JournalEntry> braces = ParseJournalText(rows[13].text);
    ASSERT_EQ(braces.size(), 1u);
    // The braces and the escaped quote belong to the path, so they must not be taken for the end
    // of the entry.
    EXPECT_EQ(braces[0].request.sources, std::vector<std::wstring>{L"C:\\{a}\"}"});
    // Entry() normally leaves this member out. Written as false it has to read as false, so its
    // mere presence must not count. The index relies on the one entry being accepted.
    EXPECT_FALSE(ParseJournalText(Journal(Entry(L"\"7\"", 2, L"[\"C:\\\\a\"]", L",\"only_if_empty\":false")))[0]
                     .request.only_if_empty);
}

class JournalResumeTest : public ::testing::Test {
protected:
    // A failed assertion in here returns from Write only; the test that called it goes on.
    void Write(const std::wstring& text) { ASSERT_TRUE(WriteFileAtomically(path_, text)); }

    test::TempDir folder_;
    // Built from folder_, which therefore has to be declared first.
    const std::wstring path_ = folder_.Child(L"operations.json");
};

TEST_F(JournalResumeTest, ResumeRenumbersAndLeavesOutPermanentDeletesBinsAndCleanups) {
    std::wstring entries;
    // Five entries, of which two may run again: 8, a copy, and 11, a rename. The permanent delete
    // 7, the emptying of the bin 9 and the duplicate cleanup 10 are reported but not queued.
    entries += L"    {\"seq\":\"7\",\"active\":true,\"type\":3,\"policy\":0,\"sources\":[\"C:\\\\gone\"],\"dest\":\"D:\\\\pd\"},\n";
    entries += L"    {\"seq\":\"8\",\"active\":false,\"type\":0,\"policy\":1,\"sources\":[\"C:\\\\a\"],\"dest\":\"D:\\\\c\"},\n";
    entries += L"    {\"seq\":\"9\",\"active\":false,\"type\":8,\"policy\":0,\"sources\":[]},\n";
    entries += L"    {\"seq\":\"10\",\"active\":false,\"type\":2,\"policy\":0,\"duplicate_cleanup\":true,\"sources\":[\"C:\\\\d\"]},\n";
    entries += L"    {\"seq\":\"11\",\"active\":false,\"type\":4,\"policy\":0,\"sources\":[\"C:\\\\r\"],\"name\":\"s\"}";
    Write(Journal(entries));
    OpsManager manager;
    manager.SetJournalPath(path_);
    // The second value tells that a permanent delete was under way when the journal was written,
    // here entry 7.
    const auto [loaded, activePermanentDelete] = manager.LoadedJournalEntries();
    ASSERT_EQ(loaded.size(), 5u);
    EXPECT_TRUE(activePermanentDelete);
    EXPECT_EQ(loaded[0].seq, 7u);
    EXPECT_TRUE(loaded[0].active);

    EXPECT_FALSE(manager.ResumeJournalEntries()) << "some entries are only reported";
    const std::vector<QueueEntry> queued = manager.QueuedRequests();
    ASSERT_EQ(queued.size(), 2u);
    // Numbering starts afresh in journal order: entry 8 becomes 1 and entry 11 becomes 2.
    EXPECT_EQ(queued[0].sequence, 1u) << "the journaled numbers are not reused";
    EXPECT_EQ(queued[0].request.type, OpType::Copy);
    EXPECT_EQ(queued[0].request.policy, static_cast<uint32_t>(kPolicyReplace));
    EXPECT_EQ(queued[1].sequence, 2u);
    EXPECT_EQ(queued[1].request.type, OpType::Rename);
    EXPECT_EQ(queued[1].request.name, L"s");
    // Resuming empties the loaded list, including the entries it did not queue.
    EXPECT_TRUE(manager.LoadedJournalEntries().first.empty());
    EXPECT_FALSE(manager.BeginShutdownIfIdle()) << "folders wait to be tidied and requests to run";
}

TEST_F(JournalResumeTest, AResumedMoveLeavesOutItsSourcesAlreadyGone) {
    test::TempDir tree;
    const std::wstring kept = tree.Child(L"kept.txt");
    ASSERT_TRUE(test::WriteBytes(kept, "k"));
    std::wstring escapedKept;
    // Doubles each backslash, since the path is pasted into JSON text by hand.
    for (const wchar_t ch : kept) {
        if (ch == L'\\') escapedKept += L'\\';
        escapedKept += ch;
    }
    // "kept.txt" has 8 characters and no backslash, so cutting 8 from the escaped path leaves the
    // folder. The result names a file there that was never created, and it already carries its
    // quotes, unlike escapedKept.
    const std::wstring gone = L"\"" + escapedKept.substr(0, escapedKept.size() - 8) + L"gone.txt\"";
    Write(Journal(L"    {\"seq\":\"3\",\"active\":true,\"type\":1,\"policy\":0,\"sources\":[" + gone + L",\"" + escapedKept +
                  L"\"],\"dest\":\"\"},\n    {\"seq\":\"4\",\"active\":false,\"type\":2,\"policy\":0,\"sources\":[" + gone +
                  L"]}"));
    OpsManager manager;
    manager.SetJournalPath(path_);
    // True this time, as neither entry is of a kind that is held back. Missing sources are no
    // reason for that; they show only in the results.
    ASSERT_TRUE(manager.ResumeJournalEntries());
    // An auto-reset event: each wait uses up one signal, and a signal set before the wait begins
    // is kept for it.
    const common::UniqueKernelHandle notified(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    manager.Start([&notified] { SetEvent(notified.Get()); });
    std::vector<OperationResult> results;
    for (;;) {
        // Results are taken before waiting, so those that finished early are not missed. One
        // signal may stand for several results, hence the loop until both are there.
        for (OperationResult& result : manager.TakeOperationResults()) results.push_back(std::move(result));
        // The delete that has nothing left to do still reports a result, so two are expected.
        if (results.size() >= 2) break;
        ASSERT_EQ(WaitForSingleObject(notified.Get(), 20000), static_cast<DWORD>(WAIT_OBJECT_0));
    }
    manager.Stop();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].type, OpType::Move);
    EXPECT_EQ(results[0].sources, std::vector<std::wstring>{kept}) << "the moved item is left out";
    EXPECT_EQ(results[1].type, OpType::Delete);
    EXPECT_TRUE(results[1].sources.empty()) << "a delete of what is gone does not run";
}

TEST_F(JournalResumeTest, DiscardForgetsTheEntriesAndDeletesTheFile) {
    Write(Journal(Entry(L"\"7\"", 0, L"[\"C:\\\\a\"]")));
    OpsManager manager;
    manager.SetJournalPath(path_);
    // Shows that the entry was really loaded; otherwise the empty list after the discard would
    // prove nothing.
    ASSERT_EQ(manager.LoadedJournalEntries().first.size(), 1u);
    manager.DiscardJournalEntries();
    EXPECT_TRUE(manager.LoadedJournalEntries().first.empty());
    EXPECT_FALSE(test::FileExists(path_));
    EXPECT_TRUE(manager.QueuedRequests().empty());
}

TEST_F(JournalResumeTest, APathSetWhileRunningIsIgnored) {
    Write(Journal(Entry(L"\"7\"", 0, L"[\"C:\\\\a\"]")));
    OpsManager manager;
    manager.Start();
    // The journal holds a good entry, so the empty list below comes from the path being set too
    // late and not from the file.
    manager.SetJournalPath(path_);
    EXPECT_TRUE(manager.LoadedJournalEntries().first.empty());
    manager.Stop();
    EXPECT_TRUE(test::FileExists(path_)) << "a manager without a journal never touches the file";
}

}  // namespace
}  // namespace quorl::ops
