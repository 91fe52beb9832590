/*
 * Finds the SVG resource for an icon-font glyph, rewrites SVG text into flat-coloured paths and
 * rasterises an SVG resource into a bitmap for a caller's render target. In the rewrite, the
 * gradients are first gathered into a map from id to colour, then each path's fill is resolved
 * through that map. The helpers pass views into the input text or the map, so both must outlive
 * the views. Rasterising does not use the rewrite: it gives the resource's bytes to Direct2D on a
 * device of its own and carries the pixels over through CPU memory. No mutable state is kept
 * between calls.
 */
#include "ui/graphics/themed_svg.h"

#include "ui/graphics/d2d1_declarations.h"
#include "ui/graphics/drawing_helpers.h"

#include <windows.h>
#include <d2d1_1helper.h>
#include <d3d11.h>
#include <shlwapi.h>
#include <wrl/client.h>

#include <algorithm>
#include <array>

namespace quorl::ui {

using Microsoft::WRL::ComPtr;

namespace {

// Holds a single UTF-16 unit, so a character that needs a surrogate pair cannot be listed.
struct GlyphIcon {
    wchar_t glyph;
    uint32_t resourceId;
};

// The size is part of the type: a row too many does not compile, while a row too few leaves a
// zero-filled entry. Each id must match an RCDATA entry of the program.
constexpr std::array<GlyphIcon, 15> kGlyphIcons{{
    {0xE735, 112},  // star
    {0xE823, 113},  // history
    {0xE7F4, 114},  // desktop
    {0xE896, 115},  // arrow pointing down into a square
    {0xE75C, 116},  // recycle bin
    {0xE7F1, 117},  // drive
    {0xE8B7, 118},  // folder with document
    {0xE968, 119},  // globe
    {0xE721, 120},  // search
    {0xE977, 127},  // PC
    {0xE8EF, 108},  // copy
    {0xE8A9, 121},  // apps
    {0xE8EC, 128},  // tag
    {0xE8A0, 122},  // right panel
    {0xE89F, 123},  // right panel, contracted
}};

bool IsSvgSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::string_view ProgramResource(uint32_t resourceId) {
    HMODULE module = GetModuleHandleW(nullptr);
    // Resources are looked up by a 16-bit id, so only the low 16 bits of resourceId can count.
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(resourceId), RT_RCDATA);
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module, found);
    const DWORD size = SizeofResource(module, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes || size == 0) return {};
    // The bytes are not null-terminated; the length comes from the resource alone. Nothing has to
    // be freed.
    return std::string_view(static_cast<const char*>(bytes), size);
}

namespace {

ComPtr<IStream> StreamOver(std::string_view bytes) {
    ComPtr<IStream> stream;
    // SHCreateMemStream copies the bytes and returns null on failure. Attach takes over the
    // reference it returns without adding one, so the stream is released exactly once.
    stream.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size())));
    return stream;
}

// Writes no separator before the name; callers add the space between attributes themselves.
void AppendAttribute(std::string& out, std::string_view name, std::string_view value) {
    out.append(name);
    out.append("=\"");
    out.append(value);
    out.push_back('"');
}

}  // namespace

uint32_t SvgResourceForGlyph(std::wstring_view glyph) {
    // An empty text or one of several units has no icon.
    if (glyph.size() != 1) return 0;
    for (const GlyphIcon& icon : kGlyphIcons) {
        if (icon.glyph == glyph[0]) return icon.resourceId;
    }
    return 0;
}

std::string_view ReadSvgAttribute(std::string_view tag, std::string_view name) {
    // An empty name would be found at every position, so it is refused at once.
    if (name.empty()) return {};
    for (size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
        const size_t after = at + name.size();
        // Only where an attribute starts: a name that ends another's ("d" in "id") is not this one.
        if (at != 0 && !IsSvgSpace(tag[at - 1])) continue;
        // The equals sign must follow directly. Looking for "fill" in fill-rule="evenodd"
        // fill="red" rejects the first hit at the hyphen and goes on to the second.
        if (after >= tag.size() || tag[after] != '=') continue;
        size_t open = after + 1;
        while (open < tag.size() && (tag[open] == ' ' || tag[open] == '\t')) ++open;
        // An unquoted value ends the search as absent; later occurrences of the name are not
        // tried.
        if (open >= tag.size() || (tag[open] != '"' && tag[open] != '\'')) return {};
        // Looks for the same kind of quote that opened the value, so the other kind may occur
        // inside it.
        const size_t close = tag.find(tag[open], open + 1);
        if (close == std::string_view::npos) return {};
        // For d="M0" the quotes are at 2 and 5, so this takes 5 - 2 - 1 = 2 characters from 3.
        return tag.substr(open + 1, close - open - 1);
    }
    return {};
}

