// The pictures of the empty states: SVG documents made from the program's RCDATA resources 102 to
// 106, once per device, and drawn centred in a rectangle at a size each picture's rule gives.

#include <windows.h>
#include <shlwapi.h>
#include <wrl/client.h>

#include <algorithm>
#include <array>

#include "ui/graphics/compositor.h"
#include "ui/renderer/main_renderer.h"
#include "ui/renderer/pane_empty_state.h"
#include "ui/graphics/themed_svg.h"

namespace quorl::ui {

using Microsoft::WRL::ComPtr;

namespace {

struct IllustrationResource {
    uint32_t id;
    D2D1_SIZE_F design;
};

// By MainRenderer's illustration slot.
constexpr std::array<IllustrationResource, MainRenderer::kIllustrationCount> kIllustrations{{
    {102, {512.0f, 360.0f}},  // empty folder with documents and a paper plane
    {103, {320.0f, 240.0f}},  // layered documents with a plant: nothing selected
    {104, {512.0f, 360.0f}},  // clock in a blue folder: no recent items
    {105, {512.0f, 360.0f}},  // star rising from a blue folder: no starred items
    {106, {512.0f, 360.0f}},  // minus badge on a blue folder: no excluded folders
}};

constexpr uint32_t kAllIllustrations = (1u << MainRenderer::kIllustrationCount) - 1;

}  // namespace

HRESULT MainRenderer::QuerySvgContext(ID2D1DeviceContext* context, ID2D1DeviceContext5** out) {
    return context->QueryInterface(__uuidof(ID2D1DeviceContext5), reinterpret_cast<void**>(out));
}

bool MainRenderer::AcquireSvgContext() {
    if (svgContext) return true;
    if (!compositor || !compositor->deviceContext) return false;
    // Every frame asks for its pictures and icons; a device that has no SVG documents (Direct2D
    // before Windows 10 1703, or Wine) would otherwise be asked again each time.
    const uint64_t device = compositor->deviceGeneration;
    if (device != 0 && svgUnavailableDevice == device) return false;
    ComPtr<ID2D1DeviceContext5> context;
    if (!svgContextQuery || FAILED(svgContextQuery(compositor->deviceContext.Get(), context.GetAddressOf())) ||
        !context) {
        svgUnavailableDevice = device;
        return false;
    }
    svgContext = std::move(context);
    return true;
}

bool MainRenderer::LoadIllustration(int slot) {
    if (slot < 0 || slot >= kIllustrationCount) return false;
    if (!compositor || !compositor->deviceContext) return false;
    // A device made since the last frame takes the documents and what failed with it.
    FollowDevice();
    ComPtr<ID2D1SvgDocument>& document = illustrations[static_cast<size_t>(slot)];
    if (document && svgContext) return true;
    // What failed on this device fails again: without this every frame would ask the device and parse
    // the resource once more, which on a Direct2D without SVG documents is every frame there is.
    const uint32_t bit = 1u << slot;
    if ((failedIllustrations & bit) != 0) return false;

    if (!AcquireSvgContext()) {
        // The interface belongs to the device: no picture can be made on it.
        failedIllustrations = kAllIllustrations;
        return false;
    }
    const IllustrationResource& resource = kIllustrations[static_cast<size_t>(slot)];
    const std::string_view bytes = ProgramResource(resource.id);
    ComPtr<IStream> stream;
    if (!bytes.empty()) {
        stream.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size())));
    }
    ComPtr<ID2D1SvgDocument> made;
    if (!stream || FAILED(svgContext->CreateSvgDocument(stream.Get(), resource.design, &made)) || !made) {
        failedIllustrations |= bit;
        return false;
    }
    if (slot == kIllustrationEmptyFolder) {
        // The dark card behind the picture suits only a dark page; the panes draw their own surface.
        ComPtr<ID2D1SvgElement> background;
        if (SUCCEEDED(made->FindElementById(L"background", &background)) && background) {
            const D2D1_SVG_DISPLAY none = D2D1_SVG_DISPLAY_NONE;
            background->SetAttributeValue(L"display", D2D1_SVG_ATTRIBUTE_POD_TYPE_DISPLAY, &none, sizeof(none));
        }
    }
    document = std::move(made);
    return true;
}

