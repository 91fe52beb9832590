/*
 * Gives the program typed access to newer Direct2D features: SVG documents, the opacity effect and
 * the blur's optimization values. The device context interfaces form one chain of inheritance,
 * each adding its slots after those of the one before, so a pointer to the last of them offers
 * ordinary drawing as well as SVG. The usual path is to query an existing context for that last
 * interface, create a document from a stream, adjust elements reached through the document, and
 * have the context draw it. Nothing is implemented here: calls go by slot position and argument
 * layout alone, so the compiler cannot notice a mismatch with the system's library.
 */
#pragma once

// Direct2D interfaces and identifiers that the mingw-w64 headers do not carry (they stop at
// d2d1_1.h), declared from their documented definitions. Only what the program calls is here;
// each declaration keeps the documented layout, so the vtable order must not change.

#include <d2d1_1.h>
#include <d2d1effects.h>

// ---------------------------------------------------------------------------------------------
// SVG documents and the device contexts that draw them.
// ---------------------------------------------------------------------------------------------

#include <dxgi1_4.h>
#include <dwrite_3.h>
#include <objidl.h>

// Only ID2D1DeviceContext5's CreateSvgDocument and DrawSvgDocument and a few SVG element calls are
// made. Every slot in front of them is declared all the same, with its documented parameters, since a
// missing or misplaced slot would send a call to the wrong method. Interfaces and records that only
// appear behind pointers of uncalled slots are declared incomplete.

interface ID2D1GeometryRealization;
// A pointer to an incomplete interface has the same size as any other interface pointer, which is
// all a slot's signature needs. Calling a method on one, or holding it in a ComPtr that must
// release it, does not compile until the full interface is declared.
interface ID2D1Ink;
interface ID2D1InkStyle;
interface ID2D1GradientMesh;
interface ID2D1ImageSource;
// While both are incomplete, the compiler knows of no inheritance between this and
// ID2D1ImageSource, so a pointer to one does not convert to the other.
interface ID2D1ImageSourceFromWic;
interface ID2D1LookupTable3D;
interface ID2D1TransformedImageSource;
interface ID2D1SpriteBatch;
interface ID2D1SvgGlyphStyle;
interface ID2D1ColorContext1;
interface ID2D1SvgAttribute;
interface ID2D1SvgPaint;
interface ID2D1SvgStrokeDashArray;
interface ID2D1SvgPointCollection;
interface ID2D1SvgPathData;
// Unlike its neighbours, this one is completed further down. The name is needed earlier because
// ID2D1DeviceContext5 and ID2D1SvgElement take pointers to it, while the document's own methods in
// turn need ID2D1SvgElement.
interface ID2D1SvgDocument;
interface IWICBitmapSource;
// These records are passed by address, so their layout does not affect the slots. Code that wants
// to fill one in needs its full definition first.
struct D2D1_INK_POINT;
struct D2D1_INK_STYLE_PROPERTIES;
struct D2D1_GRADIENT_MESH_PATCH;
struct D2D1_TRANSFORMED_IMAGE_SOURCE_PROPERTIES;
struct D2D1_SIMPLE_COLOR_PROFILE;
// CreateStrokeDashArray takes an array of these. Stepping through such an array needs the element
// size, so it cannot be built from this declaration alone.
struct D2D1_SVG_LENGTH;

// These enumerations have no named values, but they cannot be left out like the records above:
// most are passed by value, so their size is part of the call. The UINT32 base fixes that at 4
// bytes even with an empty list.
enum D2D1_IMAGE_SOURCE_LOADING_OPTIONS : UINT32 {};
enum D2D1_IMAGE_SOURCE_FROM_DXGI_OPTIONS : UINT32 {};
enum D2D1_SPRITE_OPTIONS : UINT32 {};
enum D2D1_COLOR_BITMAP_GLYPH_SNAP_OPTION : UINT32 {};
enum D2D1_SVG_PAINT_TYPE : UINT32 {};
// Used only through a pointer, in CreatePathData. The base type still matters there, since it sets
// the distance between array elements to 4 bytes.
enum D2D1_SVG_PATH_COMMAND : UINT32 {};

