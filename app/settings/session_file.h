#pragma once

// "session.json" in the per-user data folder: the windows of the main program with their tabs,
// groups and chrome, the recently closed windows, the staging tray, the undo text and the dark
// flag, carried across a restart. The text is written in a fixed member order and layout and read
// back member by member without building a tree; a missing or damaged member gives its default, so
// that an older or damaged file still restores what it can.
//
// Reading is bounded by the file and by fixed caps, never by what the file asks for: a window takes
// at most 4,096 tabs and 4,096 groups, a session at most 256 windows, a tab at most four panes, and
// a split tree that a layout cannot hold is dropped for its preset. Elements past a cap are
// ignored; the rest of the file still reads.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings/session_data.h"

namespace quorl::app {

inline constexpr int32_t kSessionVersion = 8;
inline constexpr size_t kMaxClosedWindows = 5;
inline constexpr size_t kMaxSessionWindows = 256;
inline constexpr size_t kMaxWindowTabs = 4096;
inline constexpr size_t kMaxWindowGroups = 4096;
inline constexpr size_t kMaxTabPanes = 4;
inline constexpr size_t kMaxColumnWidths = 64;
inline constexpr int32_t kMinDetailsPanelWidth = 300;
inline constexpr int32_t kMaxDetailsPanelWidth = 4000;
inline constexpr int32_t kSessionDetailsPanelWidth = 340;
inline constexpr uint32_t kMaxMarkerRgb = 0xFFFFFF;

// Reads "<data folder>\session.json" into `out`. False when there is no data folder or the file
// cannot be read, is empty or is not one JSON object; `out` is then of no use.
bool LoadSession(SessionData& out);

// Reads a session text. False, reading nothing, unless the text is exactly one well-formed JSON
// object with white space around it; every member is then read or given its default, and the
// result is true.
bool ParseSessionJson(const std::wstring& text, SessionData& out);

// The whole file text of a session.
std::wstring WriteSession(const SessionData& session);

// Replaces "<data folder>\session.json" with the text; the previous file stays whole when the
// write fails. False when there is no data folder or the write fails.
bool SaveSessionFile(const std::wstring& text);

// Readers of the parts, each given the raw JSON text of one value. A window text that is not one
// well-formed object reads as a window of defaults.
WindowSessionSnapshot ReadWindowSnapshot(std::wstring_view text);
// Empty the list first; false when the text is not bracketed as an array or does not split.
bool ReadLayoutTabSnapshots(std::wstring_view text, std::vector<LayoutTabSnapshot>& out);
bool ReadGroupSnapshots(std::wstring_view text, std::vector<GroupSessionSnapshot>& out);
// The sidebar section order of a comma-separated text, always each of the eight ids once.
std::vector<int32_t> ParseSidebarOrder(std::wstring_view text);

// Writers of the parts, each returning the JSON text of its value.
std::wstring WriteWindowSnapshotJson(const WindowSessionSnapshot& window);
std::wstring WriteLayoutTabsJson(const std::vector<LayoutTabSnapshot>& tabs);
std::wstring WriteTabGroupsJson(const std::vector<GroupSessionSnapshot>& groups);

}  // namespace quorl::app
