// Drawing and measuring text through the zintra library, with the text-layout cache and the cache
// of rendered texts, which turns drawing an unchanged text again into a single DrawImage.

#include "ui/graphics/zintra_engine.h"

#include <algorithm>
#include <cmath>

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;
using namespace zintra;

// The standard 64-bit FNV-1a offset basis and prime. A hash starts from the basis and each later
// field is chained onto the previous result.
constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;

uint64_t FnvBytes(uint64_t hash, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= kFnvPrime;
    }
    return hash;
}

// Hashes the raw bytes of the value, so Value must have no padding: indeterminate padding bytes
// could give equal values different hashes. The key hashes below therefore pass one field at a
// time.
template <typename Value>
uint64_t FnvValue(uint64_t hash, Value value) {
    return FnvBytes(hash, &value, sizeof(value));
}

// Looks at single UTF-16 units, so surrogate halves (0xD800 to 0xDFFF) do not count. Kana and
// fullwidth punctuation such as U+FF0C do.
bool IsCjkUnit(wchar_t unit) {
    return (unit >= 0x2E80 && unit <= 0x9FFF) || (unit >= 0xF900 && unit <= 0xFAFF) ||
           (unit >= 0xFF00 && unit <= 0xFFEF);
}

// Keeps the weight within the 1..1000 that ZtFontSpec allows, which also makes the narrowing to 16
// bits lossless.
uint16_t ClampedWeight(IDWriteTextFormat* format) {
    const int weight = static_cast<int>(format->GetFontWeight());
    return static_cast<uint16_t>(std::clamp(weight, 1, 1000));
}

// Clears the busy flag on every way out of DrawText.
class BusyScope {
public:
    // Does not nest: an inner scope would clear the flag while the outer one still runs, so the
    // flag must be tested before the scope is built.
    explicit BusyScope(uint8_t& flag) : flag_(flag) { flag_ = 1; }
    ~BusyScope() { flag_ = 0; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    uint8_t& flag_;
};

// The record is reset on each call, so a caller that reuses it for a second layout cannot read
// values left from the first. The metrics count only if this returns true.
bool LayoutMetrics(const ZintraLibrary& library, ZtHandle layout, ZtLayoutMetrics& metrics) {
    metrics = ZtLayoutMetrics{};
    metrics.size = sizeof(ZtLayoutMetrics);
    metrics.version = kRecordVersion;
    return library.textLayoutGetMetrics(layout, &metrics) == 0;
}

}  // namespace

size_t ZintraLayoutKeyHash::operator()(const ZintraLayoutKey& key) const noexcept {
    uint64_t hash = ZintraTextHash(key.text);
    hash = FnvValue(hash, key.languageCode);
    hash = FnvValue(hash, key.weight);
    hash = FnvValue(hash, key.size);
    hash = FnvValue(hash, key.maxWidth);
    hash = FnvValue(hash, key.overflowMode);
    return static_cast<size_t>(hash);
}

// The position enters only through the two phases, so a text moved by whole pixels keeps its hash
// and finds the same recording.
size_t ZintraRenderKeyHash::operator()(const ZintraRenderKey& key) const noexcept {
    uint64_t hash = FnvValue(kFnvOffset, key.layout);
    hash = FnvValue(hash, key.textHash);
    hash = FnvValue(hash, key.width);
    hash = FnvValue(hash, key.height);
    hash = FnvValue(hash, key.xPhase);
    hash = FnvValue(hash, key.yPhase);
    hash = FnvValue(hash, key.textColor);
    hash = FnvValue(hash, key.backgroundColor);
    hash = FnvValue(hash, key.darkBackground);
    hash = FnvValue(hash, key.alignment);
    return static_cast<size_t>(hash);
}

