// Back buffer 0 written to a PNG file, for screenshots and self-tests.

#include "ui/compositor.h"

#include <wincodec.h>

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;

// Keeps a staging texture mapped for as long as the encoder reads it.
class MappedTexture {
public:
    // Borrows both pointers without taking a reference, so the context and the texture must
    // outlive this object.
    MappedTexture(ID3D11DeviceContext* context, ID3D11Texture2D* texture) : context_(context), texture_(texture) {
        mapped_ = SUCCEEDED(context_->Map(texture_, 0, D3D11_MAP_READ, 0, &data_));
    }
    ~MappedTexture() { Unmap(); }
    MappedTexture(const MappedTexture&) = delete;
    MappedTexture& operator=(const MappedTexture&) = delete;

    bool Mapped() const { return mapped_; }
    const D3D11_MAPPED_SUBRESOURCE& Data() const { return data_; }
    // May be called before destruction; clearing mapped_ keeps the destructor from unmapping a
    // second time.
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

}  // namespace

// Copies the back buffer to a texture the CPU can read, then hands its rows to WIC. COM must be
// initialised on the calling thread, and no other thread may use the immediate context meanwhile.
// The file is created before the pixels are written, so a false result can leave an incomplete
// file.
bool Compositor::SaveBackBufferPng(const std::wstring& path) {
    if (!swapChain || !d3dDevice) return false;
    ComPtr<ID3D11Texture2D> backBuffer;
    if (FAILED(swapChain->GetBuffer(0, IID_PPV_ARGS(&backBuffer)))) return false;
    D3D11_TEXTURE2D_DESC desc{};
    backBuffer->GetDesc(&desc);
    // Only size, format and sampling stay as they are, which CopyResource needs to match. A
    // staging texture may have no bind flags.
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
    // Mapping waits until the GPU has finished the copy. Declared after both ComPtrs, this object
    // is destroyed before them.
    MappedTexture mapped(immediate.Get(), staging.Get());
    if (!mapped.Mapped()) return false;

    ComPtr<IWICImagingFactory2> wic;
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapEncoder> encoder;
    ComPtr<IWICBitmapFrameEncode> frame;
    // Evaluation stops at the first failure, so each call can rely on the interfaces obtained
    // before it.
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&wic))) ||
        FAILED(wic->CreateStream(&stream)) || FAILED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE)) ||
        FAILED(wic->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) ||
        FAILED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)) ||
        FAILED(encoder->CreateNewFrame(&frame, nullptr)) || FAILED(frame->Initialize(nullptr)) ||
        FAILED(frame->SetSize(desc.Width, desc.Height))) {
        return false;
    }
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    if (FAILED(frame->SetPixelFormat(&format))) return false;
    // Rows can be padded: 801 pixels of 4 bytes take 3204 bytes, but the pitch may be larger, so
    // it must come from the mapping.
    const UINT pitch = mapped.Data().RowPitch;
    const HRESULT written = frame->WritePixels(desc.Height, pitch, pitch * desc.Height,
                                               static_cast<BYTE*>(mapped.Data().pData));
    mapped.Unmap();
    if (FAILED(written)) return false;
    // WIC requires the frame to be committed before its encoder.
    return SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
}

}  // namespace quorl::ui
