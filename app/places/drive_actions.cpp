/*
 * Ejects drives, disconnects mapped ones and opens the system's map dialog, reaching Windows
 * through a table of function pointers kept once per process behind a mutex. Each Start function
 * copies that table and its arguments into a DriveActionJob for a detached thread, which runs the
 * action and posts a DriveActionResult to the window. An optical drive gives up its media, while
 * for any other type the disk's device instance is looked up and the device tree climbed to a node
 * that can be removed. The map dialog starts no thread and blocks its caller until it closes.
 */
#include "app/places/drive_actions.h"

#include <windows.h>

#include <cfgmgr32.h>
#include <setupapi.h>
#include <winioctl.h>
#include <winnetwk.h>

#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "common/owned_payload.h"
#include "common/unique_handle.h"

// Exported by cfgmgr32 but missing from some SDK headers.
extern "C" DWORD WINAPI CM_MapCrToWin32Err(CONFIGRET code, DWORD default_error);

namespace quorl {

namespace {

constexpr uint32_t kEjectNoDisk = ERROR_FILE_NOT_FOUND;
constexpr uint32_t kEjectNoNode = ERROR_NOT_SUPPORTED;
constexpr uint32_t kEjectVetoed = ERROR_DEVICE_IN_USE;
constexpr uint32_t kVetoNameLength = 260;
// GUID_DEVINTERFACE_DISK, spelt out so that no object has to define it.
constexpr GUID kDiskInterfaceClass = {0x53f56307, 0xb6bf, 0x11d0, {0x94, 0xf2, 0x00, 0xa0, 0xc9, 0x1e, 0xfb, 0x8b}};

// The mutex guards `calls`, which is copied in and out as a whole, so no reader meets a
// half-replaced set.
struct DriveActionBook {
    std::mutex mutex;
    DriveActionCalls calls = SystemDriveActionCalls();
};

DriveActionBook& DriveActionsOfProcess() {
    static DriveActionBook book;
    return book;
}

// Returns a copy so that the lock is released before any call runs; a slow eject therefore never
// blocks a thread that wants the table.
DriveActionCalls CurrentDriveActionCalls() {
    DriveActionBook& book = DriveActionsOfProcess();
    const std::lock_guard<std::mutex> lock(book.mutex);
    return book.calls;
}

bool ReadDeviceNumber(const wchar_t* device_path, STORAGE_DEVICE_NUMBER& number) {
    // Access 0 asks for neither read nor write rights. That is enough for this query and lets it
    // work for a user who may not open the raw disk.
    const common::UniqueFile device(
        CreateFileW(device_path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!device) return false;
    DWORD returned = 0;
    return DeviceIoControl(device.Get(), IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &number, sizeof(number),
                           &returned, nullptr) != FALSE;
}

// Owns the device set so that each early return of FindDiskDeviceInstance destroys it.
// INVALID_HANDLE_VALUE, not null, means there is nothing to destroy.
struct DeviceInfoList {
    HDEVINFO handle = INVALID_HANDLE_VALUE;
    ~DeviceInfoList() {
        if (handle != INVALID_HANDLE_VALUE) SetupDiDestroyDeviceInfoList(handle);
    }
};

DWORD SystemFindDisk(const std::wstring& drive) { return FindDiskDeviceInstance(drive); }

bool SystemParentOf(DWORD node, DWORD& parent) {
    DEVINST found = 0;
    if (CM_Get_Parent(&found, node, 0) != CR_SUCCESS) return false;
    parent = found;
    return true;
}

bool SystemRemovable(DWORD node) {
    ULONG capabilities = 0;
    ULONG length = sizeof(capabilities);
    // A node whose capabilities cannot be read counts as not removable, so the climb in
    // EjectDiskDeviceWith goes on to its parent.
    if (CM_Get_DevNode_Registry_PropertyW(node, CM_DRP_CAPABILITIES, nullptr, &capabilities, &length, 0) !=
        CR_SUCCESS) {
        return false;
    }
    return (capabilities & CM_DEVCAP_REMOVABLE) != 0;
}

DWORD SystemRequestEject(DWORD node, int& veto_type, std::wstring& veto_name) {
    PNP_VETO_TYPE type = PNP_VetoTypeUnknown;
    wchar_t name[kVetoNameLength] = {};
    // Passing a type and a name buffer makes Windows report a veto here instead of in a message of
    // its own. The buffer starts zeroed, so a request that names nobody yields an empty string.
    const CONFIGRET code = CM_Request_Device_EjectW(node, &type, name, kVetoNameLength, 0);
    veto_type = static_cast<int>(type);
    veto_name = name;
    return code;
}

DWORD SystemEjectMedia(const std::wstring& drive) { return EjectMedia(drive); }

DWORD SystemCancelConnection(const std::wstring& local_name, bool force) {
    return WNetCancelConnection2W(local_name.c_str(), CONNECT_UPDATE_PROFILE, force ? TRUE : FALSE);
}

DWORD SystemConnectionDialog(HWND owner, const std::wstring& remote_path) {
    if (remote_path.empty()) return WNetConnectionDialog(owner, RESOURCETYPE_DISK);
    // lpRemoteName wants a writable string, hence the copy, which has to outlive the dialog call
    // below.
    std::wstring remote = remote_path;
    NETRESOURCEW resource{};
    resource.dwType = RESOURCETYPE_DISK;
    resource.lpRemoteName = remote.data();
    CONNECTDLGSTRUCTW dialog{};
    dialog.cbStructure = sizeof(dialog);
    dialog.hwndOwner = owner;
    dialog.lpConnRes = &resource;
    dialog.dwFlags = CONNDLG_RO_PATH;
    dialog.dwDevNum = 0;
    return WNetConnectionDialog1W(&dialog);
}

// Works on the table it is given, so one eject uses the same set of calls from the lookup to the
// request.
uint32_t EjectDiskDeviceWith(const DriveActionCalls& calls, const std::wstring& drive, std::wstring& veto_name) {
    veto_name.clear();
    const DWORD disk = calls.find_disk(drive);
    if (disk == 0) return kEjectNoDisk;
    // The node that Windows removes is the nearest one that says it can be removed (the USB
    // device rather than the disk on it); without one the disk's own parent is asked.
    DWORD node = 0;
    // With disk 30 under node 20 under root 10: if 20 is removable, 20 is chosen. If none of them
    // is, the climb stops when 10 has no parent and `node` stays 0.
    for (DWORD walk = disk;;) {
        if (calls.removable(walk)) {
            node = walk;
            break;
        }
        DWORD parent = 0;
        if (!calls.parent_of(walk, parent)) break;
        walk = parent;
    }
    // In the example without a removable node this asks for the parent of 30 and gets 20. A disk
    // without a readable parent leaves nothing to ask.
    if (node == 0 && !calls.parent_of(disk, node)) return kEjectNoNode;
    int veto_type = PNP_VetoTypeUnknown;
    std::wstring name;
    const DWORD code = calls.request_eject(node, veto_type, name);
    // The request can return CR_SUCCESS and still carry a veto, so 0 is returned only when the
    // code, the untouched veto type and the empty name all agree.
    if (code == CR_SUCCESS && veto_type == PNP_VetoTypeUnknown) {
        if (!name.empty()) {
            veto_name = std::move(name);
            return kEjectVetoed;
        }
        return 0;
    }
    // Only these two veto types pass the name on; with another type the caller gets the error code
    // and an empty `veto_name`.
    if (veto_type == PNP_VetoOutstandingOpen || veto_type == PNP_VetoDevice) veto_name = std::move(name);
    if (code == CR_SUCCESS || code == CR_REMOVE_VETOED) return kEjectVetoed;
    // What remains are configuration manager codes, which callers cannot read as Windows errors.
    // ERROR_NOT_READY stands in for a code that has no mapping.
    return CM_MapCrToWin32Err(static_cast<CONFIGRET>(code), ERROR_NOT_READY);
}

// Everything the thread needs, held by value, because the caller's strings may be gone by the time
// it runs.
struct DriveActionJob {
    HWND window = nullptr;
    UINT message = 0;
    std::wstring drive;
    uint8_t drive_type = 0;
    bool force = false;
    DriveActionCalls calls;
};

void PostDriveActionResult(const DriveActionJob& job, std::unique_ptr<DriveActionResult> result) {
    // A window that is gone, or a post that fails, frees the result here.
    if (job.window != nullptr) PostOwnedPayload(job.window, job.message, std::move(result));
}

void EjectDeviceThread(std::unique_ptr<DriveActionJob> job) {
    auto result = std::make_unique<DriveActionResult>();
    result->kind = kDriveActionEject;
    result->drive = job->drive;
    // The drive type given at the start picks the way: DRIVE_CDROM ejects the media and leaves the
    // device in place, so no veto name can come from it.
    result->error = job->drive_type == DRIVE_CDROM ? job->calls.eject_media(job->drive)
                                                   : EjectDiskDeviceWith(job->calls, job->drive, result->veto_name);
    PostDriveActionResult(*job, std::move(result));
}

void DisconnectDriveThread(std::unique_ptr<DriveActionJob> job) {
    auto result = std::make_unique<DriveActionResult>();
    result->kind = kDriveActionDisconnect;
    result->drive = job->drive;
    // The connection is known by its bare local name, so "E:\" is cut to "E:".
    // StartDisconnectDrive has already made sure that both characters exist.
    result->error = job->calls.cancel_connection(job->drive.substr(0, 2), job->force);
    // Error 2401 gives true for an unforced disconnect and false for a forced one, since forcing
    // has then been tried already.
    result->open_files = !job->force && (result->error == ERROR_OPEN_FILES || result->error == ERROR_DEVICE_IN_USE);
    PostDriveActionResult(*job, std::move(result));
}

bool StartDriveActionThread(void (*routine)(std::unique_ptr<DriveActionJob>), std::unique_ptr<DriveActionJob> job) {
    try {
        // When the thread cannot be created, the job is freed with its unique_ptr and no message
        // is posted, so the false returned here is the window's only answer.
        std::thread(routine, std::move(job)).detach();
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

}  // namespace

DriveActionCalls SystemDriveActionCalls() {
    DriveActionCalls calls;
    calls.find_disk = &SystemFindDisk;
    calls.parent_of = &SystemParentOf;
    calls.removable = &SystemRemovable;
    calls.request_eject = &SystemRequestEject;
    calls.eject_media = &SystemEjectMedia;
    calls.cancel_connection = &SystemCancelConnection;
    calls.connection_dialog = &SystemConnectionDialog;
    return calls;
}

DriveActionCalls ReplaceDriveActionCalls(const DriveActionCalls& calls) {
    DriveActionBook& book = DriveActionsOfProcess();
    const std::lock_guard<std::mutex> lock(book.mutex);
    DriveActionCalls replaced = book.calls;
    // The set is taken whole or not at all, which is why the actions can call through the pointers
    // without testing them for null.
    const bool complete = calls.find_disk != nullptr && calls.parent_of != nullptr && calls.removable != nullptr &&
                          calls.request_eject != nullptr && calls.eject_media != nullptr &&
                          calls.cancel_connection != nullptr && calls.connection_dialog != nullptr;
    book.calls = complete ? calls : SystemDriveActionCalls();
    return replaced;
}

std::wstring DriveDevicePath(const std::wstring& drive) {
    // Only the first two characters are used. A trailing backslash must not get through, because
    // "\\.\E:\" would name the root folder instead of the volume device.
    if (drive.size() < 2 || drive[1] != L':') return std::wstring();
    return std::wstring(L"\\\\.\\") + drive[0] + L':';
}

// Finds the disk by comparison: the drive's own device number is read first, then that of each
// disk interface present, until one matches.
DWORD FindDiskDeviceInstance(const std::wstring& drive) {
    const std::wstring device_path = DriveDevicePath(drive);
    STORAGE_DEVICE_NUMBER wanted{};
    if (device_path.empty() || !ReadDeviceNumber(device_path.c_str(), wanted)) return 0;
    DeviceInfoList list;
    list.handle = SetupDiGetClassDevsW(&kDiskInterfaceClass, nullptr, nullptr,
                                       DIGCF_DEVICEINTERFACE | DIGCF_PRESENT);
    if (list.handle == INVALID_HANDLE_VALUE) return 0;
    SP_DEVICE_INTERFACE_DATA interface_data{};
    interface_data.cbSize = sizeof(interface_data);
    for (DWORD index = 0;
         SetupDiEnumDeviceInterfaces(list.handle, nullptr, &kDiskInterfaceClass, index, &interface_data); ++index) {
        DWORD size = 0;
        // This first call is meant to fail; it only reports how many bytes the record needs. The
        // storage is then rounded up to whole DWORDs, so 10 bytes take 3 of them.
        SetupDiGetDeviceInterfaceDetailW(list.handle, &interface_data, nullptr, 0, &size, nullptr);
        if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) continue;
        // DWORD-aligned storage for the variable-length detail record.
        std::vector<DWORD> storage((size + sizeof(DWORD) - 1) / sizeof(DWORD));
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(storage.data());
        // cbSize states the size of the fixed structure, not of the allocated storage; the call
        // below fails on any other value.
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        SP_DEVINFO_DATA info{};
        info.cbSize = sizeof(info);
        if (!SetupDiGetDeviceInterfaceDetailW(list.handle, &interface_data, detail, size, nullptr, &info)) continue;
        STORAGE_DEVICE_NUMBER number{};
        // The partition number is left out of the comparison, because a volume reports its
        // partition and a disk interface the whole disk. A drive on disk 2, partition 1 thus
        // matches disk 2, partition 0.
        if (ReadDeviceNumber(detail->DevicePath, number) && number.DeviceType == wanted.DeviceType &&
            number.DeviceNumber == wanted.DeviceNumber) {
            return info.DevInst;
        }
    }
    return 0;
}

uint32_t EjectDiskDevice(const std::wstring& drive, std::wstring& veto_name) {
    return EjectDiskDeviceWith(CurrentDriveActionCalls(), drive, veto_name);
}

uint32_t EjectMedia(const std::wstring& drive) {
    const std::wstring device_path = DriveDevicePath(drive);
    if (device_path.empty()) return ERROR_INVALID_NAME;
    // The eject request needs read access, unlike the device number query. Sharing both ways lets
    // the open succeed while others hold the volume open.
    const common::UniqueFile device(CreateFileW(device_path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                nullptr, OPEN_EXISTING, 0, nullptr));
    if (!device) return GetLastError();
    DWORD returned = 0;
    if (!DeviceIoControl(device.Get(), IOCTL_STORAGE_EJECT_MEDIA, nullptr, 0, nullptr, 0, &returned, nullptr)) {
        // The error is read before `device` closes its handle, so closing cannot change it.
        return GetLastError();
    }
    return 0;
}

bool StartEjectDrive(HWND window, UINT message, const std::wstring& drive, uint8_t drive_type) {
    auto job = std::make_unique<DriveActionJob>();
    job->window = window;
    job->message = message;
    job->drive = drive;
    job->drive_type = drive_type;
    // Taken on the caller's thread: a replacement made after this line does not reach the job.
    job->calls = CurrentDriveActionCalls();
    return StartDriveActionThread(&EjectDeviceThread, std::move(job));
}

bool StartDisconnectDrive(HWND window, UINT message, const std::wstring& drive, bool force) {
    // A UNC path such as "\\server\share" has a backslash as its second character and is turned
    // away here.
    if (drive.size() < 2 || drive[1] != L':') return false;
    auto job = std::make_unique<DriveActionJob>();
    job->window = window;
    job->message = message;
    job->drive = drive;
    job->force = force;
    job->calls = CurrentDriveActionCalls();
    return StartDriveActionThread(&DisconnectDriveThread, std::move(job));
}

uint32_t ShowMapDriveDialog(HWND owner, const std::wstring& remote_path) {
    const DWORD answer = CurrentDriveActionCalls().connection_dialog(owner, remote_path);
    // The dialog reports being closed as -1, which is no Windows error code, so it is translated;
    // other answers pass unchanged.
    return answer == static_cast<DWORD>(-1) ? ERROR_CANCELLED : answer;
}

}  // namespace quorl
