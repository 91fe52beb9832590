// Text formats, font families, the CJK fallback, rendering parameters, the text state and the
// measuring functions with their width cache.

#include "ui/graphics/text_formats.h"

#include "core/ui_language.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/wine.h"
#include "ui/graphics/compat_mode.h"
#include "ui/graphics/compositor.h"

#include <windows.h>
#include <dwrite_2.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;

// Turns a saved language value back into the string that SetUiLanguage takes, so that TearDown can
// restore it. Any value without its own case, kSystem included, becomes "system".
const wchar_t* LanguageSetting(UiLanguage language) {
    switch (language) {
        case UiLanguage::kZhCn: return L"zh-CN";
        case UiLanguage::kZhTw: return L"zh-TW";
        case UiLanguage::kEnUs: return L"en-US";
        default: return L"system";
    }
}

// The result code is not looked at: if creation fails the pointer stays null, and the ASSERT_TRUE
// in SetUp stops the test there.
ComPtr<IDWriteFactory2> MakeFactory() {
    ComPtr<IDWriteFactory2> factory;
    DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory2),
                        reinterpret_cast<IUnknown**>(factory.GetAddressOf()));
    return factory;
}

// FindFamilyName also succeeds when the family is absent and reports that only through its last
// argument, so both the result code and the flag must be checked.
bool HasFamily(IDWriteFactory* factory, const wchar_t* family) {
    ComPtr<IDWriteFontCollection> collection;
    if (FAILED(factory->GetSystemFontCollection(&collection, FALSE))) return false;
    UINT32 index = 0;
    BOOL exists = FALSE;
    return SUCCEEDED(collection->FindFamilyName(family, &index, &exists)) && exists;
}

// Reads the name stored at index 0, whatever its locale. Two names compare equal for the same
// family only because both sides of a comparison come through this function. A null family or a
// failed call gives an empty string.
std::wstring FamilyName(IDWriteFontFamily* family) {
    ComPtr<IDWriteLocalizedStrings> names;
    if (!family || FAILED(family->GetFamilyNames(&names))) return {};
    UINT32 length = 0;
    if (FAILED(names->GetStringLength(0, &length))) return {};
    // GetStringLength leaves out the terminator but GetString needs room for it, hence the extra
    // character here and the resize afterwards. Without the resize the string would carry a
    // trailing null and never equal a plain name.
    std::wstring name(length + 1, L'\0');
    if (FAILED(names->GetString(0, name.data(), length + 1))) return {};
    name.resize(length);
    return name;
}

// The name of the family that the system collection resolves a requested family name to.
std::wstring ResolvedFamilyName(IDWriteFactory* factory, const wchar_t* requested) {
    // Looks the family up and then reads its name back, because the collection may report a family
    // under another name than the one asked for. An empty result means that the family is not
    // installed, which the callers use to skip.
    ComPtr<IDWriteFontCollection> collection;
    if (FAILED(factory->GetSystemFontCollection(&collection, FALSE))) return {};
    UINT32 index = 0;
    BOOL exists = FALSE;
    if (FAILED(collection->FindFamilyName(requested, &index, &exists)) || !exists) return {};
    ComPtr<IDWriteFontFamily> family;
    if (FAILED(collection->GetFontFamily(index, &family))) return {};
    return FamilyName(family.Get());
}

// The buffer starts zeroed, so it already holds a terminated string before the call. The text is
// copied out on return.
std::wstring LocaleOf(IDWriteTextFormat* format) {
    wchar_t locale[LOCALE_NAME_MAX_LENGTH] = {};
    format->GetLocaleName(locale, LOCALE_NAME_MAX_LENGTH);
    return locale;
}

std::wstring FamilyOf(IDWriteTextFormat* format) {
    wchar_t family[128] = {};
    format->GetFontFamilyName(family, 128);
    return family;
}

// A custom fallback is reachable only through IDWriteTextFormat1. Null means that none is set or
// that the interface is missing. The returned pointer holds its own reference, so the fallback
// outlives the format it was read from.
ComPtr<IDWriteFontFallback> FallbackOf(IDWriteTextFormat* format) {
    ComPtr<IDWriteTextFormat1> format1;
    ComPtr<IDWriteFontFallback> fallback;
    if (SUCCEEDED(format->QueryInterface(IID_PPV_ARGS(&format1)))) format1->GetFontFallback(&fallback);
    return fallback;
}

// A one-run text for IDWriteFontFallback::MapCharacters.
class TextSource final : public IDWriteTextAnalysisSource {
public:
    // The text is owned by the source, but the locale is kept as a bare pointer and must outlive
    // it.
    TextSource(std::wstring text, const wchar_t* locale) : text_(std::move(text)), locale_(locale) {}

