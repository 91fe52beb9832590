// The painter's per-thread text-layout caches: the key and its hash, reuse under the 1/64 DIP
// quantisation, the text generation, the whole-cache clearing at 1,024 and 256 entries, and the
// properties of the layouts handed out.

#include "ui/fluent/painter.h"

#include "ui/graphics/compositor.h"
#include "ui/graphics/text_formats.h"

#include <windows.h>
#include <dwrite_2.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <string>

namespace quorl::ui::fluent {
namespace {

using Microsoft::WRL::ComPtr;

// The key's hash written out from its definition, field by field, for comparison with the library's.
uint64_t ReferenceFnv(const unsigned char* bytes, size_t size) {
    // Multiplication in uint64_t wraps modulo 2^64, which the algorithm relies on. The XOR comes
    // before the multiply, which is the FNV-1a order; swapping them gives plain FNV-1 and
    // different values. With size 0 the loop does not run, so bytes may be null and the starting
    // value is returned.
    uint64_t hash = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ull;
    return hash;
}

// Hashes the bytes of the value as it lies in memory, so the width of the field's type counts: the
// number 7 in a 32-bit field and in a 64-bit field hash differently. It is applied to single
// fields rather than to a whole struct, whose padding bytes would have no defined content.
template <typename T>
uint64_t ReferenceFnvOf(const T& value) {
    return ReferenceFnv(reinterpret_cast<const unsigned char*>(&value), sizeof(value));
}

// The format's hash is the seed and the other ten parts are mixed in one after another. The mixing
// shifts the running seed, so the order of the parts matters: reordering them, or changing a
// field's type, changes the result and has to be done in the library and here together.
uint64_t ReferenceHash(const LayoutKey& key) {
    uint64_t seed = ReferenceFnvOf(key.format);
    // The text is hashed by its characters and not by its address. Its size is doubled because
    // wchar_t is two bytes on Windows and ReferenceFnv counts bytes.
    const uint64_t parts[] = {
        ReferenceFnv(reinterpret_cast<const unsigned char*>(key.text.data()), key.text.size() * 2),
        ReferenceFnvOf(key.width64), ReferenceFnvOf(key.height64), ReferenceFnvOf(key.alignment),
        ReferenceFnvOf(key.generation), ReferenceFnvOf(key.lines.wordWrapping), ReferenceFnvOf(key.lines.trimming),
        ReferenceFnvOf(key.lines.delimiter), ReferenceFnvOf(key.lines.delimiterCount),
        ReferenceFnvOf(key.lines.trimmingSign)};
    // The sum on the right, built from the seed's old value, is finished before the XOR. Unsigned
    // overflow in the sum simply wraps.
    for (uint64_t h : parts) seed ^= h + 0x9e3779b9ull + (seed << 6) + (seed >> 2);
    return seed;
}

// A key with a value set in each field that the hash covers. The format and the trimming sign are
// plain integers here and point to nothing. The sizes are in 1/64 DIP, so 6400 stands for 100 DIP
// and 2048 for 32. The two characters above 0xFF make both bytes of a text unit count.
LayoutKey SampleKey() {
    LayoutKey key;
    key.format = 0x12345678abcdull;
    key.text = L"Report \u62A5\u544A.docx";
    key.width64 = 6400;
    key.height64 = 2048;
    key.alignment = 2;
    key.generation = 7;
    key.lines.wordWrapping = DWRITE_WORD_WRAPPING_NO_WRAP;
    key.lines.trimming = DWRITE_TRIMMING_GRANULARITY_CHARACTER;
    key.lines.delimiter = L'\\';
    key.lines.delimiterCount = 1;
    key.lines.trimmingSign = 0x7654321000ull;
    return key;
}

// The empty input must give back the starting value, one byte checks a single XOR and multiply,
// and six bytes check that the loop carries its state on.
TEST(LayoutKeyTest, FnvOfKnownBytes) {
    // Published FNV-1a 64 values, so that the reference above is the published function.
    EXPECT_EQ(ReferenceFnv(nullptr, 0), 0xcbf29ce484222325ull);
    EXPECT_EQ(ReferenceFnv(reinterpret_cast<const unsigned char*>("a"), 1), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(ReferenceFnv(reinterpret_cast<const unsigned char*>("foobar"), 6), 0x85944171f73967e8ull);
}

// Changes one field at a time and expects the key to become unequal and the hash to move.
// Different keys may in principle share a hash, but these values are fixed, so the outcome is the
// same on each run. A field added to LayoutKey needs a row here and a part in ReferenceHash.
TEST(LayoutKeyTest, EveryFieldTakesPartInEqualityAndHash) {
    struct Case {
        const char* name;
        void (*change)(LayoutKey&);
    };
    const Case cases[] = {
        {"format", [](LayoutKey& k) { k.format += 8; }},
        {"text", [](LayoutKey& k) { k.text[0] = L'r'; }},
        {"text length", [](LayoutKey& k) { k.text.pop_back(); }},
        {"width", [](LayoutKey& k) { k.width64 += 1; }},
        {"height", [](LayoutKey& k) { k.height64 -= 1; }},
        {"alignment", [](LayoutKey& k) { k.alignment = 1; }},
        {"generation", [](LayoutKey& k) { k.generation += 1; }},
        {"word wrapping", [](LayoutKey& k) { k.lines.wordWrapping = DWRITE_WORD_WRAPPING_WRAP; }},
        {"trimming granularity", [](LayoutKey& k) { k.lines.trimming = DWRITE_TRIMMING_GRANULARITY_WORD; }},
        {"trimming delimiter", [](LayoutKey& k) { k.lines.delimiter = L'/'; }},
        {"delimiter count", [](LayoutKey& k) { k.lines.delimiterCount = 2; }},
        {"trimming sign", [](LayoutKey& k) { k.lines.trimmingSign += 16; }},
    };
    const LayoutKey base = SampleKey();
    const LayoutKeyHash hash;
    EXPECT_EQ(hash(base), ReferenceHash(base));
    // The key can be hashed as an object or from its separate fields. Both ways must agree, or an
    // entry stored under one hash would not be found through the other.
    EXPECT_EQ(hash(base), HashLayoutKey(base.format, base.text, base.width64, base.height64, base.alignment,
                                        base.generation, base.lines));
    for (const Case& c : cases) {
        LayoutKey changed = base;
        c.change(changed);
        EXPECT_FALSE(changed == base) << c.name;
        EXPECT_NE(hash(changed), hash(base)) << c.name;
        // Comparing the changed key with the reference too shows that the field enters the hash in
        // the defined way, and not merely that it has some effect.
        EXPECT_EQ(hash(changed), ReferenceHash(changed)) << c.name;
    }
    // The copy holds its own characters, so equality here means equal content and not a shared
    // buffer.
    LayoutKey copy = base;
    EXPECT_TRUE(copy == base);
    EXPECT_EQ(hash(copy), hash(base));
}

// A compositor that has only what the caches use: a DirectWrite factory, and formats made from it.
class LayoutCacheTest : public testing::Test {
protected:
    // The caches belong to the thread and outlast a single test, so they are emptied first; the
    // tests compare entry counts with absolute numbers. The hit, created and clear counts are
    // compared only as differences. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        ClearLayoutCaches();
        ASSERT_TRUE(SUCCEEDED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory2),
                                                  reinterpret_cast<IUnknown**>(compositor_.dwriteFactory.GetAddressOf()))));
        // The two formats are made with the same arguments except 14 and 12, so that a test can
        // ask for one text under two formats.
        ASSERT_TRUE(SUCCEEDED(CreateTrimmedTextFormat(compositor_.dwriteFactory.Get(), 14, 400, kUiText, &format_)));
        ASSERT_TRUE(SUCCEEDED(CreateTrimmedTextFormat(compositor_.dwriteFactory.Get(), 12, 400, kUiText, &other_)));
    }
    // Runs before the fixture's members are destroyed, so the cached layouts are dropped while the
    // formats and the factory still exist.
    void TearDown() override { ClearLayoutCaches(); }

    // The returned pointer is borrowed: the tests do not release it and must not use it after the
    // caches are cleared. The alignment is the number of a DWRITE_TEXT_ALIGNMENT value: 0 leading,
    // 1 trailing, 2 centred.
    IDWriteTextLayout* Draw(std::wstring_view text, float width = 200, float height = 32, uint32_t alignment = 0) {
        return GetDrawLayout(&compositor_, format_.Get(), text, width, height, alignment);
    }

    Compositor compositor_;
    ComPtr<IDWriteTextFormat> format_;
    ComPtr<IDWriteTextFormat> other_;
};

