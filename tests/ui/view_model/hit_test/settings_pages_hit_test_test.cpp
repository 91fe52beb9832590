// The hit orders of the search-and-indexing, about, duplicate-files and preview-packs pages through
// the window hit test, without a drawing device: the middle of each laid-out control gives its
// element, and controls that answer only in some states stay quiet in the others.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/renderer/renderer_geometry_fixture.h"
#include "tests/ui/view_model/hit_test/settings_hit_fixture.h"
#include "ui/renderer/main_renderer.h"
#include "ui/view_model/settings_layout.h"
#include "ui/view_model/hit_test/window_hit_test.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

using namespace test_settings_hit;

// Each test builds the model of one settings page, fills the fields that make its controls appear
// and then takes the rectangles from LayoutWhole, so no position is written down here. The
// controls go into a table of name, rectangle, element, index and, for duplicate files, sub-index,
// which ExpectAll presses one by one. The model has to be complete before it is laid out, because
// the lists in the layout follow from it. States that silence a control are tried on copies of the
// model, so the first model and its table stay usable to the end of the test.
class SettingsPagesHitTest : public SettingsHitFixture {};

TEST_F(SettingsPagesHitTest, SearchAndIndexing) {
    WindowViewModel vm = SettingsModel(1);
    // These sizes feed the loops below, which index the volume rows, excluded paths and server
    // folders at 0 and 1; a shorter list would leave those rectangles missing.
    vm.index_volumes.resize(2);
    vm.index_excluded_paths = {L"C:\\Temp", L"D:\\Cache"};
    vm.system_exclusions_reported = true;
    vm.system_exclusions_expanded = true;
    vm.system_exclusion_groups = 31;
    vm.network_roots.resize(2);
    vm.content_roots.resize(1);
    const SettingsLayout l = LayoutWhole(vm);
    using E = ElementId;
    // Several controls share an element and differ by index alone: SettingsExclusion is 0 for
    // adding, 1 for the system exclusions row and 2 for the customize chip. The shortcut box has
    // an element to itself and expects the index -1.
    std::vector<Expected> cases = {
        {"storage expander", l.section_expanders[1], E::SettingsSectionToggle, 1},
        {"shortcut box", l.hotkey_box, E::SettingsHotkeyBox, -1},
        {"add exclusion", l.add_exclusion_button, E::SettingsExclusion, 0},
        {"customize", l.customize_chip, E::SettingsExclusion, 2},
        {"pause contents", l.content_pause_button, E::SettingsIndexAction, 1},
        {"text encoding", l.content_encoding_row, E::SettingsIndexAction, 2},
        {"rebuild contents", l.content_rebuild_row, E::SettingsIndexAction, 3},
        {"add server folder", l.server_folder_buttons[0], E::SettingsContentRootButton, 0},
        {"rescan", l.server_folder_buttons[1], E::SettingsContentRootButton, 1},
    };
    for (int32_t i = 0; i < 3; ++i) {
        cases.push_back({"index action " + std::to_string(i), l.index_action_buttons[static_cast<size_t>(i)],
                         E::SettingsIndexChoice, i});
    }
    // All three lists number their entries from 0, so volume 1 and excluded path 1 both carry
    // index 1 and the element has to tell them apart.
    for (int32_t i = 0; i < 2; ++i) {
        const size_t k = static_cast<size_t>(i);
        cases.push_back({"volume " + std::to_string(i), l.volume_rows[k], E::SettingsVolumeRow, i});
        cases.push_back({"remove exclusion " + std::to_string(i), l.excluded_path_remove_buttons[k],
                         E::SettingsExclusionRemove, i});
        cases.push_back({"remove server folder " + std::to_string(i), l.server_folder_remove_buttons[k],
                         E::SettingsContentRow, i});
    }
    // The category rows use SettingsExclusion too, so their codes start at 10 to stay clear of 0,
    // 1 and 2: row 3 gives 13. The loop stops at five because rows 5 and 6 are expected to stay
    // quiet.
    for (int32_t i = 0; i < 5; ++i) {
        cases.push_back({"category row " + std::to_string(i), l.system_exclusion_rows[static_cast<size_t>(i)],
                         E::SettingsExclusion, 10 + i});
    }
    ExpectAll(vm, cases);

    // The system exclusions row answers beside its chips; the two categories that are always
    // excluded only inform, and so do the status rows, the excluded paths and the server folders.
    const D2D1_RECT_F& exclusions = l.system_exclusions_row;
    // The point is near the corner because the chips have codes of their own; on the customize
    // chip the index would be 2.
    const HitResult row = Hit(vm, exclusions.left + 10.0f, exclusions.top + 10.0f);
    EXPECT_EQ(row.element, E::SettingsExclusion);
    EXPECT_EQ(row.index, 1);
    for (const D2D1_RECT_F* quiet : {&l.system_exclusion_rows[5], &l.system_exclusion_rows[6], &l.file_name_index_row,
                                     &l.index_status_row, &l.content_summary_row}) {
        EXPECT_EQ(At(vm, *quiet), E::PaneBackground);
    }
    // The rows are pressed near their left end, away from the remove buttons that answered in the
    // table.
    EXPECT_EQ(Hit(vm, l.excluded_path_rows[0].left + 10.0f, MidY(l.excluded_path_rows[0])).element,
              E::PaneBackground);
    EXPECT_EQ(Hit(vm, l.server_folder_rows[1].left + 10.0f, MidY(l.server_folder_rows[1])).element,
              E::PaneBackground);
}

