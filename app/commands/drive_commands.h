#pragma once

// The drives behind a selection of the drive list and what the drive commands may do with them:
// the selected drive records, the share a selected row names, whether a drive can be ejected, the
// texts that name a drive, and the answer of an eject or a network-drive disconnect with the
// questions that follow it. UI thread only.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/panes/window_tabs.h"
#include "app/places/drive_actions.h"
#include "ui/popups/confirm_dialog.h"

namespace quorl {

class AppState;

// One selected drive of the drive list.
struct DriveRecord {
    // The drive root: the letter upper-cased, a colon and a backslash ("E:\").
    std::wstring root;
    // The drive type that the listing read (GetDriveTypeW: 2 removable, 3 fixed, 4 remote, 5 optical).
    uint8_t type = 0;
    // BitLocker keeps the volume locked.
    bool locked = false;
};

// One record per selected row of the drive list (a pane whose location is empty and that has a
// listing) whose row is a drive and whose path names a drive root; other rows are skipped, and any
// other pane gives none.
std::vector<DriveRecord> SelectedDrives(const app::Tab& pane);

// The drive commands 3900 to 3902 on the active pane's selection, which must be exactly one drive
// that fits the command: 3900 ejects a drive that can be ejected and 3901 disconnects a network
// drive, each answering this window with AppMessage::DriveActionResult; 3902 brings up the
// system's unlock prompt for a locked drive, whose answer goes to the process's host window (the
// window itself without one). Anything else does nothing.
void RunDriveCommand(AppState& state, int32_t id);

// Command 3903: the system's dialog that maps a network drive, over this window, with the selected
// share filled in when one is selected. A drive that was mapped reads the drive list again.
void RunMapNetworkDrive(AppState& state);

// The display form of the focused row's path when exactly one row of the active pane is selected
// and that path is a network share ("\\server\share"); else empty.
std::wstring SelectedUncShare(const AppState& state);

// What the storage stack says of the device behind a fixed drive.
struct StorageDeviceFacts {
    // STORAGE_BUS_TYPE of the device.
    uint32_t bus_type = 0;
    // The device reports removable media.
    bool removable_media = false;
};

// Asks the storage device property of the drive with this letter ('A' to 'Z'); false when the
// device cannot be opened or does not answer. Replaceable, because a USB disk that Windows counts
// as fixed cannot be attached wherever the tests run.
using StorageDeviceQuery = bool (*)(wchar_t letter, StorageDeviceFacts& facts);
// Installs `query` for the whole process and returns the one it replaced; null installs the
// system's query (IOCTL_STORAGE_QUERY_PROPERTY) again.
StorageDeviceQuery ReplaceStorageDeviceQuery(StorageDeviceQuery query);

// Whether the drive can be ejected: a removable or optical drive, or a fixed one whose device sits
// on an IEEE 1394, USB, SD or MMC bus or reports removable media. The device is asked only for a
// fixed drive that the system still reports as local and fixed, so that no question here waits on
// a server or an empty drive.
bool CanEjectDrive(const DriveRecord& drive);

// The drive root ("E:\") of a path that names only a drive root: a letter and a colon, optionally
// followed by one backslash or slash, optionally behind "\\?\". Empty for any other path.
std::wstring DriveRootOf(std::wstring_view path);

// The text that names a drive in messages: its first two characters ("E:") when it has at least
// two, else the whole text.
std::wstring DriveMessageLabel(std::wstring_view drive);

// How the answers to the prompts start an action again. An empty function means that the window
// cannot start that action, and the prompts then offer no button that would.
struct DriveActionRestarts {
    // Disconnects the network drive again, forced or not.
    std::function<void(AppState& state, const std::wstring& drive, bool force)> disconnect;
    // Ejects the drive again, with the drive type that the system reports now.
    std::function<void(AppState& state, const std::wstring& drive, UINT drive_type)> eject;
};

// The restarts the program has: both start the action again for the window, which it answers.
DriveActionRestarts ProgramDriveActionRestarts();

// The question after a disconnect that files on the drive kept from happening: "Disconnect E:?"
// with a destructive "Disconnect anyway".
ui::ConfirmDialogSpec DriveForceDisconnectQuestion(const DriveActionResult& report);
// The notice of a failed eject or disconnect, with "Try again" when `can_retry`, else only a
// button that closes it.
ui::ConfirmDialogSpec DriveActionFailureNotice(const DriveActionResult& report, bool can_retry);

// Takes the answer of an eject or a disconnect: on success the panes of the drive list are read
// again and the sidebar's drives refreshed; a disconnect kept from happening by open files asks
// whether to force it; any other failure is shown with the offer to try again.
void ConfirmDriveDisconnect(AppState& state, const DriveActionResult& report,
                            const DriveActionRestarts& restarts = ProgramDriveActionRestarts());

}  // namespace quorl
