// Draws every painter control, bar, field and panel, and the popup frame, cards, tab and highlighted name of
// the rendering helpers, in light and dark at scales 1.0 and 1.5 into PNG files, one per drawing, so a
// person can look over the whole set at once:
//
//     ui_gallery.exe <output folder>
//
// Each entry of the gallery is a named drawing function laid out in DIPs; the files are named
// "<entry>-<light|dark>-<scale>.png".
//
// The engine-drawn EDIT ("engine-edit-...") is drawn only while the compositor's text engine is
// ready, which takes a zintra.dll beside the gallery and the engine's font files in the Windows
// font folder: the build puts no library there (only the test programs get the stand-in), so
// without one the gallery says that it skipped the page instead of showing a natively painted
// EDIT under that name.

#include "bench/gallery_output.h"
#include "tests/support/render_harness.h"
#include "tests/ui/gallery_rows.h"
#include "tests/ui/gallery_surfaces.h"
#include "ui/graphics/compositor.h"
#include "ui/fluent/painter.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/theme.h"
#include "ui/graphics/zintra_engine.h"

#include <windows.h>
#include <shellapi.h>
#include <wrl/client.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace quorl::ui;
using namespace quorl::ui::fluent;
using Microsoft::WRL::ComPtr;

// One fixed accent goes into every theme built here, so the pictures do not depend on the accent
// colour chosen on the machine that draws them.
constexpr D2D1_COLOR_F kAccent{0.0f, 120 / 255.0f, 212 / 255.0f, 1.0f};

// The canvas a drawing function works on: DIP coordinates are multiplied by the scale.
struct Canvas {
    // The painter and the theme are borrowed from the caller for a single draw call, so a drawing
    // function must not keep the canvas or its address.
    Painter& painter;
    const Theme& theme;
    float s;
    // Takes a position and a size, not two corners, and returns the edges in scaled units: at
    // scale 1.5, R(12, 280, 32, 32) gives left 18, top 420, right 66, bottom 468.
    D2D1_RECT_F R(float left, float top, float width, float height) const {
        return {left * s, top * s, (left + width) * s, (top + height) * s};
    }
};

// The name becomes the start of the file name, so two entries with the same name would write to
// the same file. The size sets the client area of the window before drawing, so whatever a page
// puts beyond it is missing from its picture.
struct GalleryEntry {
    std::string name;
    float width;   // DIPs
    float height;  // DIPs
    // Some of these functions hold references to the window and to the failure count, so a list of
    // entries must not outlive the scale round that built it.
    std::function<void(Canvas&)> draw;
};

// One row for each kind and one column for each state: at rest, hovered, pressed, disabled,
// checked with focus and icon, and with a chevron. The spec is made anew for every cell, so a
// state set in one column cannot leak into the next.
void DrawButtons(Canvas& c) {
    struct Kind {
        int kind;
        const wchar_t* label;
    } const kinds[] = {{kButtonStandard, L"Standard"}, {kButtonAccent, L"Accent"},      {kButtonDanger, L"Delete"},
                       {kButtonSubtle, L"Subtle"},     {kButtonToggle, L"Toggle"},      {kButtonSubtleToggle, L"Subtle toggle"}};
    static constexpr wchar_t kFolder[] = {0xE8B7, 0};
    static constexpr wchar_t kAdd[] = {0xE710, 0};
    for (int row = 0; row < 6; ++row) {
        for (int column = 0; column < 6; ++column) {
            ButtonSpec spec;
            spec.rect = c.R(12 + column * 132.0f, 12 + row * 44.0f, 120, 32);
            spec.kind = kinds[row].kind;
            spec.label = kinds[row].label;
            spec.elevated = true;
            switch (column) {
                case 1: spec.hover = true; break;
                // A pressed button is also marked hovered, as it is under a real pointer.
                case 2: spec.hover = spec.pressed = true; break;
                case 3: spec.enabled = false; break;
                case 4: spec.checked = true; spec.focused = true; spec.icon = kFolder; break;
                // Odd rows get a turn of 1 and even rows 0, so one column shows both ends of the
                // chevron's turn.
                case 5: spec.chevron = true; spec.chevronTurn = row % 2 ? 1.0f : 0.0f; break;
                default: break;
            }
            c.painter.DrawButton(spec);
        }
    }
    ButtonSpec iconOnly;
    // The last grid row ends at 12 + 5 * 44 + 32 = 264, so this button at 280 stands clear below
    // it.
    iconOnly.rect = c.R(12, 280, 32, 32);
    iconOnly.icon = kAdd;
    iconOnly.iconOnly = true;
    iconOnly.kind = kButtonSubtle;
    iconOnly.hover = true;
    c.painter.DrawButton(iconOnly);
}

