// The network locations view: the system list read on the worker pool from a fixture folder (the
// self-test override), taken when its message arrives, merged with the saved places into the rows
// of "quorl:networks" panes and the sidebar's network rows; the notices of a failed read and of
// network discovery switched off; one load however many windows ask; and shell-only locations
// handed to the shell instead of the pane.

#include "app/places/window_ops/network_locations.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/panes/window_ops/open_selection.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/panes/window_ops/tab_commands.h"
#include "app/panes/window_ops/virtual_location.h"
#include "app/places/firewall_policy.h"
#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "tests/app/pane_test_support.h"
#include "tests/app/places/network_shortcut_fixture.h"
#include "tests/support/message_pump.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace quorl {
namespace {

using app::Pane;
using test::AddLayoutTab;

constexpr wchar_t kNetworks[] = L"quorl:networks";
constexpr wchar_t kWindowClass[] = L"QuorlNetworkLocationsViewTest";

// Changed only when the test thread dispatches messages, since the window belongs to that thread.
// A plain int is therefore enough, although the reads run on workers.
int g_ready_messages = 0;

// Counts the message and does nothing else. The tests call ApplyNetworkLocations themselves, which
// lets them look at the state between the arrival of a result and its use.
LRESULT CALLBACK CountingWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == AppMessage::NetworkLocationsReady) {
        ++g_ready_messages;
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

std::vector<std::wstring> RowNames(const Pane& pane) {
    std::vector<std::wstring> names;
    // A pane without a listing and one with an empty listing both give no names, so a test that
    // needs the difference checks the listing itself.
    if (pane.listing) {
        for (const fs::DirEntry& row : *pane.listing) names.push_back(row.name);
    }
    return names;
}

class NetworkLocationsViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::UseTestStrings();
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = &CountingWindowProc;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.lpszClassName = kWindowClass;
        // The class is never unregistered. From the second test in the same process on, this call
        // fails and the class of the first call serves.
        RegisterClassW(&window_class);
        // A message-only window: it is never shown, but it can receive what the workers post.
        window_ = CreateWindowExW(0, kWindowClass, L"networks", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        state_.hwnd = window_;
        // The folder override from the environment is read only in self-test mode.
        state_.shared.selfTest = true;
        g_ready_messages = 0;
        // The pool's result callback does nothing, because a network load reports through shared
        // state and the window message.
        state_.workerPool.Start([](app::WorkResult) {});
    }
    // The order matters. The load is cancelled and the pool stopped while the window still exists,
    // so that no worker posts to a destroyed one, and the handle leaves the state before the
    // window goes.
    void TearDown() override {
        CancelNetworkLocations(state_);
        state_.workerPool.Stop();
        state_.ops.Stop();
        state_.hwnd = nullptr;
        DestroyWindow(window_);
    }

    // Requests a load of `folder` and takes its result once the message arrives, as the main
    // window does.
    void LoadFrom(const std::wstring& folder) {
        // The override has to last until the worker has read it, so it stays in place for the
        // whole function and not just for the request.
        const test::ScopedEnvironment override(L"QUORL_TEST_NETWORK_LOCATIONS", folder.c_str());
        // Compares with the count before the request, so messages of earlier loads in the same
        // test do not end the wait.
        const int before = g_ready_messages;
        RequestNetworkLocations(state_);
        ASSERT_TRUE(test::PumpMessagesUntil([&] { return g_ready_messages > before; }, 20000));
        ApplyNetworkLocations(state_);
    }

    std::wstring ShortcutFolder() {
        const std::wstring folder = dir_.Child(L"NetHood");
        // The result is not checked, so a folder that already exists is simply used again.
        CreateDirectoryW(folder.c_str(), nullptr);
        return folder;
    }

    HWND window_ = nullptr;
    test::TempDir dir_;
    AppState state_;
};

