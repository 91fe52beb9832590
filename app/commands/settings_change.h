#pragma once

// Which groups of settings a change touched, and how a main window takes a changed group again
// (AppState::ApplySettingsChange, defined with these). UI thread only.

#include <cstdint>
#include <functional>

namespace quorl {

class AppState;

namespace app {
struct AppSettings;
}

// The groups, as bits of one word.
inline constexpr uint32_t kSettingsAccent = 0x1;
inline constexpr uint32_t kSettingsBackdrop = 0x2;
inline constexpr uint32_t kSettingsRowHeight = 0x4;
inline constexpr uint32_t kSettingsTrayIconSize = 0x8;
inline constexpr uint32_t kSettingsNotificationIcon = 0x10;
inline constexpr uint32_t kSettingsLanguage = 0x20;
inline constexpr uint32_t kSettingsStatus = 0x40;
inline constexpr uint32_t kSettingsHiddenFiles = 0x80;
inline constexpr uint32_t kSettingsGlobalSearchKey = 0x200;
inline constexpr uint32_t kSettingsListDisplay = 0x400;
inline constexpr uint32_t kSettingsFolderSorting = 0x800;
inline constexpr uint32_t kSettingsTextBackend = 0x1000;
inline constexpr uint32_t kSettingsTextScale = 0x2000;
inline constexpr uint32_t kSettingsTranslucency = 0x4000;

// The groups whose settings differ between the two records.
uint32_t SettingsChangeGroups(const app::AppSettings& before, const app::AppSettings& after);

// Hands the groups to every main window of the process (the given one too, also when it is not
// registered).
void BroadcastSettingsChange(AppState& state, uint32_t groups);

// Recreates the font of the window's native edit boxes and hands it to those that exist.
void RefreshEditFonts(AppState& state);

// Copies the list display settings into the renderer: the smart dates, stripes, size bars, tag name
// colours, selection outline, thumbnail badges, the optional details columns and the row buttons.
void WriteListDisplaySettings(AppState& state);

// Called with each group as a window applies it, in the order applied; empty to stop. For tests.
void SetSettingsGroupObserverForTesting(std::function<void(uint32_t group)> observer);

}  // namespace quorl
