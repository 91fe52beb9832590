// Text measurement and the per-thread width cache.

#include "ui/graphics/compositor.h"
#include "ui/graphics/fiber_local.h"
#include "ui/graphics/text_formats.h"

#include <wrl/client.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;

// The standard offset basis and prime of 64-bit FNV-1a.
constexpr uint64_t kFnvOffset = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

// Passing an earlier result as `hash` continues it, so hashing in pieces equals hashing the joined
// bytes; TextMeasureKeyHash relies on this for its text. No bytes give the seed back.
uint64_t Fnv1a(const void* data, size_t size, uint64_t hash = kFnvOffset) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= kFnvPrime;
    }
    return hash;
}

// Depends on the order of its arguments, so two fields that swap values generally change the hash.
// Both key hashes must therefore fold their fields in a fixed order.
uint64_t Combine(uint64_t hash, uint64_t value) {
    return hash ^ (value + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2));
}

// The key of CachedTextWidth. Both pointers serve as identities only: they are compared and
// hashed, never followed or owned. Size and attributes stand beside the address because a later
// format may be made at the same one.
struct WidthKey {
    const Compositor* compositor = nullptr;
    const IDWriteTextFormat* format = nullptr;
    float fontSize = 0;
    // Packed by FormatAttributes.
    uint32_t attributes = 0;
    std::wstring text;

    bool operator==(const WidthKey& other) const {
        // Float comparison, so +0 and -0 are the same size.
        return compositor == other.compositor && format == other.format && fontSize == other.fontSize &&
               attributes == other.attributes && text == other.text;
    }
};

// Covers the fields that equality compares. A field added to WidthKey must go into operator==, or
// different texts would share a width; leaving it out of the hash would only cost collisions.
struct WidthKeyHash {
    size_t operator()(const WidthKey& key) const noexcept {
        // UTF-16 code units hashed as little-endian bytes, which is their layout in memory here.
        uint64_t hash = Fnv1a(key.text.data(), key.text.size() * sizeof(wchar_t));
        hash = Combine(hash, Fnv1a(&key.compositor, sizeof(key.compositor)));
        hash = Combine(hash, Fnv1a(&key.format, sizeof(key.format)));
        const float size = key.fontSize == 0.0f ? 0.0f : key.fontSize;  // -0 hashes as +0
        hash = Combine(hash, Fnv1a(&size, sizeof(size)));
        hash = Combine(hash, key.attributes);
        return static_cast<size_t>(hash);
    }
};

// A width measured for a text format: the format's address and everything that shapes the text,
// since a format that was released leaves its address to the next one made, which may differ in
// any of them.
struct MeasureKey {
    const IDWriteTextFormat* format = nullptr;
    std::wstring family;
    std::wstring locale;
    float size = 0;
    uint32_t weight = 0;
    uint32_t style = 0;
    uint32_t stretch = 0;
    std::wstring text;
    uint64_t generation = 0;

    bool operator==(const MeasureKey& other) const {
        return format == other.format && size == other.size && weight == other.weight && style == other.style &&
               stretch == other.stretch && generation == other.generation && text == other.text &&
               family == other.family && locale == other.locale;
    }
};

// Starts from the hash of address, text and generation and folds in the rest of the format's
// description.
struct MeasureKeyHash {
    size_t operator()(const MeasureKey& key) const noexcept {
        uint64_t hash = TextMeasureKeyHash(reinterpret_cast<uintptr_t>(key.format), key.text, key.generation);
        hash = Combine(hash, Fnv1a(key.family.data(), key.family.size() * sizeof(wchar_t)));
        hash = Combine(hash, Fnv1a(key.locale.data(), key.locale.size() * sizeof(wchar_t)));
        // Equality treats +0 and -0 as the same size, so both must hash alike.
        const float size = key.size == 0.0f ? 0.0f : key.size;
        hash = Combine(hash, Fnv1a(&size, sizeof(size)));
        // The shifts keep usual values apart: weight 400, style 2 and stretch 5 give 26214400 +
        // 512 + 5 = 26214917.
        hash = Combine(hash, (static_cast<uint64_t>(key.weight) << 16) ^ (key.style << 8) ^ key.stretch);
        return static_cast<size_t>(hash);
    }
};