TEST_F(NetworkLocationsViewTest, WithoutSavedPlacesOrAShortcutsFolderTheTabIsEmptyWithoutANotice) {
    Pane& pane = *AddLayoutTab(state_, {L"C:\\Old"})[0];
    // Set here and not through LoadFrom, because LoadVirtualLocation starts the load in this test.
    const test::ScopedEnvironment override(L"QUORL_TEST_NETWORK_LOCATIONS", dir_.Child(L"missing").c_str());
    LoadVirtualLocation(state_, pane, kNetworks, 0);
    EXPECT_TRUE(pane.loading) << "the system list is still being read";
    // The result goes to panes that stand at the networks location, so the pane gets that path
    // before the result is applied.
    pane.path = kNetworks;
    ASSERT_TRUE(test::PumpMessagesUntil([] { return g_ready_messages > 0; }, 20000));
    ApplyNetworkLocations(state_);

    EXPECT_EQ(pane.title_override, L"Network locations");
    // The listing must exist and be empty: that is a finished load without rows, unlike a pane
    // that has not been filled.
    ASSERT_TRUE(pane.listing);
    EXPECT_TRUE(pane.listing->empty());
    EXPECT_FALSE(pane.loading);
    EXPECT_TRUE(pane.banner_title.empty());
    EXPECT_TRUE(pane.banner_text.empty());
    EXPECT_TRUE(state_.shared.sidebar.networks.empty());
}

TEST_F(NetworkLocationsViewTest, ASavedPlaceHidesTheSystemShortcutToTheSameShareAndUrlsOpenInWindows) {
    // Writing shell links needs COM on this thread. It is released before the load, so the read
    // cannot lean on the test's own initialisation.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const std::wstring folder = ShortcutFolder();
    // Differs from the saved place in letter case and the trailing backslash, so the two match
    // only after their paths are normalised.
    ASSERT_TRUE(test::MakeShellLink(folder + L"\\Media on NAS.lnk", L"\\\\NAS\\Media\\"));
    ASSERT_TRUE(test::MakeShellLink(folder + L"\\Docs.lnk", L"\\\\srv\\docs"));
    ASSERT_TRUE(test::MakeInternetShortcut(folder + L"\\Work.url", "http://intranet/"));
    if (SUCCEEDED(com)) CoUninitialize();
    state_.places.network_places = {{L"Media", L"\\\\nas\\media"}};
    Pane& pane = *AddLayoutTab(state_, {kNetworks})[0];
    pane.sort_column = 0;
    pane.sort_direction = 0;

    LoadFrom(folder);
    // Four locations give three rows, since "Media on NAS" leads to the saved share. Work comes
    // last because it is listed as a file and folders go first.
    ASSERT_EQ(RowNames(pane), (std::vector<std::wstring>{L"Docs", L"Media", L"Work"}));
    const fs::DirEntry& media = (*pane.listing)[1];
    EXPECT_EQ(media.path, L"\\\\nas\\media") << "the saved place wins";
    EXPECT_TRUE(media.is_directory);
    EXPECT_EQ(media.attributes, static_cast<uint32_t>(FILE_ATTRIBUTE_DIRECTORY));
    const fs::DirEntry& work = (*pane.listing)[2];
    EXPECT_EQ(work.path, folder + L"\\Work.url");
    // A location that only the shell can open is shown as an ordinary file, while one that a pane
    // can browse is shown as a folder.
    EXPECT_FALSE(work.is_directory);
    EXPECT_EQ(work.attributes, static_cast<uint32_t>(FILE_ATTRIBUTE_NORMAL));

    // The sidebar lists the system's locations alone, in their own order.
    const std::vector<app::SidebarRow>& rows = state_.shared.sidebar.networks;
    // The saved place plays no part here: the shortcut that the pane hides appears under its own
    // name, "Media on NAS".
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].title, L"Docs");
    EXPECT_EQ(rows[0].detail, L"\\\\srv\\docs");
    EXPECT_EQ(rows[0].location, L"\\\\srv\\docs");
    EXPECT_EQ(rows[1].title, L"Media on NAS");
    EXPECT_EQ(rows[2].title, L"Work");
    EXPECT_EQ(rows[2].detail, L"Opens in Windows");
    EXPECT_EQ(rows[2].location, folder + L"\\Work.url");
    EXPECT_EQ(rows[2].badge_colour, 0x0078D4u);
    EXPECT_TRUE(rows[2].key.empty());
}