TEST_F(LayoutCacheTest, SameKeyFindsTheSameLayout) {
    struct Case {
        const char* name;
        float width;
        float height;
        uint32_t alignment;
        bool reused;
    };
    // The first request of each row is against a layout made at 200 x 32, leading.
    const Case cases[] = {
        {"identical", 200, 32, 0, true},
        {"wider by less than 1/128", 200.007f, 32, 0, true},
        {"lower by less than 1/128", 200, 31.993f, 0, true},
        {"wider by 1/64", 200.015625f, 32, 0, false},
        {"higher by 1/32", 200, 32.03125f, 0, false},
        {"trailing", 200, 32, 1, false},
        {"centred", 200, 32, 2, false},
    };
    for (const Case& c : cases) {
        // Without this a row could find a layout left by an earlier row, and the created and hit
        // counts would no longer tell what the second request did.
        ClearLayoutCaches();
        IDWriteTextLayout* first = Draw(L"Downloads", 200, 32, 0);
        ASSERT_NE(first, nullptr) << c.name;
        const LayoutCacheStats before = DrawLayoutCacheStats();
        IDWriteTextLayout* second = Draw(L"Downloads", c.width, c.height, c.alignment);
        ASSERT_NE(second, nullptr) << c.name;
        const LayoutCacheStats after = DrawLayoutCacheStats();
        // Addresses can be compared because the first layout is still held by the cache, so a new
        // one cannot have been put in its place.
        EXPECT_EQ(second == first, c.reused) << c.name;
        EXPECT_EQ(after.created - before.created, c.reused ? 0u : 1u) << c.name;
        EXPECT_EQ(after.hits - before.hits, c.reused ? 1u : 0u) << c.name;
    }
}

