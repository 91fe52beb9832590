// The colour picker: the 8-bit HSV conversions, the captured picture (size at two scales and what it
// shows), and the real picker window driven from inside its own loop: typing into its boxes, the
// hexadecimal filter, drags and buttons, light dismissal by a click on the owner, the owner's close
// waiting for the picker, and the paint messages handled during the slide-in.

#include "ui/popups/color_picker.h"

#include "tests/support/render_harness.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine.h"
#include "tests/ui/modal_test_windows.h"
#include "ui/graphics/accent_shades.h"
#include "ui/graphics/card_colors.h"
#include "common/modal_loops.h"
#include "tests/support/frame_colours.h"

#include <windows.h>
#include <d2d1effects.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace quorl::ui {
namespace {

using quorl::test::kTestAccent;

// Hue is in degrees and wraps; saturation and value run from 0 to 255 and are clamped. Hue 420
// becomes 60 (yellow) and -60 becomes 300 (magenta). At hue 30 green lies halfway, 127.5, and must
// round up to 0x80. Saturation 128 leaves 255 - 128 = 127, hence 0x7F.
TEST(PickerHsv, HsvToRgbWrapsTheHueClampsTheRestAndRoundsHalvesUp) {
    const struct {
        const char* name;
        int32_t hue, saturation, value;
        uint32_t expected;
    } rows[] = {
        {"red", 0, 255, 255, 0xFF0000},
        {"green", 120, 255, 255, 0x00FF00},
        {"blue", 240, 255, 255, 0x0000FF},
        {"past a full turn", 420, 255, 255, 0xFFFF00},
        {"negative hue", -60, 255, 255, 0xFF00FF},
        {"half step rounds up", 30, 255, 255, 0xFF8000},
        {"half saturation", 0, 128, 255, 0xFF7F7F},
        {"grey", 200, 0, 100, 0x646464},
        {"clamped saturation and value", 0, 300, -5, 0x000000},
        {"clamped value", 240, 255, 999, 0x0000FF},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(HsvToRgb(row.hue, row.saturation, row.value), row.expected) << row.name;
    }
}

// The three numbers are whole, so a round trip may lose a step. 0x2FDFF1 has hue 185.57 and
// saturation 205.27, stored as 186 and 205; going back, green comes out at 221.6, which is 222 or
// 0xDE instead of 0xDF. Such a loss is the expected result here, so a change of rounding shows up
// in this table.
TEST(PickerHsv, RgbToHsvAndBackAsATable) {
    const struct {
        const char* name;
        uint32_t rgb;
        int32_t hue, saturation, value;
        uint32_t back;  // HsvToRgb of the three
    } rows[] = {
        {"red", 0xFF0000, 0, 255, 255, 0xFF0000},
        {"green", 0x00FF00, 120, 255, 255, 0x00FF00},
        {"blue", 0x0000FF, 240, 255, 255, 0x0000FF},
        {"red ties with blue, red wins", 0xFF00FF, 300, 255, 255, 0xFF00FF},
        {"grey has hue 0", 0x808080, 0, 0, 128, 0x808080},
        {"black", 0x000000, 0, 0, 0, 0x000000},
        {"white", 0xFFFFFF, 0, 0, 255, 0xFFFFFF},
        {"brown round-trips", 0x804020, 20, 191, 128, 0x804020},
        {"cyan loses a step of green", 0x2FDFF1, 186, 205, 241, 0x2FDEF1},
        {"top byte ignored", 0xAB0000FF, 240, 255, 255, 0x0000FF},
    };
    for (const auto& row : rows) {
        // -1 is outside the range of each output, so a value that RgbToHsv leaves unwritten fails
        // the comparison instead of passing by chance as 0.
        int32_t h = -1, s = -1, v = -1;
        RgbToHsv(row.rgb, h, s, v);
        EXPECT_EQ(h, row.hue) << row.name;
        EXPECT_EQ(s, row.saturation) << row.name;
        EXPECT_EQ(v, row.value) << row.name;
        // Feeds the measured numbers back, not the row's, so both directions are tested as a pair.
        EXPECT_EQ(HsvToRgb(h, s, v), row.back) << row.name;
    }
}

// The parts at scale 1, in window pixels (the card lies 20 pixels inside the window).
constexpr POINT kFieldPoint{100, 100};
// Each click toggles the first three boxes between R, G, B and H, S, V, so a test has to keep
// track of the mode it is in.
constexpr POINT kModeButton{80, 352};
// The two buttons are 128 pixels apart; the picture test samples the same spot of each one, at x
// 50 and x 178.
constexpr POINT kAcceptButton{102, 593};
constexpr POINT kCancelButton{230, 593};

// Pixels are packed as 0xAARRGGBB: shift 24 gives alpha, 16 red, 8 green and 0 blue.
int Channel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }

