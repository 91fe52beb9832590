/*
 * Takes a picture of a running window for a test and writes a small timing text next to it.
 * RunShot drives the order: WaitForStartFolder pumps messages until the start folder has a
 * listing, one more frame is rendered, the back buffer is saved as a PNG, and the window is
 * destroyed. Both output names go through IsSafeOutputPath before anything is written, and the
 * timing file is tried only after the picture was saved. All state comes from the AppState passed
 * in; the result is a process-style code, 0 or 1.
 */
#include "app/test_hooks.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwctype>

#include "app/app_state.h"
#include "app/main_window.h"
#include "app/pane_listing.h"
#include "common/unique_handle.h"
#include "common/utf8.h"

namespace quorl {

namespace {

void PumpMessages() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// All three conditions are needed: a pane can exist while its listing is still being read, and a
// pane that has stopped loading may hold no listing.
bool StartFolderShown(const AppState& state) {
    return state.activePane != nullptr && !state.activePane->loading && state.activePane->listing != nullptr;
}

// DOS device names that open a device in any folder and with any extension.
bool IsReservedDeviceName(std::wstring leaf) {
    // Cutting at the first dot or colon and then dropping trailing spaces makes "nul.txt" and
    // "COM1 .log" compare as "NUL" and "COM1".
    const size_t stop = leaf.find_first_of(L".:");
    if (stop != std::wstring::npos) leaf.resize(stop);
    while (!leaf.empty() && (leaf.back() == L' ')) leaf.pop_back();
    for (wchar_t& c : leaf) c = static_cast<wchar_t>(std::towupper(c));
    if (leaf == L"CON" || leaf == L"PRN" || leaf == L"AUX" || leaf == L"NUL" || leaf == L"CONIN$" ||
        leaf == L"CONOUT$") {
        return true;
    }
    // Exactly four characters are required, so "COM1" matches while "COM" and "COM10" do not.
    if (leaf.size() == 4 && (leaf.compare(0, 3, L"COM") == 0 || leaf.compare(0, 3, L"LPT") == 0)) {
        const wchar_t digit = leaf[3];
        // The superscript digits count as well.
        return (digit >= L'0' && digit <= L'9') || digit == 0x00B9 || digit == 0x00B2 || digit == 0x00B3;
    }
    return false;
}

// A failed attribute query gives false here too, so false alone doesn't prove that the path
// exists; a caller that needs to know passes `exists`.
bool IsReparsePoint(const std::wstring& path, bool* exists) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (exists != nullptr) *exists = attributes != INVALID_FILE_ATTRIBUTES;
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace

// Accepts only a full drive or UNC path to a file, in a folder that already exists. The text is
// checked first, then the disk is asked about the parent and the target. The target may be missing
// or be an ordinary disk file; anything else gives false.
bool IsSafeOutputPath(const std::wstring& path) {
    // Four characters is the shortest file path, as in "C:\a"; it also makes the fixed indexes 0
    // to 2 below valid.
    if (path.size() < 4 || path.size() >= MAX_PATH) return false;
    if (path.find(L'/') != std::wstring::npos) return false;
    size_t root_end = 0;
    const bool drive = std::iswalpha(path[0]) && path[1] == L':' && path[2] == L'\\';
    if (drive) {
        root_end = 3;
    } else if (path[0] == L'\\' && path[1] == L'\\') {
        // "\\.\" and "\\?\" name devices and the object namespace, never a plain UNC file.
        if (path[2] == L'.' || path[2] == L'?' || path[2] == L'\\') return false;
        // For "\\srv\data\a.png" the server ends at index 5 and the share at 10, so the component
        // walk starts at 11, with "a.png".
        const size_t server_end = path.find(L'\\', 2);
        if (server_end == std::wstring::npos) return false;
        const size_t share_end = path.find(L'\\', server_end + 1);
        if (share_end == std::wstring::npos || share_end == server_end + 1) return false;
        root_end = share_end + 1;
    } else {
        return false;
    }
    // The search starts at 2 for a drive path to pass over the drive's own colon at index 1.
    if (path.find(L':', drive ? 2 : 0) != std::wstring::npos) return false;  // no streams
    if (path.back() == L'\\') return false;
    // Every component: no empty name, no "." or "..", no device name.
    size_t begin = root_end;
    while (begin < path.size()) {
        size_t end = path.find(L'\\', begin);
        if (end == std::wstring::npos) end = path.size();
        const std::wstring part = path.substr(begin, end - begin);
        if (part.empty() || part == L"." || part == L".." || IsReservedDeviceName(part)) return false;
        if (part.find_first_of(L"*?\"<>|") != std::wstring::npos) return false;
        begin = end + 1;
    }
    const std::wstring parent = path.substr(0, path.find_last_of(L'\\'));
    bool parent_exists = false;
    // A bare "C:" means the current folder on that drive, so for "C:\a.png" the probe gets its
    // backslash back and asks about the root.
    const std::wstring parent_probe = parent.size() == 2 ? parent + L"\\" : parent;
    if (IsReparsePoint(parent_probe, &parent_exists) || !parent_exists) return false;
    // The target itself, by name and opened without following a link: a reparse point is refused.
    if (IsReparsePoint(path, nullptr)) return false;
    // Backup semantics let a directory be opened as well, so that the attribute test below can
    // refuse it. Only attributes are requested and all sharing is allowed, so the probe doesn't
    // disturb other users of the file.
    common::UniqueFile target(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                          nullptr));
    if (target) {
        BY_HANDLE_FILE_INFORMATION info{};
        if (!GetFileInformationByHandle(target.Get(), &info)) return false;
        if ((info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) return false;
        if (GetFileType(target.Get()) != FILE_TYPE_DISK) return false;
    } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
        return false;
    }
    return true;
}

// Swaps the extension for ".timing.txt": "C:\out\shot.png" gives "C:\out\shot.timing.txt". The
// suffix has 11 characters, so a stem of 248 still fits and a longer one returns an empty string,
// which RunShot takes as no timing file.
std::wstring TimingFilePath(const std::wstring& shot_path) {
    std::wstring name = shot_path.substr(0, std::min<size_t>(shot_path.size(), 259));
    const size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos) name.resize(dot);
    name += L".timing.txt";
    if (name.size() >= 260) return {};
    return name;
}