    // Hands out the pointer without counting a reference, which fits the constant AddRef and
    // Release below.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (riid == __uuidof(IUnknown) || riid == __uuidof(IDWriteTextAnalysisSource)) {
            *out = static_cast<IDWriteTextAnalysisSource*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Lives on the stack for the duration of the call.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    // Reaching a count of zero never happens, so the object does not delete itself. Its lifetime
    // is that of the local variable in MappedFamily.
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE GetTextAtPosition(UINT32 position, const WCHAR** text, UINT32* length) override {
        // A position at or past the end is answered with a null block of length 0, which is how
        // DirectWrite is told that the text has ended. Otherwise the whole rest comes as one
        // block: for two characters and position 1, the length is 1.
        if (position >= text_.size()) {
            *text = nullptr;
            *length = 0;
        } else {
            *text = text_.data() + position;
            *length = static_cast<UINT32>(text_.size() - position);
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTextBeforePosition(UINT32 position, const WCHAR** text, UINT32* length) override {
        // The block before a position starts at the beginning of the text and is as long as the
        // position. Unlike in GetTextAtPosition, a position equal to the text size is valid here
        // and gives the whole text; position 0 has nothing before it.
        if (position == 0 || position > text_.size()) {
            *text = nullptr;
            *length = 0;
        } else {
            *text = text_.data();
            *length = position;
        }
        return S_OK;
    }
    DWRITE_READING_DIRECTION STDMETHODCALLTYPE GetParagraphReadingDirection() override {
        return DWRITE_READING_DIRECTION_LEFT_TO_RIGHT;
    }
    // One locale covers everything from the position to the end, so the text is never split by
    // locale. The unsigned subtraction needs a position no greater than the text size.
    HRESULT STDMETHODCALLTYPE GetLocaleName(UINT32 position, UINT32* length, const WCHAR** locale) override {
        *length = static_cast<UINT32>(text_.size() - position);
        *locale = locale_;
        return S_OK;
    }
    // A null substitution over the whole rest leaves digits as they are and adds no further run
    // boundary.
    HRESULT STDMETHODCALLTYPE GetNumberSubstitution(UINT32 position, UINT32* length,
                                                    IDWriteNumberSubstitution** substitution) override {
        *length = static_cast<UINT32>(text_.size() - position);
        *substitution = nullptr;
        return S_OK;
    }

private:
    std::wstring text_;
    // Not owned; MappedFamily passes a string literal, which lives as long as the program.
    const wchar_t* locale_;
};

// The family that a fallback picks for the first character of the text.
std::wstring MappedFamily(IDWriteFontFallback* fallback, const std::wstring& text) {
    // The locale is English even when the text is Chinese, so it gives the mapping no hint towards
    // a Chinese family.
    TextSource source(text, L"en-US");
    UINT32 mappedLength = 0;
    ComPtr<IDWriteFont> font;
    float scale = 0;
    // No base collection and no base family are given, so no preferred font takes precedence over
    // the fallback's own mappings. The call can succeed without finding a font, which is why the
    // font is tested as well. The mapped length and the scale are required outputs that nobody
    // reads here.
    if (FAILED(fallback->MapCharacters(&source, 0, static_cast<UINT32>(text.size()), nullptr, nullptr,
                                       DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                       DWRITE_FONT_STRETCH_NORMAL, &mappedLength, &font, &scale)) ||
        !font) {
        return {};
    }
    ComPtr<IDWriteFontFamily> family;
    if (FAILED(font->GetFontFamily(&family))) return {};
    return FamilyName(family.Get());
}

// Every test starts in English at text scale 100 with backend 0 and leaves the process state as
// it found it.
class TextStateTest : public testing::Test {
protected:
    // The old values must be saved before anything is changed, since TearDown can restore only
    // what was recorded here.
    void SetUp() override {
        configured_ = ConfiguredUiLanguage();
        // The setter returns the value it replaces, so saving and setting take one call. The
        // backend below needs two calls.
        previousScale_ = SetTextScalePercent(100);
        previousBackend_ = TextBackend();
        SetTextBackend(0);
        SetUiLanguage(L"en-US");
        factory_ = MakeFactory();
        ASSERT_TRUE(factory_);
        // Width-cache entries of earlier tests must not answer for objects at reused addresses.
        BumpTextGeneration();
    }
    // GoogleTest runs this even when an ASSERT in SetUp or in the test body has failed, so the
    // process state is restored then too. The fallback is reset last, after the language is back,
    // so that nothing built for a test's language is kept.
    void TearDown() override {
        SetTextScalePercent(previousScale_);
        SetTextBackend(previousBackend_);
        SetUiLanguage(LanguageSetting(configured_));
        ResetFontFallback();
    }

    // Creates a format under the language and scale in force at the time of the call. GoogleTest's
    // ASSERT macros cannot be used in a function that returns a value, so a failure is recorded
    // with EXPECT and a null pointer comes back; callers that depend on the format check it.
    ComPtr<IDWriteTextFormat> Format(uint32_t role, float size, uint32_t weight = 400) {
        FontSpec spec;
        spec.role = role;
        spec.size = size;
        spec.weight = weight;
        ComPtr<IDWriteTextFormat> format;
        EXPECT_HRESULT_SUCCEEDED(CreateTextFormat(factory_.Get(), spec, &format));
        return format;
    }

    ComPtr<IDWriteFactory2> factory_;

private:
    UiLanguage configured_ = UiLanguage::kSystem;
    int32_t previousScale_ = 100;
    int32_t previousBackend_ = 0;
};

// The cases form one sequence: each starts from the value that the one before it stored, so
// reordering them changes what is tested.
TEST_F(TextStateTest, TextScalePercentKeepsOnlyTheFourSteps) {
    struct Case {
        const char* name;
        int32_t value;
        int32_t stored;
    };
    // Example of the sequence: 110 arrives while 112 is stored, becomes 100 and raises the
    // generation by one. Then 0 also becomes 100, but 100 is already stored, so the generation
    // stays. The value compared is the one stored, not the one passed in.
    const Case cases[] = {
        {"125 kept", 125, 125}, {"same again", 125, 125}, {"90 kept", 90, 90},   {"112 kept", 112, 112},
        {"110 becomes 100", 110, 100}, {"0 becomes 100", 0, 100}, {"125 again", 125, 125},
        {"negative becomes 100", -90, 100}, {"150 becomes 100", 150, 100},    {"100 stays 100", 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t before = TextScalePercent();
        const uint64_t generation = TextGeneration();
        // The setter returns the former stored value even when the new one is not among the
        // accepted steps.
        EXPECT_EQ(SetTextScalePercent(c.value), before);
        EXPECT_EQ(TextScalePercent(), c.stored);
        EXPECT_FLOAT_EQ(TextScale(), c.stored / 100.0f);
        // The generation rises exactly when the stored value changed.
        EXPECT_EQ(TextGeneration(), generation + (before != c.stored ? 1 : 0));
    }
}

// Counts the backend-changed messages that each window receives.
std::map<HWND, int> g_backendMessages;

// The message number is registered at run time, so it is compared with an if; a switch case would
// need a constant.
LRESULT CALLBACK CountingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == TextBackendChangedMessage()) {
        ++g_backendMessages[window];
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Two top-level windows and a chain of two nested children receive the message, so both a second
// top-level window and a descendant below the first level must be reached.
TEST_F(TextStateTest, TextBackendClampsAndTellsEveryWindowOfTheThread) {
    ASSERT_NE(TextBackendChangedMessage(), 0u);
    // Registering the same string again returns the same number within a session, so the
    // comparison holds whichever call came first. Zero would mean that the registration failed.
    EXPECT_EQ(TextBackendChangedMessage(), RegisterWindowMessageW(L"Quorl.TextBackendChanged"));

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = CountingWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"QuorlBackendCounter";
    RegisterClassExW(&windowClass);
    // None of the windows is made visible; hidden windows get the message as well.
    HWND top = CreateWindowExW(0, windowClass.lpszClassName, L"top", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                               windowClass.hInstance, nullptr);
    HWND child = CreateWindowExW(0, windowClass.lpszClassName, L"child", WS_CHILD, 0, 0, 20, 20, top, nullptr,
                                 windowClass.hInstance, nullptr);
    HWND grandchild = CreateWindowExW(0, windowClass.lpszClassName, L"grandchild", WS_CHILD, 0, 0, 10, 10, child,
                                      nullptr, windowClass.hInstance, nullptr);
    HWND second = CreateWindowExW(0, windowClass.lpszClassName, L"second", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                                  windowClass.hInstance, nullptr);
    ASSERT_TRUE(top && child && grandchild && second);

    struct Case {
        const char* name;
        int32_t value;
        int32_t stored;
    };
    // SetUp leaves backend 0, from which the sequence starts. Passing 5 stores 2 and counts as a
    // change; passing 2 after that does not. Clamping therefore comes before the comparison with
    // the old value.
    const Case cases[] = {
        {"5 clamps to 2", 5, 2}, {"2 again is no change", 2, 2}, {"-1 clamps to 0", -1, 0},
        {"1 kept", 1, 1},       {"0 kept", 0, 0},               {"0 again is no change", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t before = TextBackend();
        const uint64_t generation = TextGeneration();
        // Messages counted in the previous case would otherwise add to this one.
        g_backendMessages.clear();
        SetTextBackend(c.value);
        EXPECT_EQ(TextBackend(), c.stored);
        const int expected = before != c.stored ? 1 : 0;
        EXPECT_EQ(TextGeneration(), generation + expected);
        // The counts are read straight after the setter, with no message loop in between, so the
        // message has to be sent and handled before SetTextBackend returns; a posted one would not
        // be counted yet. A window without an entry in the map reads as 0, which suits the cases
        // without a change.
        for (HWND window : {top, child, grandchild, second}) EXPECT_EQ(g_backendMessages[window], expected);
    }
    DestroyWindow(second);
    // Destroying the top window destroys its child and grandchild with it. The class can be
    // unregistered only once no window of it is left.
    DestroyWindow(top);
    UnregisterClassW(windowClass.lpszClassName, windowClass.hInstance);
}

// Each of the two calls adds exactly one, even though no setting has changed.
TEST_F(TextStateTest, GenerationRisesOnBumpAndFallbackReset) {
    const uint64_t start = TextGeneration();
    BumpTextGeneration();
    EXPECT_EQ(TextGeneration(), start + 1);
    ResetFontFallback();
    EXPECT_EQ(TextGeneration(), start + 2);
}

TEST_F(TextStateTest, CompatibilityModeNeedsExactlyOne) {
    struct Case {
        const char* name;
        const wchar_t* value;  // null: unset
        bool on;
    };
    // The whole value is compared as text: "10" and "11" rule out a match on the first character,
    // while " 1" and "1 " rule out trimming or reading the value as a number.
    const Case cases[] = {
        {"unset", nullptr, false}, {"1", L"1", true},      {"10", L"10", false},  {"11", L"11", false},
        {"0", L"0", false},        {"empty", L"", false}, {"space 1", L" 1", false}, {"1 space", L"1 ", false},
        {"longer than the buffer", L"1000000", false}, {"true", L"true", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedEnvironment scope(L"QUORL_COMPAT_81", c.value);
        EXPECT_EQ(CompatibilityMode81(), c.on);
    }
}

// Without a factory there is no font collection to ask, so every role tried gets the same name,
// icons and the out-of-range role 7 included.
TEST_F(TextStateTest, FamilyForRoleWithoutFactoryIsSegoeUi) {
    for (uint32_t role : {0u, 1u, 2u, 3u, 7u}) {
        SCOPED_TRACE(role);
        EXPECT_STREQ(FontFamilyForRole(nullptr, role), L"Segoe UI");
    }
}

// The expected family is worked out from the fonts installed on the machine, so the test does not
// depend on a particular set of fonts.
TEST_F(TextStateTest, FamilyForRoleIsTheFirstInstalledCandidate) {
    struct Case {
        const char* name;
        const wchar_t* language;
        uint32_t role;
        std::vector<const wchar_t*> candidates;
    };
    const std::vector<const wchar_t*> uiZhCn = {L"Microsoft YaHei UI", L"Microsoft YaHei", L"Segoe UI"};
    const std::vector<const wchar_t*> uiZhTw = {L"Microsoft JhengHei UI", L"Microsoft JhengHei",
                                                L"Microsoft YaHei UI", L"Segoe UI"};
    const std::vector<const wchar_t*> uiEnUs = {L"Segoe UI Variable Text", L"Segoe UI", L"Microsoft YaHei UI",
                                                L"Microsoft YaHei"};
    // The icon list is the same in all three languages, and it ends in a text family for systems
    // without an icon font.
    const std::vector<const wchar_t*> icons = {L"Segoe Fluent Icons", L"Segoe MDL2 Assets", L"Segoe UI"};
    const std::vector<const wchar_t*> monoTw = {L"Cascadia Mono", L"Consolas", L"Microsoft JhengHei UI", L"Segoe UI"};
    const std::vector<const wchar_t*> monoOther = {L"Cascadia Mono", L"Consolas", L"Microsoft YaHei UI", L"Segoe UI"};
    // Role 7 lies outside the known roles 0 to 3 and must use the list of role 0 in the current
    // language.
    const Case cases[] = {
        {"ui text zh-CN", L"zh-CN", 0, uiZhCn},
        {"ui text zh-TW", L"zh-TW", 0, uiZhTw},
        {"ui text en-US", L"en-US", 0, uiEnUs},
        {"display zh-CN", L"zh-CN", 1, uiZhCn},
        {"display zh-TW uses the ui text list", L"zh-TW", 1, uiZhTw},
        {"display en-US", L"en-US", 1,
         {L"Segoe UI Variable Display", L"Segoe UI Variable Text", L"Segoe UI", L"Microsoft YaHei UI",
          L"Microsoft YaHei"}},
        {"icons zh-CN", L"zh-CN", 2, icons},
        {"icons zh-TW", L"zh-TW", 2, icons},
        {"icons en-US", L"en-US", 2, icons},
        {"monospace zh-CN", L"zh-CN", 3, monoOther},
        {"monospace zh-TW", L"zh-TW", 3, monoTw},
        {"monospace en-US", L"en-US", 3, monoOther},
        {"role 7 as ui text en-US", L"en-US", 7, uiEnUs},
        {"role 7 as ui text zh-TW", L"zh-TW", 7, uiZhTw},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUiLanguage(c.language);
        std::wstring expected = L"Segoe UI";
        // The order of the list decides. With only Segoe UI and Microsoft YaHei UI installed,
        // English text passes over Segoe UI Variable Text and stops at Segoe UI. If no candidate
        // is installed, the initial Segoe UI stands.
        for (const wchar_t* candidate : c.candidates) {
            if (HasFamily(factory_.Get(), candidate)) {
                expected = candidate;
                break;
            }
        }
        EXPECT_EQ(std::wstring(FontFamilyForRole(factory_.Get(), c.role)), expected);
    }
}

// Needs a system without either icon font, so it is skipped wherever one is found.
TEST_F(TextStateTest, IconRoleFallsBackToSegoeUiWithoutIconFonts) {
    if (HasFamily(factory_.Get(), L"Segoe Fluent Icons") || HasFamily(factory_.Get(), L"Segoe MDL2 Assets")) {
        GTEST_SKIP() << "an icon font is installed; the fallback to Segoe UI does not run";
    }
    EXPECT_STREQ(FontFamilyForRole(factory_.Get(), kIcons), L"Segoe UI");
    EXPECT_FALSE(IconFontInstalled(factory_.Get()));
}

TEST_F(TextStateTest, IconFontAnswerIsTheFirstCallsAndIsKept) {
    // Asks the collection directly. The kept answer may stem from an earlier test in the same
    // process, yet it must agree, as it describes the same installed fonts.
    const bool installed =
        HasFamily(factory_.Get(), L"Segoe Fluent Icons") || HasFamily(factory_.Get(), L"Segoe MDL2 Assets");
    EXPECT_EQ(IconFontInstalled(factory_.Get()), installed);
    EXPECT_EQ(IconFontAvailable(factory_.Get()), installed);
    // Later calls do not ask again, whatever factory they pass.
    EXPECT_EQ(IconFontInstalled(nullptr), installed);
    if (test::IsRunningUnderWine()) {
        EXPECT_FALSE(installed) << "the test prefix has no icon fonts";
    }
}

// A missing output pointer gives E_POINTER, while a missing factory or a size that is not positive
// gives E_INVALIDARG and clears the output.
TEST_F(TextStateTest, CreateTextFormatRejectsMissingArguments) {
    FontSpec spec;
    spec.size = 14;
    EXPECT_EQ(CreateTextFormat(factory_.Get(), spec, nullptr), E_POINTER);

    struct Case {
        const char* name;
        bool factory;
        float size;
    };
    const Case cases[] = {{"no factory", false, 14}, {"size 0", true, 0}, {"negative size", true, -3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spec.size = c.size;
        // A dummy non-null value that is never dereferenced: finding null afterwards proves that
        // the function cleared the output. A ComPtr would not show this, because its address
        // operator already resets it to null.
        auto* format = reinterpret_cast<IDWriteTextFormat*>(static_cast<uintptr_t>(8));
        EXPECT_EQ(CreateTextFormat(c.factory ? factory_.Get() : nullptr, spec, &format), E_INVALIDARG);
        EXPECT_EQ(format, nullptr);
    }
}

TEST_F(TextStateTest, CreateTextFormatScalesNamesAndLocalizes) {
    struct Case {
        const char* name;
        const wchar_t* language;
        int32_t scale;
        FontSpec spec;
        float size;
        const wchar_t* locale;
        bool fallback;
    };
    // The sizes are the requested size times the scale: 14 at 125 gives 17.5, 20 at 90 gives 18,
    // and 25 at 112 gives 28. The icon row keeps 16 at 125 and stays en-US under a Chinese
    // language. The braces list role, size, weight, style and stretch in that order.
    const Case cases[] = {
        {"ui text at 125", L"en-US", 125, {kUiText, 14, 400, 0, 5}, 17.5f, L"en-US", true},
        {"ui text at 90", L"en-US", 90, {kUiText, 20, 400, 0, 5}, 18.0f, L"en-US", true},
        {"display semibold zh-CN", L"zh-CN", 112, {kDisplay, 25, 600, 0, 5}, 28.0f, L"zh-CN", true},
        {"monospace italic condensed zh-TW", L"zh-TW", 100, {kMonospace, 12, 700, 2, 3}, 12.0f, L"zh-TW", true},
        {"icons are never scaled and always en-US", L"zh-CN", 125, {kIcons, 16, 400, 0, 5}, 16.0f, L"en-US", false},
        {"role 7 behaves as ui text", L"en-US", 100, {7, 13, 400, 0, 5}, 13.0f, L"en-US", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Language and scale must be set before the format is created, because the size, locale
        // and family are fixed at creation.
        SetUiLanguage(c.language);
        SetTextScalePercent(c.scale);
        ComPtr<IDWriteTextFormat> format;
        ASSERT_HRESULT_SUCCEEDED(CreateTextFormat(factory_.Get(), c.spec, &format));
        ASSERT_TRUE(format);
        EXPECT_FLOAT_EQ(format->GetFontSize(), c.size);
        // Locale names are case-insensitive, and DirectWrite may report them lower-cased.
        EXPECT_EQ(CompareStringOrdinal(LocaleOf(format.Get()).c_str(), -1, c.locale, -1, TRUE), CSTR_EQUAL)
            << testing::PrintToString(LocaleOf(format.Get()));
        // Compared with the lookup for the same role and language, so the check holds whichever
        // fonts are installed.
        EXPECT_EQ(FamilyOf(format.Get()), FontFamilyForRole(factory_.Get(), c.spec.role));
        EXPECT_EQ(format->GetFontWeight(), static_cast<DWRITE_FONT_WEIGHT>(c.spec.weight));
        EXPECT_EQ(format->GetFontStyle(), static_cast<DWRITE_FONT_STYLE>(c.spec.style));
        EXPECT_EQ(format->GetFontStretch(), static_cast<DWRITE_FONT_STRETCH>(c.spec.stretch));
        // Icon formats carry no fallback of their own; the other roles do, including the unknown
        // one.
        EXPECT_EQ(FallbackOf(format.Get()) != nullptr, c.fallback);
    }
}

// The text scale applies here too: 12 at 125 percent gives 15.
TEST_F(TextStateTest, TrimmedFormatIsLeadingCentredAndTrimsCharacters) {
    SetTextScalePercent(125);
    ComPtr<IDWriteTextFormat> format;
    ASSERT_HRESULT_SUCCEEDED(CreateTrimmedTextFormat(factory_.Get(), 12, 600, kUiText, &format));
    ASSERT_TRUE(format);
    EXPECT_FLOAT_EQ(format->GetFontSize(), 15.0f);
    EXPECT_EQ(format->GetFontWeight(), DWRITE_FONT_WEIGHT_SEMI_BOLD);
    EXPECT_EQ(format->GetTextAlignment(), DWRITE_TEXT_ALIGNMENT_LEADING);
    EXPECT_EQ(format->GetParagraphAlignment(), DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
    DWRITE_TRIMMING trimming{};
    ComPtr<IDWriteInlineObject> sign;
    ASSERT_HRESULT_SUCCEEDED(format->GetTrimming(&trimming, &sign));
    EXPECT_EQ(trimming.granularity, DWRITE_TRIMMING_GRANULARITY_CHARACTER);
    EXPECT_EQ(trimming.delimiter, 0u);
    // Without a trimming sign, text that is too long is cut at a character and no ellipsis is
    // drawn.
    EXPECT_FALSE(sign);

    IDWriteTextFormat* none = nullptr;
    EXPECT_EQ(CreateTrimmedTextFormat(nullptr, 12, 400, kUiText, &none), E_INVALIDARG);
    EXPECT_EQ(none, nullptr);
}

// The fallbacks are compared by address. Each pointer keeps its reference until the test ends, so
// a new fallback cannot land on the address of an old one and pass for it.
TEST_F(TextStateTest, FallbackIsSharedUntilLanguageOrResetChangesIt) {
    SetUiLanguage(L"zh-CN");
    // The temporary format is gone after this statement, but the fallback lives on through the
    // reference that FallbackOf returned.
    ComPtr<IDWriteFontFallback> first = FallbackOf(Format(kUiText, 14).Get());
    ASSERT_TRUE(first);
    // Role and size both differ from the first format, so neither takes part in choosing the
    // shared fallback.
    EXPECT_EQ(FallbackOf(Format(kMonospace, 12).Get()).Get(), first.Get()) << "one fallback per factory and script";

    SetUiLanguage(L"zh-TW");
    ComPtr<IDWriteFontFallback> traditional = FallbackOf(Format(kUiText, 14).Get());
    ASSERT_TRUE(traditional);
    EXPECT_NE(traditional.Get(), first.Get());

    const uint64_t generation = TextGeneration();
    // The language stays zh-TW, so a different object afterwards can only come from the reset.
    ResetFontFallback();
    EXPECT_EQ(TextGeneration(), generation + 1);
    ComPtr<IDWriteFontFallback> rebuilt = FallbackOf(Format(kUiText, 14).Get());
    ASSERT_TRUE(rebuilt);
    EXPECT_NE(rebuilt.Get(), traditional.Get());

    // The Traditional fallback maps Chinese text to the Traditional UI family first.
    const std::wstring jhengHei = ResolvedFamilyName(factory_.Get(), L"Microsoft JhengHei UI");
    // The identity checks above have already run by now; a system without the family skips only
    // the mapping check.
    if (jhengHei.empty()) GTEST_SKIP() << "Microsoft JhengHei UI is not installed";
    EXPECT_EQ(MappedFamily(rebuilt.Get(), L"\u6A94\u6848"), jhengHei);
}

// Builds fallbacks directly through CreateFontFallback, without a format, so the script is chosen
// by the argument and not by the current language.
TEST_F(TextStateTest, CjkFallbackPutsTheProgramsFamiliesFirst) {
    // Names as the collection reports them are used for the comparison, since MappedFamily reads
    // its result back in the same way.
    const std::wstring yaHei = ResolvedFamilyName(factory_.Get(), L"Microsoft YaHei UI");
    const std::wstring jhengHei = ResolvedFamilyName(factory_.Get(), L"Microsoft JhengHei UI");
    if (yaHei.empty() || jhengHei.empty()) GTEST_SKIP() << "the Chinese UI families are not installed";

    struct Case {
        const char* name;
        bool traditional;
        std::wstring text;
        std::wstring family;
    };
    // Each row takes characters from a different Unicode range, because a fallback maps by range
    // and one range could be left out while the others work. Only the family chosen for the start
    // of the text is compared.
    const Case cases[] = {
        {"simplified, CJK unified", false, L"\u4E2D\u6587", yaHei},
        {"simplified, full-width forms", false, L"\uFF21\uFF22", yaHei},
        {"simplified, CJK symbols", false, L"\u3001\u3002", yaHei},
        {"traditional, CJK unified", true, L"\u4E2D\u6587", jhengHei},
        {"traditional, extension A", true, L"\u3400", jhengHei},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<IDWriteFontFallback> fallback;
        ASSERT_TRUE(CreateFontFallback(factory_.Get(), c.traditional, &fallback));
        ASSERT_TRUE(fallback);
        EXPECT_EQ(MappedFamily(fallback.Get(), c.text), c.family);
    }
    // Again a dummy value, so that a null afterwards shows that the failing call cleared the
    // output.
    IDWriteFontFallback* none = reinterpret_cast<IDWriteFontFallback*>(static_cast<uintptr_t>(8));
    EXPECT_FALSE(CreateFontFallback(nullptr, false, &none));
    EXPECT_EQ(none, nullptr);
}

TEST_F(TextStateTest, RenderingParamsFollowTheBackend) {
    IDWriteRenderingParams* none = nullptr;
    // The output pointer is checked on its own: with a valid factory but nowhere to store the
    // result, the answer is E_POINTER.
    EXPECT_EQ(CreateRenderingParams(factory_.Get(), nullptr, nullptr), E_POINTER);
    EXPECT_EQ(CreateRenderingParams(nullptr, nullptr, &none), E_INVALIDARG);
    EXPECT_EQ(none, nullptr);

    ComPtr<IDWriteRenderingParams> base;
    // The system's default parameters, which serve as the reference for gamma, contrast and
    // ClearType level when no monitor is given.
    ASSERT_HRESULT_SUCCEEDED(factory_->CreateRenderingParams(&base));
    const HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);

    struct Case {
        const char* name;
        int32_t backend;
        const wchar_t* compat;  // null: unset
        HMONITOR monitor;
        DWRITE_RENDERING_MODE mode;
        DWRITE_GRID_FIT_MODE gridFit;
    };
    // Backends 0 and 2 lead to the same mode and grid fit; only backend 1 selects GDI classic with
    // grid fitting. Compatibility mode must not change either result, which is what the last two
    // rows check.
    const Case cases[] = {
        {"engine backend", 0, nullptr, nullptr, DWRITE_RENDERING_MODE_NATURAL_SYMMETRIC, DWRITE_GRID_FIT_MODE_DISABLED},
        {"gdi classic", 1, nullptr, nullptr, DWRITE_RENDERING_MODE_GDI_CLASSIC, DWRITE_GRID_FIT_MODE_ENABLED},
        {"natural", 2, nullptr, primary, DWRITE_RENDERING_MODE_NATURAL_SYMMETRIC, DWRITE_GRID_FIT_MODE_DISABLED},
        {"gdi classic, compatibility mode", 1, L"1", primary, DWRITE_RENDERING_MODE_GDI_CLASSIC,
         DWRITE_GRID_FIT_MODE_ENABLED},
        {"natural, compatibility mode", 2, L"1", nullptr, DWRITE_RENDERING_MODE_NATURAL_SYMMETRIC,
         DWRITE_GRID_FIT_MODE_DISABLED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The variable has to be in place before CreateRenderingParams runs, and its scope is a
        // single case.
        test::ScopedEnvironment scope(L"QUORL_COMPAT_81", c.compat);
        SetTextBackend(c.backend);
        ComPtr<IDWriteRenderingParams> params;
        ASSERT_HRESULT_SUCCEEDED(CreateRenderingParams(factory_.Get(), c.monitor, &params));
        ASSERT_TRUE(params);
        EXPECT_EQ(params->GetRenderingMode(), c.mode);
        EXPECT_EQ(params->GetPixelGeometry(), DWRITE_PIXEL_GEOMETRY_FLAT);
        // Parameters for a given monitor may carry that monitor's own settings, so these values
        // are compared with the defaults only when the monitor is null.
        if (!c.monitor) {
            EXPECT_FLOAT_EQ(params->GetGamma(), base->GetGamma());
            EXPECT_FLOAT_EQ(params->GetEnhancedContrast(), base->GetEnhancedContrast());
            EXPECT_FLOAT_EQ(params->GetClearTypeLevel(), base->GetClearTypeLevel());
        }
        ComPtr<IDWriteRenderingParams2> params2;
        ASSERT_HRESULT_SUCCEEDED(params.As(&params2));
        // Leaves out only the grid-fit check, so that check has to stay the last one in the loop.
        if (c.compat && test::IsRunningUnderWine()) {
            // Checked in CompatibilityModeParamsKeepTheGridFit, which Wine skips.
            continue;
        }
        EXPECT_EQ(params2->GetGridFitMode(), c.gridFit);
    }
}

// Split in two: the rendering mode is checked on every system first, and only the grid fit comes
// after the skip. Moving the skip up would lose the first half under Wine.
TEST_F(TextStateTest, CompatibilityModeParamsKeepTheGridFit) {
    test::ScopedEnvironment scope(L"QUORL_COMPAT_81", L"1");
    for (int32_t backend : {1, 2}) {
        SetTextBackend(backend);
        ComPtr<IDWriteRenderingParams> params;
        ASSERT_HRESULT_SUCCEEDED(CreateRenderingParams(factory_.Get(), nullptr, &params));
        EXPECT_EQ(params->GetRenderingMode(),
                  backend == 1 ? DWRITE_RENDERING_MODE_GDI_CLASSIC : DWRITE_RENDERING_MODE_NATURAL_SYMMETRIC);
    }
    QUORL_SKIP_UNDER_WINE("Wine's IDWriteFactory2::CreateCustomRenderingParams reports grid fit DEFAULT whatever it "
                          "is given; Windows keeps ENABLED for backend 1 and DISABLED for backend 2");
    for (int32_t backend : {1, 2}) {
        SCOPED_TRACE(backend);
        SetTextBackend(backend);
        ComPtr<IDWriteRenderingParams> params;
        ASSERT_HRESULT_SUCCEEDED(CreateRenderingParams(factory_.Get(), nullptr, &params));
        ComPtr<IDWriteRenderingParams2> params2;
        ASSERT_HRESULT_SUCCEEDED(params.As(&params2));
        EXPECT_EQ(params2->GetGridFitMode(), backend == 1 ? DWRITE_GRID_FIT_MODE_ENABLED : DWRITE_GRID_FIT_MODE_DISABLED);
    }
}

TEST_F(TextStateTest, MeasureTextWidthOfKnownAndEmptyTexts) {
    ComPtr<IDWriteTextFormat> format = Format(kUiText, 14);
    ASSERT_TRUE(format);
    // An empty text, a missing factory and a missing format each give exactly 0, not the small
    // extra that a measured width includes.
    EXPECT_EQ(MeasureTextWidth(factory_.Get(), format.Get(), L""), 0.0f);
    EXPECT_EQ(MeasureTextWidth(nullptr, format.Get(), L"Quorl"), 0.0f);
    EXPECT_EQ(MeasureTextWidth(factory_.Get(), nullptr, L"Quorl"), 0.0f);

    const float word = MeasureTextWidth(factory_.Get(), format.Get(), L"Quorl");
    EXPECT_GT(word, 20.0f);
    // Size times length would be 14 times 5, or 70. A proportional font sets these five letters
    // narrower, so a width below 70 shows that a layout was really measured.
    EXPECT_LT(word, 14.0f * 5) << "a real layout, not the size-times-length fallback";
    // Trailing white space counts, and a doubled text is about twice as wide (the +1 once).
    EXPECT_GT(MeasureTextWidth(factory_.Get(), format.Get(), L"Quorl   "), word + 3.0f);
    const float doubled = MeasureTextWidth(factory_.Get(), format.Get(), L"QuorlQuorl");
    // The constant 1 is taken off both sides before doubling. If the word measured 36, its layout
    // would be 35, and the doubled text should then measure about 71, as 70 plus 1. The tolerance
    // of 2 leaves room for spacing where the two copies meet.
    EXPECT_NEAR(doubled - 1.0f, 2.0f * (word - 1.0f), 2.0f);
    // Chinese text goes through the CJK fallback and is measured too.
    EXPECT_GT(MeasureTextWidth(factory_.Get(), format.Get(), L"\u6587\u4EF6"), 20.0f);
}

TEST_F(TextStateTest, WrappedTextHeight) {
    ComPtr<IDWriteTextFormat> format = Format(kUiText, 14);
    ASSERT_TRUE(format);
    // An empty text, a width of 0 and a missing factory all give a height of 0 instead of an
    // error.
    EXPECT_EQ(MeasureWrappedTextHeight(factory_.Get(), format.Get(), L"", 100), 0.0f);
    EXPECT_EQ(MeasureWrappedTextHeight(factory_.Get(), format.Get(), L"text", 0), 0.0f);
    EXPECT_EQ(MeasureWrappedTextHeight(nullptr, format.Get(), L"text", 100), 0.0f);

    const std::wstring text = L"Quorl keeps folders, tabs and panes in one window";
    // A width of 5000 is far more than the sentence needs, so this is the height of a single line;
    // a width of 80 forces breaks.
    const float oneLine = MeasureWrappedTextHeight(factory_.Get(), format.Get(), text, 5000);
    const float wrapped = MeasureWrappedTextHeight(factory_.Get(), format.Get(), text, 80);
    EXPECT_GE(oneLine, 14.0f);
    // Equal to its own ceiling, so the height has been rounded up to a whole number.
    EXPECT_EQ(oneLine, std::ceil(oneLine));
    // Two lines could reach at most twice the rounded line height, so exceeding 2.5 times it takes
    // at least three lines.
    EXPECT_GT(wrapped, 2.5f * oneLine);
    EXPECT_EQ(wrapped, std::ceil(wrapped));
}

// The margin is the larger of 4 and a quarter of the font size: 8 gives 2 and 14 gives 3.5, both
// raised to 4. At 16 the two meet, and from there it grows, with 5 for 20 and 10 for 40. A null
// format gets the minimum.
TEST_F(TextStateTest, ZintraWidthMarginIsAQuarterOfTheSizeAtLeastFour) {
    EXPECT_EQ(ZintraWidthMargin(nullptr), 4.0f);
    struct Case {
        float size;
        float margin;
    };
    for (const Case& c : {Case{8, 4}, Case{14, 4}, Case{16, 4}, Case{20, 5}, Case{40, 10}}) {
        SCOPED_TRACE(c.size);
        EXPECT_FLOAT_EQ(ZintraWidthMargin(Format(kIcons, c.size).Get()), c.margin);
    }
}

// A compositor with only a DirectWrite factory: enough to measure, and the factory can be taken
// away to tell a cached width from a fresh measurement (which then gives 0).
class WidthCacheTest : public TextStateTest {
protected:
    // The base SetUp has to run first, as it creates the factory that is shared here and discards
    // the widths of earlier tests. The compositor holds its own reference, so a test can drop that
    // one and still measure through factory_.
    void SetUp() override {
        TextStateTest::SetUp();
        compositor_.dwriteFactory = factory_;
        format_ = Format(kUiText, 14);
        ASSERT_TRUE(format_);
    }

    Compositor compositor_;
    ComPtr<IDWriteTextFormat> format_;
};

TEST_F(WidthCacheTest, CachesUntilTheGenerationChanges) {
    // The first call finds no entry, measures and stores the width. It must match the direct
    // measurement, so the cache adds nothing of its own.
    const float measured = CachedTextWidth(&compositor_, format_.Get(), L"Quorl");
    EXPECT_FLOAT_EQ(measured, MeasureTextWidth(factory_.Get(), format_.Get(), L"Quorl"));
    EXPECT_EQ(CachedTextWidth(&compositor_, format_.Get(), L""), 0.0f);

    // From here on a fresh measurement gives 0, so a positive width can only come from the cache.
    compositor_.dwriteFactory.Reset();
    EXPECT_EQ(ComputeTextWidth(&compositor_, format_.Get(), L"Quorl"), 0.0f);
    EXPECT_FLOAT_EQ(CachedTextWidth(&compositor_, format_.Get(), L"Quorl"), measured) << "served from the cache";

    struct Case {
        const char* name;
        void (*change)();
    };
    // The scale and backend entries switch to a value other than the current one, for instance 100
    // to 112 or 0 to 2. Setting the same value again would leave the generation alone, and the
    // cached width would rightly remain.
    const Case changes[] = {
        {"bump", [] { BumpTextGeneration(); }},
        {"fallback reset", [] { ResetFontFallback(); }},
        {"text scale", [] { SetTextScalePercent(TextScalePercent() == 100 ? 112 : 100); }},
        {"text backend", [] { SetTextBackend(TextBackend() == 0 ? 2 : 0); }},
    };
    for (const Case& c : changes) {
        SCOPED_TRACE(c.name);
        // Each case uses a text of its own, such as "Quorl bump", so no entry from an earlier case
        // can answer. The names are plain ASCII, so widening them character by character is
        // enough.
        const std::wstring text = L"Quorl " + std::wstring(c.name, c.name + std::strlen(c.name));
        // The factory comes back for the first measurement of each case and goes away again before
        // the cache is tested.
        compositor_.dwriteFactory = factory_;
        const float width = CachedTextWidth(&compositor_, format_.Get(), text);
        ASSERT_GT(width, 0.0f);
        compositor_.dwriteFactory.Reset();
        EXPECT_FLOAT_EQ(CachedTextWidth(&compositor_, format_.Get(), text), width);
        c.change();
        // The old entry no longer counts, and without a factory the new measurement gives 0.
        EXPECT_EQ(CachedTextWidth(&compositor_, format_.Get(), text), 0.0f) << "measured again";
    }
}

TEST_F(WidthCacheTest, KeyHoldsCompositorFormatAndText) {
    // Created with the same values as format_ but as a separate object, which shows that the key
    // holds the format itself and not its size or family.
    ComPtr<IDWriteTextFormat> twin = Format(kUiText, 14);
    Compositor other;
    other.dwriteFactory = factory_;
    const float width = CachedTextWidth(&compositor_, format_.Get(), L"Quorl");
    ASSERT_GT(width, 0.0f);
    // Both compositors lose their factory, so every lookup that misses the cache gives 0 and
    // cannot be mistaken for a hit.
    compositor_.dwriteFactory.Reset();
    other.dwriteFactory.Reset();

    struct Case {
        const char* name;
        Compositor* compositor;
        IDWriteTextFormat* format;
        std::wstring text;
        float expected;
    };
    // Only the first row matches all three parts of the key. Each of the others changes exactly
    // one part, down to a single trailing space in the text.
    const Case cases[] = {
        {"same key", &compositor_, format_.Get(), L"Quorl", width},
        {"another format of the same size", &compositor_, twin.Get(), L"Quorl", 0},
        {"another compositor", &other, format_.Get(), L"Quorl", 0},
        {"no compositor", nullptr, format_.Get(), L"Quorl", 0},
        {"another text", &compositor_, format_.Get(), L"Quorl ", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(CachedTextWidth(c.compositor, c.format, c.text), c.expected);
    }
}

// Tests both sides of the boundary: a text of exactly the maximum length is cached, one character
// more is not.
TEST_F(WidthCacheTest, OnlyTextsUpTo1024CharactersAreCached) {
    const std::wstring longest(kTextWidthCacheMaxLength, L'a');
    const std::wstring tooLong(kTextWidthCacheMaxLength + 1, L'a');
    const float longestWidth = CachedTextWidth(&compositor_, format_.Get(), longest);
    // The longer text is still measured properly, as its greater width shows; it just is not
    // stored.
    ASSERT_GT(CachedTextWidth(&compositor_, format_.Get(), tooLong), longestWidth);
    compositor_.dwriteFactory.Reset();
    EXPECT_FLOAT_EQ(CachedTextWidth(&compositor_, format_.Get(), longest), longestWidth);
    EXPECT_EQ(CachedTextWidth(&compositor_, format_.Get(), tooLong), 0.0f) << "measured every time";
}

TEST_F(WidthCacheTest, TheEntryAfterTheLimitEmptiesTheCache) {
    // Gives every index its own short text, so each call with a new index adds one entry.
    const auto text = [](size_t i) { return L"t" + std::to_wstring(i); };
    // The first and the last entry are measured; the ones between come from a compositor without a
    // factory, which measures nothing and so fills the cache without a layout per entry. The limit
    // counts entries of every compositor alike.
    Compositor bare;
    // The count starts here and relies on an empty cache, which the generation bump in SetUp
    // provides.
    ASSERT_GT(CachedTextWidth(&compositor_, format_.Get(), text(0)), 0.0f);
    // Fills the places between the first and the last. With a limit of 4 the loop would add texts
    // 1 and 2, text 3 would follow below, and text 4 would be the one too many. A width of 0 is
    // stored like any other.
    for (size_t i = 1; i + 1 < kTextWidthCacheLimit; ++i) {
        ASSERT_EQ(CachedTextWidth(&bare, format_.Get(), text(i)), 0.0f) << i;
    }
    ASSERT_GT(CachedTextWidth(&compositor_, format_.Get(), text(kTextWidthCacheLimit - 1)), 0.0f);
    // Must come after both positive widths are stored; from now on those two can only be answered
    // from the cache.
    compositor_.dwriteFactory.Reset();
    ASSERT_GT(CachedTextWidth(&compositor_, format_.Get(), text(0)), 0.0f) << "the first entry is still held";
    ASSERT_GT(CachedTextWidth(&compositor_, format_.Get(), text(kTextWidthCacheLimit - 1)), 0.0f);
    // The next distinct text finds the cache full, empties it and is stored alone.
    EXPECT_EQ(CachedTextWidth(&compositor_, format_.Get(), text(kTextWidthCacheLimit)), 0.0f);
    // Had the cache dropped just one entry to make room, at least one of these two lookups would
    // still return its positive width. Both giving 0 shows that everything was emptied.
    EXPECT_EQ(CachedTextWidth(&compositor_, format_.Get(), text(0)), 0.0f);
    EXPECT_EQ(CachedTextWidth(&compositor_, format_.Get(), text(kTextWidthCacheLimit - 1)), 0.0f);
}

TEST_F(TextStateTest, UiFontFamilyAndPixelSize) {
    struct FamilyCase {
        const wchar_t* language;
        const wchar_t* family;
    };
    for (const FamilyCase& c : {FamilyCase{L"zh-CN", L"Microsoft YaHei UI"},
                                FamilyCase{L"zh-TW", L"Microsoft JhengHei UI"},
                                FamilyCase{L"en-US", L"Segoe UI Variable Text"}}) {
        // The name depends on the language alone and not on the installed fonts, unlike
        // FontFamilyForRole, so fixed strings can be expected here.
        SetUiLanguage(c.language);
        EXPECT_STREQ(UiFontFamily(), c.family);
    }

    struct SizeCase {
        const char* name;
        int32_t percent;
        float scale;
        float size;
        int32_t pixels;
    };
    // Pixels are size times screen scale times text scale, rounded: 13 by 1.5 is 19.5 and gives
    // 20; 10 by 1.25 by 1.12 gives 14. A scale of 0.1 counts as 0.25, so 12 gives 3. In the last
    // row 1 by 0.25 by 0.9 rounds to 0 and is raised to 1.
    const SizeCase cases[] = {
        {"plain", 100, 1.0f, 14, 14},
        {"150 percent screen, half rounds up", 100, 1.5f, 13, 20},
        {"text scale 125, 17.5 rounds up", 125, 1.0f, 14, 18},
        {"text scale 112", 112, 1.25f, 10, 14},
        {"scale below a quarter counts as a quarter", 100, 0.1f, 12, 3},
        {"at least one pixel", 90, 0.0f, 1, 1},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetTextScalePercent(c.percent);
        EXPECT_EQ(UiPixelSize(c.scale, c.size), c.pixels);
    }

    // The last size case left the text scale at 90, which would make the font below smaller than
    // expected.
    SetTextScalePercent(100);
    SetUiLanguage(L"zh-CN");
    HFONT font = CreateUiFont(1.5f, 12);
    ASSERT_TRUE(font);
    LOGFONTW logFont{};
    ASSERT_EQ(GetObjectW(font, sizeof(logFont), &logFont), static_cast<int>(sizeof(logFont)));
    // 12 by 1.5 gives 18 pixels. GDI reads a negative height as the character height and a
    // positive one as the cell height, so the sign matters.
    EXPECT_EQ(logFont.lfHeight, -18);
    EXPECT_EQ(logFont.lfWeight, FW_NORMAL);
    EXPECT_EQ(logFont.lfQuality, ANTIALIASED_QUALITY);
    // GDI returns the name that was asked for, not the font it would pick in its place, so this
    // holds even where the family is not installed.
    EXPECT_STREQ(logFont.lfFaceName, L"Microsoft YaHei UI");
    // The font belongs to the caller, who has to delete it.
    DeleteObject(font);
}

// Needs no fixture, since the result depends only on the rectangle passed in.
TEST(SnapTextRect, RoundsTopAndBottomKeepingOneDip) {
    struct Case {
        const char* name;
        D2D1_RECT_F in;
        float top;
        float bottom;
    };
    // Top and bottom are rounded separately, then the bottom is raised to at least top plus 1. In
    // the first row 10.5 and 10.6 both become 11, so the bottom moves to 12. The inverted
    // rectangle keeps its top of 8 and gets 9 as its bottom instead of 2.
    const Case cases[] = {
        {"halves round up", {3.25f, 10.5f, 40.75f, 10.6f}, 11, 12},
        {"bottom kept below top + 1 is raised", {0, 10.4f, 1, 10.4f}, 10, 11},
        {"ordinary", {0, 2.4f, 5, 20.5f}, 2, 21},
        {"negative halves round away from zero", {0, -2.5f, 5, 3.49f}, -3, 3},
        {"whole values stay", {0, 4, 5, 9}, 4, 9},
        {"inverted rectangle", {0, 8, 5, 2}, 8, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const D2D1_RECT_F out = SnapTextRect(c.in);
        // Left and right pass through unrounded: the first row keeps 3.25 and 40.75.
        EXPECT_EQ(out.left, c.in.left);
        EXPECT_EQ(out.right, c.in.right);
        EXPECT_EQ(out.top, c.top);
        EXPECT_EQ(out.bottom, c.bottom);
    }
}

}  // namespace
}  // namespace quorl::ui
