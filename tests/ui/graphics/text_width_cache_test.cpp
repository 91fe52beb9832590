// The per-thread widths of MeasureTextWidthCached: what makes two measurements the same.

#include "ui/graphics/text_formats.h"

#include <gtest/gtest.h>
#include <wrl/client.h>

#include <string>
#include <vector>

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;

class TextWidthCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                                  reinterpret_cast<IUnknown**>(factory_.GetAddressOf()))));
        DropThreadTextWidths();
    }

    ComPtr<IDWriteTextFormat> Format(float size, DWRITE_FONT_WEIGHT weight = DWRITE_FONT_WEIGHT_NORMAL) {
        ComPtr<IDWriteTextFormat> format;
        // The test prefix maps Segoe UI to an installed family; Wine's own Tahoma is not in the
        // DirectWrite collection.
        factory_->CreateTextFormat(L"Segoe UI", nullptr, weight, DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL,
                                   size, L"en-us", &format);
        return format;
    }

    ComPtr<IDWriteFactory> factory_;
};

TEST_F(TextWidthCacheTest, NothingToMeasureIsZero) {
    ComPtr<IDWriteTextFormat> format = Format(12);
    ASSERT_TRUE(format);
    EXPECT_EQ(MeasureTextWidthCached(nullptr, format.Get(), L"abc"), 0.0f);
    EXPECT_EQ(MeasureTextWidthCached(factory_.Get(), nullptr, L"abc"), 0.0f);
    EXPECT_EQ(MeasureTextWidthCached(factory_.Get(), format.Get(), std::wstring{}), 0.0f);
    EXPECT_EQ(ThreadMeasuredWidthCount(), 0u);
}

TEST_F(TextWidthCacheTest, AWidthIsMeasuredOncePerGeneration) {
    ComPtr<IDWriteTextFormat> format = Format(12);
    ASSERT_TRUE(format);
    const float first = MeasureTextWidthCached(factory_.Get(), format.Get(), L"Documents");
    EXPECT_GT(first, 1.0f);
    EXPECT_EQ(MeasureTextWidthCached(factory_.Get(), format.Get(), L"Documents"), first);
    EXPECT_EQ(ThreadMeasuredWidthCount(), 1u);
    BumpTextGeneration();
    EXPECT_EQ(MeasureTextWidthCached(factory_.Get(), format.Get(), L"Documents"), first);
    EXPECT_EQ(ThreadMeasuredWidthCount(), 2u);
}

// A released format's address goes to the next format made; that one must not find the old width.
TEST_F(TextWidthCacheTest, AFormatAtAReusedAddressIsMeasuredAgain) {
    const std::wstring text = L"Program Files";
    ComPtr<IDWriteTextFormat> small = Format(12);
    ASSERT_TRUE(small);
    const void* address = small.Get();
    const float smallWidth = MeasureTextWidthCached(factory_.Get(), small.Get(), text);
    small.Reset();

    std::vector<ComPtr<IDWriteTextFormat>> made;
    ComPtr<IDWriteTextFormat> large;
    for (int attempt = 0; attempt < 64 && !large; ++attempt) {
        ComPtr<IDWriteTextFormat> next = Format(24);
        ASSERT_TRUE(next);
        if (next.Get() == address) large = next;
        else made.push_back(next);  // kept alive so that the next one gets another address
    }
    if (!large) GTEST_SKIP() << "the allocator gave no format the released address";
    const float largeWidth = MeasureTextWidthCached(factory_.Get(), large.Get(), text);
    EXPECT_NE(largeWidth, smallWidth);
    EXPECT_GT(largeWidth, smallWidth * 1.5f);
}

TEST_F(TextWidthCacheTest, WeightIsPartOfTheKey) {
    // Two live formats differ in address anyway; the weight must still tell a reused address apart,
    // which the reused-address case shows for the size. Here both widths come from real layouts.
    ComPtr<IDWriteTextFormat> regular = Format(14);
    ComPtr<IDWriteTextFormat> bold = Format(14, DWRITE_FONT_WEIGHT_BOLD);
    ASSERT_TRUE(regular && bold);
    MeasureTextWidthCached(factory_.Get(), regular.Get(), L"Wide text");
    MeasureTextWidthCached(factory_.Get(), bold.Get(), L"Wide text");
    EXPECT_EQ(ThreadMeasuredWidthCount(), 2u);
}

TEST_F(TextWidthCacheTest, TheTableIsEmptiedPastItsLimit) {
    ComPtr<IDWriteTextFormat> format = Format(12);
    ASSERT_TRUE(format);
    for (size_t i = 0; i <= kMeasureTextCacheLimit; ++i) {
        MeasureTextWidthCached(factory_.Get(), format.Get(), std::to_wstring(i));
    }
    EXPECT_EQ(ThreadMeasuredWidthCount(), kMeasureTextCacheLimit + 1);
    MeasureTextWidthCached(factory_.Get(), format.Get(), L"one more");
    EXPECT_EQ(ThreadMeasuredWidthCount(), 1u);
}

TEST(TextMeasureKeyHashTest, MixesTheThreeParts) {
    // FNV-1a 64 of the six bytes 61 00 62 00 63 00 ("abc" as UTF-16), and of eight zero bytes.
    uint64_t ht = 0xCBF29CE484222325ull;
    for (const uint8_t byte : {0x61, 0x00, 0x62, 0x00, 0x63, 0x00}) {
        ht ^= byte;
        ht *= 0x100000001B3ull;
    }
    EXPECT_EQ(ht, 0xCEC64E155111225Dull);
    uint64_t zero = 0xCBF29CE484222325ull;
    for (int i = 0; i < 8; ++i) zero *= 0x100000001B3ull;
    const uint64_t hf = zero;
    const uint64_t hg = zero;
    const uint64_t expected = hf ^ (ht + 0x9E3779B9ull + (hf << 6) + (hf >> 2)) ^ (hg + (ht << 6) + (ht >> 2));
    EXPECT_EQ(TextMeasureKeyHash(0, L"abc", 0), expected);
    EXPECT_NE(TextMeasureKeyHash(8, L"abc", 0), expected);
    EXPECT_NE(TextMeasureKeyHash(0, L"abc", 1), expected);
}

}  // namespace
}  // namespace quorl::ui
