#include "ui/fluent/icon_geometry.h"

#include "ui/fluent/icon_figures.h"

#include <d2d1helper.h>
#include <wrl/client.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

namespace quorl::ui::fluent {

namespace {

using Microsoft::WRL::ComPtr;

struct GlyphKey {
    wchar_t glyph;
    int id;
};

// Sorted by glyph for the binary search below.
constexpr GlyphKey kGlyphKeys[] = {
    {0xE700, 37}, {0xE706, 30}, {0xE70D, 11}, {0xE70E, 12}, {0xE710, 1},  {0xE711, 2},  {0xE712, 56},
    {0xE713, 29}, {0xE718, 48}, {0xE71B, 49}, {0xE71C, 36}, {0xE721, 14}, {0xE72A, 7},  {0xE72B, 6},
    {0xE72C, 13}, {0xE72E, 53}, {0xE734, 19}, {0xE735, 55}, {0xE73E, 43}, {0xE74D, 26}, {0xE75C, 27},
    {0xE76B, 10}, {0xE76C, 9},  {0xE77F, 33}, {0xE787, 20}, {0xE790, 50}, {0xE793, 61}, {0xE7BA, 52},
    {0xE7F1, 24}, {0xE7F4, 17}, {0xE80A, 38}, {0xE80F, 46}, {0xE823, 20}, {0xE838, 16}, {0xE840, 48},
    {0xE841, 48}, {0xE890, 44}, {0xE896, 21}, {0xE898, 8},  {0xE89F, 42}, {0xE8A0, 41}, {0xE8A1, 47},
    {0xE8A4, 51}, {0xE8A5, 22}, {0xE8A7, 54}, {0xE8A9, 38}, {0xE8AC, 34}, {0xE8B7, 15}, {0xE8BB, 2},
    {0xE8C6, 31}, {0xE8C8, 32}, {0xE8CB, 35}, {0xE8EC, 28}, {0xE8EF, 32}, {0xE8FD, 37}, {0xE91B, 23},
    {0xE921, 3},  {0xE922, 4},  {0xE923, 5},  {0xE946, 45}, {0xE968, 25}, {0xE977, 18}, {0xE9E9, 51},
    {0xEB9F, 23},
};

constexpr bool GlyphKeysSorted() {
    for (size_t i = 1; i < std::size(kGlyphKeys); ++i) {
        if (kGlyphKeys[i - 1].glyph >= kGlyphKeys[i].glyph) return false;
    }
    return true;
}
static_assert(GlyphKeysSorted(), "glyph keys must be sorted and unique");

constexpr float kStrokeWidth = 1.75f;

// Geometries of one factory, built lazily per id on the drawing thread.
class GeometryCache {
public:
    GeometryCache() = default;
    GeometryCache(const GeometryCache&) = delete;
    GeometryCache& operator=(const GeometryCache&) = delete;
    ~GeometryCache() { Clear(); }

    // Makes factory the cache's factory, dropping the geometries of any other one: geometries cannot be drawn
    // on a device context of another factory (device loss brings a new one).
    void UseFactory(ComPtr<ID2D1Factory> factory) {
        if (factory.Get() == factory_.Get()) return;
        Clear();
        factory_ = std::move(factory);
    }

    ID2D1PathGeometry* Get(int id) {
        ComPtr<ID2D1PathGeometry>& slot = slots_[id];
        // The built geometry arrives with its one reference; mingw's ComPtr::Attach would add another.
        if (!slot) *slot.ReleaseAndGetAddressOf() = BuildIconGeometry(factory_.Get(), id);
        return slot.Get();
    }

private:
    void Clear() {
        for (auto& slot : slots_) slot.Reset();
        factory_.Reset();
    }

    ComPtr<ID2D1Factory> factory_;
    ComPtr<ID2D1PathGeometry> slots_[kIconGeometryCount + 1];
};

// Each thread's cache hangs in a fiber-local slot whose callback releases it when the thread exits. A C++
// thread_local object would not do: with mingw's emulated TLS its storage can be freed before its destructor
// runs.
void WINAPI ReleaseGeometryCache(void* cache) { delete static_cast<GeometryCache*>(cache); }

void ReleaseExitingThreadCache();

DWORD GeometryCacheSlot() {
    static const DWORD slot = [] {
        const DWORD allocated = FlsAlloc(&ReleaseGeometryCache);
        // The thread that ends the process releases its cache from the C++ run time's exit handlers: Direct2D
        // objects released from the slot callback inside ExitProcess can hang there (they do under Wine).
        if (allocated != FLS_OUT_OF_INDEXES) std::atexit(&ReleaseExitingThreadCache);
        return allocated;
    }();
    return slot;
}

void ReleaseExitingThreadCache() {
    const DWORD slot = GeometryCacheSlot();
    void* cache = FlsGetValue(slot);
    if (!cache) return;
    FlsSetValue(slot, nullptr);
    ReleaseGeometryCache(cache);
}

// The calling thread's cache, made on its first use; null when no slot or memory is left.
GeometryCache* ThreadGeometryCache() {
    const DWORD slot = GeometryCacheSlot();
    if (slot == FLS_OUT_OF_INDEXES) return nullptr;
    if (auto* cache = static_cast<GeometryCache*>(FlsGetValue(slot))) return cache;
    auto cache = std::unique_ptr<GeometryCache>(new (std::nothrow) GeometryCache());
    if (!cache || !FlsSetValue(slot, cache.get())) return nullptr;
    return cache.release();  // owned by the slot from here on
}

// Restores a device context's transform and a brush's opacity when a draw call ends.
class DrawStateScope {
public:
    DrawStateScope(ID2D1DeviceContext* dc, ID2D1Brush* brush) : dc_(dc), brush_(brush) {
        dc_->GetTransform(&transform_);
        opacity_ = brush_->GetOpacity();
    }
    DrawStateScope(const DrawStateScope&) = delete;
    DrawStateScope& operator=(const DrawStateScope&) = delete;
    ~DrawStateScope() {
        dc_->SetTransform(transform_);
        brush_->SetOpacity(opacity_);
    }

