#pragma once

// Steps that the program tests of copies share: a large source that costs no disk room, and the
// keys a person presses to copy a file into the folder "out" beside it through a split.

#include <windows.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/unique_handle.h"
#include "tests/app/program_child.h"
#include "tests/app/program_waits.h"
#include "tests/support/synthesised_input.h"

namespace quorl::test {

// The name a copy writes under until it is complete carries this mark.
inline constexpr wchar_t kCopySideMark[] = L".quorl-copy-";

// The names in the folder that carry a copy's side mark.
inline std::vector<std::wstring> SideFiles(const std::wstring& folder) {
    std::vector<std::wstring> found;
    for (const std::wstring& name : FilesIn(folder)) {
        if (name.find(kCopySideMark) != std::wstring::npos) found.push_back(name);
    }
    return found;
}

inline std::optional<LONGLONG> SizeOf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    return (static_cast<LONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// A file of `size` bytes that takes no room where the file system keeps holes.
inline bool MakeLargeFile(const std::wstring& path, LONGLONG size) {
    const common::UniqueFile file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD returned = 0;
    DeviceIoControl(file.Get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    LARGE_INTEGER end{};
    end.QuadPart = size;
    return SetFilePointerEx(file.Get(), end, nullptr, FILE_BEGIN) && SetEndOfFile(file.Get());
}

// With the child's window over a folder whose "out" folder is listed first and the file to copy
// last: Ctrl+Alt+2 makes two panes over the folder, F6, Home and Enter open "out" in the second,
// Ctrl+Alt+D marks it as the target, and F6, End and Ctrl+Alt+C copy the file into it.
inline void CopyIntoOutByTheKeys(const Child& child, HWND window) {
    const auto listings = [&](size_t count) {
        return WaitForWindow(child, [&] { return LogCount(child, kListingApplied) >= count; });
    };
    ASSERT_TRUE(listings(1)) << "the folder was never listed";
    SetForegroundWindow(window);
    ASSERT_TRUE(WaitForWindow(child, [&] { return GetForegroundWindow() == window; }));
    PressKey('2', {VK_CONTROL, VK_MENU});
    ASSERT_TRUE(listings(2)) << "Ctrl+Alt+2 showed no second pane";
    PressKey(VK_F6);
    PressKey(VK_HOME);
    PressKey(VK_RETURN);
    ASSERT_TRUE(listings(3)) << "Enter on \"out\" did not open it";
    PressKey('D', {VK_CONTROL, VK_MENU});
    PressKey(VK_F6);
    PressKey(VK_END);
    PressKey('C', {VK_CONTROL, VK_MENU});
}

}  // namespace quorl::test