// Fixture members outlive the locals of a test body, so COM is still initialised while the render
// windows of the tests are torn down. Keep com_ first: members are destroyed in reverse order.
class PickerPictureTest : public ::testing::Test {
protected:
    test::ComApartment com_;
    test::TempDir dir_;
};

// The card is 292 by 599 and scales, while the 20-pixel margin on each side does not: 292 * 1.5 +
// 40 = 478, and 599 * 1.5 + 40 = 938.5, rounded up to 939. Scale 0.25 is raised to 0.5, which
// gives 146 + 40 = 186 and 299.5 + 40, rounded up to 340.
TEST_F(PickerPictureTest, ThePictureIs332By639AtScale1And478By939AtScale1Point5) {
    const struct {
        float scale;
        int width, height;
    } rows[] = {{1.0f, 332, 639}, {1.5f, 478, 939}, {0.25f, 186, 340}};
    for (const auto& row : rows) {
        // The window is only there for its compositor; its 8 by 8 client area has no bearing on
        // the size of the picture.
        test::RenderWindow window(8, 8, row.scale);
        ASSERT_TRUE(window.Ready()) << window.Compositor().lastError;
        const std::wstring path = dir_.Child(L"picker.png");
        ASSERT_TRUE(RenderColorPickerToPng(&window.Compositor(), path, true, kTestAccent, row.scale)) << row.scale;
        const test::Pixels pixels = test::DecodePng(path);
        EXPECT_EQ(pixels.width, row.width) << row.scale;
        EXPECT_EQ(pixels.height, row.height) << row.scale;
    }
}

// The sample points are fixed pixels for scale 1. The field's top-left corner is at (38, 34), so
// field column c and row r are read at (38 + c, 34 + r). A change to the card's layout means these
// points have to move with it.
TEST_F(PickerPictureTest, ThePictureShowsTheCardTheFieldTheRingTheHoveredAcceptAndTheCheckerboard) {
    test::RenderWindow window(8, 8, 1.0f);
    ASSERT_TRUE(window.Ready()) << window.Compositor().lastError;
    const struct {
        bool dark;
        uint32_t card;
    } rows[] = {{true, 0x2B2B2B}, {false, 0xF9F9F9}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.dark ? "dark" : "light");
        const std::wstring path = dir_.Child(row.dark ? L"dark.png" : L"light.png");
        ASSERT_TRUE(RenderColorPickerToPng(&window.Compositor(), path, row.dark, kTestAccent, 1.0f));
        const test::Pixels pixels = test::DecodePng(path);
        ASSERT_EQ(pixels.width, 332);

        EXPECT_LT(Channel(pixels.At(2, 2), 24), 32) << "the margin is transparent but for the shadow";
        // Five pixels inside the card's left edge, where no control lies: fully opaque and in the
        // plain card colour.
        EXPECT_EQ(Channel(pixels.At(25, 320), 24), 255);
        EXPECT_TRUE(test::NearRgb(pixels.At(25, 320), row.card, 2)) << std::hex << pixels.At(25, 320);

        // Field column 128, row 64: hue 180, saturation 191, value 255.
        EXPECT_TRUE(test::NearRgb(pixels.At(38 + 128, 34 + 64), 0x40FFFF, 3)) << std::hex << pixels.At(166, 98);
        // The same pixel is compared with HsvToRgb as well, which ties the drawn gradient to the
        // conversion used for picking. Column 128 of 0 to 255 is 128 * 359 / 255, about 180
        // degrees, and row 64 is saturation 255 - 64 = 191.
        EXPECT_TRUE(test::NearRgb(pixels.At(38 + 128, 34 + 64), HsvToRgb(180, 191, 255), 3));
        // The field's corner is rounded off: the card shows there.
        EXPECT_TRUE(test::NearRgb(pixels.At(38, 34), row.card, 8)) << std::hex << pixels.At(38, 34);

        // Colour 0x2FDFF1 is hue 186, saturation 205: a black ring around (170.1, 84).
        const uint32_t ring = pixels.At(178, 84);
        // The pixel lies 8 to the right of the ring's centre. The sum of the three channels is
        // tested rather than pure black, since a smoothed edge lets some of the cyan field
        // through.
        EXPECT_LT(Channel(ring, 16) + Channel(ring, 8) + Channel(ring, 0), 120) << std::hex << ring;

        // The accept button is shown hovered, the cancel button not.
        EXPECT_FALSE(test::NearRgb(pixels.At(50, 582), row.card, 2)) << std::hex << pixels.At(50, 582);
        // This is the same place within its button as the pixel above, 128 further right, so the
        // hover fill is what tells the two apart.
        EXPECT_TRUE(test::NearRgb(pixels.At(178, 582), row.card, 2)) << std::hex << pixels.At(178, 582);

        // The alpha row's transparent end shows 4-pixel squares: white then grey in the second column.
        const uint32_t upper = pixels.At(166, 532);
        // Five rows below the first sample, which with 4-pixel squares lands in the next square of
        // the same column.
        const uint32_t lower = pixels.At(166, 537);
        EXPECT_GT(Channel(lower, 8), Channel(upper, 8) + 25) << std::hex << upper << " " << lower;
        // On the dark card, whose green is 0x2B or 43, this fails if the card shows through where
        // the checkerboard should be.
        EXPECT_GT(Channel(upper, 8), 150) << "light grey, not the card";
    }
}