std::string_view ResolveSvgPaint(std::string_view value, const SvgGradientColours& colours) {
    if (value.empty() || value == "none") return kSvgFallbackColour;
    if (value.size() > 5 && value.substr(0, 5) == "url(#" && value.back() == ')') {
        // Five characters of prefix and one closing bracket are cut off: "url(#a)" has 7
        // characters, leaving 7 - 6 = 1, the id "a". The map's transparent comparison lets a view
        // be looked up without building a string.
        const auto found = colours.find(value.substr(5, value.size() - 6));
        return found != colours.end() ? std::string_view(found->second) : kSvgFallbackColour;
    }
    return value;
}

SvgGradientColours CollectGradientColours(std::string_view svg) {
    SvgGradientColours colours;
    size_t position = 0;
    for (;;) {
        const size_t linear = svg.find("<linearGradient", position);
        const size_t radial = svg.find("<radialGradient", position);
        // npos is the largest size_t, so the minimum picks the nearer gradient, or the one kind
        // that is left, and is npos only when both are absent.
        const size_t start = std::min(linear, radial);
        if (start == std::string_view::npos) break;
        const std::string_view closing = start == linear ? "</linearGradient>" : "</radialGradient>";
        const size_t end = svg.find(closing, start);
        // Without a closing tag the scan stops, keeping the gradients gathered so far.
        if (end == std::string_view::npos) break;

        const std::string_view element = svg.substr(start, end - start);
        const std::string_view openingTag = element.substr(0, element.find('>'));
        const std::string_view id = ReadSvgAttribute(openingTag, "id");
        // A gradient without an id cannot be referred to by a fill, so it is skipped.
        if (!id.empty()) {
            std::string_view colour;
            if (element.size() > 4) {
                for (size_t stop = element.find("<stop"); stop != std::string_view::npos;
                     stop = element.find("<stop", stop)) {
                    const size_t stopEnd = element.find('>', stop);
                    if (stopEnd == std::string_view::npos) break;
                    colour = ReadSvgAttribute(element.substr(stop, stopEnd - stop), "stop-color");
                    // Stops without a colour are passed over until one has it; the rest of the
                    // gradient is ignored.
                    if (!colour.empty()) break;
                    stop = stopEnd + 1;
                }
            }
            if (colour.empty()) colour = kSvgFallbackColour;
            // emplace leaves an existing entry alone, which is what makes the first definition of
            // an id win.
            colours.emplace(std::string(id), std::string(colour));
        }
        position = end + 1;
    }
    return colours;
}

std::string RecolorSvg(std::string_view svg) {
    std::string_view viewBox = "0 0 24 24";
    if (const size_t svgStart = svg.find("<svg"); svgStart != std::string_view::npos) {
        const size_t tagEnd = svg.find('>', svgStart);
        if (tagEnd != std::string_view::npos) {
            // Skips the four characters of "<svg" so that the slice holds just the attributes.
            const std::string_view declared = ReadSvgAttribute(svg.substr(svgStart + 4, tagEnd - svgStart - 4), "viewBox");
            if (!declared.empty()) viewBox = declared;
        }
    }
    // Gathered from the whole text before any path is written, because a path may refer to a
    // gradient defined after it.
    const SvgGradientColours colours = CollectGradientColours(svg);

    std::string out = "<svg ";
    AppendAttribute(out, "xmlns", "http://www.w3.org/2000/svg");
    out.push_back(' ');
    AppendAttribute(out, "viewBox", viewBox);
    out.push_back('>');
    bool wrotePath = false;
    size_t position = 0;
    for (;;) {
        const size_t start = svg.find("<path", position);
        if (start == std::string_view::npos) break;
        const size_t end = svg.find('>', start);
        if (end == std::string_view::npos) break;
        const std::string_view tag = svg.substr(start, end - start);
        // Must advance before the checks below, since their continue would otherwise find the same
        // path again without end.
        position = end + 1;

        // A see-through layer would come out as an opaque block in one flat colour.
        if (!ReadSvgAttribute(tag, "fill-opacity").empty()) continue;
        const std::string_view outline = ReadSvgAttribute(tag, "d");
        if (outline.empty()) continue;
        out.append("<path ");
        AppendAttribute(out, "fill", ResolveSvgPaint(ReadSvgAttribute(tag, "fill"), colours));
        out.push_back(' ');
        AppendAttribute(out, "d", outline);
        // The fill rule decides which enclosed areas are holes, so dropping it could fill them in.
        if (const std::string_view rule = ReadSvgAttribute(tag, "fill-rule"); !rule.empty()) {
            out.push_back(' ');
            AppendAttribute(out, "fill-rule", rule);
        }
        out.append("/>");
        wrotePath = true;
    }
    out.append("</svg>");
    return wrotePath ? out : std::string();
}