    const D2D1_MATRIX_3X2_F& transform() const { return transform_; }
    float opacity() const { return opacity_; }

private:
    ID2D1DeviceContext* dc_;
    ID2D1Brush* brush_;
    D2D1_MATRIX_3X2_F transform_{};
    float opacity_ = 1;
};

}  // namespace

int IconGeometryForGlyph(std::wstring_view text) {
    if (text.size() != 1) return 0;
    const wchar_t glyph = text[0];
    const GlyphKey* end = std::end(kGlyphKeys);
    const GlyphKey* found =
        std::lower_bound(std::begin(kGlyphKeys), end, glyph, [](const GlyphKey& k, wchar_t g) { return k.glyph < g; });
    return found != end && found->glyph == glyph ? found->id : 0;
}

ID2D1PathGeometry* BuildIconGeometry(ID2D1Factory* factory, int id) {
    if (!factory) return nullptr;
    ComPtr<ID2D1PathGeometry> geometry;
    if (FAILED(factory->CreatePathGeometry(&geometry)) || !geometry) return nullptr;
    ComPtr<ID2D1GeometrySink> sink;
    if (FAILED(geometry->Open(&sink)) || !sink) return nullptr;
    // Hollow figures never count toward a fill in Direct2D, so the fill rule changes nothing there; Wine counts
    // their edges, and only the winding rule keeps the half disc of id 61 filled inside its hollow circle.
    sink->SetFillMode(D2D1_FILL_MODE_WINDING);
    if (id >= 1 && id <= kIconGeometryCount) {
        IconFigureWriter writer(sink.Get(), IconFiguresFilled(id), !GeometrySinkKeepsArcs(factory));
        WriteIconFigures(writer, id);
    }
    if (FAILED(sink->Close())) return nullptr;
    return geometry.Detach();
}

D2D1_RECT_F CenteredSquare(const D2D1_RECT_F& rect, float size) {
    float side = std::min({size, rect.right - rect.left, rect.bottom - rect.top});
    if (!(side > 0)) side = 0;
    const float left = (rect.left + rect.right - side) / 2.0f;
    const float top = (rect.top + rect.bottom - side) / 2.0f;
    return D2D1_RECT_F{left, top, left + side, top + side};
}

bool DrawIconGeometry(ID2D1DeviceContext* dc, ID2D1Brush* brush, ID2D1StrokeStyle* strokeStyle, int id,
                      const D2D1_RECT_F& rect, float opacity) {
    if (!dc || !brush || id < 1 || id > kIconGeometryCount) return false;
    const float side = std::min(rect.right - rect.left, rect.bottom - rect.top);
    if (!std::isfinite(side) || side <= 0 || !std::isfinite(opacity) || !std::isfinite(rect.left) ||
        !std::isfinite(rect.top) || !std::isfinite(rect.right) || !std::isfinite(rect.bottom)) {
        return true;
    }

    ComPtr<ID2D1Factory> factory;
    dc->GetFactory(&factory);
    ComPtr<ID2D1PathGeometry> uncached;
    ID2D1PathGeometry* geometry = nullptr;
    if (GeometryCache* cache = ThreadGeometryCache()) {
        cache->UseFactory(std::move(factory));
        geometry = cache->Get(id);
    } else {
        // Without a cache the icon is still drawn, from a geometry built for this call.
        *uncached.GetAddressOf() = BuildIconGeometry(factory.Get(), id);
        geometry = uncached.Get();
    }
    if (!geometry) return false;

    DrawStateScope state(dc, brush);
    brush->SetOpacity(state.opacity() * std::clamp(opacity, 0.0f, 1.0f));
    // The design box fills the largest square centred in rect.
    const D2D1::Matrix3x2F place =
        D2D1::Matrix3x2F::Scale(side / kIconDesignSize, side / kIconDesignSize) *
        D2D1::Matrix3x2F::Translation((rect.left + rect.right - side) / 2.0f, (rect.top + rect.bottom - side) / 2.0f);
    dc->SetTransform(place * *D2D1::Matrix3x2F::ReinterpretBaseType(&state.transform()));

    if (id == 55 || id == 56 || id == 61) dc->FillGeometry(geometry, brush, nullptr);
    // The dots of id 56 are too small for an outline; every other icon is a stroke drawing.
    if (id != 56) dc->DrawGeometry(geometry, brush, kStrokeWidth, strokeStyle);
    return true;
}

}  // namespace quorl::ui::fluent