TEST_F(LayoutCacheTest, TextAndFormatAreCompared) {
    IDWriteTextLayout* first = Draw(L"Documents");
    ASSERT_NE(first, nullptr);
    EXPECT_NE(Draw(L"documents"), first);
    EXPECT_NE(GetDrawLayout(&compositor_, other_.Get(), L"Documents", 200, 32, 0), first);
    // The temporary string has a buffer of its own, so a hit shows that the text is compared by
    // content and not by pointer.
    EXPECT_EQ(Draw(std::wstring(L"Documents")), first);
    // The three entries are the two spellings and the second format; the repeated request added
    // none.
    EXPECT_EQ(DrawLayoutCacheStats().entries, 3u);
}

// Drawers switch wrapping and trimming on a shared format for one draw and put them back; a layout
// keeps what its format had when it was made, so each setting must find a layout of its own.
TEST_F(LayoutCacheTest, FormatsLineBreakingAtDrawTimeChoosesTheLayout) {
    // Two signs of the same kind but separate objects, to show that the key tells signs apart by
    // identity. They are held here for the whole test because the rows below keep only raw
    // pointers.
    ComPtr<IDWriteInlineObject> ellipsis;
    ComPtr<IDWriteInlineObject> otherEllipsis;
    ASSERT_TRUE(SUCCEEDED(compositor_.dwriteFactory->CreateEllipsisTrimmingSign(format_.Get(), &ellipsis)));
    ASSERT_TRUE(SUCCEEDED(compositor_.dwriteFactory->CreateEllipsisTrimmingSign(other_.Get(), &otherEllipsis)));
    struct Case {
        const char* name;
        DWRITE_WORD_WRAPPING wrapping;
        DWRITE_TRIMMING trimming;
        IDWriteInlineObject* sign;
    };
    // The format as made: wrapping, character trimming without a sign.
    const DWRITE_TRIMMING character{DWRITE_TRIMMING_GRANULARITY_CHARACTER, 0, 0};
    const Case cases[] = {
        {"no wrapping", DWRITE_WORD_WRAPPING_NO_WRAP, character, nullptr},
        {"an ellipsis", DWRITE_WORD_WRAPPING_WRAP, character, ellipsis.Get()},
        {"another ellipsis", DWRITE_WORD_WRAPPING_WRAP, character, otherEllipsis.Get()},
        {"word trimming", DWRITE_WORD_WRAPPING_WRAP, {DWRITE_TRIMMING_GRANULARITY_WORD, 0, 0}, nullptr},
        {"a delimiter", DWRITE_WORD_WRAPPING_WRAP, {DWRITE_TRIMMING_GRANULARITY_CHARACTER, L'\\', 1}, nullptr},
        {"a menu label", DWRITE_WORD_WRAPPING_NO_WRAP, character, ellipsis.Get()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearLayoutCaches();
        // The rows share one format, so its settings are put into the known state before the plain
        // layout is made. Passing null to SetTrimming removes a sign.
        ASSERT_TRUE(SUCCEEDED(format_->SetWordWrapping(DWRITE_WORD_WRAPPING_WRAP)));
        ASSERT_TRUE(SUCCEEDED(format_->SetTrimming(&character, nullptr)));
        IDWriteTextLayout* plain = Draw(L"Quarterly report draft");
        ASSERT_NE(plain, nullptr);

        ASSERT_TRUE(SUCCEEDED(format_->SetWordWrapping(c.wrapping)));
        ASSERT_TRUE(SUCCEEDED(format_->SetTrimming(&c.trimming, c.sign)));
        IDWriteTextLayout* changed = Draw(L"Quarterly report draft");
        ASSERT_NE(changed, nullptr);
        EXPECT_NE(changed, plain) << "the changed format needs its own layout";
        // The new layout must also carry the changed settings. A separate cache entry alone would
        // not show that the layout was made from the format as it stood at the time of the draw.
        EXPECT_EQ(changed->GetWordWrapping(), c.wrapping);
        DWRITE_TRIMMING trimming{};
        // GetTrimming hands out a reference to the sign, which the ComPtr releases at the end of
        // the row.
        ComPtr<IDWriteInlineObject> sign;
        ASSERT_TRUE(SUCCEEDED(changed->GetTrimming(&trimming, &sign)));
        EXPECT_EQ(trimming.granularity, c.trimming.granularity);
        EXPECT_EQ(trimming.delimiter, c.trimming.delimiter);
        EXPECT_EQ(trimming.delimiterCount, c.trimming.delimiterCount);
        EXPECT_EQ(sign.Get(), c.sign);

        // Put back, the format finds its first layout again, which still wraps and has no sign.
        ASSERT_TRUE(SUCCEEDED(format_->SetWordWrapping(DWRITE_WORD_WRAPPING_WRAP)));
        ASSERT_TRUE(SUCCEEDED(format_->SetTrimming(&character, nullptr)));
        const LayoutCacheStats before = DrawLayoutCacheStats();
        EXPECT_EQ(Draw(L"Quarterly report draft"), plain);
        EXPECT_EQ(DrawLayoutCacheStats().hits, before.hits + 1);
        EXPECT_EQ(plain->GetWordWrapping(), DWRITE_WORD_WRAPPING_WRAP);
        // Only the plain and the changed layout exist; the request after putting the format back
        // made no third.
        EXPECT_EQ(DrawLayoutCacheStats().entries, 2u);
    }
}

// The opposite of the draw cache: here a change of the format's wrapping must not cause a miss.
// The first request comes while the format wraps and the second while it does not, yet both must
// give the same layout.
TEST_F(LayoutCacheTest, MeasureLayoutsDoNotDependOnTheFormatsLineBreaking) {
    IDWriteTextLayout* first = GetMeasureLayout(&compositor_, format_.Get(), L"A note that wraps", 60);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(SUCCEEDED(format_->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP)));
    EXPECT_EQ(GetMeasureLayout(&compositor_, format_.Get(), L"A note that wraps", 60), first)
        << "a measuring layout sets its own wrapping and trimming";
    EXPECT_EQ(first->GetWordWrapping(), DWRITE_WORD_WRAPPING_WRAP);
}

