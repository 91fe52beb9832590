/*
 * Checks how dark or light, the accent colour and the window backdrop follow from the settings and
 * the system's answers. The rules first run over tables of chosen answers, handed in as callables
 * that count how often they are asked; later tests use the real registry, uxtheme and DWM. The
 * registry tests share a fixture that saves the user's value and puts it back, and the backdrop
 * tests replace the DWM calls with recording ones. Several tables set the state to a wrong value
 * before each row, so that a step that does nothing fails.
 */
#include "app/commands/theme_colours.h"

#include <windows.h>
#include <dwmapi.h>

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/app_settings.h"
#include "app/window/app_state.h"
#include "common/unique_handle.h"
#include "ui/graphics/accent_motion.h"
#include "ui/graphics/dwm_attributes.h"
#include "ui/graphics/popup_window.h"
#include "ui/popups/operation_window.h"

namespace quorl {
namespace {

using app::AccentFromRgb;
using app::kBuiltInAccentRgb;
using app::kFallbackSystemAccentRgb;

// EXPECT_FLOAT_EQ prints one channel only; this puts the whole colour into the failure message.
std::string Describe(const AccentColor& c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
           std::to_string(c.a) + ")";
}

// Compares with the few units of rounding that EXPECT_FLOAT_EQ allows, because a fraction such as
// 82/255 may be reached by different steps. The checks are not fatal, so all four channels are
// reported.
void ExpectSameColour(const AccentColor& actual, const AccentColor& expected, const char* name) {
    EXPECT_FLOAT_EQ(actual.r, expected.r) << name << ": " << Describe(actual) << " vs " << Describe(expected);
    EXPECT_FLOAT_EQ(actual.g, expected.g) << name << ": " << Describe(actual) << " vs " << Describe(expected);
    EXPECT_FLOAT_EQ(actual.b, expected.b) << name << ": " << Describe(actual) << " vs " << Describe(expected);
    EXPECT_FLOAT_EQ(actual.a, expected.a) << name << ": " << Describe(actual) << " vs " << Describe(expected);
}

// ---------------------------------------------------------------------------------------------
// The dark-mode rule over chosen system answers.

TEST(ResolveDarkModeFrom, ModeDecidesAndTheExportWinsOverTheRegistry) {
    // In `exported`, false and no value are different: false is an answer (light) and ends the
    // search, while no value passes the question on to the registry. Where a source must be
    // ignored it holds the opposite of the expected result, so listening to it would turn the row.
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
        // Only whether a source is asked matters here, not how often.
        EXPECT_EQ(exportCalls > 0, c.asksExport) << c.name;
        EXPECT_EQ(registryCalls > 0, c.asksRegistry) << c.name;
    }
}

// ---------------------------------------------------------------------------------------------
// The version gate in front of uxtheme.dll's export 132.

TEST(ExportedAppsUseDarkModeFrom, TheExportIsCalledOnlyFromWindows10Build17763On) {
    using app::WindowsVersion;
    // Rows that the gate must stop still carry an export answer, so a missing gate would change
    // the result as well as the call count. Major version 11 with build 100 passes, which shows
    // that the build number does not decide alone. The last row passes the gate, makes the call
    // and still ends without an answer.
    const struct {
        const char* name;
        std::optional<WindowsVersion> version;
        std::optional<bool> exportAnswer;
        bool callsExport;
        std::optional<bool> answer;
    } cases[] = {
        {"no version known", std::nullopt, true, false, std::nullopt},
        {"Windows 8.1", WindowsVersion{6, 3, 9600}, true, false, std::nullopt},
        {"Windows 10 1803", WindowsVersion{10, 0, 17134}, true, false, std::nullopt},
        {"Windows 10 build 17762", WindowsVersion{10, 0, 17762}, false, false, std::nullopt},
        {"Windows 10 1809 says dark", WindowsVersion{10, 0, 17763}, true, true, true},
        {"Windows 10 1809 says light", WindowsVersion{10, 0, 17763}, false, true, false},
        {"Windows 11", WindowsVersion{10, 0, 22631}, true, true, true},
        {"a later major version with a small build", WindowsVersion{11, 0, 100}, false, true, false},
        {"a new enough system whose uxtheme lacks the export", WindowsVersion{10, 0, 19045}, std::nullopt, true,
         std::nullopt},
    };
    for (const auto& c : cases) {
        int versionCalls = 0;
        int exportCalls = 0;
        const std::optional<bool> answer = app::ExportedAppsUseDarkModeFrom(
            [&] {
                ++versionCalls;
                return c.version;
            },
            [&] {
                ++exportCalls;
                return c.exportAnswer;
            });
        EXPECT_EQ(answer, c.answer) << c.name;
        // The version is asked exactly once in each row, even where it is unknown.
        EXPECT_EQ(versionCalls, 1) << c.name;
        EXPECT_EQ(exportCalls, c.callsExport ? 1 : 0) << c.name;
    }
}

TEST(RunningWindowsVersion, ReportsTheVersionOfNtdll) {
    const std::optional<app::WindowsVersion> version = app::RunningWindowsVersion();
    // Folding the pair into one number keeps its order while the minor part is below 100: 6.1
    // gives 601, 6.3 gives 603 and 10.0 gives 1000.
    ASSERT_TRUE(version.has_value());
    // Every system the program runs on is at least Windows 7 (6.1) and has a build number.
    EXPECT_GE(version->major * 100 + version->minor, 601u);
    EXPECT_GT(version->build, 0u);
    // ExportedAppsUseDarkMode answers only where the gate lets it ask.
    if (!app::VersionHasAppsDarkModeExport(*version)) {
        // Nothing is asserted where the gate is open, because the export may still be absent and
        // its answer depends on the machine.
        EXPECT_FALSE(app::ExportedAppsUseDarkMode().has_value());
    }
}

// ---------------------------------------------------------------------------------------------
// The real registry value, set in the test's own prefix (or user profile) and restored afterwards.

constexpr wchar_t kPersonalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kLightThemeValue[] = L"AppsUseLightTheme";

// The states the reader of the value has to tell apart: absent, a number, and present with the
// wrong type.
enum class ValueKind { Missing, Dword, Text };

// `number` counts only for Dword and `text` only for Text, where it must not be null because Apply
// builds a string from it.
struct RegistryCase {
    const char* name;
    ValueKind kind;
    DWORD number;
    const wchar_t* text;
    bool dark;
};

// Only the number 0 means dark. The text "0" is light, so the type of the value counts and not
// just its content. The missing value must stay in the first row, as the theme button test takes
// it by index.
const RegistryCase kRegistryCases[] = {
    {"missing value is light", ValueKind::Missing, 0, nullptr, false},
    {"0 is dark", ValueKind::Dword, 0, nullptr, true},
    {"1 is light", ValueKind::Dword, 1, nullptr, false},
    {"any other number is light", ValueKind::Dword, 2, nullptr, false},
    {"a text value is unreadable and so light", ValueKind::Text, 0, L"0", false},
};

// The tests write the real per-user value that the system reads, so each test is wrapped: SetUp
// keeps the type and bytes found, Apply writes one row, and TearDown puts the old state back,
// including the absence of the value or the key.
class PersonalizeValue : public ::testing::Test {
protected:
    void SetUp() override {
        common::UniqueRegKey probe;
        // This must come before RegCreateKeyExW, which creates a missing key and so hides whether
        // it was there.
        keyExisted_ = RegOpenKeyExW(HKEY_CURRENT_USER, kPersonalizeKey, 0, KEY_READ, probe.Put()) == ERROR_SUCCESS;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kPersonalizeKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                                  nullptr, key_.Put(), nullptr),
                  ERROR_SUCCESS);
        DWORD size = 0;
        // Without a buffer the call gives only the type and the size in bytes, 4 for a DWORD; the
        // second call then reads into a buffer of that size.
        if (RegQueryValueExW(key_.Get(), kLightThemeValue, nullptr, &savedType_, nullptr, &size) == ERROR_SUCCESS) {
            saved_.resize(size);
            ASSERT_EQ(RegQueryValueExW(key_.Get(), kLightThemeValue, nullptr, &savedType_, saved_.data(), &size),
                      ERROR_SUCCESS);
            // The second call reports how much it really wrote, so the buffer is cut to that
            // length.
            saved_.resize(size);
            hadValue_ = true;
        }
    }

    void TearDown() override {
        // Without a key handle SetUp never got as far as changing anything, so there is nothing to
        // restore.
        if (!key_) return;
        if (hadValue_) {
            // The bytes go back under their saved type without being interpreted, so a value that
            // was not a DWORD is restored as well.
            RegSetValueExW(key_.Get(), kLightThemeValue, 0, savedType_, saved_.data(),
                           static_cast<DWORD>(saved_.size()));
        } else {
            RegDeleteValueW(key_.Get(), kLightThemeValue);
        }
        // The handle is closed first because a registry key is only marked for deletion while a
        // handle to it is open.
        key_.Reset();
        // A key that this test created is removed again; RegDeleteKeyW leaves a key with subkeys.
        if (!keyExisted_) RegDeleteKeyW(HKEY_CURRENT_USER, kPersonalizeKey);
    }

    ::testing::AssertionResult Apply(const RegistryCase& c) {
        LSTATUS status = ERROR_SUCCESS;
        switch (c.kind) {
            case ValueKind::Missing:
                status = RegDeleteValueW(key_.Get(), kLightThemeValue);
                // Deleting a value that is not there reports this error, yet the state the row
                // asks for is reached, so it counts as success.
                if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;
                break;
            case ValueKind::Dword:
                status = RegSetValueExW(key_.Get(), kLightThemeValue, 0, REG_DWORD,
                                        reinterpret_cast<const BYTE*>(&c.number), sizeof(c.number));
                break;
            case ValueKind::Text: {
                const std::wstring text(c.text);
                // The size is in bytes and includes the terminator: for "0" that is (1 + 1) * 2 =
                // 4, the same as a DWORD. Only the type sets the two apart, which makes this row a
                // real test of the type check.
                status = RegSetValueExW(key_.Get(), kLightThemeValue, 0, REG_SZ,
                                        reinterpret_cast<const BYTE*>(text.c_str()),
                                        static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
                break;
            }
        }
        // The row name and error code go into the result, so ASSERT_TRUE(Apply(c)) says which row
        // could not be set up.
        if (status != ERROR_SUCCESS) return ::testing::AssertionFailure() << c.name << ": registry error " << status;
        return ::testing::AssertionSuccess();
    }

private:
    common::UniqueRegKey key_;
    bool keyExisted_ = false;
    bool hadValue_ = false;
    // Means something only while hadValue_ is true, like saved_.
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
        // Modes 2 and 1 are checked against every registry row, so each of them meets a system
        // value that says the opposite.
        EXPECT_TRUE(IsDarkTheme(2)) << c.name;
        EXPECT_FALSE(IsDarkTheme(1)) << c.name;
        // The export is asked again after Apply, so the expectation is taken with this row's value
        // in place and not from before the loop.
        const bool expected = exported.has_value() ? *app::ExportedAppsUseDarkMode() : c.dark;
        EXPECT_EQ(IsDarkTheme(0), expected) << c.name << (exported ? " (uxtheme answers)" : " (registry answers)");
    }
}