// One thread's two tables, used without a lock. They age differently: `widths` is emptied when the
// generation moves, while `measured` carries the generation in each key.
struct WidthCache {
    // The generation that `widths` was filled under; `measured` does not use it.
    uint64_t generation = 0;
    std::unordered_map<WidthKey, float, WidthKeyHash> widths;
    // MeasureTextWidthCached's widths, and the key that each lookup fills in place so that a hit
    // allocates nothing once the strings have grown to their usual lengths.
    std::unordered_map<MeasureKey, float, MeasureKeyHash> measured;
    MeasureKey scratch;
};

// The reported length leaves out the terminating null, so the buffer is one longer and is cut
// afterwards: "Segoe UI" needs 9 and ends at 8. A failed read gives an empty name. Shrinking keeps
// the capacity, which spares later calls an allocation.
void ReadFormatName(IDWriteTextFormat* format, std::wstring& out, bool locale) {
    const UINT32 length = locale ? format->GetLocaleNameLength() : format->GetFontFamilyNameLength();
    out.resize(length + 1);
    const HRESULT hr = locale ? format->GetLocaleName(out.data(), length + 1)
                              : format->GetFontFamilyName(out.data(), length + 1);
    out.resize(SUCCEEDED(hr) ? length : 0);
}

// The calling thread's cache, released when the thread ends; null only when the process has no
// fibre-local slot or memory left, and then every width is measured afresh.
WidthCache* ThreadWidthCache() { return FiberLocal<WidthCache>::Get(); }

// Packs weight into bits 0 to 15, style into 16 to 19, stretch into 20 to 23 and the engine flag
// into 24. Weight 400, style 0 and stretch 5 make 0x500190, or 0x1500190 with the engine, so
// widths with and without it never share an entry. The format must not be null.
uint32_t FormatAttributes(Compositor* compositor, IDWriteTextFormat* format) {
    uint32_t attributes = static_cast<uint32_t>(format->GetFontWeight()) & 0xFFFF;
    attributes |= (static_cast<uint32_t>(format->GetFontStyle()) & 0xF) << 16;
    attributes |= (static_cast<uint32_t>(format->GetFontStretch()) & 0xF) << 20;
    if (compositor && compositor->UsesZintraText()) attributes |= 1u << 24;
    return attributes;
}

}  // namespace

float MeasureTextWidth(IDWriteFactory* factory, IDWriteTextFormat* format, std::wstring_view text) {
    if (!factory || !format || text.empty()) return 0;
    // A deliberately rough guess of one em per unit: size 14 and 10 units give 140.
    const float fallback = format->GetFontSize() * static_cast<float>(text.size());
    ComPtr<IDWriteTextLayout> layout;
    if (FAILED(factory->CreateTextLayout(text.data(), static_cast<UINT32>(text.size()), format, 10000.0f, 100.0f,
                                         &layout)) ||
        !layout) {
        return fallback;
    }
    // Without this a text wider than the 10000 box would break, and the width would be that of its
    // longest line.
    layout->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
    DWRITE_TEXT_METRICS metrics{};
    DWRITE_OVERHANG_METRICS overhang{};
    const HRESULT hr = layout->GetMetrics(&metrics);
    layout->GetOverhangMetrics(&overhang);
    if (FAILED(hr)) return fallback;
    // Overhang is counted from the edge of the layout box, so ink that ends inside the box gives a
    // negative value, which the max drops. A width of 83.5 then returns 84.5.
    return std::max(overhang.right, 0.0f) + metrics.widthIncludingTrailingWhitespace + 1.0f;
}

