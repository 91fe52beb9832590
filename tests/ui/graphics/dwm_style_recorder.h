#pragma once

// A recorder for the styling calls of the desktop window manager: every attribute set, with its
// value, the frame extension and the answers to the high-contrast and Windows 11 questions. A test
// installs it through SetPopupStyleCallsForTesting and can refuse chosen backdrop types.

#include <windows.h>
#include <dwmapi.h>

#include <gtest/gtest.h>

#include <vector>

namespace quorl::test {

struct AttributeCall {
    DWORD attribute;
    DWORD value;
};

struct DwmStyleRecorder {
    static inline std::vector<AttributeCall> calls;
    static inline std::vector<DWORD> refusedBackdrops;
    static inline bool highContrast = false;
    static inline bool windows11 = true;
    static inline int extendCalls = 0;
    static inline MARGINS margins{};

    static void Reset() {
        calls.clear();
        refusedBackdrops.clear();
        highContrast = false;
        windows11 = true;
        extendCalls = 0;
        margins = {};
    }
    static HRESULT SetAttribute(HWND, DWORD attribute, const void* value, DWORD size) {
        EXPECT_EQ(size, 4u);
        const DWORD v = *static_cast<const DWORD*>(value);
        calls.push_back({attribute, v});
        for (DWORD refused : refusedBackdrops) {
            if (attribute == 38 && v == refused) return E_FAIL;
        }
        return S_OK;
    }
    static HRESULT Extend(HWND, const MARGINS* m) {
        ++extendCalls;
        margins = *m;
        return S_OK;
    }
    static bool HighContrast() { return highContrast; }
    static bool Windows11() { return windows11; }
};

}  // namespace quorl::test
