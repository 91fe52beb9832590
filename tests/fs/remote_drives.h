#pragma once

// Mapped network drives for tests: a mapped drive cannot be made on every test machine, so chosen
// letters are made to answer DRIVE_REMOTE through the drive-type query of fs/drive_type.h while the
// others keep the system's answer. Removable drives are named the same way, for the same reason.

#include <windows.h>

#include <array>
#include <atomic>
#include <string_view>

#include "fs/drive_type.h"

namespace quorl::test {

class RemoteDrives {
public:
    // `letters` in upper case, such as L"NR"; `removable` answer DRIVE_REMOVABLE.
    explicit RemoteDrives(std::wstring_view letters, std::wstring_view removable = {}) {
        for (auto& flag : Remote()) flag.store(false);
        for (auto& flag : Removable()) flag.store(false);
        for (auto& count : Queries()) count.store(0);
        for (const wchar_t letter : letters) Remote()[letter - L'A'].store(true);
        for (const wchar_t letter : removable) Removable()[letter - L'A'].store(true);
        System().store(fs::ReplaceDriveTypeQuery(&Query));
    }
    ~RemoteDrives() { fs::ReplaceDriveTypeQuery(System().load()); }
    RemoteDrives(const RemoteDrives&) = delete;
    RemoteDrives& operator=(const RemoteDrives&) = delete;

    // How often the drive type of `letter` was asked since this object was made.
    static int QueriesOf(wchar_t letter) { return Queries()[letter - L'A'].load(); }

private:
    static UINT Query(wchar_t letter) {
        Queries()[letter - L'A'].fetch_add(1);
        if (Remote()[letter - L'A'].load()) return DRIVE_REMOTE;
        if (Removable()[letter - L'A'].load()) return DRIVE_REMOVABLE;
        return System().load()(letter);
    }
    static std::array<std::atomic<bool>, 26>& Removable() {
        static std::array<std::atomic<bool>, 26> removable{};
        return removable;
    }
    static std::array<std::atomic<bool>, 26>& Remote() {
        static std::array<std::atomic<bool>, 26> remote{};
        return remote;
    }
    static std::array<std::atomic<int>, 26>& Queries() {
        static std::array<std::atomic<int>, 26> queries{};
        return queries;
    }
    static std::atomic<fs::DriveTypeQuery>& System() {
        static std::atomic<fs::DriveTypeQuery> system{nullptr};
        return system;
    }
};

}  // namespace quorl::test