// Both refusals must report false, and the one with a usable path must leave no file behind. The
// compositor is checked first with ASSERT, so that the empty path is the sole reason for the
// second refusal.
TEST_F(PickerPictureTest, NothingIsWrittenWithoutACompositorOrAPath) {
    test::RenderWindow window(8, 8, 1.0f);
    ASSERT_TRUE(window.Ready());
    EXPECT_FALSE(RenderColorPickerToPng(nullptr, dir_.Child(L"a.png"), true, kTestAccent, 1.0f));
    EXPECT_FALSE(RenderColorPickerToPng(&window.Compositor(), L"", true, kTestAccent, 1.0f));
    EXPECT_EQ(GetFileAttributesW(dir_.Child(L"a.png").c_str()), INVALID_FILE_ATTRIBUTES);
}

// A crop effect with its default rectangle passes its whole input through, so the output is a
// plain 8 by 8 square whose place and size can be counted in pixels.
TEST(EffectOutput, TheWholeOutputIsDrawnAtTheOffsetAndNothingWithoutAnEffect) {
    if (test::IsRunningUnderWine()) {
        GTEST_SKIP() << "Wine's Direct2D creates effects but draws nothing of an effect's output";
    }
    test::ComApartment com;
    test::RenderWindow window(40, 40);
    ASSERT_TRUE(window.Ready());
    // Builds the frame callback for one case. The flag is captured by value because the returned
    // function runs after this call has ended.
    const auto draw = [](bool withEffect) {
        return [withEffect](ID2D1DeviceContext* dc) {
            // Opaque black underneath means that red pixels can come from nothing but the effect.
            dc->Clear(D2D1_COLOR_F{0, 0, 0, 1});
            // Opaque red in B8G8R8A8 order, already premultiplied since alpha is 255. The pitch of
            // 32 given below is 8 pixels of 4 bytes.
            std::vector<uint32_t> red(8 * 8, 0xFFFF0000u);
            const D2D1_BITMAP_PROPERTIES properties{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96};
            Microsoft::WRL::ComPtr<ID2D1Bitmap> square;
            Microsoft::WRL::ComPtr<ID2D1Effect> effect;
            // If either object can't be created the frame stays black, and the count of 64 in the
            // first round then fails.
            if (FAILED(dc->CreateBitmap(D2D1_SIZE_U{8, 8}, red.data(), 32, &properties, &square)) ||
                FAILED(dc->CreateEffect(CLSID_D2D1Crop, &effect))) {
                return;
            }
            effect->SetInput(0, square.Get());
            // Nearest-neighbour sampling at a whole-pixel offset keeps the edges hard, so the
            // square covers x 10 to 17 and y 20 to 27 exactly.
            DrawEffectOutput(dc, withEffect ? effect.Get() : nullptr, D2D1_POINT_2F{10, 20},
                             D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR, D2D1_COMPOSITE_MODE_SOURCE_OVER);
            // A missing device context has to be tolerated as well; this call runs in both rounds
            // and must simply return.
            DrawEffectOutput(nullptr, effect.Get(), D2D1_POINT_2F{0, 0}, D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR,
                             D2D1_COMPOSITE_MODE_SOURCE_OVER);
        };
    };
    const auto isRed = [](uint32_t pixel) { return test::NearRgb(pixel, 0xFF0000, 8); };
    ASSERT_HRESULT_SUCCEEDED(window.Draw(draw(true)));
    const test::Pixels drawn = window.ReadBack();
    EXPECT_EQ(drawn.Count(isRed), 64) << "the whole 8 x 8 output";
    // Two opposite corner pixels are red and their outer neighbours in the same row are not, which
    // catches a shift that the count alone would miss.
    EXPECT_TRUE(isRed(drawn.At(10, 20)) && isRed(drawn.At(17, 27)) && !isRed(drawn.At(9, 20)) && !isRed(drawn.At(18, 27)))
        << "at the offset";
    ASSERT_HRESULT_SUCCEEDED(window.Draw(draw(false)));
    EXPECT_EQ(window.ReadBack().Count(isRed), 0);
}