TEST_F(NetworkLocationsViewTest, AFailedSecondLoadKeepsTheRowsAndAddsTheErrorNotice) {
    const std::wstring folder = ShortcutFolder();
    ASSERT_TRUE(test::MakeInternetShortcut(folder + L"\\Work.url", "http://intranet/"));
    Pane& pane = *AddLayoutTab(state_, {kNetworks})[0];
    LoadFrom(folder);
    ASSERT_EQ(RowNames(pane), std::vector<std::wstring>{L"Work"});
    EXPECT_TRUE(pane.banner_title.empty());

    const std::wstring file = dir_.Child(L"a file.txt");
    ASSERT_TRUE(test::WriteBytes(file, "x"));
    // A file in place of the folder is refused with ERROR_BAD_PATHNAME, whose value 161 appears in
    // the notice below.
    LoadFrom(file);
    EXPECT_EQ(RowNames(pane), std::vector<std::wstring>{L"Work"}) << "the rows of the good load stay";
    EXPECT_EQ(pane.banner_title, L"Could not read system network locations");
    EXPECT_EQ(pane.banner_text, L"Error code 161");
    // The sidebar keeps the last good list as well, so pane and sidebar do not drift apart after a
    // failure.
    ASSERT_EQ(state_.shared.sidebar.networks.size(), 1u);
    EXPECT_EQ(state_.shared.sidebar.networks[0].title, L"Work");

    // A good load after it clears the notice.
    LoadFrom(folder);
    EXPECT_TRUE(pane.banner_title.empty());
    EXPECT_TRUE(pane.banner_text.empty());
}

TEST_F(NetworkLocationsViewTest, RefillingAfterAReSortKeepsTheSelectedRowsByPath) {
    const std::wstring folder = ShortcutFolder();
    for (const wchar_t* name : {L"\\Alpha.url", L"\\Beta.url", L"\\Gamma.url"}) {
        ASSERT_TRUE(test::MakeInternetShortcut(folder + name, "http://x/"));
    }
    // A saved place is a folder row, so it stays above the shortcuts in either sort direction.
    state_.places.network_places = {{L"Delta", L"\\\\srv\\delta"}};
    Pane& pane = *AddLayoutTab(state_, {kNetworks})[0];
    pane.sort_column = 0;
    pane.sort_direction = 0;
    LoadFrom(folder);
    // By name, folders first: the saved place, then the three shortcuts.
    ASSERT_EQ(RowNames(pane), (std::vector<std::wstring>{L"Delta", L"Alpha", L"Beta", L"Gamma"}));
    // Row 1 is Alpha and row 3 is Gamma; both are now selected, with the caret on Gamma.
    pane.SelectOnly(1);
    pane.ToggleSelected(3);
    pane.caret = 3;

    // Reverses the names among the files only. Alpha goes from row 1 to row 3 and Gamma from row 3
    // to row 1, so the caret has to move from 3 to 1.
    pane.sort_direction = 1;
    // Builds the rows again from what is already loaded, without starting a new read.
    FillNetworkLocationRows(state_, pane);
    ASSERT_EQ(RowNames(pane), (std::vector<std::wstring>{L"Delta", L"Gamma", L"Beta", L"Alpha"}));
    // The names come in row order, not in the order in which they were selected.
    EXPECT_EQ(test::SelectedNames(pane), (std::vector<std::wstring>{L"Gamma", L"Alpha"}));
    EXPECT_EQ(pane.caret, 1) << "the caret follows Gamma";
    EXPECT_EQ(pane.anchor, 1);
}

