// The reader of the network locations that Windows keeps for the user: the shortcuts of a fixture
// folder read into rows, the folders it refuses, the entry limit, cancelling, which link targets
// are browsed, the firewall verdict over a fake policy, and merging two lists.

#include "app/places/network_locations_reader.h"

#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/places/firewall_policy.h"
#include "fs/drive_type.h"
#include "tests/app/places/network_shortcut_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace quorl {
namespace {

// The reader's calls of shell links need COM on the test thread too.
class NetworkLocationsReaderTest : public ::testing::Test {
protected:
    // The result is kept because TearDown must balance each successful call, S_FALSE for an
    // already initialised thread included, and must not balance a failed one.
    void SetUp() override { com_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE); }
    void TearDown() override {
        if (SUCCEEDED(com_)) CoUninitialize();
    }

    // A folder made inside the fixture folder.
    std::wstring MakeFolder(const std::wstring& name) const {
        const std::wstring path = dir_.Child(name);
        // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot stand in a
        // function that returns a string.
        EXPECT_TRUE(CreateDirectoryW(path.c_str(), nullptr)) << test::Narrow(path);
        return path;
    }

    HRESULT com_ = E_FAIL;
    test::TempDir dir_;
};

// Keeps the order of the list, so comparing the names checks the sorting as well as the contents.
std::vector<std::wstring> NamesOf(const NetworkLocationList& list) {
    std::vector<std::wstring> names;
    for (const NetworkLocationEntry& entry : list.entries) names.push_back(entry.name);
    return names;
}

// Three kinds of entry become rows: a .url file, a .lnk file and a folder that holds a file named
// target.lnk. The row takes the file's name without its extension, or the folder's name. Whatever
// fits none of these is passed over without an error.
TEST_F(NetworkLocationsReaderTest, ReadsInternetShortcutsLinksAndFolderShortcutsSortedByName) {
    const std::wstring folder = MakeFolder(L"NetHood");
    const std::wstring local_target = MakeFolder(L"Target");
    ASSERT_TRUE(test::MakeInternetShortcut(folder + L"\\Work.url", "http://intranet/"));
    ASSERT_TRUE(test::MakeInternetShortcut(folder + L"\\.url", "http://nameless/")) << "four characters: no name";
    // The upper-case extension shows that extensions are matched without regard to case.
    ASSERT_TRUE(test::MakeShellLink(folder + L"\\A.LNK", local_target));
    ASSERT_TRUE(test::WriteBytes(folder + L"\\notes.txt", "not a shortcut"));
    ASSERT_TRUE(CreateDirectoryW((folder + L"\\Empty").c_str(), nullptr)) << "a folder without target.lnk";
    ASSERT_TRUE(CreateDirectoryW((folder + L"\\backup").c_str(), nullptr));
    // This row is named after the folder, "backup", but its path is that of the link inside.
    ASSERT_TRUE(test::MakeShellLink(folder + L"\\backup\\target.lnk", local_target));
    ASSERT_TRUE(CreateDirectoryW((folder + L"\\Odd").c_str(), nullptr));
    // Finding the name target.lnk is not enough: a directory of that name must not count as a
    // link.
    ASSERT_TRUE(CreateDirectoryW((folder + L"\\Odd\\target.lnk").c_str(), nullptr)) << "a folder named like the link";

    const NetworkLocationList list = ReadSystemNetworkLocations(folder, {});
    EXPECT_EQ(list.error, 0);
    EXPECT_FALSE(list.cancelled);
    EXPECT_EQ(list.discovery_state, kDiscoveryUnknown) << "a folder of its own asks no firewall";
    // A comparison that minds case would put "Work" before "backup", because capitals come first
    // in code order. This is an ASSERT because the lines below index three entries.
    ASSERT_EQ(NamesOf(list), (std::vector<std::wstring>{L"A", L"backup", L"Work"})) << "ordinal, ignoring case";

    EXPECT_EQ(list.entries[0].path, folder + L"\\A.LNK") << "a link to a local folder keeps the link's own path";
    EXPECT_TRUE(list.entries[0].opens_in_windows);
    EXPECT_EQ(list.entries[1].path, folder + L"\\backup\\target.lnk");
    EXPECT_TRUE(list.entries[1].opens_in_windows);
    EXPECT_EQ(list.entries[2].path, folder + L"\\Work.url");
    EXPECT_TRUE(list.entries[2].opens_in_windows);
}

