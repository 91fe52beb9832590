/*
 * Brings up the system's unlock prompt for a locked drive and tells a window how it ended.
 * StartBitLockerUnlock enters the drive in a process-wide book and detaches a thread. That thread
 * follows or launches a prompt, polls the drive, takes the drive out of the book and only then
 * posts the result. The book's mutex guards both the set of drives being waited for and the
 * installed calls, and it is not held while a wait polls.
 */
#include "app/places/bitlocker_unlock.h"

#include <objbase.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "common/owned_payload.h"
#include "fs/drive_type.h"

namespace quorl {

namespace {

constexpr uint64_t kUnlockWaitLongestMs = 1800000;
// A prompt that closed may hand over to another one that finishes the unlock; the drive gets this
// long to become readable before the wait gives up.
constexpr uint64_t kClosedPromptGraceMs = 1500;
constexpr DWORD kUnlockPollMs = 400;

bool LaunchBitLockerUnlockUi(HWND owner, const std::wstring& drive_root, common::UniqueKernelHandle& process) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    // The process handle is asked for because the wait polls it, though the shell may succeed
    // without giving one. NOASYNC makes the launch finish before the call returns, as this thread
    // runs no message loop afterwards. The shell shows no error box because a second way to launch
    // follows.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.hwnd = owner;
    info.lpVerb = L"unlock-bde";
    info.lpFile = drive_root.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExW(&info)) {
        process.Reset(info.hProcess);
        return true;
    }
    wchar_t system[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return false;
    std::wstring command = L"\"" + std::wstring(system, length) + L"\\bdeunlock.exe\" " + drive_root;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
        return false;
    }
    const common::UniqueKernelHandle thread(started.hThread);
    process.Reset(started.hProcess);
    return true;
}

bool IsBitLockerUnlockUiRunning() {
    const common::UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return false;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
        // Matches by file name alone, ignoring case, so a prompt that something else started
        // counts too.
        if (CompareStringOrdinal(entry.szExeFile, -1, L"bdeunlock.exe", -1, TRUE) == CSTR_EQUAL) return true;
    }
    return false;
}

DWORD ReadDriveRoot(const std::wstring& drive_root) {
    DWORD previous = 0;
    // The mode applies to this thread only and is put back before returning. The last error is
    // read before that second call, which could change it.
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previous);
    SetLastError(0);
    const DWORD attributes = GetFileAttributesW(drive_root.c_str());
    DWORD error = attributes != INVALID_FILE_ATTRIBUTES ? 0 : GetLastError();
    // A failure without an error must not read as an unlocked drive.
    if (attributes == INVALID_FILE_ATTRIBUTES && error == 0) error = ERROR_NOT_READY;
    SetThreadErrorMode(previous, nullptr);
    return error;
}

// An entry in `waiting` lives from StartBitLockerUnlock until the wait ends or its thread fails to
// start. Roots are compared exactly, so a drive must be spelled the same way each time.
struct UnlockBook {
    std::mutex mutex;
    std::set<std::wstring> waiting;
    BitLockerUnlockCalls calls = SystemBitLockerUnlockCalls();
};

// Each wait thread holds the book too, so that one finishing while the process ends still finds it.
const std::shared_ptr<UnlockBook>& UnlockBookOfProcess() {
    static const std::shared_ptr<UnlockBook> book = std::make_shared<UnlockBook>();
    return book;
}

// The 64-bit count does not wrap after some 49 days as the 32-bit one does, so differences of two
// readings hold.
uint64_t SystemUnlockClock() { return GetTickCount64(); }

void SystemUnlockPause(DWORD milliseconds) { Sleep(milliseconds); }

