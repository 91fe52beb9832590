/*
 * Checks the volume device interface, on the fake that other engine tests build on and on the real
 * Windows implementation. In the fake tests a volume is described to the access object, a device
 * is opened on it, and answers queued on the access object come back through the device in order,
 * while a call log records what was asked. Opening in Read or Watch mode matters, since waiting
 * for journal records works only on a watching device. The last two tests open drive C: one
 * expects the failures Wine gives, the other needs Windows and administrator rights and reads the
 * geometry, one table record and the journal state.
 */
#include "index/engine/volume_device.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/unique_handle.h"
#include "index/engine/mft_reader.h"
#include "index/engine/volume_access.h"
#include "tests/index/engine/fake_volume_access.h"
#include "tests/support/wine.h"

namespace quorl::index {
namespace {

using Reply = test::FakeVolumeAccess::DeviceReply;
using Event = common::UniqueHandle<common::KernelHandleTraits>;

// The output of a journal read begins with an 8-byte USN from which to continue, followed by the
// records. These 8 bytes alone are therefore a valid answer that carries no records.
std::vector<unsigned char> Usn(int64_t usn) {
    std::vector<unsigned char> bytes(sizeof(usn));
    std::memcpy(bytes.data(), &usn, sizeof(usn));
    return bytes;
}

// Copies the bytes out because a plain byte buffer need not be aligned for an int64_t.
int64_t FirstUsn(const unsigned char* bytes) {
    int64_t usn = 0;
    std::memcpy(&usn, bytes, sizeof(usn));
    return usn;
}

TEST(FakeVolumeDevice, OpensOnlyTheTestVolumesAndCountsWhatIsOpen) {
    test::FakeVolumeAccess access;
    test::FakeVolumeAccess::Volume refused;
    refused.open_error = ERROR_ACCESS_DENIED;
    access.SetVolume(L'X', {});
    access.SetVolume(L'Y', refused);

    // The lower-case x must find the volume set as X. C and Z were never set, so they are not
    // found, even though the machine running the test may have such drives.
    const struct {
        wchar_t letter;
        uint32_t error;
    } cases[] = {{L'x', 0}, {L'Y', ERROR_ACCESS_DENIED}, {L'C', ERROR_FILE_NOT_FOUND}, {L'Z', ERROR_FILE_NOT_FOUND}};
    for (const auto& c : cases) {
        // A value no case expects, so a successful open has to write 0 itself rather than leave
        // the variable alone.
        uint32_t error = 12345;
        const std::unique_ptr<VolumeDevice> device = access.Open(c.letter, VolumeOpenMode::Read, error);
        EXPECT_EQ(error, c.error) << static_cast<char>(c.letter);
        EXPECT_EQ(device != nullptr, c.error == 0) << static_cast<char>(c.letter);
    }
    uint32_t error = 0;
    {
        const std::unique_ptr<VolumeDevice> first = access.Open(L'X', VolumeOpenMode::Read, error);
        const std::unique_ptr<VolumeDevice> second = access.Open(L'X', VolumeOpenMode::Watch, error);
        EXPECT_EQ(access.Calls(L'X').open_devices, 2u);
    }
    // The count of open devices falls back to 0 once both are destroyed, but the log of opens
    // stays. Its first Read is the lower-case x from the loop above.
    const test::FakeVolumeAccess::VolumeCalls calls = access.Calls(L'X');
    EXPECT_EQ(calls.open_devices, 0u);
    EXPECT_EQ(calls.opens, (std::vector<VolumeOpenMode>{VolumeOpenMode::Read, VolumeOpenMode::Read,
                                                        VolumeOpenMode::Watch}));
}

TEST(FakeVolumeDevice, AnswersTheJournalAsDescribed) {
    test::FakeVolumeAccess access;
    test::FakeVolumeAccess::Volume volume;
    // The journal stays inactive until CreateJournal is called, so the first query fails and the
    // second gives the id and position described here.
    volume.journal_active = false;
    volume.journal_id = 0x77;
    volume.next_usn = 4096;
    access.SetVolume(L'X', volume);
    uint32_t error = 0;
    const std::unique_ptr<VolumeDevice> device = access.Open(L'X', VolumeOpenMode::Read, error);
    ASSERT_NE(device, nullptr);

    USN_JOURNAL_DATA_V0 data{};
    EXPECT_EQ(device->QueryJournal(data), static_cast<uint32_t>(ERROR_JOURNAL_NOT_ACTIVE));
    EXPECT_EQ(device->CreateJournal(0x2000000, 0x400000), 0u);
    ASSERT_EQ(device->QueryJournal(data), 0u);
    EXPECT_EQ(data.UsnJournalID, 0x77u);
    EXPECT_EQ(data.NextUsn, 4096);
    const test::FakeVolumeAccess::VolumeCalls calls = access.Calls(L'X');
    EXPECT_EQ(calls.journal_queries, 2u);
    ASSERT_EQ(calls.journal_creations.size(), 1u);
    EXPECT_EQ(calls.journal_creations[0].first, 0x2000000u);
    EXPECT_EQ(calls.journal_creations[0].second, 0x400000u);

    // Direct reads: the queued answers in order, then only the position asked from.
    access.QueueJournalRead(L'X', {ERROR_JOURNAL_ENTRY_DELETED, {}, {}});
    access.QueueJournalRead(L'X', {0, Usn(5000), {}});
    READ_USN_JOURNAL_DATA_V0 read{};
    read.StartUsn = 4096;
    read.UsnJournalID = 0x77;
    unsigned char out[64] = {};
    // Starts at a nonzero count so that the failed read has to reset it to 0.
    uint32_t returned = 99;
    EXPECT_EQ(device->ReadJournal(read, out, sizeof(out), returned),
              static_cast<uint32_t>(ERROR_JOURNAL_ENTRY_DELETED));
    EXPECT_EQ(returned, 0u);
    ASSERT_EQ(device->ReadJournal(read, out, sizeof(out), returned), 0u);
    EXPECT_EQ(returned, 8u);
    EXPECT_EQ(FirstUsn(out), 5000);
    // With the queue empty, the fake answers with the StartUsn it was given, 4096, and no records,
    // which is what a reader that has caught up sees.
    ASSERT_EQ(device->ReadJournal(read, out, sizeof(out), returned), 0u);
    EXPECT_EQ(returned, 8u);
    EXPECT_EQ(FirstUsn(out), 4096);
    // The failed read is logged along with the two that succeeded.
    EXPECT_EQ(access.Calls(L'X').journal_reads.size(), 3u);

    // The enumeration: the queued answers, then the end.
    access.QueueEnumeration(L'X', {0, Usn(40), 4000});
    // Starts at file reference 0 and takes USNs from 0 to the largest signed 64-bit value, so no
    // record is filtered out by its USN.
    MFT_ENUM_DATA_V0 enumerate{0, 0, 0x7FFFFFFFFFFFFFFF};
    ASSERT_EQ(device->EnumUsnData(enumerate, out, sizeof(out), returned), 0u);
    EXPECT_EQ(returned, 4000u) << "a byte count the test makes up";
    EXPECT_EQ(FirstUsn(out), 40);
    EXPECT_EQ(device->EnumUsnData(enumerate, out, sizeof(out), returned), static_cast<uint32_t>(ERROR_HANDLE_EOF));
}

TEST(FakeVolumeDevice, AWatchingReadWaitsForTheNextAnswerOrAnInterrupt) {
    test::FakeVolumeAccess access;
    access.SetVolume(L'X', {});
    uint32_t error = 0;
    const std::unique_ptr<VolumeDevice> device = access.Open(L'X', VolumeOpenMode::Watch, error);
    ASSERT_NE(device, nullptr);
    // Both events are manual-reset, so once set they stay signalled for later waits.
    Event stop(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    Event remove(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    // The position in this array is what the wait reports: 0 for stop, 1 for remove.
    const HANDLE interrupts[] = {stop.Get(), remove.Get()};
    READ_USN_JOURNAL_DATA_V0 read{};
    unsigned char out[64] = {};
    uint32_t returned = 0;
    size_t interrupted = 0;

    // The answer may be queued before or after the wait below begins; the wait has to return it in
    // either case.
    std::thread queue([&] { access.QueueJournalRead(L'X', {0, Usn(77), {}}); });
    ASSERT_EQ(device->WaitJournal(read, out, sizeof(out), returned, interrupts, interrupted), 0u);
    queue.join();
    EXPECT_EQ(returned, 8u);
    EXPECT_EQ(FirstUsn(out), 77);

    // The one queued answer has been consumed, so only this event can end the next wait. It must
    // report index 1 and set the byte count back from 8 to 0.
    SetEvent(remove.Get());
    EXPECT_EQ(device->WaitJournal(read, out, sizeof(out), returned, interrupts, interrupted),
              static_cast<uint32_t>(ERROR_OPERATION_ABORTED));
    EXPECT_EQ(interrupted, 1u);
    EXPECT_EQ(returned, 0u);

    // The remove event is still signalled, yet a device opened for Read reports an invalid
    // function instead of an interrupt: the mode decides before the events do.
    const std::unique_ptr<VolumeDevice> direct = access.Open(L'X', VolumeOpenMode::Read, error);
    EXPECT_EQ(direct->WaitJournal(read, out, sizeof(out), returned, interrupts, interrupted),
              static_cast<uint32_t>(ERROR_INVALID_FUNCTION));
}

TEST(FakeVolumeDevice, RemovalNoticesReachTheRegisteredCallbacksUntilUnregistered) {
    test::FakeVolumeAccess access;
    test::FakeVolumeAccess::Volume without;
    without.removal_notices = false;
    access.SetVolume(L'X', {});
    access.SetVolume(L'W', without);
    uint32_t error = 0;
    // Declared before the registration, whose callback holds a reference to it, so the vector is
    // destroyed after the registration. The test reads it without waiting, so a callback must have
    // run by the time SendRemoval returns.
    std::vector<VolumeRemovalAction> heard;
    std::unique_ptr<VolumeRemovalRegistration> registration;
    {
        const std::unique_ptr<VolumeDevice> device = access.Open(L'X', VolumeOpenMode::Watch, error);
        registration = device->RegisterRemoval([&heard](VolumeRemovalAction action) { heard.push_back(action); });
        ASSERT_NE(registration, nullptr);
        access.SendRemoval(L'X', VolumeRemovalAction::QueryRemove);
    }
    // The device is closed; the registration still hears how the removal ends.
    access.SendRemoval(L'X', VolumeRemovalAction::QueryRemoveFailed);
    // Dropping the registration is what unregisters the callback, so RemoveComplete below must not
    // appear in the list.
    registration.reset();
    access.SendRemoval(L'X', VolumeRemovalAction::RemoveComplete);
    EXPECT_EQ(heard, (std::vector<VolumeRemovalAction>{VolumeRemovalAction::QueryRemove,
                                                        VolumeRemovalAction::QueryRemoveFailed}));

    // This volume was set up without removal notices, so registering gives null while the device
    // itself still opens. A caller has to accept a device that cannot announce its removal.
    const std::unique_ptr<VolumeDevice> device = access.Open(L'W', VolumeOpenMode::Watch, error);
    EXPECT_EQ(device->RegisterRemoval([](VolumeRemovalAction) {}), nullptr);
}

TEST(FakeVolumeDevice, ServesTheMasterFileTableThroughItsReader) {
    test::FakeVolumeAccess access;
    test::FakeVolumeAccess::Volume volume;
    volume.volume_data.BytesPerFileRecordSegment = 1024;
    // The error takes effect even though a record size is set above: asking for the geometry
    // fails, while direct reads still go to the reader.
    volume.volume_data_error = ERROR_INVALID_FUNCTION;
    std::atomic<int> reads{0};
    // Fills the buffer with the low byte of the offset, so a read at 3 gives bytes of value 3, and
    // reports failure from offset 4096 on, which the device turns into a read fault.
    volume.reader = [&reads](uint64_t offset, void* buffer, uint32_t length) {
        ++reads;
        std::memset(buffer, static_cast<int>(offset & 0xFF), length);
        return offset < 4096;
    };
    access.SetVolume(L'X', volume);
    uint32_t error = 0;
    const std::unique_ptr<VolumeDevice> device = access.Open(L'X', VolumeOpenMode::Read, error);
    unsigned char buffer[4] = {};
    EXPECT_EQ(device->ReadAt(3, buffer, sizeof(buffer)), 0u);
    EXPECT_EQ(buffer[3], 3);
    EXPECT_EQ(device->ReadAt(8192, buffer, sizeof(buffer)), static_cast<uint32_t>(ERROR_READ_FAULT));
    EXPECT_EQ(reads.load(), 2);

    // Without the geometry the master file table reader has nothing to read.
    EXPECT_EQ(EnumerateMft(*device, nullptr, {}, [](MftFile&&) { return true; }), MftReadResult::Failed);
    // The count is still 2: once the geometry is refused, no table read is attempted.
    EXPECT_EQ(reads.load(), 2);
}

// Wine opens the volume device but answers none of the NTFS control codes, and has no removal
// notices; the engine then indexes the volume with no journal or not at all.
TEST(WindowsVolumeDevice, UnderWineTheDeviceOpensAndItsControlCodesFail) {
    if (!quorl::test::IsRunningUnderWine()) GTEST_SKIP() << "checks what Wine answers; Windows answers with the volume";
    const VolumeAccess& access = WindowsVolumeAccess();
    EXPECT_TRUE(access.IsUserAdmin()) << "Wine runs every process elevated";
    EXPECT_FALSE(access.ProfileFolder().empty());
    EXPECT_NE(access.RootReference(L'C'), 0u);
    EXPECT_EQ(access.IndexDirReference(std::wstring()), 0u);

    uint32_t error = 0;
    const std::unique_ptr<VolumeDevice> device = access.Open(L'C', VolumeOpenMode::Read, error);
    ASSERT_NE(device, nullptr) << error;
    EXPECT_EQ(error, 0u);
    NTFS_VOLUME_DATA_BUFFER volume_data{};
    USN_JOURNAL_DATA_V0 journal{};
    std::vector<unsigned char> out(0x10000);
    uint32_t returned = 0;
    const MFT_ENUM_DATA_V0 enumerate{0, 0, 0x7FFFFFFFFFFFFFFF};
    READ_USN_JOURNAL_DATA_V0 read{};
    // A record is returned only if its reason matches a bit of this mask, so the zero left by the
    // initialiser would match none.
    read.ReasonMask = 0xFFFFFFFF;
    // The four control calls run while this array is being built; the loop afterwards only
    // compares their stored results, naming the call that differs.
    const struct {
        const char* call;
        uint32_t error;
    } cases[] = {
        {"FSCTL_GET_NTFS_VOLUME_DATA", device->GetNtfsVolumeData(volume_data)},
        {"FSCTL_QUERY_USN_JOURNAL", device->QueryJournal(journal)},
        {"FSCTL_ENUM_USN_DATA",
         device->EnumUsnData(enumerate, out.data(), static_cast<uint32_t>(out.size()), returned)},
        {"FSCTL_READ_USN_JOURNAL", device->ReadJournal(read, out.data(), static_cast<uint32_t>(out.size()), returned)},
    };
    for (const auto& c : cases) EXPECT_EQ(c.error, static_cast<uint32_t>(ERROR_NOT_SUPPORTED)) << c.call;
    // Table enumeration starts from the volume's geometry, so the refusal of the first call above
    // makes it fail too.
    EXPECT_EQ(EnumerateMft(*device, nullptr, {}, [](MftFile&&) { return true; }), MftReadResult::Failed);

    const std::unique_ptr<VolumeDevice> watching = access.Open(L'C', VolumeOpenMode::Watch, error);
    ASSERT_NE(watching, nullptr) << error;
    EXPECT_EQ(watching->RegisterRemoval([](VolumeRemovalAction) {}), nullptr) << "no CM_Register_Notification";

    // Expects no volume at Q. Only a nonzero error is required, not a particular code.
    EXPECT_EQ(access.Open(L'Q', VolumeOpenMode::Read, error), nullptr);
    EXPECT_NE(error, 0u);
}

// Only the system volume's description and its first table record are read, never the volume's
// files.
TEST(WindowsVolumeDevice, OnWindowsTheSystemVolumeAnswersItsGeometryAndJournal) {
    QUORL_SKIP_UNDER_WINE("needs a real change journal: Wine answers the NTFS control codes with 50");
    const VolumeAccess& access = WindowsVolumeAccess();
    if (!access.IsUserAdmin()) GTEST_SKIP() << "volume devices open only with administrator rights";
    uint32_t error = 0;
    const std::unique_ptr<VolumeDevice> device = access.Open(L'C', VolumeOpenMode::Read, error);
    ASSERT_NE(device, nullptr) << error;
    NTFS_VOLUME_DATA_BUFFER data{};
    ASSERT_EQ(device->GetNtfsVolumeData(data), 0u);
    // Checks the reported record size against 512 to 4096 bytes; the same value then sizes the
    // buffer and the read.
    EXPECT_GE(data.BytesPerFileRecordSegment, 512u);
    EXPECT_LE(data.BytesPerFileRecordSegment, 4096u);
    std::vector<unsigned char> record(data.BytesPerFileRecordSegment);
    // MftStartLcn counts clusters, so it is multiplied by the cluster size to get a byte offset:
    // cluster 786432 with 4096-byte clusters lies at 3221225472.
    ASSERT_EQ(device->ReadAt(static_cast<uint64_t>(data.MftStartLcn.QuadPart) * data.BytesPerCluster, record.data(),
                             static_cast<uint32_t>(record.size())),
              0u);
    // NTFS file records begin with the signature FILE, so a match shows that the geometry led to
    // the table's first record.
    EXPECT_EQ(std::memcmp(record.data(), "FILE", 4), 0);
    USN_JOURNAL_DATA_V0 journal{};
    // A system volume may have its journal turned off, so that answer passes as well. The test
    // does not create one, and it checks the id only when the query succeeded.
    const uint32_t query = device->QueryJournal(journal);
    EXPECT_TRUE(query == 0 || query == ERROR_JOURNAL_NOT_ACTIVE) << query;
    if (query == 0) {
        EXPECT_NE(journal.UsnJournalID, 0u);
    }
}

}  // namespace
}  // namespace quorl::index