TEST_F(NetworkLocationsViewTest, TwoWindowsOpeningWhileTheLoadRunsStartOneRead) {
    const std::wstring folder = ShortcutFolder();
    ASSERT_TRUE(test::MakeInternetShortcut(folder + L"\\Work.url", "http://intranet/"));
    const test::ScopedEnvironment override(L"QUORL_TEST_NETWORK_LOCATIONS", folder.c_str());
    // A second window on the same shared part. The record of the running load lies there, which is
    // how the second request finds the first.
    AppState second(state_.shared);
    // Both states use the one test window, so a message from either load would be counted.
    second.hwnd = window_;
    RequestNetworkLocations(state_);
    RequestNetworkLocations(second);
    ASSERT_TRUE(test::PumpMessagesUntil([] { return g_ready_messages > 0; }, 20000));
    ApplyNetworkLocations(state_);
    // Whatever the pool still runs ends before it stops; a second read would have posted by then.
    state_.workerPool.Stop();
    // Dispatches what is still queued, so a second message would be counted before the check.
    test::PumpWindowMessages();
    EXPECT_EQ(g_ready_messages, 1);
    // Workers write to this record too, so it is read under its lock.
    const std::lock_guard<std::mutex> guard(state_.shared.networkLocations->lock);
    // Applying the result cleared the flag; if it were set again, another read would have
    // finished.
    EXPECT_FALSE(state_.shared.networkLocations->ready);
    second.hwnd = nullptr;
}

TEST_F(NetworkLocationsViewTest, NavigatingToAShellOnlyLocationHandsItToTheShellAndLeavesTheTab) {
    // Guards the list, which the file operations thread fills while the test thread waits and
    // reads.
    std::mutex lock;
    std::vector<std::wstring> opens;
    // Installed before Start, so no request can reach the real shell. The function records the
    // path and returns 0 for success.
    state_.ops.SetShellOpenFunction([&](const std::wstring& path, HWND) -> uint32_t {
        {
            const std::lock_guard<std::mutex> guard(lock);
            opens.push_back(path);
        }
        return 0;
    });
    state_.ops.Start();
    const std::wstring folder = ShortcutFolder();
    ASSERT_TRUE(test::MakeInternetShortcut(folder + L"\\Work.url", "http://intranet/"));
    Pane& pane = *AddLayoutTab(state_, {L"C:\\Old"})[0];
    // The routes take no pane, so they work on the active one.
    state_.activePane = &pane;

    // The entry is looked up in the loaded list and not on disk, so the existing file does not
    // count before a load.
    EXPECT_FALSE(OpenSystemNetworkLocation(state_, folder + L"\\Work.url")) << "nothing is loaded yet";
    LoadFrom(folder);
    // Every way of opening a location in a pane or a tab offers it to the shell first.
    struct Route {
        const char* name;
        void (*open)(AppState&, const std::wstring&);
    };
    const Route routes[] = {{"navigating", &NavigateTo},
                            {"a new tab", &OpenInNewTab},
                            {"a new tab next to the current one", &OpenInBackgroundTab}};
    // Differs from the entry in letter case only. The lookup must accept it and still hand over
    // the entry's own spelling.
    const std::wstring shouted = folder + L"\\WORK.URL";
    size_t expected_opens = 0;
    for (const Route& route : routes) {
        route.open(state_, shouted);
        EXPECT_EQ(pane.path, L"C:\\Old") << route.name << ": the tab stays where it was";
        EXPECT_EQ(state_.tabs.tabs.size(), 1u) << route.name << ": no tab is added";
        ++expected_opens;
        // The open happens on another thread, so each route waits for its own call before the next
        // begins.
        ASSERT_TRUE(test::PumpMessagesUntil(
            [&] {
                const std::lock_guard<std::mutex> guard(lock);
                return opens.size() >= expected_opens;
            },
            20000))
            << route.name;
    }
    // After the stop nothing adds to the list any more, so it is read below without the lock.
    state_.ops.Stop();
    ASSERT_EQ(opens.size(), 3u);
    for (const std::wstring& path : opens) EXPECT_EQ(path, folder + L"\\Work.url") << "the entry's own path is opened";
    state_.places.network_places = {{L"Media", L"\\\\nas\\media"}};
    EXPECT_FALSE(OpenSystemNetworkLocation(state_, L"\\\\nas\\media")) << "a browsable place stays with the panes";
}

