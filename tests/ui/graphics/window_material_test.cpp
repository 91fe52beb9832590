// The window material: the effect setting texts, the DWM styling of a window through recorded calls, the
// system's permission for transparency, the image decode on PNG files written here, and the decode
// worker with its caches on a real window's compositor.

#include "ui/graphics/window_material.h"

#include "tests/support/render_harness.h"
#include "tests/ui/graphics/dwm_style_recorder.h"
#include "tests/ui/graphics/material_fixture.h"
#include "tests/support/temp_dir.h"
#include "ui/graphics/compat_mode.h"
#include "ui/graphics/compositor.h"
#include "ui/graphics/popup_window.h"

#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwchar>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;

// ---- The setting texts --------------------------------------------------------------------------------

TEST(WindowEffectTest, ReadsEveryTextAndWritesOneName) {
    // Each row goes through both directions: the text is parsed, then the value is written back.
    // An old or misspelt text such as dwm-blur or miac-alt therefore comes out as the one name
    // that is written today.
    struct Case {
        const char* name;
        const wchar_t* text;
        WindowEffect effect;
        const wchar_t* written;
    };
    // Matching is exact. A capital letter or a trailing space makes a text unknown, and unknown
    // text becomes Mica Alt, not None.
    const Case cases[] = {
        {"none", L"none", WindowEffect::None, L"none"},
        {"acrylic-material", L"acrylic-material", WindowEffect::Acrylic, L"acrylic-material"},
        {"acrylic", L"acrylic", WindowEffect::Acrylic, L"acrylic-material"},
        {"dwm-blur of older versions", L"dwm-blur", WindowEffect::Acrylic, L"acrylic-material"},
        {"mica", L"mica", WindowEffect::Mica, L"mica"},
        {"mica-alt", L"mica-alt", WindowEffect::MicaAlt, L"mica-alt"},
        {"the misspelt miac-alt", L"miac-alt", WindowEffect::MicaAlt, L"mica-alt"},
        {"empty text", L"", WindowEffect::MicaAlt, L"mica-alt"},
        {"capitalised Mica is unknown", L"Mica", WindowEffect::MicaAlt, L"mica-alt"},
        {"capitalised None is unknown", L"None", WindowEffect::MicaAlt, L"mica-alt"},
        {"a longer text", L"mica ", WindowEffect::MicaAlt, L"mica-alt"},
        {"unknown", L"blur", WindowEffect::MicaAlt, L"mica-alt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowEffect effect = ParseWindowEffect(c.text);
        EXPECT_EQ(effect, c.effect);
        EXPECT_STREQ(WindowEffectName(effect), c.written);
    }
    // Values outside the enumeration, here 7 and -1, are written as none. This fallback differs
    // from the one for unknown text, which is read as Mica Alt.
    EXPECT_STREQ(WindowEffectName(static_cast<WindowEffect>(7)), L"none");
    EXPECT_STREQ(WindowEffectName(static_cast<WindowEffect>(-1)), L"none");
}

// ---- The compatibility switch ---------------------------------------------------------------------------

using test::ScopedEnvironment;

// The rows switch between modern and not within one process, so UseModernGraphics has to read the
// variable on each call. An answer kept from the first row would fail the second.
TEST(UseModernGraphicsTest, OffOnlyForTheExactCompatibilityValue) {
    // The test systems all have GetDpiForWindow, so the variable alone decides here.
    ASSERT_NE(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow"), nullptr);
    struct Case {
        const char* name;
        const wchar_t* value;  // null: unset
        bool modern;
    };
    const Case cases[] = {
        {"unset", nullptr, true}, {"exactly 1", L"1", false}, {"0", L"0", true},
        {"11", L"11", true},      {"1 and a space", L"1 ", true}, {"empty", L"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop so that its lifetime covers this row's call and ends before the
        // next row sets its own value.
        const ScopedEnvironment compat(L"QUORL_COMPAT_81", c.value);
        EXPECT_EQ(UseModernGraphics(), c.modern);
    }
}

// ---- The DWM styling through recorded calls -----------------------------------------------------------

class BackdropTest : public ::testing::Test {
protected:
    // The recorder's state is static and outlives a test, so it is cleared before its functions
    // are handed to the styling code.
    void SetUp() override {
        test::DwmStyleRecorder::Reset();
        SetPopupStyleCallsForTesting(&kCalls);
    }
    // The seam is shared by the whole process. Taking the table out keeps later tests from styling
    // their windows through the recorder.
    void TearDown() override { SetPopupStyleCallsForTesting(nullptr); }

    // Picks the values passed for one attribute out of the recorded calls and keeps the call
    // order, so that a whole sequence of requests such as {4, 2, 1} can be compared at once.
    static std::vector<DWORD> Values(DWORD attribute) {
        std::vector<DWORD> values;
        for (const test::AttributeCall& call : test::DwmStyleRecorder::calls) {
            if (call.attribute == attribute) values.push_back(call.value);
        }
        return values;
    }

    // Static, because SetUp hands out its address and the table has to stay valid for as long as
    // the seam may use it.
    static constexpr PopupStyleCalls kCalls{test::DwmStyleRecorder::SetAttribute, test::DwmStyleRecorder::Extend,
                                            test::DwmStyleRecorder::HighContrast, test::DwmStyleRecorder::Windows11};
};

// Not a colour to paint with. The checks expect it for attribute 34 in every row, and as the
// caption colour in the rows where a backdrop is in force.
constexpr DWORD kColorNone = 0xFFFFFFFE;
// The solid captions for the rows without a backdrop, chosen by the dark flag. Both are greys with
// equal channels, so the byte order of a COLORREF makes no difference to them.
constexpr DWORD kCaptionDark = 0x001A1A1A;
constexpr DWORD kCaptionLight = 0x00F3F3F3;

// Each row sets the answers that the system would give, applies the backdrop once and checks the
// full list of calls. The result tells whether a material was accepted, not whether the one asked
// for was: Mica Alt refused with Mica accepted is still true.
TEST_F(BackdropTest, AsksForTheBackdropOfTheEffectAndReportsWhetherOneIsInForce) {
    struct Case {
        const char* name;
        WindowEffect effect;
        bool dark;
        bool windows11;
        bool highContrast;
        bool compatibility;
        // The backdrop values that the recorder turns down, which push the styling code on to its
        // next request.
        std::vector<DWORD> refused;
        // The backdrop requests expected, in order. A closing 1 is the request made when no
        // material is wanted, possible or accepted.
        std::vector<DWORD> backdropsAsked;
        DWORD caption;
        bool expected;
    };
    const Case cases[] = {
        {"Mica Alt accepted", WindowEffect::MicaAlt, true, true, false, false, {}, {4}, kColorNone, true},
        {"Mica accepted", WindowEffect::Mica, false, true, false, false, {}, {2}, kColorNone, true},
        {"acrylic accepted", WindowEffect::Acrylic, true, true, false, false, {}, {3}, kColorNone, true},
        {"Mica Alt refused, Mica stands in", WindowEffect::MicaAlt, false, true, false, false, {4}, {4, 2},
         kColorNone, true},
        {"Mica Alt and Mica refused", WindowEffect::MicaAlt, true, true, false, false, {4, 2}, {4, 2, 1},
         kCaptionDark, false},
        {"Mica refused is not retried as Mica", WindowEffect::Mica, false, true, false, false, {2}, {2, 1},
         kCaptionLight, false},
        {"acrylic refused", WindowEffect::Acrylic, false, true, false, false, {3}, {3, 1}, kCaptionLight, false},
        {"no material", WindowEffect::None, true, true, false, false, {}, {1}, kCaptionDark, false},
        {"an unknown value counts as none", static_cast<WindowEffect>(9), false, true, false, false, {}, {1},
         kCaptionLight, false},
        {"Windows 10: no backdrop for any effect", WindowEffect::Mica, true, false, false, false, {}, {1},
         kCaptionDark, false},
        {"Windows 10, light", WindowEffect::MicaAlt, false, false, false, false, {}, {1}, kCaptionLight, false},
        {"high contrast", WindowEffect::Mica, false, true, true, false, {}, {1}, kCaptionLight, false},
        {"compatibility mode", WindowEffect::MicaAlt, true, true, false, true, {}, {1}, kCaptionDark, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp clears the recorder once for the test, but the checks below index the calls from
        // zero and so need an empty list for each row.
        test::DwmStyleRecorder::Reset();
        test::DwmStyleRecorder::windows11 = c.windows11;
        test::DwmStyleRecorder::highContrast = c.highContrast;
        test::DwmStyleRecorder::refusedBackdrops = c.refused;
        const ScopedEnvironment compat(L"QUORL_COMPAT_81", c.compatibility ? L"1" : nullptr);
        // The handle 1 is no real window. It only has to differ from null, since a null window is
        // turned away before the first call.
        EXPECT_EQ(ApplyWindowBackdrop(reinterpret_cast<HWND>(1), c.effect, c.dark), c.expected);

        const std::vector<test::AttributeCall>& calls = test::DwmStyleRecorder::calls;
        // Four calls are made in every row, for the attributes 20, 34, 33 and 35, and each
        // backdrop request adds one: {4, 2, 1} makes 4 + 3 = 7. This is an ASSERT because the
        // indexing below would run past the end of a shorter list.
        ASSERT_EQ(calls.size(), 4 + c.backdropsAsked.size());
        EXPECT_EQ(calls[0].attribute, 20u);
        EXPECT_EQ(calls[0].value, c.dark ? 1u : 0u);
        EXPECT_EQ(calls[1].attribute, 34u);
        EXPECT_EQ(calls[1].value, kColorNone);
        EXPECT_EQ(calls[2].attribute, 33u);
        EXPECT_EQ(calls[2].value, 2u);
        EXPECT_EQ(Values(38), c.backdropsAsked);
        // The caption has to come last, because its colour depends on the answers to the backdrop
        // requests before it.
        EXPECT_EQ(calls.back().attribute, 35u) << "the caption colour follows the backdrop";
        EXPECT_EQ(calls.back().value, c.caption);
        EXPECT_EQ(test::DwmStyleRecorder::extendCalls, 1);
        // One negative margin is enough for the DWM to extend the frame over the whole client
        // area, so the other three stay 0. The frame is extended in the rows without a material
        // too.
        EXPECT_EQ(test::DwmStyleRecorder::margins.cxLeftWidth, -1);
        EXPECT_EQ(test::DwmStyleRecorder::margins.cxRightWidth, 0);
        EXPECT_EQ(test::DwmStyleRecorder::margins.cyTopHeight, 0);
        EXPECT_EQ(test::DwmStyleRecorder::margins.cyBottomHeight, 0);
    }
}

// Nothing in this test fills the recorder, so the empty list shows that the null check comes
// before the first styling call, the frame extension included.
TEST_F(BackdropTest, ANullWindowIsLeftAlone) {
    EXPECT_FALSE(ApplyWindowBackdrop(nullptr, WindowEffect::Mica, true));
    EXPECT_TRUE(test::DwmStyleRecorder::calls.empty());
    EXPECT_EQ(test::DwmStyleRecorder::extendCalls, 0);
}

// The system's answer, read here the same way, decides the backdrop when the seam leaves it open.
TEST_F(BackdropTest, TheSystemVersionDecidesWithoutAnAnswerOfTheTest) {
    // The last entry, the answer about Windows 11, is null here, which makes the styling code find
    // out the version by itself. The attribute calls are still recorded.
    static constexpr PopupStyleCalls systemVersion{test::DwmStyleRecorder::SetAttribute, test::DwmStyleRecorder::Extend,
                                                   test::DwmStyleRecorder::HighContrast, nullptr};
    SetPopupStyleCallsForTesting(&systemVersion);
    using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
    // RtlGetVersion reports the version that is running, whereas GetVersionEx answers according to
    // the program's manifest. It is looked up by name in ntdll.dll, which is loaded in every
    // process.
    const auto getVersion = reinterpret_cast<RtlGetVersionFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    ASSERT_NE(getVersion, nullptr);
    OSVERSIONINFOW version{};
    // The size has to be filled in before the call, since it tells the function which form of the
    // structure it was given.
    version.dwOSVersionInfoSize = sizeof(version);
    // The result is an NTSTATUS, where zero and positive values mean success.
    ASSERT_GE(getVersion(&version), 0);
    // Windows 11 still reports the major version 10, so the build number decides: 10 with build
    // 21999 is false and 10 with build 22000 is true.
    const bool windows11 = version.dwMajorVersion > 10 || (version.dwMajorVersion == 10 && version.dwBuildNumber >= 22000);
    const ScopedEnvironment compat(L"QUORL_COMPAT_81", nullptr);
    EXPECT_EQ(ApplyWindowBackdrop(reinterpret_cast<HWND>(1), WindowEffect::Mica, false), windows11);
    // There is a single request either way: 2 for Mica on Windows 11, and 1 for no material before
    // it.
    EXPECT_EQ(Values(38), std::vector<DWORD>{windows11 ? 2u : 1u});
}

// ---- Transparency ---------------------------------------------------------------------------------------

constexpr wchar_t kPersonalize[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// Keeps the user's "EnableTransparency" value and puts it back (or removes the test's) at the end.
class TransparencyValue {
public:
    // The read accepts a DWORD only. If there is none, saved_ stays empty and the destructor
    // removes what the test wrote instead of writing a value.
    TransparencyValue() {
        DWORD value = 0;
        DWORD size = sizeof(value);
        if (RegGetValueW(HKEY_CURRENT_USER, kPersonalize, L"EnableTransparency", RRF_RT_REG_DWORD, nullptr, &value,
                         &size) == ERROR_SUCCESS) {
            saved_ = value;
        }
    }
    // A failing ASSERT returns from the test function, and this destructor still runs then, so the
    // setting is restored on that path too.
    ~TransparencyValue() {
        if (saved_) {
            Set(*saved_);
        } else {
            Remove();
        }
    }
    // A copy would have a destructor of its own, and the saved value would be written back twice,
    // the first time while the test may still be using the setting.
    TransparencyValue(const TransparencyValue&) = delete;
    TransparencyValue& operator=(const TransparencyValue&) = delete;

    static bool Set(DWORD value) {
        return RegSetKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"EnableTransparency", REG_DWORD, &value,
                               sizeof(value)) == ERROR_SUCCESS;
    }
    // Stores a string under the same name, to give the value a wrong type. The size is in bytes
    // and includes the closing null: L"0" takes (1 + 1) * 2 = 4.
    static bool SetText(const wchar_t* text) {
        return RegSetKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"EnableTransparency", REG_SZ, text,
                               static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }
    // The result is ignored because the value may be missing already, which is the state that the
    // caller wants.
    static void Remove() { RegDeleteKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"EnableTransparency"); }

private:
    std::optional<DWORD> saved_;
};

// Newer SDK headers call this byte SystemStatusFlag, and 1 in it means that battery saver is on. A
// failed query counts as off, so the test then runs.
bool BatterySaverOn() {
    SYSTEM_POWER_STATUS power{};
    return GetSystemPowerStatus(&power) && power.Reserved1 == 1;
}

TEST_F(BackdropTest, TransparencyFollowsTheUsersSwitchAndHighContrast) {
    if (BatterySaverOn()) GTEST_SKIP() << "battery saver is on, which forbids transparency whatever the switch";
    // Has to exist before the first Remove below, or it would keep the test's state instead of the
    // user's value.
    const TransparencyValue keep;
    struct Case {
        const char* name;
        std::optional<DWORD> value;  // none: the value is missing
        const wchar_t* text;         // a value of the wrong type instead
        bool highContrast;
        bool allowed;
    };
    // The text row holds L"0", which would mean off if it were converted to a number. It is
    // expected to count as on, the same as a missing value.
    const Case cases[] = {
        {"switched off", 0u, nullptr, false, false},
        {"switched on", 1u, nullptr, false, true},
        {"any non-zero value is on", 2u, nullptr, false, true},
        {"missing counts as on", std::nullopt, nullptr, false, true},
        {"a text value is not read", std::nullopt, L"0", false, true},
        {"high contrast forbids it", 1u, nullptr, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts without the value, so no row inherits the number or text of the one
        // before, and the row for a missing value needs no step of its own.
        TransparencyValue::Remove();
        if (c.value) {
            ASSERT_TRUE(TransparencyValue::Set(*c.value));
        }
        if (c.text) {
            ASSERT_TRUE(TransparencyValue::SetText(c.text));
        }
        // High contrast is answered through the same table of calls as the styling, which is why
        // this test uses the BackdropTest fixture.
        test::DwmStyleRecorder::highContrast = c.highContrast;
        EXPECT_EQ(IsTransparencyAllowed(), c.allowed);
    }
}

// ---- Decoding -------------------------------------------------------------------------------------------

using test::WritePng;

// Rows are stride bytes apart and a pixel takes four: with a stride of 1200, pixel (2, 1) starts
// at byte 1 * 1200 + 2 * 4 = 1208. The copy avoids reading bytes through a pointer of another
// type. Bounds are not checked, so the caller has to keep x and y inside the image.
uint32_t PixelAt(const DecodedImage& image, uint32_t x, uint32_t y) {
    uint32_t pixel = 0;
    std::memcpy(&pixel, image.pixels.data() + static_cast<size_t>(y) * image.stride + static_cast<size_t>(x) * 4, 4);
    return pixel;
}

class DecodeTest : public ::testing::Test {
protected:
    // Declared before folder_ and therefore destroyed after it, so the apartment lasts for the
    // whole test.
    test::ComApartment com_;
    test::TempDir folder_;
};

TEST_F(DecodeTest, LimitsTheLongerSideTo2048AndTruncatesTheOther) {
    struct Case {
        const char* name;
        UINT width;
        UINT height;
        uint32_t expectedWidth;
        uint32_t expectedHeight;
    };
    // The longer side becomes 2048 and the other is scaled by the same factor. For 2049 x 100 that
    // is 100 * 2048 / 2049 = 99.95, cut to 99. For 1 x 5000 it is 0.41, which would be cut to 0
    // and is raised to 1.
    const Case cases[] = {
        {"4000 x 3000", 4000, 3000, 2048, 1536},
        {"2049 x 100, sides truncated", 2049, 100, 2048, 99},
        {"1 x 5000, no side below one pixel", 1, 5000, 1, 2048},
        {"2048 x 2048 is kept", 2048, 2048, 2048, 2048},
        {"300 x 200 is kept", 300, 200, 300, 200},
    };
    constexpr uint32_t kColour = 0xFF2060A0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row writes to the same path again, so the size expected below has to come from the
        // file as it is now.
        const std::wstring path = folder_.Child(L"image.png");
        ASSERT_HRESULT_SUCCEEDED(WritePng(path, c.width, c.height, kColour));
        const DecodedImage image = DecodeImageFile(path);
        ASSERT_HRESULT_SUCCEEDED(image.hr);
        EXPECT_EQ(image.width, c.expectedWidth);
        EXPECT_EQ(image.height, c.expectedHeight);
        EXPECT_EQ(image.stride, c.expectedWidth * 4);
        // Asserted before any pixel is read, because PixelAt relies on it. It also fixes that rows
        // carry no padding: 300 x 200 takes exactly 1200 * 200 = 240000 bytes.
        ASSERT_EQ(image.pixels.size(), static_cast<size_t>(image.stride) * image.height);
        // A uniform image keeps its colour through the conversion and the scaler.
        EXPECT_TRUE(test::NearRgb(PixelAt(image, 0, 0), kColour & 0xFFFFFF, 2)) << std::hex << PixelAt(image, 0, 0);
        EXPECT_TRUE(test::NearRgb(PixelAt(image, image.width - 1, image.height - 1), kColour & 0xFFFFFF, 2));
        // The colour checks above are given the colour without its alpha, so the top byte is
        // checked apart. An opaque image has to stay opaque through the scaler.
        EXPECT_EQ(PixelAt(image, image.width / 2, image.height / 2) >> 24, 0xFFu);
    }
}

TEST_F(DecodeTest, FilesThatAreNoImageFail) {
    const std::wstring empty = folder_.Child(L"empty.png");
    const std::wstring text = folder_.Child(L"text.png");
    ASSERT_TRUE(test::WriteBytes(empty, ""));
    ASSERT_TRUE(test::WriteBytes(text, "not an image at all"));
    // Three different failures: a file without content, a file with the wrong content and a path
    // where no file was written. Each has to give a failing result with no pixels and no size.
    for (const std::wstring& path : {empty, text, folder_.Child(L"missing.png")}) {
        SCOPED_TRACE(testing::PrintToString(path));
        const DecodedImage image = DecodeImageFile(path);
        EXPECT_TRUE(FAILED(image.hr));
        EXPECT_TRUE(image.pixels.empty());
        EXPECT_EQ(image.width, 0u);
    }
}

// ---- The decode worker on a window's compositor -----------------------------------------------------------

// A decoder of the test: images of a size named by the path ("W x H"), a held path that waits until the
// test lets it go, and a path that fails; every call is counted.
struct TestDecoder {
    // Raised on the worker's thread and read on the test's thread, hence atomic.
    static inline std::atomic<int> calls{0};
    // Not guarded by a lock. A test sets it before its first request, so the value is in place
    // when the worker's thread reads it.
    static inline std::wstring heldPath;
    static inline HANDLE started = nullptr;   // set when the held path begins
    static inline HANDLE release = nullptr;   // set by the test to let it finish
    static inline HANDLE finished = nullptr;  // set when the held path returns

    // Runs on the worker's thread. L"30 x 20" gives a stride of 120 and 2400 bytes of 0xFF, while
    // a text without two non-zero numbers, such as L"broken", fails with the WIC error for a bad
    // image.
    static DecodedImage Decode(const std::wstring& path) {
        ++calls;
        DecodedImage image;
        if (path == heldPath) {
            // Signals first and waits second, so that a test knows the decode is under way. The
            // wait is limited to 20 seconds, so a decode that is never released does not block the
            // thread for good.
            SetEvent(started);
            WaitForSingleObject(release, 20000);
        }
        unsigned width = 0;
        unsigned height = 0;
        if (swscanf(path.c_str(), L"%u x %u", &width, &height) != 2 || width == 0 || height == 0) {
            image.hr = WINCODEC_ERR_BADIMAGE;
        } else {
            image.width = width;
            image.height = height;
            image.stride = width * 4;
            image.pixels.assign(static_cast<size_t>(image.stride) * height, 0xFF);
            image.hr = S_OK;
        }
        // Set while still inside the decoder, before the worker has dealt with the result. A test
        // that needs the thread to be done has to wait for the thread itself.
        if (path == heldPath) SetEvent(finished);
        return image;
    }
};

class MaterialWorkerTest : public ::testing::Test {
protected:
    // One window keeps the thread's shared device for the whole suite, so that each test's window takes
    // it instead of building its own.
    static void SetUpTestSuite() { keeper_ = std::make_unique<test::RenderWindow>(1, 1); }
    // Releases the window and its device while the program is still running normally, not during
    // the destruction of statics at exit.
    static void TearDownTestSuite() { keeper_.reset(); }
    static inline std::unique_ptr<test::RenderWindow> keeper_;

    void SetUp() override {
        ASSERT_TRUE(window_.Ready()) << window_.Compositor().lastError;
        TestDecoder::calls = 0;
        TestDecoder::heldPath.clear();
        // Manual-reset events stay set once signalled. started_ is waited on by a test and again
        // by TearDown, and an auto-reset event would let only the first of them through.
        started_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        release_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        finished_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        // The decoder is a plain function without an object, so the handles reach it through
        // statics. The fixture remains their owner.
        TestDecoder::started = started_.Get();
        TestDecoder::release = release_.Get();
        TestDecoder::finished = finished_.Get();
        SetImageDecoderForTesting(&TestDecoder::Decode);
        // A new window may start with an update region. Clearing it keeps the first wait for an
        // invalidation from ending before the worker has done anything.
        ValidateRect(window_.Hwnd(), nullptr);
    }
    void TearDown() override {
        // A held decode still running must not outlive the events it waits on.
        SetEvent(release_.Get());
        // started_ tells whether the held decode ever began. If it did not, finished_ stays unset
        // and waiting for it would take the full 20 seconds.
        if (!TestDecoder::heldPath.empty() && WaitForSingleObject(started_.Get(), 0) == WAIT_OBJECT_0) {
            WaitForSingleObject(finished_.Get(), 20000);
        }
        SetImageDecoderForTesting(nullptr);
    }

    bool WaitForInvalidation(DWORD timeoutMs = 10000) { return test::WaitForInvalidation(window_.Hwnd(), timeoutMs); }

    // Asks for the path until its bitmap comes or its decode failed, each answer after the window was
    // invalidated; the display server may invalidate it too, so one wake-up proves nothing.
    ID2D1Bitmap1* AcquireDecoded(WindowMaterial& material, const std::wstring& path) {
        ID2D1Bitmap1* bitmap = material.AcquireSourceBitmap(path);
        // Ends with a bitmap, with a failure noted for this path, or after three wake-ups. A null
        // result can thus mean a failed decode or one that did not arrive, and the caller tells
        // them apart by failedPath.
        for (int i = 0; !bitmap && material.failedPath != path && i < 3; ++i) {
            if (!WaitForInvalidation()) break;
            bitmap = material.AcquireSourceBitmap(path);
        }
        return bitmap;
    }

    // Members are destroyed in reverse order: the events first, then the window with its device,
    // and the COM apartment last.
    test::ComApartment com_;
    test::RenderWindow window_{64, 48};
    common::UniqueKernelHandle started_;
    common::UniqueKernelHandle release_;
    common::UniqueKernelHandle finished_;
};

TEST_F(MaterialWorkerTest, DecodesOnceAndKeepsTheBitmap) {
    WindowMaterial material;
    material.Attach(&window_.Compositor());
    EXPECT_EQ(material.AcquireSourceBitmap(L"30 x 20"), nullptr) << "the first request only starts the decode";
    ID2D1Bitmap1* bitmap = AcquireDecoded(material, L"30 x 20");
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetPixelSize().width, 30u);
    EXPECT_EQ(bitmap->GetPixelSize().height, 20u);
    EXPECT_EQ(material.AcquireSourceBitmap(L"30 x 20"), bitmap) << "the same bitmap every frame";
    // The path may have been asked for several times while the decode was running. One call shows
    // that such requests join the decode in progress and do not start another.
    EXPECT_EQ(TestDecoder::calls.load(), 1);
    EXPECT_EQ(material.decodedPath, L"30 x 20");
    // 30 pixels of four bytes each.
    EXPECT_EQ(material.stride, 120u);
}

TEST_F(MaterialWorkerTest, AnImageChosenBeforeTheLastWasDecodedReplacesIt) {
    WindowMaterial material;
    material.Attach(&window_.Compositor());
    TestDecoder::heldPath = L"40 x 10";
    EXPECT_EQ(material.AcquireSourceBitmap(L"40 x 10"), nullptr);
    // Without this wait the second path could replace the first before its decode began, and the
    // count of two calls below would not be certain.
    ASSERT_EQ(WaitForSingleObject(started_.Get(), 10000), WAIT_OBJECT_0);
    EXPECT_EQ(material.AcquireSourceBitmap(L"8 x 6"), nullptr);
    SetEvent(release_.Get());
    ID2D1Bitmap1* bitmap = AcquireDecoded(material, L"8 x 6");
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetPixelSize().width, 8u);
    EXPECT_EQ(material.decodedPath, L"8 x 6");
    EXPECT_EQ(material.imageWidth, 8u);
    EXPECT_EQ(material.imageHeight, 6u);
    EXPECT_TRUE(material.failedPath.empty());
    // The first image had already begun and was decoded to its end, but only the pixels of the
    // second reached the material.
    EXPECT_EQ(TestDecoder::calls.load(), 2);
    // Nothing of the first image is left to collect.
    const std::lock_guard lock(material.worker->mutex);
    EXPECT_FALSE(material.worker->result.has_value());
}

TEST_F(MaterialWorkerTest, DestructionDuringADecodeDoesNotWaitForIt) {
    auto material = std::make_unique<WindowMaterial>();
    material->Attach(&window_.Compositor());
    TestDecoder::heldPath = L"500 x 500";
    material->AcquireSourceBitmap(L"500 x 500");
    ASSERT_EQ(WaitForSingleObject(started_.Get(), 10000), WAIT_OBJECT_0);
    // Kept so that what the thread does after the material went can be looked at; the window's update
    // region cannot tell, since the display server may expose the window at any time.
    const std::shared_ptr<WindowMaterial::DecodeWorker> shared = material->worker;
    ASSERT_NE(shared, nullptr);
    LARGE_INTEGER frequency{};
    LARGE_INTEGER before{};
    LARGE_INTEGER after{};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&before);
    // The destructor runs here, on the test's thread, while the decoder is still waiting for
    // release_.
    material.reset();
    QueryPerformanceCounter(&after);
    // Ticks divided by the frequency are seconds: at 10,000,000 ticks a second, 1,000,000 ticks
    // make 100 ms.
    const double elapsedMs = 1000.0 * static_cast<double>(after.QuadPart - before.QuadPart) / frequency.QuadPart;
    EXPECT_EQ(WaitForSingleObject(finished_.Get(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the decode was still running when the destructor returned";
    // The destructor waits for the thread at most 100 ms; the rest is the slack of a loaded machine.
    EXPECT_LT(elapsedMs, 400.0);
    SetEvent(release_.Get());
    // Waits for the thread and not for finished_, which is set before the worker looks at the
    // result. The checks below describe what is left once the thread has ended.
    ASSERT_EQ(WaitForSingleObject(shared->thread.Get(), 10000), WAIT_OBJECT_0) << "the thread ends after the decode";
    const std::lock_guard lock(shared->mutex);
    EXPECT_FALSE(shared->result.has_value()) << "an abandoned decode stores nothing";
    EXPECT_EQ(shared->window, nullptr) << "and has no window left to invalidate";
    EXPECT_EQ(shared.use_count(), 1) << "the thread dropped its reference";
}

TEST_F(MaterialWorkerTest, ADeviceLossKeepsThePixelsAndDecodesNothingNew) {
    WindowMaterial material;
    material.Attach(&window_.Compositor());
    ID2D1Bitmap1* before = AcquireDecoded(material, L"16 x 12");
    ASSERT_NE(before, nullptr);
    // Kept so that the test can prove that recovery built another device; with the old one still
    // in place the checks below would show nothing.
    const uint64_t generation = window_.Compositor().deviceGeneration;

    window_.Compositor().MarkDeviceLost();
    ASSERT_TRUE(window_.Compositor().RecoverDevice()) << window_.Compositor().lastError;
    ASSERT_NE(window_.Compositor().deviceGeneration, generation);

    // Asked once, without the waiting loop of AcquireDecoded, so a bitmap that needed the worker
    // would fail here.
    ID2D1Bitmap1* after = material.AcquireSourceBitmap(L"16 x 12");
    ASSERT_NE(after, nullptr) << "made at once from the kept pixels";
    EXPECT_EQ(after->GetPixelSize().width, 16u);
    // The material notes both the context and the generation that its bitmap was made for. The
    // generation tells two devices apart even if the new context lies at the old one's address.
    EXPECT_EQ(material.sourceBitmapContext, window_.Compositor().deviceContext.Get());
    EXPECT_EQ(material.sourceBitmapGeneration, window_.Compositor().deviceGeneration);
    EXPECT_EQ(TestDecoder::calls.load(), 1) << "no new decode";
    // The new bitmap belongs to the new device: it draws there.
    const HRESULT hr = window_.Draw([&](ID2D1DeviceContext* dc) { dc->DrawBitmap(after); });
    EXPECT_HRESULT_SUCCEEDED(hr);
}

TEST_F(MaterialWorkerTest, AFailedImageIsTriedAgainOnlyAfterAnotherChoice) {
    WindowMaterial material;
    material.Attach(&window_.Compositor());
    EXPECT_EQ(material.AcquireSourceBitmap(L"broken"), nullptr);
    EXPECT_EQ(AcquireDecoded(material, L"broken"), nullptr);
    EXPECT_EQ(material.failedPath, L"broken");
    EXPECT_EQ(TestDecoder::calls.load(), 1);
    // The number of decoder calls could miss a request that is still on its way, so the worker's
    // request generation is compared as well. It is read under the mutex that the worker's thread
    // also takes.
    uint64_t generation = 0;
    {
        const std::lock_guard lock(material.worker->mutex);
        generation = material.worker->generation;
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(material.AcquireSourceBitmap(L"broken"), nullptr);
    {
        const std::lock_guard lock(material.worker->mutex);
        EXPECT_EQ(material.worker->generation, generation) << "no second decode was asked for";
    }
    EXPECT_EQ(TestDecoder::calls.load(), 1);

    // Clearing forgets the noted failure, which is what lets the very same path be asked for
    // again.
    material.ClearImage();
    EXPECT_TRUE(material.failedPath.empty());
    EXPECT_EQ(material.AcquireSourceBitmap(L"broken"), nullptr);
    EXPECT_EQ(AcquireDecoded(material, L"broken"), nullptr);
    EXPECT_EQ(material.failedPath, L"broken");
    EXPECT_EQ(TestDecoder::calls.load(), 2) << "tried again after the image was cleared";
}

TEST_F(MaterialWorkerTest, NothingWithoutACompositorOrAPath) {
    WindowMaterial material;
    EXPECT_EQ(material.AcquireSourceBitmap(L"8 x 8"), nullptr);
    EXPECT_EQ(material.worker, nullptr) << "no worker without a compositor";
    material.Attach(&window_.Compositor());
    EXPECT_EQ(material.AcquireSourceBitmap(L""), nullptr);
    EXPECT_EQ(material.worker, nullptr);
    EXPECT_EQ(TestDecoder::calls.load(), 0);
    ASSERT_NE(AcquireDecoded(material, L"8 x 8"), nullptr);
    // The bitmap belongs to the compositor's device and has to go with it, while the decoded
    // pixels are ordinary memory and do not depend on any device.
    material.Attach(nullptr);
    EXPECT_EQ(material.sourceBitmap.Get(), nullptr) << "unbinding releases the bitmaps";
    EXPECT_EQ(material.AcquireSourceBitmap(L"8 x 8"), nullptr);
    EXPECT_FALSE(material.pixels.empty()) << "the pixels stay for the next compositor";
    material.Attach(&window_.Compositor());
    EXPECT_NE(material.AcquireSourceBitmap(L"8 x 8"), nullptr);
    // Still the one decode from before the unbinding: the last bitmap was made from the kept
    // pixels, within a single call.
    EXPECT_EQ(TestDecoder::calls.load(), 1);
}

// The real decoder end to end: the PNG file's size arrives as the bitmap's.
TEST_F(MaterialWorkerTest, DecodesAFileOnTheWorker) {
    // Takes out the decoder that SetUp installed, so that the worker reads the file itself.
    SetImageDecoderForTesting(nullptr);
    test::TempDir folder;
    const std::wstring path = folder.Child(L"background.png");
    // The size comes from the decode test, where 2049 x 100 becomes 2048 x 99. The result thus
    // shows that the size limit holds on the worker's path too.
    ASSERT_HRESULT_SUCCEEDED(WritePng(path, 2049, 100, 0xFF808080));
    WindowMaterial material;
    material.Attach(&window_.Compositor());
    ID2D1Bitmap1* bitmap = AcquireDecoded(material, path);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_TRUE(material.failedPath.empty());
    EXPECT_EQ(bitmap->GetPixelSize().width, 2048u);
    EXPECT_EQ(bitmap->GetPixelSize().height, 99u);
}

}  // namespace
}  // namespace quorl::ui