TEST_F(PersonalizeValue, SetThemeModeClampsStoresAndDecidesTheDarkFlag) {
    const std::optional<bool> exported = app::ExportedAppsUseDarkMode();
    // Keeps the order of the rule itself: the export's answer if there is one, otherwise what the
    // row's registry value means.
    const auto systemDark = [&](const RegistryCase& c) { return exported.has_value() ? *exported : c.dark; };
    // Out-of-range modes are stored at the nearest end: 7 becomes 2 and -1 becomes 0. The extreme
    // integers guard against arithmetic that would overflow.
    const struct {
        const char* name;
        int32_t mode;
        int32_t stored;
    } modes[] = {
        {"system", 0, 0}, {"light", 1, 1}, {"dark", 2, 2}, {"7 is dark", 7, 2},
        {"-1 follows the system", -1, 0}, {"the smallest number follows the system", INT_MIN, 0},
        {"the largest number is dark", INT_MAX, 2},
    };
    AppState state;
    state.settings.persistent = false;
    for (const RegistryCase& c : kRegistryCases) {
        ASSERT_TRUE(Apply(c));
        for (const auto& m : modes) {
            // Start from the opposite of what the row expects, so that a step left out is seen.
            state.settings.theme_mode = -5;
            state.themeOverride = -5;
            // Works from the stored mode: 7 is stored as 2 and is dark, -1 is stored as 0 and
            // takes the system's answer, and 1 fails both halves and is light.
            const bool expectedDark = m.stored == 2 || (m.stored == 0 && systemDark(c));
            state.dark = !expectedDark;
            state.SetThemeMode(m.mode);
            EXPECT_EQ(state.settings.theme_mode, m.stored) << c.name << " / " << m.name;
            // The override has to hold the clamped mode too, not the number passed in.
            EXPECT_EQ(state.themeOverride, m.stored) << c.name << " / " << m.name;
            EXPECT_EQ(state.dark, expectedDark) << c.name << " / " << m.name;
        }
    }
}

