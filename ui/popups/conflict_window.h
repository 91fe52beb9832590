#pragma once

// The file-conflict window: when a copy or move meets an item of the same name at its target, the
// operation worker waits on a question (ops::ConflictItemInfo) and the window asks it over the main
// window: replace the existing item, skip this one or keep both, optionally for every remaining
// conflict. It is a custom-drawn modal popup (ui/popups/modal_popup.h) with its own message loop,
// three choice cards, a check box, a details panel that grows the window downward, a cancel button
// and a close box. Lengths are DIPs times the window's scale. UI thread only.

#include <windows.h>
#include <d2d1.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/owned_window.h"
#include "ops/conflict_item.h"
#include "ui/fluent/painter.h"
#include "ui/graphics/compositor.h"

namespace quorl::ui {

struct Theme;

// The answer: the choice (an ops::ConflictChoice value; 0 cancels the operation) and the state of
// the apply-to-all check box, which comes with every choice, cancel included. One 64-bit value, the
// bytes after the flag zero.
struct ConflictChoice {
    uint32_t choice = ops::kConflictCancel;
    bool applyToAll = false;
    uint8_t reserved[3] = {};
};
static_assert(sizeof(ConflictChoice) == 8, "the answer is one 64-bit value");

// Elements of the hit test, the hover and the press.
inline constexpr uint32_t kConflictNone = 0;
inline constexpr uint32_t kConflictReplaceCard = 1;
inline constexpr uint32_t kConflictSkipCard = 2;
inline constexpr uint32_t kConflictKeepBothCard = 3;
inline constexpr uint32_t kConflictApplyToAll = 4;
inline constexpr uint32_t kConflictDetails = 5;
inline constexpr uint32_t kConflictCancelButton = 6;
inline constexpr uint32_t kConflictClose = 7;

inline constexpr wchar_t kConflictWindowClass[] = L"QuorlFileConflictWindow";

// Window size in DIPs; the details panel adds 110 below.
inline constexpr float kConflictWidthDip = 480.0f;
inline constexpr float kConflictHeightDip = 428.0f;
inline constexpr float kConflictExpandedHeightDip = 538.0f;
inline constexpr float kConflictCaptionDip = 44.0f;

// The geometry of one state of the window, in client pixels.
struct ConflictLayout {
    D2D1_RECT_F closeBox{};
    D2D1_RECT_F headerIcon{};
    D2D1_RECT_F title{};
    D2D1_RECT_F headerLine{};
    D2D1_RECT_F routeBadge{};
    D2D1_RECT_F question{};
    std::array<D2D1_RECT_F, 3> cards{};
    std::array<D2D1_RECT_F, 3> discs{};
    std::array<D2D1_RECT_F, 3> cardTitles{};
    std::array<D2D1_RECT_F, 3> cardSubtitles{};
    std::array<D2D1_RECT_F, 3> shortcuts{};
    D2D1_RECT_F checkBox{};
    D2D1_RECT_F footerLine{};
    D2D1_RECT_F detailsButton{};
    D2D1_RECT_F cancelButton{};
    // Expanded only; empty rectangles when collapsed.
    D2D1_RECT_F panel{};
    D2D1_RECT_F sourceLabel{};
    D2D1_RECT_F existingLabel{};
    D2D1_RECT_F sourceFacts{};
    D2D1_RECT_F existingFacts{};
    D2D1_RECT_F sourcePath{};
    D2D1_RECT_F existingPath{};
};

ConflictLayout ComputeConflictLayout(float scale, bool expanded);

// The element under a client point: close box, cards, the check box (only when shown), details
// button, cancel button, else kConflictNone.
uint32_t ConflictHitTest(const ConflictLayout& layout, bool checkBoxShown, float x, float y);

// The keyboard focus stops: the three cards, the check box when shown, the details button and the
// cancel button; six stops with the check box, five without.
int32_t ConflictStopCount(bool checkBoxShown);
// The element of a stop (cards 1 to 3, check box 4, details 5, cancel 6); kConflictNone outside.
uint32_t ConflictStopElement(int32_t stop, bool checkBoxShown);

// The name of the folder that holds the path, for the route badge: trailing separators dropped while
// more than one character is left, then the last component of the text before the last separator;
// the whole text when it has no separator.
std::wstring ParentFolderName(std::wstring_view path);

// The window's state for one question; it lives on the stack of ShowConflictDialog.
class ConflictWindow {
public:
    // Shows the window over the owner and returns when it has gone: the choice with the check box's
    // state; choice 0 with the flag clear when the window could not be created.
    ConflictChoice Run(HWND owner, const ops::ConflictItemInfo& prompt, bool dark, const D2D1_COLOR_F& accent);
    // Takes the choice with the check box's state, ends the loop and dismisses and destroys the window.
    void Finish(uint32_t choice);
    // Shows or hides the details panel; the window grows or shrinks downward.
    void ToggleDetails();
    // Moves the path tooltip's tool 1 (source) or 2 (existing) to the rectangle.
    void UpdatePathTooltip(UINT tool, const D2D1_RECT_F& rect);
    // Whether the apply-to-all check box is offered: more than one conflict remains.
    bool ShowsCheckBox() const { return remaining > 1; }

    void Paint();
    void DrawChoiceCard(const Theme& theme, int index, const ConflictLayout& layout);
    uint32_t HitTest(float x, float y) const;
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND window = nullptr;
    HWND owner = nullptr;
    Compositor compositor;
    fluent::Painter painter;
    // The question, paths made plain.
    std::wstring sourcePath;
    std::wstring existingPath;
    uint64_t sourceSize = 0;
    uint64_t existingSize = 0;
    uint64_t sourceTime = 0;
    uint64_t existingTime = 0;
    uint64_t remaining = 0;
    ConflictChoice result;
    D2D1_COLOR_F accent{0.0f, 120.0f / 255.0f, 212.0f / 255.0f, 1.0f};
    float scale = 1.0f;
    bool dark = false;
    bool backdrop = false;
    bool detailsExpanded = false;
    bool applyToAll = false;
    bool done = false;
    uint32_t hovered = kConflictNone;
    uint32_t pressed = kConflictNone;
    int32_t focused = 0;
    OwnedWindow tooltip;

private:
    void CreateTooltip();
    void SetUpDrawing();
    void ActOnStop(int32_t stop);
    void ActOnElement(uint32_t element);
    LRESULT HandleKeyDown(WPARAM key, LPARAM lParam);
    void Repaint() const;
};

// Asks the question in the conflict window over the owner and returns the answer (choice 0 when the
// window could not be created).
ConflictChoice ShowConflictDialog(HWND owner, const ops::ConflictItemInfo& prompt, bool dark,
                                  const D2D1_COLOR_F& accent);

}  // namespace quorl::ui
