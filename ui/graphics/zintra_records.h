#pragma once

// The records that the program and the zintra text library exchange, and the twelve entry points
// that take them. Both sides include this header, so the layouts below are the whole contract:
// every record starts with its size in bytes and the version 1, every field not named is zero,
// and pointers are 64-bit. A record and whatever it points to are valid only during the call.

#include <cstddef>
#include <cstdint>

namespace quorl::ui::zintra {

// An opaque library object; 0 is none.
using ZtHandle = uint64_t;
// 0 is success; the program never interprets any other value.
using ZtStatus = uint32_t;

inline constexpr uint32_t kRecordVersion = 1;
// The OpenType weight axis tag "wght", first character in the most significant byte.
inline constexpr uint32_t kWeightAxisTag = 0x77676874;

struct ZtContextDesc {
    uint32_t size;
    uint32_t version;
    void* dwriteFactory;  // IDWriteFactory*
    uint8_t reserved16[32];
    uint64_t cacheBytes;  // always 0x80000
    uint8_t reserved56[8];
};
static_assert(sizeof(ZtContextDesc) == 64);
static_assert(offsetof(ZtContextDesc, dwriteFactory) == 8);
static_assert(offsetof(ZtContextDesc, cacheBytes) == 48);

struct ZtRendererDesc {
    uint32_t size;
    uint32_t version;
    void* deviceContext;  // ID2D1DeviceContext* the renderer draws through
    uint8_t flags;        // always 0
    uint8_t reserved17[7];
};
static_assert(sizeof(ZtRendererDesc) == 24);
static_assert(offsetof(ZtRendererDesc, deviceContext) == 8);
static_assert(offsetof(ZtRendererDesc, flags) == 16);

struct ZtAxisValue {
    uint32_t tag;
    float value;
};
static_assert(sizeof(ZtAxisValue) == 8);
static_assert(offsetof(ZtAxisValue, value) == 4);

struct ZtFontFaceDesc {
    uint32_t size;
    uint32_t version;
    uint32_t faceIndex;  // always 0
    uint8_t reserved12[4];
    const wchar_t* path;  // full path, zero-terminated
    uint8_t reserved24[16];
    const ZtAxisValue* axisValues;
    uint32_t axisValueCount;
    uint8_t reserved52[4];
};
static_assert(sizeof(ZtFontFaceDesc) == 56);
static_assert(offsetof(ZtFontFaceDesc, faceIndex) == 8);
static_assert(offsetof(ZtFontFaceDesc, path) == 16);
static_assert(offsetof(ZtFontFaceDesc, axisValues) == 40);
static_assert(offsetof(ZtFontFaceDesc, axisValueCount) == 48);

struct ZtCascadeEntry {
    ZtHandle face;
    uint32_t weight;  // OpenType weight class
    uint8_t padding[4];
};
static_assert(sizeof(ZtCascadeEntry) == 16);
static_assert(offsetof(ZtCascadeEntry, weight) == 8);

struct ZtCascadeDesc {
    uint32_t size;
    uint32_t version;
    const ZtCascadeEntry* entries;  // first entry preferred
    uint32_t entryCount;
    uint8_t flags;  // always 0
    uint8_t reserved21[11];
};
static_assert(sizeof(ZtCascadeDesc) == 32);
static_assert(offsetof(ZtCascadeDesc, entries) == 8);
static_assert(offsetof(ZtCascadeDesc, entryCount) == 16);
static_assert(offsetof(ZtCascadeDesc, flags) == 20);

// Embedded wherever text is tuned; the program uses the same values everywhere.
#pragma pack(push, 4)
struct ZtTextTuning {
    uint32_t size;
    uint32_t version;
    float contrast;  // 0.85
    float gamma;     // 1.0
    uint64_t reserved16;
    uint8_t mode;  // 3
    uint8_t reserved25[3];
};
#pragma pack(pop)
static_assert(sizeof(ZtTextTuning) == 28);
static_assert(offsetof(ZtTextTuning, contrast) == 8);
static_assert(offsetof(ZtTextTuning, gamma) == 12);
static_assert(offsetof(ZtTextTuning, reserved16) == 16);
static_assert(offsetof(ZtTextTuning, mode) == 24);

struct ZtRenderProfileDesc {
    uint32_t size;
    uint32_t version;
    ZtTextTuning light;
    ZtTextTuning dark;  // identical to `light`
    uint8_t reserved64[16];
};
static_assert(sizeof(ZtRenderProfileDesc) == 80);
static_assert(offsetof(ZtRenderProfileDesc, light) == 8);
static_assert(offsetof(ZtRenderProfileDesc, dark) == 36);
static_assert(offsetof(ZtRenderProfileDesc, reserved64) == 64);

struct ZtFontSpec {
    uint32_t size;
    uint32_t version;
    ZtHandle cascade;
    float pixelSize;
    uint16_t weight;  // 1..1000
    uint8_t reserved22[26];
};
static_assert(sizeof(ZtFontSpec) == 48);
static_assert(offsetof(ZtFontSpec, cascade) == 8);
static_assert(offsetof(ZtFontSpec, pixelSize) == 16);
static_assert(offsetof(ZtFontSpec, weight) == 20);

struct ZtTextLayoutDesc {
    uint32_t size;
    uint32_t version;
    const wchar_t* text;  // not terminated
    uint32_t length;      // UTF-16 code units
    uint8_t reserved20[4];
    ZtFontSpec font;
    uint8_t reserved72[16];
    const char* locale;  // "zh-CN" or "en-US", zero-terminated
    uint32_t reserved96;
    uint32_t alignment;     // always 0, leading
    uint32_t overflowMode;  // 0 unconstrained, 3 fitted to maxWidth
    float maxWidth;         // pixels
};
static_assert(sizeof(ZtTextLayoutDesc) == 112);
static_assert(offsetof(ZtTextLayoutDesc, text) == 8);
static_assert(offsetof(ZtTextLayoutDesc, length) == 16);
static_assert(offsetof(ZtTextLayoutDesc, font) == 24);
static_assert(offsetof(ZtTextLayoutDesc, locale) == 88);
static_assert(offsetof(ZtTextLayoutDesc, alignment) == 100);
static_assert(offsetof(ZtTextLayoutDesc, overflowMode) == 104);
static_assert(offsetof(ZtTextLayoutDesc, maxWidth) == 108);

struct ZtLayoutMetrics {
    uint32_t size;
    uint32_t version;
    float width;
    float height;
    uint8_t unread16[12];
    uint32_t lineCount;
    uint8_t unread32[12];
};
static_assert(sizeof(ZtLayoutMetrics) == 44);
static_assert(offsetof(ZtLayoutMetrics, width) == 8);
static_assert(offsetof(ZtLayoutMetrics, height) == 12);
static_assert(offsetof(ZtLayoutMetrics, lineCount) == 28);

struct ZtFrameDesc {
    uint32_t size;
    uint32_t version;
    float dpiX;  // 96
    float dpiY;  // 96
    uint64_t reserved16;
};
static_assert(sizeof(ZtFrameDesc) == 24);
static_assert(offsetof(ZtFrameDesc, dpiX) == 8);
static_assert(offsetof(ZtFrameDesc, reserved16) == 16);

#pragma pack(push, 4)
struct ZtDrawDesc {
    uint32_t size;
    uint32_t version;
    float originX;
    float originY;
    float clip[4];        // left, top, right, bottom
    float textColor[4];   // red, green, blue, alpha
    float background[4];  // red, green, blue, alpha
    uint32_t reserved64;
    uint8_t flag68;  // always 1
    uint8_t reserved69[3];
    ZtTextTuning tuning;
    uint8_t reserved100[4];
    ZtHandle profile;
};
#pragma pack(pop)
static_assert(sizeof(ZtDrawDesc) == 112);
static_assert(offsetof(ZtDrawDesc, originX) == 8);
static_assert(offsetof(ZtDrawDesc, clip) == 16);
static_assert(offsetof(ZtDrawDesc, textColor) == 32);
static_assert(offsetof(ZtDrawDesc, background) == 48);
static_assert(offsetof(ZtDrawDesc, flag68) == 68);
static_assert(offsetof(ZtDrawDesc, tuning) == 72);
static_assert(offsetof(ZtDrawDesc, profile) == 104);

// Filled by the library; the program does not use its content.
struct ZtFrameStats {
    uint32_t size;
    uint32_t version;
    uint8_t content[64];
};
static_assert(sizeof(ZtFrameStats) == 72);

// The twelve entry points, by their exported names.
extern "C" {
using ZtContextCreateFn = ZtStatus (*)(const ZtContextDesc* desc, ZtHandle* context);
using ZtRendererCreateFn = ZtStatus (*)(ZtHandle context, const ZtRendererDesc* desc, ZtHandle* renderer);
using ZtFontFaceCreateFn = ZtStatus (*)(ZtHandle context, const ZtFontFaceDesc* desc, ZtHandle* face);
using ZtFontCascadeCreateFn = ZtStatus (*)(ZtHandle context, const ZtCascadeDesc* desc, ZtHandle* cascade);
using ZtRenderProfileCreateFn = ZtStatus (*)(const ZtRenderProfileDesc* desc, ZtHandle* profile);
using ZtTextLayoutCreateFn = ZtStatus (*)(ZtHandle context, const ZtTextLayoutDesc* desc, ZtHandle* layout);
using ZtTextLayoutGetMetricsFn = ZtStatus (*)(ZtHandle layout, ZtLayoutMetrics* metrics);
using ZtFrameBeginFn = ZtStatus (*)(ZtHandle renderer, const ZtFrameDesc* desc, ZtHandle* frame);
using ZtFrameDrawTextLayoutFn = ZtStatus (*)(ZtHandle frame, ZtHandle layout, const ZtDrawDesc* desc);
using ZtFrameGetStatsFn = ZtStatus (*)(ZtHandle frame, ZtFrameStats* stats);
using ZtFrameEndFn = ZtStatus (*)(ZtHandle frame);
using ZtReleaseFn = ZtStatus (*)(ZtHandle object);
}

// The tuning record as the program fills it.
inline ZtTextTuning DefaultTextTuning() {
    ZtTextTuning tuning{};
    tuning.size = sizeof(ZtTextTuning);
    tuning.version = kRecordVersion;
    tuning.contrast = 0.85f;
    tuning.gamma = 1.0f;
    tuning.mode = 3;
    return tuning;
}

}  // namespace quorl::ui::zintra
