// material.log and the material self-test run by "--material-selftest": it tells from a log whether
// the machine's Direct2D blurs a bitmap, blurs a command list and builds the material graph, the three
// things the window and card materials need.

#include "ui/graphics/material_effects.h"

#include "ui/graphics/card_colors.h"

#include <windows.h>
#include <d2d1_1.h>
#include <d2d1effects.h>
#include <d3d11.h>
#include <dxgi1_2.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;

constexpr size_t kMessageLimit = 1024;  // 1023 characters and the terminator
// The stamp "HH:MM:SS.mmm " takes 13 characters, so the longest line is 13 + 1023 characters, a
// newline and the terminator, 1038 bytes, and is never cut.
constexpr size_t kLineLimit = 1200;
constexpr UINT32 kSide = 64;

// The log file, opened on first use and kept open for the life of the process.
FILE* MaterialLogFile() {
    static FILE* file = nullptr;
    static std::once_flag once;
    // The outcome of the first call stands: after a failure the pointer stays null, no later call
    // tries again, and MaterialLog goes on with the debugger and stderr alone.
    std::call_once(once, [] {
        char base[260] = {};
        const DWORD length = GetEnvironmentVariableA("LOCALAPPDATA", base, sizeof(base));
        // The call returns 0 for an unset variable and the size it needs for one that does not
        // fit. What passes is at most 259 characters, so with the 19 of the longest suffix added
        // below it fits into 300.
        if (length == 0 || length >= sizeof(base)) return;
        char path[300] = {};
        std::snprintf(path, sizeof(path), "%s\\Quorl", base);
        // The result is ignored because an existing directory also counts as a failure; a
        // directory that is really missing shows when the file cannot be opened.
        CreateDirectoryA(path, nullptr);
        std::snprintf(path, sizeof(path), "%s\\Quorl\\material.log", base);
        file = std::fopen(path, "a");
    });
    return file;
}