TEST_F(LayoutCacheTest, TextGenerationChangeMissesEveryLayout) {
    IDWriteTextLayout* drawn = Draw(L"Pictures");
    IDWriteTextLayout* measured = GetMeasureLayout(&compositor_, format_.Get(), L"Pictures", 300);
    ASSERT_NE(drawn, nullptr);
    ASSERT_NE(measured, nullptr);
    const LayoutCacheStats drawBefore = DrawLayoutCacheStats();
    const LayoutCacheStats measureBefore = MeasureLayoutCacheStats();

    // The generation is a field of the key, so after the bump the same text, format and size form
    // a different key in both caches.
    BumpTextGeneration();
    Draw(L"Pictures");
    GetMeasureLayout(&compositor_, format_.Get(), L"Pictures", 300);

    const LayoutCacheStats drawAfter = DrawLayoutCacheStats();
    const LayoutCacheStats measureAfter = MeasureLayoutCacheStats();
    EXPECT_EQ(drawAfter.hits, drawBefore.hits);
    EXPECT_EQ(drawAfter.created, drawBefore.created + 1);
    EXPECT_EQ(measureAfter.hits, measureBefore.hits);
    EXPECT_EQ(measureAfter.created, measureBefore.created + 1);
    // The old layouts stay until the next clearing; they are only never found again.
    EXPECT_EQ(drawAfter.entries, 2u);
    EXPECT_EQ(measureAfter.entries, 2u);
}

