#include "app/commands/theme_colours.h"

#include <windows.h>
#include <dwmapi.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/settings/app_settings.h"
#include "app/window/app_state.h"
#include "common/unique_handle.h"
#include "ui/graphics/accent_motion.h"

namespace quorl {
namespace {

using app::AccentFromRgb;
using app::kBuiltInAccentRgb;
using app::kFallbackSystemAccentRgb;

std::string Describe(const AccentColor& c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
           std::to_string(c.a) + ")";
}

void ExpectSameColour(const AccentColor& actual, const AccentColor& expected, const char* name) {
    EXPECT_FLOAT_EQ(actual.r, expected.r) << name << ": " << Describe(actual) << " vs " << Describe(expected);
    EXPECT_FLOAT_EQ(actual.g, expected.g) << name << ": " << Describe(actual) << " vs " << Describe(expected);
    EXPECT_FLOAT_EQ(actual.b, expected.b) << name << ": " << Describe(actual) << " vs " << Describe(expected);
    EXPECT_FLOAT_EQ(actual.a, expected.a) << name << ": " << Describe(actual) << " vs " << Describe(expected);
}

// ---------------------------------------------------------------------------------------------
// The dark-mode rule over chosen system answers.

TEST(ResolveDarkModeFrom, ModeDecidesAndTheExportWinsOverTheRegistry) {
    const struct {
        const char* name;
        int mode;
        std::optional<bool> exported;
        bool registry;
        bool dark;
        bool asksExport;
        bool asksRegistry;
    } cases[] = {
        {"dark mode ignores a light system", 2, false, false, true, false, false},
        {"light mode ignores a dark system", 1, true, true, false, false, false},
        {"system: the export says dark", 0, true, false, true, true, false},
        {"system: the export says light", 0, false, true, false, true, false},
        {"system without the export: registry dark", 0, std::nullopt, true, true, true, true},
        {"system without the export: registry light", 0, std::nullopt, false, false, true, true},
        {"an unchosen mode follows the system", -1, std::nullopt, true, true, true, true},
        {"an out-of-range mode follows the system", 7, false, true, false, true, false},
    };
    for (const auto& c : cases) {
        int exportCalls = 0;
        int registryCalls = 0;
        const bool dark = app::ResolveDarkModeFrom(
            c.mode,
            [&] {
                ++exportCalls;
                return c.exported;
            },
            [&] {
                ++registryCalls;
                return c.registry;
            });
        EXPECT_EQ(dark, c.dark) << c.name;
        EXPECT_EQ(exportCalls > 0, c.asksExport) << c.name;
        EXPECT_EQ(registryCalls > 0, c.asksRegistry) << c.name;
    }
}

// ---------------------------------------------------------------------------------------------
// The real registry value, set in the test's own prefix (or user profile) and restored afterwards.

constexpr wchar_t kPersonalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kLightThemeValue[] = L"AppsUseLightTheme";

enum class ValueKind { Missing, Dword, Text };

struct RegistryCase {
    const char* name;
    ValueKind kind;
    DWORD number;
    const wchar_t* text;
    bool dark;
};

const RegistryCase kRegistryCases[] = {
    {"missing value is light", ValueKind::Missing, 0, nullptr, false},
    {"0 is dark", ValueKind::Dword, 0, nullptr, true},
    {"1 is light", ValueKind::Dword, 1, nullptr, false},
    {"any other number is light", ValueKind::Dword, 2, nullptr, false},
    {"a text value is unreadable and so light", ValueKind::Text, 0, L"0", false},
};

class PersonalizeValue : public ::testing::Test {
protected:
    void SetUp() override {
        common::UniqueRegKey probe;
        keyExisted_ = RegOpenKeyExW(HKEY_CURRENT_USER, kPersonalizeKey, 0, KEY_READ, probe.Put()) == ERROR_SUCCESS;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kPersonalizeKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                                  nullptr, key_.Put(), nullptr),
                  ERROR_SUCCESS);
        DWORD size = 0;
        if (RegQueryValueExW(key_.Get(), kLightThemeValue, nullptr, &savedType_, nullptr, &size) == ERROR_SUCCESS) {
            saved_.resize(size);
            ASSERT_EQ(RegQueryValueExW(key_.Get(), kLightThemeValue, nullptr, &savedType_, saved_.data(), &size),
                      ERROR_SUCCESS);
            saved_.resize(size);
            hadValue_ = true;
        }
    }

    void TearDown() override {
        if (!key_) return;
        if (hadValue_) {
            RegSetValueExW(key_.Get(), kLightThemeValue, 0, savedType_, saved_.data(),
                           static_cast<DWORD>(saved_.size()));
        } else {
            RegDeleteValueW(key_.Get(), kLightThemeValue);
        }
        key_.Reset();
        // A key that this test created is removed again; RegDeleteKeyW leaves a key with subkeys.
        if (!keyExisted_) RegDeleteKeyW(HKEY_CURRENT_USER, kPersonalizeKey);
    }

