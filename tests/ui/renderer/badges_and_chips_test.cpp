// The type chip's text and width, the extension lists, the media duration and where the overlays
// of a thumbnail go. The layouts measure badge texts with 7 units per code unit; the chip widths
// use no compositor, or the test prefix's fonts through a compositor without a device.

#include "ui/renderer/badges_and_chips.h"

#include <windows.h>
#include <dwrite_2.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/text.h"
#include "ui/renderer/main_renderer.h"
#include "ui/preview/preview_cache_bundle.h"

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;

// Checks the functions that decide what is written on a file's type chip and thumbnail, mostly
// with tables of names or times and the exact result. LayoutTypeBadge gets a name, the image
// rectangle, the box size, a duration in milliseconds, the scale, whether there is an application
// icon, and a function that measures text. Its result is read from the outside in: shown first,
// then appIcon and mediaBadge, and the rectangles only after the flag they belong to. The last two
// tests ask a MainRenderer for chip widths, first without and then with fonts.
TEST(TypeChipTextTest, TheShortAlphanumericExtensionInCapitals) {
    struct Case {
        const wchar_t* name;
        bool directory;
        const wchar_t* chip;
    };
    // Only what follows the last dot counts, in capitals, and only up to six letters or digits:
    // abcdef passes and abcdefg does not. Letters outside ASCII count as letters, while ~ and $
    // rule the extension out. A directory gets no chip whatever its name.
    const Case cases[] = {
        {L"report.xlsx", false, L"XLSX"},
        {L"archive.tar.gz", false, L"GZ"},
        {L"Photo.JpEg", false, L"JPEG"},
        {L"movie.m2ts", false, L"M2TS"},
        {L"six.abcdef", false, L"ABCDEF"},
        {L"\u62A5\u544A.\u6587\u6863", false, L"\u6587\u6863"},
        {L".gitignore", false, L""},
        {L"Makefile", false, L""},
        {L"photo.jpeg~", false, L""},
        {L"data.verylong", false, L""},
        {L"seven.abcdefg", false, L""},
        {L"trailing.", false, L""},
        {L"save.sv$", false, L""},
        {L"project.xlsx", true, L""},
        {L"", false, L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TypeChipText(c.name, c.directory), c.chip) << test::EscapedNarrow(c.name);
    }
}

