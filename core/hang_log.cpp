#include "core/hang_watch.h"

#include <windows.h>

#include "common/data_folder.h"
#include "common/unique_handle.h"

#include <string>
#include <vector>

namespace quorl::diag {

namespace {

using quorl::common::UniqueFile;

void AppendDecimal(std::wstring& text, unsigned value, int minDigits) {
    wchar_t digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<wchar_t>(L'0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = count; i < minDigits; ++i) text += L'0';
    while (count > 0) text += digits[--count];
}

// The folder part of a path, or empty when it names none. A drive root keeps its backslash so
// that it names the root and not the drive's current folder.
std::wstring FolderOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos || slash == 0) return {};
    std::wstring folder = path.substr(0, slash);
    if (folder.back() == L':') folder += L'\\';
    return folder;
}

// Creates the log's folder when missing and accepts it only as a plain directory. The log is
// written with the program's rights, so a junction planted in its place must not steer the write.
bool EnsureLogFolder(const std::wstring& folder) {
    DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
        attributes = GetFileAttributesW(folder.c_str());
    }
    return IsAcceptableHangLogFolder(attributes);
}

// Opens the log for appending without following a reparse point, and refuses anything but a plain
// file. The share modes let a viewer read it meanwhile and another process move it aside.
UniqueFile OpenLogForAppend(const std::wstring& path, uint64_t& size) {
    UniqueFile file(CreateFileW(path.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) return {};
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.Get(), &info) || !IsAcceptableHangLogFile(info.dwFileAttributes)) {
        return {};
    }
    size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return file;
}

}  // namespace

std::wstring LocalTimeText() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    std::wstring text;
    text.reserve(12);
    AppendDecimal(text, now.wHour, 2);
    text += L':';
    AppendDecimal(text, now.wMinute, 2);
    text += L':';
    AppendDecimal(text, now.wSecond, 2);
    text += L'.';
    AppendDecimal(text, now.wMilliseconds, 3);
    return text;
}

std::wstring DefaultHangLogPath() {
    const std::wstring data = quorl::app::GetUserDataDirectory();
    if (data.empty()) return {};
    return data + L"\\Diagnostics\\quorl_hang.log";
}

void AppendHangLog(const std::wstring& logPath, const std::wstring& text) {
    if (logPath.empty() || text.empty()) return;
    // WideCharToMultiByte replaces an unpaired surrogate (say, in a thread description) instead of
    // failing, so one odd character does not lose a whole sample.
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    if (length <= 0) return;
    std::vector<char> bytes(static_cast<size_t>(length));
    if (WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), length, nullptr,
                            nullptr) != length) {
        return;
    }

    const std::wstring folder = FolderOf(logPath);
    if (!folder.empty() && !EnsureLogFolder(folder)) return;

    uint64_t size = 0;
    UniqueFile file = OpenLogForAppend(logPath, size);
    if (!file) return;
    if (size > 0 && size + bytes.size() > kHangLogRotateBytes) {
        file.Reset();
        // When the move fails the text is dropped: the log must stay bounded.
        const std::wstring previous = logPath + L".1";
        if (!MoveFileExW(logPath.c_str(), previous.c_str(), MOVEFILE_REPLACE_EXISTING)) return;
        file = OpenLogForAppend(logPath, size);
        if (!file) return;
    }
    DWORD written = 0;
    WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace quorl::diag
