#pragma once

// The small texts of the window view model: the actions that the status bar's context hint can
// offer and their labels, which hovered elements put their tooltip into the status bar, and the
// texts of the details pane (attribute names, link kinds, grouped counts, a row's full path, the
// plain form of a path). UI thread only; pure functions of their inputs. The hint itself and the
// rename box's text are read from the window's state by the builder
// (ui/view_model/builder/window_state_texts.h).

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/view_model/hit_result.h"

namespace quorl {

namespace app {
struct Tab;
}
namespace fs {
struct DirEntry;
}

// The actions a status hint can offer; 0 offers none.
inline constexpr int32_t kHintNone = 0;
inline constexpr int32_t kHintAddToTray = 1;
inline constexpr int32_t kHintCompare = 2;
inline constexpr int32_t kHintDifferencesOnly = 3;
inline constexpr int32_t kHintShowAll = 4;
inline constexpr int32_t kHintAdvancedSearch = 5;
inline constexpr int32_t kHintAllShortcuts = 6;
inline constexpr int32_t kHintOpenLocation = 7;
inline constexpr int32_t kHintSearchSubfolders = 8;

// The label of a hint action's link; empty for kHintNone and unknown kinds.
std::wstring StatusHintActionLabel(int32_t kind);

// Whether a hovered element's tooltip may stand in the status bar; false for the elements whose
// tooltip would only repeat what the pointer rests on (tabs, rows, sidebar rows, the status bar).
bool ShowsTooltipInStatusBar(ui::ElementId element);

// The decimal digits with a ',' between every group of three: 1234567 gives "1,234,567".
std::wstring FormatCount(uint64_t value);

// The names of the read-only, hidden, system, compressed, encrypted and reparse-point attributes
// that are set, in that order, joined with "、" in a Chinese UI and ", " otherwise; "Normal" when none is.
std::wstring AttributesText(uint32_t attributes);

// The link kinds of an entry.
inline constexpr int32_t kLinkNone = 0;
inline constexpr int32_t kLinkSymbolic = 1;
inline constexpr int32_t kLinkJunction = 2;

// The link kind of an entry: a symbolic link or a junction by its reparse tag, but only when the
// reparse-point attribute is set; kLinkNone otherwise.
int32_t LinkKindOf(uint32_t attributes, uint32_t reparse_tag);
// "Symbolic link" or "Junction" in the UI language; empty for other kinds.
std::wstring LinkKindText(int32_t link_kind);

// Whether a file name is a shortcut: at least four characters ending in ".lnk" or ".url", any case.
bool IsShortcutFileName(std::wstring_view name);

// The full path of a row: empty for a row outside the tab's rows or one whose data is not loaded;
// the entry's own path when it carries one (search and virtual results); empty in a "quorl:"
// location; else the folder, a '\' unless the folder ends in one, and the entry's name.
std::wstring TabRowPath(const app::Tab& tab, int32_t row);
// The same for an entry already taken from the tab's rows (Tab::EntryAt).
std::wstring TabEntryPath(const app::Tab& tab, const fs::DirEntry& entry);

// The path with its device prefixes made plain ("\\?\C:\x" reads "C:\x").
std::wstring PlainPathText(std::wstring_view path);

}  // namespace quorl
