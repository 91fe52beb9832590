/*
 * Checks how drives are listed, probed and labelled. Most tests put a scripted drive system under
 * the internal functions: a list starts a probe per drive on a detached thread, each probe stores
 * its findings in a slot and clears its in-flight flag, and the list turns slots into rows. The
 * fake and the flags are shared with those threads, so they have to outlive every probe. The tests
 * near the end run against the real drives and the current user's registry, and assert only what
 * should hold on an ordinary machine.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/unique_handle.h"
#include "common/worker_thread.h"
#include "fs/dir_entry.h"
#include "fs/drive_list_internal.h"
#include "fs/enumerate.h"

namespace {

using quorl::fs::DirEntry;
using quorl::fs::DriveMediaProbe;
namespace internal = quorl::fs::internal;
using namespace std::chrono_literals;

// The scripted answers of one drive. The defaults describe a fixed drive that answers every volume
// query, has no label, reports zero sizes and has no network connection, so a test sets only what
// differs.
struct FakeDrive {
    UINT type = DRIVE_FIXED;
    bool label_ok = true;
    std::wstring label;
    DWORD label_error = 0;
    bool space_ok = true;
    uint64_t total = 0;
    uint64_t free_to_caller = 0;
    DWORD remote_result = ERROR_NOT_CONNECTED;
    std::wstring remote;
    // The volume query blocks until the test releases it, like an optical drive that spins up.
    bool hangs = false;
};

int IndexOfRoot(const std::wstring& root) { return root[0] - L'A'; }

// Answers the drive queries from the FakeDrive entries and records what was asked. The drives and
// the mask are read without a lock, so a test has to finish adding drives before it starts a list
// or probe. The counters and the lists of questions change while probes run and are guarded by
// mutex_.
class FakeDriveSystem final : public internal::DriveSystem {
public:
    // A manual-reset event, not signalled at first. Once set it stays set, so after a release
    // every later query of a hanging drive returns at once instead of blocking again.
    FakeDriveSystem() : release_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

    // Adding C sets bit 2, so the mask becomes 4. Adding a letter again replaces its answers and
    // leaves the mask as it was, which lets one test reuse a letter for several cases.
    void Add(wchar_t letter, const FakeDrive& drive) {
        drives_[letter - L'A'] = drive;
        mask_ |= 1u << (letter - L'A');
    }
    void SetRegistryLabel(const std::wstring& key, const std::wstring& label) { registry_[key] = label; }
    // Ordinals count the StartProbe calls from 0 over the whole life of the fake, not per list.
    // Only one ordinal can be refused at a time.
    void RefuseStartNumber(int ordinal) { refuse_start_ = ordinal; }
    void ReleaseHungDrives() { SetEvent(release_.Get()); }

    int VolumeQueries(wchar_t letter) {
        std::lock_guard<std::mutex> lock(mutex_);
        return volume_queries_[letter - L'A'];
    }
    std::vector<std::wstring> RegistryKeysAsked() {
        std::lock_guard<std::mutex> lock(mutex_);
        return registry_keys_;
    }
    std::vector<std::wstring> DevicesAsked() {
        std::lock_guard<std::mutex> lock(mutex_);
        return devices_;
    }

    DWORD LogicalDrives() override { return mask_; }
    UINT DriveType(const std::wstring& root) override { return drives_[IndexOfRoot(root)].type; }
    bool VolumeLabel(const std::wstring& root, std::wstring& label, DWORD& error) override {
        const FakeDrive& drive = drives_[IndexOfRoot(root)];
        {
            // Counted before the wait below, so a query that hangs already shows up in
            // VolumeQueries.
            std::lock_guard<std::mutex> lock(mutex_);
            ++volume_queries_[IndexOfRoot(root)];
        }
        // Waits with the mutex released. Holding it here would block VolumeQueries and the queries
        // of all other drives until the release.
        if (drive.hangs) WaitForSingleObject(release_.Get(), INFINITE);
        if (!drive.label_ok) {
            // The out parameter is filled even on failure, so a caller that uses it without
            // looking at the result produces a visibly wrong name.
            label = L"must be ignored";
            error = drive.label_error;
            return false;
        }
        label = drive.label;
        return true;
    }
    bool DiskSpace(const std::wstring& root, uint64_t& total, uint64_t& free_to_caller) override {
        const FakeDrive& drive = drives_[IndexOfRoot(root)];
        if (!drive.space_ok) {
            // Nonzero values on failure, for the same reason: the tests expect 0 for unavailable
            // sizes, so a 77 in a row or slot means the result was ignored.
            total = 77;
            free_to_caller = 77;
            return false;
        }
        total = drive.total;
        free_to_caller = drive.free_to_caller;
        return true;
    }
    DWORD RemoteName(const std::wstring& device, std::wstring& remote) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            devices_.push_back(device);
        }
        const FakeDrive& drive = drives_[device[0] - L'A'];
        // The name is handed out whatever the result is. This lets a test pair a share name with
        // an error and check that the name is not used then.
        remote = drive.remote;
        return drive.remote_result;
    }
    std::wstring RegistryLabel(const std::wstring& key) override {
        std::lock_guard<std::mutex> lock(mutex_);
        // Recorded before the lookup, so keys without a label are listed too.
        registry_keys_.push_back(key);
        auto it = registry_.find(key);
        return it == registry_.end() ? std::wstring() : it->second;
    }
    bool StartProbe(std::function<void()> body) override {
        // Refused calls count as well. With ordinal 0 refused, the first call returns false
        // without running the body, and the next one compares 1 with 0 and starts normally.
        if (starts_++ == refuse_start_) return false;
        return quorl::common::StartDetachedThread(std::move(body));
    }

private:
    std::array<FakeDrive, 26> drives_{};
    DWORD mask_ = 0;
    std::map<std::wstring, std::wstring> registry_;
    // Matches no call, because starts_ counts up from 0.
    int refuse_start_ = -1;
    int starts_ = 0;
    quorl::common::UniqueKernelHandle release_;
    std::mutex mutex_;
    std::array<int, 26> volume_queries_{};
    std::vector<std::wstring> registry_keys_;
    std::vector<std::wstring> devices_;
};

// Waits (bounded) until no probe of the given flags is running any more.
bool WaitForProbesToFinish(internal::ProbeInFlightFlags& flags) {
    // Polls every 5 ms and gives up after 20 s, so a stuck probe fails the test instead of hanging
    // the run. The answer is only lasting if no list is running that could start another probe.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        bool any = false;
        for (auto& flag : flags) any = any || flag.load();
        if (!any) return true;
        Sleep(5);
    }
    return false;
}

const DirEntry* RowOf(const std::vector<DirEntry>& rows, wchar_t letter) {
    const std::wstring path = std::wstring(L"\\\\?\\") + letter + L":\\";
    for (const DirEntry& row : rows) {
        if (row.path == path) return &row;
    }
    return nullptr;
}

// Gives each test its own fake and its own in-flight flags, so a drive left hanging in one test is
// not taken for busy in the next.
class DriveList : public ::testing::Test {
protected:
    void TearDown() override {
        // Has to come before the wait: a hanging probe waits without a time limit and would keep
        // its flag set until the wait below times out.
        system_.ReleaseHungDrives();
        // The probes refer to the fake and the flags, so they must be done before both go away.
        ASSERT_TRUE(WaitForProbesToFinish(flags_));
    }

    // The bound limits how long the list waits for its probes. Tests that need finished probes
    // pass 60s, which a normal run never uses up; a short bound is for drives that hang.
    std::vector<DirEntry> List(std::chrono::milliseconds bound, const std::atomic<bool>* cancel = nullptr) {
        std::vector<DirEntry> rows;
        internal::ListDrivesUsing(system_, flags_, bound, L"Local Disk", rows, cancel);
        return rows;
    }

    FakeDriveSystem system_;
    internal::ProbeInFlightFlags flags_{};
};

// The drives are added out of order, with A last, so the order of the rows has to come from the
// list itself. Each drive stands for a different way in which label, sizes or lock state come
// about.
TEST_F(DriveList, BuildsOneRowPerDriveInLetterOrder) {
    FakeDrive c;
    c.label = L"System";
    c.total = 1000;
    c.free_to_caller = 400;
    system_.Add(L'C', c);
    FakeDrive d;  // locked by BitLocker
    d.label_ok = false;
    d.label_error = internal::kLockedVolumeError;
    d.space_ok = false;
    system_.Add(L'D', d);
    FakeDrive e;  // an empty optical drive
    e.type = DRIVE_CDROM;
    e.label_ok = false;
    e.label_error = ERROR_NOT_READY;
    e.space_ok = false;
    system_.Add(L'E', e);
    FakeDrive z;
    z.type = DRIVE_REMOTE;
    // The volume label differs from the share on purpose: the row must be named after the
    // connection, as docs (\\srv), and not NetVolume.
    z.label = L"NetVolume";
    z.remote_result = NO_ERROR;
    z.remote = L"\\\\srv\\docs";
    z.total = 5000;
    z.free_to_caller = 4999;
    system_.Add(L'Z', z);
    FakeDrive a;
    a.type = DRIVE_REMOVABLE;
    a.label = L"\u6570\u636e";
    system_.Add(L'A', a);

    struct Expected {
        wchar_t letter;
        std::wstring name;
        UINT type;
        uint64_t total;
        uint64_t free_to_caller;
        bool locked;
    };
    // D and E both fail their volume query and fall back to the default label; only the error code
    // of D marks the drive as locked.
    const Expected expected[] = {
        {L'A', L"\u6570\u636e (A:)", DRIVE_REMOVABLE, 0, 0, false},
        {L'C', L"System (C:)", DRIVE_FIXED, 1000, 400, false},
        {L'D', L"Local Disk (D:)", DRIVE_FIXED, 0, 0, true},
        {L'E', L"Local Disk (E:)", DRIVE_CDROM, 0, 0, false},
        {L'Z', L"docs (\\\\srv) (Z:)", DRIVE_REMOTE, 5000, 4999, false},
    };

    // The list appends to what the caller passes in. The row already there must survive, so the
    // drives start at index 1 and the total is 1 + 5 = 6.
    std::vector<DirEntry> rows(1);
    rows[0].name = L"kept";
    internal::ListDrivesUsing(system_, flags_, 60s, L"Local Disk", rows, nullptr);
    ASSERT_EQ(rows.size(), 1 + std::size(expected));
    EXPECT_EQ(rows[0].name, L"kept");
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Expected& want = expected[i];
        const DirEntry& row = rows[i + 1];
        SCOPED_TRACE(std::string(1, static_cast<char>(want.letter)));
        EXPECT_EQ(row.name, want.name);
        EXPECT_EQ(row.path, std::wstring(L"\\\\?\\") + want.letter + L":\\");
        EXPECT_EQ(row.attributes, static_cast<uint32_t>(FILE_ATTRIBUTE_DIRECTORY));
        EXPECT_TRUE(row.is_directory);
        EXPECT_EQ(row.drive_type, want.type);
        EXPECT_EQ(row.drive_total_bytes, want.total);
        EXPECT_EQ(row.drive_free_bytes, want.free_to_caller);
        EXPECT_EQ(row.drive_locked, want.locked);
    }
    // All probes came back within the bound, so none may leave its flag set; a leftover flag would
    // keep that drive from being probed by the next list.
    for (const auto& flag : flags_) EXPECT_FALSE(flag.load());
}

TEST_F(DriveList, AHungDriveIsShownWithoutSizesAndNeverProbedTwiceAtOnce) {
    FakeDrive c;
    c.label = L"System";
    c.total = 1000;
    c.free_to_caller = 400;
    system_.Add(L'C', c);
    // The copy also takes over the total of 1000, so a size of 0 for E below means that no probe
    // result arrived, not that the drive reports 0.
    FakeDrive e = c;
    e.type = DRIVE_CDROM;
    e.label = L"Film";
    e.hangs = true;
    system_.Add(L'E', e);

    // E never answers, so this call uses up its bound of one second and then shows the drive with
    // what is known without the probe: its type and the default label.
    const std::vector<DirEntry> first = List(1s);
    ASSERT_NE(RowOf(first, L'E'), nullptr);
    EXPECT_EQ(RowOf(first, L'E')->name, L"Local Disk (E:)");
    EXPECT_EQ(RowOf(first, L'E')->drive_total_bytes, 0u);
    EXPECT_EQ(RowOf(first, L'E')->drive_type, static_cast<uint8_t>(DRIVE_CDROM));
    EXPECT_TRUE(flags_[L'E' - L'A'].load());

    // A second list while the first probe still hangs starts no probe of that drive.
    const std::vector<DirEntry> second = List(60s);
    ASSERT_NE(RowOf(second, L'E'), nullptr);
    EXPECT_EQ(RowOf(second, L'E')->name, L"Local Disk (E:)");
    EXPECT_EQ(RowOf(second, L'E')->drive_total_bytes, 0u);
    ASSERT_NE(RowOf(second, L'C'), nullptr);
    EXPECT_EQ(RowOf(second, L'C')->name, L"System (C:)");
    EXPECT_EQ(RowOf(second, L'C')->drive_total_bytes, 1000u);
    // E still has the single query of the first list, while C, whose probe had finished, was
    // queried once by each list.
    EXPECT_EQ(system_.VolumeQueries(L'E'), 1);
    EXPECT_EQ(system_.VolumeQueries(L'C'), 2);

    // Once the hung probe has finished, the drive is probed again.
    system_.ReleaseHungDrives();
    ASSERT_TRUE(WaitForProbesToFinish(flags_));
    const std::vector<DirEntry> third = List(60s);
    // The second query is the one of the third list. It does not hang although the drive is still
    // marked so, because the release event stays set.
    EXPECT_EQ(system_.VolumeQueries(L'E'), 2);
    ASSERT_NE(RowOf(third, L'E'), nullptr);
    EXPECT_EQ(RowOf(third, L'E')->name, L"Film (E:)");
    EXPECT_EQ(RowOf(third, L'E')->drive_total_bytes, 1000u);
}

TEST_F(DriveList, ADriveWhoseProbeCannotStartGetsTheDefaultLabelAndIsFreedForTheNextList) {
    FakeDrive c;
    c.label = L"System";
    c.total = 1000;
    system_.Add(L'C', c);
    FakeDrive d = c;
    d.label = L"Data";
    d.total = 2000;
    system_.Add(L'D', d);
    system_.RefuseStartNumber(0);  // the probe of C:

    // Probes start in letter order, so C is refused and D starts. A refused probe must not hold up
    // or spoil the rows of the other drives.
    const std::vector<DirEntry> first = List(60s);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].name, L"Local Disk (C:)");
    EXPECT_EQ(first[0].drive_total_bytes, 0u);
    EXPECT_EQ(first[1].name, L"Data (D:)");
    EXPECT_EQ(first[1].drive_total_bytes, 2000u);
    // No probe ran that could clear the flag of C (index 2), so the list has to take it back
    // itself. Left set, it would make the second list skip C.
    EXPECT_FALSE(flags_[2].load());
    EXPECT_EQ(system_.VolumeQueries(L'C'), 0);

    const std::vector<DirEntry> second = List(60s);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].name, L"System (C:)");
    EXPECT_EQ(second[0].drive_total_bytes, 1000u);
}

TEST_F(DriveList, SettingTheTokenEndsTheWaitForAHungDrive) {
    FakeDrive e;
    e.type = DRIVE_CDROM;
    e.label = L"Film";
    e.total = 10;
    e.hangs = true;
    system_.Add(L'E', e);

    std::atomic<bool> cancel{false};
    // The rows come back through a promise because a future can be waited for with a time limit,
    // which joining the thread cannot.
    std::promise<std::vector<DirEntry>> done;
    auto result = done.get_future();
    std::thread lister([&] {
        std::vector<DirEntry> rows;
        // With a bound of one hour and a drive that is not released, only the token can end this
        // call in reasonable time.
        internal::ListDrivesUsing(system_, flags_, std::chrono::hours(1), L"Local Disk", rows, &cancel);
        done.set_value(std::move(rows));
    });
    // Gives the lister time to get into its wait, so that the token is set while it is waiting and
    // not before.
    Sleep(100);
    cancel.store(true);
    if (result.wait_for(30s) != std::future_status::ready) {
        ADD_FAILURE() << "the drive list kept waiting after the token was set";
        // On failure the drive is released so that the list can end; otherwise the join below
        // could block for up to an hour.
        system_.ReleaseHungDrives();
    }
    lister.join();
    const std::vector<DirEntry> rows = result.get();
    ASSERT_EQ(rows.size(), 1u);
    // The hung drive is still listed after cancelling, with the default label and without the 10
    // bytes its probe would have reported.
    EXPECT_EQ(rows[0].name, L"Local Disk (E:)");
    EXPECT_EQ(rows[0].drive_total_bytes, 0u);
}

// Runs the probe directly on the test thread, so its slot can be read as soon as the call returns.
TEST_F(DriveList, AProbeStoresItsFindingsAndClearsItsFlag) {
    struct Case {
        const char* name;
        FakeDrive drive;
        std::wstring label;
        uint64_t total;
        uint64_t free_to_caller;
        bool locked;
    };
    FakeDrive normal;
    normal.label = L"Data";
    normal.total = 300;
    normal.free_to_caller = 100;
    // Only the label query fails in this copy; the size query still succeeds, which is why the
    // locked case expects 300 and 100. The not-ready case differs from it in the error code alone.
    FakeDrive locked = normal;
    locked.label_ok = false;
    locked.label_error = internal::kLockedVolumeError;
    FakeDrive not_ready = locked;
    not_ready.label_error = ERROR_NOT_READY;
    FakeDrive no_space = normal;
    no_space.space_ok = false;
    const Case cases[] = {
        {"label and sizes", normal, L"Data", 300, 100, false},
        {"BitLocker-locked volume", locked, std::wstring(), 300, 100, true},
        {"other volume failure", not_ready, std::wstring(), 300, 100, false},
        {"sizes unavailable", no_space, L"Data", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        system_.Add(L'F', c.drive);
        // A fresh state for each case, so no value of an earlier case can pass for a result of
        // this one.
        auto state = std::make_shared<DriveMediaProbe>();
        const int index = L'F' - L'A';
        // Set by hand, as the flag of a running probe would be; the probe is expected to clear it
        // at its end.
        flags_[index].store(true);
        internal::ProbeDriveMediaUsing(system_, flags_, state, index);
        EXPECT_FALSE(flags_[index].load());
        const quorl::fs::DriveMediaSlot& slot = state->slots[index];
        // Valid means that the probe has finished, not that it found anything: it is set even when
        // the label or the sizes could not be read.
        EXPECT_TRUE(slot.valid);
        EXPECT_EQ(slot.label, c.label);
        EXPECT_EQ(slot.total_bytes, c.total);
        EXPECT_EQ(slot.free_bytes, c.free_to_caller);
        EXPECT_EQ(slot.bitlocker_locked, c.locked);
        for (int other = 0; other < 26; ++other) {
            // A probe may write only its own slot, since probes of other drives share the same
            // state.
            if (other != index) {
                EXPECT_FALSE(state->slots[other].valid) << other;
            }
        }
    }
}

// For a connected share the registry label wins, then a name built from the share, then the volume
// label, then the default. The same table covers remote names from which no share name can be
// built.
TEST(DriveDisplayLabelUsing, PicksTheLabelOfEachKindOfDrive) {
    const std::wstring key_docs = internal::MountPointKey(L"\\\\srv\\docs");
    struct Case {
        const char* name;
        UINT type;
        DWORD remote_result;
        std::wstring remote;
        std::wstring registry_label;  // stored under the key of "\\srv\docs"
        std::wstring volume_label;
        std::wstring expected;
    };
    const Case cases[] = {
        {"local drive with a label", DRIVE_FIXED, NO_ERROR, L"\\\\srv\\docs", std::wstring(), L"Data", L"Data"},
        {"local drive without a label", DRIVE_FIXED, NO_ERROR, std::wstring(), std::wstring(), std::wstring(),
         L"Local Disk"},
        {"mapped share", DRIVE_REMOTE, NO_ERROR, L"\\\\srv\\docs", std::wstring(), L"Vol", L"docs (\\\\srv)"},
        {"mapped share with a registry label", DRIVE_REMOTE, NO_ERROR, L"\\\\srv\\docs", L"Team Documents", L"Vol",
         L"Team Documents"},
        {"trailing backslashes", DRIVE_REMOTE, NO_ERROR, L"\\\\srv\\docs\\\\", L"From Registry", std::wstring(),
         L"From Registry"},
        {"remembered but unavailable connection", DRIVE_REMOTE, ERROR_CONNECTION_UNAVAIL, L"\\\\srv\\docs",
         std::wstring(), std::wstring(), L"docs (\\\\srv)"},
        {"other connection error", DRIVE_REMOTE, ERROR_NOT_CONNECTED, L"\\\\srv\\docs", L"From Registry", L"Vol",
         L"Vol"},
        {"other connection error without label", DRIVE_REMOTE, ERROR_NOT_CONNECTED, L"\\\\srv\\docs", std::wstring(),
         std::wstring(), L"Local Disk"},
        {"folder below a share", DRIVE_REMOTE, NO_ERROR, L"\\\\srv\\docs\\team", std::wstring(), std::wstring(),
         L"team (\\\\srv\\docs)"},
        {"shortest share name", DRIVE_REMOTE, NO_ERROR, L"\\\\a\\b", std::wstring(), std::wstring(), L"b (\\\\a)"},
        {"server only", DRIVE_REMOTE, NO_ERROR, L"\\\\srv\\", std::wstring(), L"Vol", L"Vol"},
        {"not a network name", DRIVE_REMOTE, NO_ERROR, L"X:\\dir", std::wstring(), std::wstring(), L"Local Disk"},
        {"empty remote name", DRIVE_REMOTE, NO_ERROR, std::wstring(), std::wstring(), L"Vol", L"Vol"},
    };
    for (const Case& c : cases) {
        // A new fake per case keeps the recorded questions and the registry label from carrying
        // over.
        FakeDriveSystem system;
        FakeDrive drive;
        drive.type = c.type;
        drive.remote_result = c.remote_result;
        drive.remote = c.remote;
        system.Add(L'Q', drive);
        if (!c.registry_label.empty()) system.SetRegistryLabel(key_docs, c.registry_label);
        EXPECT_EQ(internal::DriveDisplayLabelUsing(system, L'Q', c.volume_label, L"Local Disk"), c.expected) << c.name;
        // Only a remote drive is asked for its connection, exactly once, and by its device name Q:
        // without a backslash.
        if (c.type == DRIVE_REMOTE) {
            ASSERT_EQ(system.DevicesAsked().size(), 1u) << c.name;
            EXPECT_EQ(system.DevicesAsked()[0], L"Q:") << c.name;
        } else {
            EXPECT_TRUE(system.DevicesAsked().empty()) << c.name;
        }
    }
}

TEST(DriveDisplayLabelUsing, LooksTheLabelUpUnderTheShareKey) {
    FakeDriveSystem system;
    FakeDrive drive;
    drive.type = DRIVE_REMOTE;
    drive.remote_result = NO_ERROR;
    // The trailing backslash must not end up in the key: it is dropped, and each remaining
    // backslash becomes a #, giving ##srv#docs#team.
    drive.remote = L"\\\\srv\\docs\\team\\";
    system.Add(L'Q', drive);
    internal::DriveDisplayLabelUsing(system, L'Q', std::wstring(), L"Local Disk");
    ASSERT_EQ(system.RegistryKeysAsked().size(), 1u);
    EXPECT_EQ(system.RegistryKeysAsked()[0],
              L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MountPoints2\\##srv#docs#team");
}

// --- The real system ---------------------------------------------------------------------------

wchar_t SystemDriveLetter() {
    wchar_t windows[MAX_PATH];
    return GetWindowsDirectoryW(windows, MAX_PATH) > 0 ? windows[0] : L'C';
}

TEST(ListDrives, ListsTheSystemDriveWithItsSizes) {
    std::vector<DirEntry> rows;
    quorl::fs::ListDrives(rows, nullptr);
    const wchar_t letter = SystemDriveLetter();
    const DirEntry* row = RowOf(rows, letter);
    ASSERT_NE(row, nullptr);
    const std::wstring suffix = std::wstring(L" (") + letter + L":)";
    // Strictly longer than the suffix, such as the five characters of " (C:)", so the label in
    // front of it cannot be empty.
    ASSERT_GT(row->name.size(), suffix.size());
    EXPECT_EQ(row->name.substr(row->name.size() - suffix.size()), suffix);
    EXPECT_EQ(row->drive_type, static_cast<uint8_t>(DRIVE_FIXED));
    EXPECT_TRUE(row->is_directory);
    EXPECT_GT(row->drive_total_bytes, 0u);
    EXPECT_LE(row->drive_free_bytes, row->drive_total_bytes);
    EXPECT_FALSE(row->drive_locked);
    // Rows come in letter order.
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_LT(rows[i - 1].path, rows[i].path);
}

TEST(ProbeDriveMedia, ProbesTheSystemDrive) {
    const wchar_t letter = SystemDriveLetter();
    const int index = letter - L'A';
    auto state = std::make_shared<DriveMediaProbe>();
    quorl::fs::ProbeDriveMedia(state, index);
    const quorl::fs::DriveMediaSlot& slot = state->slots[index];
    EXPECT_TRUE(slot.valid);
    EXPECT_GT(slot.total_bytes, 0u);
    EXPECT_LE(slot.free_bytes, slot.total_bytes);
    EXPECT_FALSE(slot.bitlocker_locked);
    // The real probe works on the flags shared by the whole process, so it must leave the drive
    // free for later lists.
    EXPECT_FALSE(internal::ProcessProbeFlags()[index].load());
}

// The label is passed in, not read from the drive, so the result does not depend on how the
// machine's volume is named.
TEST(DriveDisplayLabel, ALocalDriveShowsItsVolumeLabelOrTheDefault) {
    const wchar_t letter = SystemDriveLetter();
    EXPECT_EQ(quorl::fs::DriveDisplayLabel(letter, L"Data", L"Fallback"), L"Data");
    EXPECT_EQ(quorl::fs::DriveDisplayLabel(letter, std::wstring(), L"Fallback"), L"Fallback");
}

TEST(DriveSystemRegistryLabel, ReadsAShortStringValueOnly) {
    // The process id keeps the keys of test runs going on at the same time apart, and the made-up
    // server name keeps them away from the user's real connections.
    const std::wstring remote = L"\\\\quorl-test-srv\\docs-" + std::to_wstring(GetCurrentProcessId());
    const std::wstring key = internal::MountPointKey(remote);
    struct Case {
        const char* name;
        DWORD type;
        std::wstring value;  // empty: no value at all
        std::wstring expected;
    };
    // With the terminator this is 260 characters of 2 bytes. One character more needs 522 bytes
    // and is expected to give no label at all, not a shortened one.
    const std::wstring longest(259, L'L');  // 520 bytes with its terminator
    const Case cases[] = {
        {"no value", REG_SZ, std::wstring(), std::wstring()},
        {"label", REG_SZ, L"Team Documents", L"Team Documents"},
        {"longest label that fits", REG_SZ, longest, longest},
        {"label too long", REG_SZ, longest + L"X", std::wstring()},
        {"not a string", REG_DWORD, L"ab", std::wstring()},
    };
    for (const Case& c : cases) {
        // Removes the value of the previous case, so that a case without a value really finds
        // none. The result is ignored because the key may not exist yet.
        RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
        if (!c.value.empty()) {
            // The size is in bytes and includes the terminator. For the REG_DWORD case it is 4,
            // exactly the two characters of "ab", so the value is well formed and is turned down
            // for its type alone.
            ASSERT_EQ(
                RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"_LabelFromReg", c.type, c.value.c_str(),
                                static_cast<DWORD>(c.type == REG_DWORD ? 4 : (c.value.size() + 1) * sizeof(wchar_t))),
                ERROR_SUCCESS)
                << c.name;
        }
        EXPECT_EQ(internal::SystemDrives().RegistryLabel(key), c.expected) << c.name;
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
}

// The two leading backslashes are replaced as well, one by one, so the key name starts with ##.
TEST(MountPointKey, ReplacesTheBackslashesOfTheRemoteName) {
    EXPECT_EQ(internal::MountPointKey(L"\\\\srv\\docs"),
              L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MountPoints2\\##srv#docs");
}

}  // namespace
