// The process-wide text values: text scale, text backend and the text generation.

#include "ui/graphics/text_formats.h"

#include <atomic>

namespace quorl::ui {
namespace {

std::atomic<int32_t> g_textScalePercent{100};
std::atomic<int32_t> g_textBackend{0};
std::atomic<uint64_t> g_textGeneration{1};

BOOL CALLBACK SendBackendChangedToChild(HWND child, LPARAM message) {
    SendMessageW(child, static_cast<UINT>(message), 0, 0);
    return TRUE;
}

BOOL CALLBACK SendBackendChangedToTopLevel(HWND window, LPARAM message) {
    SendMessageW(window, static_cast<UINT>(message), 0, 0);
    // EnumChildWindows walks every descendant, not only the direct children.
    EnumChildWindows(window, SendBackendChangedToChild, message);
    return TRUE;
}

}  // namespace

int32_t TextBackend() { return g_textBackend.load(); }

void SetTextBackend(int32_t value) {
    if (value < 0) value = 0;
    if (value > 2) value = 2;
    if (g_textBackend.exchange(value) == value) return;
    BumpTextGeneration();
    // Composited edit boxes repaint themselves on this message; the compositors pick the new
    // backend up in their next rendering-parameter check.
    EnumThreadWindows(GetCurrentThreadId(), SendBackendChangedToTopLevel,
                      static_cast<LPARAM>(TextBackendChangedMessage()));
}

UINT TextBackendChangedMessage() {
    static const UINT message = RegisterWindowMessageW(L"Quorl.TextBackendChanged");
    return message;
}

int32_t SetTextScalePercent(int32_t value) {
    if (value != 90 && value != 112 && value != 125) value = 100;
    const int32_t previous = g_textScalePercent.exchange(value);
    if (previous != value) BumpTextGeneration();
    return previous;
}

int32_t TextScalePercent() { return g_textScalePercent.load(); }

float TextScale() { return static_cast<float>(g_textScalePercent.load()) / 100.0f; }

uint64_t TextGeneration() { return g_textGeneration.load(); }

void BumpTextGeneration() { g_textGeneration.fetch_add(1); }

}  // namespace quorl::ui
