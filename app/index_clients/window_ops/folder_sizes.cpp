/*
 * Keeps the table of known folder sizes, shuts down the threads that work on it, and words the
 * tooltip of a size cell. The table is shared between threads, so each lookup, copy and removal
 * here holds the mutex. Paths are compared with letter case ignored, while the table's own hashing
 * is case-sensitive, which is why most of the work walks the whole table.
 */
#include "app/index_clients/window_ops/folder_sizes.h"

#include "app/window/app_state.h"
#include "common/size_and_date_text.h"
#include "core/ui_language.h"

#include <pthread.h>

#include <cwctype>
#include <optional>

namespace quorl::app {

void FolderSizes::Stop() {
    stop.store(true);
    if (wakeEvent) SetEvent(wakeEvent.Get());
    {
        // Taking the mutex after raising the flag closes a gap: a thread that tested the flag
        // under this lock is waiting on the condition by now, so the notification cannot slip past
        // it.
        std::lock_guard lock(mutex);
    }
    wake.notify_all();
    for (std::thread& thread : threads) {
        if (!thread.joinable()) continue;
        // A scan can sit in a slow directory read on a network share for a long time.
        CancelSynchronousIo(pthread_gethandle(thread.native_handle()));
        thread.join();
    }
    threads.clear();
    // Closed only after the joins, as a running thread may still wait on the event.
    wakeEvent.Reset();
}

std::shared_ptr<const std::unordered_map<std::wstring, uint64_t>> FolderSizes::CopySizesBelow(const std::wstring& folder) {
    auto below = std::make_shared<std::unordered_map<std::wstring, uint64_t>>();
    std::wstring prefix = folder;
    // The closing separator keeps neighbours out: "C:\Data" becomes "C:\Data\", which
    // "C:\Database" does not start with. An empty folder leaves an empty prefix, and then every
    // non-empty path matches.
    if (!prefix.empty() && prefix.back() != L'\\') prefix.push_back(L'\\');
    const auto starts_with_prefix = [&prefix](const std::wstring& path) {
        if (path.size() <= prefix.size()) return false;
        for (size_t i = 0; i < prefix.size(); ++i) {
            if (std::towlower(path[i]) != std::towlower(prefix[i])) return false;
        }
        return true;
    };
    std::lock_guard lock(mutex);
    for (const auto& [path, size] : known_sizes) {
        if (starts_with_prefix(path)) below->emplace(path, size);
    }
    return below;
}

int32_t FolderSizes::JobState(const std::wstring&, std::wstring* detail) const {
    if (detail != nullptr) detail->clear();
    return 0;
}

void FolderSizes::InvalidateSubtree(const std::wstring& path) {
    std::wstring root = path;
    while (root.size() > 1 && root.back() == L'\\') root.pop_back();
    if (root.empty()) return;
    // The folder itself, or a path that continues it after a separator.
    const auto inside = [&root](const std::wstring& known) {
        if (known.size() < root.size()) return false;
        for (size_t i = 0; i < root.size(); ++i) {
            if (std::towlower(known[i]) != std::towlower(root[i])) return false;
        }
        // For "C:\Data" this takes "C:\data" and "C:\Data\x" but not "C:\Database". The index is
        // in range because the known path is longer once the sizes differ.
        return known.size() == root.size() || known[root.size()] == L'\\';
    };
    std::lock_guard lock(mutex);
    for (auto it = known_sizes.begin(); it != known_sizes.end();) {
        it = inside(it->first) ? known_sizes.erase(it) : std::next(it);
    }
}

void FolderSizes::RequestNow(const std::wstring&) {}

}  // namespace quorl::app

namespace quorl {

namespace {

// The known size of the folder, matched by path ignoring letter case.
std::optional<uint64_t> KnownFolderSize(app::FolderSizes& sizes, const std::wstring& path) {
    std::lock_guard lock(sizes.mutex);
    // The hash lookup settles the usual case of equal spelling; only a miss pays for the walk that
    // ignores letter case.
    const auto exact = sizes.known_sizes.find(path);
    if (exact != sizes.known_sizes.end()) return exact->second;
    for (const auto& [known, size] : sizes.known_sizes) {
        if (CompareStringOrdinal(known.c_str(), static_cast<int>(known.size()), path.c_str(), static_cast<int>(path.size()),
                                 TRUE) == CSTR_EQUAL) {
            return size;
        }
    }
    return std::nullopt;
}

}  // namespace

std::wstring FolderSizeStatusText(const AppState& state, const std::wstring& path) {
    const std::optional<uint64_t> size =
        state.folderSizes && !path.empty() ? KnownFolderSize(*state.folderSizes, path) : std::nullopt;
    std::wstring text;
    if (!size) {
        text = ui::PickLocalized(L"尚未统计文件夹大小", L"Folder size not calculated");
    } else {
        // Nothing records yet how a known size was found, so it counts as an earlier result.
        text = ui::PickLocalized(L"上次统计 · 待核验", L"Previous calculation · awaiting verification");
        text += L"\n";
        text += FormatByteSize(*size, false, kByteSizeSpaced);
        text += ui::PickLocalized(L" · 不跟随目录链接", L" · directory links excluded");
    }
    text += L"\n";
    text += ui::PickLocalized(L"点击重新统计", L"Click to recalculate");
    return text;
}

}  // namespace quorl
