/*
 * Builds the JSON text of the session file from the in-memory session and returns it as one
 * string, leaving the writing to disk to the caller. WriteSession puts out the top-level members
 * in a fixed order and passes windows, tab groups and tabs to helpers that nest: a window holds
 * tabs and a tab holds panes. The Append helpers add to the caller's string and put no comma after
 * their own text, so the code around them places the separators. Fractions are stored as whole
 * ten-thousandths, joined by commas inside a quoted string.
 */
#include "app/settings/session_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "app/settings/folder_defaults.h"
#include "common/json.h"
#include "ui/graphics/view_mode.h"

namespace quorl::app {

namespace {

// The key goes out without escaping, so it must be plain text with no quotation mark, backslash or
// control character; the callers here pass fixed names.
void AppendKey(std::wstring& out, std::wstring_view key) {
    out += L'"';
    out += key;
    out += L"\":";
}

void AppendBool(std::wstring& out, bool value) { out += value ? L"true" : L"false"; }

template <typename Integer>
void AppendNumber(std::wstring& out, Integer value) {
    out += std::to_wstring(value);
}

// value × scale rounded half away from zero; 0 when that is not finite or does not fit 32 bits.
int32_t RoundedInt(double value) {
    // This test has to come first: comparisons with NaN are false, so NaN would pass the range
    // check below and reach a cast that has no defined result.
    if (!std::isfinite(value)) return 0;
    const double rounded = std::round(value);
    // The range is checked after rounding and in double, which holds both 32-bit limits exactly.
    // So 2147483647.4 rounds to 2147483647 and is kept, while 2147483647.5 rounds up out of range
    // and gives 0.
    if (rounded < std::numeric_limits<int32_t>::min() || rounded > std::numeric_limits<int32_t>::max()) return 0;
    return static_cast<int32_t>(rounded);
}

// 0.25 becomes 2500. The value is widened to double before the multiplication, so the product is
// not rounded to float precision first.
int32_t TenThousandths(float value) { return RoundedInt(static_cast<double>(value) * 10000.0); }

template <typename Range>
std::wstring JoinTenThousandths(const Range& values, size_t count) {
    std::wstring text;
    for (size_t i = 0; i < count; ++i) {
        if (i != 0) text += L',';
        AppendNumber(text, TenThousandths(values[i]));
    }
    return text;
}

std::wstring JoinSidebarOrder(const std::vector<int32_t>& order) {
    std::wstring text;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i != 0) text += L',';
        AppendNumber(text, order[i]);
    }
    return text;
}

// Limits only the number that is written; the record keeps its own width.
int32_t ClampPanelWidth(int32_t width) { return std::clamp(width, kMinDetailsPanelWidth, kMaxDetailsPanelWidth); }

// The sidebar and details-panel members, which a window and the top of the file both carry: each
// key after `indent`, members apart by `comma`, the details panel's members on a line of their own
// after `group_break`.
template <typename Record>
void AppendChromeMembers(std::wstring& out, const Record& record, std::wstring_view indent, std::wstring_view comma,
                         std::wstring_view group_break) {
    // The separator goes before the indent and the key, so the first member passes an empty one
    // and nothing follows the last member. The caller must therefore supply the comma on both
    // sides of the whole group.
    const auto key = [&](std::wstring_view name, std::wstring_view before) {
        out += before;
        out += indent;
        AppendKey(out, name);
    };
    key(L"sidebarCollapsed", {});
    AppendNumber(out, record.sidebar_collapsed);
    key(L"sidebarHidden", comma);
    AppendNumber(out, record.sidebar_hidden);
    key(L"sidebarOrder", comma);
    JsonAppendQuoted(JoinSidebarOrder(record.sidebar_order), out);
    key(L"quickAccessHidden", comma);
    AppendNumber(out, record.quick_access_hidden);
    key(L"starredExpanded", comma);
    AppendBool(out, record.starred_expanded);
    key(L"detailsPanel", group_break);
    // Written as the digit 1 or 0, unlike the neighbouring switches, which are written as true or
    // false.
    out += record.details_panel ? L'1' : L'0';
    key(L"detailsPanelWidth", comma);
    AppendNumber(out, ClampPanelWidth(record.details_panel_width));
    key(L"detailsPreviewOnly", comma);
    AppendBool(out, record.details_preview_only);
    key(L"detailsPreview", comma);
    AppendBool(out, record.details_preview);
}

