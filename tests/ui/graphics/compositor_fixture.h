#pragma once

// Shared by the compositor tests: colours and fills, the graphics log as a test sees it, the hooks'
// reset, and a fixture that puts the process-wide text and frame-copy state back after each test.

#include "tests/support/render_harness.h"
#include "tests/support/temp_dir.h"
#include "ui/graphics/compositor.h"
#include "ui/graphics/compositor_hooks.h"
#include "ui/graphics/text_formats.h"

#include <windows.h>
#include <shlobj.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorl::ui::compositor_test {

using Microsoft::WRL::ComPtr;

inline constexpr uint32_t kRed = 0xFF0000;
inline constexpr uint32_t kGreen = 0x00FF00;
inline constexpr uint32_t kBlue = 0x0000FF;

inline void Clear(ID2D1DeviceContext* dc, uint32_t rgb) { dc->Clear(D2D1::ColorF(rgb)); }

inline void FillRect(ID2D1DeviceContext* dc, const D2D1_RECT_F& rect, uint32_t rgb) {
    ComPtr<ID2D1SolidColorBrush> brush;
    dc->CreateSolidColorBrush(D2D1::ColorF(rgb), &brush);
    if (brush) dc->FillRectangle(rect, brush.Get());
}

inline bool HasPendingPaint(HWND window) { return GetUpdateRect(window, nullptr, FALSE) != FALSE; }

inline std::wstring GraphicsLogPath() {
    PWSTR base = nullptr;
    std::wstring path;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &base)) && base) path = base;
    CoTaskMemFree(base);
    return path + L"\\Quorl\\quorl_graphics.log";
}

// Keeps the graphics log as it was before the test and reads what the test appended.
class GraphicsLog {
public:
    GraphicsLog() : path_(GraphicsLogPath()) { existed_ = test::ReadBytes(path_, original_); }
    ~GraphicsLog() {
        if (existed_) {
            test::WriteBytes(path_, original_);
        } else {
            DeleteFileW(path_.c_str());
        }
    }
    GraphicsLog(const GraphicsLog&) = delete;
    GraphicsLog& operator=(const GraphicsLog&) = delete;

    // The lines appended since construction, without line ends and without a byte-order mark.
    std::vector<std::string> NewLines() const {
        std::string now;
        if (!test::ReadBytes(path_, now)) return {};
        std::string added = now.size() >= original_.size() ? now.substr(original_.size()) : now;
        if (added.rfind("\xEF\xBB\xBF", 0) == 0) added.erase(0, 3);
        std::vector<std::string> lines;
        size_t start = 0;
        while (start < added.size()) {
            size_t end = added.find('\n', start);
            if (end == std::string::npos) end = added.size();
            std::string line = added.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
            start = end + 1;
        }
        return lines;
    }

private:
    std::wstring path_;
    std::string original_;
    bool existed_ = false;
};

// Clears every platform replacement when the test ends.
struct HookScope {
    ~HookScope() {
        compositor_hooks::SetCreateDevice(nullptr);
        compositor_hooks::SetDeviceRemovedReason(nullptr);
        compositor_hooks::SetPresent(nullptr);
    }
};

class CompositorTestBase : public testing::Test {
protected:
    void SetUp() override {
        previousScale_ = SetTextScalePercent(100);
        previousBackend_ = TextBackend();
        SetTextBackend(0);
        SetFrameCopyEnabled(false);
    }
    void TearDown() override {
        SetFrameCopyEnabled(false);
        SetTextScalePercent(previousScale_);
        SetTextBackend(previousBackend_);
    }

    test::ComApartment com_;
    HookScope hooks_;

private:
    int32_t previousScale_ = 100;
    int32_t previousBackend_ = 0;
};

}  // namespace quorl::ui::compositor_test
