/*
 * Lists folders through the Win32 find functions. Opening a pattern already delivers the first
 * entry in the caller's data, and the returned listing then owns the find handle and yields the
 * entries that follow until a call fails.
 */
#include "index/query/folder_enumerator.h"

#include <utility>

#include "common/unique_handle.h"

namespace quorl {

namespace {

class SystemFolderListing final : public FolderListing {
public:
    explicit SystemFolderListing(common::UniqueFind find) : find_(std::move(find)) {}

    bool Next(WIN32_FIND_DATAW& data, uint32_t& error) override {
        // The end of the folder also comes back as false, with ERROR_NO_MORE_FILES in error, so a
        // caller tells it from a real failure by that code.
        if (FindNextFileW(find_.Get(), &data)) return true;
        error = GetLastError();
        return false;
    }

private:
    common::UniqueFind find_;
};

class SystemEnumerator final : public FolderEnumerator {
public:
    std::unique_ptr<FolderListing> Open(const std::wstring& pattern, DWORD flags, WIN32_FIND_DATAW& first,
                                        uint32_t& error) override {
        common::UniqueFind find(
            FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &first, FindExSearchNameMatch, nullptr, flags));
        if (!find) {
            error = GetLastError();
            return nullptr;
        }
        return std::make_unique<SystemFolderListing>(std::move(find));
    }

    uint64_t TickCount() override { return GetTickCount64(); }
};

}  // namespace

FolderEnumerator& SystemFolderEnumerator() {
    static SystemEnumerator enumerator;
    return enumerator;
}

}  // namespace quorl
