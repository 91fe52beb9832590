#pragma once

// The pointer state of a main window: the records of a left-button press and of the drags it can
// become, the smooth scroll of the active pane and the marquee selection. At most one left-button
// record is pressed at a time. Positions are client pixels. Only the UI thread touches them; the
// main timer and the frame tick read them to know whether a press is in progress.

#include <windows.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace quorl::app {
struct Tab;
}

namespace quorl {

// The left button went down on a file row.
struct RowPress {
    // From the press until the release, the start of a drag out or a capture loss.
    bool pressed = false;
    POINT press{};
    // The row whose selection change waits for the release (-1 none), and whether the release
    // toggles it (Ctrl) rather than selecting only it.
    int32_t deferredRow = -1;
    bool deferredToggle = false;
    // Message time of the last left press or double click: a press that follows it within the
    // double-click time is the second click of a double click, also where the system did not report
    // one (the pointer moved a few pixels between the clicks), and never a slow click.
    bool downSeen = false;
    int32_t downTime = 0;
};

// A second single click on the name of the only selected row renames it once the double-click time
// has passed, unless anything else happens first.
struct SlowClick {
    bool armed = false;
    app::Tab* tabAtPress = nullptr;
    // The same tab, kept apart for the comparison at the release.
    app::Tab* rowTab = nullptr;
    int32_t row = -1;
    // GetTickCount64 value at which the rename starts; 0 until the release sets it.
    uint64_t dueTick = 0;
    uint64_t pressTick = 0;
    // Full path of the row at the press.
    std::wstring rowPath;
    uint64_t listingStamp = 0;
};

// A press on empty list space, which a move past the drag threshold turns into a marquee.
struct EmptyPress {
    bool pressed = false;
    bool marqueeActive = false;
    // Ctrl was down at the press: the marquee adds to the selection saved then.
    bool additive = false;
    app::Tab* tabAtPress = nullptr;
    // The tab when this press may be the first half of the double click on empty space.
    app::Tab* doubleClickCandidate = nullptr;
    uint64_t generation = 0;
    // Set when a double click replays a press as the gesture's second click.
    bool secondClick = false;
    // The last release, for the double-click test.
    app::Tab* lastClickTab = nullptr;
    app::Tab* lastClickCandidate = nullptr;
    uint64_t lastClickGeneration = 0;
    int32_t lastClickTime = 0;
    int32_t lastClickX = 0;
    int32_t lastClickY = 0;
    POINT press{};
    POINT current{};
    std::unordered_set<int32_t> savedSelection;
    double scrollXAtPress = 0.0;
    double scrollYAtPress = 0.0;
    // The selection must be computed again: the pointer moved or the pane scrolled under it.
    bool dirty = false;
    // Timer 0x4D51 runs, and when the auto-scroll last stepped.
    bool autoScrollRunning = false;
    std::chrono::steady_clock::time_point lastAutoScrollStep{};
    // The rows the marquee touched when it last set the selection, the tab and that tab's
    // selection generation right after, so that the next move can change only what differs.
    std::vector<int32_t> marqueeRows;
    const app::Tab* marqueeTab = nullptr;
    uint64_t marqueeGeneration = 0;
};

// The press flags of window parts that a release and a capture loss end.
struct PartPress {
    bool scrollbarDrag = false;
    bool sidebarScrollbarDrag = false;
    bool paneSplitterDrag = false;
    int32_t splitterIndex = -1;
    bool detailsSplitterDrag = false;
    bool columnResize = false;
    int32_t resizeColumn = -1;
    int32_t resizePane = -1;
    // The kind of columns whose drawn widths the divider drag fixed: those of result views (many
    // folders) or those of a folder.
    bool resizeResultColumns = false;
    // The scrollbar thumb drag: the horizontal pane bar rather than the vertical one (the sidebar's
    // has its own flag above), the press point, how far into the thumb it was grabbed and the offset
    // at the press.
    bool horizontalScrollbarDrag = false;
    POINT scrollbarPress{};
    float scrollbarGrab = 0.0f;
    double scrollbarOffsetAtPress = 0.0;
    // The rectangle the pressed pane splitter divides (left, top, right, bottom at the press) and
    // whether it divides left from right.
    std::array<float, 4> splitterArea{};
    bool splitterVertical = false;
    bool tabPressed = false;
    bool tabDragging = false;
    int32_t pressedTab = -1;
};

// The last left press on a tab of the strip, kept for the double click that may follow it.
struct TabClick {
    int64_t tab = -1;
    // GetMessageTime of the press.
    LONG time = 0;
};

// A slide of a sidebar tag toward its resting place: the offset (in row pitches) it starts from,
// how long it runs and when it began.
struct TagSlide {
    float startOffset = 0.0f;
    int32_t durationMs = 0;
    std::chrono::steady_clock::time_point start{};
};

// A press on a sidebar tag, which a vertical move turns into a reorder of the tags. Geometry is
// taken at the start of the drag, in client pixels.
struct TagDrag {
    bool pressed = false;
    bool dragging = false;
    POINT press{};
    std::wstring location;
    int32_t tagIndex = -1;
    // Tag positions in display order; the identity at the start of the drag. The section of the
    // sidebar that lists the tags (its position) and the locations of its rows at the start.
    std::vector<int32_t> order;
    int32_t sectionPosition = -1;
    std::vector<std::wstring> locations;
    float firstTop = 0.0f;
    float lastBottom = 0.0f;
    float rowHeight = 0.0f;
    float pitch = 0.0f;
    float draggedTop = 0.0f;
    float grab = 0.0f;
    int32_t lastY = 0;
    // The slides of the other tags by location, and their offsets now (row pitches). They outlive
    // the drag until they have run out.
    std::unordered_map<std::wstring, TagSlide> slides;
    std::unordered_map<std::wstring, float> offsets;
    // The drop marker: where it is drawn now, where its glide began and where it goes.
    float slotY = 0.0f;
    float slotBase = 0.0f;
    float slotTarget = 0.0f;
    std::chrono::steady_clock::time_point slotStart{};
};

// A press on a starred folder of the sidebar, which a move past the drag threshold turns into a
// reorder of the starred folders.
struct StarredDrag {
    bool pressed = false;
    bool dragging = false;
    POINT press{};
    std::wstring path;
    // The folder's position among the starred folders at the press.
    int32_t position = -1;
    // The starred row under the pointer (its sidebar ordinal) and its position; -1 none.
    int32_t dropRow = -1;
    int32_t dropPosition = -1;
};

// A press on a sidebar section header (or an entry that stands for its section).
struct SectionDrag {
    bool pressed = false;
    bool dragging = false;
    int32_t section = -1;
    int32_t insertion = -1;
    float lineY = 0.0f;
    bool lineShown = false;
    // Where a release without a drag goes; empty collapses or expands the section.
    std::wstring location;
    bool navigateOnClick = false;
    POINT press{};
};

// A press on a quick-access entry, or on a tab listed in the sidebar.
struct QuickAccessDrag {
    bool pressed = false;
    bool dragging = false;
    std::wstring path;
    int32_t insertion = -1;
    float lineY = 0.0f;
    bool lineShown = false;
    int32_t entry = -1;
    POINT press{};
};

struct PointerState {
    RowPress row;
    SlowClick slowClick;
    EmptyPress empty;
    PartPress parts;
    TabClick tabClick;
    TagDrag tag;
    StarredDrag starred;
    SectionDrag section;
    QuickAccessDrag quickAccess;
};

// The active pane's smooth scroll, on one axis at a time.
struct SmoothScroll {
    bool active = false;
    double targetY = 0.0;
    double targetX = 0.0;
    bool horizontal = false;
    std::chrono::steady_clock::time_point lastStep{};
};

}  // namespace quorl
