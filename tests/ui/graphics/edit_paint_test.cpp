/*
 * Checks how the engine lays out, caches, paints and scrolls the text of EDIT controls, judged by
 * pixels and by the engine's own state. The painting tests create a real EDIT, set its text, focus
 * or selection with window messages, and then paint it into a PixelDc. Two helpers reduce the
 * picture to a number, one for the darkest pixel and one for the area in the selection colour.
 * Layout slots are shared by all texts the engine lays out, while scroll offsets, selections and
 * wrapped layouts are kept by window handle and must go when the window does.
 */
#include "tests/ui/graphics/edit_fixture.h"

#include <algorithm>
#include <string>

namespace quorl::ui::edit_test {
namespace {

TEST_F(EngineEdits, ShortTextsKeepTheirSlotsWhileALongTextNeverTakesOne) {
    const std::wstring shortTexts[] = {L"alpha", L"beta", L"gamma", L"delta"};
    // Holding a reference to each layout keeps its address from being used again, so comparing
    // pointers really tells whether the same object came back.
    ComPtr<IDWriteTextLayout> kept[4];
    for (int i = 0; i < 4; ++i) kept[i] = engine_->GetEditLayout(shortTexts[i], format_.Get(), 24, 0);
    // This loop runs only after all four texts were laid out, so it shows that four slots are held
    // at once and not just the latest one.
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(kept[i], nullptr);
        EXPECT_EQ(engine_->GetEditLayout(shortTexts[i], format_.Get(), 24, 0).Get(), kept[i].Get())
            << "a short text is laid out once while it holds a slot";
    }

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
    // The bound is 4096 units, so the text of 5,000 must not be found in any slot.
    for (const EditLayoutSlot& slot : engine_->State().edit.slots) EXPECT_LE(slot.text.size(), 4096u);

