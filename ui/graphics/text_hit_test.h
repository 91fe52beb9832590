#pragma once

// Hit tests of a DirectWrite text layout that still answer where DirectWrite's own do not: each
// function asks the layout first and, only when it answers E_NOTIMPL (as Wine's does), computes
// the same answer from the layout's cluster and line metrics. The computed form knows leading,
// trailing and centred lines, near, far and centred paragraphs and wrapped lines; it reads every
// line left to right.

#include <windows.h>
#include <dwrite.h>

#include <cstdint>
#include <vector>

namespace quorl::ui {

// Where the caret stands before (or, with `trailing`, after) the unit at `position`, relative to
// the layout's origin.
HRESULT LayoutHitTestPosition(IDWriteTextLayout* layout, uint32_t position, bool trailing, float* x, float* y,
                              DWRITE_HIT_TEST_METRICS* metrics);
// Which unit a point falls on, and whether it lies in that unit's trailing half.
HRESULT LayoutHitTestPoint(IDWriteTextLayout* layout, float x, float y, BOOL* isTrailingHit, BOOL* isInside,
                           DWRITE_HIT_TEST_METRICS* metrics);
// The boxes covering a range of units, one per line it touches, offset by the origin. The list is
// sized from the layout's first answer.
HRESULT LayoutHitTestRange(IDWriteTextLayout* layout, uint32_t start, uint32_t length, float originX, float originY,
                           std::vector<DWRITE_HIT_TEST_METRICS>& boxes);

// The computed forms alone, for the tests and for callers that know DirectWrite will decline.
HRESULT ComputedHitTestPosition(IDWriteTextLayout* layout, uint32_t position, bool trailing, float* x, float* y,
                                DWRITE_HIT_TEST_METRICS* metrics);
HRESULT ComputedHitTestPoint(IDWriteTextLayout* layout, float x, float y, BOOL* isTrailingHit, BOOL* isInside,
                             DWRITE_HIT_TEST_METRICS* metrics);
HRESULT ComputedHitTestRange(IDWriteTextLayout* layout, uint32_t start, uint32_t length, float originX,
                             float originY, std::vector<DWRITE_HIT_TEST_METRICS>& boxes);

}  // namespace quorl::ui