// Each control takes two rows 40 apart, unchecked above checked: check boxes at 12 and 52, radio
// buttons at 92 and 132, switches at 172 and 212. A new control needs a start 80 further down, and
// the page height in Gallery must grow with it.
void DrawToggles(Canvas& c) {
    const wchar_t* labels[] = {L"At rest", L"Hovered", L"Pressed", L"Disabled", L"Focused"};
    for (int checked = 0; checked < 2; ++checked) {
        for (int column = 0; column < 5; ++column) {
            ToggleState state;
            state.checked = checked != 0;
            state.hover = column == 1 || column == 2;
            state.pressed = column == 2;
            state.enabled = column != 3;
            state.focused = column == 4;
            const float x = 12 + column * 150.0f;
            c.painter.DrawCheckBox(c.R(x, 12 + checked * 40.0f, 140, 32), labels[column], state);
            c.painter.DrawRadioButton(c.R(x, 92 + checked * 40.0f, 140, 32), labels[column], state);
            SwitchState sw;
            // The switch has its own state type, so the five shared flags are copied across by
            // hand; a flag added to the columns above must be copied here too.
            sw.enabled = state.enabled;
            sw.hover = state.hover;
            sw.pressed = state.pressed;
            sw.checked = state.checked;
            sw.focused = state.focused;
            c.painter.DrawToggleSwitch(c.R(x, 172 + checked * 40.0f, 140, 32), labels[column], sw);
        }
    }
    SwitchState moving;
    // The switches above leave the knob position at its default; this one sets it halfway, because
    // a still picture would otherwise show none in the middle of its move.
    moving.knobPosition = 0.5f;
    c.painter.DrawToggleSwitch(c.R(12, 252, 140, 32), L"Moving", moving);
}

void DrawCaptionsAndBadges(Canvas& c) {
    static constexpr wchar_t kPin[] = {0xE718, 0};
    // The values are matched to the fields by position and all are booleans, so reordering the
    // fields of CaptionButtonState would still compile but change what each row shows.
    const CaptionButtonState states[] = {
        {true, false, false, false}, {true, true, false, false}, {true, false, true, false},
        {true, false, false, true},  {false, true, false, false}};
    for (int row = 0; row < 5; ++row) {
        // Kinds count from 1 here, so the position subtracts one: kind 1 starts at 12 and kind 5
        // at 196, ending at 242, just left of the badges at 260.
        for (int kind = 1; kind <= 5; ++kind) {
            c.painter.DrawCaptionButton(c.R(12 + (kind - 1) * 46.0f, 12 + row * 36.0f, 46, 32), kind, kPin, states[row]);
        }
    }
    const wchar_t* texts[] = {L"Plain", L"Accent", L"Done", L"Warning", L"Error", L"Outlined"};
    for (int kind = 0; kind < 6; ++kind) {
        BadgeSpec badge;
        badge.rect = c.R(260, 12 + kind * 28.0f, 80, 20);
        badge.kind = kind;
        badge.text = texts[kind];
        c.painter.DrawBadge(badge);
        badge.rect = c.R(352, 16 + kind * 28.0f, 12, 12);
        // The same spec is drawn twice, first with its text and then as a dot; the flag must be
        // set after the first call, or both would come out as dots.
        badge.dot = true;
        c.painter.DrawBadge(badge);
    }
    BadgeSpec custom;
    custom.rect = c.R(260, 180, 80, 20);
    custom.text = L"Custom";
    custom.useCustomColours = true;
    custom.customFill = {0.55f, 0.25f, 0.75f, 1};
    custom.customText = {1, 1, 1, 1};
    c.painter.DrawBadge(custom);
    // R scales only rectangles, so a single length has to be multiplied here: 4 DIPs become 6 at
    // scale 1.5.
    c.painter.DrawFocusRing(c.R(380, 12, 60, 32), 4 * c.s);
}

