#pragma once

// The binding to zintra, an optional text layout and rendering library found as "zintra.dll" in
// the program's folder. Each compositor owns one engine, asks IsReady before every use and falls
// back to DirectWrite (and to natively painted EDIT controls) whenever the engine is not ready or
// a call fails. The engine also owns the Direct2D and DirectWrite objects with which it paints
// EDIT controls itself. Everything runs on the thread of the compositor's window.

#include "ui/graphics/zintra_edit_state.h"
#include "ui/graphics/zintra_records.h"

#include <windows.h>
#include <d2d1_1.h>
#include <dwrite_2.h>
#include <wrl/client.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorl::ui {

// The twelve entry points of a loaded library.
struct ZintraLibrary {
    zintra::ZtContextCreateFn contextCreate = nullptr;
    zintra::ZtRendererCreateFn rendererCreate = nullptr;
    zintra::ZtFontFaceCreateFn fontFaceCreate = nullptr;
    zintra::ZtFontCascadeCreateFn fontCascadeCreate = nullptr;
    zintra::ZtRenderProfileCreateFn renderProfileCreate = nullptr;
    zintra::ZtTextLayoutCreateFn textLayoutCreate = nullptr;
    zintra::ZtTextLayoutGetMetricsFn textLayoutGetMetrics = nullptr;
    zintra::ZtFrameBeginFn frameBegin = nullptr;
    zintra::ZtFrameDrawTextLayoutFn frameDrawTextLayout = nullptr;
    zintra::ZtFrameGetStatsFn frameGetStats = nullptr;
    zintra::ZtFrameEndFn frameEnd = nullptr;
    zintra::ZtReleaseFn release = nullptr;
};

// Loads "zintra.dll" from the program's own folder, by full path, once per process; later calls
// (from any thread) share the first result. Null when the file is missing, does not load or lacks
// an entry point. The module is never unloaded.
const ZintraLibrary* LoadZintraLibrary();

// The folder the engine takes its font files from: "%WINDIR%\Fonts", or the folder that tests set
// with SetZintraFontFolder. Empty when the Windows folder cannot be read or does not fit.
std::wstring ZintraFontFolder();
// Points the engine at another font folder; an empty value goes back to the Windows folder.
void SetZintraFontFolder(std::wstring folder);

// 1 for the YaHei-first cascade with locale "zh-CN", 2 for the Segoe-first one with "en-US".
inline constexpr uint32_t kZintraLanguageChinese = 1;
inline constexpr uint32_t kZintraLanguageLatin = 2;

// The key of the text-layout cache.
struct ZintraLayoutKey {
    std::wstring text;
    uint32_t languageCode = 0;
    uint16_t weight = 0;         // 1..1000
    int32_t size = 0;            // 1/64 pixel
    int32_t maxWidth = 640000;   // 1/64 pixel; 10,000 pixels when unconstrained
    int32_t overflowMode = 0;    // 0 unconstrained, 3 fitted

    bool operator==(const ZintraLayoutKey&) const = default;
};

struct ZintraLayoutKeyHash {
    size_t operator()(const ZintraLayoutKey& key) const noexcept;
};

// The key of the rendered-text cache.
struct ZintraRenderKey {
    uint64_t layout = 0;
    uint64_t textHash = 0;  // FNV-1a of the UTF-16LE bytes
    int32_t width = 0;      // 1/64 pixel
    int32_t height = 0;     // 1/64 pixel
    uint8_t xPhase = 0;     // 0..7, eighths of a pixel
    uint8_t yPhase = 0;     // 0..3, quarters of a pixel
    uint32_t textColor = 0;
    uint32_t backgroundColor = 0;
    uint8_t darkBackground = 0;
    // The recording holds the text at its aligned origin, so the alignment is part of the key.
    uint8_t alignment = 0;

    bool operator==(const ZintraRenderKey&) const = default;
};

struct ZintraRenderKeyHash {
    size_t operator()(const ZintraRenderKey& key) const noexcept;
};