D2D1_SIZE_F IllustrationDrawSize(int slot, const D2D1_RECT_F& rect, float scale) {
    const float w = rect.right - rect.left;
    const float h = rect.bottom - rect.top;
    switch (slot) {
        case MainRenderer::kIllustrationEmptyFolder:
        case MainRenderer::kIllustrationRecentItems:
        case MainRenderer::kIllustrationStarredItems: {
            // As wide as the rectangle allows up to 280 DIP, whatever its height.
            const float d = std::min(280.0f * scale, w);
            if (!(d > 1.0f)) break;
            return D2D1_SIZE_F{d, d * 360.0f / 512.0f};
        }
        case MainRenderer::kIllustrationNoSelection: {
            if (!(w > 1.0f) || !(h > 1.0f)) break;
            const float width = std::min(h * 320.0f / 240.0f, w);
            return D2D1_SIZE_F{width, width * 240.0f / 320.0f};
        }
        case MainRenderer::kIllustrationExcludedFolders: {
            if (!(w > 1.0f) || !(h > 1.0f)) break;
            const float height = w * 360.0f / 512.0f;
            if (height > h) return D2D1_SIZE_F{h * 512.0f / 360.0f, h};
            return D2D1_SIZE_F{w, height};
        }
        default:
            break;
    }
    return D2D1_SIZE_F{0.0f, 0.0f};
}

bool MainRenderer::DrawIllustration(int slot, const D2D1_RECT_F& rect, float opacity) {
    // The size comes first: a rectangle without room draws nothing and makes no document.
    const D2D1_SIZE_F size = IllustrationDrawSize(slot, rect, scale);
    if (!(size.width > 0.0f) || !(size.height > 0.0f)) return false;
    if (!LoadIllustration(slot)) return false;
    ID2D1SvgDocument* document = illustrations[static_cast<size_t>(slot)].Get();
    const D2D1_SIZE_F design = kIllustrations[static_cast<size_t>(slot)].design;

    // One document serves every draw of its picture, so its opacity is written each time.
    ComPtr<ID2D1SvgElement> root;
    document->GetRoot(&root);
    if (root) {
        const float clamped = std::clamp(opacity, 0.0f, 1.0f);
        root->SetAttributeValue(L"opacity", D2D1_SVG_ATTRIBUTE_POD_TYPE_FLOAT, &clamped, sizeof(clamped));
    }
    const float left = (rect.left + rect.right - size.width) / 2.0f;
    const float top = (rect.top + rect.bottom - size.height) / 2.0f;
    const float k = size.width / design.width;
    document->SetViewportSize(design);
    D2D1_MATRIX_3X2_F saved{};
    svgContext->GetTransform(&saved);
    const D2D1::Matrix3x2F place = D2D1::Matrix3x2F::Scale(k, k) * D2D1::Matrix3x2F::Translation(left, top);
    svgContext->SetTransform(place * *D2D1::Matrix3x2F::ReinterpretBaseType(&saved));
    svgContext->DrawSvgDocument(document);
    svgContext->SetTransform(saved);
    return true;
}

bool MainRenderer::LoadEmptyFolderIllustration() { return LoadIllustration(kIllustrationEmptyFolder); }
bool MainRenderer::LoadNoSelectionIllustration() { return LoadIllustration(kIllustrationNoSelection); }
bool MainRenderer::LoadExcludedFoldersIllustration() { return LoadIllustration(kIllustrationExcludedFolders); }
bool MainRenderer::LoadCollectionIllustration(int k) {
    if (k != 0 && k != 1) return false;
    return LoadIllustration(k == 0 ? kIllustrationRecentItems : kIllustrationStarredItems);
}

bool MainRenderer::DrawEmptyFolderIllustration(const D2D1_RECT_F& rect, float opacity) {
    return DrawIllustration(kIllustrationEmptyFolder, rect, opacity);
}

bool MainRenderer::DrawNoSelectionIllustration(const D2D1_RECT_F& rect, float opacity) {
    return DrawIllustration(kIllustrationNoSelection, rect, opacity);
}

bool MainRenderer::DrawExcludedFoldersIllustration(const D2D1_RECT_F& rect, float opacity) {
    return DrawIllustration(kIllustrationExcludedFolders, rect, opacity);
}

bool MainRenderer::DrawCollectionIllustration(int k, const D2D1_RECT_F& rect, float opacity) {
    if (k != 0 && k != 1) return false;
    return DrawIllustration(k == 0 ? kIllustrationRecentItems : kIllustrationStarredItems, rect, opacity);
}

}  // namespace quorl::ui