// Shows three bar heights, 40, 50 and 72, since the height of the rectangle decides how the
// message is laid out. The stack is placed by hand: the five low bars end at 244, the next runs
// from 256 to 306 and the tall one from 314 to 386, which with a margin of 12 gives the page
// height of 398.
void DrawInfoBars(Canvas& c) {
    const wchar_t* titles[] = {L"Information", L"Copied", L"Low space", L"Access denied", L"Note"};
    for (int kind = 0; kind < 5; ++kind) {
        InfoBarSpec bar;
        bar.rect = c.R(12, 12 + kind * 48.0f, 560, 40);
        bar.kind = kind;
        bar.title = titles[kind];
        bar.message = L"The message follows the title on one line.";
        bar.hasClose = true;
        bar.closeHovered = kind == 1;
        // Only one bar carries actions and only the one before it has a hovered close button, so
        // each of these variations can be seen apart from the other.
        if (kind == 2) {
            bar.primaryAction = L"Free up";
            bar.secondaryAction = L"Later";
            bar.hoveredAction = 0;
        }
        c.painter.DrawInfoBar(bar);
    }
    InfoBarSpec below;
    below.rect = c.R(12, 256, 560, 50);
    below.title = L"Message below";
    below.message = L"A bar 50 high puts its message on its own line under the title.";
    below.kind = kInfoBarWarning;
    c.painter.DrawInfoBar(below);
    InfoBarSpec tall;
    tall.rect = c.R(12, 314, 560, 72);
    tall.title = L"Tall bar";
    tall.message = L"A bar 56 or more high wraps its message in the small format, line after line, until the "
                   L"rectangle is full; the rest is clipped away.";
    tall.kind = kInfoBarError;
    tall.hasClose = true;
    c.painter.DrawInfoBar(tall);
    for (int kind = 0; kind < 5; ++kind) c.painter.DrawStatusIcon(kind, c.R(590 + kind * 28.0f, 12, 20, 20), {});
}

void DrawProgress(Canvas& c) {
    // The last two bars differ only in their position and final value, 0.25 and 0.6, which show
    // two moments of the same bar side by side.
    const ProgressSpec bars[] = {
        {c.R(12, 12, 300, 8), 0.6f, false, false, false, 0}, {c.R(12, 32, 300, 8), 0.4f, false, true, false, 0},
        {c.R(12, 52, 300, 8), 0.8f, false, false, true, 0},  {c.R(12, 72, 300, 8), 0, true, false, false, 0.25f},
        {c.R(12, 92, 300, 8), 0, true, false, false, 0.6f}};
    for (const ProgressSpec& bar : bars) c.painter.DrawProgressBar(bar);
    const float fractions[] = {0, 0.3f, 0.7f, 0.95f};
    for (int i = 0; i < 4; ++i) c.painter.DrawUsageBar(c.R(12, 116 + i * 16.0f, 300, 6), fractions[i], c.theme.accent);
}

void DrawFields(Canvas& c) {
    static constexpr wchar_t kSearch[] = {0xE721, 0};
    static constexpr wchar_t kClear[] = {0xE711, 0};
    // Matched by position to the fields of InputState and by index to the loop below: the third
    // state goes with the field that also sets focusVisible.
    const InputState states[] = {{true, false, false}, {true, true, false}, {true, false, true}, {false, false, false}};
    for (int i = 0; i < 4; ++i) {
        InputFieldSpec field;
        field.rect = c.R(12, 12 + i * 44.0f, 320, 32);
        field.state = states[i];
        field.placeholder = L"Search this folder";
        field.leadingIcon = kSearch;
        if (i == 1) field.text = L"report 2026";
        // This field combines everything that competes for the width: an icon at each end, two
        // chips and the text. The first and last fields keep their text empty, so the placeholder
        // shows.
        if (i == 2) {
            field.text = L"invoice";
            field.chip = L"Type: PDF";
            field.secondChip = L"Size > 1 MB";
            field.trailingIcon = kClear;
            field.focusVisible = true;
        }
        c.painter.DrawInputField(field);
    }
    c.painter.DrawInputFrame(c.R(344, 12, 160, 32), {true, false, false}, true);
}