    ::testing::AssertionResult Apply(const RegistryCase& c) {
        LSTATUS status = ERROR_SUCCESS;
        switch (c.kind) {
            case ValueKind::Missing:
                status = RegDeleteValueW(key_.Get(), kLightThemeValue);
                if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;
                break;
            case ValueKind::Dword:
                status = RegSetValueExW(key_.Get(), kLightThemeValue, 0, REG_DWORD,
                                        reinterpret_cast<const BYTE*>(&c.number), sizeof(c.number));
                break;
            case ValueKind::Text: {
                const std::wstring text(c.text);
                status = RegSetValueExW(key_.Get(), kLightThemeValue, 0, REG_SZ,
                                        reinterpret_cast<const BYTE*>(text.c_str()),
                                        static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
                break;
            }
        }
        if (status != ERROR_SUCCESS) return ::testing::AssertionFailure() << c.name << ": registry error " << status;
        return ::testing::AssertionSuccess();
    }

private:
    common::UniqueRegKey key_;
    bool keyExisted_ = false;
    bool hadValue_ = false;
    DWORD savedType_ = REG_NONE;
    std::vector<BYTE> saved_;
};

TEST_F(PersonalizeValue, RegistryAnswerFollowsAppsUseLightTheme) {
    for (const RegistryCase& c : kRegistryCases) {
        ASSERT_TRUE(Apply(c));
        EXPECT_EQ(app::RegistryAppsUseDarkMode(), c.dark) << c.name;
    }
}

TEST_F(PersonalizeValue, ThemeModesAgainstTheSystemTheme) {
    // Where uxtheme.dll has export 132 (Windows 10 1809 and later) its answer decides mode 0; without
    // it (Wine 8 has none) the registry value does, which is what the rows below then check.
    const std::optional<bool> exported = app::ExportedAppsUseDarkMode();
    for (const RegistryCase& c : kRegistryCases) {
        ASSERT_TRUE(Apply(c));
        EXPECT_TRUE(ResolveDarkMode(2)) << c.name;
        EXPECT_FALSE(ResolveDarkMode(1)) << c.name;
        const bool expected = exported.has_value() ? *app::ExportedAppsUseDarkMode() : c.dark;
        EXPECT_EQ(ResolveDarkMode(0), expected) << c.name << (exported ? " (uxtheme answers)" : " (registry answers)");
    }
}

// ---------------------------------------------------------------------------------------------
// The accent rule over chosen colorization answers.

constexpr uint32_t kSystemColorization = 0xC4102030;  // alpha 0xC4 must not reach the accent

TEST(ResolveAccentColour, CustomColourThenSystemThenBuiltIn) {
    const struct {
        const char* name;
        const wchar_t* accentRgb;
        bool followSystem;
        bool dark;
        std::optional<uint32_t> colorization;
        uint32_t expected;
        bool asksSystem;
    } cases[] = {
        {"custom colour in light mode", L"3366CC", false, false, kSystemColorization, 0x3366CC, false},
        {"custom colour with a hash beats dark and follow", L"#a0b1c2", true, true, kSystemColorization, 0xA0B1C2,
         false},
        {"too short a colour falls to the built-in one", L"12345", false, false, kSystemColorization,
         kBuiltInAccentRgb, false},
        {"non-hex colour in dark mode takes the system's", L"GGHHII", false, true, kSystemColorization, 0x102030,
         true},
        {"dark mode takes the system colour", L"", false, true, kSystemColorization, 0x102030, true},
        {"dark mode without a system colour", L"", false, true, std::nullopt, kFallbackSystemAccentRgb, true},
        {"following the system in light mode", L"", true, false, kSystemColorization, 0x102030, true},
        {"following without a system colour", L"", true, false, std::nullopt, kFallbackSystemAccentRgb, true},
        {"light mode without a choice is the built-in green", L"", false, false, kSystemColorization,
         kBuiltInAccentRgb, false},
    };
    for (const auto& c : cases) {
        app::AppSettings settings;
        settings.accent_rgb = c.accentRgb;
        settings.accent_follow_system = c.followSystem;
        int systemCalls = 0;
        const AccentColor accent = app::ResolveAccentColour(settings, c.dark, [&] {
            ++systemCalls;
            return c.colorization;
        });
        ExpectSameColour(accent, AccentFromRgb(c.expected), c.name);
        EXPECT_EQ(systemCalls > 0, c.asksSystem) << c.name;
    }
}

TEST(AccentFromRgb, SplitsTheChannelsIntoOpaqueFractions) {
    const struct {
        const char* name;
        uint32_t rgb;
        AccentColor expected;
    } cases[] = {
        {"built-in green", kBuiltInAccentRgb, {82.0f / 255.0f, 125.0f / 255.0f, 112.0f / 255.0f, 1.0f}},
        {"fallback blue", kFallbackSystemAccentRgb, {0.0f, 120.0f / 255.0f, 212.0f / 255.0f, 1.0f}},
        {"white", 0xFFFFFF, {1.0f, 1.0f, 1.0f, 1.0f}},
        {"bits above the colour are ignored", 0xFF000001, {0.0f, 0.0f, 1.0f / 255.0f, 1.0f}},
    };
    for (const auto& c : cases) ExpectSameColour(AccentFromRgb(c.rgb), c.expected, c.name);
}

// ---------------------------------------------------------------------------------------------
// The colour picker's palette.

TEST(ApplyAccentToMotion, PaletteShowsTheAccentOrTheRainbow) {
    constexpr uint32_t kEarlier = 0x123456;
    const struct {
        const char* name;
        const wchar_t* accentRgb;
        bool followSystem;
        bool dark;
        bool animate;
        bool rainbow;
        uint32_t rgb;
    } cases[] = {
        {"custom colour, animated", L"3366CC", true, true, true, false, 0x3366CC},
        {"custom colour, at once", L"#3366cc", false, false, false, false, 0x3366CC},
        {"built-in green in light mode", L"", false, false, false, false, kBuiltInAccentRgb},
        {"an unreadable colour counts as none", L"zz", false, false, true, false, kBuiltInAccentRgb},
        {"system accent in dark mode, at once", L"", false, true, false, true, 0},
        {"system accent when following, animated", L"", true, false, true, true, 0},
    };
    for (const auto& c : cases) {
        ui::MotionState motion;
        // Every row starts from another single colour, so each row is a change of palette.
        motion.SetAccent(false, kEarlier, true);
        app::AppSettings settings;
        settings.accent_rgb = c.accentRgb;
        settings.accent_follow_system = c.followSystem;

        const app::AccentPalette palette = app::AccentPaletteFor(settings, c.dark);
        EXPECT_EQ(palette.rainbow, c.rainbow) << c.name;
        EXPECT_EQ(palette.rgb, c.rgb) << c.name;

        app::ApplyAccentToMotion(motion, settings, c.dark, c.animate);
        EXPECT_EQ(motion.rainbow, c.rainbow) << c.name;
        if (!c.rainbow) {
            EXPECT_EQ(motion.accentRgb, c.rgb) << c.name;
        }
        // An animated change starts a transition from the earlier colour; an immediate one is done.
        EXPECT_FLOAT_EQ(motion.paletteProgress, c.animate ? 0.0f : 1.0f) << c.name;
        const D2D1_COLOR_F target =
            c.rainbow ? ui::AccentPaletteColor(4)
                      : D2D1_COLOR_F{static_cast<float>((c.rgb >> 16) & 0xFF) / 255.0f,
                                     static_cast<float>((c.rgb >> 8) & 0xFF) / 255.0f,
                                     static_cast<float>(c.rgb & 0xFF) / 255.0f, 1.0f};
        EXPECT_FLOAT_EQ(motion.paletteTo[4].r, target.r) << c.name;
        EXPECT_FLOAT_EQ(motion.paletteTo[4].g, target.g) << c.name;
        EXPECT_FLOAT_EQ(motion.paletteTo[4].b, target.b) << c.name;
        const float shownRed = c.animate ? static_cast<float>((kEarlier >> 16) & 0xFF) / 255.0f : target.r;
        EXPECT_FLOAT_EQ(motion.paletteCurrent[4].r, shownRed) << c.name;
    }
}

// ---------------------------------------------------------------------------------------------
// The whole resolution on a window state, with the system's real colorization answer.

// What DWM gives this machine, or the fallback where it gives nothing (Wine's DwmGetColorizationColor
// returns E_NOTIMPL).
AccentColor SystemAccentOfThisMachine() {
    DWORD colorization = 0;
    BOOL opaque = FALSE;
    if (FAILED(DwmGetColorizationColor(&colorization, &opaque))) return AccentFromRgb(kFallbackSystemAccentRgb);
    return AccentFromRgb(colorization & 0xFFFFFF);
}

TEST(ApplyAccentColour, StoresTheResolvedAccentInTheSharedState) {
    const AccentColor system = SystemAccentOfThisMachine();
    const struct {
        const char* name;
        const wchar_t* accentRgb;
        bool followSystem;
        bool dark;
        AccentColor expected;
    } cases[] = {
        {"custom colour", L"1A2B3C", false, true, AccentFromRgb(0x1A2B3C)},
        {"invalid colour in light mode", L"#12", false, false, AccentFromRgb(kBuiltInAccentRgb)},
        {"dark mode", L"", false, true, system},
        {"following the system", L"", true, false, system},
    };
    AppState first;
    AppState second(first.shared);
    for (const auto& c : cases) {
        // Start from a colour that no row expects, so a resolution that stores nothing is seen.
        first.accentColor = {0.5f, 0.5f, 0.5f, 0.0f};
        first.settings.accent_rgb = c.accentRgb;
        first.settings.accent_follow_system = c.followSystem;
        first.dark = c.dark;
        ApplyAccentColour(first, true);
        ExpectSameColour(first.accentColor, c.expected, c.name);
        // Every window reads the one shared accent.
        ExpectSameColour(second.accentColor, c.expected, c.name);
    }
}

}  // namespace
}  // namespace quorl