// 64-bit FNV-1a over the code units as little-endian bytes.
uint64_t ZintraTextHash(std::wstring_view text);
// Red in bits 0-7, green 8-15, blue 16-23, alpha 24-31, each clamp(lroundf(c x 255), 0, 255).
uint32_t PackZintraColor(const D2D1_COLOR_F& colour);
// The rendered-text key of a layout drawn into `rect` with an alignment; the phases quantise the
// rectangle's fractional position.
ZintraRenderKey MakeZintraRenderKey(uint64_t layout, std::wstring_view text, const D2D1_RECT_F& rect,
                                    const D2D1_COLOR_F& textColor, const D2D1_COLOR_F& background,
                                    uint32_t alignment);

// The bytes a recording is reckoned to cost: 4 per pixel of the drawn box, the layout's width plus
// 2 (at most the rectangle's width) by the rectangle's height, each at least 1.
uint64_t ZintraRenderedCost(float layoutWidth, float width, float height);

inline constexpr size_t kZintraLayoutCacheLimit = 512;
inline constexpr size_t kZintraRenderedCacheLimit = 512;
inline constexpr uint64_t kZintraRenderedBytesLimit = 8388608;
inline constexpr uint64_t kZintraRenderedEntryLimit = 65536;

struct ZintraLayoutEntry {
    zintra::ZtHandle layout = 0;
    std::list<ZintraLayoutKey>::iterator position;
};

struct ZintraRenderedEntry {
    Microsoft::WRL::ComPtr<ID2D1CommandList> commands;
    uint64_t cost = 0;
    std::list<ZintraRenderKey>::iterator position;
};

// The engine's state, created with the engine and kept until it is destroyed; only the resources
// it holds come and go.
struct ZintraEngineState {
    // Rendered-text cache statistics.
    uint64_t hits = 0;
    uint64_t misses = 0;
    uint64_t evictions = 0;

    // Library handles, 0 when absent.
    zintra::ZtHandle context = 0;
    zintra::ZtHandle renderer = 0;
    zintra::ZtHandle renderProfile = 0;
    zintra::ZtHandle yaheiRegular = 0;
    zintra::ZtHandle yaheiBold = 0;
    zintra::ZtHandle segoeRegular = 0;
    zintra::ZtHandle segoeBold = 0;
    zintra::ZtHandle yaheiCascade = 0;
    zintra::ZtHandle segoeCascade = 0;

    // The compositor's device context, into which cached text is drawn, and the context on the
    // same device through which the library's renderer records.
    Microsoft::WRL::ComPtr<ID2D1DeviceContext> targetContext;
    Microsoft::WRL::ComPtr<ID2D1DeviceContext> recordingContext;

    // Set while a DrawText runs.
    uint8_t busy = 0;

    // EDIT painting and selection.
    ZintraEditState edit;

    // The text-layout cache, most recently used key at the front of its list.
    std::unordered_map<ZintraLayoutKey, ZintraLayoutEntry, ZintraLayoutKeyHash> layouts;
    std::list<ZintraLayoutKey> layoutOrder;
    // The rendered-text cache, most recently used key at the front of its list.
    std::unordered_map<ZintraRenderKey, ZintraRenderedEntry, ZintraRenderKeyHash> rendered;
    std::list<ZintraRenderKey> renderedOrder;
    uint64_t renderedBytes = 0;
};

class ZintraTextEngine {
public:
    // The empty engine state; no library call.
    ZintraTextEngine();
    // ReleaseResources, then the state and the wrapped-edit layouts go.
    ~ZintraTextEngine();
    ZintraTextEngine(const ZintraTextEngine&) = delete;
    ZintraTextEngine& operator=(const ZintraTextEngine&) = delete;

    // Enables the engine for the compositor's current device; what it held before is dropped
    // first. IsReady tells the outcome as well.
    bool Initialize(IDWriteFactory* factory, ID2D1RenderTarget* deviceContext);
    bool IsReady() const;
    // Drops every device resource and library object; not ready until the next Initialize.
    void ReleaseResources();