TEST(TypeChipTextTest, TemporaryAndBackupLabelsInAnyCase) {
    struct Case {
        const wchar_t* label;
        bool temporary;
    };
    // The function takes the bare label and compares all of it, so a leading dot, a trailing space
    // or one more letter makes it fail. It accepts sv$, for which TypeChipText gives no text.
    const Case cases[] = {
        {L"BAK", true},  {L"Tmp", true},   {L"sv$", true},   {L"AC$", true},      {L"crdownload", true},
        {L"PART", true}, {L"dwl2", true},  {L"LOCK", true},  {L"backup", false},  {L"tmpx", false},
        {L"", false},    {L"XLSX", false}, {L".bak", false}, {L"bak ", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsTempOrBackupExtension(c.label), c.temporary) << test::Narrow(c.label);
}

TEST(HasExtensionInTest, ComparesTheLastExtensionIgnoringCase) {
    EXPECT_TRUE(HasExtensionIn(L"setup.EXE", kNoOverlayExtensions));
    EXPECT_TRUE(HasExtensionIn(L"app.Msix", kNoOverlayExtensions));
    EXPECT_TRUE(HasExtensionIn(L"command.com", kNoOverlayExtensions));
    // Only the last extension decides, so this is a text file and keeps its overlays.
    EXPECT_FALSE(HasExtensionIn(L"setup.exe.txt", kNoOverlayExtensions));
    EXPECT_TRUE(HasExtensionIn(L"clip.M2TS", kVideoExtensions));
    // The whole extension must match; a listed one at its start is not enough.
    EXPECT_FALSE(HasExtensionIn(L"clip.mp4x", kVideoExtensions));
    EXPECT_TRUE(HasExtensionIn(L"anim.GIF", kAnimatedImageExtensions));
    EXPECT_FALSE(HasExtensionIn(L"gif", kAnimatedImageExtensions)) << "no extension at all";
    EXPECT_FALSE(HasExtensionIn(L"", kVideoExtensions));
}

TEST(MediaDurationTextTest, RoundsToSecondsAndShowsHoursFromAnHourOn) {
    struct Case {
        uint32_t ms;
        const wchar_t* text;
    };
    // Half a second rounds up, and the rounding comes before the choice of format: 3599500 ms
    // becomes 3600 s and so gets an hour field. The largest uint32_t is 4294967 s, or 1193 h 2 min
    // 47 s; adding 500 to it in 32 bits would wrap round to 0:00.
    const Case cases[] = {
        {0, L"0:00"},          {499, L"0:00"},       {500, L"0:01"},          {59499, L"0:59"},
        {59500, L"1:00"},      {61000, L"1:01"},     {3599499, L"59:59"},     {3599500, L"1:00:00"},
        {3661000, L"1:01:01"}, {36000000, L"10:00:00"}, {4294967295u, L"1193:02:47"},
    };
    for (const Case& c : cases) EXPECT_EQ(MediaDurationText(c.ms), c.text) << c.ms;
}

// Seven units of width per code unit of the badge text.
float SevenPerUnit(std::wstring_view text) { return 7.0f * static_cast<float>(text.size()); }

// The edges are sums of fractions such as 8.4, so they are compared to a thousandth and not
// exactly.
void ExpectRect(const D2D1_RECT_F& r, float left, float top, float right, float bottom, const char* what) {
    EXPECT_NEAR(r.left, left, 1e-3) << what;
    EXPECT_NEAR(r.top, top, 1e-3) << what;
    EXPECT_NEAR(r.right, right, 1e-3) << what;
    EXPECT_NEAR(r.bottom, bottom, 1e-3) << what;
}

TEST(LayoutTypeBadgeTest, ALargeVideoShowsThePlayGlyphAndItsDuration) {
    const D2D1_RECT_F image = D2D1::RectF(0, 0, 200, 150);
    const TypeBadgeLayout layout = LayoutTypeBadge(L"clip.mp4", image, 200, 59499, 1.0f, false, SevenPerUnit);
    ASSERT_TRUE(layout.shown);
    EXPECT_FALSE(layout.appIcon);
    // The icon's size is filled in even when appIcon is false.
    EXPECT_EQ(layout.appIconPixels, 40.0f);
    EXPECT_EQ(layout.media, kVideoBadge);
    ASSERT_TRUE(layout.mediaBadge);
    EXPECT_EQ(layout.text, L"0:59");
    // Pad 6, height 20, glyph 8.4 plus a 4 gap, text 28: 52.4 wide, 8 in from the lower left corner.
    ExpectRect(layout.badge, 8, 122, 60.4f, 142, "badge");
    EXPECT_FLOAT_EQ(layout.badgeRadius, 4);
    EXPECT_TRUE(layout.playGlyph);
    // The glyph is 0.42 of the badge height: 8.4 of 20 here and 6.72 of 16 in a medium box.
    EXPECT_NEAR(layout.glyphSize, 8.4f, 1e-4);
    EXPECT_NEAR(layout.glyphOrigin.x, 14, 1e-4);
    // Centred in the height: 122 + (20 - 8.4) / 2 = 127.8.
    EXPECT_NEAR(layout.glyphOrigin.y, 127.8f, 1e-4);
    // The text starts after pad, glyph and gap, 14 + 8.4 + 4 = 26.4, and its box is 2 wider than
    // the measured 28.
    ExpectRect(layout.textBox, 26.4f, 122, 56.4f, 142, "text");

    EXPECT_EQ(LayoutTypeBadge(L"clip.mp4", image, 200, 3599500, 1.0f, false, SevenPerUnit).text, L"1:00:00");
    EXPECT_EQ(LayoutTypeBadge(L"clip.mp4", image, 200, 61000, 1.0f, false, SevenPerUnit).text, L"1:01");
    // A duration of 0 means unknown: the badge stays but has no text, so its width falls to its
    // height, 20.
    const TypeBadgeLayout unknown = LayoutTypeBadge(L"clip.mp4", image, 200, 0, 1.0f, false, SevenPerUnit);
    EXPECT_TRUE(unknown.mediaBadge) << "the extension says video";
    EXPECT_EQ(unknown.text, L"");
    ExpectRect(unknown.badge, 8, 122, 28, 142, "a square without a duration");
    // The extension is not a video's here; the duration alone makes the difference.
    const TypeBadgeLayout reported = LayoutTypeBadge(L"recording.bin", image, 200, 5000, 1.0f, false, SevenPerUnit);
    EXPECT_EQ(reported.media, kVideoBadge) << "a reported duration makes any file a video";
    EXPECT_EQ(reported.text, L"0:05");
}

TEST(LayoutTypeBadgeTest, SmallerBoxesShowLessAndTheSmallestNothing) {
    const D2D1_RECT_F image = D2D1::RectF(0, 0, 100, 100);
    const TypeBadgeLayout medium = LayoutTypeBadge(L"clip.mp4", image, 100, 59499, 1.0f, false, SevenPerUnit);
    ASSERT_TRUE(medium.mediaBadge);
    EXPECT_EQ(medium.text, L"") << "only large thumbnails show the duration";
    // Height 16, glyph 6.72, centred in the square and moved right by 0.06 of its size.
    ExpectRect(medium.badge, 4, 80, 20, 96, "square");
    // With the numbers: 4 + 4.64 + 0.4032 = 9.0432. The shift applies only to x, so the y below is
    // plain centring.
    EXPECT_NEAR(medium.glyphOrigin.x, 4 + (16 - 6.72f) / 2 + 0.06f * 6.72f, 1e-4);
    EXPECT_NEAR(medium.glyphOrigin.y, 80 + (16 - 6.72f) / 2, 1e-4);
    EXPECT_EQ(medium.appIconPixels, 24.0f);

    const TypeBadgeLayout small = LayoutTypeBadge(L"clip.mp4", image, 71, 59499, 1.0f, false, SevenPerUnit);
    EXPECT_TRUE(small.shown);
    // media tells the kind of file and mediaBadge whether a badge is laid out, so the first can be
    // set without the second.
    EXPECT_EQ(small.media, kVideoBadge);
    EXPECT_FALSE(small.mediaBadge) << "below 72 DIP no media badge";
    EXPECT_EQ(small.appIconPixels, 16.0f);

    // 40 is the smallest box with overlays, so 39 and 40 stand on either side of the limit.
    EXPECT_FALSE(LayoutTypeBadge(L"clip.mp4", image, 39, 59499, 1.0f, false, SevenPerUnit).shown);
    EXPECT_TRUE(LayoutTypeBadge(L"clip.mp4", image, 40, 59499, 1.0f, false, SevenPerUnit).shown);
    // The image has a limit of its own: 19 in either direction is too little, even in a box of
    // 200.
    EXPECT_FALSE(LayoutTypeBadge(L"clip.mp4", D2D1::RectF(0, 0, 19, 100), 200, 0, 1.0f, false, SevenPerUnit).shown);
    EXPECT_FALSE(LayoutTypeBadge(L"clip.mp4", D2D1::RectF(0, 0, 100, 19), 200, 0, 1.0f, false, SevenPerUnit).shown);
    // The sizes are DIP: at scale 2 a box of 150 pixels is 75 DIP, a medium one.
    const TypeBadgeLayout scaled = LayoutTypeBadge(L"clip.mp4", D2D1::RectF(0, 0, 150, 150), 150, 0, 2.0f, false,
                                                   SevenPerUnit);
    ASSERT_TRUE(scaled.mediaBadge);
    // The medium margin of 4 and height of 16 both double: 150 - 8 - 32 = 110 for the top edge.
    ExpectRect(scaled.badge, 8, 110, 40, 142, "32 pixels square at scale 2");
}

TEST(LayoutTypeBadgeTest, ProgramsGetNoOverlaysAndGifsTheirLabel) {
    const D2D1_RECT_F image = D2D1::RectF(0, 0, 200, 200);
    // An application icon and a duration are both passed in, so it is the extension that turns the
    // overlays off.
    for (const wchar_t* name : {L"setup.EXE", L"app.msix", L"old.com", L"installer.Msi"}) {
        EXPECT_FALSE(LayoutTypeBadge(name, image, 200, 60000, 1.0f, true, SevenPerUnit).shown) << test::Narrow(name);
    }
    const TypeBadgeLayout gif = LayoutTypeBadge(L"dance.GIF", image, 200, 0, 1.0f, false, SevenPerUnit);
    EXPECT_EQ(gif.media, kAnimatedImageBadge);
    ASSERT_TRUE(gif.mediaBadge);
    EXPECT_EQ(gif.text, L"GIF");
    EXPECT_FALSE(gif.playGlyph);
    // The label is 3 x 7 = 21 wide, with a pad of 6 on each side.
    ExpectRect(gif.badge, 8, 172, 8 + 12 + 21, 192, "two pads and the label");
    ExpectRect(gif.textBox, 14, 172, 14 + 2 + 21, 192, "label");
    const TypeBadgeLayout photo = LayoutTypeBadge(L"photo.jpg", image, 200, 0, 1.0f, false, SevenPerUnit);
    // shown does not promise a badge: a photo passes the size checks and still has nothing to put
    // on it.
    EXPECT_TRUE(photo.shown);
    EXPECT_EQ(photo.media, kNoMediaBadge);
    EXPECT_FALSE(photo.mediaBadge);
}

TEST(LayoutTypeBadgeTest, TheApplicationIconPlateLimitsTheMediaBadge) {
    const TypeBadgeLayout large =
        LayoutTypeBadge(L"clip.mp4", D2D1::RectF(0, 0, 200, 150), 200, 59499, 1.0f, true, SevenPerUnit);
    ASSERT_TRUE(large.appIcon);
    ExpectRect(large.appIconRect, 152, 102, 192, 142, "icon 8 in from the lower right corner");
    ExpectRect(large.plate, 150, 100, 194, 144, "plate 2 around it");
    EXPECT_NEAR(large.plateRadius, 44 * 0.28f, 1e-4);
    // The badge would end at 60.4, far from the plate at 150, so the duration stays.
    EXPECT_EQ(large.text, L"0:59");

    // The plate leaves 38 pixels: the duration is dropped and the badge becomes a square.
    const TypeBadgeLayout narrow =
        LayoutTypeBadge(L"clip.mp4", D2D1::RectF(0, 0, 100, 150), 200, 59499, 1.0f, true, SevenPerUnit);
    // The plate starts at 50 here. Less the margin of 8 and a gap of 4 that leaves the 38, too
    // little for 52.4 but enough for a square of 20.
    ASSERT_TRUE(narrow.mediaBadge);
    EXPECT_EQ(narrow.text, L"");
    ExpectRect(narrow.badge, 8, 122, 28, 142, "square");
    // With 18 pixels left not even the square fits.
    EXPECT_FALSE(
        LayoutTypeBadge(L"clip.mp4", D2D1::RectF(0, 0, 80, 150), 200, 59499, 1.0f, true, SevenPerUnit).mediaBadge);

    // The small icon sits 3 DIP outside the image's corner.
    const TypeBadgeLayout small =
        LayoutTypeBadge(L"notes.txt", D2D1::RectF(10, 10, 60, 60), 50, 0, 1.0f, true, SevenPerUnit);
    ExpectRect(small.appIconRect, 47, 47, 63, 63, "small");
    // The small plate is 1.5 around the icon, where the large one is 2.
    ExpectRect(small.plate, 45.5f, 45.5f, 64.5f, 64.5f, "small plate");
}

TEST(LayoutTypeBadgeTest, AFlatImageGetsNoBadge) {
    EXPECT_FALSE(
        LayoutTypeBadge(L"clip.mp4", D2D1::RectF(0, 0, 200, 40), 200, 0, 1.0f, false, SevenPerUnit).mediaBadge)
        << "the badge must be lower than half the image";
    // The badge is 20 high: half of 40 is not more than that, half of 41 is 20.5 and just passes.
    EXPECT_TRUE(
        LayoutTypeBadge(L"clip.mp4", D2D1::RectF(0, 0, 200, 41), 200, 0, 1.0f, false, SevenPerUnit).mediaBadge);
}

TEST(TypeChipWidthTest, WithoutFontsEightPerCharacterAtLeastFour) {
    PreviewCacheBundle services;
    MainRenderer renderer(services);
    // An empty label takes no room at all, not even the padding.
    EXPECT_EQ(renderer.TypeChipWidth(L""), 0.0f);
    // Two characters count as four: 4 x 8 + 16 of padding = 48, the same as XLSX. Six give 6 x 8 +
    // 16 = 64.
    EXPECT_EQ(renderer.TypeChipWidth(L"MD"), 48.0f);
    EXPECT_EQ(renderer.TypeChipWidth(L"XLSX"), 48.0f);
    EXPECT_EQ(renderer.TypeChipWidth(L"ABCDEF"), 64.0f);
}

TEST(TypeChipWidthTest, WithFontsAtLeastTheWidthOfXlsx) {
    ComPtr<IDWriteFactory2> factory;
    ASSERT_TRUE(SUCCEEDED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory2),
                                              reinterpret_cast<IUnknown**>(factory.GetAddressOf()))));
    // Declared before the renderer, which is given its address below, so that it is destroyed
    // after it.
    Compositor compositor;
    compositor.dwriteFactory = factory;
    // Compositor and renderer are both set to scale 2, so that the fonts and the division back to
    // DIP agree.
    compositor.OnDpiChanged(2.0f);
    PreviewCacheBundle services;
    MainRenderer renderer(services);
    renderer.SetDpiScale(2.0f);
    renderer.compositor = &compositor;

    const float xlsx = renderer.TypeChipWidth(L"XLSX");
    // MeasureText answers in pixels, hence the division by the scale of 2; the 16 is the chip's
    // padding in DIP.
    EXPECT_NEAR(xlsx, renderer.MeasureText(L"XLSX", kSmallTextRole) / 2.0f + 16.0f, 1e-3) << "DIP";
    // A measured width of 0 would satisfy the line above with 16, so this makes sure that text was
    // really measured.
    EXPECT_GT(xlsx, 30.0f);
    // Shorter labels take the width of XLSX, which lines up the chips of most short extensions.
    EXPECT_EQ(renderer.TypeChipWidth(L"MD"), xlsx);
    EXPECT_EQ(renderer.TypeChipWidth(L"7Z"), xlsx);
    const float wide = renderer.TypeChipWidth(L"WWWWWW");
    EXPECT_GT(wide, xlsx);
    EXPECT_NEAR(wide, renderer.MeasureText(L"WWWWWW", kSmallTextRole) / 2.0f + 16.0f, 1e-3);
}

}  // namespace
}  // namespace quorl::ui