TEST_F(PersonalizeValue, TheThemeButtonChoosesTheOtherThemeFromNowOn) {
    RegistryCase missing = kRegistryCases[0];
    ASSERT_TRUE(Apply(missing));
    AppState state;
    state.settings.persistent = false;
    state.SetThemeMode(0);
    // Read from the state rather than assumed, because with uxtheme's export present the missing
    // registry value does not decide.
    const bool systemDark = state.dark;
    // The button picks the opposite of what is shown, not the next mode. On a light system the
    // mode goes 0, 2, 1; on a dark one 0, 1, 2. It does not come back to 0, although the second
    // press shows the system's theme again.
    ToggleThemeFromButton(state);
    EXPECT_EQ(state.dark, !systemDark);
    EXPECT_EQ(state.settings.theme_mode, systemDark ? 1 : 2);
    EXPECT_EQ(state.themeOverride, systemDark ? 1 : 2);
    ToggleThemeFromButton(state);
    EXPECT_EQ(state.dark, systemDark);
    EXPECT_EQ(state.settings.theme_mode, systemDark ? 2 : 1) << "the system is not followed again";
}

TEST(ClampThemeMode, KeepsModesBetweenSystemAndDark) {
    const struct {
        int32_t mode;
        int32_t clamped;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {7, 2}, {INT_MAX, 2}, {-1, 0}, {INT_MIN, 0}};
    for (const auto& c : cases) EXPECT_EQ(app::ClampThemeMode(c.mode), c.clamped) << c.mode;
}

