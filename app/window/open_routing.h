#pragma once

// Which window opens a path that reaches the process from outside. Paths that arrive within 500 ms
// of each other land in the same window; the setting "external_open" chooses between the most
// recent window and a new one, and in its automatic mode a notice tells the user where the path
// went and offers the opposite choice. Everything here runs on the UI thread.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quorl {

class AppState;

inline constexpr uint64_t kRouteBurstMs = 500;
inline constexpr uint64_t kRecentInputMs = 8000;
inline constexpr uint64_t kInputRunGapMs = 1500;
inline constexpr uint32_t kWindowNoticeMs = 6000;
inline constexpr uint32_t kWindowChoiceOfferMs = 9000;
inline constexpr int32_t kSameChoicesForOffer = 3;

// The routing modes of "external_open".
enum RoutingMode : int32_t {
    kRouteAutomatic = 0,
    kRouteMostRecentWindow = 1,
    kRouteNewWindow = 2,
};

// The setting's value as a mode; values other than 1 and 2 count as automatic.
int32_t RoutingModeOf(int32_t external_open);

// One window that may open a request, as gathered for that request.
struct RouteCandidate {
    AppState* state = nullptr;
    HWND window = nullptr;
    // A layout tab shows the path; never for This PC.
    bool showsPath = false;
    bool minimised = false;
    bool hidden = false;
    // An edit is open, the window is disabled by a modal dialog, or a window of the thread has the
    // mouse capture.
    bool busy = false;
    uint64_t lastInputTick = 0;
    bool wasLastTarget = false;
};

// The memory of the previous routed requests.
struct RouteMemory {
    uint64_t lastRoutedTick = 0;
    uint64_t burstCount = 0;
    uint8_t burstNewWindow = 0;
    uint8_t burstIntoTabBesideOthers = 0;

    bool operator==(const RouteMemory&) const = default;
};

// What the routing does with a request.
enum RouteAction : int32_t {
    // Open where the path is shown already.
    kRouteShownThere = 0,
    // Open in the first window.
    kRouteFirstWindow = 1,
    kRouteNewWindowAction = 2,
    // Open in the window the burst went to.
    kRouteBurstTarget = 3,
    // Move the tab the burst opened into a new window and open there.
    kRouteMoveTabOut = 4,
};

struct RouteDecision {
    int32_t action = kRouteFirstWindow;
    // The candidate that opens the path (actions 0, 1, 3) or gives up its tab (action 4).
    size_t candidate = 0;

    bool operator==(const RouteDecision&) const = default;
};

// The notice shown after a routed request: 1 opened in a new window, 2 opened in a tab.
struct PendingWindowNotice {
    uint8_t kind = 0;
    HWND window = nullptr;
    // The serial of the layout tab the notice concerns, 0 for none.
    uint64_t tabSerial = 0;
    // The window the path would otherwise have gone to.
    HWND otherWindow = nullptr;
};

// Equal choices in a row across all notices of the run.
struct SameChoiceCounter {
    uint8_t lastKind = 0;
    int32_t count = 0;
};

// The process-wide routing state, a member of the shared record.
struct RoutingState {
    RouteMemory memory;
    HWND lastTargetWindow = nullptr;
    // The serial of the layout tab the previous request opened, 0 for none.
    uint64_t lastTargetTab = 0;
    PendingWindowNotice notice;
    SameChoiceCounter sameChoice;
};

// True while the memory is from a burst: a routed request at most 500 ms before `now`.
bool IsRouteBurst(const RouteMemory& memory, uint64_t now);

// The first rule that applies to the candidates (never empty). `memory` is the copy whose
// into-a-tab flag has already been checked against the windows.
RouteDecision DecideRoute(const std::vector<RouteCandidate>& candidates, const RouteMemory& memory, int32_t mode,
                          bool this_pc, uint64_t now);

// The memory after a request.
RouteMemory NextRouteMemory(const RouteMemory& memory, int32_t action, bool routed, bool into_tab_beside_others,
                            uint64_t now);

// Counts a choice of a notice (kind 1 or 2); true when it makes three equal choices in a row, which
// restarts the count.
bool CountWindowChoice(SameChoiceCounter& counter, uint8_t kind);

// Opens the path in the window the routing chooses and returns that window's state.
AppState* RouteOpenRequest(AppState& state, const std::wstring& path);
// The same at a given tick (GetTickCount64 for RouteOpenRequest).
AppState* RouteOpenRequestAt(AppState& state, const std::wstring& path, uint64_t now);

// The toast that tells where a path went, kind 1 (a new window) or 2 (a tab).
void ShowNewWindowNotice(AppState& window, int32_t kind);

// The notice's action (AppMessage::ApplyWindowChoice).
void ApplyNewWindowChoice(AppState& window);

// The offer's action (AppMessage::MakeWindowChoiceDefault).
void MakeWindowChoiceDefault(AppState& window);

// Sees every message of the message loop before it is translated and records the user's input
// in the window it went to; never swallows a message.
void PreTranslateAppMessage(AppState& first, const MSG& message);
// The input record of PreTranslateAppMessage at a given tick.
void RecordWindowInput(const MSG& message, uint64_t now);

}  // namespace quorl
