#include "app/places/window_ops/sidebar_refresh.h"

#include <windows.h>

#include <array>
#include <memory>
#include <utility>

#include "app/panes/window_ops/sidebar_model.h"
#include "app/window/app_state.h"
#include "core/ui_language.h"
#include "fs/path_forms.h"

namespace quorl {

namespace {

constexpr uint64_t kSidebarSpaceRefreshMs = 30000;
constexpr int32_t kTextLocalDisk = 1054;

// The glyph colours of the drive rows, by the row's place in the list.
constexpr std::array<uint32_t, 4> kDriveColours = {0x60A5FA, 0x34D399, 0xFBBF24, 0xC084FC};

std::array<float, 4> DriveGlyphColour(size_t position) {
    const uint32_t rgb = kDriveColours[position % kDriveColours.size()];
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(rgb & 0xFF) / 255.0f, 1.0f};
}

SidebarRefreshLoad& SidebarLoadOf(AppState& state) {
    if (!state.sidebarLoad) state.sidebarLoad = std::make_shared<SidebarRefreshLoad>();
    return *state.sidebarLoad;
}

void StartPendingSidebarLoad(AppState& state) {
    SidebarRefreshLoad& load = *state.sidebarLoad;
    if (load.running || !load.pending) return;
    const bool full = load.wantFull || !load.fullTaken;
    load.pending = false;
    load.wantFull = false;
    load.running = true;
    // A light load works on a copy of the rows shown; the texts are looked up here, on the UI thread.
    std::vector<app::SidebarRow> drives = full ? std::vector<app::SidebarRow>() : state.shared.sidebar.drives;
    std::wstring unlabelled = ui::LocalizedString(kTextLocalDisk);
    state.workerPool.Post([shared = state.sidebarLoad, full, drives = std::move(drives),
                           unlabelled = std::move(unlabelled)]() mutable {
        if (shared->closed.load()) return;
        if (full) {
            drives = ReadDriveEntries(unlabelled);
        } else {
            UpdateDriveSpaceTexts(drives);
        }
        if (shared->closed.load()) return;
        const std::lock_guard<std::mutex> lock(shared->mutex);
        shared->drives = std::move(drives);
        shared->resultFull = full;
        shared->ready = true;
    });
}

}  // namespace

void RequestSidebarRefresh(AppState& state, bool full) {
    if (full) {
        state.shared.sidebarStale = true;
    } else {
        state.shared.sidebarSpaceStale = true;
    }
}

bool ApplySidebarRefresh(AppState& state, uint64_t now) {
    SidebarRefreshLoad& load = SidebarLoadOf(state);
    if (load.closed.load()) return false;
    if (state.shared.sidebarStale) {
        state.shared.sidebarStale = false;
        load.pending = true;
        load.wantFull = true;
    }
    if (state.shared.sidebarSpaceStale) {
        state.shared.sidebarSpaceStale = false;
        load.pending = true;
    }

    bool changed = false;
    std::vector<app::SidebarRow> drives;
    bool taken = false;
    bool full = false;
    {
        const std::lock_guard<std::mutex> lock(load.mutex);
        if (load.ready) {
            load.ready = false;
            taken = true;
            full = load.resultFull;
            drives = std::move(load.drives);
        }
    }
    if (taken) {
        load.running = false;
        load.nextDue = now + kSidebarSpaceRefreshMs;
        if (full) load.fullTaken = true;
        // Free space read for the old rows says nothing about the drives a full load will find.
        if (full || !load.wantFull) {
            state.shared.sidebar.drives = std::move(drives);
            changed = true;
        }
    }
    if (!load.running && now >= load.nextDue) load.pending = true;
    StartPendingSidebarLoad(state);
    return changed;
}

void StopSidebarLoads(AppState& state) {
    if (state.sidebarLoad) state.sidebarLoad->closed.exchange(true);
}

std::vector<app::SidebarRow> ReadDriveEntries(const std::wstring& unlabelled) {
    // Empty card readers and disc drives answer without a system dialog.
    DWORD previous_mode = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previous_mode);
    std::vector<app::SidebarRow> drives;
    const DWORD letters = GetLogicalDrives();
    for (int index = 0; index < 26; ++index) {
        if ((letters >> index & 1u) == 0) continue;
        const wchar_t letter = static_cast<wchar_t>(L'A' + index);
        const std::wstring root{letter, L':', L'\\'};
        wchar_t label[MAX_PATH + 1] = {};
        if (!GetVolumeInformationW(root.c_str(), label, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0)) {
            label[0] = L'\0';
        }
        app::SidebarRow entry;
        entry.title = (label[0] != L'\0' ? std::wstring(label) : unlabelled) + L" (" + letter + L":)";
        entry.glyph = L"\uE7F1";
        entry.key = L"Drive";
        entry.is_drive = true;
        entry.icon_colour = DriveGlyphColour(drives.size());
        entry.location = fs::ToExtendedPath(root);
        drives.push_back(std::move(entry));
    }
    UpdateDriveSpaceTexts(drives);
    SetThreadErrorMode(previous_mode, nullptr);
    return drives;
}

}  // namespace quorl
