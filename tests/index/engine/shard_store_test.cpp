// The shard store: folder ids, the manifest's bytes and reading, base checks, the five slot states
// and publishing into the slot not in force.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "index/engine/index_directory.h"
#include "index/engine/shard_manifest.h"
#include "index/engine/shard_store.h"
#include "index/engine/snapshot_format.h"
#include "index/engine/volume_wal_path.h"
#include "tests/support/temp_dir.h"

namespace quorl::index {
namespace {

constexpr uint64_t kAllOnes = std::numeric_limits<uint64_t>::max();

// A base file of `size` bytes: magic, version and stamp in the header, the rest `fill`.
std::string BaseBytes(uint32_t version, uint64_t built, size_t size = 256, char fill = 'x',
                      const char* magic = "QIDX") {
    std::string bytes(size, fill);
    if (size >= 24) {
        std::memcpy(bytes.data(), magic, 4);
        std::memcpy(bytes.data() + 4, &version, 4);
        std::memcpy(bytes.data() + 16, &built, 8);
    }
    return bytes;
}

std::string Utf16Bytes(const std::wstring& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

std::string Narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t unit : text) out += static_cast<char>(unit);
    return out;
}

class ShardStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        paths_ = MakeShardPaths(dir_.Path(), L"aggregate");
        ASSERT_FALSE(paths_.directory.empty());
    }
    void Write(const std::wstring& path, const std::string& bytes) { ASSERT_TRUE(test::WriteBytes(path, bytes)); }
    std::string Read(const std::wstring& path) {
        std::string bytes;
        EXPECT_TRUE(test::ReadBytes(path, bytes)) << Narrow(path);
        return bytes;
    }
    // A manifest naming `slot` with the size and hash of the file that is there now.
    ShardManifest Published(uint8_t slot, uint64_t built, uint64_t generation) {
        ShardManifest m;
        m.version = kShardLayoutVersion;
        m.generation = generation;
        m.active_built = built;
        m.active_slot = slot;
        m.previous_slot = static_cast<uint8_t>(1 - slot);
        m.active_bytes = Read(paths_.Slot(slot)).size();
        m.active_crc64 = HashFile(paths_.Slot(slot));
        m.source_id = L"aggregate";
        return m;
    }

    test::TempDir dir_;
    ShardPaths paths_;
};

