/*
 * Assembles a complete sidebar model from nothing and returns it by value, so the caller decides
 * when the new rows replace the old. Starred, Recent and the Recycle Bin come from constants and
 * localized texts; known folders, OneDrive accounts and volumes are asked of the system on every
 * call. The slot numbers given to the fixed places are the bit positions by which the sidebar
 * menus hide them, so both sides must agree on them.
 */
#include "app/places/window_ops/sidebar_build.h"

#include <windows.h>
#include <knownfolders.h>

#include <array>
#include <cstdlib>
#include <string>

#include "app/places/sidebar_model.h"
#include "common/fill_text.h"
#include "common/size_and_date_text.h"
#include "core/ui_language.h"
#include "fs/path_forms.h"
#include "ui/view_model/window_ops/recycle_occupancy.h"

namespace quorl {

namespace {

constexpr int32_t kTextStarredRow = 1049;
constexpr int32_t kTextRecentRow = 1050;
constexpr int32_t kTextDesktopRow = 1053;
constexpr int32_t kTextDownloadsRow = 2407;
constexpr int32_t kTextRecycleBinRow = 1312;
constexpr int32_t kTextRecycleSummary = 1313;

// The glyph colours of the drive rows, by the row's place in the list.
constexpr std::array<uint32_t, 4> kDriveRowColours = {0x60A5FA, 0x34D399, 0xFBBF24, 0xC084FC};

// The location is stored exactly as given, which suits virtual paths such as "quorl:recent"; real
// folders get theirs from ToExtendedPath or MakeKnownFolderRow instead.
app::SidebarRow FixedRow(int32_t text, const wchar_t* key, const wchar_t* glyph, uint32_t colour,
                         const wchar_t* location) {
    app::SidebarRow row;
    row.title = ui::LocalizedString(text);
    row.key = key;
    row.glyph = glyph;
    row.icon_colour = app::SidebarColour(colour);
    row.location = location;
    return row;
}

// The test OneDrive folder of the self-test runs: only with a test data folder, and only a path
// that fits a file name buffer.
std::wstring TestOneDriveFolder() {
    const wchar_t* data = _wgetenv(L"QUORL_TEST_DATA_DIR");
    const wchar_t* folder = _wgetenv(L"QUORL_TEST_ONEDRIVE");
    if (data == nullptr || folder == nullptr) return {};
    const std::wstring path(folder);
    // 259 characters plus the terminating null fill a MAX_PATH buffer of 260.
    if (path.empty() || path.size() > 259) return {};
    return path;
}

// Tries three sources in turn, each only when the one before left the list empty: the listed
// accounts, the shell's known OneDrive folder, then the test folder.
void AddOneDriveRows(app::SidebarModel& model) {
    model.onedrive = app::ListOneDriveAccounts();
    if (model.onedrive.empty()) {
        app::SidebarRow folder =
            app::MakeKnownFolderRow(FOLDERID_OneDrive, L"\uE753", L"OneDrive", app::SidebarColour(0x2B88D8), L"OneDrive");
        // A known folder without a location is dropped, which keeps the list empty and lets the
        // test folder have its turn.
        if (!folder.location.empty()) model.onedrive.push_back(std::move(folder));
    }
    if (!model.onedrive.empty()) return;
    const std::wstring test_folder = TestOneDriveFolder();
    if (test_folder.empty()) return;
    app::SidebarRow row;
    row.title = L"OneDrive";
    row.key = L"OneDrive";
    row.glyph = L"\uE753";
    row.icon_colour = app::SidebarColour(0x2B88D8);
    row.location = fs::ToExtendedPath(test_folder);
    // Falls back to the plain path when the conversion yields nothing, so the row still leads
    // somewhere.
    if (row.location.empty()) row.location = test_folder;
    model.onedrive.push_back(std::move(row));
}

std::vector<app::SidebarRow> ReadDriveRows() {
    std::vector<app::SidebarRow> drives;
    // Bit 0 stands for A:, so a mask of 12 (binary 1100) gives rows for C: and D:. A failed call
    // returns 0 and gives no rows.
    const DWORD letters = GetLogicalDrives();
    for (int index = 0; index < 26; ++index) {
        if ((letters >> index & 1u) == 0) continue;
        const wchar_t letter = static_cast<wchar_t>(L'A' + index);
        const std::wstring root{letter, L':', L'\\'};
        wchar_t label[MAX_PATH + 1] = {};
        // The call fails for a drive without a readable volume, such as an empty card reader. The
        // row is still added, titled from its letter and an empty label.
        if (!GetVolumeInformationW(root.c_str(), label, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0)) {
            label[0] = L'\0';
        }
        app::SidebarRow row;
        row.title = app::DriveRowTitle(letter, label);
        row.glyph = L"\uE7F1";
        row.key = L"Drive";
        row.is_drive = true;
        // The size before the push is the new row's index: the third drive found gets 0xFBBF24
        // whatever its letter, and the fifth starts again at 0x60A5FA.
        row.icon_colour = app::SidebarColour(kDriveRowColours[drives.size() % kDriveRowColours.size()]);
        row.location = fs::ToExtendedPath(root);
        drives.push_back(std::move(row));
    }
    return drives;
}

}  // namespace

app::SidebarModel BuildSidebarModel(const RecycleOccupancy* occupancy) {
    app::SidebarModel model;
    app::SidebarRow starred = FixedRow(kTextStarredRow, L"Starred", L"\uE735", 0xFBBF24, L"quorl:starred");
    starred.expandable = true;
    model.starred.push_back(std::move(starred));
    app::SidebarRow recent = FixedRow(kTextRecentRow, L"Recent", L"\uE823", 0x60A5FA, L"quorl:recent");
    recent.slot = 0;
    model.places.push_back(std::move(recent));

    const std::wstring desktop_title = ui::LocalizedString(kTextDesktopRow);
    app::SidebarRow desktop = app::MakeKnownFolderRow(FOLDERID_Desktop, L"\uE7F4", L"Desktop",
                                                      app::SidebarColour(0x38BDF8), desktop_title.c_str());
    desktop.slot = 1;
    desktop.badge_text = desktop_title;
    desktop.badge_colour = 0x0078D4;
    model.places.push_back(std::move(desktop));
    const std::wstring downloads_title = ui::LocalizedString(kTextDownloadsRow);
    app::SidebarRow downloads = app::MakeKnownFolderRow(FOLDERID_Downloads, L"\uE896", L"Downloads",
                                                        app::SidebarColour(0xC084FC), downloads_title.c_str());
    downloads.slot = 2;
    model.places.push_back(std::move(downloads));

    AddOneDriveRows(model);

    app::SidebarRow bin = FixedRow(kTextRecycleBinRow, L"Bin", L"\uE75C", 0x94A3B8, L"quorl:recycle");
    bin.slot = 3;
    // Without a valid occupancy the row is still added, just with no detail text.
    if (occupancy != nullptr && occupancy->valid) {
        bin.detail = FillText(ui::LocalizedString(kTextRecycleSummary),
                              {std::to_wstring(occupancy->items), FormatByteSize(occupancy->bytes, false, kByteSizeSpaced)}, 0);
    }
    model.places.push_back(std::move(bin));

    model.drives = ReadDriveRows();
    app::FillDriveFreeSpace(model.drives);
    return model;
}

}  // namespace quorl