// Measures with DirectWrite first, since that width is both the answer without the engine and the
// lower bound with it. For 100 from DirectWrite, 104 from the engine and font size 20, the result
// is 104 + 5 = 109.
float ComputeTextWidth(Compositor* compositor, IDWriteTextFormat* format, std::wstring_view text) {
    if (!compositor || !compositor->dwriteFactory || !format || text.empty()) return 0;
    const float width = MeasureTextWidth(compositor->dwriteFactory.Get(), format, text);
    float engineWidth = 0;
    if (compositor->TryZintraMeasureText(text, format, &engineWidth, nullptr) && engineWidth > 0) {
        // The engine draws with a margin of its own; the measured box must hold it.
        return std::max(width, engineWidth) + ZintraWidthMargin(format);
    }
    return width;
}

// Looks the text up in the calling thread's table and measures on a miss.
float CachedTextWidth(Compositor* compositor, IDWriteTextFormat* format, std::wstring_view text) {
    // These cases go past the cache: ComputeTextWidth settles null and empty input, and long texts
    // would make costly keys. A text of 1024 units is still cached, one of 1025 is not.
    if (!format || text.empty() || text.size() > kTextWidthCacheMaxLength) {
        return ComputeTextWidth(compositor, format, text);
    }
    WidthCache* const cached = ThreadWidthCache();
    if (!cached) return ComputeTextWidth(compositor, format, text);
    WidthCache& cache = *cached;
    const uint64_t generation = TextGeneration();
    // Must come before the lookup, because WidthKey holds no generation and an old width would
    // otherwise be found.
    if (cache.generation != generation) {
        cache.widths.clear();
        cache.generation = generation;
    }
    WidthKey key;
    key.compositor = compositor;
    key.format = format;
    key.fontSize = format->GetFontSize();
    key.attributes = FormatAttributes(compositor, format);
    key.text.assign(text.data(), text.size());
    const auto found = cache.widths.find(key);
    if (found != cache.widths.end()) return found->second;

    const float width = ComputeTextWidth(compositor, format, text);
    // A full clear keeps the bound without the bookkeeping of an eviction order.
    if (cache.widths.size() >= kTextWidthCacheLimit) cache.widths.clear();
    // The key is moved out here and must not be read afterwards. Clearing just before keeps the
    // table at 16384 entries or fewer.
    cache.widths.emplace(std::move(key), width);
    return width;
}

// Reaches the calling thread's tables only; those of other threads rely on the generation. The
// stored generation can stay, since an empty table fits any.
void DropThreadTextWidths() {
    if (WidthCache* cache = FiberLocal<WidthCache>::Peek()) {
        cache->widths.clear();
        cache->measured.clear();
    }
}

// Works on bytes taken by shifts, not on memory, so the result does not depend on pointer size or
// byte order. A 32-bit address is widened with zeros.
uint64_t TextMeasureKeyHash(uintptr_t formatIdentity, std::wstring_view text, uint64_t generation) {
    const uint64_t identity = formatIdentity;
    uint8_t identityBytes[8];
    uint8_t generationBytes[8];
    for (int i = 0; i < 8; ++i) {
        // Lowest byte first: 0x1234 gives 0x34, 0x12 and then six zeros.
        identityBytes[i] = static_cast<uint8_t>(identity >> (8 * i));
        generationBytes[i] = static_cast<uint8_t>(generation >> (8 * i));
    }
    const uint64_t hf = Fnv1a(identityBytes, 8);
    uint64_t ht = kFnvOffset;
    // Continues one hash over all units; the letter A (0x0041) adds the bytes 0x41 and 0x00.
    for (const wchar_t unit : text) {
        const uint8_t bytes[2] = {static_cast<uint8_t>(unit & 0xFF), static_cast<uint8_t>((unit >> 8) & 0xFF)};
        ht = Fnv1a(bytes, 2, ht);
    }
    const uint64_t hg = Fnv1a(generationBytes, 8);
    // The address hash is shifted into the text's term and the text hash into the generation's, so
    // the three are not interchangeable. The constant differs from Combine's, and using Combine
    // here would change the values callers get.
    return hf ^ (ht + 0x9E3779B9ull + (hf << 6) + (hf >> 2)) ^ (hg + (ht << 6) + (ht >> 2));
}

