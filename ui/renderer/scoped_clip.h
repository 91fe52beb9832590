#pragma once

// Clips what is drawn into a device context to an axis-aligned rectangle, with aliased edges, for
// the lifetime of the scope.

#include <d2d1_1.h>

namespace quorl::ui {

class ScopedAliasedClip {
public:
    ScopedAliasedClip(ID2D1DeviceContext* dc, const D2D1_RECT_F& rect) : dc_(dc) {
        dc_->PushAxisAlignedClip(rect, D2D1_ANTIALIAS_MODE_ALIASED);
    }
    ~ScopedAliasedClip() { dc_->PopAxisAlignedClip(); }
    ScopedAliasedClip(const ScopedAliasedClip&) = delete;
    ScopedAliasedClip& operator=(const ScopedAliasedClip&) = delete;

private:
    ID2D1DeviceContext* dc_;
};

}  // namespace quorl::ui