TEST_F(SettingsPagesHitTest, AboutPage) {
    WindowViewModel vm = SettingsModel(3);
    vm.about_lines.resize(4);
    vm.update_service_configured = true;
    vm.update_available = true;
    const SettingsLayout l = LayoutWhole(vm);
    using E = ElementId;
    // SettingsAboutLink numbers the page's links through 0 to 4, the two app rows following the
    // three buttons, while the update buttons count from 0 again under their own element.
    std::vector<Expected> cases = {
        {"copy info", l.copy_info_button, E::SettingsAboutLink, 0},
        {"project page", l.project_page_button, E::SettingsAboutLink, 1},
        {"all releases", l.all_releases_button, E::SettingsAboutLink, 2},
        {"first app", l.more_apps_rows[0], E::SettingsAboutLink, 3},
        {"second app", l.more_apps_rows[1], E::SettingsAboutLink, 4},
        {"check for updates", l.check_updates_button, E::SettingsUpdate, 0},
        {"update and restart", l.update_button, E::SettingsUpdate, 1},
    };
    for (int32_t i = 0; i < 3; ++i) {
        cases.push_back({"diagnostics " + std::to_string(i), l.diagnostics_buttons[static_cast<size_t>(i)],
                         E::SettingsAboutChoice, i});
    }
    // The layout decides how many version rows there are, and each row answers with its position
    // in that list.
    for (size_t i = 0; i < l.version_rows.size(); ++i) {
        cases.push_back({"version " + std::to_string(i), l.version_rows[i], E::SettingsAboutRow, static_cast<int32_t>(i)});
    }
    ExpectAll(vm, cases);

    // An export in progress, a check in progress and an install stop their buttons.
    WindowViewModel busy = vm;
    // The busy model is pressed at the rectangles of the idle layout, so the points stay the same
    // and a changed answer comes from the flags.
    busy.diagnostics_exporting = true;
    busy.update_checking = true;
    for (const D2D1_RECT_F& b : l.diagnostics_buttons) EXPECT_EQ(At(busy, b), E::PaneBackground);
    EXPECT_EQ(At(busy, l.check_updates_button), E::PaneBackground);
    // A running check leaves the update button alone. The install flag is set only after this
    // line, which shows that it is the one that stops the button.
    EXPECT_EQ(At(busy, l.update_button), E::SettingsUpdate);
    busy.update_installing = true;
    EXPECT_EQ(At(busy, l.update_button), E::PaneBackground);
    // Without an update service the check button does nothing.
    WindowViewModel offline = vm;
    offline.update_service_configured = false;
    EXPECT_EQ(At(offline, l.check_updates_button), E::PaneBackground);
}