// Feeds the low byte of each unit and then the high byte, so L"A" contributes 0x41 and 0x00. An
// empty text yields the offset basis.
uint64_t ZintraTextHash(std::wstring_view text) {
    uint64_t hash = kFnvOffset;
    for (wchar_t unit : text) {
        const auto value = static_cast<uint16_t>(unit);
        hash = FnvValue(hash, static_cast<uint8_t>(value & 0xFF));
        hash = FnvValue(hash, static_cast<uint8_t>(value >> 8));
    }
    return hash;
}

// Red ends up in the lowest byte and alpha in the highest: opaque red becomes 0xFF0000FF.
// Components outside 0..1 are clamped, so none can spill into its neighbour.
uint32_t PackZintraColor(const D2D1_COLOR_F& colour) {
    auto channel = [](float value) {
        return static_cast<uint32_t>(std::clamp<long>(lroundf(value * 255.0f), 0, 255));
    };
    return channel(colour.r) | channel(colour.g) << 8 | channel(colour.b) << 16 | channel(colour.a) << 24;
}

// Two draws with equal keys share one recording, so whatever changes the recorded picture has to
// be in the key. Font, size and weight are covered by the layout handle, which is why evicting a
// layout must also drop its recordings.
ZintraRenderKey MakeZintraRenderKey(uint64_t layout, std::wstring_view text, const D2D1_RECT_F& rect,
                                    const D2D1_COLOR_F& textColor, const D2D1_COLOR_F& background,
                                    uint32_t alignment) {
    ZintraRenderKey key;
    key.layout = layout;
    key.textHash = ZintraTextHash(text);
    // Sizes are kept in 64ths of a pixel: a width of 100.5 becomes 6432.
    key.width = static_cast<int32_t>(lroundf((rect.right - rect.left) * 64.0f));
    key.height = static_cast<int32_t>(lroundf((rect.bottom - rect.top) * 64.0f));
    // Eighths of a pixel across and quarters down. A left edge of 10.3 gives 2.4, rounded to phase
    // 2; 10.97 rounds to 8 and is clamped to 7 rather than wrapping to the next pixel. Because of
    // floor, -0.25 has the fraction 0.75 and gives phase 6.
    key.xPhase = static_cast<uint8_t>(std::clamp<long>(lroundf((rect.left - std::floor(rect.left)) * 8.0f), 0, 7));
    key.yPhase = static_cast<uint8_t>(std::clamp<long>(lroundf((rect.top - std::floor(rect.top)) * 4.0f), 0, 3));
    key.textColor = PackZintraColor(textColor);
    key.backgroundColor = PackZintraColor(background);
    // Rec. 709 luminance weights; alpha is ignored, so the transparent black that stands for no
    // background counts as dark.
    const float luminance = 0.2126f * background.r + 0.7152f * background.g + 0.0722f * background.b;
    key.darkBackground = luminance < 0.5f ? 1 : 0;
    // Values above 2 are drawn as leading by DrawText, so they share the key of 0.
    key.alignment = static_cast<uint8_t>(alignment <= 2 ? alignment : 0);
    return key;
}

// Estimates the recording as a bitmap of 4 bytes per pixel, since a command list holds commands
// and has no pixel size of its own. A layout 50.2 wide in a 200 by 20 box counts as 53 by 20, or
// 4240 bytes. The result is never below 4.
uint64_t ZintraRenderedCost(float layoutWidth, float width, float height) {
    const long boxWidth = lroundf(std::ceil(std::min(std::max(layoutWidth + 2.0f, 1.0f), width)));
    const long boxHeight = lroundf(std::ceil(height));
    return static_cast<uint64_t>(std::max(boxWidth, 1L)) * static_cast<uint64_t>(std::max(boxHeight, 1L)) * 4;
}