void DrawPanels(Canvas& c) {
    c.painter.DrawPanel(c.R(12, 12, 200, 140));
    c.painter.DrawTooltip(c.R(224, 12, 180, 28), L"Show hidden items");
    // The first flag goes with the shape of the rectangle: true for the two splitters of 8 by 140,
    // false for the one of 180 by 8.
    c.painter.DrawSplitter({c.R(420, 12, 8, 140), true, true, false});
    c.painter.DrawSplitter({c.R(440, 12, 8, 140), true, true, true});
    c.painter.DrawSplitter({c.R(224, 60, 180, 8), false, true, false});
    ScrollBarSpec thin{c.R(470, 12, 12, 140), 30, 100, 400, 0, 1, true};
    ScrollBarSpec wide{c.R(490, 12, 12, 140), 300, 100, 400, 1, 1, true};
    c.painter.DrawScrollBar(thin);
    c.painter.DrawScrollBar(wide);
    static constexpr wchar_t kFolder[] = {0xE8B7, 0};
    c.painter.DrawIconTile({c.R(12, 160, 490, 140), kFolder, L"This folder is empty", L"Drop files here to copy them"});
}

// The sizes are written by hand and must cover the furthest drawing of each page plus its margin:
// the progress bars start at 12 and are 300 wide, so their page is 324 wide. Moving or adding a
// control means checking the size here.
std::vector<GalleryEntry> Gallery() {
    return {
        {"buttons", 816, 324, DrawButtons},
        {"toggles", 768, 296, DrawToggles},
        {"captions-badges", 460, 216, DrawCaptionsAndBadges},
        {"info-bars", 740, 398, DrawInfoBars},
        {"progress", 324, 180, DrawProgress},
        {"fields", 516, 188, DrawFields},
        {"panels", 514, 312, DrawPanels},
    };
}

