#pragma once

// Direct2D interfaces and identifiers that the mingw-w64 headers do not carry (they stop at
// d2d1_1.h), declared from their documented definitions. Only what the program calls is here;
// each declaration keeps the documented layout, so the vtable order must not change.

#include <d2d1_1.h>
#include <d2d1effects.h>

// ---------------------------------------------------------------------------------------------
// SVG documents and the device contexts that draw them.
// ---------------------------------------------------------------------------------------------



// ---------------------------------------------------------------------------------------------
// Built-in effects missing from d2d1effects.h.
// ---------------------------------------------------------------------------------------------

// The opacity effect of Windows 10 (d2d1effects_2.h): multiplies its input's alpha by one value.
inline constexpr GUID CLSID_D2D1Opacity = {0x811d79a4, 0xde28, 0x4454,
                                           {0x80, 0x94, 0xc6, 0x46, 0x85, 0xf8, 0xbd, 0x4c}};

enum D2D1_OPACITY_PROP : UINT32 {
    D2D1_OPACITY_PROP_OPACITY = 0,
    D2D1_OPACITY_PROP_FORCE_DWORD = 0xffffffff
};

// The optimization property of the Gaussian blur (d2d1effects.h declares the property, not its values).
enum D2D1_GAUSSIANBLUR_OPTIMIZATION : UINT32 {
    D2D1_GAUSSIANBLUR_OPTIMIZATION_SPEED = 0,
    D2D1_GAUSSIANBLUR_OPTIMIZATION_BALANCED = 1,
    D2D1_GAUSSIANBLUR_OPTIMIZATION_QUALITY = 2,
    D2D1_GAUSSIANBLUR_OPTIMIZATION_FORCE_DWORD = 0xffffffff
};