    // A fifth short text does take the oldest slot.
    ASSERT_NE(engine_->GetEditLayout(L"epsilon", format_.Get(), 24, 0), nullptr);
    // The texts were asked for in the same order each time, so "alpha" is the oldest whether age
    // counts from the first or the last use.
    EXPECT_NE(engine_->GetEditLayout(shortTexts[0], format_.Get(), 24, 0).Get(), kept[0].Get());
}

TEST_F(EngineEdits, ALongTextIsPaintedWithoutASlot) {
    const std::wstring longText(5000, L'm');
    HWND edit = CreateEdit(200, 24, 0, longText.c_str());
    ASSERT_NE(edit, nullptr);
    PixelDc pixels(200, 24);
    ASSERT_TRUE(Paint(edit, pixels));
    // The second paint covers the repeat case, where a text with a slot would be found again and
    // this one must be laid out anew.
    ASSERT_TRUE(Paint(edit, pixels));
    for (const EditLayoutSlot& slot : engine_->State().edit.slots) EXPECT_NE(slot.text, longText);
}

// The darkest pixel's distance from the white background, 0..255.
int Darkest(const PixelDc& pixels) {
    int darkest = 0;
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            const uint32_t p = pixels.At(x, y);
            // The lowest of the three colour channels decides. White gives 0, a grey of 140 gives
            // 115, and pure green gives 255 because its red and blue are 0. A pixel left over from
            // a green fill therefore counts as fully dark.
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

    // The text is the same string as the cue, so both paints cover the same pixels and the ratio
    // depends on alpha alone. With black text reaching 255, a cue at 45 percent reaches about 115.
    SetWindowTextW(edit, L"Il Search");
    pixels.Fill(0xFF00FF00);
    ASSERT_TRUE(Paint(edit, pixels));
    const int text = Darkest(pixels);
    ASSERT_GT(text, 200) << "the text itself has fully covered pixels";
    EXPECT_NEAR(static_cast<double>(cue) / text, 0.45, 0.03) << "cue " << cue << ", text " << text;

    // Every pixel was put on the DC, and the background around the text is the given white.
    EXPECT_EQ(pixels.At(0, 0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(pixels.At(239, 27) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(EngineEdits, AnEmptyEditWithoutCueBannerShowsOnlyItsBackground) {
    HWND edit = CreateEdit(120, 24);
    ASSERT_NE(edit, nullptr);
    PixelDc pixels(120, 24);
    // The green fill makes the zero below a strict check: one pixel the paint did not reach would
    // raise it to 255.
    pixels.Fill(0xFF00FF00);
    ASSERT_TRUE(Paint(edit, pixels, {0, 0, 0, 1}, {1, 1, 1, 1}));
    EXPECT_EQ(Darkest(pixels), 0);
}

// Pixels of the selection colour (blue well above red) over a white background.
int SelectionPixels(const PixelDc& pixels) {
    int count = 0;
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            const uint32_t p = pixels.At(x, y);
            // Blue is the low byte and red the third. Black, white and the greys between them have
            // equal channels and give 0, so neither plain text nor background is counted.
            if (static_cast<int>(p & 0xFF) - static_cast<int>((p >> 16) & 0xFF) > 40) ++count;
        }
    }
    return count;
}

TEST_F(EngineEdits, ASelectionIsDrawnOnlyWhileTheEditHasFocus) {
    HWND edit = CreateEdit(200, 26, 0, L"alpha beta");
    ASSERT_NE(edit, nullptr);
    SetFocus(host_);
    // The selection exists in the EDIT even without focus, so the zero count shows that it is held
    // back from drawing and not that it is missing.
    SendMessageW(edit, EM_SETSEL, 0, 5);
    PixelDc pixels(200, 26);
    ASSERT_TRUE(Paint(edit, pixels));
    EXPECT_EQ(SelectionPixels(pixels), 0);

    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, 5);
    ASSERT_TRUE(Paint(edit, pixels));
    const int selectedRight = CaretClientX(edit, 5);
    // This asks for more than ten coloured pixels per column on average. A word ending at x 30
    // needs over 300, which a thin line or an underline could not give.
    EXPECT_GT(SelectionPixels(pixels), selectedRight * 10) << "the box spans the selected word's height";
    EXPECT_EQ(pixels.At(selectedRight + 6, 2) & 0xFFFFFF, 0xFFFFFFu) << "nothing is selected after the word";
}

TEST_F(EngineEdits, ASingleLineEditScrollsToKeepTheCaretInside) {
    const std::wstring text = L"a long file name that does not fit into the box.txt";
    HWND edit = CreateEdit(120, 24, 0, text.c_str());
    ASSERT_NE(edit, nullptr);
    const int32_t n = static_cast<int32_t>(text.size());
    SendMessageW(edit, EM_SETSEL, n, n);
    PixelDc pixels(120, 24);
    ASSERT_TRUE(Paint(edit, pixels));
    const ComPtr<IDWriteTextLayout> layout = engine_->GetEditLayout(text, format_.Get(), 24, 0);
    ASSERT_NE(layout, nullptr);
    DWRITE_TEXT_METRICS metrics{};
    ASSERT_HRESULT_SUCCEEDED(layout->GetMetrics(&metrics));
    const float offset = engine_->State().edit.scrollOffsets.at(edit);
    // The 118 is the box width of 120 less 2. A text 300 wide would be scrolled by 182, which puts
    // its end at the right edge.
    EXPECT_FLOAT_EQ(offset, metrics.widthIncludingTrailingWhitespace - 118) << "the end of the text at the right edge";

    SendMessageW(edit, EM_SETSEL, 0, 0);
    ASSERT_TRUE(Paint(edit, pixels));
    EXPECT_FLOAT_EQ(engine_->State().edit.scrollOffsets.at(edit), 0) << "back to the start with the caret";
}

TEST_F(EngineEdits, DestroyingAnEditDropsItsSubclassAndItsRecords) {
    HWND edit = CreateEdit(160, 24, 0, L"alpha");
    ASSERT_NE(edit, nullptr);
    // The property makes the paint keep a wrapped layout for this EDIT, so that there is such a
    // record to drop.
    SetPropW(edit, L"Quorl.EditWrap", reinterpret_cast<HANDLE>(1));
    PixelDc pixels(160, 24);
    ASSERT_TRUE(Paint(edit, pixels));
    SendMessageW(edit, EM_SETSEL, 1, 3);
    // A reference and not a copy, so the checks after DestroyWindow read the state as it is then.
    const ZintraEditState& state = engine_->State().edit;
    // These four assertions prove that the records exist first; otherwise their absence at the end
    // would say nothing.
    ASSERT_EQ(engine_->SubclassedEdits().size(), 1u);
    ASSERT_EQ(state.wrappedLayouts.count(edit), 1u);
    ASSERT_EQ(state.rememberedSelections.count(edit), 1u);
    ASSERT_EQ(state.scrollOffsets.count(edit), 1u);
    RemovePropW(edit, L"Quorl.EditWrap");
    DestroyWindow(edit);
    EXPECT_TRUE(engine_->SubclassedEdits().empty());
    EXPECT_EQ(state.wrappedLayouts.count(edit), 0u);
    EXPECT_EQ(state.rememberedSelections.count(edit), 0u);
    EXPECT_EQ(state.scrollOffsets.count(edit), 0u);
    EXPECT_EQ(state.trackedEdit, nullptr);
}

}  // namespace
}  // namespace quorl::ui::edit_test
