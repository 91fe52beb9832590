/*
 * Checks the file that keeps the pinyin lists beside the base file: its bytes, when it is loaded
 * in place of a build, and when it is refused. The header ties the lists to one state of the base,
 * and the checksum and the list rules guard the rest. Several tests store lists that no build
 * could make from the names, so the published result shows whether it was loaded or computed.
 * After a refusal the builder must compute the lists again and replace the file.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/index/engine/pinyin_test_base.h"
#include "tests/support/text.h"

namespace quorl::index::test {
namespace {

// Ids follow the order here and start at 1, so six names make seven nodes with node 0. Names 2 and
// 5 have no reading, which leaves 1, 3, 4 and 6 as candidates. The space in name 6 keeps it out of
// "zs" and "gs", though it has the same two characters as name 1.
const std::vector<std::wstring> kNames = {
    L"\x5F20\x4E09.txt",  // 1: zhang san
    L"readme",            // 2
    L"\x884C",            // 3: xing, hang, heng
    L"A\x5F20",           // 4
    L"2024",              // 5
    L"\x5F20 \x4E09",     // 6: a space between
};

// Returns a reference into the lists it is given, not a copy, so its address can be compared with
// what a lookup returns.
const std::vector<int32_t>& Bucket(const PinyinBucketLists& buckets, const char* pair) {
    return buckets[PinyinBucketIndex(pair[0], pair[1])];
}

class PinyinSideIndex : public PinyinBaseFixture {
protected:
    void SetUp() override {
        PinyinBaseFixture::SetUp();
        // The tables are made but not installed, so a test can still put a side file in place or
        // alter the base before the builder looks.
        MakeTables(tables_, kNames);
    }

    // Builds once from the tables and keeps the side file that the build wrote.
    void BuildOnce() {
        Install(tables_);
        ASSERT_TRUE(WaitForPublication());
        // The builder writes the side file before it publishes, so the file is complete once the
        // publication has been seen.
        ASSERT_TRUE(quorl::test::ReadBytes(SidePath(), good_bytes_));
    }

    // The whole side file of a normal build: damaged files are made from it, and a rewritten file
    // must equal it.
    std::string good_bytes_;
};

TEST_F(PinyinSideIndex, PublishesTheListsOfTheBaseAndWritesThemBeside) {
    EXPECT_EQ(engine_.PinyinCandidateList(L"zs"), nullptr) << "nothing is published yet";
    const uint64_t generation = engine_.change_generation;
    const uint64_t totals = engine_.totals_change_count.load();
    BuildOnce();

    const PinyinLists lists = Published();
    EXPECT_EQ(lists, ExpectedPinyinLists(tables_));
    EXPECT_EQ(lists.candidates, (std::vector<int32_t>{1, 3, 4, 6}));
    // "re" and "ad" stay empty although "readme" contains them, because a name without a reading
    // is in no bucket. Name 3 is in "ha" through hang and in "xi" and "in" through xing.
    const struct {
        const char* pair;
        std::vector<int32_t> ids;
    } buckets[] = {
        {"zh", {1, 4, 6}}, {"zs", {1}}, {"gs", {1}}, {"sa", {1, 6}}, {"ha", {1, 3, 4, 6}}, {"xi", {3}},
        {"in", {3}},       {"az", {4}}, {"re", {}},  {"ad", {}},     {"zx", {}},
    };
    for (const auto& b : buckets) EXPECT_EQ(Bucket(lists.buckets, b.pair), b.ids) << b.pair;

    std::shared_lock shared(engine_.index_lock);
    EXPECT_EQ(engine_.pinyin_base, &engine_.base);
    EXPECT_EQ(engine_.pinyin_state, 1u);
    EXPECT_EQ(engine_.change_generation, generation + 1);
    EXPECT_EQ(engine_.totals_change_count.load(), totals + 1);
    // The expected answers fit the shortest list among the pairs of the text, the first one on a
    // tie. For "zhangs", "gs" holds one id while "zh" holds three. For "xing", "xi" and "in" hold
    // one each, so "xi" is taken. A text without two adjacent letters falls back to all
    // candidates.
    const struct {
        const wchar_t* text;
        const char* list;  // a pair, or nullptr for the candidate list
    } lookups[] = {
        {L"zs", "zs"}, {L"zhangs", "gs"}, {L"xing", "xi"}, {L"z", nullptr}, {L"z1s", nullptr}, {L"", nullptr},
    };
    for (const auto& l : lookups) {
        const auto* expected = l.list ? &Bucket(engine_.pinyin_buckets, l.list) : &engine_.pinyin_candidates;
        // Compares addresses: the lookup points into the engine's own lists, so the shared lock
        // must be held as long as the result is used.
        EXPECT_EQ(engine_.PinyinCandidateList(l.text), expected) << quorl::test::Narrow(l.text);
    }

    const std::wstring side = SidePath();
    EXPECT_TRUE(side.ends_with(L"index.bin.pinyin-v2")) << quorl::test::Narrow(side);
    // The header takes 80 bytes, the count of the candidates 4 more, and the first id starts at
    // byte 84.
    ASSERT_GE(good_bytes_.size(), 88u);
    EXPECT_EQ(good_bytes_.substr(0, 8), "QUORLPY1");
    PinyinSideHeader header;
    std::memcpy(&header, good_bytes_.data(), sizeof header);
    const PinyinSideHeader expected_header = ExpectedHeader(tables_);
    // Compares every byte of the header, so a field that is not named below still has to match.
    EXPECT_EQ(std::memcmp(&header, &expected_header, sizeof header), 0);
    EXPECT_EQ(header.major, 1u);
    EXPECT_EQ(header.minor, 2u);
    EXPECT_EQ(header.node_count, 7u);
    EXPECT_EQ(header.file_size, 22u);
    EXPECT_EQ(header.layout, 2u);
    // Encoding the same lists apart from the engine's writer pins the order and width of
    // everything in the file.
    EXPECT_EQ(good_bytes_, EncodePinyinSideFile(header, lists.candidates, lists.buckets));
    PinyinLists loaded;
    EXPECT_TRUE(LoadPinyinSideFile(side, expected_header, loaded.candidates, loaded.buckets));
    EXPECT_EQ(loaded, lists);
}

TEST_F(PinyinSideIndex, TheSideFileCarriesTheBaseFilesBuildStamp) {
    // The first bytes of a mapped snapshot: the build stamp lies at byte 16 of its header.
    std::vector<uint64_t> mapped(8, 0);
    // Each element has 8 bytes, so element 2 starts at byte 16.
    mapped[2] = 0x0123456789ABCDEFull;
    // The base only points into this vector, so the vector must stay alive and keep its size while
    // the builder may read the header.
    engine_.base.header = reinterpret_cast<const SnapshotHeader*>(mapped.data());
    engine_.base.mapped_size = mapped.size() * sizeof(uint64_t);
    BuildOnce();
    PinyinSideHeader header;
    std::memcpy(&header, good_bytes_.data(), sizeof header);
    EXPECT_EQ(header.built, 0x0123456789ABCDEFull);
    // A base rebuilt under a new stamp does not take the old side file.
    mapped[2] += 1;
    PinyinLists forged;
    // Name 2 is "readme", which has no reading, so this list can be published only if the file
    // with the old stamp is loaded.
    forged.candidates = {2};
    ASSERT_TRUE(quorl::test::WriteBytes(SidePath(), EncodePinyinSideFile(header, forged.candidates, forged.buckets)));
    Install(tables_);
    ASSERT_TRUE(WaitForPublication());
    EXPECT_EQ(Published(), ExpectedPinyinLists(tables_));
    // The vector ends with the test body but the engine belongs to the fixture and lives on, so
    // the pointer is cleared before it dangles.
    engine_.base.header = nullptr;
    engine_.base.mapped_size = 0;
}

TEST_F(PinyinSideIndex, ARestartWithTheSameBaseLoadsTheSideFileInsteadOfComputing) {
    // Lists no build would make from these names: only a load can publish them.
    PinyinLists stored;
    stored.candidates = {2, 5};
    // The made-up lists still keep the rules of the loader: ids ascend, lie below the node count
    // of 7, and no bucket is longer than the candidates.
    stored.buckets[PinyinBucketIndex('q', 'q')] = {5};
    const std::string bytes = EncodePinyinSideFile(ExpectedHeader(tables_), stored.candidates, stored.buckets);
    // The file has to be there before the install, as the builder may look for it as soon as it is
    // asked.
    ASSERT_TRUE(quorl::test::WriteBytes(SidePath(), bytes));
    Install(tables_);
    ASSERT_TRUE(WaitForPublication());
    EXPECT_EQ(Published(), stored);
    std::string after;
    ASSERT_TRUE(quorl::test::ReadBytes(SidePath(), after));
    EXPECT_EQ(after, bytes) << "a loaded side file is not rewritten";
}

TEST_F(PinyinSideIndex, AChangedOrDamagedSideFileIsRebuiltAndRewritten) {
    BuildOnce();
    const PinyinLists good = ExpectedPinyinLists(tables_);
    const PinyinSideHeader header = ExpectedHeader(tables_);
    // Changes a copy of the good lists and encodes it with a matching header and checksum, so only
    // the checks on the lists themselves can refuse the result.
    const auto with = [&](auto change) {
        PinyinLists lists = good;
        change(lists);
        return EncodePinyinSideFile(header, lists.candidates, lists.buckets);
    };
    struct Case {
        std::string label;
        std::string bytes;
    };
    std::vector<Case> cases;
    // Flips one bit in each header byte in turn, so a byte that the loader does not compare would
    // show up by its offset.
    for (size_t offset = 0; offset < sizeof(PinyinSideHeader); ++offset) {
        std::string bytes = good_bytes_;
        bytes[offset] = static_cast<char>(bytes[offset] ^ 0x01);
        cases.push_back({"header byte " + std::to_string(offset), bytes});
    }
    {
        std::string bytes = good_bytes_;
        // The last 8 bytes are the checksum, so this changes the stored sum and leaves the lists
        // whole.
        bytes[bytes.size() - 3] = static_cast<char>(bytes[bytes.size() - 3] ^ 0x40);
        cases.push_back({"checksum changed", bytes});
        bytes = good_bytes_;
        bytes[84] = static_cast<char>(bytes[84] ^ 0x01);  // the first candidate id, 1 -> 0: still in order
        cases.push_back({"an id changed, checksum left", bytes});
    }
    // The file must end right after the checksum, neither later nor earlier.
    cases.push_back({"one extra byte", good_bytes_ + std::string(1, '\0')});
    cases.push_back({"one byte short", good_bytes_.substr(0, good_bytes_.size() - 1)});
    cases.push_back({"only the header", good_bytes_.substr(0, 80)});
    cases.push_back({"empty", ""});
    cases.push_back({"candidates out of order", with([](PinyinLists& l) { std::swap(l.candidates[0], l.candidates[1]); })});
    // The bucket "ha" holds 1, 3, 4, 6 and becomes 1, 4, 3, 6, while the candidates stay in order.
    cases.push_back({"a bucket out of order", with([](PinyinLists& l) {
                         auto& bucket = l.buckets[PinyinBucketIndex('h', 'a')];
                         std::swap(bucket[1], bucket[2]);
                     })});
    // Gives 1, 1, 4, 6: ids must rise strictly, so an equal neighbour is refused too.
    cases.push_back({"a repeated id", with([](PinyinLists& l) { l.candidates[1] = l.candidates[0]; })});
    // With seven nodes the valid ids are 0 to 6, which makes 7 the first one outside.
    cases.push_back({"an id equal to the node count", with([](PinyinLists& l) { l.candidates.back() = 7; })});
    cases.push_back({"a negative id", with([](PinyinLists& l) { l.candidates.front() = -1; })});
    // Both ids in the bucket are valid and in order, but two ids cannot come from a single
    // candidate.
    cases.push_back({"a bucket longer than the candidates", with([](PinyinLists& l) {
                         l.candidates = {1};
                         l.buckets[PinyinBucketIndex('z', 'h')] = {1, 4};
                     })});
    // Eight ids, 0 to 7, for seven nodes.
    cases.push_back({"more candidates than nodes", with([](PinyinLists& l) {
                         l.candidates.clear();
                         for (int32_t id = 0; id < 8; ++id) l.candidates.push_back(id);
                     })});

    for (const auto& c : cases) {
        ASSERT_TRUE(quorl::test::WriteBytes(SidePath(), c.bytes)) << c.label;
        PinyinLists loaded;
        // The loader is asked directly first, so a wrongly accepted file is reported here and not
        // only through the lists the builder publishes.
        EXPECT_FALSE(LoadPinyinSideFile(SidePath(), header, loaded.candidates, loaded.buckets)) << c.label;
        Install(tables_);
        ASSERT_TRUE(WaitForPublication()) << c.label;
        EXPECT_EQ(Published(), good) << c.label;
        std::string after;
        ASSERT_TRUE(quorl::test::ReadBytes(SidePath(), after)) << c.label;
        // Equality with the first build's bytes also shows that building again from the same base
        // gives the same file.
        EXPECT_EQ(after, good_bytes_) << c.label << ": the side file is rewritten";
    }
}

TEST_F(PinyinSideIndex, TouchingTheBaseFileForcesARebuild) {
    BuildOnce();
    // The same lists under a header the base no longer matches would load if the header were not
    // checked; a forged list shows which way they came.
    PinyinLists forged;
    forged.candidates = {2};
    PinyinSideHeader stale;
    std::memcpy(&stale, good_bytes_.data(), sizeof stale);
    ASSERT_TRUE(quorl::test::WriteBytes(SidePath(), EncodePinyinSideFile(stale, forged.candidates, forged.buckets)));
    {
        // The base grows by a byte: its size and time change, the identity stays.
        quorl::common::UniqueFile append(CreateFileW(base_path_.c_str(), FILE_APPEND_DATA,
                                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        // The handle closes at the end of this block, so the append is finished before the install
        // below.
        ASSERT_TRUE(append.IsValid());
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(append.Get(), "x", 1, &written, nullptr));
    }
    Install(tables_);
    ASSERT_TRUE(WaitForPublication());
    EXPECT_EQ(Published(), ExpectedPinyinLists(tables_));
    std::string after;
    ASSERT_TRUE(quorl::test::ReadBytes(SidePath(), after));
    ASSERT_GE(after.size(), 80u);
    PinyinSideHeader rewritten;
    std::memcpy(&rewritten, after.data(), sizeof rewritten);
    EXPECT_EQ(rewritten.file_size, stale.file_size + 1);
    // The same index with a size one byte larger shows that the file was changed in place and not
    // replaced by another.
    EXPECT_EQ(rewritten.file_index, stale.file_index);
    const PinyinSideHeader now = ExpectedHeader(tables_);
    EXPECT_EQ(std::memcmp(&rewritten, &now, sizeof now), 0);
}

TEST_F(PinyinSideIndex, WithoutABaseFileTheListsArePublishedAndNoSideFileIsWritten) {
    // Only the file handle goes; the tables stay, so the builder still has names to read.
    engine_.base.file.Reset();
    Install(tables_);
    ASSERT_TRUE(WaitForPublication());
    EXPECT_EQ(Published(), ExpectedPinyinLists(tables_));
    WIN32_FIND_DATAW found{};
    // The pattern also matches a temporary side file, whose name is the final one with .tmp- and
    // the process id added.
    const HANDLE find = FindFirstFileW(temp_.Child(L"*pinyin*").c_str(), &found);
    EXPECT_EQ(find, INVALID_HANDLE_VALUE) << "found " << quorl::test::Narrow(found.cFileName);
    if (find != INVALID_HANDLE_VALUE) FindClose(find);
}

TEST_F(PinyinSideIndex, WritingNeedsANameAndAHeaderWithItsMagic) {
    const PinyinLists lists = ExpectedPinyinLists(tables_);
    const std::wstring target = temp_.Child(L"side.pinyin-v2");
    EXPECT_FALSE(WritePinyinSideFile(L"", ExpectedHeader(tables_), lists.candidates, lists.buckets));
    // A default header carries no magic, and the write must be refused before it leaves a file.
    EXPECT_FALSE(WritePinyinSideFile(target, PinyinSideHeader{}, lists.candidates, lists.buckets));
    EXPECT_FALSE(quorl::test::FileExists(target));
    // A folder in the way of the final name: the move fails and no temporary file stays.
    ASSERT_TRUE(CreateDirectoryW(target.c_str(), nullptr));
    EXPECT_FALSE(WritePinyinSideFile(target, ExpectedHeader(tables_), lists.candidates, lists.buckets));
    EXPECT_FALSE(quorl::test::FileExists(target + L".tmp-" + std::to_wstring(GetCurrentProcessId())));
    // Clears the way, so the same call that just failed can now succeed under the same name.
    RemoveDirectoryW(target.c_str());
    EXPECT_TRUE(WritePinyinSideFile(target, ExpectedHeader(tables_), lists.candidates, lists.buckets));
    PinyinLists loaded;
    EXPECT_TRUE(LoadPinyinSideFile(target, ExpectedHeader(tables_), loaded.candidates, loaded.buckets));
    EXPECT_EQ(loaded, lists);
    EXPECT_FALSE(quorl::test::FileExists(target + L".tmp-" + std::to_wstring(GetCurrentProcessId())));
}

// A list's count is checked against the bytes still in the file before room is made for it.
TEST(PinyinSideList, ACountBeyondTheBytesLeftFailsBeforeAnyRoomIsMade) {
    quorl::test::TempDir temp;
    PinyinSideHeader header;
    // Large enough that 0x7FFFFFF0 passes the limit set by the node count, so only the bytes left
    // in the file can refuse it.
    header.node_count = 0x7FFFFFFF;
    const struct {
        const char* label;
        uint32_t count;
        uint32_t ids_present;
        bool reads;
    } cases[] = {
        {"every id present", 3, 3, true},
        {"one id more than the bytes hold", 4, 3, false},
        {"a count near the node count", 0x7FFFFFF0u, 3, false},
        {"a count above the node count", 0xFFFFFFFFu, 3, false},
        {"no ids at all", 1, 0, false},
    };
    for (const auto& c : cases) {
        // The file is a 4-byte count and then the ids from 0 up. In the second case a count of 4
        // asks for 16 bytes while only 12 follow.
        std::string bytes(reinterpret_cast<const char*>(&c.count), 4);
        for (uint32_t id = 0; id < c.ids_present; ++id) bytes.append(reinterpret_cast<const char*>(&id), 4);
        // Each case uses the same path. The handle of the previous round is closed by then; it
        // shares reading only, so while open it would block this write.
        const std::wstring path = temp.Child(L"list.bin");
        ASSERT_TRUE(quorl::test::WriteBytes(path, bytes));
        quorl::common::UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file.IsValid());
        PinyinReadStream stream(file.Get(), bytes.size());
        uint64_t checksum = kPinyinChecksumStart;
        std::vector<int32_t> list;
        EXPECT_EQ(ReadPinyinList(stream, header, checksum, list), c.reads) << c.label;
        if (c.reads) {
            EXPECT_EQ(list, (std::vector<int32_t>{0, 1, 2})) << c.label;
        } else {
            // Capacity is checked, not size, because reserved room counts as well: reserving for
            // 0x7FFFFFF0 ids would take nearly 8 GiB for a file of 16 bytes.
            EXPECT_LE(list.capacity() * sizeof(int32_t), bytes.size()) << c.label << ": room beyond the file";
        }
    }
}

}  // namespace
}  // namespace quorl::index::test
