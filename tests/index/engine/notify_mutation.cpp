/*
 * Damages notification buffers at random and checks that reading and applying them stays within
 * bounds. ReaderKeepsItsRules walks the records alone; ApplyKeepsItsRules feeds the same bytes to
 * a small engine over a fake file system and then uses the reader to learn whether they were
 * damaged. Both return an empty string on success.
 */
#include "tests/index/engine/notify_mutation.h"

#include <cstdint>
#include <mutex>

#include "index/engine/notify_records.h"
#include "tests/index/engine/fuzz/fuzz_mutate.h"

#ifdef _WIN32
#include <windows.h>

#include "index/engine/engine.h"
#include "tests/index/engine/fake_volume_access.h"
#endif

namespace quorl::index::testing {

NotifyBytes MutateNotifyBuffer(const NotifyBytes& seed, std::mt19937_64& random) {
    std::string bytes(seed.begin(), seed.end());
    if (fuzz::Below(random, 6) == 0) fuzz::Reshape(bytes, random);
    for (uint64_t edits = 1 + fuzz::Below(random, 8); edits > 0 && !bytes.empty(); --edits) {
        // The header words decide where everything lies: most edits go to the first bytes of a record.
        const size_t at = fuzz::Below(random, 3) == 0 ? fuzz::Below(random, bytes.size())
                                                      : (fuzz::Below(random, bytes.size()) & ~size_t{31}) +
                                                            fuzz::Below(random, 12);
        // Block start plus offset can pass the end, as 64 + 11 does in 70 bytes; such an edit is
        // dropped.
        if (at < bytes.size()) fuzz::MutateAt(bytes, at, random);
    }
    return NotifyBytes(bytes.begin(), bytes.end());
}

std::string ReaderKeepsItsRules(const NotifyBytes& bytes, bool& accepted) {
    NotifyReader reader(bytes.data(), bytes.size());
    NotifyRecord record;
    NotifyStep step = NotifyStep::Record;
    size_t records = 0;
    size_t previous = 0;
    while ((step = reader.Next(record)) == NotifyStep::Record) {
        if (records > 0 && record.offset < previous + kNotifyMinRecordBytes) return "a record less than 16 bytes on";
        if (record.offset + kNotifyMinRecordBytes > bytes.size()) return "a record past the end";
        if (record.name_offset + record.name_bytes > bytes.size()) return "a name past the end";
        if ((record.name_bytes & 1) != 0) return "a name of half a unit";
        previous = record.offset;
        // Bounds the loop even if the reader never ended: 40 bytes hold at most two records of 16.
        if (++records > bytes.size() / kNotifyMinRecordBytes) return "more records than the bytes hold";
    }
    // Set only when no rule was broken; on a failure the caller's value stays as it was.
    accepted = step == NotifyStep::End;
    return {};
}

#ifdef _WIN32
namespace {

// Unix time 1700000000 as a FILETIME: shifted by the seconds between 1601 and 1970, then turned
// into 100 ns ticks.
constexpr uint64_t kMutationWriteTime = (1700000000ull + 11644473600ull) * 10000000ull;

void FillMutationFileSystem(test::FakeVolumeAccess& access) {
    test::FakeVolumeAccess::Item file;
    file.attributes = FILE_ATTRIBUTE_ARCHIVE;
    file.size = 10;
    file.write_time = kMutationWriteTime;
    test::FakeVolumeAccess::Item folder;
    folder.attributes = FILE_ATTRIBUTE_DIRECTORY;
    for (const wchar_t* path : {L"C:\\w\\new.txt", L"C:\\w\\made\\deep\\x.txt", L"C:\\w\\c.txt"}) {
        access.SetItem(path, file);
    }
    access.SetItem(L"C:\\w\\arrived", folder);
    fs::DirEntry inner;
    inner.name = L"inner.txt";
    inner.attributes = FILE_ATTRIBUTE_ARCHIVE;
    fs::DirEntry nested;
    nested.name = L"arrived";
    nested.attributes = FILE_ATTRIBUTE_DIRECTORY;
    access.SetListing(L"C:\\w\\arrived", {inner, nested});
}

// The items the seed's names probe; made once and shared by every round.
const test::FakeVolumeAccess& MutationFileSystem() {
    static test::FakeVolumeAccess access;
    // The static initializer runs the filling once, after access is constructed and before the
    // first return.
    static const bool filled = (FillMutationFileSystem(access), true);
    (void)filled;
    return access;
}

}  // namespace

std::string ApplyKeepsItsRules(const NotifyBytes& bytes, bool& accepted) {
    Engine engine(MutationFileSystem());
    engine.running.store(true);
    for (const wchar_t* path : {L"C:\\w\\docs\\a.txt", L"C:\\w\\docs\\sub\\b.txt", L"C:\\w\\c.txt"}) {
        engine.EnsurePath(engine.overlay, path, false, true);
    }
    uint64_t taken = 0;
    {
        // The index lock is held exclusively while the change is applied, and released before the
        // checks.
        std::lock_guard exclusive(engine.index_lock);
        taken = engine.ApplyDirectoryChange(L"C:\\w", bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    bool read_to_end = false;
    if (std::string failure = ReaderKeepsItsRules(bytes, read_to_end); !failure.empty()) return failure;
    accepted = read_to_end;
    if (taken > bytes.size() / kNotifyMinRecordBytes) return "more records taken than the bytes hold";
    // The rule runs one way: damage must leave a rebuild pending, but a pending rebuild on an
    // intact buffer is no failure.
    if (!read_to_end && !engine.rebuild_pending.load()) return "damage without a gap";
    return {};
}
#endif

}  // namespace quorl::index::testing
