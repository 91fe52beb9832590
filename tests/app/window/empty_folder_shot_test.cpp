// An empty folder in the main program's picture ("--shot" at 1280 x 800, light, details view), seen
// from outside: its pane says "This folder is empty" centred under the folder's picture, with the
// subtitle and the New folder button below. Where Direct2D has no SVG documents (Wine), the picture
// is the shell's generic folder icon of 72 DIP.

#include <windows.h>
#include <dwrite.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "tests/app/program_child.h"
#include "tests/app/window/shot_picture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine.h"
#include "ui/view_model/empty_state_layout.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/theme.h"

namespace quorl {
namespace {

using test::Describe;
using test::Distance;
using test::Picture;
using test::ReadPng;

// The pixels of a rectangle farther than `threshold` from the ground, with their bounds.
struct Ink {
    UINT left = 1u << 20, top = 1u << 20, right = 0, bottom = 0;
    int count = 0;
    float CentreX() const { return (left + right + 1) / 2.0f; }
    UINT Width() const { return count == 0 ? 0 : right - left + 1; }
};
Ink InkBox(const Picture& p, const D2D1_COLOR_F& ground, const D2D1_RECT_F& r, float threshold = 40.0f) {
    Ink ink;
    for (UINT y = static_cast<UINT>(r.top); y < static_cast<UINT>(r.bottom); ++y) {
        for (UINT x = static_cast<UINT>(r.left); x < static_cast<UINT>(r.right); ++x) {
            if (Distance(p.At(x, y), ground) <= threshold) continue;
            ++ink.count;
            ink.left = std::min(ink.left, x);
            ink.top = std::min(ink.top, y);
            ink.right = std::max(ink.right, x);
            ink.bottom = std::max(ink.bottom, y);
        }
    }
    return ink;
}

// The width DirectWrite gives a text in the program's fonts at scale 1.
float TextWidth(const std::wstring& text, uint32_t role, float size, uint32_t weight) {
    Microsoft::WRL::ComPtr<IDWriteFactory> factory;
    if (FAILED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                   reinterpret_cast<IUnknown**>(factory.GetAddressOf())))) {
        return 0;
    }
    ui::FontSpec spec;
    spec.role = role;
    spec.size = size;
    spec.weight = weight;
    Microsoft::WRL::ComPtr<IDWriteTextFormat> format;
    Microsoft::WRL::ComPtr<IDWriteTextLayout> layout;
    if (FAILED(ui::CreateTextFormat(factory.Get(), spec, &format)) || !format ||
        FAILED(factory->CreateTextLayout(text.c_str(), static_cast<UINT32>(text.size()), format.Get(), 10000, 100,
                                         &layout))) {
        return 0;
    }
    DWRITE_TEXT_METRICS metrics{};
    layout->GetMetrics(&metrics);
    return metrics.width;
}

class EmptyFolderShotTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<test::TempDir>();
        const std::wstring folder = dir_->Child(L"Nothing here");
        CreateDirectoryW(folder.c_str(), nullptr);
        picture_ = dir_->Child(L"empty.png");
        test::Child child(L"--test-instance --size 1280x800 --light --view details --shot \"" + picture_ + L"\" \"" +
                          folder + L"\"");
        if (child.Started()) exitCode_ = child.Wait();
    }
    static void TearDownTestSuite() { dir_.reset(); }
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        ASSERT_EQ(exitCode_, 0);
        ASSERT_TRUE(ReadPng(picture_, p_));
        ASSERT_EQ(p_.width, 1280u);
        ASSERT_EQ(p_.height, 800u);
        surface_ = ui::ThemeColour(ui::BuildTheme(false, D2D1_COLOR_F{0.0f, 0.47f, 0.83f, 1.0f}), 22);
        // The pane's rectangle, from its surface: across a row low in the body, and down a column
        // near its left edge to its bottom border. Its body starts below the 40 DIP header and the
        // 32 DIP column header.
        const UINT row = 700;
        UINT first = 900, last = 900;
        ASSERT_LE(Distance(p_.At(900, row), surface_), 2.0f) << "no pane surface at y " << row << ": "
                                                               << Describe(p_.At(900, row));
        while (first > 0 && Distance(p_.At(first - 1, row), surface_) <= 2.0f) --first;
        while (last + 1 < p_.width && Distance(p_.At(last + 1, row), surface_) <= 2.0f) ++last;
        UINT bottom = row;
        while (bottom + 1 < p_.height && Distance(p_.At(first + 40, bottom + 1), surface_) <= 2.0f) ++bottom;
        body_ = D2D1_RECT_F{first - 1.0f, 212.0f, last + 2.0f, bottom + 2.0f};
        panel_ = ui::LayoutEmptyStatePanel(body_, 1.0f, true, 1.4222223f);
    }
    void TearDown() override { CoUninitialize(); }

    float CentreX() const { return (body_.left + body_.right) / 2.0f; }

    static inline std::unique_ptr<test::TempDir> dir_;
    static inline std::wstring picture_;
    static inline long exitCode_ = -2;
    Picture p_;
    D2D1_COLOR_F surface_{};
    D2D1_RECT_F body_{};
    ui::EmptyStateLayout panel_{};
};