TEST_F(NetworkLocationsReaderTest, ReadsAtMost4096DirectoryEntriesCountingTheDotEntries) {
    const std::wstring folder = MakeFolder(L"Many");
    // With "." and ".." these make exactly 4096 entries.
    for (size_t i = 0; i < kMaxNetworkShortcutEntries - 2; ++i) {
        // The file has no URL line and is still listed, so a row depends on the file's name and
        // not on a readable address inside it.
        ASSERT_TRUE(test::WriteBytes(folder + L"\\s" + std::to_wstring(i) + L".url", "[InternetShortcut]\r\n"));
    }
    const NetworkLocationList full = ReadSystemNetworkLocations(folder, {});
    EXPECT_EQ(full.error, 0);
    EXPECT_EQ(full.entries.size(), kMaxNetworkShortcutEntries - 2);

    // Entry number 4097. The reader reports an error instead of a cut-off list, so a caller never
    // takes part of the folder for the whole.
    ASSERT_TRUE(test::WriteBytes(folder + L"\\one more.url", "[InternetShortcut]\r\n"));
    const NetworkLocationList over = ReadSystemNetworkLocations(folder, {});
    EXPECT_EQ(over.error, ERROR_BUFFER_OVERFLOW);
    EXPECT_TRUE(over.entries.empty()) << "what was read before the limit is dropped";
}

// Makes Z: a network drive on any machine. The other letters get the real answer, because the
// drive of the temporary folder must still count as local for the accepted cases.
UINT RemoteZDrive(wchar_t letter) { return letter == L'Z' ? DRIVE_REMOTE : GetDriveTypeW((std::wstring(1, letter) + L":\\").c_str()); }

TEST_F(NetworkLocationsReaderTest, RefusesFoldersThatAreNotPlainLocalFoldersAndTakesAMissingOneAsEmpty) {
    const std::wstring file = dir_.Child(L"plain.txt");
    ASSERT_TRUE(test::WriteBytes(file, "x"));
    // Replacing the query returns the one used before, which is put back at the end. The loop
    // between uses EXPECT, so a failing case cannot skip that step.
    const fs::DriveTypeQuery replaced = fs::ReplaceDriveTypeQuery(&RemoteZDrive);
    struct Case {
        const char* name;
        std::wstring folder;
        int32_t error;
    };
    // A missing folder is an ordinary state and gives error 0 with no rows, whereas a path of the
    // wrong kind gives ERROR_BAD_PATHNAME. The last case is empty too, because the fixture folder
    // holds nothing but plain.txt, which is no shortcut.
    const Case cases[] = {
        {"a folder on a share", L"\\\\server\\share\\x", ERROR_BAD_PATHNAME},
        {"a share in long form", L"\\\\?\\UNC\\server\\share\\x", ERROR_BAD_PATHNAME},
        {"a mapped network drive", L"Z:\\Network Shortcuts", ERROR_BAD_PATHNAME},
        {"a relative folder", L"Network Shortcuts", ERROR_BAD_PATHNAME},
        {"a file", file, ERROR_BAD_PATHNAME},
        {"a missing folder", dir_.Child(L"missing"), 0},
        {"a missing parent", dir_.Child(L"missing\\deeper"), 0},
        {"a local folder in long form", L"\\\\?\\" + dir_.Path(), 0},
    };
    for (const Case& c : cases) {
        const NetworkLocationList list = ReadSystemNetworkLocations(c.folder, {});
        EXPECT_EQ(list.error, c.error) << c.name;
        EXPECT_TRUE(list.entries.empty()) << c.name;
    }
    fs::ReplaceDriveTypeQuery(replaced);
}

TEST_F(NetworkLocationsReaderTest, AFolderOfAtLeast248CharactersYieldsLongFormPaths) {
    // The long-form prefix is needed from the start, as CreateDirectoryW refuses longer directory
    // paths without it.
    std::wstring folder = L"\\\\?\\" + dir_.Path();
    // Each round adds 41 characters, a backslash and 40 letters, until the path has at least 264
    // with the prefix, which is at least 260 without it.
    while (folder.size() < 4 + 260) {
        folder += L"\\" + std::wstring(40, L'n');
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    }
    ASSERT_TRUE(test::MakeInternetShortcut(folder + L"\\Deep.url", "http://deep/"));
    // Drops the four characters of the prefix, so the reader gets a plain path and has to add the
    // long form itself.
    const std::wstring plain = folder.substr(4);
    const NetworkLocationList list = ReadSystemNetworkLocations(plain, {});
    EXPECT_EQ(list.error, 0);
    ASSERT_EQ(list.entries.size(), 1u);
    // The row keeps the long form, so the path can be opened later by calls that are bound to the
    // usual length limit.
    EXPECT_EQ(list.entries[0].path, folder + L"\\Deep.url");
}

