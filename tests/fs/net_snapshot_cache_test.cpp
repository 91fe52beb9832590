/*
 * Exercises the on-disk cache of network folder listings, its unique temporary files and the
 * wording of snapshot ages. A write starts with a ticket for the folder, whose generation decides
 * whether the listing may be installed; a read takes the folder path and returns a listing or
 * null. The small byte builders rebuild the file format independently of the cache code, so layout
 * tests compare against bytes the writer did not produce. Most cache tests pass a temporary folder
 * to the `In` variants, while a few touch the real user cache folder.
 */
#include "fs/net_snapshot_cache.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "common/unique_handle.h"
#include "tests/support/temp_dir.h"

namespace {

using quorl::app::ListingSnapshot;
using quorl::fs::DirEntry;
using quorl::fs::NetSnapshotCache;
using quorl::fs::NetSnapshotTicket;
using quorl::fs::NetSnapshotWriteState;

const std::wstring kShare = L"\\\\server\\share";

// Emits the lowest byte first: `LittleEndian(0x0102, 2)` gives 02 01. `bytes` must not exceed 8,
// because a shift by 64 or more on a 64-bit value is undefined.
std::string LittleEndian(uint64_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

// Works per 16-bit unit, not per character, so a surrogate pair becomes four bytes and counts as
// two units in the name length.
std::string Utf16(const std::wstring& text) {
    std::string out;
    for (wchar_t unit : text) out += LittleEndian(static_cast<uint16_t>(unit), 2);
    return out;
}

// Splits the value into its 32-bit halves: 0x0102030405060708 gives a low part of 0x05060708 and a
// high part of 0x01020304.
FILETIME MakeFileTime(uint64_t value) {
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(value);
    time.dwHighDateTime = static_cast<DWORD>(value >> 32);
    return time;
}

// Derives `is_directory` from the attributes but leaves `is_reparse_point` and `reparse_tag`
// alone. A test that wants a link must set both itself, even when it passes
// FILE_ATTRIBUTE_REPARSE_POINT.
DirEntry NetSnapshotCacheEntry(const std::wstring& name, uint32_t attributes, uint64_t size, uint64_t modified) {
    DirEntry entry;
    entry.name = name;
    entry.attributes = attributes;
    entry.is_directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.size = size;
    entry.modified = MakeFileTime(modified);
    return entry;
}

// Moves the entries into a shared, read-only vector, the form in which the cache takes and returns
// listings.
ListingSnapshot Listing(std::vector<DirEntry> entries) {
    return std::make_shared<const std::vector<DirEntry>>(std::move(entries));
}

// The bytes of one version-2 entry, laid out by hand.
std::string EntryBytes(uint8_t flags, uint32_t attributes, uint32_t tag, uint64_t size, uint64_t modified,
                       const std::wstring& name) {
    // The fixed part is 1 + 4 + 4 + 8 + 8 + 4 = 29 bytes, followed by two bytes per name unit. The
    // length field counts units, not bytes, and no terminator follows the name.
    return std::string(1, static_cast<char>(flags)) + LittleEndian(attributes, 4) + LittleEndian(tag, 4) +
           LittleEndian(size, 8) + LittleEndian(modified, 8) + LittleEndian(name.size(), 4) + Utf16(name);
}

// Version 1 has no reparse tag between the attributes and the size, so its fixed part is 25 bytes
// instead of 29. The readers of the two versions therefore cannot share offsets after the
// attributes.
std::string EntryBytesV1(uint8_t flags, uint32_t attributes, uint64_t size, uint64_t modified,
                         const std::wstring& name) {
    return std::string(1, static_cast<char>(flags)) + LittleEndian(attributes, 4) + LittleEndian(size, 8) +
           LittleEndian(modified, 8) + LittleEndian(name.size(), 4) + Utf16(name);
}

std::string HeaderBytes(const char* magic, uint32_t version, uint64_t time, uint32_t count) {
    // Copies exactly four characters without the terminator, so `magic` must have at least four.
    // The header is always 4 + 4 + 8 + 4 = 20 bytes, with the time at offset 8 and the entry count
    // at offset 16.
    return std::string(magic, 4) + LittleEndian(version, 4) + LittleEndian(time, 8) + LittleEndian(count, 4);
}

uint64_t UnixNow() { return static_cast<uint64_t>(std::time(nullptr)); }

// Tickets live in a process-wide registry; every test uses folders of its own so that no ticket
// of another test supersedes its writes.
std::wstring ShareFolder(const std::wstring& test) { return L"\\\\server\\share\\" + test; }

// Pins the hash to fixed values, because the key becomes the file name: a changed hash would leave
// existing snapshots unfound. The two share spellings that differ only in one capital letter must
// give different keys.
TEST(NetSnapshotFileKey, IsFnv1aOverUtf16Units) {
    struct Case {
        const wchar_t* text;
        uint64_t key;
    };
    const Case cases[] = {
        {L"", 0xCBF29CE484222325ull},
        {L"abc", 0xE71FA2190541574Bull},
        {L"\\\\?\\UNC\\server\\share", 0x2F80660025308DFAull},
        {L"\\\\?\\UNC\\Server\\share", 0xB97A09FC2630539Aull},
        {L"中文", 0x032881088A0547ADull},
    };
    for (const Case& c : cases) EXPECT_EQ(quorl::fs::NetSnapshotFileKey(c.text), c.key) << c.text;
}

// The file name is the key of the extended path in 16 upper-case hex digits, plus ".bin". The
// first three spellings reduce to the same extended path without a trailing separator, so they
// must share the file 2F80660025308DFA.bin, the key pinned in the test above.
TEST(NetSnapshotCache, FileNamesFollowTheExtendedForm) {
    quorl::test::TempDir dir;
    struct Case {
        const char* name;
        std::wstring path;
        std::wstring file;
    };
    const Case cases[] = {
        {"plain share", L"\\\\server\\share", dir.Path() + L"\\2F80660025308DFA.bin"},
        {"extended share", L"\\\\?\\UNC\\server\\share", dir.Path() + L"\\2F80660025308DFA.bin"},
        {"trailing separator", L"\\\\server\\share\\", dir.Path() + L"\\2F80660025308DFA.bin"},
        {"case is kept", L"\\\\Server\\share", dir.Path() + L"\\B97A09FC2630539A.bin"},
        {"empty path", std::wstring(), std::wstring()},
    };
    for (const Case& c : cases) EXPECT_EQ(NetSnapshotCache::FileIn(dir.Path(), c.path), c.file) << c.name;
    // Without a cache folder the result is an empty name rather than a path relative to the root
    // or the current directory.
    EXPECT_EQ(NetSnapshotCache::FileIn(std::wstring(), kShare), std::wstring()) << "no cache folder";
}

TEST(NetSnapshotCache, UserCacheFolderLiesUnderTheDataFolder) {
    const std::wstring folder = NetSnapshotCache::Folder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.find(L"\\Quorl\\netcache"), std::wstring::npos) << folder;
    // `\Quorl\netcache` has 15 characters, so a distance of 15 from its last occurrence to the end
    // means the folder path ends with it.
    EXPECT_EQ(folder.size() - folder.rfind(L"\\Quorl\\netcache"), 15u) << folder;
    // The directory must already exist once `Folder` has returned; the test does not create it.
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(NetSnapshotCache::FileFor(kShare), folder + L"\\2F80660025308DFA.bin");
}

// A null state with generation 0 is the empty ticket. It is the answer for paths that are not
// network folders, including an extended drive path, which shares the `\\?\` prefix with network
// paths but lacks the UNC part.
TEST(NetSnapshotCache, TicketsOnlyForNetworkFolders) {
    struct Case {
        const char* name;
        std::wstring path;
    };
    const Case cases[] = {
        {"drive path", L"C:\\Users"},
        {"extended drive path", L"\\\\?\\C:\\Users"},
        {"virtual location", L"quorl:recycle"},
        {"empty path", std::wstring()},
    };
    for (const Case& c : cases) {
        const NetSnapshotTicket ticket = NetSnapshotCache::AcquireTicket(c.path);
        EXPECT_EQ(ticket.state, nullptr) << c.name;
        EXPECT_EQ(ticket.generation, 0u) << c.name;
    }
}

TEST(NetSnapshotCache, TicketsOfOneFolderShareAStateAndCountUp) {
    const std::wstring folder = ShareFolder(L"tickets");
    NetSnapshotTicket first = NetSnapshotCache::AcquireTicket(folder);
    // The extended spelling of the same folder must meet the same state, otherwise two spellings
    // could overwrite each other's file without knowing of one another.
    NetSnapshotTicket second = NetSnapshotCache::AcquireTicket(L"\\\\?\\UNC\\server\\share\\tickets");
    NetSnapshotTicket other = NetSnapshotCache::AcquireTicket(ShareFolder(L"tickets-other"));
    ASSERT_NE(first.state, nullptr);
    EXPECT_EQ(first.state, second.state);
    EXPECT_NE(first.state, other.state);
    EXPECT_EQ(first.state->path, L"\\\\?\\UNC\\server\\share\\tickets");
    EXPECT_EQ(first.generation, 1u);
    EXPECT_EQ(second.generation, 2u);
    // Generations count per folder: the two tickets taken for the first folder do not advance this
    // one.
    EXPECT_EQ(other.generation, 1u);

    // When the last ticket goes, so does the state; the generations start again.
    first = {};
    // Both tickets have to be released, since each one holds the shared state. With one left
    // alive, the next acquisition would return 3 instead of 1.
    second = {};
    const NetSnapshotTicket again = NetSnapshotCache::AcquireTicket(folder);
    EXPECT_EQ(again.generation, 1u);
}

// Writes entries with every kind of stored field and checks that they come back unchanged and in
// order, while fields outside the format come back at their defaults.
TEST(NetSnapshotCache, RoundTripKeepsTheStoredFieldsOnly) {
    quorl::test::TempDir dir;
    const std::wstring folder = ShareFolder(L"round-trip");
    std::vector<DirEntry> entries;
    entries.push_back(NetSnapshotCacheEntry(L"Reports", FILE_ATTRIBUTE_DIRECTORY, 0, 0x01D9000011112222ull));
    DirEntry link = NetSnapshotCacheEntry(L"链接 目录", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, 0, 5);
    // The helper does not set the link fields, so they are filled in here to match the attributes.
    link.is_reparse_point = true;
    link.reparse_tag = IO_REPARSE_TAG_MOUNT_POINT;
    entries.push_back(link);
    // The size needs more than 32 bits and the modified time has all 64 bits set, so a field cut
    // to 32 bits or a sign error would show up.
    DirEntry full = NetSnapshotCacheEntry(L"budget.xlsx", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY, 0x123456789ull, ~0ull);
    // These fields are not part of the file format. They get non-default values here so that the
    // checks below can tell a dropped field from one that was stored.
    full.created = MakeFileTime(77);
    full.accessed = MakeFileTime(78);
    full.path = L"\\\\?\\UNC\\server\\share\\budget.xlsx";
    full.link_target = L"target";
    full.drive_total_bytes = 9;
    entries.push_back(full);
    // 1,024 units is the longest name accepted; 1,025 is refused in the limits test further down.
    entries.push_back(NetSnapshotCacheEntry(std::wstring(1024, L'n'), FILE_ATTRIBUTE_NORMAL, 1, 2));
    // A zero-length name takes only the fixed 29 bytes and must still be read as an entry of its
    // own.
    entries.push_back(NetSnapshotCacheEntry(std::wstring(), 0, 0, 0));

    // The snapshot time is in whole seconds and taken during the write, so it cannot be compared
    // with one exact value. Reading the clock on both sides gives the inclusive range it must fall
    // into.
    const uint64_t before = UnixNow();
    ASSERT_TRUE(NetSnapshotCache::WriteIn(dir.Path(), NetSnapshotCache::AcquireTicket(folder), Listing(entries)));
    const uint64_t after = UnixNow();

    uint64_t time = 0;
    const ListingSnapshot read = NetSnapshotCache::ReadIn(dir.Path(), folder, &time);
    ASSERT_NE(read, nullptr);
    EXPECT_GE(time, before);
    EXPECT_LE(time, after);
    ASSERT_EQ(read->size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const DirEntry& want = entries[i];
        const DirEntry& got = (*read)[i];
        EXPECT_EQ(got.name, want.name) << i;
        EXPECT_EQ(got.attributes, want.attributes) << i;
        EXPECT_EQ(got.reparse_tag, want.reparse_tag) << i;
        EXPECT_EQ(got.size, want.size) << i;
        EXPECT_EQ(got.modified.dwLowDateTime, want.modified.dwLowDateTime) << i;
        EXPECT_EQ(got.modified.dwHighDateTime, want.modified.dwHighDateTime) << i;
        EXPECT_EQ(got.is_directory, want.is_directory) << i;
        EXPECT_EQ(got.is_reparse_point, want.is_reparse_point) << i;
        EXPECT_EQ(got.created.dwLowDateTime, 0u) << i;
        EXPECT_EQ(got.accessed.dwLowDateTime, 0u) << i;
        EXPECT_TRUE(got.path.empty()) << i;
        EXPECT_TRUE(got.link_target.empty()) << i;
        EXPECT_EQ(got.drive_total_bytes, 0u) << i;
    }
}

// Compares the written file with hand-built bytes. A round trip alone would not notice a writer
// and reader that changed in the same way and could no longer read older files.
TEST(NetSnapshotCache, WritesTheFileLayoutByteForByte) {
    quorl::test::TempDir dir;
    const std::wstring folder = ShareFolder(L"layout");
    DirEntry link = NetSnapshotCacheEntry(L"Lnk", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, 0, 0x0102030405060708ull);
    link.is_reparse_point = true;
    link.reparse_tag = 0xA000000C;
    const ListingSnapshot listing =
        Listing({NetSnapshotCacheEntry(L"a.txt", FILE_ATTRIBUTE_ARCHIVE, 0x1122334455667788ull, 0x01D9A1B2C3D4E5F6ull), link});
    const uint64_t before = UnixNow();
    ASSERT_TRUE(NetSnapshotCache::WriteIn(dir.Path(), NetSnapshotCache::AcquireTicket(folder), listing));
    const uint64_t after = UnixNow();

    std::string bytes;
    ASSERT_TRUE(quorl::test::ReadBytes(NetSnapshotCache::FileIn(dir.Path(), folder), bytes));
    // The loop below reads bytes 8 to 15, so a shorter file has to stop the test here.
    ASSERT_GE(bytes.size(), 20u);
    uint64_t time = 0;
    // Rebuilds the little-endian time from its highest byte at offset 15 down to offset 8,
    // shifting the earlier bytes up by eight each round.
    for (int i = 7; i >= 0; --i) time = (time << 8) | static_cast<uint8_t>(bytes[8 + i]);
    EXPECT_GE(time, before);
    EXPECT_LE(time, after);

    // The time cannot be known beforehand, so the value found in the file goes into the expected
    // header after its range has been checked. The flags of the link are 3: 1 for a directory plus
    // 2 for a reparse point.
    const std::string expected = HeaderBytes("QNCH", 2, time, 2) +
                                 EntryBytes(0, FILE_ATTRIBUTE_ARCHIVE, 0, 0x1122334455667788ull,
                                            0x01D9A1B2C3D4E5F6ull, L"a.txt") +
                                 EntryBytes(3, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, 0xA000000C, 0,
                                            0x0102030405060708ull, L"Lnk");
    // Header 20, then 29 + 5 × 2 for "a.txt" and 29 + 3 × 2 for "Lnk": 94 bytes in total.
    EXPECT_EQ(bytes.size(), 20u + 29 + 10 + 29 + 6);
    EXPECT_EQ(bytes, expected);
}

// An empty folder is a valid snapshot. Reading it must give a listing without entries, not null,
// because null means that there is no usable snapshot.
TEST(NetSnapshotCache, EmptyFolderIsAHeaderAndReadsBackEmpty) {
    quorl::test::TempDir dir;
    const std::wstring folder = ShareFolder(L"empty");
    ASSERT_TRUE(NetSnapshotCache::WriteIn(dir.Path(), NetSnapshotCache::AcquireTicket(folder), Listing({})));
    std::string bytes;
    ASSERT_TRUE(quorl::test::ReadBytes(NetSnapshotCache::FileIn(dir.Path(), folder), bytes));
    EXPECT_EQ(bytes.size(), 20u);
    const ListingSnapshot read = NetSnapshotCache::ReadIn(dir.Path(), folder);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->empty());
}