TEST_F(SettingsPagesHitTest, DuplicateFilesInTheDriveScope) {
    WindowViewModel vm = SettingsModel(4);
    // Scope 1 lays out the drive chips; scope 0, tried further down, has the browse button.
    vm.duplicate_scan_scope = 1;
    vm.duplicate_drives.resize(2);
    vm.duplicate_groups.resize(2);
    // The groups get different sizes so that a mix-up of group and file numbers shows: 2 and 3
    // files make five rows in all.
    vm.duplicate_groups[0].files.resize(2);
    vm.duplicate_groups[1].files.resize(3);
    vm.duplicate_can_delete_all = true;
    const SettingsLayout l = LayoutWhole(vm);
    using E = ElementId;
    // The element names do not follow the labels: the cancel button answers with DuplicatesStart
    // and the scan button with DuplicatesScanFolder.
    std::vector<Expected> cases = {
        {"scan", l.scan_button, E::DuplicatesScanFolder, -1},
        {"cancel", l.cancel_scan_button, E::DuplicatesStart, -1},
        {"delete all", l.delete_all_button, E::DuplicatesApply, -1},
    };
    for (int32_t i = 0; i < 3; ++i) {
        const size_t k = static_cast<size_t>(i);
        cases.push_back({"scope " + std::to_string(i), l.scope_tabs[k], E::DuplicatesScope, i});
        cases.push_back({"size " + std::to_string(i), l.min_size_chips[k], E::DuplicatesMinSize, i});
    }
    for (int32_t i = 0; i < 2; ++i) {
        const size_t k = static_cast<size_t>(i);
        cases.push_back({"drive " + std::to_string(i), l.drive_chips[k], E::DuplicatesFolder, i});
        cases.push_back({"delete extras " + std::to_string(i), l.group_delete_buttons[k], E::DuplicatesGroupAction, i});
    }
    // A wrong count ends the test here, before the loop and the later use of row 4 index the
    // lists.
    ASSERT_EQ(l.item_keep_boxes.size(), 5u);
    // The rows of all groups lie in one flat list, with parallel lists giving the group and the
    // file of each. For 2 and 3 files the pairs are (0,0), (0,1), (1,0), (1,1) and (1,2).
    for (size_t i = 0; i < l.item_keep_boxes.size(); ++i) {
        cases.push_back({"keep " + std::to_string(i), l.item_keep_boxes[i], E::DuplicatesItemCheck,
                         l.item_keep_groups[i], l.item_keep_files[i]});
        cases.push_back({"file " + std::to_string(i), l.item_rows[i], E::DuplicatesItemOpen, l.item_row_groups[i],
                         l.item_row_files[i]});
    }
    ExpectAll(vm, cases);
    // The last file of the second group answers as group 1, file 2.
    const HitResult last = Hit(vm, MidX(l.item_rows[4]), MidY(l.item_rows[4]));
    // The table took its group and file numbers from the layout itself, so these two literals
    // check the numbering independently.
    EXPECT_EQ(last.index, 1);
    EXPECT_EQ(last.sub_index, 2);
    // A group card outside its files and buttons is nothing.
    const D2D1_RECT_F& card = l.duplicate_group_cards[0];
    EXPECT_EQ(Hit(vm, card.left + 10.0f, card.top + 10.0f).element, E::PaneBackground);

    // The folder scope has its browse button.
    WindowViewModel folder = vm;
    // The folder scope has other controls, so it needs a layout of its own before the browse
    // button can be pressed.
    folder.duplicate_scan_scope = 0;
    const SettingsLayout f = LayoutWhole(folder);
    EXPECT_EQ(At(folder, f.browse_folder_button), E::DuplicatesChooseFolder);

    // While the finder cannot run none of its controls answers.
    WindowViewModel idle = vm;
    // The whole table is pressed again, so a control added to it is covered here as well.
    idle.duplicates_available = false;
    for (const Expected& c : cases) EXPECT_EQ(At(idle, c.rect), E::PaneBackground) << c.name;
}