// The stop function is asked once before the work, once before each directory entry and once at
// the end. The first yes ends the read, and rows gathered so far are thrown away without counting
// as an error.
TEST_F(NetworkLocationsReaderTest, ACancelBeforeTheStartOrBetweenEntriesEndsWithNothing) {
    const std::wstring folder = MakeFolder(L"Cancelled");
    for (const wchar_t* name : {L"\\a.url", L"\\b.url", L"\\c.url"}) {
        ASSERT_TRUE(test::MakeInternetShortcut(folder + name, "http://x/"));
    }
    for (const int allowed : {0, 1, 4}) {
        int asked = 0;
        // Says yes on question number allowed + 1. With 0 the read stops before it starts, with 1
        // before the first entry, and with 4 before the fourth entry, after three have been
        // passed.
        const NetworkLocationList list = ReadSystemNetworkLocations(folder, [&] { return asked++ >= allowed; });
        EXPECT_TRUE(list.cancelled) << allowed;
        EXPECT_EQ(list.error, 0) << allowed;
        EXPECT_TRUE(list.entries.empty()) << allowed;
        EXPECT_EQ(asked, allowed + 1) << "the read stops at the first stop";
    }
    int asked = 0;
    // The counter is never below zero, so this function only counts the questions and never stops
    // the read.
    const NetworkLocationList list = ReadSystemNetworkLocations(folder, [&] { return ++asked < 0; });
    EXPECT_FALSE(list.cancelled);
    EXPECT_EQ(list.entries.size(), 3u);
    EXPECT_EQ(asked, 1 + 5 + 1) << "before the work, before each of the five entries and at the end";
}