// Filling a cache exactly to its limit must not clear it, and neither must a hit while it is full.
// Only the next new key does, and that key is then stored in the emptied cache.
TEST_F(LayoutCacheTest, FullCacheIsClearedWholeBeforeTheNextInsertion) {
    struct Case {
        const char* name;
        size_t limit;
        // The lambdas give both caches one signature by fixing the sizes, 120 x 24 for drawing and
        // width 120 for measuring. They capture nothing, which is what lets them convert to
        // function pointers.
        IDWriteTextLayout* (*get)(Compositor*, IDWriteTextFormat*, const std::wstring&);
        LayoutCacheStats (*stats)();
    };
    const Case cases[] = {
        {"draw", kDrawLayoutCacheLimit,
         [](Compositor* c, IDWriteTextFormat* f, const std::wstring& t) { return GetDrawLayout(c, f, t, 120, 24, 0); },
         &DrawLayoutCacheStats},
        {"measure", kMeasureLayoutCacheLimit,
         [](Compositor* c, IDWriteTextFormat* f, const std::wstring& t) { return GetMeasureLayout(c, f, t, 120); },
         &MeasureLayoutCacheStats},
    };
    // The loop below takes its limits from the constants and would pass at other values, so the
    // numbers themselves are checked here.
    EXPECT_EQ(kDrawLayoutCacheLimit, 1024u);
    EXPECT_EQ(kMeasureLayoutCacheLimit, 256u);
    for (const Case& c : cases) {
        ClearLayoutCaches();
        // The texts differ by number, so each request adds an entry: for the draw cache "item 0"
        // to "item 1023" make 1,024.
        for (size_t i = 0; i < c.limit; ++i) {
            ASSERT_NE(c.get(&compositor_, format_.Get(), L"item " + std::to_wstring(i)), nullptr) << c.name << i;
        }
        const LayoutCacheStats full = c.stats();
        EXPECT_EQ(full.entries, c.limit) << c.name;
        // Still found while the cache is full.
        const std::wstring early = L"item 3";
        c.get(&compositor_, format_.Get(), early);
        EXPECT_EQ(c.stats().hits, full.hits + 1) << c.name;

        ASSERT_NE(c.get(&compositor_, format_.Get(), L"one more"), nullptr) << c.name;
        const LayoutCacheStats cleared = c.stats();
        // One entry, not zero and not limit + 1: the clearing comes before the insertion, so the
        // layout just handed out stays in the cache.
        EXPECT_EQ(cleared.entries, 1u) << c.name;
        EXPECT_EQ(cleared.clears, full.clears + 1) << c.name;
        // Nothing of the old contents survived.
        c.get(&compositor_, format_.Get(), early);
        // "item 3" was a hit a moment ago and now has to be made again.
        EXPECT_EQ(c.stats().created, cleared.created + 1) << c.name;
    }
}

TEST_F(LayoutCacheTest, ClearDropsBothCaches) {
    Draw(L"Music");
    GetMeasureLayout(&compositor_, format_.Get(), L"Music", 80);
    // Both caches must hold something first, or the zeros below would prove nothing.
    ASSERT_EQ(DrawLayoutCacheStats().entries, 1u);
    ASSERT_EQ(MeasureLayoutCacheStats().entries, 1u);
    ClearLayoutCaches();
    EXPECT_EQ(DrawLayoutCacheStats().entries, 0u);
    EXPECT_EQ(MeasureLayoutCacheStats().entries, 0u);
}

