#pragma once

// The sidebar's colour icons: SVG texts in the program's RCDATA resources, one per icon-font glyph that
// has one. A renderer loads each into a Direct2D SVG document once per device and draws it scaled into a
// square (ui/renderer/themed_svg_icons.h). Where Direct2D rejects an icon's SVG, it is rewritten into a
// plain form that Direct2D accepts: paths only, each with one flat colour.
//
// SVG texts are handled as UTF-8 bytes; every search is a plain, case-sensitive byte search.

#include <d2d1_1.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace quorl::ui {

// The flat colour of paths whose paint is missing, "none" or a gradient that cannot be found.
inline constexpr std::string_view kSvgFallbackColour = "#0094f0";

// A gradient's id and the colour of its first stop that has one; the first definition of an id wins.
using SvgGradientColours = std::map<std::string, std::string, std::less<>>;

// The bytes of an RCDATA resource of the program's own module; empty when it is missing, cannot be
// loaded or is empty. Resource memory lives as long as the module.
std::string_view ProgramResource(uint32_t resourceId);

// The resource id of the colour icon for a text of exactly one icon-font character, else 0.
uint32_t SvgResourceForGlyph(std::wstring_view glyph);

// The plain form of an SVG: its viewBox, then every path with a usable outline and no fill-opacity, filled
// with one colour and keeping its fill-rule. Empty when no path is left.
std::string RecolorSvg(std::string_view svg);

// The colour of every linear and radial gradient with an id.
SvgGradientColours CollectGradientColours(std::string_view svg);

// The value of an attribute of a tag's text, empty when absent. A name matches only where an attribute
// starts (at the start of the text or after white space), so "d" does not match inside "id".
std::string_view ReadSvgAttribute(std::string_view tag, std::string_view name);

// The colour text for a fill value: the fallback for an empty value or "none", a gradient's colour for
// "url(#id)", else the value itself. The view refers to the value, the map or a constant.
std::string_view ResolveSvgPaint(std::string_view value, const SvgGradientColours& colours);

}  // namespace quorl::ui
