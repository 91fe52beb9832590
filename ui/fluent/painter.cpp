// The painter's binding to a compositor and a theme, and the device and text resources it keeps across
// frames: the theme brushes, the shared brush, the stroke style, its text formats and trimming signs.

#include "ui/fluent/painter.h"

#include "ui/graphics/compositor.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/theme.h"

#include <cmath>

namespace quorl::ui::fluent {
namespace {

using Microsoft::WRL::ComPtr;

// Painter::scale starts at 1 and SetScale keeps it at or above this floor, so a formatsScale of 0,
// meaning "not built", can never pass for a match within the tolerance.
constexpr float kMinimumScale = 0.25f;
constexpr float kScaleTolerance = 0.001f;

// The theme colour behind each brush slot.
D2D1_COLOR_F BrushColour(const Theme& theme, std::size_t slot) {
    // Slots are matched by name, so the order of the cases is free. A slot without a case of its
    // own gets opaque white, like kBrushWhite.
    switch (slot) {
        case kBrushBackground: return theme.background;
        case kBrushText: return theme.text;
        case kBrushTextSecondary: return theme.textSecondary;
        case kBrushTextTertiary: return theme.textTertiary;
        case kBrushHoverFill: return theme.hoverFill;
        case kBrushPressedFill: return theme.pressedFill;
        case kBrushSelectionFill: return theme.selectionFill;
        case kBrushControlFill: return theme.controlFill;
        case kBrushControlFillHover: return theme.controlFillHover;
        case kBrushBorder: return theme.border;
        case kBrushDivider: return theme.divider;
        case kBrushStrongStroke: return theme.strongStroke;
        case kBrushFlyoutBackground: return theme.flyoutBackground;
        case kBrushAccent: return theme.accent;
        case kBrushAccentLight: return theme.accentLight;
        case kBrushAccentDark: return theme.accentDark;
        case kBrushTextOnAccent: return theme.textOnAccent;
        case kBrushTextOnAccentMuted: {
            // A copy, so the theme keeps its own value. Colours are straight, so scaling alpha
            // alone is enough: an alpha of 1 becomes 0.63 and the channels stay as they are.
            D2D1_COLOR_F colour = theme.textOnAccent;
            colour.a *= 0.63f;
            return colour;
        }
        case kBrushDanger: return theme.danger;
        case kBrushDangerPressed: return theme.dangerPressed;
        case kBrushScrollThumb: return theme.scrollThumb;
        case kBrushSurfaceRaised: return theme.surfaceRaised;
        case kBrushWhite:
        default: return D2D1_COLOR_F{1, 1, 1, 1};
    }
}

// What one text format is made from; size is in DIPs before the painter's scale is applied.
struct FormatRecipe {
    uint32_t role;
    float size;
    uint32_t weight;
    DWRITE_TEXT_ALIGNMENT textAlignment;
    bool trimmed;  // character trimming without a sign; icons are not trimmed
};

// Row i builds textFormats[i], so the rows must stay in the order of TextFormatSlot. The first
// kTrimmingSignCount rows are also the ones that get an ellipsis sign.
constexpr FormatRecipe kFormatRecipes[kTextFormatCount] = {
    {kUiText, 14, 400, DWRITE_TEXT_ALIGNMENT_LEADING, true},
    {kUiText, 13, 400, DWRITE_TEXT_ALIGNMENT_LEADING, true},
    {kUiText, 13, 600, DWRITE_TEXT_ALIGNMENT_LEADING, true},
    {kUiText, 12, 400, DWRITE_TEXT_ALIGNMENT_LEADING, true},
    {kIcons, 12, 400, DWRITE_TEXT_ALIGNMENT_CENTER, false},
    {kIcons, 14, 400, DWRITE_TEXT_ALIGNMENT_CENTER, false},
    {kIcons, 10, 400, DWRITE_TEXT_ALIGNMENT_CENTER, false},
};

}  // namespace

Painter::~Painter() = default;

void Painter::Attach(Compositor* target) {
    // The pointer alone is not enough: a compositor that rebuilt its device keeps its address but
    // has a new generation. Detaching twice is a no-op as well.
    if (target == compositor && (!target || target->deviceGeneration == deviceGeneration)) return;
    Rebind(target);
}

void Painter::Rebind(Compositor* target) {
    // Brushes and the stroke style belong to the old device context's factory, and layouts may have
    // been made from the old compositor's formats: none of them may be used with the new one.
    ClearLayoutCaches();
    compositor = target;
    deviceGeneration = target ? target->deviceGeneration : 0;
    // Both stay null until the next BeginFrame captures them again, so nothing can be drawn
    // through the old context in between.
    deviceContext = nullptr;
    theme = nullptr;
    ReleaseDeviceResources();
    ReleaseTextFormats();
}

void Painter::SetScale(float value) {
    // Written so that a scale that is not a number also lands on the minimum.
    const float clamped = value > kMinimumScale ? value : kMinimumScale;
    // The comparison is with the last accepted scale, so small steps add up: from 1.0, a change to
    // 1.0008 is ignored, but a further one to 1.0016 is taken.
    if (std::fabs(clamped - scale) <= kScaleTolerance) return;
    // Layouts are keyed by the address of their format. They go before the formats do, or a new
    // format at a reused address could find a layout made at the old scale.
    ClearLayoutCaches();
    scale = clamped;
    ReleaseTextFormats();
}

bool Painter::BeginFrame(const Theme& frameTheme, bool frameHighContrast) {
    if (!compositor || !compositor->deviceContext) {
        // Clears what the previous frame captured, so draw calls made despite the false result
        // find no context or theme.
        deviceContext = nullptr;
        theme = nullptr;
        return false;
    }
    // The compositor rebuilt its device after this frame's Attach, or without one in between.
    if (compositor->deviceGeneration != deviceGeneration) Rebind(compositor);
    // Set only after the possible Rebind, which nulls both pointers. The theme is kept by address,
    // so it must outlive the drawing of this frame.
    theme = &frameTheme;
    deviceContext = compositor->deviceContext.Get();
    highContrast = frameHighContrast;
    dark = IsDarkColour(frameTheme.background);

    deviceContext->SetPrimitiveBlend(D2D1_PRIMITIVE_BLEND_SOURCE_OVER);
    deviceContext->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    EnsureTextFormats();
    // Needs the deviceContext captured above, since the factory is taken from it.
    EnsureStrokeStyle();

    // Existing brushes are only recoloured, so a theme change costs no new device resources. A
    // slot left empty by a failed creation is tried again at the next BeginFrame.
    for (std::size_t slot = 0; slot < kBrushSlotCount; ++slot) {
        const D2D1_COLOR_F colour = BrushColour(frameTheme, slot);
        if (brushes[slot]) {
            brushes[slot]->SetColor(colour);
        } else {
            deviceContext->CreateSolidColorBrush(colour, brushes[slot].ReleaseAndGetAddressOf());
        }
    }
    return true;
}

void Painter::ResetTextCache() {
    ClearLayoutCaches();
    ReleaseTextFormats();
}

void Painter::EnsureTextFormats() {
    IDWriteFactory* factory = compositor ? compositor->dwriteFactory.Get() : nullptr;
    if (!factory) return;
    // Read once before building: if the generation moves on during the build, the stored value is
    // already stale and the next call builds again.
    const uint64_t generation = TextGeneration();
    const bool complete = textFormats[kFormatBody] && textFormats[kFormatSmall] && textFormats[kFormatIcon12] &&
                          textFormats[kFormatIcon14] && textFormats[kFormatIcon10];
    if (complete && std::fabs(formatsScale - scale) <= kScaleTolerance && formatsGeneration == generation) return;

    formatsGeneration = generation;
    ReleaseTextFormats();
    const DWRITE_TRIMMING characterTrimming{DWRITE_TRIMMING_GRANULARITY_CHARACTER, 0, 0};
    for (std::size_t i = 0; i < kTextFormatCount; ++i) {
        const FormatRecipe& recipe = kFormatRecipes[i];
        FontSpec spec;
        spec.role = recipe.role;
        // The scale is baked into the font size, for example 13 at scale 1.5 gives 19.5, which is
        // why a new scale needs new formats.
        spec.size = recipe.size * scale;
        spec.weight = recipe.weight;
        spec.style = DWRITE_FONT_STYLE_NORMAL;
        spec.stretch = DWRITE_FONT_STRETCH_NORMAL;
        // A format that cannot be made stays null; its users fall back to the compositor's formats.
        if (FAILED(CreateTextFormat(factory, spec, textFormats[i].ReleaseAndGetAddressOf())) || !textFormats[i]) {
            textFormats[i].Reset();
            continue;
        }
        textFormats[i]->SetTextAlignment(recipe.textAlignment);
        textFormats[i]->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
        // The null sign means overlong text is cut at a character with no ellipsis; the signs made
        // below are only stored here, not set on the formats.
        if (recipe.trimmed) textFormats[i]->SetTrimming(&characterTrimming, nullptr);
    }
    // Each sign is created from its format, so this has to follow the loop above; a format that
    // failed leaves its sign null.
    for (std::size_t i = 0; i < kTrimmingSignCount; ++i) {
        if (textFormats[i]) {
            factory->CreateEllipsisTrimmingSign(textFormats[i].Get(), trimmingSigns[i].ReleaseAndGetAddressOf());
        }
    }
    // Marks the formats as built. It must come after ReleaseTextFormats, which resets it to 0.
    formatsScale = scale;
}

// Made once per binding and kept across frames, scales and themes; only ReleaseDeviceResources
// drops it.
void Painter::EnsureStrokeStyle() {
    if (!deviceContext || strokeStyle) return;
    ComPtr<ID2D1Factory> factory;
    deviceContext->GetFactory(&factory);
    if (!factory) return;
    // With round joins and a solid line, the miter limit of 10 and the dash settings have no
    // effect.
    const D2D1_STROKE_STYLE_PROPERTIES properties =
        D2D1::StrokeStyleProperties(D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND,
                                    D2D1_LINE_JOIN_ROUND, 10.0f, D2D1_DASH_STYLE_SOLID, 0.0f);
    // Without it strokes are drawn with Direct2D's default style.
    if (FAILED(factory->CreateStrokeStyle(properties, nullptr, 0, &strokeStyle))) strokeStyle.Reset();
}

void Painter::ReleaseTextFormats() {
    for (auto& sign : trimmingSigns) sign.Reset();
    for (auto& format : textFormats) format.Reset();
    // Forces the next EnsureTextFormats to build, whatever the scale is.
    formatsScale = 0;
}

void Painter::ReleaseDeviceResources() {
    for (auto& brush : brushes) brush.Reset();
    sharedBrush.Reset();
    strokeStyle.Reset();
}

// Borrowed, like the results of the getters below: a pointer must not be kept past a rebuild of
// the formats. Null when the painter has no format of its own and is detached.
IDWriteTextFormat* Painter::BodyTextFormat() const {
    if (textFormats[kFormatBody]) return textFormats[kFormatBody].Get();
    return compositor ? compositor->bodyFormat.Get() : nullptr;
}

IDWriteTextFormat* Painter::SmallTextFormat() const {
    if (textFormats[kFormatSmall]) return textFormats[kFormatSmall].Get();
    return compositor ? compositor->smallFormat.Get() : nullptr;
}

// Despite the name, this prefers the kFormatSecondary slot; kFormatBody is only its fallback.
IDWriteTextFormat* Painter::BodyFormat() const {
    if (textFormats[kFormatSecondary]) return textFormats[kFormatSecondary].Get();
    return BodyTextFormat();
}

IDWriteTextFormat* Painter::TitleFormat() const {
    if (textFormats[kFormatSemibold]) return textFormats[kFormatSemibold].Get();
    return SmallTextFormat();
}

}  // namespace quorl::ui::fluent