// ---------------------------------------------------------------------------------------------
// The accent rule over chosen colorization answers.

constexpr uint32_t kSystemColorization = 0xC4102030;  // alpha 0xC4 must not reach the accent

TEST(ResolveAccentColour, CustomColourThenSystemThenBuiltIn) {
    // The order is a readable custom colour, then the system's colour in dark mode or when
    // following, then the built-in one. A colour that cannot be read counts as none, so "GGHHII"
    // in dark mode gives the system's and "12345" in light mode the built-in one. Most rows offer
    // a system colour even where it must not be used.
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
        // AccentFromRgb gives an expected alpha of 1, so if the 0xC4 of the system's value got
        // through, it would show as 196/255.
        ExpectSameColour(accent, AccentFromRgb(c.expected), c.name);
        EXPECT_EQ(systemCalls > 0, c.asksSystem) << c.name;
    }
}

TEST(AccentFromRgb, SplitsTheChannelsIntoOpaqueFractions) {
    // The expected channels are written out as divisions instead of being taken from the function
    // under test. In the last row a missing mask would let the 0xFF above the colour into red.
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
    // Equal to no row's colour, so a palette that was not replaced is noticed.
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

        // The choice of palette is checked by itself first, so a failure tells a wrong choice from
        // a wrong transfer into the motion state.
        const app::AccentPalette palette = app::AccentPaletteFor(settings, c.dark);
        EXPECT_EQ(palette.rainbow, c.rainbow) << c.name;
        EXPECT_EQ(palette.rgb, c.rgb) << c.name;

        app::ApplyAccentToMotion(motion, settings, c.dark, c.animate);
        EXPECT_EQ(motion.rainbow, c.rainbow) << c.name;
        // A rainbow has no single colour, so accentRgb is left unchecked there; the 0 in those
        // rows is compared with the palette's rgb only.
        if (!c.rainbow) {
            EXPECT_EQ(motion.accentRgb, c.rgb) << c.name;
        }
        // An animated change starts a transition from the earlier colour; an immediate one is done.
        EXPECT_FLOAT_EQ(motion.paletteProgress, c.animate ? 0.0f : 1.0f) << c.name;
        // One slot stands for the palette: entry 4 of the rainbow, or the accent itself. For
        // 0x3366CC the red part is 0x33, so 51/255 = 0.2.
        const D2D1_COLOR_F target =
            c.rainbow ? ui::AccentPaletteColor(4)
                      : D2D1_COLOR_F{static_cast<float>((c.rgb >> 16) & 0xFF) / 255.0f,
                                     static_cast<float>((c.rgb >> 8) & 0xFF) / 255.0f,
                                     static_cast<float>(c.rgb & 0xFF) / 255.0f, 1.0f};
        EXPECT_FLOAT_EQ(motion.paletteTo[4].r, target.r) << c.name;
        EXPECT_FLOAT_EQ(motion.paletteTo[4].g, target.g) << c.name;
        EXPECT_FLOAT_EQ(motion.paletteTo[4].b, target.b) << c.name;
        // At progress 0 the slot still shows the earlier colour, whose red is 0x12, so 18/255;
        // without animation it already shows the target.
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
    // The same fallback as in the accent rule, so the rows that expect the system's colour hold
    // with or without an answer from DWM.
    if (FAILED(DwmGetColorizationColor(&colorization, &opaque))) return AccentFromRgb(kFallbackSystemAccentRgb);
    // The top byte is alpha and not part of the colour.
    return AccentFromRgb(colorization & 0xFFFFFF);
}