TEST_F(ShardStoreTest, ShardFoldersAreNamedByTheKeysHash) {
    EXPECT_EQ(ShardDirectoryId(L"aggregate"), L"9ACBEFD40DDAC9E8");
    EXPECT_EQ(paths_.directory, dir_.Path() + L"\\9ACBEFD40DDAC9E8");
    EXPECT_EQ(paths_.manifest, paths_.directory + L"\\manifest.json");
    EXPECT_EQ(paths_.base_a, paths_.directory + L"\\base-a.bin");
    EXPECT_EQ(paths_.base_b, paths_.directory + L"\\base-b.bin");
    EXPECT_EQ(paths_.wal_a, paths_.directory + L"\\wal-a.log");
    EXPECT_EQ(paths_.wal_b, paths_.directory + L"\\wal-b.log");
    EXPECT_NE(GetFileAttributesW(paths_.directory.c_str()), INVALID_FILE_ATTRIBUTES);

    const std::wstring root = dir_.Child(L"volumes");
    const ShardPaths lower = MakeShardPaths(root, L"c:\\");
    const ShardPaths upper = MakeShardPaths(root, L"C:\\");
    EXPECT_EQ(lower.directory, upper.directory);
    EXPECT_NE(lower.directory, MakeShardPaths(root, L"D:\\").directory);
    EXPECT_NE(GetFileAttributesW(lower.directory.c_str()), INVALID_FILE_ATTRIBUTES);

    EXPECT_TRUE(MakeShardPaths(L"", L"aggregate").base_a.empty());
    EXPECT_TRUE(MakeShardPaths(root, L"").manifest.empty());
    // No parent folders are made.
    EXPECT_TRUE(MakeShardPaths(dir_.Child(L"no\\such"), L"k").directory.size() > 0);
    EXPECT_EQ(GetFileAttributesW(dir_.Child(L"no").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(ShardStoreTest, StoreRootsFollowTheIndexDirectoryAndScope) {
    SetIndexDirectoryOverride(dir_.Path());
    EXPECT_EQ(ShardStoreRoot(), dir_.Path() + L"\\v9");
    EXPECT_EQ(VolumeShardRoot(), dir_.Path() + L"\\v9\\volumes");
    EXPECT_EQ(VolumeWalPath(L" c:\\ "), MakeShardPaths(dir_.Path() + L"\\Volumes", L"C:\\").wal_a);

    SetMachineScope(false);
    EXPECT_TRUE(AggregateShardPaths().directory.empty());
    EXPECT_EQ(CurrentSnapshotPath(), dir_.Path() + L"\\quorl-index.bin");

    SetMachineScope(true);
    const ShardPaths aggregate = AggregateShardPaths();
    EXPECT_EQ(aggregate.directory, dir_.Path() + L"\\v9\\9ACBEFD40DDAC9E8");
    // Nothing usable: the aggregate's first slot.
    EXPECT_EQ(CurrentSnapshotPath(), aggregate.base_a);
    Write(aggregate.base_b, BaseBytes(14, 500));
    EXPECT_EQ(CurrentSnapshotPath(), aggregate.base_b);
    SetMachineScope(false);
    SetIndexDirectoryOverride(L"");
}

TEST_F(ShardStoreTest, ManifestIsWrittenInItsExactShape) {
    ShardManifest m;
    m.version = 3;  // always written as the layout version
    m.generation = 12;
    m.active_built = 1700000000;
    m.active_wal_bytes = 0;
    m.active_slot = 1;
    m.previous_slot = 0;
    m.active_bytes = kAllOnes;
    m.active_crc64 = 0x0123456789ABCDEFull;
    m.source_id = L"\\\\?\\Volume{1}\\ \"q\"";
    const std::wstring expected =
        L"{\n"
        L"  \"version\":9,\n"
        L"  \"generation\":12,\n"
        L"  \"active_built\":1700000000,\n"
        L"  \"active_wal_bytes\":0,\n"
        L"  \"active_slot\":1,\n"
        L"  \"previous_slot\":0,\n"
        L"  \"active_bytes\":18446744073709551615,\n"
        L"  \"active_crc64\":81985529216486895,\n"
        L"  \"source_id\":\"\\\\\\\\?\\\\Volume{1}\\\\ \\\"q\\\"\"\n"
        L"}\n";
    EXPECT_EQ(WriteShardManifest(m), expected);

    ASSERT_TRUE(SaveShardManifest(paths_.manifest, m, nullptr));
    // UTF-16LE, no byte-order mark, and no temporary file left.
    EXPECT_EQ(Read(paths_.manifest), Utf16Bytes(expected));
    EXPECT_FALSE(test::FileExists(paths_.manifest + L".tmp"));

    ShardManifest back;
    ASSERT_TRUE(ReadShardManifest(paths_.manifest, back, nullptr));
    EXPECT_EQ(back.version, 9u);
    EXPECT_EQ(back.generation, 12u);
    EXPECT_EQ(back.active_built, 1700000000u);
    EXPECT_EQ(back.active_slot, 1);
    EXPECT_EQ(back.previous_slot, 0);
    EXPECT_EQ(back.active_bytes, kAllOnes);
    EXPECT_EQ(back.active_crc64, 0x0123456789ABCDEFull);
    EXPECT_EQ(back.source_id, m.source_id);
}

TEST_F(ShardStoreTest, SavingRefusesBadArgumentsAndKeepsTheOldManifest) {
    ShardManifest m;
    std::wstring error;
    EXPECT_FALSE(SaveShardManifest(paths_.manifest, m, &error));
    EXPECT_EQ(error, L"分片清单参数无效");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    m.source_id = L"aggregate";
    error.clear();
    EXPECT_FALSE(SaveShardManifest(L"", m, &error));
    EXPECT_EQ(error, L"分片清单参数无效");
    EXPECT_FALSE(test::FileExists(paths_.manifest));

    // A manifest path that is a folder cannot be replaced: the old one (here: the folder) stays.
    ASSERT_TRUE(CreateDirectoryW(dir_.Child(L"taken").c_str(), nullptr));
    error.clear();
    EXPECT_FALSE(SaveShardManifest(dir_.Child(L"taken"), m, &error));
    EXPECT_EQ(error, L"无法发布分片清单");
    EXPECT_FALSE(test::FileExists(dir_.Child(L"taken.tmp")));

    // No folder for the temporary file.
    error.clear();
    EXPECT_FALSE(SaveShardManifest(dir_.Child(L"none\\manifest.json"), m, &error));
    EXPECT_EQ(error, L"无法创建分片清单临时文件");
    EXPECT_NE(GetLastError(), 0u);
}

struct ManifestCase {
    const char* what;
    std::string bytes;  // empty: no file at all
    bool ok;
    const wchar_t* error;
    uint32_t version;
    uint8_t active_slot;
    uint8_t previous_slot;
    uint64_t crc;
    std::wstring source;
};

std::string Padded(const std::wstring& object, size_t bytes) {
    std::wstring text = object;
    text.resize(bytes / 2, L' ');
    std::string out = Utf16Bytes(text);
    if (bytes % 2) out.push_back(' ');
    return out;
}

TEST_F(ShardStoreTest, ManifestsAreReadOrRefusedWithTheirError) {
    const std::wstring object = L"{\"active_slot\":1,\"source_id\":\"aggregate\"}";
    const std::vector<ManifestCase> cases = {
        {"missing file", "", true, L"", 1, 0, 1, 0, L""},
        {"empty file", std::string("\0", 0) + "", false, L"分片清单损坏", 0, 0, 0, 0, L""},
        {"65536 bytes", Padded(object, 65536), true, L"", 1, 1, 1, 0, L"aggregate"},
        {"65537 bytes", Padded(object, 65537), false, L"分片清单损坏", 0, 0, 0, 0, L""},
        {"odd size", Padded(object, object.size() * 2 + 1), false, L"分片清单损坏", 0, 0, 0, 0, L""},
        {"no brace", Utf16Bytes(L"\"source_id\":\"aggregate\""), false, L"分片清单损坏", 0, 0, 0, 0, L""},
        {"slots out of range", Utf16Bytes(L"{\"active_slot\":7,\"previous_slot\":-3,\"source_id\":\"v\"}"), true, L"",
         1, 1, 0, 0, L"v"},
        {"slots the other way", Utf16Bytes(L"{\"active_slot\":-3,\"previous_slot\":7,\"source_id\":\"v\"}"), true,
         L"", 1, 0, 1, 0, L"v"},
        {"version below one", Utf16Bytes(L"{\"version\":-4,\"source_id\":\"v\"}"), true, L"", 1, 0, 1, 0, L"v"},
        {"version kept", Utf16Bytes(L"{\"version\":12,\"source_id\":\"v\"}"), true, L"", 12, 0, 1, 0, L"v"},
        {"hash past 64 bits", Utf16Bytes(L"{\"active_crc64\":184467440737095516160,\"source_id\":\"v\"}"), true, L"",
         1, 0, 1, kAllOnes, L"v"},
        {"hash at the limit", Utf16Bytes(L"{\"active_crc64\":18446744073709551615}"), true, L"", 1, 0, 1, kAllOnes,
         L""},
        {"hash one past the limit", Utf16Bytes(L"{\"active_crc64\":18446744073709551616}"), true, L"", 1, 0, 1,
         kAllOnes, L""},
        {"signed hash", Utf16Bytes(L"{\"active_crc64\":-5}"), true, L"", 1, 0, 1, 0, L""},
        {"hash as text", Utf16Bytes(L"{\"active_crc64\":\"5\"}"), true, L"", 1, 0, 1, 0, L""},
        {"fractional hash", Utf16Bytes(L"{\"active_crc64\":12.5}"), true, L"", 1, 0, 1, 12, L""},
        // Not one well-formed object: every member reads as missing.
        {"trailing junk", Utf16Bytes(L"{\"active_slot\":1,\"source_id\":\"v\"} x"), true, L"", 1, 0, 1, 0, L""},
        {"cut off", Utf16Bytes(L"{\"active_slot\":1,\"source_id\":\"v\""), true, L"", 1, 0, 1, 0, L""},
    };
    for (const ManifestCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring path = dir_.Child(L"m.json");
        DeleteFileW(path.c_str());
        if (std::string(c.what) != "missing file") Write(path, c.bytes);
        ShardManifest m;
        m.generation = 77;  // overwritten on success
        std::wstring error;
        EXPECT_EQ(ReadShardManifest(path, m, &error), c.ok);
        EXPECT_EQ(error, c.error);
        if (!c.ok) continue;
        EXPECT_EQ(m.version, c.version);
        EXPECT_EQ(m.generation, 0u);
        EXPECT_EQ(m.active_slot, c.active_slot);
        EXPECT_EQ(m.previous_slot, c.previous_slot);
        EXPECT_EQ(m.active_crc64, c.crc);
        EXPECT_EQ(m.source_id, c.source);
    }

    // A manifest that exists but cannot be opened.
    const std::wstring locked = dir_.Child(L"locked.json");
    Write(locked, Utf16Bytes(object));
    HANDLE exclusive = CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
    ShardManifest m;
    std::wstring error;
    EXPECT_FALSE(ReadShardManifest(locked, m, &error));
    EXPECT_EQ(error, L"无法读取分片清单");
    CloseHandle(exclusive);
}

TEST_F(ShardStoreTest, BasesAreCheckedBeforeUse) {
    struct BaseCase {
        const char* what;
        std::string bytes;
        uint64_t size;
        bool use_hash;
        bool ok;
    };
    const std::vector<BaseCase> cases = {
        {"current version", BaseBytes(14, 9), 0, false, true},
        {"oldest version", BaseBytes(7, 9), 0, false, true},
        {"127 bytes", BaseBytes(14, 9, 127), 0, false, false},
        {"128 bytes", BaseBytes(14, 9, 128), 0, false, true},
        {"version 6", BaseBytes(6, 9), 0, false, false},
        {"version 15", BaseBytes(15, 9), 0, false, false},
        {"version 8 without a stamp", BaseBytes(8, 0), 0, false, false},
        {"version 9 without a stamp", BaseBytes(9, 0), 0, false, true},
        {"other magic", BaseBytes(14, 9, 256, 'x', "QIDY"), 0, false, false},
        {"expected size", BaseBytes(14, 9, 300), 300, false, true},
        {"other size", BaseBytes(14, 9, 300), 301, false, false},
        {"expected hash", BaseBytes(14, 9), 0, true, true},
    };
    for (const BaseCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring path = dir_.Child(L"base.bin");
        Write(path, c.bytes);
        const uint64_t hash = c.use_hash ? HashFile(path) : 0;
        EXPECT_EQ(ValidateShardBase(path, c.size, hash), c.ok);
    }
    const std::wstring path = dir_.Child(L"base.bin");
    Write(path, BaseBytes(14, 9));
    const uint64_t hash = HashFile(path);
    EXPECT_NE(hash, 0u);
    Write(path, BaseBytes(14, 9, 256, 'y'));
    EXPECT_FALSE(ValidateShardBase(path, 0, hash));
    EXPECT_FALSE(ValidateShardBase(dir_.Child(L"missing.bin"), 0, 0));
    EXPECT_FALSE(ValidateShardBase(dir_.Path(), 0, 0));
    EXPECT_EQ(HashFile(dir_.Child(L"missing.bin")), 0u);

    // The hash is FNV-1a 64 over the bytes, across the reader's blocks too.
    std::string big = BaseBytes(14, 9, (1u << 20) + 77, 'z');
    uint64_t expected = 0xCBF29CE484222325ull;
    for (unsigned char byte : big) {
        expected ^= byte;
        expected *= 0x100000001B3ull;
    }
    Write(path, big);
    EXPECT_EQ(HashFile(path), expected);
}

TEST_F(ShardStoreTest, EachSlotStateLoadsItsBase) {
    ShardManifest m;
    std::wstring base;
    std::wstring error;

    // Empty: nothing in either slot.
    EXPECT_FALSE(LoadActiveShard(paths_, m, base, &error));
    EXPECT_EQ(error, L"没有可用的 V9 分片");
    // An earlier text is kept.
    error = L"earlier";
    EXPECT_FALSE(LoadActiveShard(paths_, m, base, &error));
    EXPECT_EQ(error, L"earlier");

    // Unmanaged: no manifest, both slots valid with equal stamps: the later slot, "unknown".
    Write(paths_.base_a, BaseBytes(14, 1000, 256, 'a'));
    Write(paths_.base_b, BaseBytes(14, 1000, 256, 'b'));
    ASSERT_TRUE(LoadActiveShard(paths_, m, base, nullptr));
    EXPECT_EQ(base, paths_.base_b);
    EXPECT_EQ(m.source_id, L"unknown");
    EXPECT_EQ(m.version, 9u);
    EXPECT_EQ(m.generation, 1u);
    EXPECT_EQ(m.active_built, 1000u);
    EXPECT_EQ(m.active_slot, 1);
    EXPECT_EQ(m.previous_slot, 0);
    EXPECT_EQ(m.active_bytes, 0u);
    EXPECT_EQ(m.active_crc64, 0u);
    EXPECT_FALSE(test::FileExists(paths_.manifest));  // the scan writes nothing
    // The newer stamp wins whatever its slot; a version-9 base without a stamp is never chosen.
    Write(paths_.base_a, BaseBytes(14, 1001, 256, 'a'));
    ASSERT_TRUE(LoadActiveShard(paths_, m, base, nullptr));
    EXPECT_EQ(base, paths_.base_a);
    Write(paths_.base_a, BaseBytes(9, 0, 256, 'a'));
    DeleteFileW(paths_.base_b.c_str());
    EXPECT_FALSE(LoadActiveShard(paths_, m, base, nullptr));
    // A manifest without source counts as none; so does a damaged one.
    Write(paths_.base_b, BaseBytes(14, 1000, 256, 'b'));
    ShardManifest no_source = Published(1, 1000, 4);
    no_source.source_id.clear();
    Write(paths_.manifest, Utf16Bytes(WriteShardManifest(no_source)));
    ASSERT_TRUE(LoadActiveShard(paths_, m, base, nullptr));
    EXPECT_EQ(m.source_id, L"unknown");
    Write(paths_.manifest, "{");
    ASSERT_TRUE(LoadActiveShard(paths_, m, base, nullptr));
    EXPECT_EQ(m.source_id, L"unknown");
    EXPECT_EQ(base, paths_.base_b);

    // Published: the active slot, even when the other slot is newer.
    Write(paths_.base_a, BaseBytes(14, 2000, 256, 'a'));
    Write(paths_.base_b, BaseBytes(14, 1000, 256, 'b'));
    const ShardManifest published = Published(1, 1000, 5);
    ASSERT_TRUE(SaveShardManifest(paths_.manifest, published, nullptr));
    ASSERT_TRUE(LoadActiveShard(paths_, m, base, nullptr));
    EXPECT_EQ(base, paths_.base_b);
    EXPECT_EQ(m.generation, 5u);
    EXPECT_EQ(m.source_id, L"aggregate");

    // Damaged active: its hash no longer matches; the previous slot, manifest rewritten.
    Write(paths_.base_b, BaseBytes(14, 1000, 256, 'B'));
    ASSERT_TRUE(LoadActiveShard(paths_, m, base, nullptr));
    EXPECT_EQ(base, paths_.base_a);
    EXPECT_EQ(m.active_slot, 0);
    EXPECT_EQ(m.previous_slot, 1);
    EXPECT_EQ(m.active_built, 2000u);
    EXPECT_EQ(m.active_bytes, 256u);
    EXPECT_EQ(m.active_crc64, HashFile(paths_.base_a));
    EXPECT_EQ(m.generation, 4u);
    EXPECT_EQ(m.source_id, L"aggregate");
    ShardManifest stored;
    ASSERT_TRUE(ReadShardManifest(paths_.manifest, stored, nullptr));
    EXPECT_EQ(WriteShardManifest(stored), WriteShardManifest(m));
    // Generation 0 stays 0 on a fall-back.
    ShardManifest zero = Published(0, 2000, 0);
    zero.active_crc64 ^= 1;
    ASSERT_TRUE(SaveShardManifest(paths_.manifest, zero, nullptr));
    ASSERT_TRUE(LoadActiveShard(paths_, m, base, nullptr));
    EXPECT_EQ(base, paths_.base_b);
    EXPECT_EQ(m.generation, 0u);

    // Both damaged: the active base fails its size, the previous slot is no base at all: the scan
    // finds the active file as an unmanaged one.
    Write(paths_.base_a, BaseBytes(14, 3000, 256, 'a'));
    ShardManifest sized = Published(0, 3000, 8);
    sized.active_bytes = 999;
    ASSERT_TRUE(SaveShardManifest(paths_.manifest, sized, nullptr));
    Write(paths_.base_b, "not a base");
    ASSERT_TRUE(LoadActiveShard(paths_, m, base, nullptr));
    EXPECT_EQ(base, paths_.base_a);
    EXPECT_EQ(m.source_id, L"unknown");
    ASSERT_TRUE(ReadShardManifest(paths_.manifest, stored, nullptr));
    EXPECT_EQ(stored.generation, 8u);  // left as it was
    // ... and with neither a usable file: nothing.
    Write(paths_.base_a, BaseBytes(8, 0));
    error.clear();
    EXPECT_FALSE(LoadActiveShard(paths_, m, base, &error));
    EXPECT_EQ(error, L"没有可用的 V9 分片");
    // A manifest naming one slot as both: no fall-back, the scan decides.
    Write(paths_.base_a, BaseBytes(14, 4000, 256, 'a'));
    Write(paths_.base_b, BaseBytes(14, 3999, 256, 'b'));
    ShardManifest same = Published(1, 3999, 3);
    same.previous_slot = 1;
    same.active_crc64 ^= 1;
    ASSERT_TRUE(SaveShardManifest(paths_.manifest, same, nullptr));
    ASSERT_TRUE(LoadActiveShard(paths_, m, base, nullptr));
    EXPECT_EQ(base, paths_.base_a);
    EXPECT_EQ(m.source_id, L"unknown");
}

TEST_F(ShardStoreTest, PublishWritesTheSlotNotInForce) {
    ShardManifest m;
    std::wstring error;
    const std::wstring incoming = dir_.Child(L"new.bin.tmp");

    // Into an empty shard: slot A, generation 1, "aggregate".
    Write(incoming, BaseBytes(14, 100, 300, '1'));
    const uint64_t first_hash = HashFile(incoming);
    ASSERT_TRUE(PublishShardBase(paths_, incoming, 100, 0, m, &error));
    EXPECT_FALSE(test::FileExists(incoming));
    EXPECT_EQ(Read(paths_.base_a), BaseBytes(14, 100, 300, '1'));
    EXPECT_FALSE(test::FileExists(paths_.base_b));
    EXPECT_EQ(m.generation, 1u);
    EXPECT_EQ(m.active_slot, 0);
    EXPECT_EQ(m.previous_slot, 1);
    EXPECT_EQ(m.active_built, 100u);
    EXPECT_EQ(m.active_bytes, 300u);
    EXPECT_EQ(m.active_crc64, first_hash);
    EXPECT_EQ(m.source_id, L"aggregate");
    EXPECT_EQ(Read(paths_.manifest), Utf16Bytes(WriteShardManifest(m)));

    // The next goes to B, the one after to A again; the old base stays untouched meanwhile.
    Write(incoming, BaseBytes(14, 200, 256, '2'));
    ASSERT_TRUE(PublishShardBase(paths_, incoming, 200, 0, m, nullptr, L"C:\\"));
    EXPECT_EQ(Read(paths_.base_b), BaseBytes(14, 200, 256, '2'));
    EXPECT_EQ(Read(paths_.base_a), BaseBytes(14, 100, 300, '1'));
    EXPECT_EQ(m.active_slot, 1);
    EXPECT_EQ(m.previous_slot, 0);
    EXPECT_EQ(m.generation, 2u);
    EXPECT_EQ(m.source_id, L"C:\\");
    Write(incoming, BaseBytes(14, 300, 256, '3'));
    ASSERT_TRUE(PublishShardBase(paths_, incoming, 300, 0, m, nullptr));
    EXPECT_EQ(Read(paths_.base_a), BaseBytes(14, 300, 256, '3'));
    EXPECT_EQ(m.active_slot, 0);
    EXPECT_EQ(m.generation, 3u);
    EXPECT_EQ(m.source_id, L"C:\\");  // kept from the manifest
    std::wstring base;
    ShardManifest loaded;
    ASSERT_TRUE(LoadActiveShard(paths_, loaded, base, nullptr));
    EXPECT_EQ(base, paths_.base_a);
    EXPECT_EQ(WriteShardManifest(loaded), WriteShardManifest(m));

    // A file that is no base is refused before anything moves.
    Write(incoming, BaseBytes(15, 400));
    error.clear();
    EXPECT_FALSE(PublishShardBase(paths_, incoming, 400, 0, m, &error));
    EXPECT_EQ(error, L"V9 base 校验失败");
    EXPECT_TRUE(test::FileExists(incoming));
    EXPECT_EQ(Read(paths_.base_b), BaseBytes(14, 200, 256, '2'));
    EXPECT_EQ(m.generation, 3u);

    // A target slot that cannot be replaced (a folder is in the way): the manifest stays.
    DeleteFileW(paths_.base_b.c_str());
    ASSERT_TRUE(CreateDirectoryW(paths_.base_b.c_str(), nullptr));
    Write(incoming, BaseBytes(14, 500));
    error.clear();
    EXPECT_FALSE(PublishShardBase(paths_, incoming, 500, 0, m, &error));
    EXPECT_EQ(error, L"无法发布 V9 base");
    ASSERT_TRUE(LoadActiveShard(paths_, loaded, base, nullptr));
    EXPECT_EQ(loaded.generation, 3u);
    EXPECT_EQ(base, paths_.base_a);
}

TEST_F(ShardStoreTest, PublishAfterAnUnmanagedScanKeepsItsSource) {
    // No manifest, equal stamps: the scan picks B, so the publish writes A and keeps "unknown".
    Write(paths_.base_a, BaseBytes(14, 1000, 256, 'a'));
    Write(paths_.base_b, BaseBytes(14, 1000, 256, 'b'));
    const std::wstring incoming = dir_.Child(L"new.bin.tmp");
    Write(incoming, BaseBytes(14, 1100, 256, 'n'));
    ShardManifest m;
    ASSERT_TRUE(PublishShardBase(paths_, incoming, 1100, 0, m, nullptr));
    EXPECT_EQ(Read(paths_.base_a), BaseBytes(14, 1100, 256, 'n'));
    EXPECT_EQ(Read(paths_.base_b), BaseBytes(14, 1000, 256, 'b'));
    EXPECT_EQ(m.active_slot, 0);
    EXPECT_EQ(m.generation, 2u);
    EXPECT_EQ(m.source_id, L"unknown");
}

// Seeded damage to a published manifest: each is read or refused with its own error, never more.
TEST_F(ShardStoreTest, DamagedManifestsAreReadOrRefused) {
    ShardManifest m;
    m.generation = 41;
    m.active_built = 1700000123;
    m.active_slot = 1;
    m.previous_slot = 0;
    m.active_bytes = 123456;
    m.active_crc64 = 0xFEDCBA9876543210ull;
    m.source_id = L"\\\\?\\Volume{abc}\\";
    const std::string good = Utf16Bytes(WriteShardManifest(m));
    Write(paths_.base_a, BaseBytes(14, 5, 256, 'a'));
    Write(paths_.base_b, BaseBytes(14, 6, 256, 'b'));
    uint32_t seed = 0x5EED1234u;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    int read = 0, refused = 0;
    for (int round = 0; round < 400; ++round) {
        std::string bytes = good;
        const int edits = 1 + static_cast<int>(next() % 4);
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            const size_t at = next() % bytes.size();
            switch (next() % 4) {
                case 0: bytes[at] = static_cast<char>(next()); break;
                case 1: bytes.resize(at); break;
                case 2: bytes.insert(at, 1, static_cast<char>(next())); break;
                default: bytes.erase(at, 1 + next() % 8); break;
            }
        }
        Write(paths_.manifest, bytes);
        ShardManifest out;
        std::wstring error;
        if (ReadShardManifest(paths_.manifest, out, &error)) {
            ++read;
            EXPECT_TRUE(error.empty());
            EXPECT_LE(out.active_slot, 1);
            EXPECT_LE(out.previous_slot, 1);
            EXPECT_GE(out.version, 1u);
        } else {
            ++refused;
            EXPECT_EQ(error, L"分片清单损坏") << round;
        }
        // Whatever the manifest, the loader still finds a base in one of the slots.
        std::wstring base;
        ShardManifest loaded;
        ASSERT_TRUE(LoadActiveShard(paths_, loaded, base, nullptr)) << round;
        EXPECT_TRUE(base == paths_.base_a || base == paths_.base_b);
    }
    EXPECT_GT(read, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace quorl::index