// A top-level owner that records the clicks it gets and, like a main window's drawn close button,
// closes itself on a left click, waiting while a modal loop runs over it.
class ClickOwner {
public:
    // The object hands itself to CreateWindowExW so that Procedure can find it from WM_NCCREATE
    // on. From the second owner on the class already exists and registering it fails, which is
    // harmless because the first registration has the same procedure.
    ClickOwner() {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = Procedure;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QuorlTestClickOwner";
        RegisterClassExW(&wc);
        window_ = CreateWindowExW(0, wc.lpszClassName, L"Owner", WS_OVERLAPPEDWINDOW, 60, 60, 400, 300, nullptr,
                                  nullptr, wc.hInstance, this);
        // Shown without activation, so the owner doesn't take the focus while a test is being set
        // up.
        if (window_ != nullptr) ShowWindow(window_, SW_SHOWNOACTIVATE);
    }
    // The window keeps a raw pointer to this object, so it has to go first. If it was already
    // closed by a click, WM_NCDESTROY has cleared window_ and nothing is left to do.
    ~ClickOwner() {
        if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
    }
    // A copy would share the handle while the window still pointed at the original, and both
    // destructors would want to destroy it.
    ClickOwner(const ClickOwner&) = delete;
    ClickOwner& operator=(const ClickOwner&) = delete;

    HWND Get() const { return window_; }
    int rightClicks = 0;
    int leftClicks = 0;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            SetWindowLongPtrW(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        }
        // Still null for messages that come before WM_NCCREATE, such as WM_GETMINMAXINFO; those go
        // straight to the default handling.
        auto* self = reinterpret_cast<ClickOwner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self != nullptr) {
            if (message == WM_RBUTTONDOWN) ++self->rightClicks;
            if (message == WM_LBUTTONDOWN) {
                ++self->leftClicks;
                // Sent, as the system's own caption buttons send their close: it arrives while the
                // click is still being dispatched by whatever loop runs.
                SendMessageW(window, WM_CLOSE, 0, 0);
            }
            if (message == WM_CLOSE) {
                // While a modal loop runs over this window the close is put off and nothing is
                // destroyed here. Destroying the owner now would pull it away under the PickColor
                // call that is still on the stack.
                if (DeferWhileModal(window, message, wParam, lParam)) return 0;
                DestroyWindow(window);
                return 0;
            }
            // The last message of the window. Clearing the handle makes Get() return null and
            // keeps the destructor from using a handle that the system may have given to another
            // window.
            if (message == WM_NCDESTROY) self->window_ = nullptr;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    HWND window_ = nullptr;
};

// Looks only at top-level windows of the calling thread, which is where the picker's loop runs.
// Hidden windows are listed too, so it is found at whatever stage it is in. Returns null when none
// is open; tests use that as proof that the picker is gone.
HWND FindPicker() {
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM context) -> BOOL {
            wchar_t name[64]{};
            GetClassNameW(window, name, 64);
            // A wstring against the class name compares the text, not pointers. Returning TRUE
            // goes on to the next window; FALSE stops at the first match.
            if (std::wstring(name) != kColorPickerWindowClass) return TRUE;
            *reinterpret_cast<HWND*>(context) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Control identifiers start at 1 and field numbers at 0. Fields 0 to 2 are R, G, B or H, S, V
// depending on the mode, and field 3 is alpha.
HWND Edit(int field) { return GetDlgItem(FindPicker(), field + 1); }

// Holds at most 63 characters, plenty for the boxes. The buffer starts zeroed, so a missing box
// reads as an empty string.
std::wstring TextOf(HWND window) {
    wchar_t text[64]{};
    GetWindowTextW(window, text, 64);
    return text;
}

// Typed as a user types over a selected box: every character through the EDIT's own key handling.
void Type(HWND edit, std::wstring_view text) {
    // With everything selected the first accepted character replaces the old text. If all
    // characters are refused, the old text stays, which the filter test relies on.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    // Sent, not posted: the box has taken each character, and the picker has reacted to the
    // change, before the next one goes in.
    for (wchar_t c : text) SendMessageW(edit, WM_CHAR, c, 1);
}

// Press, move with the button held, release, in client coordinates. The move in between makes this
// serve as a drag when the two points differ, and as a plain click when they are equal.
void Click(HWND window, POINT down, POINT up) {
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(down.x, down.y));
    SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(up.x, up.y));
    SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(up.x, up.y));
}
void Click(HWND window, POINT at) { Click(window, at, at); }

// Enter goes to the picker itself, not to a box. The picker is looked up at the time of the call,
// so this works only from a step that runs while it is open.
void Accept() { SendMessageW(FindPicker(), WM_KEYDOWN, VK_RETURN, 1); }

// Pick blocks until the picker closes, so a test first queues its step with script_.Post and then
// calls Pick. The step runs inside the picker's loop, may capture locals by reference, and must
// end by closing the picker, or Pick would not return.
class PickerWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { keeper_ = std::make_unique<test::RenderWindow>(8, 8); }
    static void TearDownTestSuite() { keeper_.reset(); }

    // Opens the picker over the owner with the steps queued to run inside its loop.
    bool Pick(HWND owner, uint32_t initial, uint32_t* result, POINT at = {120, 80}) {
        // Scale 1 is fixed here because the button and field points above are pixels at that
        // scale.
        return PickColor(owner, &keeper_->Compositor(), nullptr, 1.0f, at, initial, true, result);
    }

    test::ComApartment com_;
    test::ScriptWindow script_;
    test::TestOwner owner_;
    static inline std::unique_ptr<test::RenderWindow> keeper_;
};