TEST(ApplyAccentColor, StoresTheResolvedAccentInTheSharedState) {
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
    // Built on the first state's shared part. Only `first` is changed below, so the right colour
    // in `second` can come only through what the two share.
    AppState second(first.shared);
    for (const auto& c : cases) {
        // Start from a colour that no row expects, so a resolution that stores nothing is seen.
        first.accentColor = {0.5f, 0.5f, 0.5f, 0.0f};
        first.settings.accent_rgb = c.accentRgb;
        first.settings.accent_follow_system = c.followSystem;
        first.dark = c.dark;
        ApplyAccentColor(first, true);
        ExpectSameColour(first.accentColor, c.expected, c.name);
        // Every window reads the one shared accent.
        ExpectSameColour(second.accentColor, c.expected, c.name);
    }
}

TEST(ApplyAccentColor, TheOperationWindowTakesTheThemeAndTheAccent) {
    // Under Wine DwmGetColorizationColor fails, so the system's colour is #0078D4 there.
    const AccentColor system = SystemAccentOfThisMachine();
    const struct {
        const char* name;
        const wchar_t* accentRgb;
        bool followSystem;
        bool dark;
        AccentColor expected;
    } cases[] = {
        {"dark without a colour of the user's own", L"", false, true, system},
        {"an unparsable colour in a light theme", L"not a colour", false, false, AccentFromRgb(kBuiltInAccentRgb)},
        {"an unparsable colour in a light theme following the system", L"#GG0000", true, false, system},
        {"the user's own colour in a dark theme", L"#A1B2C3", false, true, AccentFromRgb(0xA1B2C3)},
    };
    AppState state;
    state.operationWindow = std::make_unique<ui::OperationWindow>();
    for (const auto& c : cases) {
        state.settings.accent_rgb = c.accentRgb;
        state.settings.accent_follow_system = c.followSystem;
        state.dark = c.dark;
        // The opposite theme and a colour that no row expects, so if ApplyAccentColor passed
        // either of them on wrongly or not at all, one of the two checks below would fail.
        state.operationWindow->SetTheme(!c.dark, {0.5f, 0.5f, 0.5f, 0.0f});
        ApplyAccentColor(state, false);
        const D2D1_COLOR_F& given = state.operationWindow->Accent();
        // The window hands back a Direct2D colour, which is repacked by channel for the common
        // comparison.
        ExpectSameColour({given.r, given.g, given.b, given.a}, c.expected, c.name);
        EXPECT_EQ(state.operationWindow->Dark(), c.dark) << c.name;
    }
}

// ---------------------------------------------------------------------------------------------
// The window backdrop over a DWM that offers every backdrop and records what it was asked for.

class RecordingBackdrops {
public:
    // The list is static and outlives each recorder, so it is emptied before the calls are
    // replaced. For the same reason only one recorder may exist at a time.
    RecordingBackdrops() {
        requested_.clear();
        ui::SetPopupStyleCallsForTesting(&kCalls);
    }
    ~RecordingBackdrops() { ui::SetPopupStyleCallsForTesting(nullptr); }
    // A copy's destructor would take the replaced calls out while the original still relied on
    // them.
    RecordingBackdrops(const RecordingBackdrops&) = delete;
    RecordingBackdrops& operator=(const RecordingBackdrops&) = delete;