TEST(NetSnapshotCache, OnlyTheNewestTicketInstallsItsListing) {
    quorl::test::TempDir dir;
    const std::wstring folder = ShareFolder(L"order");
    const std::wstring file = NetSnapshotCache::FileIn(dir.Path(), folder);
    const NetSnapshotTicket first = NetSnapshotCache::AcquireTicket(folder);
    // Taking this ticket already makes `first` outdated, before anything has been written.
    const NetSnapshotTicket second = NetSnapshotCache::AcquireTicket(folder);

    EXPECT_FALSE(NetSnapshotCache::WriteIn(dir.Path(), first, Listing({NetSnapshotCacheEntry(L"by-name", 0, 0, 0)})));
    EXPECT_FALSE(quorl::test::FileExists(file)) << "a superseded write leaves nothing behind";
    EXPECT_TRUE(NetSnapshotCache::WriteIn(dir.Path(), second, Listing({NetSnapshotCacheEntry(L"by-size", 0, 0, 0)})));
    // The older ticket must also lose after the newer listing has been installed, which is the
    // order in which a slow request would overwrite fresh data.
    EXPECT_FALSE(NetSnapshotCache::WriteIn(dir.Path(), first, Listing({NetSnapshotCacheEntry(L"by-name", 0, 0, 0)})));

    const ListingSnapshot read = NetSnapshotCache::ReadIn(dir.Path(), folder);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->size(), 1u);
    EXPECT_EQ((*read)[0].name, L"by-size");

    // The installed generation is never written twice.
    EXPECT_FALSE(NetSnapshotCache::WriteIn(dir.Path(), second, Listing({NetSnapshotCacheEntry(L"again", 0, 0, 0)})))
        << "a second listing of the installed request";
}