float MeasureTextWidthCached(IDWriteFactory* factory, IDWriteTextFormat* format, const std::wstring& text) {
    if (!factory || !format || text.empty()) return 0;
    WidthCache* const cache = ThreadWidthCache();
    if (!cache) return MeasureTextWidth(factory, format, text);
    // The scratch key still holds the previous lookup, so each of its fields has to be set again
    // before the find. A new field in MeasureKey needs its line here too.
    MeasureKey& key = cache->scratch;
    key.format = format;
    ReadFormatName(format, key.family, false);
    ReadFormatName(format, key.locale, true);
    key.size = format->GetFontSize();
    key.weight = static_cast<uint32_t>(format->GetFontWeight());
    key.style = static_cast<uint32_t>(format->GetFontStyle());
    key.stretch = static_cast<uint32_t>(format->GetFontStretch());
    key.text.assign(text);
    key.generation = TextGeneration();
    const auto found = cache->measured.find(key);
    if (found != cache->measured.end()) return found->second;

    // The returns with this value store nothing, so the next call tries the layout again.
    const float fallback = key.size * static_cast<float>(text.size());
    ComPtr<IDWriteTextLayout> layout;
    if (FAILED(factory->CreateTextLayout(text.data(), static_cast<UINT32>(text.size()), format, 10000.0f, 100.0f,
                                         &layout)) ||
        !layout) {
        return fallback;
    }
    layout->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
    DWRITE_TEXT_METRICS metrics{};
    DWRITE_OVERHANG_METRICS overhang{};
    if (FAILED(layout->GetMetrics(&metrics))) return fallback;
    // Without overhang metrics (Wine reports none) the glyphs are taken to end inside the box.
    if (FAILED(layout->GetOverhangMetrics(&overhang))) overhang = DWRITE_OVERHANG_METRICS{};
    const float width = std::max(overhang.right, 0.0f) + metrics.widthIncludingTrailingWhitespace + 1.0f;
    // Entries of older generations are never found again; they leave with the next emptying.
    if (cache->measured.size() > kMeasureTextCacheLimit) cache->measured.clear();
    // The key is copied, not moved, so the scratch strings keep their capacity for the next
    // lookup.
    cache->measured.emplace(key, width);
    return width;
}

// Counts MeasureTextWidthCached's entries alone, including those of older generations not yet
// cleared. A thread without a cache has 0.
size_t ThreadMeasuredWidthCount() {
    const WidthCache* cache = FiberLocal<WidthCache>::Peek();
    return cache ? cache->measured.size() : 0;
}

float ZintraWidthMargin(IDWriteTextFormat* format) {
    if (!format) return 4.0f;
    // The floor holds up to size 16; size 24 gives 6.
    return std::max(4.0f, format->GetFontSize() * 0.25f);
}

// Returns 0 for missing input or a width that is not positive; the negated test also catches NaN.
float MeasureWrappedTextHeight(IDWriteFactory* factory, IDWriteTextFormat* format, std::wstring_view text,
                               float width) {
    if (!factory || !format || text.empty() || !(width > 0)) return 0;
    // Stands in for one line and is returned unrounded: size 14 gives 19.6.
    const float fallback = format->GetFontSize() * 1.4f;
    ComPtr<IDWriteTextLayout> layout;
    if (FAILED(factory->CreateTextLayout(text.data(), static_cast<UINT32>(text.size()), format, width, 4096.0f,
                                         &layout)) ||
        !layout) {
        return fallback;
    }
    // Set on the layout, not on the format, so a format made for single lines can be measured here
    // and stays unchanged for its other users.
    layout->SetWordWrapping(DWRITE_WORD_WRAPPING_WRAP);
    layout->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
    DWRITE_TEXT_METRICS metrics{};
    // Rounded up so that a box of this height does not cut the last line: 33.2 becomes 34. A
    // height of 0 counts as no answer.
    if (SUCCEEDED(layout->GetMetrics(&metrics)) && metrics.height > 0) return std::ceil(metrics.height);
    return fallback;
}

}  // namespace quorl::ui
