#pragma once

// 32-bit BGRA pixels, row by row, written as a PNG file through the Windows Imaging Component.

#include <windows.h>

#include <string>

namespace quorl::ui {

// Writes width × height pixels (rows `pitch` bytes apart) to `path`; `premultiplied` names the pixels'
// alpha form. False when any step of the encoder fails.
bool WritePixelsPng(const std::wstring& path, UINT width, UINT height, UINT pitch, const void* pixels,
                    bool premultiplied);

}  // namespace quorl::ui