void AppendPane(std::wstring& out, const PaneSnapshot& pane) {
    out += L'{';
    AppendKey(out, L"path");
    JsonAppendQuoted(pane.path, out);
    out += L',';
    AppendKey(out, L"view");
    // The stored byte is normalized before it is turned into a name, so the file holds the name of
    // a normalized mode and not the raw number.
    JsonAppendQuoted(ui::ViewModeName(ui::NormalizeViewModeByte(pane.view)), out);
    out += L',';
    AppendKey(out, L"cols");
    // The fourth and fifth values are written only when at least one of them is above zero;
    // otherwise the list stops at three. For example 0.5, 0.3, 0.2, 0, 0 gives "5000,3000,2000",
    // while a fifth value of 0.1 makes all five appear, the zero in fourth place included.
    JsonAppendQuoted(JoinTenThousandths(pane.cols, pane.cols[3] > 0.0f || pane.cols[4] > 0.0f ? 5 : 3), out);
    out += L',';
    AppendKey(out, L"searchCols");
    JsonAppendQuoted(JoinTenThousandths(pane.search_cols, pane.search_cols.size()), out);
    out += L',';
    AppendKey(out, L"colLayout");
    AppendBool(out, pane.col_layout);
    out += L',';
    AppendKey(out, L"colWidths");
    std::wstring widths;
    for (size_t i = 0; i < pane.col_widths.size(); ++i) {
        if (i != 0) widths += L',';
        // These widths are whole numbers, not ten-thousandths: 120.6 is written as 121. A negative
        // width becomes 0, and so does one that is not finite or does not fit 32 bits.
        AppendNumber(widths, std::max(0, RoundedInt(pane.col_widths[i])));
    }
    JsonAppendQuoted(widths, out);
    out += L'}';
}

void AppendTab(std::wstring& out, const LayoutTabSnapshot& tab) {
    out += L'{';
    AppendKey(out, L"pinned");
    AppendBool(out, tab.pinned);
    out += L',';
    AppendKey(out, L"group");
    AppendNumber(out, tab.group);
    out += L',';
    AppendKey(out, L"marker_rgb");
    AppendNumber(out, tab.marker_rgb);
    out += L',';
    AppendKey(out, L"title");
    JsonAppendQuoted(tab.title, out);
    out += L',';
    AppendKey(out, L"layout");
    AppendNumber(out, tab.layout);
    out += L',';
    AppendKey(out, L"focused");
    AppendNumber(out, tab.focused);
    out += L',';
    AppendKey(out, L"target");
    AppendNumber(out, tab.target);
    out += L',';
    AppendKey(out, L"splitRatios");
    JsonAppendQuoted(JoinTenThousandths(tab.split_ratios, tab.split_ratios.size()), out);
    out += L',';
    // The member brings its own trailing comma, so the text stays valid JSON with or without it. A
    // tab with an empty tree has no splitTree key at all.
    if (!tab.split_tree.empty()) {
        // A tree text holds only the letters H, V and P, which escaping leaves as they are; it is
        // escaped all the same, so that a damaged text in memory cannot make the file unreadable.
        AppendKey(out, L"splitTree");
        JsonAppendQuoted(tab.split_tree, out);
        out += L',';
    }
    AppendKey(out, L"panes");
    out += L'[';
    for (size_t i = 0; i < tab.panes.size(); ++i) {
        if (i != 0) out += L',';
        AppendPane(out, tab.panes[i]);
    }
    out += L"]}";
}

// The seven lines of a window object; a closed window adds its name as an eighth.
void AppendWindow(std::wstring& out, const WindowSessionSnapshot& window, const std::wstring* closed_name) {
    out += L"    {";
    AppendKey(out, L"left");
    AppendNumber(out, window.left);
    out += L',';
    AppendKey(out, L"top");
    AppendNumber(out, window.top);
    out += L',';
    AppendKey(out, L"right");
    AppendNumber(out, window.right);
    out += L',';
    AppendKey(out, L"bottom");
    AppendNumber(out, window.bottom);
    out += L',';
    AppendKey(out, L"maximized");
    AppendBool(out, window.maximized);
    out += L",\n     ";
    // The indent is empty because the members share lines here; only the details-panel group
    // starts a new one.
    AppendChromeMembers(out, window, {}, L",", L",\n     ");
    out += L",\n     ";
    AppendKey(out, L"windowName");
    JsonAppendQuoted(window.window_name, out);
    out += L',';
    AppendKey(out, L"windowColor");
    AppendNumber(out, window.window_color);
    out += L",\n     ";
    AppendKey(out, L"activeTab");
    AppendNumber(out, window.active_tab);
    out += L",\n     ";
    AppendKey(out, L"tabGroups");
    out += WriteTabGroupsJson(window.tab_groups);
    out += L",\n     ";
    AppendKey(out, L"layoutTabs");
    out += WriteLayoutTabsJson(window.layout_tabs);
    if (closed_name != nullptr) {
        out += L",\n     ";
        AppendKey(out, L"closedName");
        JsonAppendQuoted(*closed_name, out);
    }
    out += L'}';
}

// A top-level member on a line of its own: two spaces, the key and a colon; the caller appends the
// value and what ends the line.
void AppendTopKey(std::wstring& out, std::wstring_view key) {
    out += L"  ";
    AppendKey(out, key);
}

}  // namespace