TEST(NetSnapshotCache, ConcurrentWritersInstallOnlyTheNewestRequest) {
    quorl::test::TempDir dir;
    const std::wstring folder = ShareFolder(L"concurrent");
    std::vector<NetSnapshotTicket> tickets;
    // All tickets are taken before the first thread starts, so index 7 holds the highest
    // generation. The outcome then does not depend on how the threads are scheduled.
    for (int i = 0; i < 8; ++i) tickets.push_back(NetSnapshotCache::AcquireTicket(folder));
    // One `int` per writer lets the threads store their results without a lock.
    // `std::vector<bool>` would pack them into shared bytes and make those stores a data race.
    std::vector<int> installed(8, 0);
    std::vector<std::thread> writers;
    // Newest first, so the newest usually finishes before the others are even checked.
    for (int i = 7; i >= 0; --i) {
        // `i` is captured by value because the loop changes it while the threads run; the rest is
        // captured by reference and outlives them because of the join below.
        writers.emplace_back([&, i] {
            installed[i] = NetSnapshotCache::WriteIn(dir.Path(), tickets[i],
                                                     Listing({NetSnapshotCacheEntry(L"request-" + std::to_wstring(i), 0, 0, 0)}));
        });
    }
    for (std::thread& writer : writers) writer.join();
    EXPECT_EQ(installed, (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 1}));
    const ListingSnapshot read = NetSnapshotCache::ReadIn(dir.Path(), folder);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ((*read)[0].name, L"request-7");
}

