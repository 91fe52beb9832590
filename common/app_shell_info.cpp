/*
 * Turns a program's path into a display name, and an icon location into pixels for a menu. The
 * name comes from the first source that yields one: the FriendlyAppName value registered for the
 * bare file name, the description in the program's version resource, then the file name without
 * its extension. An icon location becomes an HICON, which is drawn at a side scaled to the system
 * DPI and turned into premultiplied 32-bit pixels. Icon results stay in a process-wide cache
 * behind a mutex, while names are looked up again on each call.
 */
#include "common/app_shell_info.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cwctype>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "common/unique_handle.h"

namespace quorl::app {

namespace {

using common::UniqueBitmap;

using common::UniqueMemoryDc;

std::wstring FileNameOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring FriendlyAppName(const std::wstring& file_name) {
    if (file_name.empty()) return std::wstring();
    const std::wstring key = L"Applications\\" + file_name;
    wchar_t buffer[512] = {};
    DWORD bytes = sizeof(buffer);
    // The size is in bytes, 1024 here. A value too long for the buffer fails the call and counts
    // as no name, so AppDisplayName moves on to the version resource.
    if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), L"FriendlyAppName", RRF_RT_REG_SZ, nullptr, buffer, &bytes) !=
        ERROR_SUCCESS) {
        return std::wstring();
    }
    return std::wstring(buffer);
}

std::wstring FileDescription(const std::wstring& program) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
    if (size == 0) return std::wstring();
    std::vector<uint8_t> data(size);
    if (!GetFileVersionInfoW(program.c_str(), 0, size, data.data())) return std::wstring();
    struct Translation {
        WORD language;
        WORD code_page;
    };
    std::vector<Translation> tried;
    Translation* translations = nullptr;
    UINT length = 0;
    if (VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations), &length) &&
        translations != nullptr) {
        // The length is in bytes and each pair takes four, so 8 means two pairs.
        tried.assign(translations, translations + length / sizeof(Translation));
    }
    // Common fallbacks after the file's own languages: US English in Unicode and in Windows Latin 1.
    tried.push_back({0x0409, 0x04B0});
    tried.push_back({0x0409, 0x04E4});
    for (const Translation& t : tried) {
        wchar_t query[64];
        // The fallback pair 0x0409, 0x04B0 gives \StringFileInfo\040904b0\FileDescription.
        swprintf(query, 64, L"\\StringFileInfo\\%04x%04x\\FileDescription", t.language, t.code_page);
        wchar_t* text = nullptr;
        UINT chars = 0;
        if (VerQueryValueW(data.data(), query, reinterpret_cast<void**>(&text), &chars) && text != nullptr &&
            chars > 0) {
            // The count may include the terminating null, so wcsnlen finds the real end. A
            // description that is blank after trimming lets the next language have its turn.
            std::wstring value(text, wcsnlen(text, chars));
            while (!value.empty() && std::iswspace(value.back())) value.pop_back();
            if (!value.empty()) return value;
        }
    }
    return std::wstring();
}

int IconSide() {
    const UINT dpi = GetDpiForSystem();
    // At 144 DPI this gives 24 pixels; at 480 DPI the 80 is cut to 64.
    return std::clamp(static_cast<int>(MulDiv(16, static_cast<int>(dpi == 0 ? 96 : dpi), 96)), 16, 64);
}

