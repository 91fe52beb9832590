#pragma once

// What the gallery programs share: the output folder they are given and the line each picture
// reports.

#include <windows.h>

#include <cstdio>
#include <string>

namespace quorl::bench {

// The folder with a trailing separator, made if it does not exist yet.
inline std::wstring PrepareOutputFolder(std::wstring folder) {
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

// Prints the picture's path when it was drawn and saved, or why not; answers whether it was.
inline bool ReportPicture(bool saved, const std::wstring& path, HRESULT hr) {
    if (FAILED(hr) || !saved) {
        std::fprintf(stderr, "failed: %ls (0x%08lX)\n", path.c_str(), static_cast<unsigned long>(hr));
        return false;
    }
    std::printf("%ls\n", path.c_str());
    return true;
}

}  // namespace quorl::bench
