#pragma once

// The two theme inputs that every frame reads from the shared state: whether the theme is dark, and
// the accent colour.
//
// The dark flag follows the theme mode (0 the system, 1 light, 2 dark). The system's choice comes
// from uxtheme.dll's unnamed export 132 ("should apps use dark mode") on Windows 10 build 17763 and
// later, where that ordinal has this meaning, and otherwise from the "AppsUseLightTheme" value of
// the current user's Personalize key.
//
// The accent is the user's own colour when one is set; otherwise the system's colorization colour
// in dark mode or when the user chose to follow the system; otherwise the program's built-in
// green (#527D70).
//
// The rules are exposed apart from the system calls, so that they can be checked against answers a
// test chooses. Everything here runs on the UI thread.

#include <cstdint>
#include <functional>
#include <optional>

namespace quorl {

class AppState;
struct AccentColor;

namespace app {
struct AppSettings;
}

namespace ui {
struct MotionState;
}

// The dark flag of a theme mode: 2 dark, 1 light, and the system's app theme for 0 (and for any
// other value, which only a damaged setting could give).
bool IsDarkTheme(int theme_mode);

// Resolves the accent colour for the current settings and dark flag into `state.accentColor`,
// which every window shares, and hands it to the window's popup menu and operation window when they
// exist. `animate` asks the views that show the accent to move to the new colour rather than jump
// to it.
void ApplyAccentColor(AppState& state, bool animate);

// The accent chosen on the settings page's swatch `index`: 0 follows the Windows accent, 1 to 18
// take that swatch's colour. The choice is saved and shown at once; other indices do nothing.
void ChooseAccentSwatch(AppState& state, int32_t index);

// The title bar's theme button: dark becomes light and light becomes dark, chosen from now on
// instead of following the system; the choice is saved and shown at once (AppState::SetThemeMode).
void ToggleThemeFromButton(AppState& state);
// Applies the window effect and backdrop for the dark flag and records whether a backdrop is in
// effect for the window's frames. A background image takes the place of any system backdrop: the
// window then gets none, and the flag is set so that the frames leave room for the image. Nothing
// happens without a window handle.
void RefreshWindowBackdrop(AppState& state);

namespace app {

// The built-in accent colour, #527D70.
inline constexpr uint32_t kBuiltInAccentRgb = 0x527D70;
// The accent used when the system's colorization colour cannot be read, #0078D4.
inline constexpr uint32_t kFallbackSystemAccentRgb = 0x0078D4;

// A theme mode kept to 0..2: negative values become 0 (the system), values above 2 become 2 (dark).
int32_t ClampThemeMode(int32_t mode);

// The version of the running system as RtlGetVersion reports it, which unlike GetVersionEx is not
// shimmed down to the version the program's manifest names.
struct WindowsVersion {
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t build = 0;
};

// The version from ntdll.dll's RtlGetVersion, or no answer when ntdll lacks it or it fails.
std::optional<WindowsVersion> RunningWindowsVersion();

// True for Windows 10 build 17763 and later: before it uxtheme.dll's ordinal 132 is absent or means
// something else, and calling it could do harm.
bool VersionHasAppsDarkModeExport(const WindowsVersion& version);

// The answer of uxtheme.dll's export 132, or no answer when the system is older than the export or
// its uxtheme.dll lacks it.
std::optional<bool> ExportedAppsUseDarkMode();

// The same from chosen sources: `call_export` (the export's answer, no answer when it is missing)
// is asked only when `version` gives a version that has the export.
std::optional<bool> ExportedAppsUseDarkModeFrom(const std::function<std::optional<WindowsVersion>()>& version,
                                                const std::function<std::optional<bool>()>& call_export);

// True when HKCU "Software\Microsoft\Windows\CurrentVersion\Themes\Personalize" holds
// "AppsUseLightTheme" as the DWORD 0. A missing or unreadable value counts as light.
bool RegistryAppsUseDarkMode();

// The dark flag of a theme mode from two sources of the system's answer. The exported answer wins
// when there is one; the registry is asked only without it, and neither is asked for modes 1 and 2.
bool ResolveDarkModeFrom(int theme_mode, const std::function<std::optional<bool>()>& exported,
                         const std::function<bool()>& registry);

// DwmGetColorizationColor's colour as 0xAARRGGBB, or no answer when the call fails.
std::optional<uint32_t> DwmColorization();

// An 0xRRGGBB colour as an opaque accent.
AccentColor AccentFromRgb(uint32_t rgb);

// The accent for the settings and dark flag. `colorization` is asked only when the system's colour
// is wanted: without a valid "accent_rgb", in dark mode or with "accent_follow_system".
AccentColor ResolveAccentColour(const AppSettings& settings, bool dark,
                                const std::function<std::optional<uint32_t>()>& colorization);

// What the colour picker's palette shows for an accent: the rainbow while the accent is the
// system's (no valid "accent_rgb", and dark mode or "accent_follow_system"), else the one colour.
struct AccentPalette {
    bool rainbow = false;
    uint32_t rgb = 0;  // 0xRRGGBB; 0 with the rainbow
};

AccentPalette AccentPaletteFor(const AppSettings& settings, bool dark);

// Moves the picker's palette to the accent of the settings, with its transition when `animate` is
// set and at once otherwise.
void ApplyAccentToMotion(ui::MotionState& motion, const AppSettings& settings, bool dark, bool animate);

}  // namespace app
}  // namespace quorl
