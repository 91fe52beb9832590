// The two per-thread text-layout caches of the painter: one for drawing and one for measuring wrapped
// text. Both are bounded by clearing them whole, which costs one rebuild of the visible texts in the
// rare frame that overflows and needs no bookkeeping of use on every hit.

#include "ui/fluent/painter.h"

#include "ui/graphics/compositor.h"
#include "ui/graphics/text_formats.h"

#include <cmath>
#include <memory>
#include <unordered_map>

namespace quorl::ui::fluent {
namespace {

using Microsoft::WRL::ComPtr;

constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;

uint64_t Fnv1a(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    uint64_t hash = kFnvOffset;
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= kFnvPrime;
    }
    return hash;
}

uint64_t Fold(uint64_t seed, uint64_t hash) { return seed ^ (hash + 0x9e3779b9ull + (seed << 6) + (seed >> 2)); }

// A key whose text is only looked at, so that a lookup does not copy the text.
struct LayoutKeyView {
    std::uintptr_t format = 0;
    std::wstring_view text;
    int32_t width64 = 0;
    int32_t height64 = 0;
    uint32_t alignment = 0;
    uint64_t generation = 0;
    LineBreaking lines;
};

struct TransparentKeyHash {
    using is_transparent = void;
    std::size_t operator()(const LayoutKey& key) const noexcept { return LayoutKeyHash{}(key); }
    std::size_t operator()(const LayoutKeyView& key) const noexcept {
        return static_cast<std::size_t>(HashLayoutKey(key.format, key.text, key.width64, key.height64,
                                                      key.alignment, key.generation, key.lines));
    }
};

struct TransparentKeyEqual {
    using is_transparent = void;
    bool operator()(const LayoutKey& a, const LayoutKey& b) const { return a == b; }
    bool operator()(const LayoutKeyView& a, const LayoutKey& b) const {
        return a.format == b.format && a.width64 == b.width64 && a.height64 == b.height64 &&
               a.alignment == b.alignment && a.generation == b.generation && a.lines == b.lines && a.text == b.text;
    }
    bool operator()(const LayoutKey& a, const LayoutKeyView& b) const { return (*this)(b, a); }
};

class LayoutCache {
public:
    explicit LayoutCache(std::size_t limit) : limit_(limit) {}

    IDWriteTextLayout* Find(const LayoutKeyView& key) {
        const auto found = layouts_.find(key);
        if (found == layouts_.end()) return nullptr;
        ++stats_.hits;
        return found->second.Get();
    }

    IDWriteTextLayout* Insert(const LayoutKeyView& key, ComPtr<IDWriteTextLayout> layout) {
        if (layouts_.size() > limit_ - 1) Clear();
        LayoutKey owned;
        owned.format = key.format;
        owned.text.assign(key.text.data(), key.text.size());
        owned.width64 = key.width64;
        owned.height64 = key.height64;
        owned.alignment = key.alignment;
        owned.generation = key.generation;
        owned.lines = key.lines;
        IDWriteTextLayout* borrowed = layout.Get();
        layouts_.insert_or_assign(std::move(owned), std::move(layout));
        ++stats_.created;
        return borrowed;
    }

    void Clear() {
        layouts_.clear();
        ++stats_.clears;
    }