// Picks the cascade from the family name and the text; false leaves the text to DirectWrite. Each
// language code goes with one cascade, which lets the layout key carry the code alone.
bool ZintraTextEngine::SelectCascade(IDWriteTextFormat* format, std::wstring_view text, uint32_t* languageCode,
                                     ZtHandle* cascade) const {
    const ZintraEngineState& s = *state_;
    std::wstring family;
    const UINT32 length = format->GetFontFamilyNameLength();
    // The reported length excludes the terminator, hence the extra unit in the buffer. A name that
    // is empty, too long or unreadable leaves family empty, matches nothing below and ends in
    // false.
    if (length >= 1 && length <= 256) {
        family.resize(length + 1);
        if (SUCCEEDED(format->GetFontFamilyName(family.data(), length + 1))) {
            family.resize(length);
        } else {
            family.clear();
        }
    }
    const std::wstring_view name(family);
    const bool yahei = name.find(L"Microsoft YaHei") != std::wstring_view::npos;
    const bool segoe = name.find(L"Segoe UI") != std::wstring_view::npos &&
                       name.find(L"Icons") == std::wstring_view::npos &&
                       name.find(L"Assets") == std::wstring_view::npos &&
                       name.find(L"Emoji") == std::wstring_view::npos;
    // Icon, asset and emoji fonts, and every family the library has no faces for, stay with
    // DirectWrite.
    if (!yahei && !segoe) return false;

    // A single CJK unit moves the whole text to the YaHei cascade, even in a Segoe UI format. If
    // that cascade does not exist, the family name decides.
    if (s.yaheiCascade != 0 && std::any_of(text.begin(), text.end(), IsCjkUnit)) {
        *languageCode = kZintraLanguageChinese;
        *cascade = s.yaheiCascade;
        return true;
    }
    *languageCode = yahei ? kZintraLanguageChinese : kZintraLanguageLatin;
    *cascade = yahei ? s.yaheiCascade : s.segoeCascade;
    return *cascade != 0;
}

// Returns a handle that the cache owns, valid until the layout is evicted, or 0 on failure. On a
// hit pixelSize and cascade are not looked at, so they must agree with the key's size and language
// code.
ZtHandle ZintraTextEngine::GetOrCreateLayout(const ZintraLayoutKey& key, float pixelSize, ZtHandle cascade) {
    ZintraEngineState& s = *state_;
    if (!library_) return 0;
    if (auto found = s.layouts.find(key); found != s.layouts.end()) {
        // splice moves the node without invalidating iterators, so the position stored in the
        // entry stays correct.
        s.layoutOrder.splice(s.layoutOrder.begin(), s.layoutOrder, found->second.position);
        return found->second.layout;
    }

    auto desc = ZtTextLayoutDesc{};
    desc.size = sizeof(ZtTextLayoutDesc);
    desc.version = kRecordVersion;
    desc.text = key.text.data();
    desc.length = static_cast<uint32_t>(key.text.size());
    desc.font.size = sizeof(ZtFontSpec);
    desc.font.version = kRecordVersion;
    desc.font.cascade = cascade;
    desc.font.pixelSize = pixelSize;
    desc.font.weight = key.weight;
    desc.locale = key.languageCode == kZintraLanguageChinese ? "zh-CN" : "en-US";
    desc.alignment = 0;
    desc.overflowMode = static_cast<uint32_t>(key.overflowMode);
    // Taken from the key, not from the caller's exact width, so the layout matches every later
    // request with this key.
    desc.maxWidth = static_cast<float>(key.maxWidth) / 64.0f;
    ZtHandle layout = 0;
    // Failures are not cached; the next request for the key tries again.
    if (library_->textLayoutCreate(s.context, &desc, &layout) != 0 || layout == 0) return 0;

    while (s.layouts.size() >= kZintraLayoutCacheLimit) EvictOldestLayout();
    // The list node has to exist first because the map entry stores an iterator to it. The front
    // is the most recently used.
    s.layoutOrder.push_front(key);
    s.layouts.emplace(key, ZintraLayoutEntry{layout, s.layoutOrder.begin()});
    return layout;
}