// Says how the text given to SetAttributeValue or GetAttributeValue is to be read. Being a type of
// its own, it also selects the text overload: a plain integer does not convert to an enumeration,
// so a call with a bare 0 does not compile.
enum D2D1_SVG_ATTRIBUTE_STRING_TYPE : UINT32 {
    D2D1_SVG_ATTRIBUTE_STRING_TYPE_SVG = 0,
    D2D1_SVG_ATTRIBUTE_STRING_TYPE_ID = 1,
};

// Names the type behind the untyped pointer of the plain-data overloads. The compiler cannot check
// that the pointer, this value and the size in bytes agree, so all three must be changed together.
enum D2D1_SVG_ATTRIBUTE_POD_TYPE : UINT32 {
    // Goes with one FLOAT, 4 bytes.
    D2D1_SVG_ATTRIBUTE_POD_TYPE_FLOAT = 0,
    // Goes with a D2D1_COLOR_F of four floats, so the size to pass is 16 bytes and not 4.
    D2D1_SVG_ATTRIBUTE_POD_TYPE_COLOR = 1,
    D2D1_SVG_ATTRIBUTE_POD_TYPE_FILL_MODE = 2,
    // Goes with a D2D1_SVG_DISPLAY variable. Its UINT32 base makes sizeof give the 4 bytes to pass
    // as the value size.
    D2D1_SVG_ATTRIBUTE_POD_TYPE_DISPLAY = 3,
};

// Values for the display attribute. They are passed by address, so the caller needs a variable or
// constant that holds one.
enum D2D1_SVG_DISPLAY : UINT32 {
    D2D1_SVG_DISPLAY_INLINE = 0,
    // The element and everything inside it are not drawn, yet they stay in the document tree, so
    // setting the attribute back to inline shows them again.
    D2D1_SVG_DISPLAY_NONE = 1,
};

// The first link of the chain. Its three slots directly follow the last one of ID2D1DeviceContext,
// so the positions of everything below also depend on the toolchain's declaration of that base.
interface ID2D1DeviceContext1 : public ID2D1DeviceContext {
    STDMETHOD(CreateFilledGeometryRealization)(ID2D1Geometry* geometry, FLOAT flatteningTolerance,
                                               ID2D1GeometryRealization** geometryRealization) PURE;
    STDMETHOD(CreateStrokedGeometryRealization)(ID2D1Geometry* geometry, FLOAT flatteningTolerance,
                                                FLOAT strokeWidth, ID2D1StrokeStyle* strokeStyle,
                                                ID2D1GeometryRealization** geometryRealization) PURE;
    STDMETHOD_(void, DrawGeometryRealization)(ID2D1GeometryRealization* geometryRealization,
                                              ID2D1Brush* brush) PURE;
};
// Ties the interface to its identifier, so that __uuidof, and with it IID_PPV_ARGS and ComPtr::As,
// can ask for it by type. The macro specializes a template of the toolchain, so it has to stay at
// global scope, after the interface's name is known. A mistyped digit still compiles and shows up
// only as a failed query at run time.
__CRT_UUID_DECL(ID2D1DeviceContext1, 0xd37f57e4, 0x6908, 0x459f, 0xa1, 0x99, 0xe7, 0x2f, 0x24, 0xf7, 0x99, 0x87)