TEST(NetSnapshotCache, FinalCheckDiscardsTheTemporaryFile) {
    quorl::test::TempDir dir;
    // A state whose newest generation is already installed, as after a concurrent writer won.
    auto state = std::make_shared<NetSnapshotWriteState>();
    state->path = L"\\\\?\\UNC\\server\\share\\final-check";
    // Generation 4 equals `requested`, so the ticket is not outdated. It must be refused only
    // because `written` has reached 4 as well.
    state->requested = 4;
    state->written = 4;
    EXPECT_FALSE(NetSnapshotCache::WriteIn(dir.Path(), {state, 4}, Listing({NetSnapshotCacheEntry(L"x", 0, 0, 0)})));
    WIN32_FIND_DATAW data;
    // The pattern matches every temporary file in the folder, so the test does not need to know
    // the generated name. A search without a match leaves `find` false.
    quorl::common::UniqueFind find(FindFirstFileW((dir.Path() + L"\\*.tmp").c_str(), &data));
    EXPECT_FALSE(find) << "temporary file left behind";
    EXPECT_FALSE(quorl::test::FileExists(NetSnapshotCache::FileIn(dir.Path(), state->path)));
}

TEST(NetSnapshotCache, FailedRenameKeepsNothingAndRejectedListingsKeepTheOldSnapshot) {
    quorl::test::TempDir dir;
    const std::wstring blocked = ShareFolder(L"blocked");
    // A folder where the snapshot file belongs makes the rename fail.
    ASSERT_TRUE(CreateDirectoryW(NetSnapshotCache::FileIn(dir.Path(), blocked).c_str(), nullptr));
    EXPECT_FALSE(NetSnapshotCache::WriteIn(dir.Path(), NetSnapshotCache::AcquireTicket(blocked),
                                           Listing({NetSnapshotCacheEntry(L"x", 0, 0, 0)})));
    WIN32_FIND_DATAW data;
    quorl::common::UniqueFind find(FindFirstFileW((dir.Path() + L"\\*.tmp").c_str(), &data));
    EXPECT_FALSE(find) << "temporary file left behind";

    const std::wstring folder = ShareFolder(L"limits");
    // Installs a good snapshot first, so that each refused listing below has something it could
    // damage.
    ASSERT_TRUE(NetSnapshotCache::WriteIn(dir.Path(), NetSnapshotCache::AcquireTicket(folder),
                                          Listing({NetSnapshotCacheEntry(L"kept", 0, 0, 0)})));
    struct Case {
        const char* name;
        ListingSnapshot listing;
    };
    // In the second case the first entry is acceptable and only the second is too long, so one bad
    // entry must reject the whole listing instead of being left out. The third case is one entry
    // over the limit of 500,000.
    const Case cases[] = {
        {"no listing", nullptr},
        {"name over 1,024 units", Listing({NetSnapshotCacheEntry(L"ok", 0, 0, 0), NetSnapshotCacheEntry(std::wstring(1025, L'n'), 0, 0, 0)})},
        {"over 500,000 entries", Listing(std::vector<DirEntry>(500001))},
    };
    for (const Case& c : cases) {
        // Each case takes a fresh ticket, so the refusal comes from the listing and not from an
        // outdated generation.
        EXPECT_FALSE(NetSnapshotCache::WriteIn(dir.Path(), NetSnapshotCache::AcquireTicket(folder), c.listing))
            << c.name;
        const ListingSnapshot read = NetSnapshotCache::ReadIn(dir.Path(), folder);
        ASSERT_NE(read, nullptr) << c.name;
        EXPECT_EQ((*read)[0].name, L"kept") << c.name;
    }
    EXPECT_FALSE(NetSnapshotCache::WriteIn(dir.Path(), NetSnapshotTicket{}, Listing({})))
        << "an empty ticket writes nothing";
}

