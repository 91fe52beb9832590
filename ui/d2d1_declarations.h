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


