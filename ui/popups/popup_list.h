#pragma once

// The in-window popup list of the Sort and Group buttons: a card drawn into the main window's own frame
// with a wheel of options on the left, a preview of the option under the centre on the right and a footer
// of key hints. It is no window; the window procedure routes input to it, the frame tick steps its motion
// and the main renderer draws it. Coordinates are client pixels; sizes are DIP times `scale`. Every time
// is a QpcMilliseconds value.

#include <d2d1_1.h>
#include <dwrite.h>
#include <wrl/client.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quorl::ui {

struct Theme;

struct PopupListGroupPreview {
    std::wstring name;
    int32_t count = 0;  // items in the group
};

struct PopupListSampleEntry {
    std::wstring name;
    std::wstring detail;  // the value the order is by
    uint32_t colour = 0;  // 0xRRGGBB of the square before the name
};

struct PopupListRow {
    int32_t id = 0;    // returned when the row is chosen
    int32_t icon = 0;  // icon geometry kind
    std::wstring title;
    std::wstring subtitle;
    std::wstring badge;  // pill at the right of the row, empty for none; never shown in sort mode
    uint32_t glowColor = 0;   // 0xRRGGBB
    uint32_t glowColor2 = 0;  // 0xRRGGBB
    // Groups of the preview outside sort mode; empty for an option that makes a flat list.
    std::vector<PopupListGroupPreview> groups;
    std::array<std::wstring, 2> directionLabels;
    // Sort mode: the sample entries per combination, index direction * 3 + foldersMode.
    std::array<std::vector<PopupListSampleEntry>, 6> samples;
};

struct PopupListSpec {
    std::vector<PopupListRow> rows;  // top to bottom
    int32_t currentIndex = 0;        // the option in effect now
    std::wstring currentLabel;       // put before the current row's subtitle
    std::wstring scrollHint;
    std::wstring applyHint;
    std::wstring cancelHint;
    std::wstring footerAction;  // text of the footer chip, empty for none
    bool sortMode = false;      // the order and folders controls and the sample preview
    uint8_t direction = 0;      // order segment: 0 first, 1 second
    int32_t foldersMode = 0;    // folders segment 0..2 (others shown clamped)
    std::wstring directionCaption;
    std::wstring foldersCaption;
    std::array<std::wstring, 3> foldersLabels;
};

class PopupList : public PopupListSpec {
public:
    PopupList() = default;
    PopupList(const PopupList&) = delete;
    PopupList& operator=(const PopupList&) = delete;

    // Takes the content over (`spec` is left empty), places the card under `anchor` inside `area` (both
    // left, top, right, bottom) and starts opening on the spec's current row. Replaces what was shown.
    void Show(PopupListSpec&& spec, const D2D1_RECT_F& anchor, const D2D1_RECT_F& area, float scale,
              bool animateList);
    // Starts closing; nothing when not open.
    void Close();
    // Steps the fade and the wheel to `now`; true while another frame is needed.
    bool Tick(uint64_t now);

    // The row under the centre: the position clamped to the rows and rounded (halves away from zero).
    int32_t SelectedIndex() const;
    // The id of the row the wheel moves to; 0 without rows.
    int32_t ChosenId() const;
    void MoveBy(int32_t step);
    // 1000 or any index past the end selects the last row.
    void MoveTo(int32_t index);

    bool Contains(float x, float y) const;
    bool HitFooterAction(float x, float y) const;
    // Stores whether the point is over the footer chip; true only when that changed.
    bool UpdateFooterActionHover(float x, float y);

    // A press: in sort mode a segment of the two controls is chosen (false); in the wheel column a drag
    // starts (true: the caller captures the mouse).
    bool PointerDown(float x, float y);
    void PointerMove(float y);
    // Ends a press: the id of the row a click on the centre chose, else -1.
    int32_t PointerUp(float y);

    // Draws the card while it is open or closing. `baseFormat` gives the font family and locale.
    void Draw(ID2D1DeviceContext* dc, IDWriteFactory* factory, IDWriteTextFormat* baseFormat, const Theme& theme);
    void ReleaseDeviceResources();

    bool OpenOrClosing() const { return open || closing; }

    // Segment `segment` of control `control` (0 order, 1 folders); -1 gives the whole control.
    D2D1_RECT_F SegmentRect(int control, int segment) const;
    // The width of the text laid out with the format; 0 for empty text, a missing format or no factory
    // of the current draw.
    float MeasureTextWidth(const std::wstring& text, IDWriteTextFormat* format) const;

    D2D1_RECT_F rect{};
    D2D1_RECT_F footerActionRect{};
    bool footerActionHover = false;
    float scale = 1.0f;
    bool animated = true;
    bool open = false;
    bool closing = false;
    uint64_t fadeStart = 0;
    uint64_t lastTick = 0;
    float position = 0.0f;  // in rows; row i is at the centre when position = i
    float target = 0.0f;
    float velocity = 0.0f;  // rows per second
    bool dragging = false;
    bool dragMoved = false;
    float dragStartY = 0.0f;
    float dragStartPosition = 0.0f;
    int32_t shownIndex = -1;
    int32_t previousIndex = -1;
    uint64_t shownChangedAt = 0;
    float fade = 0.0f;  // opacity of the whole card

private:
    int32_t LastRow() const;
    int32_t ClampRow(int64_t index) const;

    void EnsureTextFormats(IDWriteFactory* factory, IDWriteTextFormat* baseFormat);
    void DrawWheelRow(const Theme& theme, int32_t row, float opacity);
    void DrawPreviewGlow(const Theme& theme, const D2D1_RECT_F& area, int32_t row, float opacity);
    void DrawPreview(const Theme& theme, const D2D1_RECT_F& area, int32_t row, float opacity);
    void DrawSortControls(const Theme& theme, float opacity);
    void DrawFooter(const Theme& theme, float opacity);

    float fontScale = 0.0f;
    Microsoft::WRL::ComPtr<IDWriteTextFormat> titleFormat;
    Microsoft::WRL::ComPtr<IDWriteTextFormat> bodyFormat;
    Microsoft::WRL::ComPtr<IDWriteTextFormat> groupHeaderFormat;
    Microsoft::WRL::ComPtr<IDWriteTextFormat> keyCapFormat;
    Microsoft::WRL::ComPtr<IDWriteTextFormat> segmentFormat;
    Microsoft::WRL::ComPtr<ID2D1StrokeStyle> strokeStyle;
};

}  // namespace quorl::ui