    // The last backdrop type asked for since the last Clear, or no answer when none was.
    std::optional<DWORD> Last() const {
        if (requested_.empty()) return std::nullopt;
        return requested_.back();
    }
    void Clear() { requested_.clear(); }

private:
    static HRESULT Record(HWND, DWORD attribute, const void* value, DWORD size) {
        // Other attributes are accepted but not recorded. The size is checked before the value is
        // read as a DWORD.
        if (attribute == ui::dwm::kSystemBackdropType && size == sizeof(DWORD)) {
            requested_.push_back(*static_cast<const DWORD*>(value));
        }
        return S_OK;
    }
    static HRESULT Extend(HWND, const MARGINS*) { return S_OK; }
    // Fixed answers keep the result independent of the settings of the machine that runs the test.
    static bool Off() { return false; }
    static bool On() { return true; }
    static constexpr ui::PopupStyleCalls kCalls{Record, Extend, Off, On};
    // The calls are plain function pointers without a context argument, so Record can reach the
    // list only if it is static.
    static inline std::vector<DWORD> requested_;
};

class PlainWindow {
public:
    // Uses the system's STATIC class, which needs no registration, and leaves out WS_VISIBLE, so
    // nothing appears on screen. If creation fails the handle is null, which the user of the class
    // has to check.
    PlainWindow()
        : hwnd_(CreateWindowExW(0, L"STATIC", L"backdrop", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr)) {}
    ~PlainWindow() {
        if (hwnd_ != nullptr) DestroyWindow(hwnd_);
    }
    // Two owners would destroy the same window twice.
    PlainWindow(const PlainWindow&) = delete;
    PlainWindow& operator=(const PlainWindow&) = delete;
    HWND Get() const { return hwnd_; }

private:
    HWND hwnd_;
};

TEST(RefreshWindowBackdrop, ABackgroundImageTakesThePlaceOfMicaAndAcrylic) {
    // Locals go in reverse order, so the recorder, declared first, stays in place until the state
    // and the window are gone.
    RecordingBackdrops dwm;
    const PlainWindow window;
    ASSERT_NE(window.Get(), nullptr);
    // `requested` and `applied` differ on purpose. Under an image DWM is asked for no backdrop,
    // yet the flag still follows the chosen effect: mica with sky.png expects kBackdropNone and
    // true. Only the effect "none" expects false.
    const struct {
        const char* name;
        const wchar_t* effect;
        const wchar_t* image;
        DWORD requested;
        bool applied;
    } cases[] = {
        {"mica without an image", L"mica", L"", ui::dwm::kBackdropMica, true},
        {"acrylic without an image", L"acrylic-material", L"", ui::dwm::kBackdropAcrylic, true},
        {"no effect", L"none", L"", ui::dwm::kBackdropNone, false},
        {"mica under an image", L"mica", L"C:\\pictures\\sky.png", ui::dwm::kBackdropNone, true},
        {"acrylic under an image", L"acrylic-material", L"C:\\pictures\\sky.png", ui::dwm::kBackdropNone, true},
        {"mica alt under an image", L"mica-alt", L"D:\\w.jpg", ui::dwm::kBackdropNone, true},
    };
    AppState state;
    state.hwnd = window.Get();
    for (const auto& c : cases) {
        state.settings.window_effect = c.effect;
        state.settings.background_image = c.image;
        state.materialApplied = !c.applied;
        // Several rows in succession expect kBackdropNone; without this, a row that asked for
        // nothing would pass on the request of the row before.
        dwm.Clear();
        RefreshWindowBackdrop(state);
        // Compared as an optional, so a refresh that makes no request fails even where
        // kBackdropNone is expected.
        EXPECT_EQ(dwm.Last(), std::optional<DWORD>(c.requested)) << c.name;
        EXPECT_EQ(state.materialApplied, c.applied) << c.name;
    }
}

TEST(RefreshWindowBackdrop, DoesNothingWithoutAWindow) {
    const RecordingBackdrops dwm;
    AppState state;
    state.settings.window_effect = L"mica";
    // Set to true beforehand, so that a refresh which cleared the flag before looking for a window
    // would be caught.
    state.materialApplied = true;
    RefreshWindowBackdrop(state);
    EXPECT_FALSE(dwm.Last().has_value());
    EXPECT_TRUE(state.materialApplied) << "the flag is left as it was";
}

}  // namespace
}  // namespace quorl
