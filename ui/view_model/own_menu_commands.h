#pragma once

// The program's own context-menu commands: their configuration keys, their labels, the default
// slots of each menu kind (0 the item menu, 1 the folder background menu, 2 the row buttons), the
// default order of the commands that the user can reorder in each kind, the slots as a saved
// order and the switched-off commands arrange them, the presets of the switched-off set and the
// row-buttons word that file rows are drawn and hit-tested by. Constant tables and functions of
// their arguments only.
//
// They sit with the view model because the context-menu settings page lays its live preview out of
// these slots, and its drawing and hit test read the same rows; the context-menu configuration
// above normalises its saved orders by the same rules.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorl::app {

// The own commands, stored as these numbers in slots, orders and the hidden mask (bit n hides
// command n).
enum OwnMenuCommand : uint8_t {
    kOwnOpenNewTab = 0,
    kOwnCopyPath = 1,
    kOwnTerminal = 2,
    kOwnQuickAccess = 3,
    kOwnPinWorkspace = 4,
    kOwnPinNetwork = 5,
    kOwnTags = 6,
    kOwnRecentChanges = 7,
    kOwnSelect = 8,
    kOwnUndo = 9,
    kOwnRowNewTab = 10,
    kOwnRowStar = 11,
    kOwnRowMore = 12,
    kOwnView = 13,
    kOwnSort = 14,
    kOwnGroup = 15,
    kOwnRefresh = 16,
    kOwnNewFolder = 17,
    kOwnNewText = 18,
    kOwnPaste = 19,
    kOwnProperties = 20,
    kOwnFolderProperties = 21,
};

inline constexpr uint8_t kOwnMenuCommandCount = 22;
// The command number of a slot that is no own command: a place that other items fill.
inline constexpr uint8_t kNoOwnMenuCommand = 22;

// The layouts. The Recycle Bin's item menu has no layout of its own and no saved order: only the
// hidden commands apply to it, as to any kind above 2.
enum OwnMenuKind : uint32_t {
    kOwnMenuItem = 0,
    kOwnMenuBackground = 1,
    kOwnMenuRowButtons = 2,
    kOwnMenuRecycleBinItem = 3,
};

// The presets of the hidden mask that the settings page offers; kOwnPresetByHand names every mask
// that is none of the three.
enum OwnMenuPreset : uint8_t {
    kOwnPresetEveryday = 0,
    kOwnPresetHideRare = 1,
    kOwnPresetShowAll = 2,
    kOwnPresetByHand = 3,
};

// The row-buttons word: which of the three buttons a file row shows, and in bits 3 to 8 their
// order when it is not the default (two bits per position, kRowButtonCode*).
inline constexpr uint32_t kRowButtonsStarShown = 1;
inline constexpr uint32_t kRowButtonsNewTabShown = 2;
inline constexpr uint32_t kRowButtonsMoreShown = 4;
inline constexpr uint32_t kRowButtonCodeStar = 0;
inline constexpr uint32_t kRowButtonCodeNewTab = 1;
inline constexpr uint32_t kRowButtonCodeMore = 2;

// One position of a menu kind's default layout. A slot is reorderable when it is no fixed entry and
// holds a command below 22. When commands move, the separator stays with the position, while the
// glyph, the shortcut and the submenu mark move with the command.
struct OwnMenuSlot {
    // An own command 0 to 21, or kNoOwnMenuCommand for a fixed entry.
    uint8_t command = kNoOwnMenuCommand;
    // 0 an own command, 1 the fixed "Open" entry, 2 the fixed "Cut · Copy · Delete · Rename" entry.
    uint8_t fixed = 0;
    // One character of the Segoe Fluent Icons font, or null.
    const wchar_t* glyph = nullptr;
    // The shortcut shown at the right of the entry, or null.
    const wchar_t* shortcut = nullptr;
    bool separatorAfter = false;
    bool opensSubmenu = false;
};

// A slot as a menu shows it once the switched-off commands are gone: a hidden slot hands its
// separator to the slot shown before it, and the last slot shown never has one.
struct VisibleMenuSlot {
    OwnMenuSlot slot;
    bool separatorAfter = false;
};

// The configuration key of command 0 to 21 ("open_new_tab" ...); empty for any other number.
std::wstring_view OwnMenuItemKey(uint32_t command);

// The own command that a menu command id counts as (copy path 9 is command 1, select all, invert and
// select by pattern 16 to 18 are command 8, undo 10 is command 9, ...); kNoOwnMenuCommand for an id
// that is no own command.
uint8_t OwnCommandOfMenuId(int32_t id);

// The command's label in the UI language; empty for a number above 21.
std::wstring OwnMenuItemLabel(uint32_t command);

// The command numbers of the kind's reorderable slots in their default order; empty for a kind
// above 2.
std::vector<uint8_t> ReorderableMenuSlots(uint32_t kind);

// The complete order of the kind from a saved one: the saved commands of the kind's default order
// once each and in saved order, then every default command still missing, placed right after the
// nearest command before it in the default order that is already there (at the front when none
// is). Always a permutation of the default order.
std::vector<uint8_t> NormalizeMenuOrder(uint32_t kind, const std::vector<uint8_t>& saved);

// The kind's default slots (12, 16 or 3) with a saved order applied: the n-th reorderable position
// takes the slot of the n-th command of the normalized order, keeping its own separator; the fixed
// entries stay where they are. An empty saved order gives the default slots; a kind above 2 none.
std::vector<OwnMenuSlot> OrderedMenuSlots(uint32_t kind, const std::vector<uint8_t>& saved);

// The slots the menu shows: the ordered slots without the commands whose bit is set in the hidden
// mask, with the separators of hidden slots moved to the slot shown before them.
std::vector<VisibleMenuSlot> VisibleMenuSlots(uint32_t kind, uint32_t hiddenMask, const std::vector<uint8_t>& saved);

// The label of a slot: "Open" for fixed entry 1, "Cut · Copy · Delete · Rename" for fixed entry 2,
// the command's label for a command, empty otherwise.
std::wstring MenuSlotLabel(const OwnMenuSlot& slot);

// Whether the command stands in the default item menu and in the default background menu, so that
// hiding it hides it in both (copy path, terminal, the three pins, recent changes and undo).
bool IsInBothMenus(uint32_t command);

// The hidden mask of a preset: 0x1DFD for "Everyday only", 0x1A0 for "Hide rarely used", 0 for
// "Show all" and for any other value.
uint32_t OwnMenuPresetMask(uint32_t preset);

// The first preset of the three whose mask equals bits 0 to 21 of `hiddenMask`, else
// kOwnPresetByHand. The unused high bits never make a mask "by hand".
OwnMenuPreset OwnMenuPresetOf(uint32_t hiddenMask);

// The row-buttons word for the hidden mask and the saved row order: the shown bits of the buttons
// not hidden, and the order codes only when the normalized order is not the default (new tab, star,
// more). Callers keep the low 9 bits.
uint32_t RowButtonsMask(uint32_t hiddenMask, const std::vector<uint8_t>& savedRowOrder);

}  // namespace quorl::app