TEST_F(EmptyFolderShotTest, ThePaneSaysThisFolderIsEmptyCentredUnderThePicture) {
    ASSERT_TRUE(panel_.subtitle_shown && panel_.button_shown)
        << "a body of " << body_.right - body_.left << " x " << body_.bottom - body_.top;
    const Ink title = InkBox(p_, surface_, panel_.title);
    ASSERT_GT(title.count, 60) << "no title";
    EXPECT_NEAR(title.CentreX(), CentreX(), 2.0f);
    EXPECT_NEAR(static_cast<float>(title.Width()), TextWidth(L"This folder is empty", ui::kDisplay, 14, 600), 4.0f);
    // Slot 1: its strokes are as dark as the theme's text.
    const Ink strokes = InkBox(p_, surface_, panel_.title, 160.0f);
    EXPECT_GT(strokes.count, 10) << "the title is drawn in the text colour";

    const Ink subtitle = InkBox(p_, surface_, panel_.subtitle, 20.0f);
    ASSERT_GT(subtitle.count, 40);
    EXPECT_NEAR(subtitle.CentreX(), CentreX(), 2.0f);
    EXPECT_NEAR(static_cast<float>(subtitle.Width()),
                TextWidth(L"There are no files or folders here", ui::kUiText, 12, 400), 4.0f);
    // Nothing between the texts and the picture but them.
    EXPECT_EQ(InkBox(p_, surface_, D2D1_RECT_F{body_.left + 4, panel_.picture.bottom + 1, body_.right - 4,
                                                panel_.title.top}, 24.0f).count, 0);
}

TEST_F(EmptyFolderShotTest, TheFolderPictureStandsCentredAboveTheTitle) {
    const Ink picture = InkBox(p_, surface_, panel_.picture, 24.0f);
    ASSERT_GT(picture.count, 400) << "no picture";
    EXPECT_NEAR(picture.CentreX(), CentreX(), 3.0f);
    if (test::IsRunningUnderWine()) {
        // Without SVG documents the generic folder icon stands in: at most 72 DIP, centred in the place.
        const float side = std::min(panel_.picture.bottom - panel_.picture.top, 72.0f);
        const float top = (panel_.picture.top + panel_.picture.bottom - side) / 2.0f;
        EXPECT_LE(static_cast<float>(picture.Width()), side + 1.0f);
        EXPECT_GE(static_cast<float>(picture.top), top - 1.0f);
        EXPECT_LE(static_cast<float>(picture.bottom), top + side + 1.0f);
        EXPECT_GT(static_cast<float>(picture.Width()), side / 2.0f) << "the icon's own size";
    }
    // Nothing above the picture in the body.
    EXPECT_EQ(InkBox(p_, surface_, D2D1_RECT_F{body_.left + 4, body_.top + 2, body_.right - 4, panel_.picture.top - 1},
                     24.0f).count,
              0);
}

TEST_F(EmptyFolderShotTest, TheNewFolderButtonHasItsLabelDividerAndPlus) {
    const D2D1_RECT_F& b = panel_.button;
    const D2D1_COLOR_F fill = p_.At(static_cast<UINT>(b.left) + 20, static_cast<UINT>(b.top) + 4);
    // The outline (slot 15) along the top edge differs from the surface outside and the fill inside.
    const UINT mid = static_cast<UINT>((b.left + b.right) / 2);
    int outline = 0;
    for (UINT y = static_cast<UINT>(b.top) - 1; y <= static_cast<UINT>(b.top) + 1; ++y) {
        outline += Distance(p_.At(mid, y), surface_) > 3.0f && Distance(p_.At(mid, y), fill) > 3.0f;
    }
    EXPECT_GE(outline, 1) << "no outline at the top: " << Describe(p_.At(mid, static_cast<UINT>(b.top)));

    const D2D1_RECT_F label{b.left + 8, b.top + 2, b.right - 32, b.bottom - 2};
    const Ink text = InkBox(p_, fill, label);
    ASSERT_GT(text.count, 20) << "no label";
    EXPECT_NEAR(text.CentreX(), (label.left + label.right) / 2.0f, 2.0f);
    EXPECT_NEAR(static_cast<float>(text.Width()), TextWidth(L"New folder", ui::kUiText, 12, 400), 4.0f);
    const Ink plus = InkBox(p_, fill, D2D1_RECT_F{b.right - 26, b.top + 8, b.right - 6, b.bottom - 8});
    EXPECT_GT(plus.count, 8) << "the plus sign";
    EXPECT_NEAR(plus.CentreX(), b.right - 16, 2.0f);
    const Ink divider = InkBox(p_, fill, D2D1_RECT_F{b.right - 33, b.top + 8, b.right - 31, b.bottom - 8}, 6.0f);
    EXPECT_GE(divider.count, 14) << "the divider's line";
}

}  // namespace
}  // namespace quorl