interface ID2D1DeviceContext2 : public ID2D1DeviceContext1 {
    STDMETHOD(CreateInk)(const D2D1_INK_POINT* startPoint, ID2D1Ink** ink) PURE;
    STDMETHOD(CreateInkStyle)(const D2D1_INK_STYLE_PROPERTIES* inkStyleProperties, ID2D1InkStyle** inkStyle) PURE;
    STDMETHOD(CreateGradientMesh)(const D2D1_GRADIENT_MESH_PATCH* patches, UINT32 patchesCount,
                                  ID2D1GradientMesh** gradientMesh) PURE;
    STDMETHOD(CreateImageSourceFromWic)(IWICBitmapSource* wicBitmapSource,
                                        D2D1_IMAGE_SOURCE_LOADING_OPTIONS loadingOptions, D2D1_ALPHA_MODE alphaMode,
                                        ID2D1ImageSourceFromWic** imageSource) PURE;
    STDMETHOD(CreateLookupTable3D)(D2D1_BUFFER_PRECISION precision, const UINT32* extents, const BYTE* data,
                                   UINT32 dataCount, const UINT32* strides, ID2D1LookupTable3D** lookupTable) PURE;
    STDMETHOD(CreateImageSourceFromDxgi)(IDXGISurface** surfaces, UINT32 surfaceCount,
                                         DXGI_COLOR_SPACE_TYPE colorSpace, D2D1_IMAGE_SOURCE_FROM_DXGI_OPTIONS options,
                                         ID2D1ImageSource** imageSource) PURE;
    STDMETHOD(GetGradientMeshWorldBounds)(ID2D1GradientMesh* gradientMesh, D2D1_RECT_F* pBounds) const PURE;
    STDMETHOD_(void, DrawInk)(ID2D1Ink* ink, ID2D1Brush* brush, ID2D1InkStyle* inkStyle) PURE;
    STDMETHOD_(void, DrawGradientMesh)(ID2D1GradientMesh* gradientMesh) PURE;
    // A new slot beside ID2D1DeviceContext's own DrawGdiMetafile, which stays callable.
    STDMETHOD_(void, DrawGdiMetafile)(ID2D1GdiMetafile* gdiMetafile, const D2D1_RECT_F* destinationRectangle,
                                      const D2D1_RECT_F* sourceRectangle) PURE;
    using ID2D1DeviceContext::DrawGdiMetafile;
    STDMETHOD(CreateTransformedImageSource)(ID2D1ImageSource* imageSource,
                                            const D2D1_TRANSFORMED_IMAGE_SOURCE_PROPERTIES* properties,
                                            ID2D1TransformedImageSource** transformedImageSource) PURE;
};
// The interface above adds eleven slots. Its DrawGdiMetafile counts as one because its parameters
// differ from the inherited method's; with the same parameters it would override that method, take
// no slot of its own, and move CreateTransformedImageSource and all later slots up by one.
__CRT_UUID_DECL(ID2D1DeviceContext2, 0x394ea6a3, 0x0c34, 0x4321, 0x95, 0x0b, 0x6c, 0xa2, 0x0f, 0x0b, 0xe6, 0xc7)

interface ID2D1DeviceContext3 : public ID2D1DeviceContext2 {
    STDMETHOD(CreateSpriteBatch)(ID2D1SpriteBatch** spriteBatch) PURE;
    STDMETHOD_(void, DrawSpriteBatch)(ID2D1SpriteBatch* spriteBatch, UINT32 startIndex, UINT32 spriteCount,
                                      ID2D1Bitmap* bitmap, D2D1_BITMAP_INTERPOLATION_MODE interpolationMode,
                                      D2D1_SPRITE_OPTIONS spriteOptions) PURE;
};
// Each level of the chain has an identifier of its own and must be queried for separately. Casting
// a pointer obtained for a lower level would not prove that the object has the added slots.
__CRT_UUID_DECL(ID2D1DeviceContext3, 0x235a7496, 0x8351, 0x414c, 0xbc, 0xd4, 0x66, 0x72, 0xab, 0x2d, 0x8e, 0x00)

