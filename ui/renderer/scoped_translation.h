#pragma once

// Moves what is drawn into a device context by (dx, dy) for the lifetime of the scope, before the
// transform that was current, and puts that transform back at its end.

#include <d2d1_1.h>

namespace quorl::ui {

class ScopedTranslation {
public:
    // Nothing without a context or for (0, 0).
    ScopedTranslation(ID2D1DeviceContext* dc, float dx, float dy) {
        if (!dc || (dx == 0.0f && dy == 0.0f)) return;
        dc->GetTransform(&saved_);
        D2D1_MATRIX_3X2_F moved = saved_;
        moved._31 = dx * saved_._11 + dy * saved_._21 + saved_._31;
        moved._32 = dx * saved_._12 + dy * saved_._22 + saved_._32;
        dc->SetTransform(moved);
        dc_ = dc;
    }
    ~ScopedTranslation() {
        if (dc_) dc_->SetTransform(saved_);
    }
    ScopedTranslation(const ScopedTranslation&) = delete;
    ScopedTranslation& operator=(const ScopedTranslation&) = delete;

private:
    // Set when the translation was applied.
    ID2D1DeviceContext* dc_ = nullptr;
    D2D1_MATRIX_3X2_F saved_{1, 0, 0, 1, 0, 0};
};

}  // namespace quorl::ui