// The icon drawn once on black and once on white: the difference gives each pixel's coverage, the
// black drawing its premultiplied colour.
std::shared_ptr<const common::MenuIconPixels> IconPixels(HICON icon, int side) {
    const UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
    if (!dc) return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = side;
    // A negative height makes the rows run from the top down.
    info.bmiHeader.biHeight = -side;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const size_t count = static_cast<size_t>(side) * static_cast<size_t>(side);
    std::vector<uint32_t> drawn[2];
    for (int pass = 0; pass < 2; ++pass) {
        void* bits = nullptr;
        const UniqueBitmap bitmap(CreateDIBSection(dc.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        if (!bitmap || bits == nullptr) return nullptr;
        auto* pixels = static_cast<uint32_t*>(bits);
        std::fill(pixels, pixels + count, pass == 0 ? 0xFF000000u : 0xFFFFFFFFu);
        const HGDIOBJ old = SelectObject(dc.Get(), bitmap.Get());
        const BOOL ok = DrawIconEx(dc.Get(), 0, 0, icon, side, side, 0, nullptr, DI_NORMAL);
        // GDI may batch its drawing, so it must be flushed before the pixels are read directly.
        GdiFlush();
        // The bitmap has to leave the DC before its owner deletes it, on the failure path too.
        SelectObject(dc.Get(), old);
        if (!ok) return nullptr;
        drawn[pass].assign(pixels, pixels + count);
    }
    auto out = std::make_shared<common::MenuIconPixels>();
    out->width = side;
    out->height = side;
    out->pixels.resize(count);
    bool any = false;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t black = drawn[0][i];
        const uint32_t white = drawn[1][i];
        // Coverage from the green channel's difference; the colour is what landed on black.
        const int g_black = static_cast<int>((black >> 8) & 0xFF);
        const int g_white = static_cast<int>((white >> 8) & 0xFF);
        // An untouched pixel reads 0 on black and 255 on white, giving 0; an opaque one reads the
        // same on both, giving 255. Readings of 0 and 127 give 128. The clamp covers pixels that
        // invert the background, where the difference turns negative.
        const uint32_t alpha = static_cast<uint32_t>(std::clamp(255 - (g_white - g_black), 0, 255));
        const auto channel = [&](int shift) {
            // A premultiplied channel may not exceed its alpha, which rounding could otherwise
            // cause.
            return std::min(static_cast<uint32_t>((black >> shift) & 0xFF), alpha);
        };
        out->pixels[i] = (alpha << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
        any = any || alpha != 0;
    }
    if (!any) return nullptr;
    return out;
}

// "path,index" when the text ends in a comma and a decimal number.
bool SplitLocation(const std::wstring& text, std::wstring& path, int& index) {
    // Splitting at the last comma lets the path contain others: "a,b.dll,-3" gives "a,b.dll" and
    // -3, while "a,b.dll" alone is refused. The outputs are written only on success.
    const size_t comma = text.find_last_of(L',');
    if (comma == std::wstring::npos || comma == 0 || comma + 1 >= text.size()) return false;
    size_t at = comma + 1;
    if (text[at] == L'-') ++at;
    if (at >= text.size()) return false;
    for (size_t i = at; i < text.size(); ++i) {
        if (text[i] < L'0' || text[i] > L'9') return false;
    }
    path = text.substr(0, comma);
    index = _wtoi(text.c_str() + comma + 1);
    return true;
}

common::UniqueIcon ExtractSmallIcon(const std::wstring& text, int side) {
    std::wstring path;
    int index = 0;
    common::UniqueIcon icon;
    if (SplitLocation(text, path, index)) {
        HICON small_icon = nullptr;
        // The high word of the size is the small icon's side. S_FALSE also passes SUCCEEDED, hence
        // the handle check. A failure here returns an empty icon without trying SHGetFileInfoW.
        if (SUCCEEDED(SHDefExtractIconW(path.c_str(), index, 0, nullptr, &small_icon,
                                        MAKELONG(static_cast<WORD>(side), static_cast<WORD>(side)))) &&
            small_icon != nullptr) {
            icon.Reset(small_icon);
        }
        return icon;
    }
    SHFILEINFOW info{};
    // This icon comes in the shell's own small size; IconPixels stretches it to the wanted side
    // when drawing.
    if (SHGetFileInfoW(text.c_str(), 0, &info, sizeof(info), SHGFI_ICON | SHGFI_SMALLICON) != 0 &&
        info.hIcon != nullptr) {
        icon.Reset(info.hIcon);
    }
    return icon;
}

}  // namespace

std::wstring AppDisplayName(const std::wstring& program) {
    if (program.empty()) return std::wstring();
    const std::wstring file_name = FileNameOf(program);
    std::wstring name = FriendlyAppName(file_name);
    if (name.empty()) name = FileDescription(program);
    if (name.empty()) {
        name = file_name;
        const size_t dot = name.find_last_of(L'.');
        // A name whose only dot comes first, such as ".tool", stays whole.
        if (dot != std::wstring::npos && dot > 0) name.resize(dot);
    }
    return name;
}

std::shared_ptr<const common::MenuIconPixels> LoadMenuIcon(const std::wstring& location) {
    if (location.empty()) return nullptr;
    static std::mutex mutex;
    static std::unordered_map<std::wstring, std::shared_ptr<const common::MenuIconPixels>> cache;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const auto found = cache.find(location);
        // A stored null is returned as well, so a location that failed is not tried again.
        if (found != cache.end()) return found->second;
    }
    const int side = IconSide();
    const common::UniqueIcon icon = ExtractSmallIcon(location, side);
    std::shared_ptr<const common::MenuIconPixels> pixels = icon ? IconPixels(icon.Get(), side) : nullptr;
    const std::lock_guard<std::mutex> lock(mutex);
    // Extraction runs without the lock, so two threads may load the same location. try_emplace
    // keeps the first result and both callers share it.
    return cache.try_emplace(location, std::move(pixels)).first->second;
}

}  // namespace quorl::app
