// The background image decode of the window material, run on its worker thread: the first frame of the
// file, brought into sRGB premultiplied BGRA and limited to 2048 pixels on the longer side.

#include "ui/graphics/window_material.h"

#include <wincodec.h>

#include <algorithm>

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;

constexpr uint32_t kLongestSide = 2048;
constexpr UINT kSrgbExifColorSpace = 1;

// The frame converted through its embedded colour profile to sRGB, or null when it has none or any
// part of the transform cannot be made.
ComPtr<IWICBitmapSource> ColourTransformed(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame) {
    UINT count = 0;
    if (FAILED(frame->GetColorContexts(0, nullptr, &count)) || count == 0) return nullptr;
    ComPtr<IWICColorContext> source;
    if (FAILED(factory->CreateColorContext(&source))) return nullptr;
    IWICColorContext* contexts[] = {source.Get()};
    UINT filled = 0;
    if (FAILED(frame->GetColorContexts(1, contexts, &filled)) || filled == 0) return nullptr;
    ComPtr<IWICColorContext> srgb;
    if (FAILED(factory->CreateColorContext(&srgb)) || FAILED(srgb->InitializeFromExifColorSpace(kSrgbExifColorSpace))) {
        return nullptr;
    }
    ComPtr<IWICColorTransform> transform;
    if (FAILED(factory->CreateColorTransformer(&transform)) ||
        FAILED(transform->Initialize(frame, source.Get(), srgb.Get(), GUID_WICPixelFormat32bppPBGRA))) {
        return nullptr;
    }
    return transform;
}

ComPtr<IWICBitmapSource> Converted(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame) {
    ComPtr<IWICFormatConverter> converter;
    if (FAILED(factory->CreateFormatConverter(&converter)) ||
        FAILED(converter->Initialize(frame, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom))) {
        return nullptr;
    }
    return converter;
}

}  // namespace

DecodedImage DecodeImageFile(const std::wstring& path) {
    DecodedImage image;
    ComPtr<IWICImagingFactory2> factory;
    image.hr = CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory));
    if (FAILED(image.hr)) return image;
    ComPtr<IWICBitmapDecoder> decoder;
    image.hr = factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                  &decoder);
    if (FAILED(image.hr)) return image;
    ComPtr<IWICBitmapFrameDecode> frame;
    image.hr = decoder->GetFrame(0, &frame);
    if (FAILED(image.hr)) return image;

    ComPtr<IWICBitmapSource> source = ColourTransformed(factory.Get(), frame.Get());
    if (!source) source = Converted(factory.Get(), frame.Get());
    if (!source) {
        image.hr = WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
        return image;
    }

    UINT width = 0;
    UINT height = 0;
    image.hr = source->GetSize(&width, &height);
    if (FAILED(image.hr)) return image;
    if (width == 0 || height == 0) {
        image.hr = WINCODEC_ERR_BADIMAGE;
        return image;
    }
    if (width > kLongestSide || height > kLongestSide) {
        // Both sides times 2048 / the longer side, truncated, never below one pixel. Exact integer
        // arithmetic keeps the longer side at 2048, where a floating factor can land just below it.
        const uint64_t longer = std::max(width, height);
        const UINT scaledWidth = std::max<UINT>(1, static_cast<UINT>(uint64_t{width} * kLongestSide / longer));
        const UINT scaledHeight = std::max<UINT>(1, static_cast<UINT>(uint64_t{height} * kLongestSide / longer));
        ComPtr<IWICBitmapScaler> scaler;
        image.hr = factory->CreateBitmapScaler(&scaler);
        if (SUCCEEDED(image.hr)) {
            image.hr = scaler->Initialize(source.Get(), scaledWidth, scaledHeight, WICBitmapInterpolationModeFant);
        }
        if (FAILED(image.hr)) return image;
        source = scaler;
        width = scaledWidth;
        height = scaledHeight;
    }

    const uint64_t rowBytes = static_cast<uint64_t>(width) * 4;
    if (width > 0x3FFFFFFFu || rowBytes * height > 0xFFFFFFFEull) {
        image.hr = E_OUTOFMEMORY;
        return image;
    }
    image.pixels.resize(static_cast<size_t>(rowBytes * height));
    image.hr = source->CopyPixels(nullptr, static_cast<UINT>(rowBytes), static_cast<UINT>(image.pixels.size()),
                                  image.pixels.data());
    if (FAILED(image.hr)) {
        image.pixels.clear();
        return image;
    }
    image.width = width;
    image.height = height;
    image.stride = static_cast<uint32_t>(rowBytes);
    image.hr = S_OK;
    return image;
}

}  // namespace quorl::ui