// Puts hand-made files where the cache expects the snapshot. A file is taken completely or not at
// all: damage in a later entry must not yield the entries before it.
TEST(NetSnapshotCache, ReadRejectsForeignDamagedAndTruncatedFiles) {
    quorl::test::TempDir dir;
    const std::wstring folder = ShareFolder(L"damaged");
    // "file.txt" has 8 units, so this entry is 29 + 16 = 45 bytes long.
    const std::string one = EntryBytes(0, 0x20, 0, 10, 20, L"file.txt");
    struct Case {
        const char* name;
        std::string bytes;
        bool readable;
        size_t entries;
    };
    // The cuts land in different fields. Twelve header bytes end halfway through the time, 20
    // entry bytes end inside the 29 fixed ones, and dropping the last byte splits the final name
    // unit. A count of 500,000 passes the limit but fails for lack of data, while 500,001 fails on
    // the limit itself.
    const Case cases[] = {
        {"valid", HeaderBytes("QNCH", 2, 5, 1) + one, true, 1},
        {"bytes after the last entry are ignored", HeaderBytes("QNCH", 2, 5, 1) + one + "trailing", true, 1},
        {"count 500,000 over a short file", HeaderBytes("QNCH", 2, 5, 500000) + one, false, 0},
        {"count 500,001", HeaderBytes("QNCH", 2, 5, 500001), false, 0},
        {"another magic", HeaderBytes("QNCX", 2, 5, 1) + one, false, 0},
        {"lower-case magic", HeaderBytes("qnch", 2, 5, 1) + one, false, 0},
        {"version 3", HeaderBytes("QNCH", 3, 5, 1) + one, false, 0},
        {"version 0", HeaderBytes("QNCH", 0, 5, 1) + one, false, 0},
        {"header cut short", HeaderBytes("QNCH", 2, 5, 1).substr(0, 12), false, 0},
        {"magic only", std::string("QNCH"), false, 0},
        {"empty file", std::string(), false, 0},
        {"cut inside the fixed fields", HeaderBytes("QNCH", 2, 5, 1) + one.substr(0, 20), false, 0},
        {"cut inside the name", HeaderBytes("QNCH", 2, 5, 1) + one.substr(0, one.size() - 1), false, 0},
        {"second entry missing", HeaderBytes("QNCH", 2, 5, 2) + one, false, 0},
        {"name longer than 1,024 units",
         HeaderBytes("QNCH", 2, 5, 1) + EntryBytes(0, 0, 0, 0, 0, std::wstring(1025, L'n')), false, 0},
        {"name of 1,024 units", HeaderBytes("QNCH", 2, 5, 1) + EntryBytes(0, 0, 0, 0, 0, std::wstring(1024, L'n')),
         true, 1},
    };
    const std::wstring file = NetSnapshotCache::FileIn(dir.Path(), folder);
    for (const Case& c : cases) {
        ASSERT_TRUE(quorl::test::WriteBytes(file, c.bytes)) << c.name;
        // 99 differs from the 5 stored in the headers, so it shows whether the reader touched the
        // output.
        uint64_t time = 99;
        const ListingSnapshot read = NetSnapshotCache::ReadIn(dir.Path(), folder, &time);
        EXPECT_EQ(read != nullptr, c.readable) << c.name;
        if (read) {
            EXPECT_EQ(read->size(), c.entries) << c.name;
            EXPECT_EQ(time, 5u) << c.name;
        } else {
            EXPECT_EQ(time, 99u) << c.name << ": time is written only with a listing";
        }
    }
    ASSERT_TRUE(DeleteFileW(file.c_str()));
    EXPECT_EQ(NetSnapshotCache::ReadIn(dir.Path(), folder), nullptr) << "missing file";
}

