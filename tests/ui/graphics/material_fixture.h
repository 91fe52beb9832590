#pragma once

// Shared pieces of the window material tests: PNG files written with WIC, an environment variable set for
// a scope, and the wait for the decode worker's invalidation of a window.

#include "tests/support/scoped_environment.h"

#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorl::test {

// Writes a PNG whose left half has one opaque colour and whose right half another (0xAARRGGBB); the
// caller has initialised COM.
inline HRESULT WriteSplitPng(const std::wstring& path, UINT width, UINT height, uint32_t left, uint32_t right) {
    using Microsoft::WRL::ComPtr;
    ComPtr<IWICImagingFactory> wic;
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&wic));
    std::vector<uint32_t> row(width, right);
    std::fill(row.begin(), row.begin() + width / 2, left);
    ComPtr<IWICStream> stream;
    if (SUCCEEDED(hr)) hr = wic->CreateStream(&stream);
    if (SUCCEEDED(hr)) hr = stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE);
    ComPtr<IWICBitmapEncoder> encoder;
    if (SUCCEEDED(hr)) hr = wic->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder);
    if (SUCCEEDED(hr)) hr = encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache);
    ComPtr<IWICBitmapFrameEncode> frame;
    if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(&frame, nullptr);
    if (SUCCEEDED(hr)) hr = frame->Initialize(nullptr);
    if (SUCCEEDED(hr)) hr = frame->SetSize(width, height);
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&format);
    if (SUCCEEDED(hr) && format != GUID_WICPixelFormat32bppBGRA) hr = E_UNEXPECTED;
    for (UINT y = 0; SUCCEEDED(hr) && y < height; ++y) {
        hr = frame->WritePixels(1, width * 4, width * 4, reinterpret_cast<BYTE*>(row.data()));
    }
    if (SUCCEEDED(hr)) hr = frame->Commit();
    if (SUCCEEDED(hr)) hr = encoder->Commit();
    return hr;
}

inline HRESULT WritePng(const std::wstring& path, UINT width, UINT height, uint32_t colour) {
    return WriteSplitPng(path, width, height, colour, colour);
}

// Waits until the window has an update region, which the decode worker gives it when it stored a result,
// and validates it again; false after the time-out. The wait wakes on the thread's paint state.
inline bool WaitForInvalidation(HWND window, DWORD timeoutMs = 10000) {
    const ULONGLONG until = GetTickCount64() + timeoutMs;
    for (;;) {
        if (GetUpdateRect(window, nullptr, FALSE)) {
            ValidateRect(window, nullptr);
            return true;
        }
        const ULONGLONG now = GetTickCount64();
        if (now >= until) return false;
        MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(std::min<ULONGLONG>(until - now, 50)), QS_PAINT,
                                    MWMO_INPUTAVAILABLE);
    }
}

}  // namespace quorl::test