interface ID2D1DeviceContext4 : public ID2D1DeviceContext3 {
    STDMETHOD(CreateSvgGlyphStyle)(ID2D1SvgGlyphStyle** svgGlyphStyle) PURE;
    // New slots beside ID2D1RenderTarget's DrawText and DrawTextLayout, which stay callable.
    STDMETHOD_(void, DrawText)(const WCHAR* string, UINT32 stringLength, IDWriteTextFormat* textFormat,
                               const D2D1_RECT_F* layoutRect, ID2D1Brush* defaultFillBrush,
                               ID2D1SvgGlyphStyle* svgGlyphStyle, UINT32 colorPaletteIndex,
                               D2D1_DRAW_TEXT_OPTIONS options, DWRITE_MEASURING_MODE measuringMode) PURE;
    using ID2D1RenderTarget::DrawText;
    STDMETHOD_(void, DrawTextLayout)(D2D1_POINT_2F origin, IDWriteTextLayout* textLayout,
                                     ID2D1Brush* defaultFillBrush, ID2D1SvgGlyphStyle* svgGlyphStyle,
                                     UINT32 colorPaletteIndex, D2D1_DRAW_TEXT_OPTIONS options) PURE;
    using ID2D1RenderTarget::DrawTextLayout;
    STDMETHOD_(void, DrawColorBitmapGlyphRun)(DWRITE_GLYPH_IMAGE_FORMATS glyphImageFormat,
                                              D2D1_POINT_2F baselineOrigin, const DWRITE_GLYPH_RUN* glyphRun,
                                              DWRITE_MEASURING_MODE measuringMode,
                                              D2D1_COLOR_BITMAP_GLYPH_SNAP_OPTION bitmapSnapOption) PURE;
    STDMETHOD_(void, DrawSvgGlyphRun)(D2D1_POINT_2F baselineOrigin, const DWRITE_GLYPH_RUN* glyphRun,
                                      ID2D1Brush* defaultFillBrush, ID2D1SvgGlyphStyle* svgGlyphStyle,
                                      UINT32 colorPaletteIndex, DWRITE_MEASURING_MODE measuringMode) PURE;
    STDMETHOD(GetColorBitmapGlyphImage)(DWRITE_GLYPH_IMAGE_FORMATS glyphImageFormat, D2D1_POINT_2F glyphOrigin,
                                        IDWriteFontFace* fontFace, FLOAT fontEmSize, UINT16 glyphIndex,
                                        BOOL isSideways, const D2D1_MATRIX_3X2_F* worldTransform, FLOAT dpiX,
                                        FLOAT dpiY, D2D1_MATRIX_3X2_F* glyphTransform, ID2D1Image** glyphImage) PURE;
    STDMETHOD(GetSvgGlyphImage)(D2D1_POINT_2F glyphOrigin, IDWriteFontFace* fontFace, FLOAT fontEmSize,
                                UINT16 glyphIndex, BOOL isSideways, const D2D1_MATRIX_3X2_F* worldTransform,
                                ID2D1Brush* defaultFillBrush, ID2D1SvgGlyphStyle* svgGlyphStyle,
                                UINT32 colorPaletteIndex, D2D1_MATRIX_3X2_F* glyphTransform,
                                ID2D1CommandList** glyphImage) PURE;
};
// With this interface, 3 + 11 + 2 + 7 = 23 slots lie between the end of ID2D1DeviceContext and
// CreateSvgDocument, which is therefore the 24th, with DrawSvgDocument the 25th. Removing any one
// of the uncalled declarations would shift both.
__CRT_UUID_DECL(ID2D1DeviceContext4, 0x8c427831, 0x3d90, 0x4476, 0xb6, 0x47, 0xc4, 0xfa, 0xe3, 0x49, 0xe4, 0xdb)

interface ID2D1DeviceContext5 : public ID2D1DeviceContext4 {
    STDMETHOD(CreateSvgDocument)(IStream* inputXmlStream, D2D1_SIZE_F viewportSize,
                                 ID2D1SvgDocument** svgDocument) PURE;
    STDMETHOD_(void, DrawSvgDocument)(ID2D1SvgDocument* svgDocument) PURE;
    STDMETHOD(CreateColorContextFromDxgiColorSpace)(DXGI_COLOR_SPACE_TYPE colorSpace,
                                                    ID2D1ColorContext1** colorContext) PURE;
    STDMETHOD(CreateColorContextFromSimpleColorProfile)(const D2D1_SIMPLE_COLOR_PROFILE* simpleProfile,
                                                        ID2D1ColorContext1** colorContext) PURE;
};
// The identifier to query a device context for before using SVG. The query fails where the
// system's Direct2D has no SVG support, so its result must be checked before the first call.
__CRT_UUID_DECL(ID2D1DeviceContext5, 0x7836d248, 0x68cc, 0x4df6, 0xb9, 0xe8, 0xde, 0x99, 0x1b, 0xf6, 0x2e, 0xb7)