    // Draws the text into the compositor's device context (inside its BeginDraw/EndDraw).
    // alignment: 0 leading, 1 trailing, 2 centre; a missing background counts as transparent
    // black. False when nothing was drawn.
    bool DrawText(const wchar_t* text, size_t length, IDWriteTextFormat* format, const D2D1_RECT_F& rect,
                  const D2D1_COLOR_F& textColor, const D2D1_COLOR_F* background, uint32_t alignment);
    // The text's size through the library; false when the caller must measure otherwise.
    bool MeasureText(const wchar_t* text, size_t length, IDWriteTextFormat* format, float* width,
                     float* height);

    const ZintraEngineState& State() const { return *state_; }
    ZintraEngineState& State() { return *state_; }

    // The language code and cascade for a text in a format; false for families the engine never
    // draws or when the needed cascade is missing.
    bool SelectCascade(IDWriteTextFormat* format, std::wstring_view text, uint32_t* languageCode,
                       zintra::ZtHandle* cascade) const;
    // The cached or new library layout for the key; 0 when it cannot be made.
    zintra::ZtHandle GetOrCreateLayout(const ZintraLayoutKey& key, float pixelSize, zintra::ZtHandle cascade);
    // Stores a recording under the key unless its cost is below 1 or above 64 KiB, then trims.
    void StoreRendered(const ZintraRenderKey& key, ID2D1CommandList* commands, uint64_t cost);
    // The recording under the key, moved to the front; null when none.
    ID2D1CommandList* FindRendered(const ZintraRenderKey& key);

    // EDIT painting, selection and input. These are defined with the engine-drawn edit controls.
    bool PaintEdit(HWND edit, HDC dc, IDWriteTextFormat* format, const D2D1_COLOR_F& textColor,
                   const D2D1_COLOR_F& background);
    Microsoft::WRL::ComPtr<IDWriteTextLayout> GetEditLayout(std::wstring_view text, IDWriteTextFormat* format,
                                                            float layoutHeight, float wrapWidth);
    float EditScrollOffset(HWND edit, IDWriteTextLayout* layout, float caretX, float clientWidth);
    static float EditCaretX(IDWriteTextLayout* layout, int32_t position, int32_t length);
    bool PresentEditPixels(HWND edit, HDC dc, const uint8_t* pixels, int32_t width, int32_t height,
                           bool translucent);
    LRESULT EditMessage(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, IDWriteTextFormat* format);
    void NoteEditSelection(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);
    bool EnsureEditSubclass(HWND edit);
    void HandleEditMouse(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, IDWriteTextFormat* format);
    void ApplyTrackedSelection(HWND edit);
    void EndDrag(HWND edit);
    void AfterEditMessage(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);
    bool MoveCaretVertically(HWND edit, bool down, bool extend);
    // The hit character's position, plus its length when the trailing half was hit, in 0..n.
    static int32_t EditPositionHitTest(IDWriteTextLayout* layout, float x, float y, int32_t length);
    // The hit character's position in 0..n-1.
    static int32_t EditCharacterHitTest(IDWriteTextLayout* layout, float x, float y, int32_t length);

    // The EDITs carrying the engine's subclass, each once.
    std::vector<HWND>& SubclassedEdits() { return subclassedEdits_; }

private:
    bool CreateResources(IDWriteFactory* factory, ID2D1RenderTarget* deviceContext);
    bool CreateFace(zintra::ZtHandle& face, const wchar_t* fileName, float weight);
    bool CreateCascade(zintra::ZtHandle& cascade, const zintra::ZtCascadeEntry* entries, uint32_t count);
    void EvictOldestLayout();
    void RemoveRendered(std::unordered_map<ZintraRenderKey, ZintraRenderedEntry, ZintraRenderKeyHash>::iterator entry);
    void TrimRendered();
    void ClearCaches();
    void ReleaseHandle(zintra::ZtHandle& handle);

    std::vector<HWND> subclassedEdits_;
    std::unique_ptr<ZintraEngineState> state_;
    const ZintraLibrary* library_ = nullptr;
};

}  // namespace quorl::ui