HRESULT RenderSvgResource(ID2D1RenderTarget* dc, uint16_t resourceId, D2D1_SIZE_U pixelSize, D2D1_SIZE_F viewportSize,
                          ID2D1Bitmap** out) {
    // Cleared before any check, so every failure with a valid out leaves a null bitmap.
    if (out) *out = nullptr;
    // The negated comparisons also reject NaN, and they keep the scale below from dividing by
    // zero.
    if (!dc || !out || !(viewportSize.width > 0) || !(viewportSize.height > 0)) return E_INVALIDARG;
    const std::string_view bytes = ProgramResource(resourceId);
    if (bytes.empty()) return E_FAIL;
    ComPtr<IStream> stream = StreamOver(bytes);
    if (!stream) return E_OUTOFMEMORY;

    // A private software device, so that the caller's device context keeps its state and target.
    ComPtr<ID3D11Device> d3dDevice;
    // WARP needs no graphics hardware, and Direct2D requires the BGRA flag on the Direct3D device
    // it shares.
    HRESULT hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_WARP, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, nullptr,
                                   0, D3D11_SDK_VERSION, &d3dDevice, nullptr, nullptr);
    if (FAILED(hr)) return hr;
    ComPtr<IDXGIDevice> dxgiDevice;
    if (FAILED(hr = d3dDevice.As(&dxgiDevice))) return hr;
    using CreateDeviceFunction = HRESULT(WINAPI*)(IDXGIDevice*, const D2D1_CREATION_PROPERTIES*, ID2D1Device**);
    // Looked up at run time, so a system without this export yields an error code here.
    // GetModuleHandleW does not load the library; d2d1.dll must already be in the process.
    const auto createDevice = reinterpret_cast<CreateDeviceFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"d2d1.dll"), "D2D1CreateDevice")));
    if (!createDevice) return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    ComPtr<ID2D1Device> d2dDevice;
    if (FAILED(hr = createDevice(dxgiDevice.Get(), nullptr, &d2dDevice))) return hr;
    ComPtr<ID2D1DeviceContext> plainContext;
    if (FAILED(hr = d2dDevice->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &plainContext))) return hr;
    ComPtr<ID2D1DeviceContext5> context;
    // SVG documents need this newer interface; where it is unavailable the call ends with the
    // query's error.
    if (FAILED(hr = plainContext.As(&context))) return hr;

    ComPtr<ID2D1SvgDocument> document;
    if (FAILED(hr = context->CreateSvgDocument(stream.Get(), viewportSize, &document))) return hr;
    ComPtr<ID2D1SvgElement> background;
    // An element with the id "background" is hidden so the icon keeps a transparent surround.
    // Finding none is normal and not an error.
    if (SUCCEEDED(document->FindElementById(L"background", &background)) && background) {
        const D2D1_SVG_DISPLAY hidden = D2D1_SVG_DISPLAY_NONE;
        background->SetAttributeValue(L"display", D2D1_SVG_ATTRIBUTE_POD_TYPE_DISPLAY, &hidden, sizeof(hidden));
    }

    const D2D1_PIXEL_FORMAT format{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED};
    // At 96 DPI one unit equals one pixel, so the transform alone sets the size.
    const D2D1_BITMAP_PROPERTIES1 targetProperties{format, 96, 96, D2D1_BITMAP_OPTIONS_TARGET, nullptr};
    ComPtr<ID2D1Bitmap1> target;
    if (FAILED(hr = context->CreateBitmap(pixelSize, nullptr, 0, &targetProperties, &target))) return hr;
    context->SetTarget(target.Get());
    context->BeginDraw();
    context->Clear(D2D1_COLOR_F{0, 0, 0, 0});
    // A 24-unit viewport drawn into 48 pixels is scaled by 2; the axes scale independently.
    context->SetTransform(D2D1::Matrix3x2F::Scale(pixelSize.width / viewportSize.width,
                                                  pixelSize.height / viewportSize.height));
    context->DrawSvgDocument(document.Get());
    // Drawing calls return nothing themselves; their errors surface here.
    hr = context->EndDraw();
    context->SetTarget(nullptr);
    if (FAILED(hr)) return hr;

    // A target bitmap cannot be mapped, so the pixels go through a second one that the CPU can
    // read, and CPU_READ is valid only together with CANNOT_DRAW.
    const D2D1_BITMAP_PROPERTIES1 readableProperties{
        format, 96, 96, D2D1_BITMAP_OPTIONS_CPU_READ | D2D1_BITMAP_OPTIONS_CANNOT_DRAW, nullptr};
    ComPtr<ID2D1Bitmap1> readable;
    if (FAILED(hr = context->CreateBitmap(pixelSize, nullptr, 0, &readableProperties, &readable))) return hr;
    if (FAILED(hr = readable->CopyFromBitmap(nullptr, target.Get(), nullptr))) return hr;
    D2D1_MAPPED_RECT mapped{};
    if (FAILED(hr = readable->Map(D2D1_MAP_OPTIONS_READ, &mapped))) return hr;
    const D2D1_BITMAP_PROPERTIES callerProperties{format, 96, 96};
    // Created on the caller's target because a bitmap of the private device could not be drawn
    // there. The pitch is passed on since rows may be padded, and the pixels are copied during the
    // call, so unmapping afterwards is fine.
    hr = dc->CreateBitmap(pixelSize, mapped.bits, mapped.pitch, &callerProperties, out);
    readable->Unmap();
    return hr;
}

}  // namespace quorl::ui