// Older files stay readable, and their missing tags become 0. Flag 1 must set only `is_directory`
// and flag 2 only `is_reparse_point`, which each entry checks separately.
TEST(NetSnapshotCache, ReadsVersion1FilesWithoutReparseTags) {
    quorl::test::TempDir dir;
    const std::wstring folder = ShareFolder(L"version-1");
    const std::string bytes = HeaderBytes("QNCH", 1, 1700000000, 2) +
                              EntryBytesV1(1, FILE_ATTRIBUTE_DIRECTORY, 0, 0x0102030405060708ull, L"Docs") +
                              EntryBytesV1(2, FILE_ATTRIBUTE_REPARSE_POINT, 42, 9, L"文件.lnk");
    ASSERT_TRUE(quorl::test::WriteBytes(NetSnapshotCache::FileIn(dir.Path(), folder), bytes));
    uint64_t time = 0;
    const ListingSnapshot read = NetSnapshotCache::ReadIn(dir.Path(), folder, &time);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(time, 1700000000u);
    ASSERT_EQ(read->size(), 2u);
    EXPECT_EQ((*read)[0].name, L"Docs");
    EXPECT_TRUE((*read)[0].is_directory);
    EXPECT_FALSE((*read)[0].is_reparse_point);
    EXPECT_EQ((*read)[0].modified.dwHighDateTime, 0x01020304u);
    EXPECT_EQ((*read)[0].modified.dwLowDateTime, 0x05060708u);
    EXPECT_EQ((*read)[1].name, L"文件.lnk");
    EXPECT_EQ((*read)[1].size, 42u);
    EXPECT_FALSE((*read)[1].is_directory);
    EXPECT_TRUE((*read)[1].is_reparse_point);
    for (const DirEntry& entry : *read) EXPECT_EQ(entry.reparse_tag, 0u) << entry.name;
}

