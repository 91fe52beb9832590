// Text measurement and the per-thread width cache.

#include "ui/compositor.h"
#include "ui/fiber_local.h"
#include "ui/text_formats.h"

#include <wrl/client.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;

constexpr uint64_t kFnvOffset = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

// FNV-1a: each byte is mixed in before the multiplication, and an empty input returns the starting
// hash unchanged.
uint64_t Fnv1a(const void* data, size_t size, uint64_t hash = kFnvOffset) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= kFnvPrime;
    }
    return hash;
}

// The running hash is shifted into the sum, so the order of the combined values matters and two
// swapped fields give different results.
uint64_t Combine(uint64_t hash, uint64_t value) {
    return hash ^ (value + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2));
}

// The pointers serve as identity only and hold no reference. Font size and attributes are part of
// the key so that another format at the same address, with a different size or weight, does not
// find the old width.
struct WidthKey {
    const Compositor* compositor = nullptr;
    const IDWriteTextFormat* format = nullptr;
    float fontSize = 0;
    uint32_t attributes = 0;
    std::wstring text;

    bool operator==(const WidthKey& other) const {
        // Float comparison, so +0 and -0 are the same size.
        return compositor == other.compositor && format == other.format && fontSize == other.fontSize &&
               attributes == other.attributes && text == other.text;
    }
};

// Must agree with the key's equality: keys that compare equal have to hash alike. The fields are
// hashed one by one, which keeps padding bytes out.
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

// The widths are valid for this one text generation only.
struct WidthCache {
    uint64_t generation = 0;
    std::unordered_map<WidthKey, float, WidthKeyHash> widths;
};

// The calling thread's cache, released when the thread ends; null only when the process has no
// fibre-local slot or memory left, and then every width is measured afresh.
WidthCache* ThreadWidthCache() { return FiberLocal<WidthCache>::Get(); }

// Packs the weight into bits 0–15, the style into 16–19, the stretch into 20–23 and the engine
// choice into bit 24. Weight 700, italic (2) and normal stretch (5) without the engine give
// 0x5202BC.
uint32_t FormatAttributes(Compositor* compositor, IDWriteTextFormat* format) {
    uint32_t attributes = static_cast<uint32_t>(format->GetFontWeight()) & 0xFFFF;
    attributes |= (static_cast<uint32_t>(format->GetFontStyle()) & 0xF) << 16;
    attributes |= (static_cast<uint32_t>(format->GetFontStretch()) & 0xF) << 20;
    if (compositor && compositor->UsesZintraText()) attributes |= 1u << 24;
    return attributes;
}

}  // namespace

// Lays the text out on one line and adds a unit of slack to its width, trailing spaces included.
// If that fails, the estimate is one font size per UTF-16 unit: 12 units at size 14 give 168.
float MeasureTextWidth(IDWriteFactory* factory, IDWriteTextFormat* format, std::wstring_view text) {
    if (!factory || !format || text.empty()) return 0;
    const float fallback = format->GetFontSize() * static_cast<float>(text.size());
    ComPtr<IDWriteTextLayout> layout;
    if (FAILED(factory->CreateTextLayout(text.data(), static_cast<UINT32>(text.size()), format, 10000.0f, 100.0f,
                                         &layout)) ||
        !layout) {
        return fallback;
    }
    layout->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
    DWRITE_TEXT_METRICS metrics{};
    DWRITE_OVERHANG_METRICS overhang{};
    const HRESULT hr = layout->GetMetrics(&metrics);
    layout->GetOverhangMetrics(&overhang);
    if (FAILED(hr)) return fallback;
    return std::max(overhang.right, 0.0f) + metrics.widthIncludingTrailingWhitespace + 1.0f;
}

// Measures without the cache. When the engine also reports a width, the larger of the two is
// taken, so the box fits whichever of them draws the text.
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

// Looks the width up in the calling thread's own cache, so no lock is needed. A null format, an
// empty text or one over the length limit goes straight to the computation, which also handles
// null arguments; beyond this test the format can be used freely.
float CachedTextWidth(Compositor* compositor, IDWriteTextFormat* format, std::wstring_view text) {
    if (!format || text.empty() || text.size() > kTextWidthCacheMaxLength) {
        return ComputeTextWidth(compositor, format, text);
    }
    WidthCache* const cached = ThreadWidthCache();
    if (!cached) return ComputeTextWidth(compositor, format, text);
    WidthCache& cache = *cached;
    const uint64_t generation = TextGeneration();
    // Widths from an earlier generation are dropped before the lookup, or it could return one of
    // them.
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
    // The key is moved only here, after the lookup and the measurement are done with it.
    cache.widths.emplace(std::move(key), width);
    return width;
}

// A quarter of the font size, but at least 4: size 12 gives 4, size 24 gives 6.
float ZintraWidthMargin(IDWriteTextFormat* format) {
    if (!format) return 4.0f;
    return std::max(4.0f, format->GetFontSize() * 0.25f);
}

// Returns the height rounded up to a whole unit, so 33.2 becomes 34 and the last line is not cut.
// The width test is written as a negation so that NaN is rejected along with zero and negative
// widths. When the text cannot be laid out or measured, the answer is the estimate for a single
// line, 1.4 times the font size.
float MeasureWrappedTextHeight(IDWriteFactory* factory, IDWriteTextFormat* format, std::wstring_view text,
                               float width) {
    if (!factory || !format || text.empty() || !(width > 0)) return 0;
    const float fallback = format->GetFontSize() * 1.4f;
    ComPtr<IDWriteTextLayout> layout;
    if (FAILED(factory->CreateTextLayout(text.data(), static_cast<UINT32>(text.size()), format, width, 4096.0f,
                                         &layout)) ||
        !layout) {
        return fallback;
    }
    layout->SetWordWrapping(DWRITE_WORD_WRAPPING_WRAP);
    layout->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
    DWRITE_TEXT_METRICS metrics{};
    if (SUCCEEDED(layout->GetMetrics(&metrics)) && metrics.height > 0) return std::ceil(metrics.height);
    return fallback;
}

}  // namespace quorl::ui
