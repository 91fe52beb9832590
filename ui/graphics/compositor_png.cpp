// Back buffer 0 written to a PNG file, for screenshots and self-tests.

#include "ui/graphics/compositor.h"
#include "ui/graphics/png_writer.h"

#include <objbase.h>
#include <wincodec.h>

#include <vector>

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;

// Keeps a staging texture mapped for as long as the encoder reads it.
class MappedTexture {
public:
    // Map without the do-not-wait flag blocks until the GPU has finished the copy into the
    // texture. Neither pointer is reference-counted here, so the context and the texture must
    // outlive this object.
    MappedTexture(ID3D11DeviceContext* context, ID3D11Texture2D* texture) : context_(context), texture_(texture) {
        mapped_ = SUCCEEDED(context_->Map(texture_, 0, D3D11_MAP_READ, 0, &data_));
    }
    ~MappedTexture() { Unmap(); }
    MappedTexture(const MappedTexture&) = delete;
    MappedTexture& operator=(const MappedTexture&) = delete;

    bool Mapped() const { return mapped_; }
    const D3D11_MAPPED_SUBRESOURCE& Data() const { return data_; }
    // Clearing the flag makes a second call harmless, including the destructor's after an explicit
    // Unmap. The pointer from Data() is invalid from then on.
    void Unmap() {
        if (mapped_) context_->Unmap(texture_, 0);
        mapped_ = false;
    }

private:
    ID3D11DeviceContext* context_;
    ID3D11Texture2D* texture_;
    D3D11_MAPPED_SUBRESOURCE data_{};
    bool mapped_ = false;
};

// Encodes the pixels as a PNG (32 bpp BGRA, straight or premultiplied alpha) into `target`.
bool EncodePixels(IWICImagingFactory2* wic, IStream* target, UINT width, UINT height, UINT pitch, const void* pixels,
                  bool premultiplied) {
    // WIC demands this order: the encoder is bound to its stream before it makes a frame, and the
    // frame is initialized before its size, format and pixels are set.
    ComPtr<IWICBitmapEncoder> encoder;
    ComPtr<IWICBitmapFrameEncode> frame;
    if (FAILED(wic->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) ||
        FAILED(encoder->Initialize(target, WICBitmapEncoderNoCache)) ||
        FAILED(encoder->CreateNewFrame(&frame, nullptr)) || FAILED(frame->Initialize(nullptr)) ||
        FAILED(frame->SetSize(width, height))) {
        return false;
    }
    WICPixelFormatGUID format = premultiplied ? GUID_WICPixelFormat32bppPBGRA : GUID_WICPixelFormat32bppBGRA;
    if (FAILED(frame->SetPixelFormat(&format))) return false;
    // The pitch is the distance between rows in bytes and may exceed width * 4: 100 pixels need
    // 400 bytes, yet a mapped row may take 512. The source must hold pitch * height bytes. The
    // cast is there because WritePixels takes a non-const pointer, though it only reads.
    if (FAILED(frame->WritePixels(height, pitch, pitch * height, static_cast<BYTE*>(const_cast<void*>(pixels))))) {
        return false;
    }
    // The frame has to be committed before the encoder, whose commit finishes the PNG.
    return SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
}

// Encodes back buffer 0 of the swap chain as a PNG (32 bpp BGRA) into `target`.
bool EncodeBackBuffer(IDXGISwapChain1* swapChain, ID3D11Device* d3dDevice, IWICImagingFactory2* wic,
                      IStream* target) {
    ComPtr<ID3D11Texture2D> backBuffer;
    if (FAILED(swapChain->GetBuffer(0, IID_PPV_ARGS(&backBuffer)))) return false;
    D3D11_TEXTURE2D_DESC desc{};
    backBuffer->GetDesc(&desc);
    // The CPU cannot map the back buffer, so a staging twin is made from its description. Size and
    // format stay as they are because CopyResource needs them to match; the bind flags must be
    // zero for a staging texture.
    desc.Usage = D3D11_USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    desc.MiscFlags = 0;
    ComPtr<ID3D11Texture2D> staging;
    if (FAILED(d3dDevice->CreateTexture2D(&desc, nullptr, &staging))) return false;
    ComPtr<ID3D11DeviceContext> immediate;
    d3dDevice->GetImmediateContext(&immediate);
    if (!immediate) return false;
    immediate->CopyResource(staging.Get(), backBuffer.Get());
    // Declared after the context and the staging texture, so it is destroyed first and unmaps
    // while both still exist.
    MappedTexture mapped(immediate.Get(), staging.Get());
    if (!mapped.Mapped()) return false;

    return EncodePixels(wic, target, desc.Width, desc.Height, mapped.Data().RowPitch, mapped.Data().pData, false);
}

// Needs COM initialized on the calling thread; without it creation fails and the callers get null.
ComPtr<IWICImagingFactory2> CreateWic() {
    ComPtr<IWICImagingFactory2> wic;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&wic)))) {
        return nullptr;
    }
    return wic;
}

}  // namespace

bool WritePixelsPng(const std::wstring& path, UINT width, UINT height, UINT pitch, const void* pixels,
                    bool premultiplied) {
    if (pixels == nullptr || width == 0 || height == 0) return false;
    ComPtr<IWICImagingFactory2> wic = CreateWic();
    ComPtr<IWICStream> stream;
    // The output file is opened before anything is encoded, so a later encoding failure can leave
    // an incomplete file behind.
    if (!wic || FAILED(wic->CreateStream(&stream)) || FAILED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE))) {
        return false;
    }
    return EncodePixels(wic.Get(), stream.Get(), width, height, pitch, pixels, premultiplied);
}

bool Compositor::SaveBackBufferPng(const std::wstring& path) {
    if (!swapChain || !d3dDevice) return false;
    ComPtr<IWICImagingFactory2> wic = CreateWic();
    ComPtr<IWICStream> stream;
    if (!wic || FAILED(wic->CreateStream(&stream)) || FAILED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE))) {
        return false;
    }
    return EncodeBackBuffer(swapChain.Get(), d3dDevice.Get(), wic.Get(), stream.Get());
}

bool Compositor::EncodeBackBufferPng(std::vector<uint8_t>& png) {
    // Emptied before the first check, so that the caller finds no bytes of an earlier image after
    // a failure.
    png.clear();
    if (!swapChain || !d3dDevice) return false;
    ComPtr<IWICImagingFactory2> wic = CreateWic();
    ComPtr<IStream> stream;
    // TRUE ties the memory block to the stream, which frees it on its last release.
    if (!wic || FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)) ||
        !EncodeBackBuffer(swapChain.Get(), d3dDevice.Get(), wic.Get(), stream.Get())) {
        return false;
    }
    STATSTG stat{};
    // The upper bound keeps the size within the ULONG that Read takes below.
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)) || stat.cbSize.QuadPart == 0 ||
        stat.cbSize.QuadPart > 0x7FFFFFFF) {
        return false;
    }
    // Encoding leaves the position behind the written data; without going back to the start, Read
    // would not return the image from its first byte.
    LARGE_INTEGER origin{};
    if (FAILED(stream->Seek(origin, STREAM_SEEK_SET, nullptr))) return false;
    png.resize(static_cast<size_t>(stat.cbSize.QuadPart));
    ULONG read = 0;
    // A short read counts as a failure too. The vector already has its full size by then, so it is
    // cleared rather than returned partly filled.
    if (FAILED(stream->Read(png.data(), static_cast<ULONG>(png.size()), &read)) || read != png.size()) {
        png.clear();
        return false;
    }
    return true;
}

}  // namespace quorl::ui
