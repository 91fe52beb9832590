#pragma once

// The machine a rebuild runs on in tests: an index folder of its own, the fake's drives with test
// volumes whose master file tables are made by hand, the engine over them, and the runtime events
// the rebuilds record.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "index/engine/engine.h"
#include "tests/index/engine/fake_volume_access.h"
#include "tests/index/engine/merge_fixture.h"
#include "tests/index/engine/mft_record_builder.h"

namespace quorl::index::test_rebuild {

// One name on a test volume: a file or a folder in the root (parent -1) or in a folder that comes
// earlier in the list, by its position there.
struct Entry {
    std::wstring name;
    int32_t parent = -1;
    bool folder = false;
};

// A test volume as the fake's drive list and its device show it.
struct VolumeSpec {
    wchar_t letter = L'X';
    bool removable = false;
    std::vector<Entry> entries;
    // An active journal; without one the volume can only be indexed without change tracking.
    bool journal = true;
    uint32_t open_error = 0;  // the device does not open when not 0
};

// X: docs\b.txt and a.txt (five nodes with the volume node and $MFT); Y: music\song.mp3 (four).
inline VolumeSpec VolumeX() { return {L'X', false, {{L"docs", -1, true}, {L"b.txt", 0}, {L"a.txt"}}}; }
inline VolumeSpec VolumeY() { return {L'Y', false, {{L"music", -1, true}, {L"song.mp3", 0}}}; }

// The journal id of a test volume with a journal.
uint64_t JournalIdOf(wchar_t letter);

class RebuildMachine {
public:
    // Machine scope unless asked otherwise; the engine runs, and the process has administrator
    // rights, as the service has.
    explicit RebuildMachine(bool machine_scope = true);
    ~RebuildMachine();
    RebuildMachine(const RebuildMachine&) = delete;
    RebuildMachine& operator=(const RebuildMachine&) = delete;

    // Sets up the volume (or what it holds from now on) and plugs its drive in.
    void Plug(const VolumeSpec& spec);
    // Takes the drive out of the machine's drive list.
    void Unplug(wchar_t letter);
    // Runs `hook` once, at the next read of the volume's master file table.
    void OnNextRead(wchar_t letter, std::function<void()> hook);
    // The volume's key and its row of the volume list the engine is given.
    static std::wstring KeyOf(wchar_t letter);
    VolumeInfo Info(wchar_t letter) const;

    // The events of that name since the machine was made; failures only at their first occurrence.
    std::vector<quorl::test::EventLine> Events(const std::string& name) const { return events.Named(name); }

    test_merge::EventCapture events;
    test_merge::IndexFolder folder;
    test::FakeVolumeAccess access;
    Engine engine{access};

private:
    void SetDrives();
    void Read(wchar_t letter);

    std::map<wchar_t, test::FakeVolumeAccess::Drive> drives_;
    // Every table ever served stays, as a device opened earlier may still read it.
    std::vector<std::unique_ptr<testing::MemoryVolume>> tables_;
    std::map<wchar_t, std::function<void()>> hooks_;
};

// The engine's state of the test volume of that letter, or null.
Engine::VolState* FindVolume(Engine& engine, wchar_t letter);

// The full paths of the live nodes, sorted, whatever their ids.
std::vector<std::wstring> LivePaths(const Engine& engine);

// The paths of every hit of a query for the text, as a client would see them.
std::vector<std::wstring> FindPaths(Engine& engine, const std::wstring& text);

}  // namespace quorl::index::test_rebuild