// `FileIn` does name a file for a local path, so a valid empty snapshot is placed there. Null then
// proves that the path was refused, not that the file was missing.
TEST(NetSnapshotCache, LocalPathsAreNeverRead) {
    quorl::test::TempDir dir;
    const std::wstring local = L"C:\\Users";
    const std::string valid = HeaderBytes("QNCH", 2, 5, 0);
    const std::wstring file = NetSnapshotCache::FileIn(dir.Path(), local);
    ASSERT_FALSE(file.empty());
    ASSERT_TRUE(quorl::test::WriteBytes(file, valid));
    EXPECT_EQ(NetSnapshotCache::ReadIn(dir.Path(), local), nullptr);
    EXPECT_EQ(NetSnapshotCache::Read(local), nullptr);
    EXPECT_EQ(NetSnapshotCache::Read(L"quorl:recycle"), nullptr);
}

TEST(NetSnapshotCache, WritesAndReadsInTheUserCacheFolder) {
    const std::wstring folder = ShareFolder(L"user-folder");
    const std::wstring file = NetSnapshotCache::FileFor(folder);
    ASSERT_FALSE(file.empty());
    // Removes what an earlier, interrupted run may have left in the real cache folder, so that the
    // read below cannot succeed on old content. Failure is fine when there is no such file.
    DeleteFileW(file.c_str());
    ASSERT_TRUE(NetSnapshotCache::Write(NetSnapshotCache::AcquireTicket(folder), Listing({NetSnapshotCacheEntry(L"u", 0, 1, 2)})));
    const ListingSnapshot read = NetSnapshotCache::Read(folder);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ((*read)[0].name, L"u");
    // Leaves the user's cache as it was and also confirms that `Write` used the path given by
    // `FileFor`.
    EXPECT_TRUE(DeleteFileW(file.c_str()));
}

