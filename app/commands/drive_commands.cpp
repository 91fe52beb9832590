/*
 * Turns the selected rows of the drive list into drive records, starts eject, disconnect or unlock
 * for a single one, and deals with the result that comes back. RunDriveCommand passes
 * StartEjectDrive and StartDisconnectDrive the window and AppMessage::DriveActionResult;
 * ConfirmDriveDisconnect takes the resulting DriveActionResult and refreshes, asks or starts the
 * action again through DriveActionRestarts, so a retry yields a new result to handle. The only
 * state kept here is the process-wide storage query that CanEjectDrive calls for fixed drives.
 */
#include "app/commands/drive_commands.h"

#include <winioctl.h>

#include <atomic>
#include <utility>

#include "app/panes/window_ops/pane_navigation.h"
#include "app/places/bitlocker_unlock.h"
#include "app/places/window_ops/sidebar_refresh.h"
#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "app/window/message_host.h"
#include "common/path_text.h"
#include "common/unique_handle.h"
#include "core/ui_language.h"
#include "fs/drive_type.h"
#include "ops/transfer_utilities.h"
#include "ui/view_model/view_model_texts.h"

namespace quorl {

namespace {

constexpr int32_t kDriveTextErrorCode = 1260;
constexpr int32_t kDriveTextOk = 1718;
// The reload after a drive came or went is not one the user asked for: the rows on screen stay
// while the drive list is read again.
constexpr int kDriveReloadBackground = 1;
constexpr int32_t kDrivePromptToneWarning = 3;
// Focus on "Cancel" when the question opens, so that Enter does not force a disconnect that may
// lose unsaved changes.
constexpr uint32_t kDrivePromptFocusSecondary = 0;
constexpr uint32_t kDriveErrorDeviceInUse = 2404;
// These three ids are defined a second time in drive_menu_items.cpp, whose entries carry them;
// change both places together.
constexpr int32_t kDriveCommandEject = 3900;
constexpr int32_t kDriveCommandDisconnect = 3901;
constexpr int32_t kDriveCommandUnlock = 3902;

// Compared with the STORAGE_BUS_TYPE number that SystemStorageDeviceQuery copies from the
// descriptor, so these must keep the Windows values.
constexpr uint32_t kStorageBus1394 = 4;
constexpr uint32_t kStorageBusUsb = 7;
constexpr uint32_t kStorageBusSd = 12;
constexpr uint32_t kStorageBusMmc = 13;

// Writes `facts` only after the whole query has succeeded; on false the caller's values are
// untouched.
bool SystemStorageDeviceQuery(wchar_t letter, StorageDeviceFacts& facts) {
    // Spells the volume as "\\.\E:" with no trailing backslash; with one, CreateFileW would open
    // the root directory of the volume instead of its device.
    const wchar_t device[] = {L'\\', L'\\', L'.', L'\\', letter, L':', L'\0'};
    // No access is asked for: the property query needs none, and the drive's media is not touched.
    const common::UniqueFile volume(
        CreateFileW(device, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!volume) return false;
    STORAGE_PROPERTY_QUERY query{};
    query.PropertyId = StorageDeviceProperty;
    query.QueryType = PropertyStandardQuery;
    // The fixed part of the descriptor holds both fields; the strings that follow it are not needed.
    STORAGE_DEVICE_DESCRIPTOR descriptor{};
    DWORD returned = 0;
    // A successful call may still return fewer bytes than the structure holds. The length check
    // requires the answer to reach the end of BusType, since a shorter one would leave the zeroed
    // field to be read as a real bus type.
    if (!DeviceIoControl(volume.Get(), IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof(query), &descriptor,
                         sizeof(descriptor), &returned, nullptr) ||
        returned < offsetof(STORAGE_DEVICE_DESCRIPTOR, BusType) + sizeof(descriptor.BusType)) {
        return false;
    }
    facts.bus_type = static_cast<uint32_t>(descriptor.BusType);
    facts.removable_media = descriptor.RemovableMedia != FALSE;
    return true;
}

// Never null: ReplaceStorageDeviceQuery puts the system query in place of a null, so CanEjectDrive
// calls the loaded pointer without a check.
std::atomic<StorageDeviceQuery> g_storage_device_query{&SystemStorageDeviceQuery};

// Accepts ASCII letters only and returns 0 for everything else, which callers treat as "not a
// drive"; 'e' gives 'E', '1' gives 0.
wchar_t UpperDriveLetter(wchar_t c) {
    if (c >= L'a' && c <= L'z') return static_cast<wchar_t>(c - L'a' + L'A');
    if (c >= L'A' && c <= L'Z') return c;
    return 0;
}

std::wstring DriveRootText(wchar_t upper_letter) { return std::wstring{upper_letter, L':', L'\\'}; }

std::wstring DrivePromptLabel(const DriveActionResult& report) { return DriveMessageLabel(report.drive); }

// A drive came or went: This PC lists the drives anew and the sidebar reads their space again; the
// volume change that Windows reports next lists the sidebar's drives anew.
void RefreshAfterDriveChange(AppState& state) {
    // The empty location is the drive list, the same test that SelectedDrives applies to a pane.
    ReloadTabsShowing(state, std::wstring(), kDriveReloadBackground);
    RequestSidebarRefresh(state, false);
    // A null window must not get through, because InvalidateRect would then repaint every window
    // on the desktop.
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

int32_t AskOverDriveWindow(AppState& state, const ui::ConfirmDialogSpec& spec) {
    const D2D1_COLOR_F accent{state.accentColor.r, state.accentColor.g, state.accentColor.b, state.accentColor.a};
    return ui::ShowConfirmDialog(state.hwnd, spec, state.dark, accent);
}

}  // namespace

std::vector<DriveRecord> SelectedDrives(const app::Tab& pane) {
    std::vector<DriveRecord> drives;
    if (!pane.path.empty() || !pane.listing) return drives;
    const uint64_t count = pane.RowCount();
    for (const int32_t row : pane.SelectedRows()) {
        // Keeps EntryAt and TabRowPath within the rows the pane has now; the sign is tested first
        // because the comparison with the count is unsigned.
        if (row < 0 || static_cast<uint64_t>(row) >= count) continue;
        const fs::DirEntry entry = pane.EntryAt(static_cast<uint64_t>(row));
        if (entry.drive_type == 0) continue;
        const std::wstring full = TabRowPath(pane, row);
        std::wstring_view path = full;
        // With the prefix gone, "\\?\e:\" reads "e:\" and the letter and colon stand at fixed
        // positions for the checks below, giving "E:\".
        if (path.starts_with(L"\\\\?\\")) path.remove_prefix(4);
        if (path.size() < 2 || path[1] != L':') continue;
        const wchar_t letter = UpperDriveLetter(path[0]);
        if (letter == 0) continue;
        // "E:" and "E:\" pass, while "E:x" does not: without a separator after the colon the path
        // is relative to the drive's current folder.
        if (path.size() > 2 && path[2] != L'\\' && path[2] != L'/') continue;
        drives.push_back(DriveRecord{DriveRootText(letter), entry.drive_type, entry.drive_locked});
    }
    return drives;
}

// Reads the selection afresh and tests each condition again, so a command whose drive no longer
// fits by the time it runs does nothing.
void RunDriveCommand(AppState& state, int32_t id) {
    const app::Tab* pane = state.activePane;
    if (pane == nullptr) return;
    const std::vector<DriveRecord> drives = SelectedDrives(*pane);
    if (drives.size() != 1) return;
    const DriveRecord& drive = drives.front();
    if (id == kDriveCommandUnlock && drive.locked) {
        StartBitLockerUnlock(state.hwnd, MessageHostWindow(state), AppMessage::DriveUnlockDone, drive.root);
    } else if (id == kDriveCommandEject && CanEjectDrive(drive)) {
        StartEjectDrive(state.hwnd, AppMessage::DriveActionResult, drive.root, drive.type);
    } else if (id == kDriveCommandDisconnect && drive.type == DRIVE_REMOTE) {
        // The first attempt is never forced; only a confirmed answer in ConfirmDriveDisconnect
        // passes true.
        StartDisconnectDrive(state.hwnd, AppMessage::DriveActionResult, drive.root, false);
    }
}

void RunMapNetworkDrive(AppState& state) {
    // Only a result of 0 counts as a mapped drive; any other leaves the lists as they are.
    if (ShowMapDriveDialog(state.hwnd, SelectedUncShare(state)) == 0) RefreshAfterDriveChange(state);
}

std::wstring SelectedUncShare(const AppState& state) {
    const app::Tab* pane = state.activePane;
    if (pane == nullptr || pane->SelectedCount() != 1) return std::wstring();
    const std::wstring path = TabRowPath(*pane, pane->caret);
    if (!IsUncSharePath(path)) return std::wstring();
    return StripLongPathPrefix(path);
}

StorageDeviceQuery ReplaceStorageDeviceQuery(StorageDeviceQuery query) {
    // The swap is one atomic step, so the returned pointer is exactly the one displaced and can be
    // passed back later to restore it.
    return g_storage_device_query.exchange(query != nullptr ? query : &SystemStorageDeviceQuery);
}

// Goes from the cheapest answer to the dearest: the listed type settles most cases, and only a
// fixed drive reaches the device query. Both RunDriveCommand and the drive menu call this on the
// UI thread, so a slow step added here would delay them.
bool CanEjectDrive(const DriveRecord& drive) {
    if (drive.type == DRIVE_REMOVABLE || drive.type == DRIVE_CDROM) return true;
    if (drive.type != DRIVE_FIXED) return false;
    const wchar_t letter = fs::DriveLetterOf(drive.root);
    // A drive that has turned remote or removable since it was listed is not asked on this thread.
    if (letter == 0 || fs::IsRemoteOrRemovablePath(drive.root)) return false;
    StorageDeviceFacts facts;
    // A device that cannot be opened or gives no answer counts as not ejectable.
    if (!g_storage_device_query.load()(letter, facts)) return false;
    // A fixed disk on bus type 7 can be ejected although Windows lists it as fixed; one on bus
    // type 11 passes only if it reports removable media.
    return facts.removable_media || facts.bus_type == kStorageBus1394 || facts.bus_type == kStorageBusUsb ||
           facts.bus_type == kStorageBusSd || facts.bus_type == kStorageBusMmc;
}

std::wstring DriveRootOf(std::wstring_view path) {
    if (path.starts_with(L"\\\\?\\")) path.remove_prefix(4);
    // The length test comes first so that the indexing is valid, and it also turns away anything
    // below the root: "\\?\e:" gives "E:\", but "E:\a" has four characters and gives an empty
    // string.
    if (path.size() < 2 || path.size() > 3 || path[1] != L':') return std::wstring();
    if (path.size() == 3 && path[2] != L'\\' && path[2] != L'/') return std::wstring();
    const wchar_t letter = UpperDriveLetter(path[0]);
    if (letter == 0) return std::wstring();
    return DriveRootText(letter);
}

std::wstring DriveMessageLabel(std::wstring_view drive) {
    return std::wstring(drive.size() >= 2 ? drive.substr(0, 2) : drive);
}

// The functions capture nothing and take the window from the state passed at call time, so the
// returned object can be kept or copied freely.
DriveActionRestarts ProgramDriveActionRestarts() {
    DriveActionRestarts restarts;
    restarts.disconnect = [](AppState& state, const std::wstring& drive, bool force) {
        StartDisconnectDrive(state.hwnd, AppMessage::DriveActionResult, drive, force);
    };
    restarts.eject = [](AppState& state, const std::wstring& drive, UINT drive_type) {
        StartEjectDrive(state.hwnd, AppMessage::DriveActionResult, drive, static_cast<uint8_t>(drive_type));
    };
    return restarts;
}

ui::ConfirmDialogSpec DriveForceDisconnectQuestion(const DriveActionResult& report) {
    ui::ConfirmDialogSpec spec;
    spec.title = std::wstring(ui::PickLocalized(L"断开 ", L"Disconnect ")) + DrivePromptLabel(report) +
                 ui::PickLocalized(L"？", L"?");
    spec.message = ui::PickLocalized(L"此驱动器上有打开的文件或正在运行的程序。强制断开可能会丢失未保存的更改。",
                                     L"Files or programs on this drive are open. Disconnecting anyway may lose "
                                     L"unsaved changes.");
    spec.primary_label = ui::PickLocalized(L"仍要断开", L"Disconnect anyway");
    spec.destructive = true;
    spec.tone = kDrivePromptToneWarning;
    spec.default_button = kDrivePromptFocusSecondary;
    return spec;
}

ui::ConfirmDialogSpec DriveActionFailureNotice(const DriveActionResult& report, bool can_retry) {
    const bool disconnect = report.kind == kDriveActionDisconnect;
    ui::ConfirmDialogSpec spec;
    spec.title = std::wstring(disconnect ? ui::PickLocalized(L"无法断开网络驱动器 ", L"Cannot disconnect network drive ")
                                         : ui::PickLocalized(L"无法弹出 ", L"Cannot eject ")) +
                 DrivePromptLabel(report);
    spec.tone = kDrivePromptToneWarning;
    // Only an eject gets this advice and the name of what blocks it; a disconnect failing with the
    // same code shows the system's text and the error number below.
    if (!disconnect && report.error == kDriveErrorDeviceInUse) {
        spec.message = ui::PickLocalized(L"设备正在使用中。请关闭可能正在使用该设备上文件的程序或窗口，然后重试。",
                                         L"The device is in use. Close any programs or windows that might be using "
                                         L"files on it, then try again.");
        if (!report.veto_name.empty()) {
            spec.detail_lines.push_back(std::wstring(ui::PickLocalized(L"占用者：", L"In use by: ")) + report.veto_name);
        }
    } else {
        spec.message = ops::SystemMessageText(report.error);
        wchar_t code[64] = {};
        // The localized text serves as the format string, so each translation needs exactly one
        // conversion, and it must fit an unsigned long.
        swprintf(code, 64, ui::LocalizedString(kDriveTextErrorCode).c_str(), static_cast<unsigned long>(report.error));
        spec.detail_lines.emplace_back(code);
    }
    const wchar_t* close = ui::PickLocalized(L"关闭", L"Close");
    if (can_retry) {
        spec.primary_label = ui::PickLocalized(L"重试", L"Try again");
        spec.secondary_label = close;
    } else {
        // Without a way to start the action again the notice offers none: its buttons only close it.
        spec.primary_label = ui::LocalizedString(kDriveTextOk);
        spec.secondary_label = close;
    }
    return spec;
}

// Checks success first, then a disconnect stopped by open files, then every other failure. A
// restarted action only begins here; its outcome arrives as another report.
void ConfirmDriveDisconnect(AppState& state, const DriveActionResult& report, const DriveActionRestarts& restarts) {
    if (report.error == 0) {
        RefreshAfterDriveChange(state);
        return;
    }
    const bool disconnect = report.kind == kDriveActionDisconnect;
    // Without a disconnect function there is nothing to force, so the case falls through to the
    // plain failure notice.
    if (disconnect && report.open_files && restarts.disconnect) {
        if (AskOverDriveWindow(state, DriveForceDisconnectQuestion(report)) == ui::kConfirmAnsweredPrimary) {
            restarts.disconnect(state, report.drive, true);
        }
        // Leaves whatever the answer was: someone who declined to force the disconnect is not
        // shown a failure notice as well.
        return;
    }
    const bool can_retry = disconnect ? static_cast<bool>(restarts.disconnect) : static_cast<bool>(restarts.eject);
    // The notice is shown even when no retry is possible, and its "OK" is then the primary button.
    // The answer alone therefore does not mean "Try again"; without the `can_retry` test, "OK"
    // would call an empty std::function, which throws.
    if (AskOverDriveWindow(state, DriveActionFailureNotice(report, can_retry)) != ui::kConfirmAnsweredPrimary ||
        !can_retry) {
        return;
    }
    if (disconnect) {
        // Trying again is still unforced; forcing needs its own question above.
        restarts.disconnect(state, report.drive, false);
    } else {
        // Reads the drive type now, because the report's drive may have changed since it was
        // listed.
        restarts.eject(state, report.drive, fs::DriveTypeOf(fs::DriveLetterOf(report.drive)));
    }
}

}  // namespace quorl