interface ID2D1SvgElement : public ID2D1Resource {
    STDMETHOD_(void, GetDocument)(ID2D1SvgDocument** document) PURE;
    STDMETHOD(GetTagName)(PWSTR name, UINT32 nameCount) PURE;
    STDMETHOD_(UINT32, GetTagNameLength)() PURE;
    STDMETHOD_(BOOL, IsTextContent)() PURE;
    STDMETHOD_(void, GetParent)(ID2D1SvgElement** parent) PURE;
    STDMETHOD_(BOOL, HasChildren)() PURE;
    STDMETHOD_(void, GetFirstChild)(ID2D1SvgElement** child) PURE;
    STDMETHOD_(void, GetLastChild)(ID2D1SvgElement** child) PURE;
    STDMETHOD(GetPreviousChild)(ID2D1SvgElement* referenceChild, ID2D1SvgElement** previousChild) PURE;
    STDMETHOD(GetNextChild)(ID2D1SvgElement* referenceChild, ID2D1SvgElement** nextChild) PURE;
    STDMETHOD(InsertChildBefore)(ID2D1SvgElement* newChild, ID2D1SvgElement* referenceChild) PURE;
    STDMETHOD(AppendChild)(ID2D1SvgElement* newChild) PURE;
    STDMETHOD(ReplaceChild)(ID2D1SvgElement* newChild, ID2D1SvgElement* oldChild) PURE;
    STDMETHOD(RemoveChild)(ID2D1SvgElement* oldChild) PURE;
    STDMETHOD(CreateChild)(PCWSTR tagName, ID2D1SvgElement** newChild) PURE;
    STDMETHOD_(BOOL, IsAttributeSpecified)(PCWSTR name, BOOL* inherited) PURE;
    STDMETHOD_(UINT32, GetSpecifiedAttributeCount)() PURE;
    STDMETHOD(GetSpecifiedAttributeName)(UINT32 index, PWSTR name, UINT32 nameCount, BOOL* inherited) PURE;
    STDMETHOD(GetSpecifiedAttributeNameLength)(UINT32 index, UINT32* nameLength, BOOL* inherited) PURE;
    STDMETHOD(RemoveAttribute)(PCWSTR name) PURE;
    STDMETHOD(SetTextValue)(const WCHAR* name, UINT32 nameCount) PURE;
    STDMETHOD(GetTextValue)(PWSTR name, UINT32 nameCount) PURE;
    STDMETHOD_(UINT32, GetTextValueLength)() PURE;
    // Visual C++ lays out the overloads of one name in one class side by side and in the reverse
    // order of their declaration, so these slots follow that order. The plain-data form, the only
    // one called, is the middle slot of its three either way.
    STDMETHOD(SetAttributeValue)(PCWSTR name, D2D1_SVG_ATTRIBUTE_STRING_TYPE type, PCWSTR value) PURE;
    STDMETHOD(SetAttributeValue)(PCWSTR name, D2D1_SVG_ATTRIBUTE_POD_TYPE type, const void* value,
                                 UINT32 valueSizeInBytes) PURE;
    STDMETHOD(SetAttributeValue)(PCWSTR name, ID2D1SvgAttribute* value) PURE;
    STDMETHOD(GetAttributeValue)(PCWSTR name, D2D1_SVG_ATTRIBUTE_STRING_TYPE type, PWSTR value,
                                 UINT32 valueCount) PURE;
    STDMETHOD(GetAttributeValue)(PCWSTR name, D2D1_SVG_ATTRIBUTE_POD_TYPE type, void* value,
                                 UINT32 valueSizeInBytes) PURE;
    STDMETHOD(GetAttributeValue)(PCWSTR name, REFIID riid, void** value) PURE;
    STDMETHOD(GetAttributeValueLength)(PCWSTR name, D2D1_SVG_ATTRIBUTE_STRING_TYPE type,
                                       UINT32* valueLength) PURE;
};
// Within this interface 23 slots come before the SetAttributeValue overloads, which take the 24th
// to 26th. The plain-data form is the 25th, and swapping the first and third overloads leaves it
// there.
__CRT_UUID_DECL(ID2D1SvgElement, 0xac7b67a6, 0x183e, 0x49c1, 0xa8, 0x23, 0x0e, 0xbe, 0x40, 0xb0, 0xdb, 0x29)