// Each row leaves out one thing and keeps the rest usable, so a null result comes from that one
// thing.
TEST_F(LayoutCacheTest, NothingWithoutWhatALayoutNeeds) {
    Compositor bare;  // no factory
    struct Case {
        const char* name;
        Compositor* compositor;
        IDWriteTextFormat* format;
        std::wstring_view text;
        float measureWidth;
    };
    const Case cases[] = {
        {"no compositor", nullptr, format_.Get(), L"Videos", 100},
        {"no factory", &bare, format_.Get(), L"Videos", 100},
        {"no format", &compositor_, nullptr, L"Videos", 100},
        {"empty text", &compositor_, format_.Get(), std::wstring_view(), 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetDrawLayout(c.compositor, c.format, c.text, 100, 20, 0), nullptr) << c.name;
        EXPECT_EQ(GetMeasureLayout(c.compositor, c.format, c.text, c.measureWidth), nullptr) << c.name;
    }
    // Widths of zero and below are refused when measuring. They stand outside the table because
    // the table's rows also ask for a draw layout.
    EXPECT_EQ(GetMeasureLayout(&compositor_, format_.Get(), L"Videos", 0), nullptr) << "zero width";
    EXPECT_EQ(GetMeasureLayout(&compositor_, format_.Get(), L"Videos", -4), nullptr) << "negative width";
    // A refused request leaves no entry behind, so it takes no room towards the limits.
    EXPECT_EQ(DrawLayoutCacheStats().entries, 0u);
    EXPECT_EQ(MeasureLayoutCacheStats().entries, 0u);
}

// A draw layout takes its text alignment from the request and its centred paragraph from the
// format, whereas a measuring layout replaces the format's settings with its own.
TEST_F(LayoutCacheTest, LayoutsCarryTheirAlignmentsWrappingAndTrimming) {
    IDWriteTextLayout* trailing = Draw(L"Desktop", 150, 30, DWRITE_TEXT_ALIGNMENT_TRAILING);
    ASSERT_NE(trailing, nullptr);
    EXPECT_EQ(trailing->GetTextAlignment(), DWRITE_TEXT_ALIGNMENT_TRAILING);
    EXPECT_EQ(trailing->GetParagraphAlignment(), DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
    EXPECT_FLOAT_EQ(trailing->GetMaxWidth(), 150);
    EXPECT_FLOAT_EQ(trailing->GetMaxHeight(), 30);

    // The format has a centred paragraph and character trimming; a measuring layout sets its own.
    IDWriteTextLayout* measured = GetMeasureLayout(&compositor_, format_.Get(), L"A longer note that wraps", 60);
    ASSERT_NE(measured, nullptr);
    EXPECT_EQ(measured->GetWordWrapping(), DWRITE_WORD_WRAPPING_WRAP);
    EXPECT_EQ(measured->GetTextAlignment(), DWRITE_TEXT_ALIGNMENT_LEADING);
    EXPECT_EQ(measured->GetParagraphAlignment(), DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
    EXPECT_FLOAT_EQ(measured->GetMaxWidth(), 60);
    // The caller gives only a width; the height is this fixed large value, so it does not depend
    // on the request.
    EXPECT_FLOAT_EQ(measured->GetMaxHeight(), 100000);
    DWRITE_TRIMMING trimming{};
    ComPtr<IDWriteInlineObject> sign;
    ASSERT_TRUE(SUCCEEDED(measured->GetTrimming(&trimming, &sign)));
    EXPECT_EQ(trimming.granularity, DWRITE_TRIMMING_GRANULARITY_NONE);
    EXPECT_EQ(sign.Get(), nullptr);
    DWRITE_TEXT_METRICS metrics{};
    ASSERT_TRUE(SUCCEEDED(measured->GetMetrics(&metrics)));
    // The text is far wider than 60 DIP at this size. The exact number of lines depends on the
    // font's widths, so only more than one is asked for.
    EXPECT_GT(metrics.lineCount, 1u) << "a measuring layout wraps at its width";
}

}  // namespace
}  // namespace quorl::ui::fluent