    LayoutCacheStats Stats() const {
        LayoutCacheStats stats = stats_;
        stats.entries = layouts_.size();
        return stats;
    }

private:
    std::size_t limit_;
    std::unordered_map<LayoutKey, ComPtr<IDWriteTextLayout>, TransparentKeyHash, TransparentKeyEqual> layouts_;
    LayoutCacheStats stats_;
};

struct ThreadLayoutCaches {
    LayoutCache draw{kDrawLayoutCacheLimit};
    LayoutCache measure{kMeasureLayoutCacheLimit};
};

// Each thread's caches hang in a fiber-local slot whose callback releases them when the thread ends. A
// thread_local object would not do: under mingw's emulated TLS its storage can be gone before its
// destructor releases the layouts.
void WINAPI ReleaseThreadLayoutCaches(void* caches) { delete static_cast<ThreadLayoutCaches*>(caches); }

DWORD LayoutCacheSlot() {
    static const DWORD slot = FlsAlloc(&ReleaseThreadLayoutCaches);
    return slot;
}

// The calling thread's caches, made on first use. Should the process run out of fiber-local slots, the
// caches of one process-wide record serve instead; only UI threads draw, and there is one in practice.
ThreadLayoutCaches& ThreadCaches() {
    static ThreadLayoutCaches shared;
    const DWORD slot = LayoutCacheSlot();
    if (slot == FLS_OUT_OF_INDEXES) return shared;
    if (auto* caches = static_cast<ThreadLayoutCaches*>(FlsGetValue(slot))) return *caches;
    auto caches = std::make_unique<ThreadLayoutCaches>();
    if (!FlsSetValue(slot, caches.get())) return shared;
    return *caches.release();  // owned by the slot from here on
}

LayoutCache& DrawCache() { return ThreadCaches().draw; }

LayoutCache& MeasureCache() { return ThreadCaches().measure; }

// lround's rule, halves away from zero, kept inside int32 for sizes no layout would have.
int32_t To64ths(float value) {
    const double scaled = static_cast<double>(value) * 64.0;
    if (!(scaled > -2147483647.0)) return scaled < 0 ? -2147483647 : 0;
    if (scaled > 2147483647.0) return 2147483647;
    return static_cast<int32_t>(std::lround(scaled));
}

IDWriteFactory* FactoryOf(Compositor* compositor) {
    return compositor ? compositor->dwriteFactory.Get() : nullptr;
}

}  // namespace

LineBreaking LineBreakingOf(IDWriteTextFormat* format) {
    LineBreaking lines;
    if (!format) return lines;
    lines.wordWrapping = static_cast<uint32_t>(format->GetWordWrapping());
    DWRITE_TRIMMING trimming{};
    ComPtr<IDWriteInlineObject> sign;
    if (SUCCEEDED(format->GetTrimming(&trimming, &sign))) {
        lines.trimming = static_cast<uint32_t>(trimming.granularity);
        lines.delimiter = trimming.delimiter;
        lines.delimiterCount = trimming.delimiterCount;
        // A cached layout holds its sign, so the address cannot pass to another sign while the entry lives.
        lines.trimmingSign = reinterpret_cast<std::uintptr_t>(sign.Get());
    }
    return lines;
}

uint64_t HashLayoutKey(std::uintptr_t format, std::wstring_view text, int32_t width64, int32_t height64,
                       uint32_t alignment, uint64_t generation, const LineBreaking& lines) {
    static_assert(sizeof(std::uintptr_t) == 8 && sizeof(wchar_t) == 2);
    uint64_t seed = Fnv1a(&format, sizeof(format));
    seed = Fold(seed, Fnv1a(text.data(), text.size() * sizeof(wchar_t)));
    seed = Fold(seed, Fnv1a(&width64, sizeof(width64)));
    seed = Fold(seed, Fnv1a(&height64, sizeof(height64)));
    seed = Fold(seed, Fnv1a(&alignment, sizeof(alignment)));
    seed = Fold(seed, Fnv1a(&generation, sizeof(generation)));
    seed = Fold(seed, Fnv1a(&lines.wordWrapping, sizeof(lines.wordWrapping)));
    seed = Fold(seed, Fnv1a(&lines.trimming, sizeof(lines.trimming)));
    seed = Fold(seed, Fnv1a(&lines.delimiter, sizeof(lines.delimiter)));
    seed = Fold(seed, Fnv1a(&lines.delimiterCount, sizeof(lines.delimiterCount)));
    seed = Fold(seed, Fnv1a(&lines.trimmingSign, sizeof(lines.trimmingSign)));
    return seed;
}

std::size_t LayoutKeyHash::operator()(const LayoutKey& key) const noexcept {
    return static_cast<std::size_t>(HashLayoutKey(key.format, key.text, key.width64, key.height64, key.alignment,
                                                  key.generation, key.lines));
}