std::string FormatTimingText(const std::wstring& location, double first_frame_ms, double enum_sort_done_ms) {
    char text[256] = {};
    std::vector<char> bytes;
    if (!WideToUtf8(location, bytes)) return {};
    const std::string path(bytes.begin(), bytes.end());
    const int length = std::snprintf(text, sizeof(text), "path=%s\nfirst_frame_ms=%.2f\nenum_sort_done_ms=%.2f\n",
                                     path.c_str(), first_frame_ms, enum_sort_done_ms);
    // snprintf returns the length it needed, not the length it wrote, so a value of 256 or more
    // means the text was cut. A long path therefore yields an empty string rather than half a
    // record.
    if (length < 0 || static_cast<size_t>(length) >= sizeof(text)) return {};
    return std::string(text, static_cast<size_t>(length));
}

bool WaitForStartFolder(AppState& state) {
    // The five seconds count from the launch, not from this call, so a slow start leaves less time
    // to wait here.
    const auto deadline = state.launch.launchTime + std::chrono::seconds(5);
    while (!StartFolderShown(state)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        PumpMessages();
        // Listing results are applied by hand between pumping and painting, so each round can show
        // what has just arrived.
        ApplyListingResults(state);
        RedrawWindow(state.hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_INTERNALPAINT);
        Sleep(20);
    }
    wchar_t settle[16] = {};
    const DWORD length = GetEnvironmentVariableW(L"QUORL_TEST_SHOT_SETTLE_MS", settle, 16);
    // A return of 16 or more means the value didn't fit the buffer, and 0 means it is unset or
    // empty; both skip the extra wait.
    if (length > 0 && length < 16) {
        // The wait is held between 0 and 15000 ms: "60000" waits 15 seconds, while "-5" or text
        // without a number waits not at all.
        const long value = std::min(std::wcstol(settle, nullptr, 10), 15000L);
        const uint64_t until = GetTickCount64() + static_cast<uint64_t>(std::max(0L, value));
        while (GetTickCount64() < until) {
            PumpMessages();
            ApplyListingResults(state);
            RedrawWindow(state.hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_INTERNALPAINT);
            Sleep(20);
        }
    }
    return true;
}

int RunShot(AppState& state, HWND window) {
    // The result is ignored on purpose of the flow below: after a timeout the picture is still
    // taken, of whatever the window shows.
    WaitForStartFolder(state);
    // Twenty rounds of 40 ms give the window at least about 0.8 seconds to handle late messages
    // before the final frame.
    for (int i = 0; i < 20; ++i) {
        PumpMessages();
        Sleep(40);
    }
    RenderWindowFrame(state);
    bool captured = false;
    if (IsSafeOutputPath(state.launch.shotPath)) captured = state.compositor.SaveBackBufferPng(state.launch.shotPath);
    if (captured) {
        const std::wstring timing = TimingFilePath(state.launch.shotPath);
        const std::wstring location = state.activePane != nullptr ? state.activePane->path : std::wstring();
        const std::string text = FormatTimingText(location, state.frameStats.firstFrameMs,
                                                  state.frameStats.enumSortDoneMs);
        // The timing name differs from the picture's name, so it has to pass the path check on its
        // own.
        if (!timing.empty() && !text.empty() && IsSafeOutputPath(timing)) {
            common::UniqueFile file(CreateFileW(timing.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
            if (file) {
                DWORD written = 0;
                WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
            }
        }
    }
    DestroyWindow(window);
    PumpMessages();
    // Only the picture decides the code; a timing file that is skipped or fails to write still
    // returns 0.
    return captured ? 0 : 1;
}

}  // namespace quorl
