// The settings page model as a frame record carries it: which locations fill it, the index page's
// volumes, exclusions and roots, the default-file-manager texts, the content roots, the
// context-menu page's entries and the test hooks of the context-menu tab and the dragged entry.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ui_language.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/text.h"
#include "tests/ui/view_model/builder/settings_model_fixture.h"
#include "ui/view_model/builder/settings_page_model.h"

namespace {

using quorl::test::ScopedEnvironment;
using quorl::test::SettingsModelTest;
using quorl::ui::WindowViewModel;

// Builds a volume as the index host would report it, always with the same state and state text.
// The key takes the first character of the root; for an empty root that is the terminating NUL,
// which is appended as a character, so the key is never a plain "DRIVE:".
quorl::index::VolumeInfo Volume(const wchar_t* root, const wchar_t* label, const wchar_t* file_system, int32_t kind,
                                uint32_t flags, uint64_t files) {
    quorl::index::VolumeInfo volume;
    volume.rootPath = root;
    volume.key = std::wstring(L"DRIVE:") + root[0];
    volume.label = label;
    volume.fileSystem = file_system;
    volume.kind = kind;
    volume.flags = flags;
    volume.fileCount = files;
    volume.stateText = L"等待索引";
    volume.state = 4;
    return volume;
}

// Each source is filled before the one build: the host's reply, the network roots, the content
// configuration and the settings controller. The model is a snapshot, so a later change shows only
// after another BuildAt.
TEST_F(SettingsModelTest, TheIndexPageFillsVolumesExclusionsAndRoots) {
    quorl::index::IndexHostStatusReply reply;
    reply.configuration = 1;
    reply.statusText = L"索引未连接";
    reply.indexPath = L"D:\\Index";
    reply.excludedPaths = {L"C:\\Temp", L"D:\\Cache"};
    reply.systemExclusionsReported = true;
    reply.systemExclusionsOn = true;
    // The four names produce just two bits, 1 + 8 = 9. A name whose spelling or case is off is
    // dropped without affecting the others.
    reply.systemExclusionGroups = {L"windows", L"programdata", L"Temp", L"other"};
    reply.volumes = {Volume(L"C:\\", L"System", L"NTFS", 0, quorl::index::kVolumeNtfs | quorl::index::kVolumeIndexEnabled, 0),
                     Volume(L"E:\\", L"Stick", L"exFAT", 1, 0, 0)};
    state_.indexClient.StoreStatusReply(reply);
    state_.indexClient.connected = 1;
    state_.networkIndex.StoreRoots({{L"\\\\nas\\share", 3, 0, 0, L"已同步", L"共享"}});
    quorl::index::ContentIndexConfig config;
    config.roots = {{L"C:\\Docs", 0}};
    state_.contentSearch.ApplyConfig(config);
    state_.settingsController.system_exclusions_expanded = true;

    const WindowViewModel vm = BuildAt(L"quorl:settings:index");
    EXPECT_TRUE(vm.settings_shown);
    EXPECT_EQ(vm.settings_page, 1);
    EXPECT_TRUE(vm.index_service_connected) << "connected and the reply carried a configuration";
    EXPECT_EQ(vm.index_status_text, L"Index not connected") << "the host's text in the UI language";
    EXPECT_EQ(vm.index_path, L"D:\\Index");
    EXPECT_EQ(vm.index_excluded_paths, (std::vector<std::wstring>{L"C:\\Temp", L"D:\\Cache"}));
    EXPECT_TRUE(vm.system_exclusions_reported);
    EXPECT_TRUE(vm.system_exclusions_on);
    EXPECT_EQ(vm.system_exclusion_groups, 1u | 8u) << "group names compare exactly";
    EXPECT_TRUE(vm.system_exclusions_expanded);
    ASSERT_EQ(vm.index_volumes.size(), 2u);
    EXPECT_EQ(vm.index_volumes[0].volume_key, L"DRIVE:C");
    EXPECT_EQ(vm.index_volumes[0].label, L"System (C:)");
    // The host's own text is kept as the code and shown translated in state_text. The code
    // therefore stays the same whatever the UI language.
    EXPECT_EQ(vm.index_volumes[0].state_code, L"等待索引");
    EXPECT_EQ(vm.index_volumes[0].state_text, L"Waiting to index");
    EXPECT_TRUE(vm.index_volumes[0].enabled);
    EXPECT_TRUE(vm.index_volumes[0].ntfs);
    EXPECT_EQ(vm.index_volumes[0].state, 4);
    // The detail line joins file system and drive kind. The file count is 0 here and is left out.
    EXPECT_EQ(vm.index_volumes[1].detail_text, L"exFAT \u00B7 Removable drive");
    EXPECT_FALSE(vm.index_volumes[1].ntfs);
    ASSERT_EQ(vm.network_roots.size(), 1u);
    EXPECT_EQ(vm.network_roots[0].state_text, L"Synced");
    EXPECT_TRUE(vm.network_roots[0].state_flag_0);
    EXPECT_TRUE(vm.network_roots[0].state_flag_1);
    ASSERT_EQ(vm.content_roots.size(), 1u);
    EXPECT_EQ(vm.content_roots[0].path, L"C:\\Docs");
    EXPECT_EQ(vm.status.count_text, L"Settings");
    EXPECT_EQ(vm.version_text, L"Version 1.0.56");
    EXPECT_EQ(vm.build_text, L"Build ID: 20261016T005022Z-C715C169");
    // 7 is what the state holds when no test has set expandedSections; the general page test sets
    // 5 and gets 5.
    EXPECT_EQ(vm.expanded_sections, 7u);
    // The model points at the state's motion object and does not copy it, so the state must
    // outlive the model.
    EXPECT_EQ(vm.motion, &state_.motion);
    EXPECT_EQ(vm.duplicate_scope_hint,
              L"Full-disk scans skip Windows and Recycle Bin, may take a while, and can be cancelled.");

    // The stored reply still has its configuration, but the connection is gone. Both are needed
    // for the service to count as connected.
    state_.indexClient.connected = 0;
    EXPECT_FALSE(BuildAt(L"quorl:settings:index").index_service_connected);
}

// The state is given values that differ from the defaults first, so that anything leaking into the
// model would be seen. Two of the locations only resemble the settings page: quorl:settingsx
// shares its beginning without the separating colon, and quorl:search:settings merely ends in the
// word.
TEST_F(SettingsModelTest, AnyOtherLocationLeavesEveryMemberAtItsDefault) {
    state_.settings.row_height = 40;
    state_.settings.launch_on_startup = true;
    state_.settings.open_folders_in_quorl = true;
    state_.settingsController.scroll = 80.0f;
    state_.contextMenuConfig.seen = {{L"v:share", L"Share", quorl::app::kShellItemShare, false, false}};
    quorl::index::IndexHostStatusReply reply;
    reply.volumes = {Volume(L"C:\\", L"System", L"NTFS", 0, 0, 0)};
    state_.indexClient.StoreStatusReply(reply);
    for (const wchar_t* location : {L"C:\\Windows", L"quorl:recent", L"quorl:settingsx", L"quorl:search:settings"}) {
        SCOPED_TRACE(quorl::test::Narrow(location));
        const WindowViewModel vm = BuildAt(location);
        // A newly constructed model supplies the reference value, and the literal 34 beside it
        // pins the default itself, so a changed default fails here too.
        const WindowViewModel fresh;
        EXPECT_FALSE(vm.settings_shown);
        EXPECT_EQ(vm.settings_page, 0);
        EXPECT_EQ(vm.scroll_offset, 0.0f);
        EXPECT_EQ(vm.row_height, fresh.row_height);
        EXPECT_EQ(vm.row_height, 34);
        EXPECT_FALSE(vm.launch_on_startup);
        EXPECT_FALSE(vm.takeover_folders);
        EXPECT_TRUE(vm.context_menu_entries.empty());
        EXPECT_TRUE(vm.settings_switches_built.none()) << "no switch is offered";
        EXPECT_TRUE(vm.index_volumes.empty());
        EXPECT_TRUE(vm.version_text.empty());
        EXPECT_TRUE(vm.duplicate_scope_hint.empty());
        EXPECT_EQ(vm.expanded_sections, 0u);
        // Pointer members have to be null away from the settings page; whoever reads the model
        // must check them before use.
        EXPECT_EQ(vm.motion, nullptr);
        EXPECT_EQ(vm.system_menu_rows, nullptr);
        EXPECT_EQ(vm.menu_category_shown, (std::array<bool, 5>{true, true, false, false, true}));
        EXPECT_TRUE(vm.ffmpeg_enabled && vm.remove_on_uninstall && vm.auto_update_packs && vm.images_enabled &&
                    vm.raw_enabled && vm.archive_enabled && vm.auto_check_updates);
        EXPECT_EQ(vm.hover_preview_delay_ms, 500);
        EXPECT_EQ(vm.hover_card_size, 1);
        EXPECT_EQ(vm.change_tracking_days, 3);
        EXPECT_EQ(vm.tray_icon_size, 48);
        EXPECT_EQ(vm.drag_entry_index, -1);
        EXPECT_NE(vm.status.count_text, L"Settings");
    }
}

TEST_F(SettingsModelTest, APageNameIsExactAndAnUnknownOneIsTheGeneralPage) {
    const struct {
        const wchar_t* location;
        int32_t page;
    } rows[] = {{L"quorl:settings", 0},           {L"quorl:settings:general", 0}, {L"quorl:settings:bogus", 0},
                {L"quorl:settings:Index", 0},     {L"quorl:settings:context", 2}, {L"quorl:settings:about", 3},
                {L"quorl:settings:duplicates", 4}, {L"quorl:settings:system-menu", 6}};
    for (const auto& row : rows) {
        const WindowViewModel vm = BuildAt(row.location);
        EXPECT_TRUE(vm.settings_shown) << quorl::test::Narrow(row.location);
        EXPECT_EQ(vm.settings_page, row.page) << quorl::test::Narrow(row.location);
    }
}

// The set of switches marked as built does not depend on the page: the general, index and context
// pages give the same answers. Ids in between can differ, as 62 and 64 are built while 63 is not,
// so the ids cannot be treated as one range.
TEST_F(SettingsModelTest, EveryPageMarksOnlyTheContextMenuSwitchesAsDoingTheirWork) {
    const struct {
        int32_t id;
        bool built;
    } rows[] = {{1, false},  {4, false},  {8, false},  {15, false}, {21, false}, {25, false}, {31, false},
                {36, false}, {60, true},  {62, true},  {63, false}, {64, true},  {66, true},  {67, true},
                {68, true},  {69, false}, {99, false}, {100, true}, {125, true}};
    for (const wchar_t* location : {L"quorl:settings", L"quorl:settings:index", L"quorl:settings:context"}) {
        const WindowViewModel vm = BuildAt(location);
        for (const auto& row : rows) {
            EXPECT_EQ(vm.SettingsSwitchBuilt(row.id), row.built) << quorl::test::Narrow(location) << " " << row.id;
        }
        // A negative id must be answered with false and not be used as a position in the set.
        EXPECT_FALSE(vm.SettingsSwitchBuilt(-1));
    }
}

// Coverage is 2 with all four in effect, 0 with none and 1 in between. Only the middle case lists
// names; all and none share one fixed text.
TEST_F(SettingsModelTest, TheTakeoverLineNamesWhatStillOpensInFileExplorer) {
    const struct {
        const char* name;
        // The rows are filled by position, and Win+E comes second here. In the text the order is
        // different: folders and drives, This PC, Recycle Bin, then Win+E last, as the row with
        // only folders on shows.
        bool folders, win_e, this_pc, recycle;
        int32_t coverage;
        const wchar_t* text;
    } rows[] = {
        {"all on", true, true, true, true, 2,
         L"Folders, drives, This PC and Win+E open in Quorl; turn off to restore File Explorer"},
        {"all off", false, false, false, false, 0,
         L"Folders, drives, This PC and Win+E open in Quorl; turn off to restore File Explorer"},
        {"only Win+E off", true, false, true, true, 1,
         L"Still opening in File Explorer: Win+E. Turn on to take over all of them"},
        {"two off", false, true, true, false, 1,
         L"Still opening in File Explorer: folders and drives, Recycle Bin on the desktop. Turn on to take over all of them"},
        {"only folders on", true, false, false, false, 1,
         L"Still opening in File Explorer: This PC, Recycle Bin on the desktop, Win+E. Turn on to take over all of them"},
    };
    for (const auto& row : rows) {
        state_.settings.open_folders_in_quorl = row.folders;
        state_.settings.win_e_applied = row.win_e;
        state_.settings.this_pc_applied = row.this_pc;
        state_.settings.recycle_bin_applied = row.recycle;
        const WindowViewModel vm = BuildAt(L"quorl:settings");
        EXPECT_EQ(vm.takeover_coverage, row.coverage) << row.name;
        EXPECT_EQ(vm.takeover_missing_text, row.text) << row.name;
        EXPECT_EQ(vm.default_manager_folders, row.folders) << row.name;
        EXPECT_EQ(vm.default_manager_win_e, row.win_e) << row.name;
    }
}

// The state compares what is switched on with what is in effect. The Recycle Bin is switched off
// here, so it does not count against the result: once This PC is applied the state goes from 2 to
// 1 and the attention mark goes away.
TEST_F(SettingsModelTest, TheDefaultManagerMembersComeFromTheController) {
    state_.settings.integration_enabled = true;
    state_.settings.integration_recycle_bin = false;
    state_.settings.open_folders_in_quorl = true;
    state_.settings.win_e_applied = true;
    state_.settings.this_pc_applied = false;
    state_.settings.integration_drift_text = L"Win+E changed";
    WindowViewModel vm = BuildAt(L"quorl:settings");
    EXPECT_EQ(vm.default_manager_state, 2) << "This PC is switched on but not in effect";
    EXPECT_TRUE(vm.default_manager_attention);
    EXPECT_TRUE(vm.default_manager_any_on);
    EXPECT_EQ(vm.default_manager_drift_text, L"Win+E changed");
    EXPECT_TRUE(vm.integration_enabled);
    EXPECT_FALSE(vm.integration_recycle_bin);
    state_.settings.this_pc_applied = true;
    vm = BuildAt(L"quorl:settings");
    EXPECT_EQ(vm.default_manager_state, 1);
    EXPECT_FALSE(vm.default_manager_attention);
    // Everything switched on is still in effect, yet a recorded failure takes precedence and gives
    // state 3. The failure text follows a fixed beginning.
    state_.settingsController.integration_failures = L"This PC (denied)";
    vm = BuildAt(L"quorl:settings");
    EXPECT_EQ(vm.default_manager_state, 3);
    EXPECT_TRUE(vm.default_manager_attention);
    // rfind with position 0 can only match at the start, so this checks that the text begins with
    // the message whatever follows it.
    EXPECT_EQ(vm.default_manager_text.rfind(L"Could not apply: This PC (denied)", 0), 0u);
}

TEST_F(SettingsModelTest, AVolumeWithoutLabelOrFileSystemIsALocalNtfsDisk) {
    quorl::index::IndexHostStatusReply reply;
    reply.configuration = 1;
    // The first volume has a count, so its detail line gets a third part, "42 items". The second
    // has no root, label, file system or flags: the label loses its drive letter, and NTFS is
    // still shown as the file system although the NTFS flag is not set.
    reply.volumes = {Volume(L"D:\\", L"", L"", 0, quorl::index::kVolumeNtfs, 42),
                     Volume(L"", L"", L"", 1, 0, 0)};
    state_.indexClient.StoreStatusReply(reply);
    const WindowViewModel vm = BuildAt(L"quorl:settings:index");
    ASSERT_EQ(vm.index_volumes.size(), 2u);
    EXPECT_EQ(vm.index_volumes[0].label, L"Local Disk (D:)");
    EXPECT_EQ(vm.index_volumes[0].detail_text, L"NTFS \u00B7 Fixed drive \u00B7 42 items");
    EXPECT_EQ(vm.index_volumes[1].label, L"Local Disk") << "no root, no drive letter";
    EXPECT_EQ(vm.index_volumes[1].detail_text, L"NTFS \u00B7 Removable drive");
}

TEST_F(SettingsModelTest, ContentRootsShowTheirOwnStatus) {
    quorl::index::ContentIndexConfig config;
    // The rows follow the configured roots, and each looks up its status by path. The statuses
    // below are stored in another order, so a match by position would give the last two roots the
    // wrong text.
    config.roots = {{L"C:\\Docs", 0}, {L"D:\\Code", 0}, {L"E:\\New", 0}, {L"F:\\Gone", 0}};
    state_.contentSearch.ApplyConfig(config);
    quorl::index::ContentIndexStatus status;
    status.indexed = 1234;
    // The 3 is the code shown in "Unavailable (3)". It makes the root unavailable even though the
    // first of the two flags is true; F:\Gone has code 0 and is unavailable because that flag is
    // false.
    status.roots.push_back({L"C:\\Docs", 0, 0, 0, 3, true, false});
    status.roots.push_back({L"D:\\Code", 0, 0, 0, 0, true, true});
    status.roots.push_back({L"F:\\Gone", 0, 0, 0, 0, false, false});
    // The lower-case path finds no configured root, so E:\New has no status of its own. Such a
    // root reads as still being indexed.
    status.roots.push_back({L"e:\\new", 0, 0, 0, 0, true, false});
    state_.contentSearch.StoreStatus(status);
    state_.contentSearch.mode = 1;

    WindowViewModel vm = BuildAt(L"quorl:settings:index");
    EXPECT_FALSE(vm.content_on_demand);
    EXPECT_EQ(vm.content_summary_text, L"4 drives \u00B7 1234 files");
    ASSERT_EQ(vm.content_roots.size(), 4u);
    EXPECT_EQ(vm.content_roots[0].status_text, L"Unavailable (3)");
    EXPECT_TRUE(vm.content_roots[0].unavailable);
    EXPECT_EQ(vm.content_roots[1].status_text, L"Indexing contents");
    EXPECT_FALSE(vm.content_roots[1].unavailable);
    EXPECT_EQ(vm.content_roots[2].status_text, L"Indexing contents") << "the path compares case-sensitively";
    EXPECT_EQ(vm.content_roots[3].status_text, L"Unavailable");

    // Both changes are needed to see the paused text, since a root that is being indexed was shown
    // as such before. With pausing taken back, the same idle root reads as up to date.
    status.paused = true;
    status.roots[1].indexing = false;
    state_.contentSearch.StoreStatus(status);
    vm = BuildAt(L"quorl:settings:index");
    EXPECT_TRUE(vm.content_paused);
    EXPECT_EQ(vm.content_roots[1].status_text, L"Content indexing paused");
    status.paused = false;
    state_.contentSearch.StoreStatus(status);
    vm = BuildAt(L"quorl:settings:index");
    EXPECT_EQ(vm.content_roots[1].status_text, L"Content index up to date");

    // A nonzero code for the whole status changes the answer for a root without its own entry:
    // E:\New went by "Indexing contents" above and is now unavailable.
    status.statusCode = 1460;
    state_.contentSearch.StoreStatus(status);
    vm = BuildAt(L"quorl:settings:index");
    EXPECT_EQ(vm.content_roots[2].status_text, L"Unavailable") << "an agent that cannot be reached";

    // On demand no index is kept up, so the stored status no longer matters. The failures and the
    // status code are all still there, yet each row shows the same text and none is unavailable.
    state_.contentSearch.mode = 0;
    vm = BuildAt(L"quorl:settings:index");
    EXPECT_TRUE(vm.content_on_demand);
    const std::wstring on_demand = L"Search contents on demand; release scan resources when finished";
    EXPECT_EQ(vm.content_summary_text, on_demand);
    for (const quorl::ui::ContentRootRow& row : vm.content_roots) {
        EXPECT_EQ(row.status_text, on_demand);
        EXPECT_FALSE(row.unavailable);
    }
}

// One list holds both groups, the shell's entries first and the 22 own commands after them.
// shell_entry_count marks the border, so own command n is found at shell_entry_count + n.
TEST_F(SettingsModelTest, TheContextMenuPageListsShellEntriesThenTheOwnCommands) {
    quorl::app::ContextMenuConfig& config = state_.contextMenuConfig;
    config.seen = {{L"v:compress-to", L"Add to archive...", quorl::app::kShellItemSoftware, false, false},
                   {L"v:share", L"Share", quorl::app::kShellItemShare, false, false},
                   {L"h:{slow}", L"Scan", quorl::app::kShellItemSoftware, false, true}};
    // Indexing the map creates the handler's record. Only this entry gets one: it is reported as
    // slow and disabled, while Share is off without any record, through the defaults for its
    // category.
    config.handlers[L"h:{slow}"].skipped = true;
    // Bit n hides own command n. Bit 3 is therefore the entry at 3 + 3 = 6, quick_access, and the
    // mask comes back as 8. Own command 0 at index 3 stays enabled.
    config.hiddenOwnCommands = 1u << 3;
    config.ownOrders[0] = {9};
    state_.settingsController.menu_kind = 1;

    WindowViewModel vm = BuildAt(L"quorl:settings:context");
    ASSERT_EQ(vm.shell_entry_count, 3u);
    ASSERT_EQ(vm.context_menu_entries.size(), 3u + 22u);
    // The label for this key is fixed and replaces the text the shell entry brought along. It is
    // Chinese even with the English test strings; only the zh-TW language, tried at the end, gives
    // the other form.
    EXPECT_EQ(vm.context_menu_entries[0].label, L"\u538B\u7F29\u4E3A\u2026") << "whatever its own text";
    EXPECT_EQ(vm.context_menu_entries[1].category, 2);
    EXPECT_FALSE(vm.context_menu_entries[1].enabled);
    EXPECT_TRUE(vm.context_menu_entries[2].slow_disabled);
    EXPECT_FALSE(vm.context_menu_entries[2].enabled);
    const quorl::ui::ContextMenuEntryRow& quick_access = vm.context_menu_entries[3 + 3];
    EXPECT_EQ(quick_access.key, L"quick_access");
    EXPECT_EQ(quick_access.label, L"Pin to Quick access");
    EXPECT_EQ(quick_access.category, 5);
    EXPECT_FALSE(quick_access.enabled);
    EXPECT_TRUE(vm.context_menu_entries[3].enabled);
    EXPECT_EQ(vm.context_menu_entries.back().key, L"folder_properties");
    EXPECT_EQ(vm.own_items_disabled_mask, 8u);
    EXPECT_EQ(vm.context_menu_tab, 1);
    EXPECT_EQ(vm.own_order_item.front(), 7);
    EXPECT_EQ(vm.own_order_item.size(), 10u);
    EXPECT_EQ(vm.own_order_row_buttons, (std::vector<uint8_t>{10, 11, 12}));
    EXPECT_EQ(vm.drag_entry_index, -1) << "no drag";

    // A press alone already records the item, but the list must not show a drag until the pointer
    // has moved. Index and position appear together once drag_moved is set.
    state_.settingsController.drag_item = 4;
    state_.settingsController.drag_current = 77.0f;
    EXPECT_EQ(BuildAt(L"quorl:settings:context").drag_entry_index, -1) << "pressed but not moved";
    state_.settingsController.drag_moved = true;
    vm = BuildAt(L"quorl:settings:context");
    EXPECT_EQ(vm.drag_entry_index, 4);
    EXPECT_EQ(vm.drag_x, 77.0f);

    // The language is set for the process and not for this state, so it has to be put back at once
    // or later code would run with the wrong strings. The build must come between the two calls,
    // and the label is checked afterwards because the model keeps its own text.
    quorl::ui::InitUiLanguage(GetModuleHandleW(nullptr), L"zh-TW");
    vm = BuildAt(L"quorl:settings:context");
    quorl::test::UseTestStrings();
    EXPECT_EQ(vm.context_menu_entries[0].label, L"\u58D3\u7E2E\u70BA\u2026");
}

// The length is passed separately and must be exactly 1, so "12" and " 2" fail although each
// contains a valid digit. A null pointer with length 0 also gives -1 and must not be read.
TEST(SettingsModelHooks, TheContextTabTestValueIsOneDigitUpToTwo) {
    const struct {
        const wchar_t* value;
        int32_t tab;
    } rows[] = {{L"0", 0}, {L"1", 1}, {L"2", 2}, {L"3", -1}, {L"12", -1}, {L"", -1}, {L"a", -1}, {L" 2", -1}};
    for (const auto& row : rows) {
        const uint32_t length = static_cast<uint32_t>(wcslen(row.value));
        EXPECT_EQ(quorl::ParseShotContextTab(row.value, length), row.tab) << quorl::test::Narrow(row.value);
    }
    EXPECT_EQ(quorl::ParseShotContextTab(nullptr, 0), -1);
}

TEST_F(SettingsModelTest, TheContextTabTestValueIsReadOnceForTheProcess) {
    // The tab value is honoured only in a test instance. It is read once for the process, so the
    // variable has to be set before the first build that reads it.
    state_.testInstance = true;
    state_.settingsController.menu_kind = 0;
    {
        const ScopedEnvironment variable(L"QUORL_SHOT_CONTEXT_TAB", L"2");
        EXPECT_EQ(BuildAt(L"quorl:settings:context").context_menu_tab, 2) << "the row buttons";
    }
    // The variable's scope has ended by now and menu_kind was set to 0, so the 2 can only come
    // from the earlier read.
    EXPECT_EQ(BuildAt(L"quorl:settings:context").context_menu_tab, 2) << "kept once read";

    for (const wchar_t* ignored : {L"3", L"12"}) {
        const ScopedEnvironment variable(L"QUORL_SHOT_CONTEXT_TAB", ignored);
        // BuildAt works on the fixture's own state, so a second window state needs its tab added
        // and synced by hand. It starts with menu_kind 1 and shows 1: the 2 read earlier does not
        // carry over to another state.
        quorl::AppState other;
        other.testInstance = true;
        other.settingsController.menu_kind = 1;
        quorl::test::AddLayoutTab(other, {L"quorl:settings:context"});
        quorl::SyncActiveTab(other);
        EXPECT_EQ(quorl::BuildWindowViewModel(other, false).context_menu_tab, 1) << quorl::test::Narrow(ignored);
    }
    const ScopedEnvironment variable(L"QUORL_SHOT_CONTEXT_TAB", L"0");
    // testInstance is left at its default here. The variable asks for tab 0, but the controller's
    // 2 wins.
    quorl::AppState outside;
    outside.settingsController.menu_kind = 2;
    quorl::test::AddLayoutTab(outside, {L"quorl:settings:context"});
    quorl::SyncActiveTab(outside);
    EXPECT_EQ(quorl::BuildWindowViewModel(outside, false).context_menu_tab, 2) << "ignored outside test runs";
}

TEST(SettingsModelHooks, TheDragTestValueGivesTheEntryAndItsX) {
    int32_t index = -1;
    float x = 0.0f;
    // Starts as true so that the parser has to write it. "17" has no position, and has_x must then
    // be cleared actively, since the call before left it true.
    bool has_x = true;
    ASSERT_TRUE(quorl::ParseShotMenuDrag(L"3,120.5", &index, &x, &has_x));
    EXPECT_EQ(index, 3);
    EXPECT_TRUE(has_x);
    // 120.5 has an exact binary form, so comparing floats for equality is sound here.
    EXPECT_EQ(x, 120.5f);
    ASSERT_TRUE(quorl::ParseShotMenuDrag(L"17", &index, &x, &has_x));
    EXPECT_EQ(index, 17);
    EXPECT_FALSE(has_x);
    // A position that is no number does not spoil the entry: the call still succeeds with index 5
    // and just reports no x. A missing index, as in ",3" or an empty value, makes the whole call
    // fail.
    ASSERT_TRUE(quorl::ParseShotMenuDrag(L"5,abc", &index, &x, &has_x));
    EXPECT_EQ(index, 5);
    EXPECT_FALSE(has_x);
    EXPECT_FALSE(quorl::ParseShotMenuDrag(L",3", &index, &x, &has_x));
    EXPECT_FALSE(quorl::ParseShotMenuDrag(L"", &index, &x, &has_x));
}

TEST_F(SettingsModelTest, AScreenshotRunPlacesTheDraggedEntry) {
    const ScopedEnvironment variable(L"QUORL_SHOT_MENU_DRAG", L"3,120.5");
    // The variable is already set, but neither test flag is. This build must not use up the value
    // either, because the build after the flags are set still has to find it.
    EXPECT_EQ(BuildAt(L"quorl:settings:context").drag_entry_index, -1) << "not a test screenshot run";
    state_.testInstance = true;
    state_.launch.shot = true;
    const WindowViewModel vm = BuildAt(L"quorl:settings:context");
    EXPECT_EQ(vm.drag_entry_index, 3);
    EXPECT_EQ(vm.drag_x, 120.5f);
}

// Each value is chosen to be told apart from its default, and settings, controller and window
// state each supply some of them. The hotkey is stored as modifiers and a key, and comes out as
// the joined text "Ctrl + Q".
TEST_F(SettingsModelTest, GeneralMembersCopyTheSettingsAndTheController) {
    state_.settings.launch_on_startup = true;
    state_.settings.show_protected_os_files = true;
    state_.settings.search_pinyin = false;
    state_.settings.global_search_enabled = true;
    state_.settings.global_search_modifiers = MOD_CONTROL;
    state_.settings.global_search_key = 'Q';
    // The setting alone picks the entry shown as the language, 2 here. The strings themselves do
    // not switch with it: the content status text below is still English.
    state_.settings.language = L"zh-TW";
    state_.settings.row_height = 40;
    state_.settings.change_tracking_days = 7;
    state_.settingsController.capturing_hotkey = true;
    state_.settingsController.hotkey_message = L"Use a shortcut with Ctrl, Alt, Shift or Win";
    state_.settingsController.scroll = 120.0f;
    state_.expandedSections = 5;
    // 7 is not a theme the page knows. It has to be mapped to 0, or no choice on the page would
    // match it.
    state_.themeOverride = 7;
    const WindowViewModel vm = BuildAt(L"quorl:settings");
    EXPECT_TRUE(vm.launch_on_startup);
    EXPECT_TRUE(vm.show_protected_os_files);
    EXPECT_FALSE(vm.search_pinyin);
    EXPECT_TRUE(vm.global_search_enabled);
    EXPECT_EQ(vm.hotkey_text, L"Ctrl + Q");
    EXPECT_TRUE(vm.hotkey_recording);
    EXPECT_EQ(vm.hotkey_message, L"Use a shortcut with Ctrl, Alt, Shift or Win");
    EXPECT_EQ(vm.scroll_offset, 120.0f);
    EXPECT_EQ(vm.expanded_sections, 5u);
    EXPECT_EQ(vm.theme_mode, 0) << "an unknown theme reads as following Windows";
    EXPECT_EQ(vm.ui_language, 2);
    EXPECT_EQ(vm.row_height, 40);
    EXPECT_EQ(vm.change_tracking_days, 7);
    EXPECT_EQ(vm.content_status_text, L"Search contents on demand; release scan resources when finished");
}

TEST_F(SettingsModelTest, TheAboutPageCarriesItsLinesAndNotes) {
    state_.aboutExpandedItem = 2;
    WindowViewModel vm = BuildAt(L"quorl:settings:about");
    EXPECT_FALSE(vm.about_lines.empty());
    // The notes are compared by address: the model points at the one shared object and copies
    // nothing. On the other pages the pointer is null.
    EXPECT_EQ(vm.release_notes, &quorl::ReleaseNotes());
    EXPECT_EQ(vm.about_expanded_item, 2);
    vm = BuildAt(L"quorl:settings:index");
    EXPECT_TRUE(vm.about_lines.empty()) << "about page only";
    EXPECT_EQ(vm.release_notes, nullptr);
}

// Samples are added to each model as it is built and are not written into the state. That is why
// the same state can go to the about page, and later out of test mode, and show no network root.
TEST_F(SettingsModelTest, TestRunsFillTheIndexPageWithSamples) {
    state_.testInstance = true;
    WindowViewModel vm = BuildAt(L"quorl:settings:index");
    EXPECT_TRUE(vm.system_exclusions_reported);
    EXPECT_TRUE(vm.system_exclusions_on);
    // 23 is 1 + 2 + 4 + 16, so the sample leaves out the group with bit 8.
    EXPECT_EQ(vm.system_exclusion_groups, 23u);
    EXPECT_FALSE(vm.system_exclusions_expanded);
    ASSERT_EQ(vm.network_roots.size(), 1u);
    EXPECT_EQ(vm.network_roots[0].path.rfind(L"\\\\", 0), 0u);
    EXPECT_EQ(vm.network_roots[0].state_text, L"Synced \u00B7 128,420 items");
    EXPECT_TRUE(vm.network_roots[0].state_flag_0);
    EXPECT_EQ(vm.index_path, L"C:\\ProgramData\\Quorl\\Index");
    EXPECT_TRUE(vm.index_service_connected) << "a test run without the service shows it connected";
    {
        const ScopedEnvironment expanded(L"QUORL_SHOT_SYSTEM_EXPANDED", L"1");
        // Migration also replaces the status line, so two members change with one variable. Both
        // variables are read again on each build, unlike the context tab value: the next block
        // gets different results from the same state.
        const ScopedEnvironment migrating(L"QUORL_TEST_INDEX_MIGRATING", L"1");
        vm = BuildAt(L"quorl:settings:index");
        EXPECT_TRUE(vm.system_exclusions_expanded);
        EXPECT_TRUE(vm.index_migrating);
        EXPECT_EQ(vm.index_status_text, L"Moving the index. You can keep browsing files...");
    }
    {
        // Both values begin with 1, so a check of the first character alone would accept them. The
        // whole value has to be exactly "1".
        const ScopedEnvironment expanded(L"QUORL_SHOT_SYSTEM_EXPANDED", L"1000");
        const ScopedEnvironment migrating(L"QUORL_TEST_INDEX_MIGRATING", L"11");
        vm = BuildAt(L"quorl:settings:index");
        EXPECT_FALSE(vm.system_exclusions_expanded) << "a longer value counts as absent";
        EXPECT_FALSE(vm.index_migrating) << "only exactly 1";
    }
    vm = BuildAt(L"quorl:settings:about");
    EXPECT_TRUE(vm.network_roots.empty()) << "samples on the index page only";
    // The same location is built again with only the flag changed, which shows that the samples
    // depend on test mode and not on the page alone.
    state_.testInstance = false;
    vm = BuildAt(L"quorl:settings:index");
    EXPECT_FALSE(vm.system_exclusions_reported);
    EXPECT_TRUE(vm.network_roots.empty());
}

}  // namespace
