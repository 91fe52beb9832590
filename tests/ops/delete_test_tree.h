#pragma once

// Trees for the delete tests: folders of real files, made where recycling really works. Wine keeps
// its Recycle Bin as the desktop trash under $HOME and moves items there by renaming, so a tree on
// another file system (/tmp) would be deleted for good; the trees therefore live under $HOME there.

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <atomic>
#include <list>
#include <string>

#include "common/unique_handle.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine.h"

namespace quorl::test {

// COM on the calling thread, single-threaded as on the operations worker, for the scope.
class DeleteTestApartment {
public:
    DeleteTestApartment() : initialised_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~DeleteTestApartment() {
        if (initialised_) CoUninitialize();
    }
    DeleteTestApartment(const DeleteTestApartment&) = delete;
    DeleteTestApartment& operator=(const DeleteTestApartment&) = delete;

private:
    bool initialised_;
};

// The Windows form ("Z:\...") of a Unix folder named by an environment variable, or empty.
inline std::wstring WineFolderOfVariable(const wchar_t* name) {
    wchar_t unix_path[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(name, unix_path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || unix_path[0] != L'/') return {};
    std::wstring folder = L"Z:";
    for (const wchar_t* c = unix_path; *c != L'\0'; ++c) folder.push_back(*c == L'/' ? L'\\' : *c);
    return folder;
}

// Wine uses the desktop trash only when its folders exist when the process first asks for the bin;
// without them it deletes for good and its bin query can bring the process down.
inline void EnsureWineDesktopTrash() {
    if (!IsRunningUnderWine()) return;
    const std::wstring data = WineFolderOfVariable(L"XDG_DATA_HOME");
    if (data.empty()) return;
    SHCreateDirectoryExW(nullptr, (data + L"\\Trash\\files").c_str(), nullptr);
    SHCreateDirectoryExW(nullptr, (data + L"\\Trash\\info").c_str(), nullptr);
}

// A fresh folder on $HOME's file system under Wine, in the temporary folder on Windows; removed
// with what is left in it at the end.
class HomeTree {
public:
    HomeTree() {
        static std::atomic<unsigned> counter{0};
        const std::wstring home = IsRunningUnderWine() ? WineFolderOfVariable(L"HOME") : std::wstring();
        if (home.empty()) {
            temp_.emplace_back();
            path_ = temp_.back().Path();
            return;
        }
        path_ = home + L"\\quorl-delete-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(counter++);
        SHCreateDirectoryExW(nullptr, path_.c_str(), nullptr);
    }
    ~HomeTree() {
        if (temp_.empty()) RemoveHomeTree(path_);
    }
    HomeTree(const HomeTree&) = delete;
    HomeTree& operator=(const HomeTree&) = delete;

    const std::wstring& Path() const { return path_; }
    std::wstring Child(const std::wstring& name) const { return path_ + L"\\" + name; }

private:
    static void RemoveHomeTree(const std::wstring& folder) {
        WIN32_FIND_DATAW data;
        common::UniqueFind find(FindFirstFileW((folder + L"\\*").c_str(), &data));
        if (find) {
            do {
                const std::wstring name = data.cFileName;
                if (name == L"." || name == L"..") continue;
                const std::wstring child = folder + L"\\" + name;
                SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    RemoveHomeTree(child);
                } else {
                    DeleteFileW(child.c_str());
                }
            } while (FindNextFileW(find.Get(), &data));
        }
        RemoveDirectoryW(folder.c_str());
    }

    std::wstring path_;
    // Holds the temporary folder where one is used (a list, since TempDir cannot move).
    std::list<TempDir> temp_;
};

inline bool DeleteTestPathExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace quorl::test
