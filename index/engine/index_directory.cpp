/*
 * Resolves the folder that holds the index and the snapshot's path in it. An override wins;
 * otherwise machine scope chooses between the configured folder and the default one, and any other
 * scope uses the local data directory. Scope and override are process-wide, and each call resolves
 * afresh, so a change shows in the next call.
 */
#include "index/engine/index_directory.h"

#include <windows.h>

#include <atomic>
#include <mutex>
#include <utility>

#include "index/host/admin_folder.h"
#include "index/host/index_config.h"
#include "index/host/index_directories.h"
#include "index/host/program_data.h"

namespace quorl::index {

namespace {

std::atomic<bool> g_machine_scope{false};

std::mutex& DirectoryOverrideMutex() {
    static std::mutex mutex;
    return mutex;
}

std::wstring& DirectoryOverride() {
    static std::wstring directory;
    return directory;
}

// The default folder inside the machine data folder, which ProgramDataDirectory makes and secures.
std::wstring MachineDefaultIndexDirectory() {
    const std::wstring data = ProgramDataDirectory();
    if (data.empty()) return {};
    return EnsureAdminOnlyFolder(data + L"\\Index");
}

}  // namespace

void SetMachineScope(bool machine_scope) noexcept { g_machine_scope.store(machine_scope); }

bool IsMachineScope() noexcept { return g_machine_scope.load(); }

void SetIndexDirectoryOverride(std::wstring directory) {
    std::lock_guard lock(DirectoryOverrideMutex());
    // An empty directory removes the override, as EnsureIndexDirectory takes empty for none.
    DirectoryOverride() = std::move(directory);
}

std::wstring EnsureIndexDirectory() {
    {
        // Held only while the override is read and copied, not during the folder work below.
        std::lock_guard lock(DirectoryOverrideMutex());
        if (!DirectoryOverride().empty()) return DirectoryOverride();
    }
    if (!IsMachineScope()) return LocalDataDirectory();
    IndexConfig config;
    // Trailing separators are trimmed down to three characters, so "D:\Idx\" becomes "D:\Idx" but
    // "D:\" keeps its backslash.
    if (LoadIndexConfig(config) && !config.index_path.empty()) {
        // A configured folder is made and checked like the default one: the service deletes and
        // renames files in it, and the change feeds there hold every user's paths.
        std::wstring directory = config.index_path;
        while (directory.size() > 3 && (directory.back() == L'\\' || directory.back() == L'/')) directory.pop_back();
        const std::wstring data = ProgramDataDirectory();
        const std::wstring default_directory = data.empty() ? std::wstring() : data + L"\\Index";
        // Ignores case, so the default folder configured in other capitals still takes the default
        // route. With no data folder the default is empty and the configured one is used.
        if (CompareStringOrdinal(directory.c_str(), static_cast<int>(directory.size()), default_directory.c_str(),
                                 static_cast<int>(default_directory.size()), TRUE) != CSTR_EQUAL) {
            return EnsureAdminOnlyFolder(directory);
        }

    }
    return MachineDefaultIndexDirectory();
}

std::wstring SnapshotPath() {
    const std::wstring directory = EnsureIndexDirectory();
    // Without this, the result would be a file at the root of the current drive.
    if (directory.empty()) return {};
    return directory + L"\\quorl-index.bin";
}

}  // namespace quorl::index