IDWriteTextLayout* GetDrawLayout(Compositor* compositor, IDWriteTextFormat* format, std::wstring_view text,
                                 float width, float height, uint32_t alignment) {
    return GetLineLayout(FactoryOf(compositor), format, text, width, height,
                         static_cast<DWRITE_TEXT_ALIGNMENT>(alignment), DWRITE_PARAGRAPH_ALIGNMENT_CENTER, false);
}

IDWriteTextLayout* GetLineLayout(IDWriteFactory* factory, IDWriteTextFormat* format, std::wstring_view text,
                                 float width, float height, DWRITE_TEXT_ALIGNMENT alignment,
                                 DWRITE_PARAGRAPH_ALIGNMENT paragraph, bool ellipsis) {
    if (!factory || !format || text.empty()) return nullptr;
    // The key's alignment is the text alignment alone for a centred paragraph without an ellipsis, the
    // common case; another paragraph alignment and the ellipsis go into its upper bits.
    const uint32_t packed = static_cast<uint32_t>(alignment) |
                            (paragraph == DWRITE_PARAGRAPH_ALIGNMENT_CENTER ? 0u
                                                                            : (static_cast<uint32_t>(paragraph) + 1u) << 8) |
                            (ellipsis ? 1u << 16 : 0u);
    const LayoutKeyView key{reinterpret_cast<std::uintptr_t>(format), text, To64ths(width), To64ths(height),
                            packed, TextGeneration(), LineBreakingOf(format)};
    LayoutCache& cache = DrawCache();
    if (IDWriteTextLayout* cached = cache.Find(key)) return cached;

    ComPtr<IDWriteTextLayout> layout;
    if (FAILED(factory->CreateTextLayout(text.data(), static_cast<UINT32>(text.size()), format, width, height,
                                         &layout)) ||
        !layout) {
        return nullptr;
    }
    layout->SetTextAlignment(alignment);
    layout->SetParagraphAlignment(paragraph);
    if (ellipsis) {
        layout->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
        // The layout keeps the sign, so it lives as long as the cached layout.
        ComPtr<IDWriteInlineObject> sign;
        factory->CreateEllipsisTrimmingSign(layout.Get(), &sign);
        const DWRITE_TRIMMING trimming{DWRITE_TRIMMING_GRANULARITY_CHARACTER, 0, 0};
        layout->SetTrimming(&trimming, sign.Get());
    }
    return cache.Insert(key, std::move(layout));
}

IDWriteTextLayout* GetMeasureLayout(Compositor* compositor, IDWriteTextFormat* format, std::wstring_view text,
                                    float maxWidth) {
    IDWriteFactory* factory = FactoryOf(compositor);
    if (!factory || !format || text.empty() || !(maxWidth > 0)) return nullptr;
    // The measure layout sets its own wrapping and trimming, so the format's do not matter here.
    const LayoutKeyView key{reinterpret_cast<std::uintptr_t>(format), text, To64ths(maxWidth), 0, 0,
                            TextGeneration(), LineBreaking{}};
    LayoutCache& cache = MeasureCache();
    if (IDWriteTextLayout* cached = cache.Find(key)) return cached;

    ComPtr<IDWriteTextLayout> layout;
    if (FAILED(factory->CreateTextLayout(text.data(), static_cast<UINT32>(text.size()), format, maxWidth,
                                         100000.0f, &layout)) ||
        !layout) {
        return nullptr;
    }
    layout->SetWordWrapping(DWRITE_WORD_WRAPPING_WRAP);
    layout->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
    layout->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
    const DWRITE_TRIMMING noTrimming{DWRITE_TRIMMING_GRANULARITY_NONE, 0, 0};
    layout->SetTrimming(&noTrimming, nullptr);
    return cache.Insert(key, std::move(layout));
}

void ClearLayoutCaches() {
    DrawCache().Clear();
    MeasureCache().Clear();
}

LayoutCacheStats DrawLayoutCacheStats() { return DrawCache().Stats(); }

LayoutCacheStats MeasureLayoutCacheStats() { return MeasureCache().Stats(); }

}  // namespace quorl::ui::fluent