bool WaitForUnlock(const BitLockerUnlockCalls& calls, HWND owner, const std::wstring& drive_root) {
    // ReplaceBitLockerUnlockCalls insists on the other three calls only, so these two can still be
    // null here.
    uint64_t (*const clock)() = calls.now_ms != nullptr ? calls.now_ms : &SystemUnlockClock;
    void (*const pause)(DWORD) = calls.pause_ms != nullptr ? calls.pause_ms : &SystemUnlockPause;
    common::UniqueKernelHandle process;
    // A prompt that is already open is followed rather than joined by a second one.
    if (!calls.prompt_open() && !calls.launch(IsWindow(owner) ? owner : nullptr, drive_root, process)) return false;
    const uint64_t start = clock();
    uint64_t grace_start = 0;
    for (;;) {
        const uint64_t now = clock();
        if (now - start >= kUnlockWaitLongestMs) return false;
        // The drive is read before the prompt is looked at, so an unlock counts even when its
        // prompt has already closed. Errors other than the locked one end the wait, since a
        // password would not cure them.
        const DWORD error = calls.read_drive(drive_root);
        if (error == 0) return true;
        if (error != kLockedVolumeError) return false;
        // A zero timeout only asks whether the process still runs. Once it has ended, or when no
        // handle was given, the process list decides, which finds a prompt that took over.
        const bool prompt_open =
            (process && WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT) || calls.prompt_open();
        if (prompt_open) {
            grace_start = 0;
        } else if (grace_start == 0) {
            // Zero means no grace is running. With looks exactly 400 ms apart, a prompt first seen
            // closed at 10000 gets further looks at 10400, 10800, 11200 and 11600, and the last
            // one gives up because 1600 is past 1500.
            grace_start = now;
        } else if (now - grace_start >= kClosedPromptGraceMs) {
            return false;
        }
        pause(kUnlockPollMs);
    }
}

void BitLockerUnlockWait(std::shared_ptr<UnlockBook> book, BitLockerUnlockCalls calls, std::wstring drive_root,
                         UINT message, HWND notify, HWND owner) {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const bool unlocked = WaitForUnlock(calls, owner, drive_root);
    // Only a successful initialisation, S_FALSE included, may be balanced by an uninitialise.
    if (SUCCEEDED(com)) CoUninitialize();
    {
        // The entry goes before the result is posted, so a handler that starts the same drive
        // again at once is not refused. It must also go before `drive_root` is moved from below.
        const std::lock_guard<std::mutex> lock(book->mutex);
        book->waiting.erase(drive_root);
    }
    auto result = std::make_unique<BitLockerUnlockResult>();
    result->drive_root = std::move(drive_root);
    result->unlocked = unlocked;
    if (IsWindow(notify)) PostOwnedPayload(notify, message, std::move(result));
}

}  // namespace

BitLockerUnlockCalls SystemBitLockerUnlockCalls() {
    BitLockerUnlockCalls calls;
    calls.launch = &LaunchBitLockerUnlockUi;
    calls.prompt_open = &IsBitLockerUnlockUiRunning;
    calls.read_drive = &ReadDriveRoot;
    calls.now_ms = &SystemUnlockClock;
    calls.pause_ms = &SystemUnlockPause;
    return calls;
}

BitLockerUnlockCalls ReplaceBitLockerUnlockCalls(const BitLockerUnlockCalls& calls) {
    UnlockBook& book = *UnlockBookOfProcess();
    const std::lock_guard<std::mutex> lock(book.mutex);
    BitLockerUnlockCalls replaced = book.calls;
    // A set lacking one of the three required calls installs the system's own, so a
    // default-constructed value restores them.
    book.calls = calls.launch != nullptr && calls.prompt_open != nullptr && calls.read_drive != nullptr
                     ? calls
                     : SystemBitLockerUnlockCalls();
    return replaced;
}

bool StartBitLockerUnlock(HWND owner, HWND notify, UINT message, const std::wstring& path) {
    const wchar_t letter = fs::DriveLetterOf(path);
    if (letter == 0 || notify == nullptr) return false;
    std::wstring drive_root{letter, L':', L'\\'};
    const std::shared_ptr<UnlockBook>& shared = UnlockBookOfProcess();
    BitLockerUnlockCalls calls;
    {
        const std::lock_guard<std::mutex> lock(shared->mutex);
        if (!shared->waiting.insert(drive_root).second) return false;
        calls = shared->calls;
    }
    try {
        std::thread(BitLockerUnlockWait, shared, calls, drive_root, message, notify, owner).detach();
    } catch (const std::system_error&) {
        // Without this the drive would stay marked as waiting and every later attempt on it would
        // be refused.
        const std::lock_guard<std::mutex> lock(shared->mutex);
        shared->waiting.erase(drive_root);
        return false;
    }
    return true;
}

}  // namespace quorl