// 96 DPI makes one drawing unit one pixel, and the one shared pixel format lets CopyFromBitmap,
// which converts nothing, copy between these bitmaps.
D2D1_BITMAP_PROPERTIES1 BitmapProperties(D2D1_BITMAP_OPTIONS options) {
    return {{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96, options, nullptr};
}

// Draws and measures on one borrowed device context, which must outlive the object. BeginTarget
// leaves a drawing open that EndTarget has to close; Measure only reads an image back and may run
// in between or afterwards.
class SelfTest {
public:
    explicit SelfTest(ID2D1DeviceContext* dc) : dc_(dc) {}

    // The luminance variance of a 64 x 64 image, logged with its first and last pixels and its mean;
    // -1 when the image cannot be read.
    double Measure(const char* name, ID2D1Bitmap1* image) {
        if (!image) {
            MaterialLog("%s image=null", name);
            return -1;
        }
        // A bitmap made for drawing cannot be mapped, so its pixels go through a copy; CPU_READ is
        // only accepted together with CANNOT_DRAW.
        const D2D1_BITMAP_PROPERTIES1 properties =
            BitmapProperties(D2D1_BITMAP_OPTIONS_CPU_READ | D2D1_BITMAP_OPTIONS_CANNOT_DRAW);
        ComPtr<ID2D1Bitmap1> readable;
        if (FAILED(dc_->CreateBitmap(D2D1_SIZE_U{kSide, kSide}, nullptr, 0, &properties, &readable)) || !readable ||
            FAILED(readable->CopyFromBitmap(nullptr, image, nullptr))) {
            MaterialLog("%s CopyFromBitmap failed", name);
            return -1;
        }
        D2D1_MAPPED_RECT mapped{};
        if (FAILED(readable->Map(D2D1_MAP_OPTIONS_READ, &mapped))) {
            MaterialLog("%s Map failed", name);
            return -1;
        }
        double sum = 0;
        double squares = 0;
        uint32_t first = 0;
        uint32_t last = 0;
        for (UINT32 y = 0; y < kSide; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(mapped.bits + static_cast<size_t>(y) * mapped.pitch);
            for (UINT32 x = 0; x < kSide; ++x) {
                const uint32_t pixel = row[x];
                if (x == 0 && y == 0) first = pixel;
                last = pixel;
                // Read as a little-endian number, a BGRA pixel is 0xAARRGGBB, hence red at bit 16
                // and blue at bit 0. The weights add up to 1, so white gives 255.
                const double luminance = 0.2126 * ((pixel >> 16) & 0xFF) + 0.7152 * ((pixel >> 8) & 0xFF) +
                                         0.0722 * (pixel & 0xFF);
                sum += luminance;
                squares += luminance * luminance;
            }
        }
        readable->Unmap();
        const double count = static_cast<double>(kSide) * kSide;
        const double mean = sum / count;
        // Mean of the squares less the square of the mean. A checkerboard half 0 and half 255 has
        // 32512.5 - 127.5 * 127.5 = 16256.25; an even colour has about 0.
        const double variance = squares / count - mean * mean;
        MaterialLog("%s first=%08X last=%08X mean=%.2f var=%.2f", name, first, last, mean, variance);
        return variance;
    }

    // A 64 x 64 target cleared to opaque magenta, drawn between BeginDraw and EndDraw (or a Flush while
    // `endDraw` is false, leaving the drawing open).
    ComPtr<ID2D1Bitmap1> BeginTarget(const char* name) {
        const D2D1_BITMAP_PROPERTIES1 properties = BitmapProperties(D2D1_BITMAP_OPTIONS_TARGET);
        ComPtr<ID2D1Bitmap1> target;
        if (FAILED(dc_->CreateBitmap(D2D1_SIZE_U{kSide, kSide}, nullptr, 0, &properties, &target)) || !target) {
            MaterialLog("%s CreateTargetBitmap failed", name);
            return nullptr;
        }
        dc_->SetTarget(target.Get());
        dc_->BeginDraw();
        dc_->Clear(D2D1_COLOR_F{1, 0, 1, 1});
        return target;
    }

    // With `endDraw` false the target stays set and the drawing open, so a second call with true
    // has to follow. A failed result is logged but does not reach the caller.
    void EndTarget(const char* name, bool endDraw) {
        const HRESULT hr = endDraw ? dc_->EndDraw() : dc_->Flush();
        MaterialLog("%s End/Flush hr=0x%08X end_draw=%d", name, static_cast<unsigned>(hr), endDraw ? 1 : 0);
        if (endDraw) dc_->SetTarget(nullptr);
    }

    // Draws a Gaussian blur of `input` into a new target; null (after logging) when the blur is missing.
    ComPtr<ID2D1Bitmap1> Blur(const char* name, ID2D1Image* input, float deviation, bool endDraw) {
        ComPtr<ID2D1Bitmap1> target = BeginTarget(name);
        if (!target) return nullptr;
        ComPtr<ID2D1Effect> blur;
        HRESULT hr = dc_->CreateEffect(CLSID_D2D1GaussianBlur, &blur);
        if (FAILED(hr) || !blur) {
            MaterialLog("%s CreateEffect blur hr=0x%08X", name, static_cast<unsigned>(hr));
            // BeginTarget has already opened the drawing, so this path closes it and takes the
            // target off; otherwise the next BeginTarget would start inside an open drawing.
            dc_->EndDraw();
            dc_->SetTarget(nullptr);
            return nullptr;
        }
        blur->SetInput(0, input);
        hr = blur->SetValue(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, deviation);
        MaterialLog("%s SetValue std=%.1f hr=0x%08X", name, deviation, static_cast<unsigned>(hr));
        // The border mode is left at Direct2D's soft default, so the blur fades out near the edges
        // and the magenta of the target mixes in there.
        DrawEffectOutput(dc_, blur.Get(), D2D1_POINT_2F{0, 0}, D2D1_INTERPOLATION_MODE_LINEAR,
                         D2D1_COMPOSITE_MODE_SOURCE_OVER);
        EndTarget(name, endDraw);
        return target;
    }

    double MeasureBlur(const char* name, ID2D1Image* input, float deviation) {
        ComPtr<ID2D1Bitmap1> target = Blur(name, input, deviation, true);
        return target ? Measure(name, target.Get()) : -1;
    }

private:
    ID2D1DeviceContext* dc_;
};

}  // namespace

