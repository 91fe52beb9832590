#pragma once

// Folder and file fixtures shared by the diagnostics export, support report and end-to-end
// tests.

#include <windows.h>
#include <winioctl.h>

#include "common/unique_handle.h"
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace quorl::test {

inline bool MakeFolders(const std::wstring& path) {
    if (CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return true;
    const size_t cut = path.find_last_of(L'\\');
    if (cut == std::wstring::npos || cut == 0) return false;
    return MakeFolders(path.substr(0, cut)) && CreateDirectoryW(path.c_str(), nullptr);
}

// Writes root\relative, creating the folders on the way; false on any failure.
inline bool MakeFile(const std::wstring& root, const std::wstring& relative, const std::string& bytes) {
    const std::wstring path = root + L"\\" + relative;
    return MakeFolders(path.substr(0, path.find_last_of(L'\\'))) && WriteBytes(path, bytes);
}

// A file of the given size made by moving its end, so large fixtures cost no writing.
inline bool MakeSizedFile(const std::wstring& path, uint64_t size) {
    common::UniqueFile file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    return SetFilePointerEx(file.Get(), end, nullptr, FILE_BEGIN) && SetEndOfFile(file.Get());
}

inline std::string ReadText(const std::wstring& path) {
    std::string bytes;
    ReadBytes(path, bytes);
    return bytes;
}

// The names in a folder (files with their name, folders with a trailing "\"), sorted.
inline std::set<std::wstring> FolderNames(const std::wstring& folder) {
    std::set<std::wstring> names;
    WIN32_FIND_DATAW data;
    common::UniqueFind find(FindFirstFileW((folder + L"\\*").c_str(), &data));
    if (!find) return names;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        names.insert((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? name + L"\\" : name);
    } while (FindNextFileW(find.Get(), &data));
    return names;
}

inline size_t CountOf(const std::string& text, const std::string& piece) {
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++count;
    return count;
}

}  // namespace quorl::test