TEST_F(NetworkLocationsViewTest, ARememberedNewLocationRefillsTheNetworksPanes) {
    Pane& pane = *AddLayoutTab(state_, {kNetworks})[0];
    // Filling works without any load and leaves the pane with no rows.
    FillNetworkLocationRows(state_, pane);
    ASSERT_TRUE(RowNames(pane).empty());
    // A place pinned a moment ago is in the catalog but not yet in the pane.
    state_.places.network_places = {{L"", L"\\\\srv\\docs"}};
    // The same share as the saved place in another spelling. The pane does not list it yet, so it
    // is refilled from the catalog.
    RememberNetworkLocation(state_, L"\\\\?\\UNC\\SRV\\docs\\");
    // The place has no name, so its path serves as the row's name, in the saved spelling and not
    // the one passed in.
    EXPECT_EQ(RowNames(pane), std::vector<std::wstring>{L"\\\\srv\\docs"});

    // A location the pane lists already leaves its rows alone.
    const app::ListingSnapshot shown = pane.listing;
    // A third spelling, with forward slashes. It matches the listed row after normalising, so no
    // refill takes place.
    RememberNetworkLocation(state_, L"//srv/docs");
    EXPECT_EQ(pane.listing, shown);
}

// The firewall's answer for every profile: Network Discovery disabled.
class DisabledDiscoveryPolicy final : public FirewallPolicy {
public:
    HRESULT CurrentProfileTypes(long& types) override {
        // One active profile is enough, since the verdict needs agreement among the active
        // profiles only.
        types = 2;
        return S_OK;
    }
    HRESULT FirewallEnabled(long, VARIANT_BOOL& enabled) override {
        // The firewall has to be on, because a profile with the firewall off makes the verdict
        // unknown and no notice would appear.
        enabled = VARIANT_TRUE;
        return S_OK;
    }
    HRESULT IsRuleGroupEnabled(long, const wchar_t*, VARIANT_BOOL& enabled) override {
        enabled = VARIANT_FALSE;
        return S_OK;
    }
};

std::unique_ptr<FirewallPolicy> OpenDisabledDiscoveryPolicy() { return std::make_unique<DisabledDiscoveryPolicy>(); }

TEST_F(NetworkLocationsViewTest, OutsideTheSelfTestTheSystemFolderIsReadAndDiscoveryOffIsShown) {
    const FirewallPolicyOpener replaced = ReplaceFirewallPolicyOpener(&OpenDisabledDiscoveryPolicy);
    state_.shared.selfTest = false;
    Pane& pane = *AddLayoutTab(state_, {kNetworks})[0];
    // Outside the self-test the override is not read.
    LoadFrom(dir_.Child(L"missing"));
    // The result comes from the real shortcuts folder of the machine, so the test checks the error
    // and the notice but no rows.
    EXPECT_EQ(state_.shared.networkLocations->shown_error, 0);
    // Also proves that the override was ignored: a folder given by name is read without asking the
    // firewall and would bring no notice.
    EXPECT_EQ(pane.banner_title, L"Network discovery is off");
    EXPECT_EQ(pane.banner_text, L"Windows Firewall's Network Discovery rules are disabled on every active "
                                 L"network profile. LAN devices may not appear; Quorl does not scan the "
                                 L"subnet. Check Advanced sharing settings.");
    // Puts the earlier opener back, as the replacement would otherwise stay in force for later
    // tests.
    ReplaceFirewallPolicyOpener(replaced);
}

}  // namespace
}  // namespace quorl
