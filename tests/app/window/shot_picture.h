#pragma once

// The main program's screenshots read back for the shot tests: the PNG decoded to BGRA through WIC
// (COM must be initialised on the calling thread) and a few pixel measures.

#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/graphics/d2d1_declarations.h"

namespace quorl::test {

struct Picture {
    UINT width = 0;
    UINT height = 0;
    std::vector<uint8_t> bgra;
    D2D1_COLOR_F At(UINT x, UINT y) const {
        const uint8_t* p = &bgra[(static_cast<size_t>(y) * width + x) * 4];
        return {p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f, p[3] / 255.0f};
    }
};

inline bool ReadPng(const std::wstring& path, Picture& picture) {
    using Microsoft::WRL::ComPtr;
    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICFormatConverter> converter;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))) ||
        FAILED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnLoad,
                                                  &decoder)) ||
        FAILED(decoder->GetFrame(0, &frame)) || FAILED(factory->CreateFormatConverter(&converter)) ||
        FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                     WICBitmapPaletteTypeCustom)) ||
        FAILED(converter->GetSize(&picture.width, &picture.height)) || picture.width == 0 || picture.height == 0) {
        return false;
    }
    picture.bgra.resize(static_cast<size_t>(picture.width) * picture.height * 4);
    return SUCCEEDED(converter->CopyPixels(nullptr, picture.width * 4, static_cast<UINT>(picture.bgra.size()),
                                           picture.bgra.data()));
}

// The largest channel difference, in 0..255 steps.
inline float Distance(const D2D1_COLOR_F& a, const D2D1_COLOR_F& b) {
    return std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)}) * 255.0f;
}

inline std::string Describe(const D2D1_COLOR_F& c) {
    return std::to_string(std::lround(c.r * 255)) + "," + std::to_string(std::lround(c.g * 255)) + "," +
           std::to_string(std::lround(c.b * 255));
}

// Pixels of [left, right) x [top, bottom) farther than `threshold` from the colour.
inline int InkIn(const Picture& p, const D2D1_COLOR_F& ground, UINT left, UINT top, UINT right, UINT bottom,
                 float threshold = 40.0f) {
    int count = 0;
    for (UINT y = top; y < bottom; ++y) {
        for (UINT x = left; x < right; ++x) count += Distance(p.At(x, y), ground) > threshold;
    }
    return count;
}

}  // namespace quorl::test
