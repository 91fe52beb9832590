#pragma once

// The states a folder's size takes in a pane while the folder-size service works on it (sized, a
// lower bound, empty, being calculated, offered for calculation on click, or given up on after too
// long), what each state shows and in which colour, and the small measures of the size column: the
// pulse of "Calculating...", the bar that fades in under a long calculation and the size bar of
// files. The drawing is MainRenderer::DrawSizeCell and the texts of the picture views.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "ui/graphics/d2d1_declarations.h"

namespace quorl::ui {

struct PaneView;
struct Theme;

// A folder still being sized this long after it was queued is given up on: its cell shows no text
// and offers a calculation on click again.
inline constexpr uint64_t kSizeCalculationTimeoutMs = 10000;
// The calculating bar shows only after this long, so that quick calculations never flash it, and
// fades in over the next kCalculatingBarFadeMs.
inline constexpr uint64_t kCalculatingBarDelayMs = 150;
inline constexpr uint64_t kCalculatingBarFadeMs = 200;
// "Calculating..." swings between its full and 45 % of its alpha once in this period; the bar's
// highlight crosses it once in kCalculatingSweepMs.
inline constexpr uint64_t kCalculatingPulseMs = 1200;
inline constexpr uint64_t kCalculatingSweepMs = 1400;

// The clock the size states are timed with: GetTickCount64.
uint64_t SizeStateTicks();

// When each folder of a pane entered the set of folders being sized, so that every folder is timed
// from its own queueing: a folder queued late into a long-busy set has its full time too.
class FolderSizeClock {
public:
    // Brings the record up to the set at `nowMs`: a folder new to the set starts its time now, one
    // that left it is forgotten (and starts again should it come back). True while some folder of
    // the set has not been sized for longer than kSizeCalculationTimeoutMs, so that frames keep
    // coming until its state has changed.
    bool Follow(const std::unordered_set<std::wstring>& calculating, uint64_t nowMs);
    // The first tick after `nowMs` at which a folder of the record changes how it shows without
    // moving: its calculating bar appears (kCalculatingBarDelayMs after its entry) or it is given up
    // on (just past kSizeCalculationTimeoutMs); 0 when no such change is ahead.
    uint64_t NextStillChange(uint64_t nowMs) const;
    // Milliseconds since the folder entered the set; 0 for a folder not in it.
    uint64_t Elapsed(const std::wstring& name, uint64_t nowMs) const;
    size_t Size() const { return entered_.size(); }
    void Clear() { entered_.clear(); }

private:
    std::unordered_map<std::wstring, uint64_t> entered_;
};

// The folder has size states of its own: a size text, or it is being sized or offered for sizing.
bool HasFolderSizeState(const PaneView& view, const std::wstring& name);

// What a folder's size shows and how.
struct FolderSizeState {
    // The folder's size text, "Click to calculate", or empty (not sized, or given up on).
    std::wstring text;
    D2D1_COLOR_F colour{};
    // The folder is in the set being sized now.
    bool sizing = false;
    // Sized for longer than the timeout: the cell offers a click again.
    bool timedOut = false;
    // Shows "Calculating..." while its calculation runs: the text pulses.
    bool calculating = false;
};

// The state of folder `name` of the pane, hovered or not, `elapsedMs` after it entered the set being
// sized (0 where nothing is timed). Its colour, by the first rule that applies: "Click to calculate"
// (shown on hover for a folder offered, or given up on) in the accent; "Calculating..." in the
// secondary text colour; an offered or given-up folder in the secondary text colour at 60 % of its
// alpha; a lower bound or an empty folder (the secondary set) in the secondary text colour; a size
// in the text colour. Dimming is the caller's.
FolderSizeState FolderSizeStateOf(const PaneView& view, const std::wstring& name, bool hovered, uint64_t elapsedMs,
                                  const std::wstring& clickToCalculate, const std::wstring& calculating,
                                  const Theme& theme);

// The factor of the alpha of "Calculating..." at `nowMs`: 1 at the start of each period, 0.45 in
// its middle.
float CalculatingPulse(uint64_t nowMs);
// How far the calculating bar has faded in `elapsedMs` after the folder was queued: 0 before the
// delay, then up to 1 over the fade; 1 at once without animations (once the delay has passed).
float CalculatingBarFade(uint64_t elapsedMs, bool animations);
// The centre of the bar's moving highlight at `nowMs` for a bar from `left`, `width` wide: it runs
// from a bar's width before the bar to one after it.
float CalculatingSweepCentre(float left, float width, uint64_t nowMs);

// The share of the size column that a file's size bar fills: an eighth of the cell for every
// decade of bytes above 1000, at least 2 % (1000 bytes and less) and at most the whole cell (10^11
// bytes and more).
float SizeBarFraction(uint64_t bytes);

}  // namespace quorl::ui