// The colour the boxes show: from the hexadecimal box, or from the R, G and B boxes in RGB mode.
uint32_t HexBoxColour() { return static_cast<uint32_t>(std::wcstoul(TextOf(Edit(kPickerHexField)).c_str() + 1, nullptr, 16)) & 0xFFFFFF; }
uint32_t RgbBoxesColour() {
    uint32_t rgb = 0;
    // Each box is shifted in from the right, so the first one ends up on top: 18, 52 and 86 give
    // 0x123456.
    for (int k = 0; k < 3; ++k) rgb = (rgb << 8) | static_cast<uint32_t>(std::wcstoul(TextOf(Edit(k)).c_str(), nullptr, 10));
    return rgb;
}

// Every row starts from 0x102030 (set through the hexadecimal box); the last row's colour is returned.
TEST_F(PickerWindowTest, NumbersTypedIntoTheBoxesAreClampedToTheirRowAndTheBoxShowsTheClampedNumber) {
    // The starting colour 0x102030 is hue 210, saturation 170 and value 48, which explains the H
    // and S rows: one number is replaced by its clamped form and the other two stay. 77 is 0x4D,
    // hence 0x104D30. The alpha row must not touch the colour.
    const struct {
        const char* name;
        bool hsv;
        int field;
        std::wstring typed;
        std::wstring shown;
        uint32_t expected;
    } rows[] = {
        {"77 in G", false, 1, L"77", L"77", 0x104D30},
        {"300 in A leaves the colour", false, 3, L"300", L"255", 0x102030},
        {"400 in H", true, 0, L"400", L"359", HsvToRgb(359, 170, 48)},
        {"999 in S", true, 1, L"999", L"255", HsvToRgb(210, 255, 48)},
        {"400 in R", false, 0, L"400", L"255", 0xFF2030},
    };
    std::vector<std::wstring> shown;
    std::vector<uint32_t> colours;
    script_.Post([&] {
        bool hsv = false;
        for (const auto& row : rows) {
            // Writing the hexadecimal box sets all channels at once in either mode, so what the
            // previous row left behind doesn't matter.
            SetWindowTextW(Edit(kPickerHexField), L"#ff102030");
            // The button toggles, so it is clicked only when the row needs the other mode; hsv
            // mirrors the picker's state and has to be updated along with it.
            if (row.hsv != hsv) {
                Click(FindPicker(), kModeButton);
                hsv = row.hsv;
            }
            Type(Edit(row.field), row.typed);
            shown.push_back(TextOf(Edit(row.field)));
            // Read from the hexadecimal box because it shows the colour in both modes, whereas
            // boxes 0 to 2 may hold H, S and V.
            colours.push_back(HexBoxColour());
        }
        Accept();
    });
    uint32_t result = 0;
    EXPECT_TRUE(Pick(owner_.Get(), 0x000000, &result));
    // Stops before the loop indexes the vectors if the step ended early.
    ASSERT_EQ(shown.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(shown[i], rows[i].shown) << rows[i].name;
        EXPECT_EQ(colours[i], rows[i].expected) << rows[i].name << std::hex << " got " << colours[i];
    }
    EXPECT_EQ(result, 0xFF2030u) << std::hex << result;
}

// Every row starts from 0xFF123456; the last row's colour is returned, without its alpha.
TEST_F(PickerWindowTest, TheHexBoxTakesSixOrEightDigitsAndNothingElse) {
    // Untyped rows are set as a whole with SetWindowTextW, which gets past the key filter, as a
    // paste can; this is how malformed text reaches the parser. Eight digits are alpha first: in
    // #80FF0000 the 0x80 is alpha 128 and the rest is red.
    const struct {
        const char* name;
        std::wstring text;
        bool typed;
        uint32_t expected;
        std::wstring alpha;
    } rows[] = {
        {"ff0000 typed", L"ff0000", true, 0xFF0000, L"255"},
        {"#00ff00 pasted", L"#00ff00", false, 0x00FF00, L"255"},
        {"five digits", L"#ff000", false, 0x123456, L"255"},
        {"seven digits", L"#ff0000f", false, 0x123456, L"255"},
        {"a g among six", L"#ff00g0", false, 0x123456, L"255"},
        {"two signs", L"##ff0000", false, 0x123456, L"255"},
        {"#80FF0000 typed", L"#80FF0000", true, 0xFF0000, L"128"},
    };
    std::vector<uint32_t> colours;
    std::vector<std::wstring> alphas;
    script_.Post([&] {
        const HWND hex = Edit(kPickerHexField);
        for (const auto& row : rows) {
            // Puts alpha back to 255 as well, so a rejected row has known values to fall back to.
            SetWindowTextW(hex, L"#ff123456");
            if (row.typed) {
                Type(hex, row.text);
            } else {
                SetWindowTextW(hex, row.text.c_str());
            }
            // The R, G and B boxes tell whether the text was taken. The hexadecimal box can't,
            // since it is the one holding the malformed text while the colour stays at the last
            // valid one.
            colours.push_back(RgbBoxesColour());
            alphas.push_back(TextOf(Edit(3)));
        }
        Accept();
    });
    uint32_t result = 0;
    EXPECT_TRUE(Pick(owner_.Get(), 0x000000, &result));
    ASSERT_EQ(colours.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(colours[i], rows[i].expected) << rows[i].name << std::hex << " got " << colours[i];
        EXPECT_EQ(alphas[i], rows[i].alpha) << rows[i].name;
    }
    EXPECT_EQ(result, 0xFF0000u) << "alpha 0x80 is not part of the result";
}

