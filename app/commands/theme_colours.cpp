#include "app/commands/theme_colours.h"

#include <windows.h>
#include <dwmapi.h>

#include <cwchar>

#include "app/commands/settings_change.h"
#include "app/settings/app_settings.h"
#include "app/window/app_state.h"
#include "app/input/inline_edits.h"
#include "app/settings/settings_store.h"
#include "common/unique_handle.h"
#include "ui/graphics/accent_motion.h"
#include "ui/graphics/window_material.h"
#include "ui/popups/fluent_menu.h"
#include "ui/popups/operation_window.h"

namespace quorl {

namespace {

constexpr int kThemeModeSystem = 0;
constexpr int kThemeModeLight = 1;
constexpr int kThemeModeDark = 2;

// The first build of Windows 10 (version 1809) whose uxtheme.dll exports ordinal 132 as the apps'
// dark-mode query.
constexpr uint32_t kAppsDarkModeExportMajor = 10;
constexpr uint32_t kAppsDarkModeExportBuild = 17763;

// RtlGetVersion fills an RTL_OSVERSIONINFOW (the same layout as OSVERSIONINFOW) and returns an
// NTSTATUS, 0 on success.
using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);

// uxtheme.dll's export 132 returns a one-byte bool; only the low byte of the result register is
// defined, so it is declared as BOOLEAN rather than as a four-byte BOOL.
using ShouldAppsUseDarkModeFunction = BOOLEAN(WINAPI*)();
constexpr WORD kShouldAppsUseDarkModeOrdinal = 132;

// The export is looked up once per process; the library stays loaded for the process's lifetime
// so that the pointer stays valid.
class UxThemeExport {
public:
    UxThemeExport() : module_(LoadLibraryExW(L"uxtheme.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        if (!module_) return;
        function_ = reinterpret_cast<ShouldAppsUseDarkModeFunction>(reinterpret_cast<void*>(
            GetProcAddress(module_.Get(), MAKEINTRESOURCEA(kShouldAppsUseDarkModeOrdinal))));
    }

    ShouldAppsUseDarkModeFunction Function() const { return function_; }

private:
    common::UniqueModule module_;
    ShouldAppsUseDarkModeFunction function_ = nullptr;
};

const UxThemeExport& UxTheme() {
    static const UxThemeExport instance;
    return instance;
}

std::optional<bool> CallUxThemeExport() {
    const ShouldAppsUseDarkModeFunction function = UxTheme().Function();
    if (function == nullptr) return std::nullopt;
    return function() != 0;
}

D2D1_COLOR_F ToD2DColour(const AccentColor& colour) { return {colour.r, colour.g, colour.b, colour.a}; }

std::optional<uint32_t> CustomAccentRgb(const app::AppSettings& settings) {
    uint32_t rgb = 0;
    if (!app::ParseAccentColor(settings.accent_rgb, rgb)) return std::nullopt;
    return rgb;
}

// Without a colour of the user's own, the system's colour stands in for the built-in one in dark
// mode and whenever the user asked to follow the system.
bool WantsSystemAccent(const app::AppSettings& settings, bool dark) {
    return dark || settings.accent_follow_system;
}

}  // namespace

void AppState::SetThemeMode(int32_t mode) {
    const int32_t clamped = app::ClampThemeMode(mode);
    settings.theme_mode = clamped;
    app::SaveAppSettings(settings);
    themeOverride = clamped == kThemeModeLight || clamped == kThemeModeDark ? clamped : kThemeModeSystem;
    dark = IsDarkTheme(themeOverride);
    ApplyAccentColor(*this, true);
    RefreshWindowBackdrop(*this);
    // The edit boxes drop their cached brush, take the new theme's and are redrawn with erase.
    // The operation window took the new dark flag and accent with the colours above.
    ApplyThemeMode(*this);
    if (hwnd != nullptr) InvalidateRect(hwnd, nullptr, FALSE);
}

bool IsDarkTheme(int theme_mode) {
    return app::ResolveDarkModeFrom(theme_mode, app::ExportedAppsUseDarkMode, app::RegistryAppsUseDarkMode);
}

void ChooseAccentSwatch(AppState& state, int32_t index) {
    if (index < 0 || index >= ui::kAccentSwatchCount) return;
    if (index == 0) {
        state.settings.accent_follow_system = true;
        state.settings.accent_rgb.clear();
    } else {
        wchar_t text[8]{};
        swprintf(text, 8, L"%06X", static_cast<unsigned>(ui::AccentSwatchColor(index) & 0xFFFFFF));
        state.settings.accent_follow_system = false;
        state.settings.accent_rgb = text;
    }
    app::SaveAppSettings(state.settings);
    // Every open window takes the new accent, not only the one whose settings page was clicked.
    BroadcastSettingsChange(state, kSettingsAccent);
}

void ToggleThemeFromButton(AppState& state) { state.SetThemeMode(state.dark ? kThemeModeLight : kThemeModeDark); }

void ApplyAccentColor(AppState& state, bool animate) {
    state.accentColor = app::ResolveAccentColour(state.settings, state.dark, app::DwmColorization);
    app::ApplyAccentToMotion(state.motion, state.settings, state.dark, animate);
    // Every window reads the shared accent when it builds its next frame; the views that keep a
    // copy of it take the new one here. The global search popup and open folder pickers will take
    // theirs here too once they exist.
    const D2D1_COLOR_F accent = ToD2DColour(state.accentColor);
    if (state.popupMenu) state.popupMenu->SetAccent(state.dark, accent);
    if (state.operationWindow) state.operationWindow->SetTheme(state.dark, accent);
}

void RefreshWindowBackdrop(AppState& state) {
    // The frames paint their background translucently only while the system backdrop is really in
    // force; a refused backdrop, or one the system does not offer, leaves them opaque.
    if (state.hwnd == nullptr) return;
    if (!state.settings.background_image.empty()) {
        // The image is the window's background; a system backdrop under it would only show at its
        // translucent edges, so none is asked for and the frames still leave room for the image.
        ui::ApplyWindowBackdrop(state.hwnd, ui::WindowEffect::None, state.dark);
        state.materialApplied = true;
        return;
    }
    state.materialApplied =
        ui::ApplyWindowBackdrop(state.hwnd, ui::ParseWindowEffect(state.settings.window_effect), state.dark);
}

namespace app {

int32_t ClampThemeMode(int32_t mode) {
    if (mode < kThemeModeSystem) return kThemeModeSystem;
    if (mode > kThemeModeDark) return kThemeModeDark;
    return mode;
}

std::optional<WindowsVersion> RunningWindowsVersion() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) return std::nullopt;
    const auto get_version = reinterpret_cast<RtlGetVersionFunction>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
    if (get_version == nullptr) return std::nullopt;
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    if (get_version(&info) != 0) return std::nullopt;
    return WindowsVersion{info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber};
}

