/*
 * Keeps the tray's destination folders as one '|'-separated setting and tells whether a local
 * destination is missing without running that check on the caller's thread. Remembering a folder
 * splits the stored text, rebuilds it with the new folder in front and saves it if it differs. The
 * probe works apart from that list: IsMissing answers from a cache under one mutex and hands a
 * stale path to a detached thread. That thread stores its answer, lowers the running count and
 * wakes WaitIdle.
 */
#include "app/commands/tray_destinations.h"

#include <chrono>

#include "app/window/app_state.h"
#include "app/settings/settings_store.h"
#include "common/path_text.h"
#include "common/critical_errors.h"
#include "common/worker_thread.h"
#include "fs/path_forms.h"
#include "fs/drive_type.h"

namespace quorl {

std::vector<std::wstring> SplitTrayDestinations(const std::wstring& setting) {
    std::vector<std::wstring> paths;
    size_t start = 0;
    // For "a||b" the parts start at 0, 2 and 3: the middle one has end equal to start and is
    // dropped. After the last part start becomes size + 1, which ends the loop.
    while (start <= setting.size()) {
        size_t end = setting.find(L'|', start);
        if (end == std::wstring::npos) end = setting.size();
        if (end > start) paths.push_back(setting.substr(start, end - start));
        start = end + 1;
    }
    return paths;
}

std::vector<std::wstring> TrayDestinations(const AppState& state) { return SplitTrayDestinations(state.settings.tray_dests); }

void RememberTrayDestination(AppState& state, const std::wstring& folder) {
    if (folder.empty() || folder.starts_with(L"quorl:")) return;
    const std::wstring display = StripLongPathPrefix(fs::ToExtendedPath(folder));
    if (display.empty()) return;
    // The new folder takes the first of the three places before older entries are looked at. With
    // "A|B|C" stored, a display form of "b" gives "b|A|C", and "D" gives "D|A|B".
    std::vector<std::wstring> list{display};
    for (std::wstring& entry : TrayDestinations(state)) {
        if (list.size() >= kRememberedTrayDestinations) break;
        const bool same = CompareStringOrdinal(entry.c_str(), static_cast<int>(entry.size()), display.c_str(),
                                               static_cast<int>(display.size()), TRUE) == CSTR_EQUAL;
        if (!same) list.push_back(std::move(entry));
    }
    std::wstring text;
    for (const std::wstring& entry : list) {
        if (!text.empty()) text += L'|';
        text += entry;
    }
    if (text == state.settings.tray_dests) return;
    state.settings.tray_dests = std::move(text);
    app::SaveAppSettings(state.settings);
}

TrayDestinationProbe::TrayDestinationProbe() : core_(std::make_shared<Core>()) {
    core_->exists = [](const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; };
}

void TrayDestinationProbe::SetExistsFunction(ExistsFunction exists) {
    std::lock_guard lock(core_->mutex);
    core_->exists = std::move(exists);
    core_->answers.clear();
}

bool TrayDestinationProbe::IsMissing(const std::wstring& path, HWND window, uint64_t now) const {
    if (path.empty() || fs::IsRemotePath(path)) return false;
    // The thread holds its own reference to the core, so the mutex and the cache outlive this
    // object if it is destroyed while a check still runs.
    std::shared_ptr<Core> core = core_;
    ExistsFunction exists;
    {
        std::lock_guard lock(core->mutex);
        Answer& answer = core->answers[path];
        // The tick is the time the check was asked for, not when it ended. An answer stamped 5000
        // is fresh up to 6999 and asked for again from 7000.
        const bool fresh = answer.known && now - answer.tick < kTrayDestinationProbeMs;
        if (fresh || answer.probing || !core->exists) return answer.missing;
        // Both marks are set before the lock is released, so another call for this path starts no
        // second thread and WaitIdle already counts this one.
        answer.probing = true;
        ++core->running;
        exists = core->exists;
    }
    const bool started = common::StartDetachedThread([core, exists, path, window, now] {
        // A destination on an empty card reader is then missing at once, with no box asking for a
        // disk.
        common::SilenceCriticalErrorsForThread();
        const bool missing = !exists(path);
        {
            std::lock_guard lock(core->mutex);
            Answer& answer = core->answers[path];
            // A first answer counts as a change even when the folder is there; later equal answers
            // cause no repaint.
            const bool changed = !answer.known || answer.missing != missing;
            answer.known = true;
            answer.missing = missing;
            answer.probing = false;
            answer.tick = now;
            --core->running;
            if (changed && window != nullptr) InvalidateRect(window, nullptr, FALSE);
        }
        core->changed.notify_all();
    });
    if (!started) {
        // No thread: the destination keeps its last answer and the next build tries again.
        std::lock_guard lock(core->mutex);
        // Looked up anew because the lock was released in between and SetExistsFunction may have
        // emptied the map.
        Answer& answer = core->answers[path];
        answer.probing = false;
        --core->running;
    }
    std::lock_guard lock(core->mutex);
    return core->answers[path].missing;
}

bool TrayDestinationProbe::WaitIdle(DWORD timeout_ms) {
    std::unique_lock lock(core_->mutex);
    return core_->changed.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] { return core_->running == 0; });
}

}  // namespace quorl