TEST_F(PickerWindowTest, OnlyHexDigitsAndTheSignCanBeTypedInTheHexBoxAndOnlyDigitsInTheNumberBoxes) {
    std::vector<std::wstring> texts;
    script_.Post([&] {
        const HWND hex = Edit(kPickerHexField);
        // Built inside the step, because the boxes exist only while the picker is open. The second
        // row types over the selected result of the first, and as each of its characters is
        // refused the selection is not deleted.
        const struct {
            HWND edit;
            std::wstring typed;
        } rows[] = {
            {hex, L"gx #Af9"},
            {hex, L"G-zZ"},
            {Edit(0), L"1a2 "},
        };
        for (const auto& row : rows) {
            Type(row.edit, row.typed);
            texts.push_back(TextOf(row.edit));
        }
        // Escape cancels, so the caller gets the initial colour back no matter what the boxes say.
        SendMessageW(FindPicker(), WM_KEYDOWN, VK_ESCAPE, 1);
    });
    uint32_t result = 0;
    EXPECT_FALSE(Pick(owner_.Get(), 0x123456, &result));
    EXPECT_EQ(result, 0x123456u);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], L"#Af9") << "g, x and the space are swallowed";
    EXPECT_EQ(texts[1], L"#Af9") << "nothing of G-zZ gets in, not even over the selection";
    EXPECT_EQ(texts[2], L"12");
}

TEST_F(PickerWindowTest, ARightClickOnTheOwnerCancelsThePickerAndStillReachesTheOwner) {
    ClickOwner owner;
    ASSERT_NE(owner.Get(), nullptr);
    int depthWhileOpen = 0;
    script_.Post([&] {
        depthWhileOpen = ModalLoopDepth(owner.Get());
        // Changes the colour first; otherwise the initial colour in the result would not prove
        // that the change was dropped.
        Type(Edit(0), L"255");
        // Posted, so that the picker's own loop fetches it and can see a click meant for another
        // window. A sent message would go directly to the owner's procedure and pass the loop by.
        PostMessageW(owner.Get(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, 10));
    });
    uint32_t result = 0;
    EXPECT_FALSE(Pick(owner.Get(), 0x000000, &result));
    EXPECT_EQ(result, 0x000000u) << "cancelled: the initial colour";
    EXPECT_EQ(owner.rightClicks, 1);
    EXPECT_EQ(depthWhileOpen, 1);
    EXPECT_EQ(ModalLoopDepth(owner.Get()), 0);
    EXPECT_EQ(FindPicker(), nullptr);
}

TEST_F(PickerWindowTest, AClickOnTheOwnersCloseButtonClosesTheOwnerOnlyAfterThePickerReturned) {
    ClickOwner owner;
    ASSERT_NE(owner.Get(), nullptr);
    // A copy of the handle, because the owner clears its own when the window is destroyed, and the
    // last check has to ask about the old one.
    const HWND ownerWindow = owner.Get();
    script_.Post([&] { PostMessageW(ownerWindow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(380, 5)); });
    uint32_t result = 0;
    EXPECT_FALSE(Pick(ownerWindow, 0x445566, &result));
    EXPECT_EQ(result, 0x445566u);
    EXPECT_EQ(owner.leftClicks, 1) << "the click reached the owner";
    EXPECT_TRUE(IsWindow(ownerWindow)) << "the owner outlives the picker's loop";
    // The put-off close needs a running message loop; this one pumps until the window is gone, for
    // 5 seconds at most.
    EXPECT_TRUE(test::PumpUntil([&] { return !IsWindow(ownerWindow); }, 5000)) << "then its close is carried out";
}

// A window whose paints record what the picker looked like at that moment.
class PaintProbe {
public:
    PaintProbe() {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = Procedure;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QuorlTestPaintProbe";
        RegisterClassExW(&wc);
        window_ = CreateWindowExW(WS_EX_NOACTIVATE, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 600, 40, 60, 60,
                                  nullptr, nullptr, wc.hInstance, this);
        // Forces the first paint out while armed is still false, so it is not taken for one during
        // the slide-in.
        UpdateWindow(window_);
    }
    ~PaintProbe() {
        if (window_ != nullptr) DestroyWindow(window_);
    }
    PaintProbe(const PaintProbe&) = delete;
    PaintProbe& operator=(const PaintProbe&) = delete;

