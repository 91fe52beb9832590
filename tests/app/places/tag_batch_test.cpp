// Tag batch texts and messages: what the builder writes, every rule by which the receiver refuses
// a message, the store's memory of batch ids, the grouping of adjacent batches and the tag switches
// of the command line.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/places/tag_batch.h"
#include "app/places/tag_command_line.h"

namespace quorl::app {
namespace {

// 38 units with its braces, which is why the length sums in these tests count 39 for the id line
// with its LF.
constexpr wchar_t kId[] = L"{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";

// The message for a text followed by its NUL; `bytes` overrides cbData when not 0.
struct Message {
    // copy.lpData points into this string, so a Message has to stay where it was built and outlive
    // the parse.
    std::wstring data;
    COPYDATASTRUCT copy{};
    explicit Message(const std::wstring& text, DWORD bytes = 0, ULONG_PTR id = kTagBatchCopyData) {
        data = text;
        data.push_back(L'\0');
        copy.dwData = id;
        // The size is in bytes and includes the NUL: a text of 3 units gives (3 + 1) * 2 = 8.
        // Tests of wrong sizes pass their own number instead.
        copy.cbData = bytes != 0 ? bytes : static_cast<DWORD>(data.size() * 2);
        copy.lpData = data.data();
    }
};

TEST(TagBatchParse, AVersionTwoTextGivesItsOperationIdTagAndPath) {
    const std::wstring header = L"QUORL-TAG-2\n";
    struct Case {
        const char* name;
        std::wstring text;
        int32_t remove;
        std::wstring id;
    } cases[] = {
        {"add", header + L"add\n" + kId + L"\nfinder-red\nC:\\a.txt", 0, kId},
        {"remove", header + L"remove\n" + kId + L"\nfinder-red\nC:\\a.txt", 1, kId},
        {"first version", L"finder-red\nC:\\a.txt", 0, L""},
    };
    for (const Case& row : cases) {
        Message message(row.text);
        TagBatch batch;
        ASSERT_TRUE(ParseTagBatch(&message.copy, batch)) << row.name;
        EXPECT_EQ(batch.tag, L"finder-red") << row.name;
        EXPECT_EQ(batch.path, L"C:\\a.txt") << row.name;
        EXPECT_EQ(batch.remove, row.remove) << row.name;
        EXPECT_EQ(batch.batch_id, row.id) << row.name;
    }
}

TEST(TagBatchParse, EveryMalformedMessageIsRefusedAndLeavesTheBatchAlone) {
    const std::wstring header = L"QUORL-TAG-2\n";
    // This text is valid, so the rows that use it can be refused only for their size or
    // identifier.
    const std::wstring good = header + L"add\n" + kId + L"\nfinder-red\nC:\\a.txt";
    struct Case {
        const char* name;
        std::wstring text;
        DWORD bytes;
        ULONG_PTR id;
    } cases[] = {
        {"Add", header + L"Add\n" + kId + L"\nfinder-red\nC:\\a.txt", 0, kTagBatchCopyData},
        {"delete", header + L"delete\n" + kId + L"\nfinder-red\nC:\\a.txt", 0, kTagBatchCopyData},
        {"no LF after the id", header + L"add\n" + kId, 0, kTagBatchCopyData},
        {"no LF after the operation", header + L"add", 0, kTagBatchCopyData},
        {"empty id", header + L"add\n\nfinder-red\nC:\\a.txt", 0, kTagBatchCopyData},
        {"tag alone", L"finder-red", 0, kTagBatchCopyData},
        {"CR in the path", L"finder-red\nC:\\a\r.txt", 0, kTagBatchCopyData},
        {"empty tag line", header + L"add\n" + kId + L"\n\nC:\\a.txt", 0, kTagBatchCopyData},
        {"empty path", L"finder-red\n", 0, kTagBatchCopyData},
        {"LF in the path", L"finder-red\nC:\\a\nb.txt", 0, kTagBatchCopyData},
        {"last unit not NUL", good, static_cast<DWORD>(good.size() * 2), kTagBatchCopyData},
        {"odd size", good, static_cast<DWORD>(good.size() * 2 + 1), kTagBatchCopyData},
        {"size 2", L"", 2, kTagBatchCopyData},
        {"other identifier", good, 0, 0x51554F52},
    };
    for (const Case& row : cases) {
        Message message(row.text, row.bytes, row.id);
        // Filled beforehand so that a parser which stored the tag before finding a bad path would
        // be caught.
        TagBatch batch{L"kept", L"kept", 1, L"kept"};
        EXPECT_FALSE(ParseTagBatch(&message.copy, batch)) << row.name;
        EXPECT_EQ(batch.tag, L"kept") << row.name;
        EXPECT_EQ(batch.batch_id, L"kept") << row.name;
    }
    TagBatch batch;
    EXPECT_FALSE(ParseTagBatch(nullptr, batch));
    Message no_data(good);
    // cbData still gives the full size, so the null pointer has to be checked on its own.
    no_data.copy.lpData = nullptr;
    EXPECT_FALSE(ParseTagBatch(&no_data.copy, batch));
    // The NUL is added as a single character because a string built from a literal would end at
    // it. The closing NUL does not excuse one inside the path.
    Message inner_nul(std::wstring(L"finder-red\nC:\\a") + L'\0' + L"b");
    EXPECT_FALSE(ParseTagBatch(&inner_nul.copy, batch));
}

TEST(TagBatchParse, SixtyFiveThousandFiveHundredThirtySixBytesPassAndTwoMoreDoNot) {
    const std::wstring prefix = L"finder-red\nC:\\";
    // 32767 units and the NUL make 32768, or 65536 bytes. One more x below gives 65538.
    const std::wstring longest = prefix + std::wstring(32767 - prefix.size(), L'x');
    Message fits(longest);
    ASSERT_EQ(fits.copy.cbData, 65536u);
    TagBatch batch;
    EXPECT_TRUE(ParseTagBatch(&fits.copy, batch));
    // The 11 units taken off are the tag finder-red and its LF.
    EXPECT_EQ(batch.path.size(), 32767 - 11u);
    Message too_long(longest + L'x');
    ASSERT_EQ(too_long.copy.cbData, 65538u);
    EXPECT_FALSE(ParseTagBatch(&too_long.copy, batch));
}

TEST(TagBatchBuild, TheTextRoundTripsAndABadFieldOrALongTextBuildsNothing) {
    const TagBatch batch{L"finder-red", L"C:\\a.txt", 1, kId};
    const std::wstring text = BuildTagBatch(batch);
    EXPECT_EQ(text, std::wstring(L"QUORL-TAG-2\nremove\n") + kId + L"\nfinder-red\nC:\\a.txt");
    Message message(text);
    TagBatch parsed;
    ASSERT_TRUE(ParseTagBatch(&message.copy, parsed));
    EXPECT_EQ(parsed.tag, batch.tag);
    EXPECT_EQ(parsed.path, batch.path);
    EXPECT_EQ(parsed.remove, 1);
    EXPECT_EQ(parsed.batch_id, batch.batch_id);
    // A value other than 0 or 1 does not become a removal: 7 is written as add.
    EXPECT_TRUE(BuildTagBatch({L"finder-red", L"C:\\a.txt", 7, kId}).starts_with(L"QUORL-TAG-2\nadd\n"));

    // In turn: empty tag, empty path, empty id, CR in the tag, LF in the path. A line break within
    // a field would shift the lines after it. The builder insists on an id, though the parser
    // accepts the older text without one.
    for (const TagBatch& bad : {TagBatch{L"", L"C:\\a", 0, kId}, TagBatch{L"t", L"", 0, kId}, TagBatch{L"t", L"C:\\a", 0, L""},
                                TagBatch{L"t\r", L"C:\\a", 0, kId}, TagBatch{L"t", L"C:\\a\nb", 0, kId}}) {
        EXPECT_TRUE(BuildTagBatch(bad).empty()) << std::string(bad.tag.begin(), bad.tag.end());
    }
    // 12 + 4 + 39 + 2 units of header, operation, id and tag lines; the path fills up the rest.
    const size_t fixed = std::wstring(L"QUORL-TAG-2\nadd\n").size() + 39 + 2;
    // fixed is 16 + 39 + 2 = 57, so the path gets 32710 units, 3 of them the drive prefix. The
    // total of 32767 is also the longest text the parser takes, as the NUL then brings it to 65536
    // bytes.
    const TagBatch at_limit{L"t", L"C:\\" + std::wstring(32767 - fixed - 3, L'x'), 0, kId};
    EXPECT_EQ(BuildTagBatch(at_limit).size(), 32767u);
    TagBatch over = at_limit;
    over.path += L'x';
    EXPECT_TRUE(BuildTagBatch(over).empty());
}

TEST(TagBatchStore, ARepeatedIdIsDroppedUntilEightThousandOneHundredNinetyTwoOthersCame) {
    TagBatchStore store;
    EXPECT_TRUE(store.Add({L"t", L"C:\\a", 0, L"first"}));
    EXPECT_FALSE(store.Add({L"t", L"C:\\a", 0, L"first"}));
    // A batch refused for an empty tag or path does not use up a place in the id memory; the count
    // of 8192 below would not come out otherwise.
    EXPECT_FALSE(store.Add({L"", L"C:\\a", 0, L"other"}));
    EXPECT_FALSE(store.Add({L"t", L"", 0, L"other2"}));
    // Batches without an id are never repeats; an id differing in case is another id.
    EXPECT_TRUE(store.Add({L"t", L"C:\\a", 0, L""}));
    EXPECT_TRUE(store.Add({L"t", L"C:\\a", 0, L""}));
    EXPECT_TRUE(store.Add({L"t", L"C:\\a", 0, L"FIRST"}));
    // With first and FIRST these 8190 make 8192 remembered ids; the two batches without an id add
    // none.
    for (int i = 0; i < 8190; ++i) ASSERT_TRUE(store.Add({L"t", L"C:\\b", 0, L"id" + std::to_wstring(i)}));
    // "first" and 8191 others are remembered: still a repeat.
    EXPECT_EQ(store.id_order.size(), 8192u);
    // Being refused does not renew an id's place: first stays the oldest and is the one that last
    // pushes out.
    EXPECT_FALSE(store.Add({L"t", L"C:\\a", 0, L"first"}));
    ASSERT_TRUE(store.Add({L"t", L"C:\\b", 0, L"last"}));
    EXPECT_EQ(store.id_order.size(), 8192u);
    // The order list and the lookup set must shrink together, or an id dropped from one would
    // still be refused by the other.
    EXPECT_EQ(store.recent_ids.size(), 8192u);
    EXPECT_TRUE(store.Add({L"t", L"C:\\a", 0, L"first"}));
    // Accepted batches stay pending even after their ids are forgotten: first, two without id,
    // FIRST, 8190 numbered, last and first again make 8196.
    EXPECT_EQ(store.pending.size(), 8196u);
}

TEST(TagBatchMerge, OnlyAdjacentBatchesOfOneTagAndDirectionShareAGroup) {
    const std::vector<TagBatch> batches = {
        {L"A", L"C:\\1", 0, L""}, {L"A", L"C:\\2", 0, L""}, {L"A", L"C:\\2", 0, L""}, {L"B", L"C:\\3", 0, L""},
        {L"A", L"C:\\4", 0, L""}, {L"A", L"C:\\5", 1, L""}, {L"a", L"C:\\6", 1, L""},
    };
    // Joining only neighbours keeps the order of the operations. C:\4 does not join the first
    // group because B lies between, C:\5 starts a group by its direction, and C:\6 by the letter
    // case of its tag. A path given twice is kept twice.
    const std::vector<TagBatchGroup> groups = MergeTagBatches(batches);
    ASSERT_EQ(groups.size(), 5u);
    EXPECT_EQ(groups[0].paths, (std::vector<std::wstring>{L"C:\\1", L"C:\\2", L"C:\\2"}));
    EXPECT_EQ(groups[1].tag, L"B");
    EXPECT_EQ(groups[2].paths, (std::vector<std::wstring>{L"C:\\4"}));
    EXPECT_EQ(groups[3].remove, 1);
    EXPECT_EQ(groups[4].tag, L"a");
}

TEST(TagCommandLine, TheFirstSwitchWithTwoArgumentsNamesTheBatch) {
    struct Case {
        const char* name;
        std::vector<std::wstring> arguments;
        bool found;
        std::wstring tag;
        std::wstring path;
        int32_t remove;
    } cases[] = {
        {"add", {L"quorl", L"--tag", L"finder-red", L"C:\\x.txt"}, true, L"finder-red", L"C:\\x.txt", 0},
        {"tag-add", {L"quorl", L"--tag-add", L"w", L"C:\\x"}, true, L"w", L"C:\\x", 0},
        {"remove by position", {L"quorl", L"--tag-remove", L"0", L"C:\\x"}, true, L"0", L"C:\\x", 1},
        {"first switch only", {L"quorl", L"--tag", L"a", L"C:\\1", L"--tag-remove", L"b", L"C:\\2"}, true, L"a", L"C:\\1", 0},
        {"one argument", {L"quorl", L"--tag", L"finder-red"}, false, L"", L"", 0},
        {"switch at the end", {L"quorl", L"C:\\x", L"--tag"}, false, L"", L"", 0},
        {"empty tag", {L"quorl", L"--tag", L"", L"C:\\x"}, false, L"", L"", 0},
        {"LF in the path", {L"quorl", L"--tag", L"a", L"C:\\x\ny"}, false, L"", L"", 0},
        {"letter case", {L"quorl", L"--TAG", L"a", L"C:\\x"}, false, L"", L"", 0},
    };
    for (const Case& row : cases) {
        const std::optional<TagBatch> batch = HandleTagCommandLine(row.arguments);
        ASSERT_EQ(batch.has_value(), row.found) << row.name;
        // The check above has tied has_value to the row's found, so only rows that expect no batch
        // leave here, before the optional is read.
        if (!batch) continue;
        EXPECT_EQ(batch->tag, row.tag) << row.name;
        EXPECT_EQ(batch->path, row.path) << row.name;
        EXPECT_EQ(batch->remove, row.remove) << row.name;
        // A GUID in braces: 36 characters and the two braces.
        EXPECT_EQ(batch->batch_id.size(), 38u) << row.name;
        EXPECT_EQ(batch->batch_id.front(), L'{') << row.name;
    }
    // The same command given twice must get two ids, or the store would drop the second as a
    // repeat of the first.
    EXPECT_NE(HandleTagCommandLine({L"q", L"--tag", L"a", L"C:\\x"})->batch_id,
              HandleTagCommandLine({L"q", L"--tag", L"a", L"C:\\x"})->batch_id);
}

}  // namespace
}  // namespace quorl::app
