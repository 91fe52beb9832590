// The registration of the tag verb and the tag icons, written under a test root of the user's
// registry and into a test folder: what the entries hold, when the sync rewrites, repairs or
// removes them, and the pixels of the icons.
#include "app/places/shell_tag_registration.h"

#include <gtest/gtest.h>
#include <shlwapi.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/unique_handle.h"

namespace {

using quorl::app::ShellTagMenuSyncInputs;
using quorl::app::ShellTagMenuSyncState;
using quorl::app::TagEntry;

// The space in the folder name matters: it makes the quotes around the path in the server's
// command line necessary.
constexpr wchar_t kExe[] = L"C:\\Program Files\\Quorl\\quorl.exe";
constexpr wchar_t kLabel[] = L"Quorl tags";

TagEntry RegTag(const wchar_t* id, const wchar_t* name, uint32_t rgb) {
    TagEntry tag;
    tag.id = id;
    tag.name = name;
    tag.rgb = rgb;
    return tag;
}

// Both counters go back to zero in SetUp, so a test sees only the calls of its own syncs.
int g_run_server_calls = 0;
int g_stop_server_calls = 0;
HRESULT CountRunServer() {
    ++g_run_server_calls;
    return S_OK;
}
void CountStopServer() { ++g_stop_server_calls; }

// Gives each test an empty registry root, a temporary folder and three tags. The process id in
// both names keeps test runs at the same time apart, and the real registration of the user is not
// touched because every key is opened relative to that root.
class ShellTagRegistrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_name_ = L"Software\\QuorlTests\\ShellTag" + std::to_wstring(GetCurrentProcessId());
        // Clears what an aborted run with the same process id may have left behind.
        SHDeleteKeyW(HKEY_CURRENT_USER, root_name_.c_str());
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, root_name_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  root_.Put(), nullptr),
                  ERROR_SUCCESS);
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        base_ = std::wstring(temp) + L"quorl_tagicons_" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(base_.c_str(), nullptr);
        // Only the parent folder is created here; the icon folder itself is left to the code under
        // test.
        icons_ = base_ + L"\\tagicons";
        // The operations work on this handle, so the root has to be open before this line and stay
        // open until the test is over.
        ops_ = quorl::app::SystemShellTagRegistryOps(root_.Get());
        // The third id holds braces and a hyphen, which are allowed and must reach key and file
        // names unchanged.
        tags_ = {RegTag(L"red", L"Urgent", 0xE81123), RegTag(L"green", L"Done", 0x107C10),
                 RegTag(L"{blue-1}", L"Later", 0x0078D4)};
        g_run_server_calls = 0;
        g_stop_server_calls = 0;
    }
    // Works from the inside out, as RemoveDirectoryW removes only empty folders. Results are
    // ignored because a test may already have removed the icons. The root handle is closed before
    // its key is deleted.
    void TearDown() override {
        quorl::app::DeleteTagIcons(icons_);
        RemoveDirectoryW(icons_.c_str());
        RemoveDirectoryW(base_.c_str());
        root_.Reset();
        SHDeleteKeyW(HKEY_CURRENT_USER, root_name_.c_str());
    }

    bool KeyExists(const std::wstring& key) {
        quorl::common::UniqueRegKey handle;
        return RegOpenKeyExW(root_.Get(), key.c_str(), 0, KEY_READ, handle.Put()) == ERROR_SUCCESS;
    }
    // A missing key gives an empty list, the same as a key without children.
    std::vector<std::wstring> SubKeys(const std::wstring& key) {
        std::vector<std::wstring> names;
        quorl::common::UniqueRegKey handle;
        if (RegOpenKeyExW(root_.Get(), key.c_str(), 0, KEY_READ, handle.Put()) != ERROR_SUCCESS) return names;
        for (DWORD i = 0;; ++i) {
            wchar_t name[256];
            // Set anew in every round: the call reads it as the buffer size and overwrites it with
            // the length of the name. Key names have at most 255 characters, so 256 leaves room
            // for the terminator.
            DWORD length = 256;
            if (RegEnumKeyExW(handle.Get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            names.emplace_back(name, length);
        }
        return names;
    }
    // A file that cannot be opened gives no bytes, so a size check fails plainly instead of the
    // test reading out of range.
    std::vector<unsigned char> ReadFileBytes(const std::wstring& path) {
        std::vector<unsigned char> bytes;
        quorl::common::UniqueFile file(
            CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        if (!file) return bytes;
        bytes.resize(GetFileSize(file.Get(), nullptr));
        DWORD read = 0;
        ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
        bytes.resize(read);
        return bytes;
    }
    // The tags are passed by pointer, so a change to tags_ reaches inputs built earlier as well.
    ShellTagMenuSyncInputs Inputs(bool on) {
        ShellTagMenuSyncInputs inputs;
        inputs.shell_tag_menu = on;
        inputs.tags = &tags_;
        inputs.exe = kExe;
        inputs.label = kLabel;
        inputs.icons = icons_;
        inputs.ops = ops_;
        inputs.run_server = &CountRunServer;
        inputs.stop_server = &CountStopServer;
        return inputs;
    }
    // Checks the registry and the icons against tags_ as it stands now, not as it was at the last
    // sync.
    bool Verify() { return quorl::app::VerifyShellTagMenu(tags_, kExe, kLabel, icons_, root_.Get()); }

    std::wstring root_name_;
    quorl::common::UniqueRegKey root_;
    std::wstring base_;
    std::wstring icons_;
    quorl::app::ShellTagRegistryOps ops_;
    std::vector<TagEntry> tags_;
};

TEST_F(ShellTagRegistrationTest, ThreeTagsGiveBothVerbsThreeSubCommandsAndThreeIcons) {
    ASSERT_TRUE(quorl::app::RegisterShellTagMenu(tags_, kExe, kLabel, icons_, ops_));
    using quorl::app::RegistryValueEquals;
    const std::wstring server = std::wstring(quorl::app::kShellTagClassKey) + L"\\LocalServer32";
    // A null value name means the key's default value. The command line quotes the program's path,
    // while ServerExecutable below holds it bare.
    EXPECT_TRUE(RegistryValueEquals(root_.Get(), server, nullptr,
                                    L"\"C:\\Program Files\\Quorl\\quorl.exe\" --shell-tag-com"));
    EXPECT_TRUE(RegistryValueEquals(root_.Get(), server, L"ServerExecutable", kExe));
    // The entry under * serves files and the one under Directory serves folders; both must offer
    // the same commands.
    for (const wchar_t* verb : {L"Software\\Classes\\*\\shell\\QuorlTags", L"Software\\Classes\\Directory\\shell\\QuorlTags"}) {
        const std::wstring v(verb);
        EXPECT_TRUE(RegistryValueEquals(root_.Get(), v, L"MUIVerb", kLabel));
        EXPECT_TRUE(RegistryValueEquals(root_.Get(), v, L"Icon", std::wstring(kExe) + L",0"));
        // The value has to exist and be empty: that makes Explorer take the submenu from the shell
        // key beneath the verb.
        EXPECT_TRUE(RegistryValueEquals(root_.Get(), v, L"SubCommands", std::wstring()));
        EXPECT_TRUE(RegistryValueEquals(root_.Get(), v, L"MultiSelectModel", L"Player"));
        EXPECT_TRUE(RegistryValueEquals(root_.Get(), v + L"\\command", L"DelegateExecute",
                                        L"{A2D41CF7-62E1-49F4-BCE9-3624D44FB779}"));
        std::vector<std::wstring> subs = SubKeys(v + L"\\shell");
        // The registry promises no useful order. By character code the brace sorts after the
        // letters, so {blue-1} comes last.
        std::sort(subs.begin(), subs.end());
        EXPECT_EQ(subs, (std::vector<std::wstring>{L"quorl.tag.green", L"quorl.tag.red", L"quorl.tag.{blue-1}"}));
        const std::wstring red = v + L"\\shell\\quorl.tag.red";
        EXPECT_TRUE(RegistryValueEquals(root_.Get(), red, L"MUIVerb", L"Urgent"));
        EXPECT_TRUE(RegistryValueEquals(root_.Get(), red, L"MultiSelectModel", L"Player"));
        EXPECT_TRUE(RegistryValueEquals(root_.Get(), red, L"Icon", icons_ + L"\\red.ico"));
        EXPECT_TRUE(RegistryValueEquals(root_.Get(), red + L"\\command", L"DelegateExecute",
                                        L"{A2D41CF7-62E1-49F4-BCE9-3624D44FB779}"));
        EXPECT_TRUE(RegistryValueEquals(root_.Get(), red + L"\\command", nullptr, std::wstring()));
    }
    for (const wchar_t* id : {L"red", L"green", L"{blue-1}"}) {
        // 9622 is a 70-byte header and directory plus four images of 1128, 1720, 2440 and 4264
        // bytes.
        EXPECT_EQ(ReadFileBytes(icons_ + L"\\" + id + L".ico").size(), 9622u) << id;
    }
    // Shows that the comparison can also fail, so the checks above mean something.
    EXPECT_FALSE(RegistryValueEquals(root_.Get(), server, L"ServerExecutable", L"C:\\other.exe"));
    EXPECT_TRUE(Verify());
}

// Windows reads a MUIVerb that begins with @ as a reference to a resource in a library. An
// invisible word joiner put in front makes it ordinary text; an @ further in, as in a@b, needs
// none.
TEST_F(ShellTagRegistrationTest, TagNameThatLooksIndirectIsWrittenAsPlainText) {
    tags_ = {RegTag(L"odd", L"@shell32.dll,-1", 0x123456), RegTag(L"mid", L"a@b", 0x654321)};
    ASSERT_TRUE(quorl::app::RegisterShellTagMenu(tags_, kExe, kLabel, icons_, ops_));
    const std::wstring odd = std::wstring(quorl::app::kShellTagFilesVerbKey) + L"\\shell\\quorl.tag.odd";
    const std::wstring mid = std::wstring(quorl::app::kShellTagFilesVerbKey) + L"\\shell\\quorl.tag.mid";
    EXPECT_TRUE(quorl::app::RegistryValueEquals(root_.Get(), odd, L"MUIVerb", L"\u2060@shell32.dll,-1"));
    // The joiner cannot be seen on screen but still counts in the comparison.
    EXPECT_FALSE(quorl::app::RegistryValueEquals(root_.Get(), odd, L"MUIVerb", L"@shell32.dll,-1"));
    EXPECT_TRUE(quorl::app::RegistryValueEquals(root_.Get(), mid, L"MUIVerb", L"a@b"));
    EXPECT_TRUE(Verify());
}

TEST_F(ShellTagRegistrationTest, IconPixelsFollowTheDisc) {
    // Three different channel values, so a swap of red and blue would show in the last checks.
    const std::vector<unsigned char> icon = quorl::app::BuildTagIcon(0x336699);
    ASSERT_EQ(icon.size(), 9622u);
    // Icon files store their numbers with the lowest byte first.
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(icon[at] | (icon[at + 1] << 8) | (icon[at + 2] << 16) | (icon[at + 3] << 24));
    };
    EXPECT_EQ(icon[2], 1);
    EXPECT_EQ(icon[4], 4);
    const uint32_t sizes[4] = {16, 20, 24, 32};
    // Each image is a 40-byte header, 4 bytes a pixel and a one-bit mask whose rows are padded to
    // 4 bytes. For 16 pixels that is 40 + 1024 + 64 = 1128.
    const uint32_t bytes[4] = {1128, 1720, 2440, 4264};
    // The first image follows the 6-byte header and four directory entries of 16 bytes.
    uint32_t offset = 70;
    for (int i = 0; i < 4; ++i) {
        const size_t entry = 6 + 16 * i;
        EXPECT_EQ(icon[entry], sizes[i]);
        EXPECT_EQ(icon[entry + 6], 32);
        EXPECT_EQ(u32(entry + 8), bytes[i]);
        EXPECT_EQ(u32(entry + 12), offset);
        EXPECT_EQ(u32(offset + 8), 2 * sizes[i]) << "height counts the mask";
        offset += bytes[i];
    }
    // Alpha of pixel (x, y) of the image at `start` of size s: rows are stored bottom-up.
    auto alpha_row = [&](size_t start, int s, int y) {
        std::vector<int> row;
        // Row 7 of a 16-pixel image is stored as row 8, so its first pixel begins 40 + 8 * 16 * 4
        // = 552 bytes into the image; the alpha is the fourth byte of a pixel.
        for (int x = 0; x < s; ++x) row.push_back(icon[start + 40 + (static_cast<size_t>(s - 1 - y) * s + x) * 4 + 3]);
        return row;
    };
    // Two clear pixels, a faint edge of 25, ten solid ones and the mirror image of the start make
    // 16.
    std::vector<int> row7 = {0, 0, 25};
    row7.insert(row7.end(), 10, 255);
    row7.insert(row7.end(), {25, 0, 0});
    EXPECT_EQ(alpha_row(70, 16, 7), row7);
    // The disc stays clear of the image's top row.
    EXPECT_EQ(alpha_row(70, 16, 0), std::vector<int>(16, 0));
    std::vector<int> row16(5, 0);
    row16.push_back(58);
    row16.insert(row16.end(), 20, 255);
    row16.push_back(58);
    row16.insert(row16.end(), 5, 0);
    // The sum skips the three smaller images and lands on the 32-pixel one.
    EXPECT_EQ(alpha_row(70 + 1128 + 1720 + 2440, 32, 16), row16);
    // The first pixel stored is the bottom left one; 0x336699 appears there as 99, 66, 33.
    EXPECT_EQ(icon[70 + 40], 0x99) << "blue first";
    EXPECT_EQ(icon[70 + 41], 0x66);
    EXPECT_EQ(icon[70 + 42], 0x33);
}

// Each step moves the clock by hand, in milliseconds. A sync is due 2000 ms after the last, and
// the state object carries the signature of what was registered from one call to the next.
TEST_F(ShellTagRegistrationTest, SyncRewritesOnRenameOrColourButNotOnTaggingAndRepairsDamage) {
    ShellTagMenuSyncState sync;
    quorl::app::SyncShellTagMenu(sync, Inputs(true), 0);
    ASSERT_TRUE(sync.registration_known);
    EXPECT_EQ(g_run_server_calls, 1);
    ASSERT_TRUE(Verify());

    quorl::app::SyncShellTagMenu(sync, Inputs(true), 1999);
    EXPECT_EQ(g_run_server_calls, 1) << "not yet 2 seconds";

    tags_[0].paths.push_back(L"C:\\T\\a.txt");
    // Taken after the file was tagged but before the next sync, so it still describes the first
    // registration.
    const uint64_t signature = sync.registered_signature;
    // Damage from outside: an icon and a sub-command key deleted.
    DeleteFileW((icons_ + L"\\green.ico").c_str());
    ASSERT_TRUE(SHDeleteKeyW(root_.Get(), (std::wstring(quorl::app::kShellTagFilesVerbKey) + L"\\shell\\quorl.tag.green").c_str()) ==
                ERROR_SUCCESS);
    EXPECT_FALSE(Verify());
    // The signature has not changed, so the repair shows that the sync also looks at the entries
    // and icons themselves.
    quorl::app::SyncShellTagMenu(sync, Inputs(true), 2000);
    EXPECT_TRUE(Verify()) << "a deleted sub-command and icon are repaired";
    EXPECT_EQ(sync.registered_signature, signature) << "tagging a file changes nothing the entries show";

    // With everything intact, a sync that sees the same signature leaves the files alone.
    quorl::common::UniqueFile marker(CreateFileW((icons_ + L"\\marker.ico").c_str(), GENERIC_WRITE, 0, nullptr,
                                                 CREATE_ALWAYS, 0, nullptr));
    // Opened without sharing, the file could not be deleted while the handle is open, so it is
    // closed first. A rewrite clears stray icons from the folder, which makes this file a sign of
    // whether one took place.
    marker.Reset();
    quorl::app::SyncShellTagMenu(sync, Inputs(true), 4000);
    EXPECT_NE(GetFileAttributesW((icons_ + L"\\marker.ico").c_str()), INVALID_FILE_ATTRIBUTES)
        << "no rewrite for a newly tagged file";

    tags_[0].name = L"Very urgent";
    quorl::app::SyncShellTagMenu(sync, Inputs(true), 6000);
    EXPECT_EQ(GetFileAttributesW((icons_ + L"\\marker.ico").c_str()), INVALID_FILE_ATTRIBUTES) << "a rename rewrites";
    EXPECT_TRUE(quorl::app::RegistryValueEquals(
        root_.Get(), std::wstring(quorl::app::kShellTagFoldersVerbKey) + L"\\shell\\quorl.tag.red", L"MUIVerb",
        L"Very urgent"));

    tags_[0].rgb = 0x00FF00;
    quorl::app::SyncShellTagMenu(sync, Inputs(true), 8000);
    const std::vector<unsigned char> icon = ReadFileBytes(icons_ + L"\\red.ico");
    ASSERT_EQ(icon.size(), 9622u);
    // Byte 41 of the first image is the green of its first pixel, full in 0x00FF00.
    EXPECT_EQ(icon[70 + 41], 0xFF) << "the icon is drawn in the new colour";
}

// One invalid tag stops the whole rewrite instead of dropping just that tag, so the menu keeps its
// last good state.
TEST_F(ShellTagRegistrationTest, InvalidIdLeavesTheOldEntriesAndSettingOffRemovesOnce) {
    ShellTagMenuSyncState sync;
    quorl::app::SyncShellTagMenu(sync, Inputs(true), 0);
    ASSERT_TRUE(Verify());
    // Verification needs this copy, because tags_ is about to hold a tag that was never
    // registered.
    const std::vector<TagEntry> old = tags_;
    tags_.push_back(RegTag(L"bad id", L"Broken", 0));
    quorl::app::SyncShellTagMenu(sync, Inputs(true), 2000);
    EXPECT_TRUE(quorl::app::VerifyShellTagMenu(old, kExe, kLabel, icons_, root_.Get()))
        << "the previous registration stays untouched";
    EXPECT_EQ(GetFileAttributesW((icons_ + L"\\red.ico").c_str()) != INVALID_FILE_ATTRIBUTES, true);
    tags_ = old;

    quorl::app::SyncShellTagMenu(sync, Inputs(false), 4000);
    EXPECT_EQ(g_stop_server_calls, 1);
    EXPECT_FALSE(KeyExists(quorl::app::kShellTagFilesVerbKey));
    EXPECT_FALSE(KeyExists(quorl::app::kShellTagFoldersVerbKey));
    EXPECT_FALSE(KeyExists(quorl::app::kShellTagClassKey));
    EXPECT_EQ(GetFileAttributesW(icons_.c_str()), INVALID_FILE_ATTRIBUTES) << "the icon folder is gone";
    EXPECT_TRUE(sync.registration_known);
    // Zero together with registration_known means the entries are known to be gone.
    EXPECT_EQ(sync.registered_signature, 0u);

    // Keys that appear while the setting stays off are not removed again.
    quorl::common::UniqueRegKey planted;
    ASSERT_EQ(RegCreateKeyExW(root_.Get(), quorl::app::kShellTagFilesVerbKey, 0, nullptr, 0, KEY_WRITE, nullptr,
                              planted.Put(), nullptr),
              ERROR_SUCCESS);
    planted.Reset();
    // The state already says removed, so the planted key is left alone, though the stop call is
    // made again.
    quorl::app::SyncShellTagMenu(sync, Inputs(false), 6000);
    EXPECT_EQ(g_stop_server_calls, 2) << "the server is stopped at every sync";
    EXPECT_TRUE(KeyExists(quorl::app::kShellTagFilesVerbKey)) << "removal is done once";

    ShellTagMenuSyncInputs no_persist = Inputs(true);
    no_persist.persist_enabled = false;
    // A new state, so neither the waiting time nor an earlier result can explain why nothing
    // happens.
    ShellTagMenuSyncState quiet;
    quorl::app::SyncShellTagMenu(quiet, no_persist, 0);
    EXPECT_FALSE(quiet.registration_known);
    // Those are the syncs at 0 and 2000; the second ran the server although its tags were refused.
    EXPECT_EQ(g_run_server_calls, 2) << "the two syncs with the setting on; none without persistence";
}

// A test instance still writes entries and icons; only the start of the server is left out.
TEST_F(ShellTagRegistrationTest, SyncOfATestInstanceRegistersWithoutRunningTheServer) {
    ShellTagMenuSyncInputs inputs = Inputs(true);
    inputs.test_instance = true;
    ShellTagMenuSyncState sync;
    quorl::app::SyncShellTagMenu(sync, inputs, 0);
    EXPECT_EQ(g_run_server_calls, 0);
    EXPECT_TRUE(Verify());
}

}  // namespace
