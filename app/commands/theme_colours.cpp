#include "app/commands/theme_colours.h"

#include <windows.h>
#include <dwmapi.h>

#include <cwchar>

#include "app/settings/app_settings.h"
#include "app/window/app_state.h"
#include "app/input/inline_edits.h"
#include "app/settings/settings_store.h"
#include "common/unique_handle.h"
#include "ui/graphics/accent_motion.h"
#include "ui/graphics/window_material.h"

namespace quorl {

namespace {

constexpr int kThemeModeLight = 1;
constexpr int kThemeModeDark = 2;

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

bool ResolveDarkMode(int theme_mode) {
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
    ApplyAccentColour(state, true);
}

void ToggleTheme(AppState& state) {
    state.themeOverride = state.dark ? kThemeModeLight : kThemeModeDark;
    state.dark = !state.dark;
    state.settings.theme_mode = state.themeOverride;
    app::SaveAppSettings(state.settings);
    ApplyAccentColour(state, true);
    ApplyWindowMaterial(state);
    ApplyThemeMode(state);
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
}

void ApplyAccentColour(AppState& state, bool animate) {
    state.accentColor = app::ResolveAccentColour(state.settings, state.dark, app::DwmColorization);
    app::ApplyAccentToMotion(state.motion, state.settings, state.dark, animate);
    // Every window reads the shared accent when it builds its next frame, so the main windows need
    // nothing more. The views that keep a copy of the accent take the new one here once they
    // exist: the global search popup, open folder pickers and the operation windows.
}

void ApplyWindowMaterial(AppState& state) {
    // The frames paint their background translucently only while the system backdrop is really in
    // force; a refused backdrop, or one the system does not offer, leaves them opaque.
    state.materialApplied =
        ui::ApplyWindowBackdrop(state.hwnd, ui::ParseWindowEffect(state.settings.window_effect), state.dark);
}

namespace app {

std::optional<bool> ExportedAppsUseDarkMode() {
    const ShouldAppsUseDarkModeFunction function = UxTheme().Function();
    if (function == nullptr) return std::nullopt;
    return function() != 0;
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