int MaterialLog(const char* format, ...) {
    char message[kMessageLimit] = {};
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(message, sizeof(message), format, arguments);
    va_end(arguments);
    if (length < 0) return -1;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char line[kLineLimit] = {};
    std::snprintf(line, sizeof(line), "%02u:%02u:%02u.%03u %s\n", now.wHour, now.wMinute, now.wSecond,
                  now.wMilliseconds, message);
    if (FILE* file = MaterialLogFile()) {
        std::fputs(line, file);
        // Flushed line by line so that the log keeps what came before a crash.
        std::fflush(file);
    }
    OutputDebugStringA(line);
    std::fputs(line, stderr);
    std::fflush(stderr);
    // vsnprintf reports the length before cutting: a text of 1500 characters returns 1023 here,
    // which is what was really written.
    return std::min(length, static_cast<int>(kMessageLimit) - 1);
}

int RunMaterialSelfTest() {
    MaterialLog("selftest begin");
    ComPtr<ID3D11Device> device;
    // BGRA support is what Direct2D needs to share the device. Only a hardware driver is asked
    // for, so a machine without one ends here with 1.
    HRESULT hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT,
                                   nullptr, 0, D3D11_SDK_VERSION, &device, nullptr, nullptr);
    if (FAILED(hr)) {
        MaterialLog("D3D11CreateDevice hr=0x%08X", static_cast<unsigned>(hr));
        return 1;
    }
    ComPtr<ID2D1Factory1> factory;
    hr = D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory1), nullptr,
                           reinterpret_cast<void**>(factory.GetAddressOf()));
    if (FAILED(hr)) {
        MaterialLog("D2D1CreateFactory hr=0x%08X", static_cast<unsigned>(hr));
        return 1;
    }
    ComPtr<IDXGIDevice> dxgi;
    ComPtr<ID2D1Device> d2dDevice;
    ComPtr<ID2D1DeviceContext> dc;
    hr = device.As(&dxgi);
    if (SUCCEEDED(hr)) hr = factory->CreateDevice(dxgi.Get(), &d2dDevice);
    if (SUCCEEDED(hr)) hr = d2dDevice->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &dc);
    if (FAILED(hr) || !dc) {
        MaterialLog("CreateDeviceContext hr=0x%08X", static_cast<unsigned>(FAILED(hr) ? hr : E_FAIL));
        return 1;
    }

    std::vector<uint32_t> checker(kSide * kSide);
    for (UINT32 y = 0; y < kSide; ++y) {
        for (UINT32 x = 0; x < kSide; ++x) {
            // Squares of 8 x 8 pixels, opaque black where the square's column and row numbers add
            // up to an even number: (0, 0) is black, (8, 0) white, (8, 8) black.
            checker[y * kSide + x] = ((x / 8 + y / 8) % 2 == 0) ? 0xFF000000u : 0xFFFFFFFFu;
        }
    }
    const D2D1_BITMAP_PROPERTIES1 plain = BitmapProperties(D2D1_BITMAP_OPTIONS_NONE);
    ComPtr<ID2D1Bitmap1> source;
    hr = dc->CreateBitmap(D2D1_SIZE_U{kSide, kSide}, checker.data(), kSide * 4, &plain, &source);
    if (FAILED(hr) || !source) {
        MaterialLog("CreateBitmap checker hr=0x%08X", static_cast<unsigned>(FAILED(hr) ? hr : E_FAIL));
        return 1;
    }

    SelfTest test(dc.Get());
    const double sourceVariance = test.Measure("source", source.Get());
    const double blur1 = test.MeasureBlur("bitmap-std1", source.Get(), 1);
    const double blur40 = test.MeasureBlur("bitmap-std40", source.Get(), 40);

    double commandList40 = -1;
    ComPtr<ID2D1CommandList> recorded;
    if (SUCCEEDED(dc->CreateCommandList(&recorded)) && recorded) {
        dc->SetTarget(recorded.Get());
        dc->BeginDraw();
        dc->DrawImage(source.Get());
        dc->EndDraw();
        dc->SetTarget(nullptr);
        // A command list can serve as an effect's input only once it is closed, and it can take no
        // more drawing after that.
        recorded->Close();
        commandList40 = test.MeasureBlur("cmdlist-std40", recorded.Get(), 40);
    } else {
        MaterialLog("cmdlist-std40 image=null");
    }

    // The same blur measured while the drawing is still open (after a Flush) and after it ended.
    double nestedBefore = -1;
    double nestedAfter = -1;
    // A null result means that Blur left no drawing open, so the closing EndTarget belongs inside
    // the branch. Both numbers go to the log and neither counts in the verdict.
    if (ComPtr<ID2D1Bitmap1> nested = test.Blur("nested-before-EndDraw", source.Get(), 40, false)) {
        nestedBefore = test.Measure("nested-before-EndDraw", nested.Get());
        test.EndTarget("nested-after-EndDraw", true);
        nestedAfter = test.Measure("nested-after-EndDraw", nested.Get());
    }
    MaterialLog("nested before=%.2f after=%.2f", nestedBefore, nestedAfter);

    double mica = -1;
    MaterialEffectGraph graph;
    hr = CreateMaterialEffectGraph(dc.Get(), source.Get(), MaterialTint{0.125f, 0.125f, 0.125f}, 8, 1.0f, 0.8f, graph);
    MaterialLog("mica-graph Create hr=0x%08X", static_cast<unsigned>(hr));
    // A graph that could not be made is a failed check, not the measure of an untouched target.
    if (SUCCEEDED(hr)) {
        if (ComPtr<ID2D1Bitmap1> target = test.BeginTarget("mica-graph")) {
            DrawEffectOutput(dc.Get(), graph.colorBlend.Get(), D2D1_POINT_2F{0, 0}, D2D1_INTERPOLATION_MODE_LINEAR,
                             D2D1_COMPOSITE_MODE_SOURCE_OVER);
            test.EndTarget("mica-graph", true);
            mica = test.Measure("mica-graph", target.Get());
        }
    }
    graph.Release();

    MaterialLog("summary src_var=%.2f blur1=%.2f blur40=%.2f cmdlist40=%.2f nested=%.2f mica=%.2f", sourceVariance,
                blur1, blur40, commandList40, nestedAfter, mica);
    // A deviation of 40 spans five squares and flattens the pattern, so the variance must fall
    // below half: under 8128.125 for a source of 16256.25. An unreadable source, -1, makes the
    // limit -0.5, which no value from 0 up can meet, so both blur checks fail.
    const bool bitmapBlur = blur40 >= 0 && blur40 < sourceVariance / 2;
    const bool commandListBlur = commandList40 >= 0 && commandList40 < sourceVariance / 2;
    const bool micaGraph = mica >= 0;
    MaterialLog("verdict bitmap_blur=%s cmdlist_blur=%s mica_graph=%s", bitmapBlur ? "PASS" : "FAIL",
                commandListBlur ? "PASS" : "FAIL", micaGraph ? "PASS" : "FAIL");
    return bitmapBlur && commandListBlur && micaGraph ? 0 : 2;
}

}  // namespace quorl::ui
