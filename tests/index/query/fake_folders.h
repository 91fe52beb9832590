#pragma once

// Folder listings and a clock for the folder search, made by the test: what a test machine cannot
// make (a folder without access, a junction, a listing that fails half-way, a server that refuses
// large fetches, a hundred thousand files in no time) and a clock that moves only as entries are read.

#include <windows.h>

#include <cstdint>
#include <cwchar>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "index/query/folder_enumerator.h"

namespace quorl::test {

struct FakeEntry {
    std::wstring name;
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    uint64_t size = 0;
    uint64_t modified = 0;
};

struct FakeFolder {
    // As the listing returns them; "." and ".." only where a test lists them.
    std::vector<FakeEntry> entries;
    // Set: opening the listing fails with this code (0 included).
    std::optional<uint32_t> openError;
    // What reading past the last entry reports.
    uint32_t endError = ERROR_NO_MORE_FILES;
    // Opening with FIND_FIRST_EX_LARGE_FETCH fails with ERROR_INVALID_PARAMETER.
    bool refusesLargeFetch = false;
};

inline FakeEntry FakeFile(std::wstring name, uint64_t size = 0, uint64_t modified = 0) {
    return {std::move(name), FILE_ATTRIBUTE_NORMAL, size, modified};
}

inline FakeEntry FakeSubfolder(std::wstring name, DWORD more = 0) {
    return {std::move(name), FILE_ATTRIBUTE_DIRECTORY | more, 0, 0};
}

class FakeFolders final : public FolderEnumerator {
public:
    // Folders by the pattern the walk opens them with, such as L"\\\\?\\C:\\t\\*".
    std::map<std::wstring, FakeFolder> folders;
    // Every pattern the walk asked for, each with the flags asked with.
    std::vector<std::pair<std::wstring, DWORD>> opened;
    // The clock, moved on by `msPerEntry` for every entry handed out.
    uint64_t now = 0;
    uint64_t msPerEntry = 0;
    size_t entriesRead = 0;

    std::unique_ptr<FolderListing> Open(const std::wstring& pattern, DWORD flags, WIN32_FIND_DATAW& first,
                                        uint32_t& error) override {
        opened.emplace_back(pattern, flags);
        const auto found = folders.find(pattern);
        if (found == folders.end()) {
            error = ERROR_PATH_NOT_FOUND;
            return nullptr;
        }
        const FakeFolder& folder = found->second;
        if (folder.openError) {
            error = *folder.openError;
            return nullptr;
        }
        if (folder.refusesLargeFetch && (flags & FIND_FIRST_EX_LARGE_FETCH) != 0) {
            error = ERROR_INVALID_PARAMETER;
            return nullptr;
        }
        if (folder.entries.empty()) {
            error = ERROR_FILE_NOT_FOUND;
            return nullptr;
        }
        auto listing = std::make_unique<Listing>(*this, folder);
        listing->Fill(first);
        return listing;
    }

    uint64_t TickCount() override { return now; }

private:
    class Listing final : public FolderListing {
    public:
        Listing(FakeFolders& owner, const FakeFolder& folder) : owner_(owner), folder_(folder) {}

        bool Next(WIN32_FIND_DATAW& data, uint32_t& error) override {
            if (next_ >= folder_.entries.size()) {
                error = folder_.endError;
                return false;
            }
            Fill(data);
            return true;
        }

        void Fill(WIN32_FIND_DATAW& data) {
            const FakeEntry& entry = folder_.entries[next_++];
            data = WIN32_FIND_DATAW{};
            data.dwFileAttributes = entry.attributes;
            data.nFileSizeHigh = static_cast<DWORD>(entry.size >> 32);
            data.nFileSizeLow = static_cast<DWORD>(entry.size);
            data.ftLastWriteTime.dwHighDateTime = static_cast<DWORD>(entry.modified >> 32);
            data.ftLastWriteTime.dwLowDateTime = static_cast<DWORD>(entry.modified);
            wcsncpy(data.cFileName, entry.name.c_str(), MAX_PATH - 1);
            ++owner_.entriesRead;
            owner_.now += owner_.msPerEntry;
        }

    private:
        FakeFolders& owner_;
        const FakeFolder& folder_;
        size_t next_ = 0;
    };
};

}  // namespace quorl::test