TEST_F(SettingsPagesHitTest, PreviewPacks) {
    WindowViewModel vm = SettingsModel(5);
    // Checked: HEIF present, HEVC and AV1 missing (they have a Store product), WebP missing.
    vm.system_extensions = (1u << 31) | 1u;
    vm.media_flag_a = true;
    vm.image_pack_present = true;
    vm.installed_pack_count = 1;
    const SettingsLayout l = LayoutWhole(vm);
    using E = ElementId;
    // Nearly all controls of this page share SettingsPackToggle, so the index carries the meaning,
    // and the codes do not follow the order on the page.
    std::vector<Expected> cases = {
        {"formats expander", l.section_expanders[2], E::SettingsSectionToggle, 2},
        {"get HEVC", l.extension_get_buttons[1], E::SettingsCodecLink, 1},
        {"get AV1", l.extension_get_buttons[2], E::SettingsCodecLink, 2},
        {"open packs folder", l.open_packs_folder_button, E::SettingsPackToggle, 6},
        {"image pack remove", l.image_pack_card.main_button, E::SettingsPackToggle, 9},
        {"image pack switch", l.image_pack_card.switch_rect, E::SettingsPackToggle, 10},
        {"browse FFmpeg", l.browse_ffmpeg_button, E::SettingsPackToggle, 4},
        {"custom FFmpeg", l.custom_ffmpeg_row, E::SettingsPackToggle, 3},
        {"auto update", l.auto_update_row, E::SettingsPackToggle, 29},
        {"keep packs", l.keep_packs_row, E::SettingsPackToggle, 7},
        {"space", l.trigger_segments[0], E::SettingsPackToggle, 17},
        {"hover card", l.trigger_segments[1], E::SettingsPackToggle, 18},
    };
    // The two rows take adjoining blocks of codes after the triggers' 17 and 18: delays are 19 to
    // 21 and card sizes 22 to 24. A fourth delay would collide with the first card size.
    for (int32_t i = 0; i < 3; ++i) {
        const size_t k = static_cast<size_t>(i);
        cases.push_back({"delay " + std::to_string(i), l.hover_delay_segments[k], E::SettingsPackToggle, 19 + i});
        cases.push_back({"card size " + std::to_string(i), l.card_size_segments[k], E::SettingsPackToggle, 22 + i});
    }
    ExpectAll(vm, cases);
    // WebP has no Store product and HEIF is present: no Get buttons there.
    EXPECT_TRUE(IsZero(l.extension_get_buttons[0]));
    // The list keeps a place for each format, in the order HEIF, HEVC, AV1, WebP, and a format
    // without a button has a zero rectangle there. That is why HEVC stays at index 1 although HEIF
    // shows no button.
    EXPECT_TRUE(IsZero(l.extension_get_buttons[3]));

    // A published media pack that is not installed downloads (0); the RAW pack, never published and
    // idle, reads "Not published" and does nothing; once busy it cancels (11).
    const D2D1_RECT_F media = l.media_pack_card.main_button;
    const HitResult download = Hit(vm, MidX(media), MidY(media));
    EXPECT_EQ(download.element, E::SettingsPackToggle);
    EXPECT_EQ(download.index, 0);
    const D2D1_RECT_F raw = l.raw_pack_card.main_button;
    // Without this check a button that was not laid out would also give PaneBackground, and the
    // next line would prove nothing.
    ASSERT_LT(raw.left, raw.right);
    EXPECT_EQ(At(vm, raw), E::PaneBackground);
    WindowViewModel installing = vm;
    // The button is taken from a layout of the installing model, so the point matches the card in
    // that state.
    installing.raw_installing = true;
    const SettingsLayout busy = LayoutWhole(installing);
    const HitResult cancel = Hit(installing, MidX(busy.raw_pack_card.main_button), MidY(busy.raw_pack_card.main_button));
    EXPECT_EQ(cancel.element, E::SettingsPackToggle);
    EXPECT_EQ(cancel.index, 11);

    // Any trigger but the hover card lays out no delay or size rows.
    WindowViewModel space = vm;
    space.preview_trigger = 1;
    const SettingsLayout s = LayoutWhole(space);
    EXPECT_TRUE(IsZero(s.hover_delay_segments[0]));
    // The point comes from the first layout, where the delay row stood. Other content may have
    // moved there, so the check merely rules out the pack element.
    EXPECT_NE(At(space, l.hover_delay_segments[0]), E::SettingsPackToggle);
}

}  // namespace
}  // namespace quorl::ui