// layoutOrder and layouts must hold the same keys: GetOrCreateLayout calls this until the map is
// below its limit, so each call has to remove an entry.
void ZintraTextEngine::EvictOldestLayout() {
    ZintraEngineState& s = *state_;
    if (s.layoutOrder.empty()) return;
    auto found = s.layouts.find(s.layoutOrder.back());
    if (found != s.layouts.end()) {
        const ZtHandle layout = found->second.layout;
        // No recording may outlive the layout it was drawn from: the library may reuse the handle.
        if (layout != 0) {
            for (auto entry = s.rendered.begin(); entry != s.rendered.end();) {
                // RemoveRendered invalidates the iterator it is given, so the successor is fetched
                // beforehand.
                auto next = std::next(entry);
                if (entry->first.layout == layout) {
                    RemoveRendered(entry);
                    ++s.evictions;
                }
                entry = next;
            }
        }
        ReleaseHandle(found->second.layout);
        s.layouts.erase(found);
    }
    s.layoutOrder.pop_back();
}

// Keeps the map, the order list and the byte total in step. The map entry goes last because its
// cost and position are read first. Evictions are counted by the callers, as replacing a recording
// is not one.
void ZintraTextEngine::RemoveRendered(
    std::unordered_map<ZintraRenderKey, ZintraRenderedEntry, ZintraRenderKeyHash>::iterator entry) {
    ZintraEngineState& s = *state_;
    s.renderedBytes -= std::min(s.renderedBytes, entry->second.cost);
    s.renderedOrder.erase(entry->second.position);
    s.rendered.erase(entry);
}

// A recording above the entry limit is not kept, so such a text is recorded again at each draw.
void ZintraTextEngine::StoreRendered(const ZintraRenderKey& key, ID2D1CommandList* commands, uint64_t cost) {
    ZintraEngineState& s = *state_;
    if (!commands || cost < 1 || cost > kZintraRenderedEntryLimit) return;
    // emplace would leave an existing entry in place, with its cost then added twice.
    if (auto found = s.rendered.find(key); found != s.rendered.end()) RemoveRendered(found);
    s.renderedOrder.push_front(key);
    s.rendered.emplace(key, ZintraRenderedEntry{commands, cost, s.renderedOrder.begin()});
    s.renderedBytes += cost;
    TrimRendered();
}

// Drops the least recently used recordings until both the count and the byte total are within
// their limits.
void ZintraTextEngine::TrimRendered() {
    ZintraEngineState& s = *state_;
    while (!s.renderedOrder.empty() &&
           (s.rendered.size() > kZintraRenderedCacheLimit || s.renderedBytes > kZintraRenderedBytesLimit)) {
        auto found = s.rendered.find(s.renderedOrder.back());
        if (found == s.rendered.end()) {
            // A key without an entry is popped here, otherwise the loop would meet it forever.
            s.renderedOrder.pop_back();
            continue;
        }
        RemoveRendered(found);
        ++s.evictions;
    }
}

// The pointer is borrowed and holds only while the entry stays in the cache. A hit also moves the
// entry to the front.
ID2D1CommandList* ZintraTextEngine::FindRendered(const ZintraRenderKey& key) {
    ZintraEngineState& s = *state_;
    auto found = s.rendered.find(key);
    if (found == s.rendered.end()) return nullptr;
    s.renderedOrder.splice(s.renderedOrder.begin(), s.renderedOrder, found->second.position);
    return found->second.commands.Get();
}