// The rows, menu items and cards pages, one file per section, named after its title.
void AddRowSections(std::vector<GalleryEntry>& entries) {
    constexpr float kWidth = 720;
    for (const auto& section : quorl::test::gallery::RowGallerySections()) {
        std::string name = "rows-";
        // Letters are lowered, digits kept, and any run of other characters becomes one hyphen:
        // "Menu items (hover)" would give "rows-menu-items-hover-". The prefix already ends in a
        // hyphen, so leading punctuation adds none. Only ASCII characters pass the tests, which is
        // why narrowing them to char loses nothing.
        for (const wchar_t* t = section.title; *t; ++t) {
            const wchar_t c = *t;
            if ((c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9')) name.push_back(static_cast<char>(c));
            else if (c >= L'A' && c <= L'Z') name.push_back(static_cast<char>(c - L'A' + 'a'));
            else if (!name.empty() && name.back() != '-') name.push_back('-');
        }
        // Copied out of the section because the function stored below runs long after this loop
        // has moved on.
        const auto draw = section.draw;
        const float height = section.height;
        // The 24 added to the height and taken from the width are a margin of 12 on each side.
        entries.push_back({name, kWidth, height + 24, [draw, height](Canvas& c) {
                               draw(c.painter, c.R(12, 12, kWidth - 24, height));
                           }});
    }
}


// A real EDIT, painted by the compositor's text engine into a DC and copied into the frame: the
// text "Annual Report.pdf" with "Report" selected and the caret after it, focused.
void AddEngineEditEntry(std::vector<GalleryEntry>& entries, quorl::test::RenderWindow& window, float scale,
                        int& failures) {
    Compositor& compositor = window.Compositor();
    // This leaves the failure count alone, so a gallery without the engine can still exit with 0.
    if (!compositor.UsesZintraEdit() || !compositor.textEngine) {
        std::printf("skipped: engine-edit at %.1f: the text engine is not ready (it needs zintra.dll beside the "
                    "gallery and its font files)\n",
                    double(scale));
        return;
    }
    // The EDIT is made in real pixels, rounded to the nearest: 390 by 45 at scale 1.5. That equals
    // the rectangle it is later drawn into, so the image is not stretched.
    const int width = int(260 * scale + 0.5f);
    const int height = int(30 * scale + 0.5f);
    // The window, compositor and failure count are captured by reference and must outlive the
    // entry; the sizes are locals of this function and so are copied. The function runs once for
    // each theme and makes and destroys its own EDIT each time.
    entries.push_back({"engine-edit", 284, 54, [&window, &compositor, &failures, width, height, scale](Canvas& c) {
        HWND edit = CreateWindowExW(0, L"EDIT", L"Annual Report.pdf", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0,
                                    width, height, window.Hwnd(), nullptr, GetModuleHandleW(nullptr), nullptr);
        if (!edit) {
            std::fprintf(stderr, "failed: no EDIT for the engine to paint\n");
            ++failures;
            return;
        }
        // Focus comes first, because an EDIT without it normally hides its selection and has no
        // caret.
        SetFocus(edit);
        // "Annual " is 7 characters and "Report" 6, so the selection runs from 7 to 13.
        SendMessageW(edit, EM_SETSEL, 7, 13);
        ComPtr<IDWriteTextFormat> format;
        FontSpec spec;
        spec.size = 14 * scale;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        // A negative height makes the rows run from the top down, the order in which Direct2D
        // reads them; a positive one would turn the picture upside down.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        HDC memory = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        // Each step depends on the one before, so a failure leaves null handles that skip the
        // painting, count as one failure and are passed over by the cleanup.
        HBITMAP dib = memory ? CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
        HGDIOBJ previous = dib ? SelectObject(memory, dib) : nullptr;
        if (dib && SUCCEEDED(CreateTextFormat(compositor.dwriteFactory.Get(), spec, &format)) &&
            compositor.textEngine->PaintEdit(edit, memory, format.Get(), c.theme.text, c.theme.controlFillFocused)) {
            // GDI may hold drawing calls back in a batch, so they must be flushed before the
            // pixels are read directly through the pointer.
            GdiFlush();
            ComPtr<ID2D1Bitmap> image;
            const D2D1_BITMAP_PROPERTIES properties{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96};
            // At 32 bits a pixel the rows have no padding, so the pitch is width * 4. CreateBitmap
            // copies the pixels, which lets the DIB be deleted before the frame is finished.
            if (SUCCEEDED(compositor.deviceContext->CreateBitmap(D2D1::SizeU(width, height), bits, width * 4,
                                                                 properties, &image))) {
                const D2D1_RECT_F place = c.R(12, 12, 260, 30);
                compositor.deviceContext->DrawBitmap(image.Get(), place);
            }
        } else {
            std::fprintf(stderr, "failed: the engine did not paint the EDIT\n");
            ++failures;
        }
        // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back in
        // first.
        if (previous) SelectObject(memory, previous);
        if (dib) DeleteObject(dib);
        if (memory) DeleteDC(memory);
        DestroyWindow(edit);
    }});
}

// The rendering helpers' pages (tests/ui/gallery_surfaces.h): flat and raised cards, the flared tab with its
// edge band and a name row with the marks of a search hit. They draw with the window's device context.
void AddSurfaceSections(std::vector<GalleryEntry>& entries, quorl::test::RenderWindow& window) {
    namespace gallery = quorl::test::gallery;
    // The device context is asked for when the page is drawn, not when it is listed, so the page
    // uses the one the compositor holds at that moment.
    entries.push_back({"cards", gallery::kCardsPageSize.width, gallery::kCardsPageSize.height, [&window](Canvas& c) {
                           gallery::DrawCards(window.Compositor().deviceContext.Get(), c.theme, c.s);
                       }});
    entries.push_back({"flared-tab", gallery::kTabPageSize.width, gallery::kTabPageSize.height, [&window](Canvas& c) {
                           gallery::DrawFlaredTab(window.Compositor().deviceContext.Get(), c.theme, c.s);
                       }});
    entries.push_back({"highlighted-name", gallery::kNamePageSize.width, gallery::kNamePageSize.height,
                       [&window](Canvas& c) { gallery::DrawHighlightedName(window.Compositor(), c.theme, c.s); }});
}

// The popup's frame in light and dark, as a popup draws and presents it. The presented frame is kept as the
// compositor's frame copy and drawn back into the back buffer to be saved. Returns the number of failures.
int SavePopupFrames(quorl::test::RenderWindow& window, const std::wstring& folder, float scale) {
    namespace gallery = quorl::test::gallery;
    window.ResizeClient(int(gallery::kPopupPageSize.width * scale + 0.5f),
                        int(gallery::kPopupPageSize.height * scale + 0.5f));
    Compositor& compositor = window.Compositor();
    // The switch is not part of this window, so its value is kept and put back at the end; a
    // return added in between would have to restore it too.
    const bool keptFrameCopy = FrameCopyEnabled();
    // Must be on before the popup is presented, since the copy is read right after EndPopupDraw.
    SetFrameCopyEnabled(true);
    int failures = 0;
    for (const bool dark : {false, true}) {
        const Theme theme = BuildTheme(dark, kAccent);
        Painter painter;
        gallery::BeginPopupFrame(compositor, painter, theme, dark, scale);
        compositor.EndPopupDraw();
        // Holds its own reference, so the picture stays alive even if the draw below makes the
        // compositor replace its copy.
        const Microsoft::WRL::ComPtr<ID2D1Bitmap1> presented = compositor.frameCopy;
        const HRESULT hr = window.Draw([&](ID2D1DeviceContext* dc) {
            // Clearing to full transparency keeps the previous contents from showing through the
            // transparent parts of the popup frame.
            dc->Clear(D2D1_COLOR_F{0, 0, 0, 0});
            if (presented) dc->DrawBitmap(presented.Get());
        });
        wchar_t name[160];
        swprintf(name, 160, L"popup-frame-%ls-%.1f.png", dark ? L"dark" : L"light", double(scale));
        const std::wstring path = folder + name;
        // Saving is tried only when there is a presented frame and the draw succeeded; otherwise
        // the failure is reported without writing a file.
        if (!quorl::bench::ReportPicture(presented && SUCCEEDED(hr) && compositor.SaveBackBufferPng(path), path, hr)) ++failures;
    }
    SetFrameCopyEnabled(keptFrameCopy);
    return failures;
}

}  // namespace

// Exits with 2 for a missing argument, 1 when there is no compositor or something failed, and 0
// otherwise. The arguments are taken from the wide command line, so a folder name outside the ANSI
// code page survives.
int main() {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 2) {
        std::fprintf(stderr, "usage: ui_gallery <output folder>\n");
        return 2;
    }
    // File names are appended to this string directly, so it has to end in a separator. It is a
    // copy of its own, which is why the arguments can be freed next.
    const std::wstring folder = quorl::bench::PrepareOutputFolder(argv[1]);
    LocalFree(argv);

    // Declared before the windows so that COM is still initialised when the last of them is
    // destroyed.
    quorl::test::ComApartment com;
    int failures = 0;
    for (const float scale : {1.0f, 1.5f}) {
        // The starting size does not matter, as every page resizes the window before it draws.
        quorl::test::RenderWindow window(64, 64, scale);
        if (!window.Ready()) {
            std::fprintf(stderr, "no compositor: %ls\n", window.Compositor().lastError.c_str());
            return 1;
        }
        // Built again for each scale, because the entries refer to this window and the EDIT page
        // has the scale in its sizes. Being declared after the window, the list is also destroyed
        // before it.
        std::vector<GalleryEntry> entries = Gallery();
        AddRowSections(entries);
        AddEngineEditEntry(entries, window, scale, failures);
        AddSurfaceSections(entries, window);
        for (const GalleryEntry& entry : entries) {
            window.ResizeClient(int(entry.width * scale + 0.5f), int(entry.height * scale + 0.5f));
            for (const bool dark : {false, true}) {
                const Theme theme = BuildTheme(dark, kAccent);
                Painter painter;
                const HRESULT hr = window.Draw([&](ID2D1DeviceContext* dc) {
                    dc->Clear(theme.background);
                    // The painter needs its compositor and scale before BeginFrame, and the page
                    // is drawn only if that call succeeds.
                    painter.Attach(&window.Compositor());
                    painter.SetScale(scale);
                    if (!painter.BeginFrame(theme, false)) return;
                    Canvas canvas{painter, theme, scale};
                    entry.draw(canvas);
                });
                wchar_t name[160];
                // The entry name is narrow and the theme name wide, hence the two string formats;
                // a result is "buttons-dark-1.5.png".
                swprintf(name, 160, L"%hs-%ls-%.1f.png", entry.name.c_str(), dark ? L"dark" : L"light", double(scale));
                const std::wstring path = folder + name;
                if (!quorl::bench::ReportPicture(SUCCEEDED(hr) && window.Compositor().SaveBackBufferPng(path), path, hr)) ++failures;
            }
        }
        failures += SavePopupFrames(window, folder, scale);
    }
    return failures == 0 ? 0 : 1;
}
