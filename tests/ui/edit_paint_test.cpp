/*
 * Checks how the engine caches the text layouts of edit controls and what it paints for them. The
 * cache tests compare layout pointers from repeated calls; the paint tests draw a real edit
 * control into a pixel buffer and measure how dark the result is.
 */
#include "tests/ui/edit_fixture.h"

#include <algorithm>
#include <string>

namespace quorl::ui::edit_test {
namespace {

TEST_F(EngineEdits, ShortTextsKeepTheirSlotsWhileALongTextNeverTakesOne) {
    const std::wstring shortTexts[] = {L"alpha", L"beta", L"gamma", L"delta"};
    // These references keep the layouts alive, so an equal pointer later means the same object and
    // not a new one at a reused address.
    ComPtr<IDWriteTextLayout> kept[4];
    for (int i = 0; i < 4; ++i) kept[i] = engine_->GetEditLayout(shortTexts[i], format_.Get(), 24, 0);
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(kept[i], nullptr);
        EXPECT_EQ(engine_->GetEditLayout(shortTexts[i], format_.Get(), 24, 0).Get(), kept[i].Get())
            << "a short text is laid out once while it holds a slot";
    }

    // 5,000 units is above the 4,096 that a slot's text may have, as the loop over the slots
    // checks.
    const std::wstring longText(5000, L'x');
    const ComPtr<IDWriteTextLayout> first = engine_->GetEditLayout(longText, format_.Get(), 24, 0);
    const ComPtr<IDWriteTextLayout> second = engine_->GetEditLayout(longText, format_.Get(), 24, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.Get(), second.Get()) << "the 5,000-unit text is laid out on every call";
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(engine_->GetEditLayout(shortTexts[i], format_.Get(), 24, 0).Get(), kept[i].Get())
            << shortTexts[i].c_str() << " was pushed out of its slot by the long text";
    }
    for (const EditLayoutSlot& slot : engine_->State().edit.slots) EXPECT_LE(slot.text.size(), 4096u);

    // A fifth short text does take the oldest slot.
    ASSERT_NE(engine_->GetEditLayout(L"epsilon", format_.Get(), 24, 0), nullptr);
    // The texts were last asked for in array order, so the first is the oldest by insertion and by
    // use alike.
    EXPECT_NE(engine_->GetEditLayout(shortTexts[0], format_.Get(), 24, 0).Get(), kept[0].Get());
}

TEST_F(EngineEdits, ALongTextIsPaintedWithoutASlot) {
    const std::wstring longText(5000, L'm');
    HWND edit = CreateEdit(200, 24, 0, longText.c_str());
    ASSERT_NE(edit, nullptr);
    PixelDc pixels(200, 24);
    ASSERT_TRUE(Paint(edit, pixels));
    ASSERT_TRUE(Paint(edit, pixels));
    for (const EditLayoutSlot& slot : engine_->State().edit.slots) EXPECT_NE(slot.text, longText);
}

// The darkest pixel's distance from the white background, 0..255.
int Darkest(const PixelDc& pixels) {
    int darkest = 0;
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            const uint32_t p = pixels.At(x, y);
            // The smallest channel counts, so a coloured pixel is dark too: the green that tests
            // fill with beforehand gives 255.
            const int channel = std::min({static_cast<int>(p & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                                          static_cast<int>((p >> 16) & 0xFF)});
            darkest = std::max(darkest, 255 - channel);
        }
    }
    return darkest;
}

TEST_F(EngineEdits, TheCueBannerShowsAtFortyFivePercentOfTheTextAlpha) {
    HWND edit = CreateEdit(240, 28);
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(SendMessageW(edit, EM_SETCUEBANNER, FALSE, reinterpret_cast<LPARAM>(L"Il Search")))
        << "EM_SETCUEBANNER needs common controls 6";
    PixelDc pixels(240, 28);
    pixels.Fill(0xFF00FF00);
    ASSERT_TRUE(Paint(edit, pixels));
    const int cue = Darkest(pixels);

    // The same words as the cue, so both paints cover the same pixels and only the alpha differs.
    SetWindowTextW(edit, L"Il Search");
    pixels.Fill(0xFF00FF00);
    ASSERT_TRUE(Paint(edit, pixels));
    const int text = Darkest(pixels);
    ASSERT_GT(text, 200) << "the text itself has fully covered pixels";
    // With fully black text at 255, the cue must lie between 107.1 and 122.4.
    EXPECT_NEAR(static_cast<double>(cue) / text, 0.45, 0.03) << "cue " << cue << ", text " << text;

    // Every pixel was put on the DC, and the background around the text is the given white.
    EXPECT_EQ(pixels.At(0, 0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(pixels.At(239, 27) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(EngineEdits, AnEmptyEditWithoutCueBannerShowsOnlyItsBackground) {
    HWND edit = CreateEdit(120, 24);
    ASSERT_NE(edit, nullptr);
    PixelDc pixels(120, 24);
    pixels.Fill(0xFF00FF00);
    ASSERT_TRUE(Paint(edit, pixels, {0, 0, 0, 1}, {1, 1, 1, 1}));
    // Zero needs every pixel to be pure white, so any green left unpainted would fail here as
    // well.
    EXPECT_EQ(Darkest(pixels), 0);
}

}  // namespace
}  // namespace quorl::ui::edit_test
