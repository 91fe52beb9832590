/*
 * Turns SVG bytes from the program's resources into Direct2D documents and draws them through an
 * SVG-capable device context. A draw first goes through the load step, which answers from the
 * cache or the failed set and otherwise makes the document. The cache, the failed set and the
 * context are held by the renderer and are dropped together, because the documents belong to the
 * device they were made on.
 */
#include "ui/renderer/themed_svg_icons.h"

#include <windows.h>
#include <d2d1_1helper.h>
#include <shlwapi.h>
#include <wrl/client.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "ui/graphics/compat_mode.h"
#include "ui/graphics/d2d1_declarations.h"
#include "ui/graphics/themed_svg.h"
#include "ui/renderer/main_renderer.h"

namespace quorl::ui {

using Microsoft::WRL::ComPtr;

namespace {

constexpr D2D1_SIZE_F kIconViewport{24.0f, 24.0f};

// The stream holds its own copy of the bytes, so they need not outlive the call. Attach takes over
// the reference that came with it, and a failed creation leaves a null stream.
ComPtr<IStream> StreamOver(std::string_view bytes) {
    ComPtr<IStream> stream;
    stream.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size())));
    return stream;
}

ComPtr<ID2D1SvgDocument> MakeDocument(ID2D1DeviceContext5* context, std::string_view bytes) {
    ComPtr<ID2D1SvgDocument> document;
    ComPtr<IStream> stream = StreamOver(bytes);
    if (!stream) return nullptr;
    if (FAILED(context->CreateSvgDocument(stream.Get(), kIconViewport, &document))) return nullptr;
    return document;
}

}  // namespace

bool LoadThemedSvgIcon(MainRenderer& renderer, uint32_t resourceId) {
    if (CompatibilityMode81()) return false;
    if (renderer.failedSvgIcons.count(resourceId) != 0) return false;
    // A cached document counts only while the SVG context it is drawn with is still held.
    if (renderer.svgContext && renderer.svgDocuments.count(resourceId) != 0) return true;
    if (!renderer.compositor || !renderer.compositor->deviceContext) return false;
    if (!renderer.AcquireSvgContext()) return false;
    const std::string_view bytes = ProgramResource(resourceId);
    if (bytes.empty()) {
        renderer.failedSvgIcons.insert(resourceId);
        return false;
    }
    ComPtr<ID2D1SvgDocument> document = MakeDocument(renderer.svgContext.Get(), bytes);
    if (!document) {
        // The second attempt uses the rewritten text; an empty rewrite skips it, and the icon is
        // then marked as failed.
        const std::string plain = RecolorSvg(bytes);
        if (!plain.empty()) document = MakeDocument(renderer.svgContext.Get(), plain);
    }
    if (!document) {
        renderer.failedSvgIcons.insert(resourceId);
        return false;
    }
    renderer.svgDocuments[resourceId] = document;
    return true;
}

bool DrawThemedSvgIcon(MainRenderer& renderer, uint32_t resourceId, const D2D1_RECT_F& rect, float opacity) {
    if (!LoadThemedSvgIcon(renderer, resourceId)) return false;
    const auto found = renderer.svgDocuments.find(resourceId);
    if (found == renderer.svgDocuments.end() || !found->second || !renderer.svgContext) return false;
    ID2D1SvgDocument* document = found->second.Get();

    // One document serves every draw of its icon, so its opacity is written again each time.
    ComPtr<ID2D1SvgElement> root;
    document->GetRoot(&root);
    if (root) {
        const float clamped = std::clamp(opacity, 0.0f, 1.0f);
        root->SetAttributeValue(L"opacity", D2D1_SVG_ATTRIBUTE_POD_TYPE_FLOAT, &clamped, sizeof(clamped));
    }
    // In a rectangle of 30 by 20 the side is 20, so the icon is scaled by 20/24 and starts 5
    // pixels from the left edge.
    const float side = std::min(std::max(rect.right - rect.left, 0.0f), std::max(rect.bottom - rect.top, 0.0f));
    // A square of one pixel or less is reported as not drawn.
    if (!(side > 1.0f)) return false;

    document->SetViewportSize(kIconViewport);
    ID2D1DeviceContext5* context = renderer.svgContext.Get();
    D2D1_MATRIX_3X2_F saved{};
    context->GetTransform(&saved);
    const D2D1::Matrix3x2F place =
        D2D1::Matrix3x2F::Scale(side / kIconViewport.width, side / kIconViewport.height) *
        D2D1::Matrix3x2F::Translation((rect.left + rect.right - side) / 2, (rect.top + rect.bottom - side) / 2);
    // The icon is first placed in its square and then moved by the transform in force, which is
    // put back after the draw so that later drawing is not affected.
    context->SetTransform(place * *D2D1::Matrix3x2F::ReinterpretBaseType(&saved));
    context->DrawSvgDocument(document);
    context->SetTransform(saved);
    return true;
}

void DiscardThemedSvgIcons(MainRenderer& renderer) {
    renderer.svgDocuments.clear();
    renderer.failedSvgIcons.clear();
    renderer.svgUnavailableDevice = 0;
    renderer.svgContext.Reset();
}

}  // namespace quorl::ui