// Serves both the top level of the file and each window object. An empty list gives "[]", so the
// key in front of it always has a value.
std::wstring WriteTabGroupsJson(const std::vector<GroupSessionSnapshot>& groups) {
    std::wstring out = L"[";
    for (size_t i = 0; i < groups.size(); ++i) {
        if (i != 0) out += L',';
        out += L'{';
        AppendKey(out, L"id");
        AppendNumber(out, groups[i].id);
        out += L',';
        AppendKey(out, L"name");
        JsonAppendQuoted(groups[i].name, out);
        out += L',';
        AppendKey(out, L"color");
        AppendNumber(out, groups[i].color);
        out += L',';
        AppendKey(out, L"collapsed");
        AppendBool(out, groups[i].collapsed);
        out += L'}';
    }
    out += L']';
    return out;
}

std::wstring WriteLayoutTabsJson(const std::vector<LayoutTabSnapshot>& tabs) {
    std::wstring out = L"[";
    for (size_t i = 0; i < tabs.size(); ++i) {
        if (i != 0) out += L',';
        AppendTab(out, tabs[i]);
    }
    out += L']';
    return out;
}

// Gives the same text as one element of the "windows" array, its leading four spaces included.
std::wstring WriteWindowSnapshotJson(const WindowSessionSnapshot& window) {
    std::wstring out;
    AppendWindow(out, window, nullptr);
    return out;
}

std::wstring WriteSession(const SessionData& session) {
    std::wstring out = L"{\n";
    AppendTopKey(out, L"version");
    AppendNumber(out, kSessionVersion);
    out += L",\n";
    const std::pair<std::wstring_view, int32_t> rectangle[] = {
        {L"left", session.left}, {L"top", session.top}, {L"right", session.right}, {L"bottom", session.bottom}};
    // Each member up to layoutTabs is followed by a comma and a line break, which is valid only
    // because layoutTabs is always written after them.
    for (const auto& [key, value] : rectangle) {
        AppendTopKey(out, key);
        AppendNumber(out, value);
        out += L",\n";
    }
    AppendTopKey(out, L"maximized");
    AppendBool(out, session.maximized);
    out += L",\n";
    AppendTopKey(out, L"dark");
    AppendBool(out, session.dark);
    out += L",\n";
    AppendTopKey(out, L"path");
    JsonAppendQuoted(session.path, out);
    out += L",\n";
    AppendChromeMembers(out, session, L"  ", L",\n", L",\n");
    out += L",\n";
    AppendTopKey(out, L"tray");
    std::wstring tray;
    // WriteJson gets a string of its own, so the text built so far does not depend on how it fills
    // its argument. The result is inserted as it is and must be one complete JSON value.
    session.tray.WriteJson(tray);
    out += tray;
    out += L",\n";
    AppendTopKey(out, L"undo");
    // The undo text is inserted without quoting or checking, so it must already be a valid JSON
    // value. An empty text is replaced by an empty array, because a key with nothing after the
    // colon would make the whole file unparsable.
    out += session.undo.empty() ? std::wstring_view(L"[]") : std::wstring_view(session.undo);
    out += L",\n";
    AppendTopKey(out, L"activeTab");
    AppendNumber(out, session.active_tab);
    out += L",\n";
    AppendTopKey(out, L"tabGroups");
    out += WriteTabGroupsJson(session.tab_groups);
    out += L",\n";
    AppendTopKey(out, L"layoutTabs");
    out += WriteLayoutTabsJson(session.layout_tabs);

    // No comma follows layoutTabs; the two optional blocks below start with their own, so the
    // object ends correctly with either, both or neither of them.
    if (!session.windows.empty()) {
        out += L",\n";
        AppendTopKey(out, L"focusedWindow");
        // Keeps the index on an existing window: with three windows, 5 becomes 2 and -1 becomes 0.
        // The test for an empty list above is needed here, since an upper bound of -1 would break
        // the precondition of std::clamp.
        AppendNumber(out, std::clamp(session.focused_window, 0, static_cast<int32_t>(session.windows.size()) - 1));
        out += L",\n";
        AppendTopKey(out, L"windows");
        out += L"[\n";
        for (size_t i = 0; i < session.windows.size(); ++i) {
            if (i != 0) out += L",\n";
            AppendWindow(out, session.windows[i], nullptr);
        }
        out += L"\n  ]";
    }
    if (!session.closed_windows.empty()) {
        out += L",\n";
        AppendTopKey(out, L"closedWindows");
        out += L"[\n";
        // Only the last kMaxClosedWindows entries are written, in their existing order; with two
        // entries too many, first is 2. The sizes are compared before subtracting because an
        // unsigned difference below zero would wrap to a huge index.
        const size_t first =
            session.closed_windows.size() > kMaxClosedWindows ? session.closed_windows.size() - kMaxClosedWindows : 0;
        for (size_t i = first; i < session.closed_windows.size(); ++i) {
            // Compared with first and not with 0, or a shortened list would begin with a comma.
            if (i != first) out += L",\n";
            AppendWindow(out, session.closed_windows[i], &session.closed_windows[i].closed_name);
        }
        out += L"\n  ]";
    }
    out += L"\n}\n";
    return out;
}

}  // namespace quorl::app