// Finds a layout that fits, then replays its recording or makes one first. False means that
// nothing was drawn on the target context, so the caller can still draw the text another way.
bool ZintraTextEngine::DrawText(const wchar_t* text, size_t length, IDWriteTextFormat* format,
                                const D2D1_RECT_F& rect, const D2D1_COLOR_F& textColor,
                                const D2D1_COLOR_F* background, uint32_t alignment) {
    ZintraEngineState& s = *state_;
    if (s.busy || !s.targetContext || s.renderer == 0 || !library_ || !format) return false;
    if (!text || length == 0 || length > 0xFFFFFFFFull) return false;
    // Neither the layout key nor ZtFontSpec carries a style or stretch, so an italic format would
    // share the layout of the upright one.
    if (format->GetFontStyle() != DWRITE_FONT_STYLE_NORMAL || format->GetFontStretch() != DWRITE_FONT_STRETCH_NORMAL) {
        return false;
    }
    const BusyScope busy(s.busy);

    const float w = rect.right - rect.left;
    const float h = rect.bottom - rect.top;
    const float size = format->GetFontSize();
    // Written as negations so that NaN is rejected too.
    if (!(w > 0) || !(h > 0) || !(size > 0)) return false;

    const std::wstring_view view(text, length);
    uint32_t languageCode = 0;
    ZtHandle cascade = 0;
    if (!SelectCascade(format, view, &languageCode, &cascade)) return false;

    // The first try is unconstrained, with a fixed 640000 (10000 pixels in 64ths), so boxes of
    // different widths share one layout with each other and with MeasureText.
    ZintraLayoutKey key{std::wstring(view), languageCode, ClampedWeight(format),
                        static_cast<int32_t>(lroundf(size * 64.0f)), 640000, 0};
    ZtHandle layout = GetOrCreateLayout(key, size, cascade);
    ZtLayoutMetrics metrics{};
    if (layout == 0 || !LayoutMetrics(*library_, layout, metrics)) return false;

    // A quarter of the font size, at least 4 pixels: 4 at size 12, 5 at size 20. With size 20 and
    // a box of 100, a text 96 wide gives 101, above 100.5, and is laid out again with a limit of
    // 95 pixels.
    const float slack = std::max(size * 0.25f, 4.0f);
    if (metrics.width + slack > w + 0.5f) {
        key.maxWidth = static_cast<int32_t>(lroundf(std::max(w - slack, 1.0f) * 64.0f));
        key.overflowMode = 3;
        layout = GetOrCreateLayout(key, size, cascade);
        if (layout == 0 || !LayoutMetrics(*library_, layout, metrics)) return false;
        // Text that still wraps or overflows after fitting is refused.
        if (metrics.lineCount > 1 || metrics.width + slack > w + 0.5f) return false;
    }

    const D2D1_COLOR_F backgroundColour = background ? *background : D2D1_COLOR_F{0, 0, 0, 0};
    const ZintraRenderKey renderKey = MakeZintraRenderKey(layout, view, rect, textColor, backgroundColour, alignment);
    const float phaseX = static_cast<float>(renderKey.xPhase) / 8.0f;
    const float phaseY = static_cast<float>(renderKey.yPhase) / 4.0f;
    // The recording starts at the phase, so the offset takes it off again. For a left edge of 10.3
    // the phase is 0.25, the offset 10.05, and the text lands at 10.3.
    const D2D1_POINT_2F offset{rect.left - phaseX, rect.top - phaseY};

    if (ID2D1CommandList* cached = FindRendered(renderKey)) {
        s.targetContext->DrawImage(cached, &offset, nullptr, D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR,
                                   D2D1_COMPOSITE_MODE_SOURCE_OVER);
        ++s.hits;
        return true;
    }

    ++s.misses;
    ComPtr<ID2D1CommandList> commands;
    if (FAILED(s.recordingContext->CreateCommandList(&commands))) return false;
    s.recordingContext->SetTarget(commands.Get());
    s.recordingContext->BeginDraw();

    auto frameDesc = ZtFrameDesc{};
    frameDesc.size = sizeof(ZtFrameDesc);
    frameDesc.version = kRecordVersion;
    frameDesc.dpiX = 96.0f;
    frameDesc.dpiY = 96.0f;
    ZtHandle frame = 0;
    if (library_->frameBegin(s.renderer, &frameDesc, &frame) != 0) {
        // BeginDraw has to be paired and the target released on this path as well, or the next
        // recording would start on a context still in use.
        s.recordingContext->EndDraw();
        s.recordingContext->SetTarget(nullptr);
        ReleaseHandle(frame);
        return false;
    }

    auto draw = ZtDrawDesc{};
    draw.size = sizeof(ZtDrawDesc);
    draw.version = kRecordVersion;
    draw.originX = phaseX;
    // Alignment 1 moves the text by all the spare width, 2 by half: 40 or 20 pixels for a text 60
    // wide in a box of 100. Negative space counts as 0, so wide text keeps its left edge.
    if (alignment == 1) draw.originX += std::max(w - metrics.width, 0.0f);
    if (alignment == 2) draw.originX += std::max((w - metrics.width) * 0.5f, 0.0f);
    // Not clamped: a layout taller than the rectangle starts above it, centred like DirectWrite's.
    draw.originY = (h - metrics.height) * 0.5f + phaseY;
    // The caller's rectangle in the recording's own coordinates, where its top left corner lies at
    // the phase.
    draw.clip[0] = phaseX;
    draw.clip[1] = phaseY;
    draw.clip[2] = phaseX + w;
    draw.clip[3] = phaseY + h;
    draw.textColor[0] = textColor.r;
    draw.textColor[1] = textColor.g;
    draw.textColor[2] = textColor.b;
    draw.textColor[3] = textColor.a;
    draw.background[0] = backgroundColour.r;
    draw.background[1] = backgroundColour.g;
    draw.background[2] = backgroundColour.b;
    draw.background[3] = backgroundColour.a;
    draw.flag68 = 1;
    draw.tuning = DefaultTextTuning();
    draw.profile = s.renderProfile;
    const bool drawn = library_->frameDrawTextLayout(frame, layout, &draw) == 0;
    if (drawn) {
        auto stats = ZtFrameStats{};
        stats.size = sizeof(ZtFrameStats);
        stats.version = kRecordVersion;
        library_->frameGetStats(frame, &stats);
    }
    // The frame and the recording are closed even if drawing failed; the results are tested only
    // after everything has been wound up.
    const bool ended = library_->frameEnd(frame) == 0;
    const bool recorded = SUCCEEDED(s.recordingContext->EndDraw());
    s.recordingContext->SetTarget(nullptr);
    ReleaseHandle(frame);
    // Direct2D draws a command list only once it is closed. Close is reached only if all the
    // earlier steps succeeded.
    if (!drawn || !ended || !recorded || FAILED(commands->Close())) return false;

    StoreRendered(renderKey, commands.Get(), ZintraRenderedCost(metrics.width, w, h));

    s.targetContext->DrawImage(commands.Get(), &offset, nullptr, D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR,
                               D2D1_COMPOSITE_MODE_SOURCE_OVER);
    return true;
}