TEST(CreateUniqueTempFile, CreatesANewFileBesideTheTargetAndDeletesItAfterwards) {
    quorl::test::TempDir dir;
    const std::wstring target = dir.Child(L"0123456789ABCDEF.bin");
    std::wstring created;
    {
        // The inner block ends the lifetime of `temp`, whose destruction must close and delete the
        // file; the check after the block depends on it.
        quorl::fs::TempFile temp;
        ASSERT_TRUE(quorl::fs::CreateUniqueTempFile(temp, target));
        ASSERT_NE(temp.stream, nullptr);
        created = temp.path;
        const std::wstring prefix = target + L"." + std::to_wstring(GetCurrentProcessId()) + L".";
        // `rfind` with position 0 can only match at the very start, so this checks that the name
        // begins with the target path and the process id. The file thus lies in the target's
        // folder.
        EXPECT_EQ(created.rfind(prefix, 0), 0u) << created;
        EXPECT_EQ(created.substr(created.size() - 4), L".tmp");
        // The rest is "<tick>.<n>": two decimal numbers.
        const std::wstring middle = created.substr(prefix.size(), created.size() - prefix.size() - 4);
        const size_t dot = middle.find(L'.');
        ASSERT_NE(dot, std::wstring::npos) << created;
        EXPECT_EQ(middle.find_first_not_of(L"0123456789."), std::wstring::npos) << created;
        // Together with the next check, this requires at least one character on each side of the
        // first dot.
        EXPECT_GT(dot, 0u);
        EXPECT_LT(dot + 1, middle.size());
        EXPECT_EQ(fwrite("abc", 1, 3, temp.stream), 3u);
        EXPECT_TRUE(quorl::test::FileExists(created));

        quorl::fs::TempFile second;
        // The first file still exists at this point, so the second call with the same target has
        // to find another name.
        ASSERT_TRUE(quorl::fs::CreateUniqueTempFile(second, target));
        EXPECT_NE(second.path, created) << "every attempt takes a new number";
    }
    EXPECT_FALSE(quorl::test::FileExists(created));

    quorl::fs::TempFile in_missing_folder;
    // The parent folder does not exist, so creation fails, and the stream must stay null rather
    // than hold a half-made state.
    EXPECT_FALSE(quorl::fs::CreateUniqueTempFile(in_missing_folder, dir.Child(L"missing\\x.bin")));
    EXPECT_EQ(in_missing_folder.stream, nullptr);
}

// Language pickers for `RelativeAgeTextAt`, which passes the Chinese text first and the English
// second. Fixing the choice lets both wordings be tested whatever the system language is.
const wchar_t* PickEnglish(const wchar_t*, const wchar_t* english) { return english; }
const wchar_t* PickChinese(const wchar_t* chinese, const wchar_t*) { return chinese; }

TEST(RelativeAgeText, NamesTheAgeInTheLargestWholeUnit) {
    const uint64_t now = 1700000000;
    struct Case {
        const char* name;
        uint64_t time;
        const wchar_t* english;
        const wchar_t* chinese;
    };
    // Ages are cut down to the largest whole unit, never rounded: 172,799 s is one second short of
    // two days and still reads "1 day ago". The pairs around 60, 3,600 and 86,400 s pin each
    // change of unit. A time of 0 counts as unknown, whereas 1 is a real time: 1,699,999,999 /
    // 86,400 gives 19,675 whole days.
    const Case cases[] = {
        {"unknown time", 0, L"Just now", L"刚才"},
        {"now", now, L"Just now", L"刚才"},
        {"future", now + 3600, L"Just now", L"刚才"},
        {"1 s", now - 1, L"1 sec ago", L"1 秒前"},
        {"59 s", now - 59, L"59 sec ago", L"59 秒前"},
        {"60 s", now - 60, L"1 min ago", L"1 分钟前"},
        {"3,599 s", now - 3599, L"59 min ago", L"59 分钟前"},
        {"3,600 s", now - 3600, L"1 hr ago", L"1 小时前"},
        {"86,399 s", now - 86399, L"23 hr ago", L"23 小时前"},
        {"86,400 s", now - 86400, L"1 day ago", L"1 天前"},
        {"172,799 s", now - 172799, L"1 day ago", L"1 天前"},
        {"172,800 s", now - 172800, L"2 days ago", L"2 天前"},
        {"1,000 days", now - 86400000, L"1000 days ago", L"1000 天前"},
        {"since 1970", 1, L"19675 days ago", L"19675 天前"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quorl::fs::RelativeAgeTextAt(c.time, now, PickEnglish), c.english) << c.name;
        EXPECT_EQ(quorl::fs::RelativeAgeTextAt(c.time, now, PickChinese), c.chinese) << c.name;
    }
}

TEST(RelativeAgeText, UsesTheCurrentTime) {
    // `RelativeAgeText` picks the language itself, so the expected text has to follow the user's
    // interface language.
    const bool chinese = PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_CHINESE;
    const std::wstring just_now = chinese ? L"刚才" : L"Just now";
    EXPECT_EQ(quorl::fs::RelativeAgeText(0), just_now);
    // Ten minutes ahead keeps the time in the future even if the test is held up between the two
    // clock readings.
    EXPECT_EQ(quorl::fs::RelativeAgeText(UnixNow() + 600), just_now);
    // The age starts at 259,205 s, just past three days, so a delay before the second clock
    // reading cannot change the result until almost another day has gone by.
    EXPECT_EQ(quorl::fs::RelativeAgeText(UnixNow() - 3 * 86400 - 5), chinese ? L"3 天前" : L"3 days ago");
}

}  // namespace