interface ID2D1SvgDocument : public ID2D1Resource {
    STDMETHOD(SetViewportSize)(D2D1_SIZE_F viewportSize) PURE;
    // Returns a record by value: the Windows calling convention passes a hidden result pointer for
    // that, which this declaration spells out (the way the toolchain's own headers do). Not called.
    STDMETHOD_(D2D1_SIZE_F*, GetViewportSize)(D2D1_SIZE_F* result) const PURE;
    STDMETHOD(SetRoot)(ID2D1SvgElement* root) PURE;
    STDMETHOD_(void, GetRoot)(ID2D1SvgElement** root) PURE;
    STDMETHOD(FindElementById)(PCWSTR id, ID2D1SvgElement** svgElement) PURE;
    STDMETHOD(Serialize)(IStream* outputXmlStream, ID2D1SvgElement* subtree) PURE;
    STDMETHOD(Deserialize)(IStream* inputXmlStream, ID2D1SvgElement** subtree) PURE;
    STDMETHOD(CreatePaint)(D2D1_SVG_PAINT_TYPE paintType, const D2D1_COLOR_F* color, PCWSTR id,
                           ID2D1SvgPaint** paint) PURE;
    STDMETHOD(CreateStrokeDashArray)(const D2D1_SVG_LENGTH* dashes, UINT32 dashesCount,
                                     ID2D1SvgStrokeDashArray** strokeDashArray) PURE;
    STDMETHOD(CreatePointCollection)(const D2D1_POINT_2F* points, UINT32 pointsCount,
                                     ID2D1SvgPointCollection** pointCollection) PURE;
    STDMETHOD(CreatePathData)(const FLOAT* segmentData, UINT32 segmentDataCount,
                              const D2D1_SVG_PATH_COMMAND* commands, UINT32 commandsCount,
                              ID2D1SvgPathData** pathData) PURE;
};
// Callers receive a document already typed from CreateSvgDocument, so this identifier matters only
// for queries by type. GetViewportSize is not called but holds the second slot; without it GetRoot
// and FindElementById would each be called one slot too early.
__CRT_UUID_DECL(ID2D1SvgDocument, 0x86b88e4d, 0xafa4, 0x4d7b, 0x88, 0xe4, 0x68, 0xa5, 0x1c, 0x4a, 0x0a, 0xec)



// ---------------------------------------------------------------------------------------------
// Built-in effects missing from d2d1effects.h.
// ---------------------------------------------------------------------------------------------

// The opacity effect of Windows 10 (d2d1effects_2.h): multiplies its input's alpha by one value.
inline constexpr GUID CLSID_D2D1Opacity = {0x811d79a4, 0xde28, 0x4454,
                                           {0x80, 0x94, 0xc6, 0x46, 0x85, 0xf8, 0xbd, 0x4c}};

enum D2D1_OPACITY_PROP : UINT32 {
    D2D1_OPACITY_PROP_OPACITY = 0,
    // Not a property. Such a value makes a plain C enumeration 32 bits wide; here the UINT32 base
    // already does that and lets 0xffffffff fit without a sign change.
    D2D1_OPACITY_PROP_FORCE_DWORD = 0xffffffff
};

// The optimization property of the Gaussian blur (d2d1effects.h declares the property, not its values).
enum D2D1_GAUSSIANBLUR_OPTIMIZATION : UINT32 {
    // Gives up some accuracy of the blur for less work, which shows most at large standard
    // deviations.
    D2D1_GAUSSIANBLUR_OPTIMIZATION_SPEED = 0,
    D2D1_GAUSSIANBLUR_OPTIMIZATION_BALANCED = 1,
    // The most accurate and most costly setting, so it weighs most on blurs that are redrawn for
    // every frame.
    D2D1_GAUSSIANBLUR_OPTIMIZATION_QUALITY = 2,
    // Only a filler for the width, not a mode to set.
    D2D1_GAUSSIANBLUR_OPTIMIZATION_FORCE_DWORD = 0xffffffff
};