    HWND Get() const { return window_; }
    // Paints are counted and examined only once this is set.
    bool armed = false;
    bool paintedWhileGliding = false;
    int paints = 0;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            SetWindowLongPtrW(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        }
        auto* self = reinterpret_cast<PaintProbe*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == WM_PAINT && self != nullptr) {
            PAINTSTRUCT paint{};
            // BeginPaint validates the window. Without it the system would keep sending WM_PAINT,
            // and the loop would never come to rest.
            BeginPaint(window, &paint);
            EndPaint(window, &paint);
            // The order matters: paints goes up only while armed, and just the first armed paint
            // is examined, so a later one can't overwrite the answer.
            if (self->armed && self->paints++ == 0) {
                // During the slide-in the boxes already exist but are hidden. A picker with a
                // hidden first box is therefore taken as still moving.
                const HWND edit = Edit(0);
                self->paintedWhileGliding = FindPicker() != nullptr && edit != nullptr && !IsWindowVisible(edit);
            }
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    HWND window_ = nullptr;
};

TEST_F(PickerWindowTest, OtherWindowsPaintDuringTheSlideIn) {
    PaintProbe probe;
    ASSERT_NE(probe.Get(), nullptr);
    probe.armed = true;
    // Marks the probe as dirty; the paint arrives when a loop next dispatches messages, which is
    // the picker's once Pick runs.
    InvalidateRect(probe.Get(), nullptr, FALSE);
    script_.Post([] { SendMessageW(FindPicker(), WM_KEYDOWN, VK_ESCAPE, 1); });
    uint32_t result = 0;
    EXPECT_FALSE(Pick(owner_.Get(), 0x123456, &result));
    EXPECT_GE(probe.paints, 1);
    EXPECT_TRUE(probe.paintedWhileGliding) << "painted before the edit boxes were shown, so during the slide-in";
}

// At scale 1 the window is 332 by 639. Asked for at work.right - 10, it is moved left to start at
// work.right - 332; a point above and left of the screen is pulled to the corner. The first row
// needs a work area of at least 432 by 669 to stay where it was asked for.
TEST_F(PickerWindowTest, ThePickerIsPlacedAtThePointAndKeptInsideTheWorkArea) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT work = monitor.rcWork;
    const struct {
        const char* name;
        POINT at;
        RECT expected;
    } rows[] = {
        {"where asked", {work.left + 100, work.top + 30},
         {work.left + 100, work.top + 30, work.left + 432, work.top + 669}},
        {"near the right edge", {work.right - 10, work.top + 5},
         {work.right - 332, work.top + 5, work.right, work.top + 644}},
        {"above and left of the screen", {work.left - 500, work.top - 500},
         {work.left, work.top, work.left + 332, work.top + 639}},
    };
    for (const auto& row : rows) {
        RECT frame{};
        script_.Post([&] {
            GetWindowRect(FindPicker(), &frame);
            // A close request counts as a cancel, so PickColor returns false in every row.
            SendMessageW(FindPicker(), WM_CLOSE, 0, 0);
        });
        uint32_t result = 0;
        EXPECT_FALSE(PickColor(owner_.Get(), &keeper_->Compositor(), nullptr, 1.0f, row.at, 0x123456, false, &result))
            << row.name;
        EXPECT_EQ(frame.left, row.expected.left) << row.name;
        EXPECT_EQ(frame.top, row.expected.top) << row.name;
        EXPECT_EQ(frame.right, row.expected.right) << row.name;
        EXPECT_EQ(frame.bottom, row.expected.bottom) << row.name;
    }
}

// A button answers only if the release lands on the button that was pressed. A press on accept
// released over cancel does neither and leaves the picker open.
TEST_F(PickerWindowTest, AcceptAndCancelAnswerOnlyWhenPressAndReleaseMeetOnOneButton) {
    const struct {
        const char* name;
        POINT down, up;
        bool closes;
        bool accepted;
    } rows[] = {
        {"accept", kAcceptButton, kAcceptButton, true, true},
        {"cancel", kCancelButton, kCancelButton, true, false},
        {"accept released over cancel", kAcceptButton, kCancelButton, false, false},
        {"cancel released over accept", kCancelButton, kAcceptButton, false, false},
    };
    for (const auto& row : rows) {
        bool stillOpen = false;
        script_.Post([&] {
            // 200 in the blue box turns 0x112233 into 0x1122C8, so an accepted result differs from
            // a cancelled one.
            Type(Edit(2), L"200");
            Click(FindPicker(), row.down, row.up);
            // Queued from within the first step, so it looks after the click has been dealt with.
            // If the picker is still open, Escape ends it; otherwise Pick would not return.
            script_.Post([&] {
                stillOpen = FindPicker() != nullptr;
                if (stillOpen) SendMessageW(FindPicker(), WM_KEYDOWN, VK_ESCAPE, 1);
            });
        });
        uint32_t result = 0;
        EXPECT_EQ(Pick(owner_.Get(), 0x112233, &result), row.accepted) << row.name;
        EXPECT_EQ(result, row.accepted ? 0x1122C8u : 0x112233u) << row.name;
        // When the click closed the picker, the second step may still be waiting. It writes to
        // stillOpen, a local of this round, so it has to run before the value is checked and goes
        // out of scope.
        test::PumpUntil([&] { return script_.Pending() == 0; }, 2000);
        EXPECT_EQ(stillOpen, !row.closes) << row.name;
    }
}