// Gives the unconstrained size and shares DrawText's layout cache, so measuring first saves
// creating the layout later, but may also evict older layouts with their recordings. The outputs
// are optional and stay 0 on failure.
bool ZintraTextEngine::MeasureText(const wchar_t* text, size_t length, IDWriteTextFormat* format, float* width,
                                   float* height) {
    ZintraEngineState& s = *state_;
    if (width) *width = 0;
    if (height) *height = 0;
    const bool empty = !text || length == 0;
    // Empty text measures as 0 by 0 and succeeds even without a library or format.
    if (s.renderer == 0 || !library_ || !format) return empty;
    if (empty) return true;
    if (length > 0xFFFFFFFFull) return false;

    const std::wstring_view view(text, length);
    uint32_t languageCode = 0;
    ZtHandle cascade = 0;
    if (!SelectCascade(format, view, &languageCode, &cascade)) return false;
    const float size = format->GetFontSize();
    if (!(size > 0)) return false;

    const ZintraLayoutKey key{std::wstring(view), languageCode, ClampedWeight(format),
                              static_cast<int32_t>(lroundf(size * 64.0f)), 640000, 0};
    const ZtHandle layout = GetOrCreateLayout(key, size, cascade);
    ZtLayoutMetrics metrics{};
    if (layout == 0 || !LayoutMetrics(*library_, layout, metrics)) return false;
    if (width) *width = metrics.width;
    if (height) *height = metrics.height;
    return true;
}

}  // namespace quorl::ui