bool VersionHasAppsDarkModeExport(const WindowsVersion& version) {
    if (version.major != kAppsDarkModeExportMajor) return version.major > kAppsDarkModeExportMajor;
    return version.build >= kAppsDarkModeExportBuild;
}

std::optional<bool> ExportedAppsUseDarkMode() {
    // The version is read once per process; it cannot change while the program runs.
    static const std::optional<WindowsVersion> version = RunningWindowsVersion();
    return ExportedAppsUseDarkModeFrom([] { return version; }, CallUxThemeExport);
}

std::optional<bool> ExportedAppsUseDarkModeFrom(const std::function<std::optional<WindowsVersion>()>& version,
                                                const std::function<std::optional<bool>()>& call_export) {
    const std::optional<WindowsVersion> running = version();
    if (!running || !VersionHasAppsDarkModeExport(*running)) return std::nullopt;
    return call_export();
}

bool RegistryAppsUseDarkMode() {
    DWORD value = 1;
    DWORD size = sizeof(value);
    const LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    return status == ERROR_SUCCESS && value == 0;
}

bool ResolveDarkModeFrom(int theme_mode, const std::function<std::optional<bool>()>& exported,
                         const std::function<bool()>& registry) {
    if (theme_mode == kThemeModeDark) return true;
    if (theme_mode == kThemeModeLight) return false;
    if (const std::optional<bool> answer = exported()) return *answer;
    return registry();
}

std::optional<uint32_t> DwmColorization() {
    DWORD colorization = 0;
    BOOL opaque = FALSE;
    if (FAILED(DwmGetColorizationColor(&colorization, &opaque))) return std::nullopt;
    return static_cast<uint32_t>(colorization);
}

AccentColor AccentFromRgb(uint32_t rgb) {
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(rgb & 0xFF) / 255.0f, 1.0f};
}

AccentColor ResolveAccentColour(const AppSettings& settings, bool dark,
                                const std::function<std::optional<uint32_t>()>& colorization) {
    if (const std::optional<uint32_t> custom = CustomAccentRgb(settings)) return AccentFromRgb(*custom);
    if (!WantsSystemAccent(settings, dark)) return AccentFromRgb(kBuiltInAccentRgb);
    // The colorization colour's alpha byte describes the glass blend, not the accent; AccentFromRgb
    // drops it, so the accent is always opaque.
    const std::optional<uint32_t> system = colorization();
    return AccentFromRgb(system ? *system : kFallbackSystemAccentRgb);
}

AccentPalette AccentPaletteFor(const AppSettings& settings, bool dark) {
    if (const std::optional<uint32_t> custom = CustomAccentRgb(settings)) return {false, *custom};
    if (WantsSystemAccent(settings, dark)) return {true, 0};
    return {false, kBuiltInAccentRgb};
}

void ApplyAccentToMotion(ui::MotionState& motion, const AppSettings& settings, bool dark, bool animate) {
    const AccentPalette palette = AccentPaletteFor(settings, dark);
    motion.SetAccent(palette.rainbow, palette.rgb, !animate);
}

}  // namespace app
}  // namespace quorl
