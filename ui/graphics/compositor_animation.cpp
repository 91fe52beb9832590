// Zoom-and-fade of a window's content through its DirectComposition visual.

#include "ui/graphics/compositor.h"

#include <algorithm>

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;

// End fixes the value at exactly `to` from `duration` on; without it the cubic would run on past
// its target.
bool AddSegment(IDCompositionAnimation* animation, double from, double to, double duration, bool opening) {
    const CubicSegment segment = PopupAnimationSegment(from, to, duration, opening);
    return SUCCEEDED(animation->AddCubic(0.0, segment.constant, segment.linear, segment.quadratic, segment.cubic)) &&
           SUCCEEDED(animation->End(duration, static_cast<float>(to)));
}

}  // namespace

CubicSegment PopupAnimationSegment(double from, double to, double duration, bool opening) {
    const double change = to - from;
    const double d = duration;
    CubicSegment segment;
    segment.constant = static_cast<float>(from);
    if (opening) {
        // Ease-out: fast start, gentle end (the derivative is 0 at the end).
        segment.linear = static_cast<float>(3 * change / d);
        segment.quadratic = static_cast<float>(-3 * change / (d * d));
        segment.cubic = static_cast<float>(change / (d * d * d));
    } else {
        // Ease-in: gentle start, fast end.
        segment.cubic = static_cast<float>(change / (d * d * d));
    }
    return segment;
}

bool Compositor::AnimatePopup(float x, float y, bool opening, double seconds) {
    if (!compositionDevice || !compositionVisual || !(seconds > 0)) return false;
    // The centre is kept inside the content: x = 350 in a window 300 wide becomes 300. The inner
    // max keeps the upper bound from falling below the lower one, which std::clamp requires.
    x = std::clamp(x, 0.0f, static_cast<float>(std::max<int32_t>(width, 1)));
    y = std::clamp(y, 0.0f, static_cast<float>(std::max<int32_t>(height, 1)));

    ComPtr<IDCompositionScaleTransform> scale;
    ComPtr<IDCompositionEffectGroup> effects;
    ComPtr<IDCompositionAnimation> scaleAnimation;
    ComPtr<IDCompositionAnimation> opacityAnimation;
    const double scaleFrom = opening ? 0.6 : 1.0;
    const double scaleTo = opening ? 1.0 : 0.6;
    const double opacityFrom = opening ? 0.0 : 1.0;
    const double opacityTo = opening ? 1.0 : 0.0;
    // The content is fully visible before it reaches its full size.
    const double opacitySeconds = opening ? 0.7 * seconds : seconds;

    // The chain stops at the first failure, and the visual is touched only by its last two calls.
    // One animation drives both axes, so the proportions stay the same.
    const bool built = SUCCEEDED(compositionDevice->CreateScaleTransform(&scale)) &&
                       SUCCEEDED(compositionDevice->CreateEffectGroup(&effects)) &&
                       SUCCEEDED(compositionDevice->CreateAnimation(&scaleAnimation)) &&
                       SUCCEEDED(compositionDevice->CreateAnimation(&opacityAnimation)) &&
                       AddSegment(scaleAnimation.Get(), scaleFrom, scaleTo, seconds, opening) &&
                       AddSegment(opacityAnimation.Get(), opacityFrom, opacityTo, opacitySeconds, opening) &&
                       SUCCEEDED(scale->SetCenterX(x)) && SUCCEEDED(scale->SetCenterY(y)) &&
                       SUCCEEDED(scale->SetScaleX(scaleAnimation.Get())) &&
                       SUCCEEDED(scale->SetScaleY(scaleAnimation.Get())) &&
                       SUCCEEDED(effects->SetOpacity(opacityAnimation.Get())) &&
                       SUCCEEDED(compositionVisual->SetTransform(scale.Get())) &&
                       SUCCEEDED(compositionVisual->SetEffect(effects.Get()));
    if (!built) {
        // SetTransform may have succeeded before SetEffect failed, so both are cleared again.
        ResetVisualAnimation();
        return false;
    }
    // Starts the animation and returns without waiting for its end; a caller that closes the
    // window has to allow for `seconds` itself.
    return SUCCEEDED(compositionDevice->Commit());
}

// Also drops the transform, so a 0.6 scale left by a closing animation does not remain. An opening
// AnimatePopup then starts from the same opacity of 0, without a jump.
bool Compositor::HideVisual() {
    if (!compositionDevice || !compositionVisual) return false;
    ComPtr<IDCompositionEffectGroup> effects;
    return SUCCEEDED(compositionDevice->CreateEffectGroup(&effects)) && SUCCEEDED(effects->SetOpacity(0.0f)) &&
           SUCCEEDED(compositionVisual->SetTransform(static_cast<IDCompositionTransform*>(nullptr))) &&
           SUCCEEDED(compositionVisual->SetEffect(effects.Get())) && SUCCEEDED(compositionDevice->Commit());
}

void Compositor::ResetVisualAnimation() {
    if (!compositionDevice || !compositionVisual) return;
    // SetTransform is overloaded, and the cast picks the pointer version. Null for both means full
    // size and opaque, but only once the commit below applies it.
    compositionVisual->SetTransform(static_cast<IDCompositionTransform*>(nullptr));
    compositionVisual->SetEffect(nullptr);
    compositionDevice->Commit();
}

}  // namespace quorl::ui