TEST_F(PickerWindowTest, DraggingTheFieldToTheFarCornerGivesHue359AndSaturation0) {
    std::wstring hue, saturation;
    script_.Post([&] {
        const HWND picker = FindPicker();
        // The release lies far outside the window. The drag must go on there and clamp to the last
        // column and row, which are hue 359 and saturation 0.
        Click(picker, kFieldPoint, POINT{2000, 2000});
        // The boxes show hue and saturation only in HSV mode, so the mode is switched before
        // reading them.
        Click(picker, kModeButton);
        hue = TextOf(Edit(0));
        saturation = TextOf(Edit(1));
        Accept();
    });
    uint32_t result = 0;
    EXPECT_TRUE(Pick(owner_.Get(), 0x6040A0, &result));
    EXPECT_EQ(hue, L"359");
    EXPECT_EQ(saturation, L"0");
    // The value is the largest channel of 0x6040A0, 0xA0, and the field leaves it alone; with
    // saturation 0 all three channels take it.
    EXPECT_EQ(result, 0xA0A0A0u) << "no saturation at the value kept: a grey";
}

// A grey has no hue of its own, so the picker has to remember the one that was typed. An edit in
// RGB mode computes hue, saturation and value afresh from the channels, and a grey then comes out
// with hue 0.
TEST_F(PickerWindowTest, AGreyKeepsTheHueSetInHsvModeButRgbModeGivesItHue0) {
    std::wstring afterSaturation, afterRgb;
    script_.Post([&] {
        const HWND picker = FindPicker();
        Click(picker, kModeButton);
        Type(Edit(0), L"200");
        Type(Edit(1), L"0");
        afterSaturation = TextOf(Edit(0));
        Click(picker, kModeButton);
        // Typing the 128 that is already there leaves the colour as it is, yet still counts as an
        // RGB edit and resets the remembered hue.
        Type(Edit(0), L"128");
        Click(picker, kModeButton);
        afterRgb = TextOf(Edit(0));
        Accept();
    });
    uint32_t result = 0;
    EXPECT_TRUE(Pick(owner_.Get(), 0x808080, &result));
    EXPECT_EQ(afterSaturation, L"200");
    EXPECT_EQ(afterRgb, L"0");
    EXPECT_EQ(result, 0x808080u);
}

// The picker's loop takes WM_QUIT out of the queue, so it has to put it back with its exit code,
// or the program's main loop would never learn of it.
TEST_F(PickerWindowTest, QuitCancelsThePickerAndReachesTheMainLoop) {
    script_.Post([] { PostQuitMessage(3); });
    uint32_t result = 0;
    EXPECT_FALSE(Pick(owner_.Get(), 0x123456, &result));
    EXPECT_EQ(result, 0x123456u);
    MSG message{};
    // Removing the message also keeps it from ending the loops of later tests on this thread.
    ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, 3u);
}

// The window can vanish without going through accept or cancel. The loop must notice that and
// return the initial colour instead of waiting for an answer that can't come.
TEST_F(PickerWindowTest, APickerDestroyedFromOutsideEndsItsLoop) {
    script_.Post([] { DestroyWindow(FindPicker()); });
    uint32_t result = 0;
    EXPECT_FALSE(Pick(owner_.Get(), 0x123456, &result));
    EXPECT_EQ(result, 0x123456u);
    EXPECT_EQ(FindPicker(), nullptr);
}

TEST_F(PickerWindowTest, WithoutACompositorNothingOpensAndTheResultIsLeftAlone) {
    // A marker that no other path yields: a cancelled picker writes the initial colour, but one
    // that never opened writes nothing.
    uint32_t result = 0xDEADBEEF;
    EXPECT_FALSE(PickColor(owner_.Get(), nullptr, nullptr, 1.0f, POINT{0, 0}, 0x123456, true, &result));
    EXPECT_EQ(result, 0xDEADBEEFu);
    // A compositor on which nothing has been created counts as none.
    Compositor empty;
    EXPECT_FALSE(PickColor(owner_.Get(), &empty, nullptr, 1.0f, POINT{0, 0}, 0x123456, true, &result));
    EXPECT_EQ(result, 0xDEADBEEFu);
}

}  // namespace
}  // namespace quorl::ui