TEST(NetworkShareTarget, OnlyAShareOrAFolderBelowOneIsBrowsable) {
    struct Case {
        const char* name;
        const wchar_t* target;
        uint32_t attributes;
        bool browsable;
    };
    // The attributes matter only below a share. The share itself is browsable with attributes 0,
    // while a longer path needs FILE_ATTRIBUTE_DIRECTORY, so an unknown target is not taken for a
    // folder. Server and share name must both be present, and the attribute does not help a path
    // that lacks one.
    const Case cases[] = {
        {"a share", L"\\\\nas\\media", 0, true},
        {"a share with a trailing backslash", L"\\\\NAS\\Media\\", 0, true},
        {"a share in long form", L"\\\\?\\UNC\\nas\\media", 0, true},
        {"forward slashes", L"//nas/media", 0, true},
        {"a folder below a share", L"\\\\nas\\media\\films", FILE_ATTRIBUTE_DIRECTORY, true},
        {"a file below a share", L"\\\\nas\\media\\readme.txt", FILE_ATTRIBUTE_ARCHIVE, false},
        {"below a share without attributes", L"\\\\nas\\media\\readme.txt", 0, false},
        {"a server alone", L"\\\\nas", 0, false},
        {"a server with a backslash", L"\\\\nas\\", 0, false},
        {"no server name", L"\\\\\\media", 0, false},
        {"an empty share name", L"\\\\nas\\\\media", FILE_ATTRIBUTE_DIRECTORY, false},
        {"a local folder", L"C:\\Shares\\media", FILE_ATTRIBUTE_DIRECTORY, false},
        {"a local folder in long form", L"\\\\?\\C:\\Shares", FILE_ATTRIBUTE_DIRECTORY, false},
        {"a device path", L"\\\\.\\pipe\\x", FILE_ATTRIBUTE_DIRECTORY, false},
        {"nothing", L"", FILE_ATTRIBUTE_DIRECTORY, false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsBrowsableShareTarget(c.target, c.attributes), c.browsable) << c.name;
}

TEST_F(NetworkLocationsReaderTest, ALinkWithoutArgumentsToAShareIsBrowsedAndEveryOtherLinkOpensInWindows) {
    struct Case {
        const char* name;
        const wchar_t* target;
        const wchar_t* arguments;
        bool opens_in_windows;
    };
    const Case cases[] = {
        {"a share", L"\\\\nas\\media", L"", false},
        {"a share with arguments", L"\\\\nas\\media", L"/x", true},
        {"a file on a share", L"\\\\nas\\media\\readme.txt", L"", true},
    };
    int index = 0;
    for (const Case& c : cases) {
        // A number in the name gives each case its own link file.
        const std::wstring link = dir_.Child(L"link" + std::to_wstring(index++) + L".lnk");
        ASSERT_TRUE(test::MakeShellLink(link, c.target, c.arguments)) << c.name;
        NetworkLocationEntry entry;
        ASSERT_TRUE(ReadNetworkShortcut(link, L"Media", entry)) << c.name;
        EXPECT_EQ(entry.name, L"Media") << c.name;
        EXPECT_EQ(entry.opens_in_windows, c.opens_in_windows) << c.name;
        // A browsed location carries the share it leads to. Any other carries the link file
        // itself, so that the shell opens it together with its arguments.
        EXPECT_EQ(entry.path, c.opens_in_windows ? link : std::wstring(c.target)) << c.name;
    }

    const std::wstring broken = dir_.Child(L"broken.lnk");
    ASSERT_TRUE(test::WriteBytes(broken, "not a shell link"));
    NetworkLocationEntry entry{L"kept", L"kept", false};
    // An unreadable link and a missing one both return false, so neither can become a row.
    EXPECT_FALSE(ReadNetworkShortcut(broken, L"Broken", entry));
    EXPECT_FALSE(ReadNetworkShortcut(dir_.Child(L"missing.lnk"), L"Missing", entry));
}

// The answers of the fake firewall policy for one case.
struct FakeProfile {
    // The defaults describe a profile with the firewall on and the rule group enabled, so a case
    // spells out only what differs.
    HRESULT enabled_result = S_OK;
    VARIANT_BOOL enabled = VARIANT_TRUE;
    HRESULT group_result = S_OK;
    VARIANT_BOOL group = VARIANT_TRUE;
};
struct FirewallCase {
    const char* name;
    bool opens = true;
    HRESULT types_result = S_OK;
    // A set of bits, one for each active profile: 1 reads domain, 2 reads home and 4 reads
    // public_profile. The value 3 therefore means that the first two are active.
    long types = 0;
    FakeProfile domain, home, public_profile;
    DiscoveryRuleState expected = kDiscoveryUnknown;
};
// The fake reads its answers through this pointer at the time of each call, so it has to point at
// a case before a policy is opened.
const FirewallCase* g_firewall = nullptr;
std::vector<std::wstring> g_groups_asked;

class FakeFirewallPolicy final : public FirewallPolicy {
public:
    HRESULT CurrentProfileTypes(long& types) override {
        types = g_firewall->types;
        return g_firewall->types_result;
    }
    HRESULT FirewallEnabled(long profile, VARIANT_BOOL& enabled) override {
        enabled = Profile(profile).enabled;
        return Profile(profile).enabled_result;
    }
    HRESULT IsRuleGroupEnabled(long profile, const wchar_t* group, VARIANT_BOOL& enabled) override {
        g_groups_asked.push_back(group);
        enabled = Profile(profile).group;
        return Profile(profile).group_result;
    }

private:
    // Expects a single profile bit. A combined value such as 3 would end up at public_profile, so
    // the caller has to ask for each active profile separately.
    static const FakeProfile& Profile(long profile) {
        return profile == 1 ? g_firewall->domain : profile == 2 ? g_firewall->home : g_firewall->public_profile;
    }
};

std::unique_ptr<FirewallPolicy> OpenFakeFirewallPolicy() {
    // A null policy plays the system that cannot supply a policy object.
    if (!g_firewall->opens) return nullptr;
    return std::make_unique<FakeFirewallPolicy>();
}

TEST_F(NetworkLocationsReaderTest, TheDiscoveryVerdictIsKnownOnlyWhenEveryActiveProfileAgrees) {
    constexpr FakeProfile kOn{};
    constexpr FakeProfile kOff{S_OK, VARIANT_TRUE, S_OK, VARIANT_FALSE};
    // The rule group is off here too. A check that ignored the firewall's own state would answer
    // disabled, and the expected answer is unknown.
    constexpr FakeProfile kFirewallOff{S_OK, VARIANT_FALSE, S_OK, VARIANT_FALSE};
    // Profiles that are not active must not count: with types 3 the public profile is off and the
    // verdict is still enabled. S_FALSE is a success code by its sign, yet it is not accepted as
    // an answer; otherwise that case would come out as disabled.
    const FirewallCase cases[] = {
        {"no policy object", false, S_OK, 2, kOn, kOn, kOn, kDiscoveryUnknown},
        {"the profile query fails", true, E_FAIL, 2, kOn, kOn, kOn, kDiscoveryUnknown},
        {"no active profile", true, S_OK, 0, kOff, kOff, kOff, kDiscoveryUnknown},
        {"the firewall off on the only profile", true, S_OK, 2, kOn, kFirewallOff, kOn, kDiscoveryUnknown},
        {"the firewall query answers S_FALSE", true, S_OK, 2, kOn, {S_FALSE, VARIANT_TRUE, S_OK, VARIANT_FALSE}, kOn,
         kDiscoveryUnknown},
        {"the rule group query fails", true, S_OK, 4, kOn, kOn, {S_OK, VARIANT_TRUE, E_FAIL, VARIANT_FALSE},
         kDiscoveryUnknown},
        {"mixed answers", true, S_OK, 3, kOn, kOff, kOn, kDiscoveryUnknown},
        {"enabled on every active profile", true, S_OK, 3, kOn, kOn, kOff, kDiscoveryEnabled},
        {"disabled on every active profile", true, S_OK, 7, kOff, kOff, kOff, kDiscoveryDisabled},
        {"disabled on the public profile alone", true, S_OK, 4, kOn, kOn, kOff, kDiscoveryDisabled},
    };
    const FirewallPolicyOpener replaced = ReplaceFirewallPolicyOpener(&OpenFakeFirewallPolicy);
    for (const FirewallCase& c : cases) {
        g_firewall = &c;
        g_groups_asked.clear();
        EXPECT_EQ(CheckNetworkDiscoveryFirewall(), c.expected) << c.name;
        // The group is asked for by its resource reference, which does not depend on the display
        // language. Cases that end before the group query leave the list empty and pass here.
        for (const std::wstring& group : g_groups_asked) EXPECT_EQ(group, L"@FirewallAPI.dll,-32752") << c.name;
    }

    // The system's own folder is read with the firewall's verdict; a folder of its own without it.
    g_firewall = &cases[8];
    // An empty folder name selects the system's own folder, the one read that also asks the
    // firewall. cases[8], counted from zero, is the case with all three profiles disabled.
    const NetworkLocationList system = ReadSystemNetworkLocations(std::wstring(), {});
    EXPECT_EQ(system.error, 0);
    EXPECT_EQ(system.discovery_state, kDiscoveryDisabled);
    const NetworkLocationList own = ReadSystemNetworkLocations(dir_.Path(), {});
    EXPECT_EQ(own.discovery_state, kDiscoveryUnknown);
    // Needed before the test ends: g_firewall points into the local array, and the fake opener
    // would follow that pointer in any later check.
    ReplaceFirewallPolicyOpener(replaced);
}

// Paths are compared without the long form, letter case, slash direction or a trailing backslash,
// so B equals A and is dropped. The rule holds inside one list too, where C stands before "C
// again". An entry without a path is left out.
TEST(NetworkLocationMerge, TheFirstOfEachNormalisedPathWins) {
    const std::vector<NetworkLocationEntry> first = {{L"A", L"\\\\s\\x", false}, {L"No path", L"", false}};
    const std::vector<NetworkLocationEntry> second = {{L"B", L"\\\\?\\UNC\\S\\X\\", true},
                                                      {L"C", L"\\\\s\\y", true},
                                                      {L"C again", L"//S/Y", false}};
    const std::vector<NetworkLocationEntry> merged = MergeNetworkLocations(first, second);
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0].name, L"A");
    EXPECT_FALSE(merged[0].opens_in_windows);
    EXPECT_EQ(merged[1].name, L"C");
    EXPECT_TRUE(MergeNetworkLocations({}, {}).empty());
}

}  // namespace
}  // namespace quorl
