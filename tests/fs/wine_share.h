#pragma once

// A share that answers, for tests of code that must leave shares alone. Wine reaches
// \\server\share through the folder dosdevices\unc\server\share of its prefix, so a folder made
// there is a share of the test machine. On Windows nothing is made and Available() is false.

#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/wine.h"

namespace quorl::test {

class WineShare {
public:
    WineShare() {
        if (!IsRunningUnderWine()) return;
        wchar_t prefix[MAX_PATH];
        const DWORD length = GetEnvironmentVariableW(L"WINEPREFIX", prefix, MAX_PATH);
        if (length == 0 || length >= MAX_PATH || prefix[0] != L'/') return;
        std::wstring unc = L"Z:" + std::wstring(prefix, length) + L"/dosdevices/unc";
        for (wchar_t& c : unc) {
            if (c == L'/') c = L'\\';
        }
        server_ = L"quorl-share-" + std::to_wstring(GetCurrentProcessId());
        if (CreateDirectoryW(unc.c_str(), nullptr)) made_.push_back(unc);
        const std::wstring server_folder = unc + L"\\" + server_;
        if (!CreateDirectoryW(server_folder.c_str(), nullptr)) return;
        made_.push_back(server_folder);
        folder_ = server_folder + L"\\share";
        if (!CreateDirectoryW(folder_.c_str(), nullptr)) return;
        made_.push_back(folder_);
        available_ = true;
    }
    ~WineShare() {
        for (auto it = files_.rbegin(); it != files_.rend(); ++it) DeleteFileW(it->c_str());
        for (auto it = made_.rbegin(); it != made_.rend(); ++it) RemoveDirectoryW(it->c_str());
    }
    WineShare(const WineShare&) = delete;
    WineShare& operator=(const WineShare&) = delete;

    bool Available() const { return available_; }
    // The share in plain network form: \\quorl-share-<pid>\share.
    std::wstring Path() const { return L"\\\\" + server_ + L"\\share"; }
    // Makes a file in the share; its network path is Path() + "\" + name.
    bool MakeFile(const std::wstring& name, const std::string& bytes) {
        if (!available_) return false;
        const std::wstring file = folder_ + L"\\" + name;
        if (!WriteBytes(file, bytes)) return false;
        files_.push_back(file);
        return true;
    }

private:
    bool available_ = false;
    std::wstring server_;
    std::wstring folder_;
    std::vector<std::wstring> made_;
    std::vector<std::wstring> files_;
};

}  // namespace quorl::test
