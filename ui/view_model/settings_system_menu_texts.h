#pragma once

// The texts of the system context-menu page that its layout measures, in the UI language. The
// drawing of the page uses the same functions, so what is measured is what is drawn.

#include <cstdint>
#include <string>

namespace quorl::ui {

struct SysCtxView;

// The icon-font glyphs that belong to the page's buttons; a button with a glyph is wider.
inline constexpr wchar_t kSystemMenuUndoGlyph[] = L"\uE7A7";
inline constexpr wchar_t kSystemMenuActivityLogGlyph[] = L"\uE81C";
inline constexpr wchar_t kSystemMenuRestoreAllGlyph[] = L"\uE777";
inline constexpr wchar_t kSystemMenuRefreshGlyph[] = L"\uE72C";
inline constexpr wchar_t kSystemMenuDeleteGlyph[] = L"\uE74D";
inline constexpr wchar_t kSystemMenuMoreGlyph[] = L"\uE712";
inline constexpr wchar_t kSystemMenuApplyGlyph[] = L"\uEA18";
inline constexpr wchar_t kSystemMenuCopyPathGlyph[] = L"\uE8C8";
inline constexpr wchar_t kSystemMenuOpenFolderGlyph[] = L"\uE838";

// The scene whose sub-scopes are perceived types rather than extensions.
inline constexpr int32_t kSystemMenuPerceivedTypeScene = 11;

const wchar_t* SystemMenuUndoText();
const wchar_t* SystemMenuActivityLogText();
const wchar_t* SystemMenuRestoreAllText();
const wchar_t* SystemMenuIntroText();
// The name of filter chip `filter` (0 to 5); empty for any other number.
const wchar_t* SystemMenuFilterName(int filter);
// The label in front of the sub-scope chips of scene `sceneIndex`.
const wchar_t* SystemMenuSubScopeLabel(int32_t sceneIndex);
// The row button of a leftover: "Keep" once it is marked for deletion, else "Delete".
const wchar_t* SystemMenuLeftoverRowText(bool markedForDelete);
const wchar_t* SystemMenuApplyText();
const wchar_t* SystemMenuDiscardText();
// The permission line of an entry's details, by the scope of its key.
const wchar_t* SystemMenuPermissionText(bool machineScope);
// What a details line shows for an empty value.
const wchar_t* SystemMenuEmptyValueText();
const wchar_t* SystemMenuCopyPathText();
const wchar_t* SystemMenuOpenFolderText();
// The details' leftover button: "Keep it" once marked for deletion, else "Delete leftover".
const wchar_t* SystemMenuLeftoverDetailsText(bool markedForDelete);
const wchar_t* SystemMenuSlowExtensionsText();
const wchar_t* SystemMenuSkipInQuorlText();
const wchar_t* SystemMenuTurnOffText();
const wchar_t* SystemMenuMarksText();
const wchar_t* SystemMenuRestoreMarkText();
const wchar_t* SystemMenuJournalText();

// The label of filter chip `filter` (0 to 5): its name, two spaces and the view's count for it, as
// in "Off  3". A number outside 0 to 5 gives an empty label.
std::wstring SystemMenuFilterLabel(const SysCtxView& view, int filter);

// "Clean up " and the number of leftovers.
std::wstring CleanUpLeftoversLabel(int count);

}  // namespace quorl::ui
