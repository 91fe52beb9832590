#include "app/settings/session_file.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <forward_list>
#include <limits>

#include "app/settings/default_settings.h"
#include "app/settings/folder_defaults.h"
#include "app/settings/window_name.h"
#include "app/panes/layout_text.h"
#include "common/data_folder.h"
#include "common/json.h"
#include "common/text_file.h"
#include "ui/graphics/view_mode.h"

namespace quorl::app {

namespace {

constexpr size_t kNone = std::wstring_view::npos;
constexpr std::wstring_view kSessionFileName = L"session.json";
// Column fractions are stored as ten-thousandths; larger values are damage, not layouts.
constexpr int64_t kMaxColumnValue = 40'000'000;
constexpr int64_t kMaxColumnWidth = 4095;

bool IsBlank(wchar_t unit) { return unit == L' ' || unit == L'\r' || unit == L'\n' || unit == L'\t'; }
bool SessionFileIsDigit(wchar_t unit) { return unit >= L'0' && unit <= L'9'; }
// White space as the C library's number conversions skip it in the "C" locale.
bool IsCSpace(wchar_t unit) { return unit == L' ' || (unit >= L'\t' && unit <= L'\r'); }

size_t SkipBlanks(std::wstring_view text, size_t position) {
    while (position < text.size() && IsBlank(text[position])) ++position;
    return position;
}

// --- Reading ---------------------------------------------------------------------------------------
//
// The member getters of common/json.h validate the whole object they are given on every call, so
// reading a session member by member with them would pass over a window's tabs once for every
// member of the window, and over the whole file once for every top-level member. The reader here
// validates the text once, as the getters would, and then walks it once: each object is read member
// by member in file order, and a nested array that is wanted is read where it stands, which also
// tells where it ends. The values read are the ones the getters give on the same text, the first
// of two members with one name included.

// Decodes the string whose opening quote is at `quote` in a validated text. Unpaired surrogates are
// kept, as JsonReadStringBody keeps them.
void DecodeString(std::wstring_view text, size_t quote, std::wstring& out) {
    out.clear();
    size_t position = quote + 1;
    size_t run = position;
    while (run < text.size() && text[run] != L'"' && text[run] != L'\\') ++run;
    if (run >= text.size() || text[run] == L'"') {
        out.assign(text.substr(position, std::min(run, text.size()) - position));
        return;
    }
    // An escape shortens the text, so the raw length is room enough for most strings.
    out.reserve(run - position + 16);
    for (;;) {
        out.append(text.substr(position, run - position));
        if (run + 1 >= text.size() || text[run] == L'"') return;
        const wchar_t escape = text[run + 1];
        position = run + 2;
        switch (escape) {
            case L'b': out.push_back(0x08); break;
            case L'f': out.push_back(0x0C); break;
            case L'n': out.push_back(0x0A); break;
            case L'r': out.push_back(0x0D); break;
            case L't': out.push_back(0x09); break;
            case L'u': {
                unsigned value = 0;
                for (size_t i = 0; i < 4 && position < text.size(); ++i, ++position) {
                    const wchar_t digit = text[position];
                    value = value * 16 +
                            static_cast<unsigned>(digit <= L'9' ? digit - L'0' : (digit | 0x20) - L'a' + 10);
                }
                out.push_back(static_cast<wchar_t>(value));
                break;
            }
            default: out.push_back(escape); break;
        }
        run = position;
        while (run < text.size() && text[run] != L'"' && text[run] != L'\\') ++run;
    }
}

// A text that the strict reader has accepted, so that every bracket has its partner and every
// string its closing quote.
struct Document {
    std::wstring_view text;

    // One past the string whose quote is at `position`.
    size_t StringEnd(size_t position) const {
        const wchar_t* units = text.data();
        const size_t length = text.size();
        ++position;
        for (;;) {
            // Most units are neither a quote nor a backslash; the scan for the next one carries
            // nothing from one unit to the next.
            while (position < length && units[position] != L'"' && units[position] != L'\\') ++position;
            if (position >= length) return length;
            if (units[position] == L'"') return position + 1;
            position += 2;
        }
    }

    // One past the array or object whose bracket is at `position`.
    size_t ContainerEnd(size_t position) const {
        size_t depth = 0;
        while (position < text.size()) {
            const wchar_t unit = text[position];
            if (unit == L'"') {
                position = StringEnd(position);
                continue;
            }
            if (unit == L'{' || unit == L'[') {
                ++depth;
            } else if ((unit == L'}' || unit == L']') && --depth == 0) {
                return position + 1;
            }
            ++position;
        }
        return text.size();
    }

    // One past the value at `position`.
    size_t ValueEnd(size_t position) const {
        if (position >= text.size()) return text.size();
        const wchar_t first = text[position];
        if (first == L'{' || first == L'[') return ContainerEnd(position);
        if (first == L'"') return StringEnd(position);
        while (position < text.size() && !IsBlank(text[position]) && text[position] != L',' && text[position] != L'}' &&
               text[position] != L']') {
            ++position;
        }
        return position;
    }

    // Walks the array whose "[" is at `open`: `visit` is called with the position of each object
    // element, up to `cap` of them, and returns where that element ends; every other element is
    // passed over. Returns one past the array.
    template <typename Visit>
    size_t ForEachObject(size_t open, size_t cap, Visit&& visit) const {
        size_t position = open + 1;
        size_t seen = 0;
        for (;;) {
            position = SkipBlanks(text, position);
            if (position >= text.size()) return text.size();
            if (text[position] == L']') return position + 1;
            if (text[position] == L'{' && seen < cap) {
                ++seen;
                position = visit(position);
            } else {
                position = ValueEnd(position);
            }
            position = SkipBlanks(text, position);
            if (position < text.size() && text[position] == L',') ++position;
        }
    }
};

// Answers no nested value: every array and object member is passed over.
constexpr auto kNoNestedReads = [](std::wstring_view, size_t) { return kNone; };

// The members of one object of a document, looked up as JsonFindMember does: the first member of a
// name counts. A reader of no object misses every member.
class ObjectReader {
public:
    ObjectReader() = default;

    // Records the members of the object whose "{" is at `open`. The first member of each name whose
    // value is an array or object is offered to `nested` (key, position of the value), which reads
    // it and returns where it ends, or returns kNone to have it passed over.
    template <typename Nested>
    ObjectReader(const Document& document, size_t open, Nested&& nested) : document_(&document) {
        const std::wstring_view text = document.text;
        size_t position = SkipBlanks(text, open + 1);
        while (position < text.size() && text[position] == L'"') {
            const size_t key_end = document.StringEnd(position);
            std::wstring_view key = text.substr(position + 1, key_end - position - 2);
            if (key.find(L'\\') != std::wstring_view::npos) {
                decoded_.emplace_front();
                DecodeString(text, position, decoded_.front());
                key = decoded_.front();
            }
            position = SkipBlanks(text, key_end);
            if (position >= text.size() || text[position] != L':') break;
            position = SkipBlanks(text, position + 1);
            const size_t value = position;
            size_t value_end = kNone;
            if (position < text.size() && (text[position] == L'[' || text[position] == L'{') && Find(key) == kNone) {
                value_end = nested(key, value);
            }
            if (value_end == kNone) value_end = document.ValueEnd(value);
            Add({key, value});
            position = SkipBlanks(text, value_end);
            if (position >= text.size() || text[position] != L',') break;
            position = SkipBlanks(text, position + 1);
        }
        end_ = position < text.size() && text[position] == L'}' ? position + 1 : position;
    }

    ObjectReader(const Document& document, size_t open) : ObjectReader(document, open, kNoNestedReads) {}

    // One past the object's closing brace.
    size_t End() const { return end_; }

    // The position of the member's value, or kNone.
    size_t Find(std::wstring_view key) const {
        for (size_t i = 0; i < count_; ++i) {
            if (inline_[i].key == key) return inline_[i].value;
        }
        for (const Member& member : more_) {
            if (member.key == key) return member.value;
        }
        return kNone;
    }

    bool Bool(std::wstring_view key, bool default_value) const {
        const std::wstring_view value = ValueStart(key);
        if (value.starts_with(L"true")) return true;
        if (value.starts_with(L"false")) return false;
        return default_value;
    }

    // The leading decimal integer, wrapping modulo 2^32, as JsonGetInt reads it.
    int32_t Int(std::wstring_view key, int32_t default_value) const {
        const std::wstring_view value = ValueStart(key);
        size_t position = 0;
        const bool negative = !value.empty() && value[0] == L'-';
        if (negative) ++position;
        if (position >= value.size() || !SessionFileIsDigit(value[position])) return default_value;
        uint32_t number = 0;
        while (position < value.size() && SessionFileIsDigit(value[position])) {
            number = number * 10u + static_cast<uint32_t>(value[position] - L'0');
            ++position;
        }
        if (negative) number = 0u - number;
        return static_cast<int32_t>(number);
    }

    std::wstring String(std::wstring_view key) const {
        std::wstring value;
        const size_t position = Find(key);
        if (position != kNone && document_->text[position] == L'"') DecodeString(document_->text, position, value);
        return value;
    }

    // The decoded string value as a view: of the text itself when the string holds no escape,
    // else of `storage`. Empty when the member is missing or no string.
    std::wstring_view StringView(std::wstring_view key, std::wstring& storage) const {
        const size_t position = Find(key);
        if (position == kNone || document_->text[position] != L'"') return {};
        const std::wstring_view text = document_->text;
        size_t end = position + 1;
        while (end < text.size() && text[end] != L'"' && text[end] != L'\\') ++end;
        if (end < text.size() && text[end] == L'"') return text.substr(position + 1, end - position - 1);
        DecodeString(text, position, storage);
        return storage;
    }

private:
    struct Member {
        std::wstring_view key;
        size_t value;
    };
    // Objects of a session have up to about 25 members; they are held without an allocation.
    static constexpr size_t kInlineMembers = 32;

    void Add(Member member) {
        if (count_ < kInlineMembers) {
            inline_[count_++] = member;
        } else {
            more_.push_back(member);
        }
    }

    // The text from the member's value to the end of the document, empty when it is missing.
    std::wstring_view ValueStart(std::wstring_view key) const {
        const size_t position = Find(key);
        return position == kNone ? std::wstring_view() : document_->text.substr(position);
    }

    const Document* document_ = nullptr;
    std::array<Member, kInlineMembers> inline_;
    size_t count_ = 0;
    std::vector<Member> more_;
    size_t end_ = 0;
    // Keys written with escapes, decoded; the list keeps each text in place for the views above.
    std::forward_list<std::wstring> decoded_;
};

// A decimal integer as the C library's wcstol reads the start of a field: blanks, a sign, then
// digits up to the first other unit; 0 when no digit comes. Large values saturate.
int64_t LeadingInteger(std::wstring_view field) {
    size_t position = 0;
    while (position < field.size() && IsCSpace(field[position])) ++position;
    bool negative = false;
    if (position < field.size() && (field[position] == L'+' || field[position] == L'-')) {
        negative = field[position] == L'-';
        ++position;
    }
    int64_t value = 0;
    while (position < field.size() && SessionFileIsDigit(field[position])) {
        value = std::min<int64_t>(value * 10 + (field[position] - L'0'), std::numeric_limits<int32_t>::max() + 1ll);
        ++position;
    }
    return negative ? -value : value;
}

// Calls `field` for each comma-separated field of the text, at most `limit` of them.
template <typename Field>
void ForEachField(std::wstring_view text, size_t limit, Field&& field) {
    size_t start = 0;
    for (size_t taken = 0; taken < limit; ++taken) {
        const size_t comma = text.find(L',', start);
        field(text.substr(start, comma == std::wstring_view::npos ? std::wstring_view::npos : comma - start));
        if (comma == std::wstring_view::npos) return;
        start = comma + 1;
    }
}

// Scans up to `count` integers separated by single commas, as "%d,%d,..." would: blanks may lead
// each number, and the scan stops at the first unit that does not fit. Returns how many were found;
// a number outside 0 to 40,000,000 makes the whole scan count as none.
size_t ScanColumnValues(std::wstring_view text, size_t count, int64_t* values) {
    size_t position = 0;
    size_t found = 0;
    bool in_range = true;
    while (found < count) {
        if (found > 0) {
            if (position >= text.size() || text[position] != L',') break;
            ++position;
        }
        while (position < text.size() && IsCSpace(text[position])) ++position;
        bool negative = false;
        if (position < text.size() && (text[position] == L'+' || text[position] == L'-')) {
            negative = text[position] == L'-';
            ++position;
        }
        if (position >= text.size() || !SessionFileIsDigit(text[position])) break;
        int64_t value = 0;
        while (position < text.size() && SessionFileIsDigit(text[position])) {
            value = std::min<int64_t>(value * 10 + (text[position] - L'0'), kMaxColumnValue + 1);
            ++position;
        }
        if (negative) value = -value;
        if (value < 0 || value > kMaxColumnValue) in_range = false;
        values[found++] = value;
    }
    return in_range ? found : 0;
}

template <size_t N>
void ReadColumnFractions(std::wstring_view text, std::array<float, N>& out, size_t short_count) {
    int64_t values[N] = {};
    const size_t found = ScanColumnValues(text, N, values);
    out.fill(0.0f);
    if (found != N && found != short_count) return;
    for (size_t i = 0; i < found; ++i) out[i] = static_cast<float>(static_cast<double>(values[i]) / 10000.0);
}

size_t FieldCount(std::wstring_view text, size_t limit) {
    return std::min<size_t>(static_cast<size_t>(std::count(text.begin(), text.end(), L',')) + 1, limit);
}

std::vector<float> ParseSplitRatios(std::wstring_view text) {
    std::vector<float> ratios;
    if (text.empty()) return ratios;
    ratios.reserve(FieldCount(text, kMaxLayoutPanes - 1));
    ForEachField(text, std::numeric_limits<size_t>::max(), [&](std::wstring_view field) {
        const int64_t value = LeadingInteger(field);
        if (value >= 1 && value <= 9999) ratios.push_back(static_cast<float>(static_cast<double>(value) / 10000.0));
    });
    return ratios;
}

std::vector<float> ParseColumnWidths(std::wstring_view text) {
    std::vector<float> widths;
    if (text.empty()) return widths;
    widths.reserve(FieldCount(text, kMaxColumnWidths));
    ForEachField(text, kMaxColumnWidths, [&](std::wstring_view field) {
        const int64_t value = LeadingInteger(field);
        widths.push_back(value >= 1 && value <= kMaxColumnWidth ? static_cast<float>(value) : 0.0f);
    });
    while (!widths.empty() && widths.back() <= 0.0f) widths.pop_back();
    return widths;
}

int32_t ReadPanelWidth(const ObjectReader& reader) {
    const int32_t width = reader.Int(L"detailsPanelWidth", kSessionDetailsPanelWidth);
    return width >= kMinDetailsPanelWidth && width <= kMaxDetailsPanelWidth ? width : kSessionDetailsPanelWidth;
}

GroupSessionSnapshot ReadGroup(const ObjectReader& reader) {
    GroupSessionSnapshot group;
    group.id = reader.Int(L"id", 0);
    group.name = reader.String(L"name");
    const int32_t color = reader.Int(L"color", 0);
    group.color = color < 1 ? 0u : static_cast<uint32_t>(color);
    group.collapsed = reader.Bool(L"collapsed", false);
    return group;
}

PaneSnapshot ReadPane(const ObjectReader& reader) {
    PaneSnapshot pane;
    pane.path = reader.String(L"path");
    std::wstring storage;
    pane.view = static_cast<uint8_t>(ui::ParseViewMode(reader.StringView(L"view", storage)));
    ReadColumnFractions(reader.StringView(L"cols", storage), pane.cols, 3);
    ReadColumnFractions(reader.StringView(L"searchCols", storage), pane.search_cols, 4);
    pane.col_layout = reader.Bool(L"colLayout", false);
    pane.col_widths = ParseColumnWidths(reader.StringView(L"colWidths", storage));
    return pane;
}

// Reads the panes of a tab, the first four pane elements: a layout shows no more. Returns one past
// the array.
size_t ReadPanesAt(const Document& document, size_t open, std::vector<PaneSnapshot>& panes) {
    panes.reserve(kMaxTabPanes);
    return document.ForEachObject(open, kMaxTabPanes, [&](size_t element) {
        const ObjectReader reader(document, element);
        panes.push_back(ReadPane(reader));
        return reader.End();
    });
}

// Reads the tab whose "{" is at `open` and returns one past it.
size_t ReadTabAt(const Document& document, size_t open, LayoutTabSnapshot& tab) {
    const ObjectReader reader(document, open, [&](std::wstring_view key, size_t value) {
        return key == L"panes" && document.text[value] == L'[' ? ReadPanesAt(document, value, tab.panes) : kNone;
    });
    tab.pinned = reader.Bool(L"pinned", false);
    tab.group = reader.Int(L"group", 0);
    tab.title = reader.String(L"title");
    const int32_t marker = reader.Int(L"marker_rgb", 0);
    tab.marker_rgb = marker < 0 ? 0u : std::min(static_cast<uint32_t>(marker), kMaxMarkerRgb);
    tab.layout = reader.Int(L"layout", 0);
    tab.focused = reader.Int(L"focused", 0);
    // A tab written before targets existed has none; one that names the key anywhere, even with a
    // value that does not read, is taken to have pane 0 as its target.
    const std::wstring_view element = document.text.substr(open, reader.End() - open);
    const bool has_target = reader.Find(L"target") != kNone || element.find(L"\"target\"") != std::wstring_view::npos;
    tab.target = has_target ? reader.Int(L"target", 0) : -1;
    std::wstring storage;
    tab.split_ratios = ParseSplitRatios(reader.StringView(L"splitRatios", storage));
    const std::wstring_view tree = reader.StringView(L"splitTree", storage);
    if (IsWellFormedLayoutText(tree)) tab.split_tree = tree;
    return reader.End();
}

size_t ReadTabsAt(const Document& document, size_t open, std::vector<LayoutTabSnapshot>& tabs) {
    tabs.clear();
    return document.ForEachObject(open, kMaxWindowTabs, [&](size_t element) {
        tabs.emplace_back();
        return ReadTabAt(document, element, tabs.back());
    });
}

size_t ReadGroupsAt(const Document& document, size_t open, std::vector<GroupSessionSnapshot>& groups) {
    groups.clear();
    return document.ForEachObject(open, kMaxWindowGroups, [&](size_t element) {
        const ObjectReader reader(document, element);
        groups.push_back(ReadGroup(reader));
        return reader.End();
    });
}

// The fields of a window record other than its arrays, which the reader of the object has read.
void ReadWindowFields(const ObjectReader& reader, WindowSessionSnapshot& window) {
    window.left = reader.Int(L"left", 0);
    window.top = reader.Int(L"top", 0);
    window.right = reader.Int(L"right", 0);
    window.bottom = reader.Int(L"bottom", 0);
    window.maximized = reader.Bool(L"maximized", false);
    window.sidebar_collapsed = static_cast<uint32_t>(reader.Int(L"sidebarCollapsed", 0));
    window.sidebar_hidden = static_cast<uint32_t>(reader.Int(L"sidebarHidden", 0));
    std::wstring storage;
    window.sidebar_order = ParseSidebarOrder(reader.StringView(L"sidebarOrder", storage));
    window.quick_access_hidden = static_cast<uint32_t>(reader.Int(L"quickAccessHidden", 0));
    window.starred_expanded = reader.Bool(L"starredExpanded", true);
    window.details_panel = reader.Int(L"detailsPanel", 0) != 0;
    window.details_panel_width = ReadPanelWidth(reader);
    window.details_preview_only = reader.Bool(L"detailsPreviewOnly", false);
    window.details_preview = reader.Bool(L"detailsPreview", true);
    window.active_tab = reader.Int(L"activeTab", 0);
    window.window_name = SanitizeWindowName(reader.String(L"windowName"));
    const int32_t color = reader.Int(L"windowColor", -1);
    window.window_color = color >= 0 && color <= 5 ? color : -1;
}

// Reads the window whose "{" is at `open`, a closed window's name too when `closed_name` is given,
// and returns one past it.
size_t ReadWindowAt(const Document& document, size_t open, WindowSessionSnapshot& window,
                    std::wstring* closed_name = nullptr) {
    const ObjectReader reader(document, open, [&](std::wstring_view key, size_t value) {
        if (document.text[value] != L'[') return kNone;
        if (key == L"tabGroups") return ReadGroupsAt(document, value, window.tab_groups);
        if (key == L"layoutTabs") return ReadTabsAt(document, value, window.layout_tabs);
        return kNone;
    });
    ReadWindowFields(reader, window);
    if (closed_name != nullptr) *closed_name = reader.String(L"closedName");
    return reader.End();
}

// Runs `read` (document, position of the object) on an object text given alone when it is one
// well-formed object, as the getters accept it; false otherwise.
template <typename Read>
bool ReadObjectText(std::wstring_view text, Read&& read) {
    if (!JsonIsObjectText(text, true)) return false;
    const Document document{text};
    read(document, SkipBlanks(text, 0));
    return true;
}

std::wstring SessionFilePath() {
    const std::wstring folder = GetUserDataDirectory();
    if (folder.empty()) return {};
    return folder + L"\\" + std::wstring(kSessionFileName);
}

}  // namespace

std::vector<int32_t> ParseSidebarOrder(std::wstring_view text) {
    std::vector<int32_t> order;
    ForEachField(text, std::numeric_limits<size_t>::max(), [&](std::wstring_view field) {
        if (field.empty() || !std::all_of(field.begin(), field.end(), SessionFileIsDigit)) return;
        int64_t value = 0;
        for (const wchar_t unit : field) value = std::min<int64_t>(value * 10 + (unit - L'0'), 8);
        if (value <= 7) order.push_back(static_cast<int32_t>(value));
    });
    // Orders saved before the Starred section existed lack its id; it goes where it is shown by
    // default, just behind OneDrive.
    if (!order.empty() && std::find(order.begin(), order.end(), 7) == order.end()) {
        const auto onedrive = std::find(order.begin(), order.end(), 6);
        order.insert(onedrive == order.end() ? order.begin() : std::next(onedrive), 7);
    }
    return NormalizeSidebarOrder(order);
}

bool ReadGroupSnapshots(std::wstring_view text, std::vector<GroupSessionSnapshot>& out) {
    out.clear();
    if (text.size() < 2 || text.front() != L'[' || text.back() != L']') return false;
    std::vector<std::wstring> elements;
    if (!JsonSplitObjects(text.substr(1, text.size() - 2), elements)) return false;
    for (const std::wstring& element : elements) {
        if (out.size() == kMaxWindowGroups) break;
        // An element that does not read is a group of defaults.
        GroupSessionSnapshot group = ReadGroup(ObjectReader());
        ReadObjectText(element, [&](const Document& document, size_t open) {
            group = ReadGroup(ObjectReader(document, open));
        });
        out.push_back(std::move(group));
    }
    return true;
}

bool ReadLayoutTabSnapshots(std::wstring_view text, std::vector<LayoutTabSnapshot>& out) {
    out.clear();
    if (text.size() < 2 || text.front() != L'[' || text.back() != L']') return false;
    std::vector<std::wstring> elements;
    if (!JsonSplitObjects(text.substr(1, text.size() - 2), elements)) return false;
    for (const std::wstring& element : elements) {
        if (out.size() == kMaxWindowTabs) break;
        LayoutTabSnapshot tab;
        const bool read = ReadObjectText(element, [&](const Document& document, size_t open) {
            ReadTabAt(document, open, tab);
        });
        // Every member of an element that does not read takes its default, the target too unless
        // the element names it.
        if (!read && element.find(L"\"target\"") != std::wstring::npos) tab.target = 0;
        out.push_back(std::move(tab));
    }
    return true;
}

WindowSessionSnapshot ReadWindowSnapshot(std::wstring_view text) {
    WindowSessionSnapshot window;
    if (!ReadObjectText(text, [&](const Document& document, size_t open) { ReadWindowAt(document, open, window); })) {
        ReadWindowFields(ObjectReader(), window);
    }
    return window;
}

bool ParseSessionJson(const std::wstring& text, SessionData& out) {
    JsonCursor cursor(text);
    if (!cursor.IsWholeObject()) return false;
    const Document document{text};

    std::vector<GroupSessionSnapshot> groups;
    std::vector<LayoutTabSnapshot> tabs;
    bool groups_read = false;
    bool tabs_read = false;
    std::vector<ClosedWindowSnapshot> closed;
    out.windows.clear();
    const ObjectReader top(document, SkipBlanks(text, 0), [&](std::wstring_view key, size_t value) -> size_t {
        if (text[value] != L'[') return kNone;
        if (key == L"tray") {
            const size_t end = document.ContainerEnd(value);
            out.tray.ReadJson(std::wstring_view(text).substr(value, end - value));
            return end;
        }
        if (key == L"undo") {
            const size_t end = document.ContainerEnd(value);
            out.undo.assign(text, value, end - value);
            return end;
        }
        if (key == L"tabGroups") {
            groups_read = true;
            return ReadGroupsAt(document, value, groups);
        }
        if (key == L"layoutTabs") {
            tabs_read = true;
            return ReadTabsAt(document, value, tabs);
        }
        if (key == L"windows") {
            return document.ForEachObject(value, kMaxSessionWindows, [&](size_t element) {
                out.windows.emplace_back();
                return ReadWindowAt(document, element, out.windows.back());
            });
        }
        if (key == L"closedWindows") {
            // Only the last five that have tabs are kept, so the walk holds no more than six at a
            // time however many the file lists.
            return document.ForEachObject(value, std::numeric_limits<size_t>::max(), [&](size_t element) {
                ClosedWindowSnapshot window;
                const size_t end = ReadWindowAt(document, element, window, &window.closed_name);
                if (!window.layout_tabs.empty()) {
                    closed.push_back(std::move(window));
                    if (closed.size() > kMaxClosedWindows) closed.erase(closed.begin());
                }
                return end;
            });
        }
        return kNone;
    });

    out.left = top.Int(L"left", 0);
    out.top = top.Int(L"top", 0);
    out.right = top.Int(L"right", 0);
    out.bottom = top.Int(L"bottom", 0);
    out.maximized = top.Bool(L"maximized", false);
    out.dark = top.Bool(L"dark", false);
    out.path = top.String(L"path");
    out.sidebar_collapsed = static_cast<uint32_t>(top.Int(L"sidebarCollapsed", 0));
    out.sidebar_hidden = static_cast<uint32_t>(top.Int(L"sidebarHidden", 0));
    std::wstring storage;
    out.sidebar_order = ParseSidebarOrder(top.StringView(L"sidebarOrder", storage));
    // Files before version 7 used the member for something else.
    out.quick_access_hidden = top.Int(L"version", 0) >= 7 ? static_cast<uint32_t>(top.Int(L"quickAccessHidden", 0)) : 0u;
    // Files from before the starred section have the key nowhere and show the section expanded.
    const bool names_starred = top.Find(L"starredExpanded") != kNone ||
                               std::wstring_view(text).find(L"\"starredExpanded\"") != std::wstring_view::npos;
    out.starred_expanded = names_starred ? top.Bool(L"starredExpanded", false) : true;
    out.details_panel = top.Int(L"detailsPanel", 0) != 0;
    out.details_preview_only = top.Bool(L"detailsPreviewOnly", false);
    out.details_preview = top.Bool(L"detailsPreview", true);
    out.details_panel_width = ReadPanelWidth(top);
    out.active_tab = top.Int(L"activeTab", 0);
    if (groups_read) out.tab_groups = std::move(groups);
    if (tabs_read) out.layout_tabs = std::move(tabs);

    if (out.windows.empty()) {
        WindowSessionSnapshot window;
        window.left = out.left;
        window.top = out.top;
        window.right = out.right;
        window.bottom = out.bottom;
        window.maximized = out.maximized;
        window.sidebar_collapsed = out.sidebar_collapsed;
        window.sidebar_hidden = out.sidebar_hidden;
        window.quick_access_hidden = out.quick_access_hidden;
        window.sidebar_order = out.sidebar_order;
        window.starred_expanded = out.starred_expanded;
        window.details_panel = out.details_panel;
        window.details_panel_width = out.details_panel_width;
        window.details_preview_only = out.details_preview_only;
        window.details_preview = out.details_preview;
        window.layout_tabs = out.layout_tabs;
        window.tab_groups = out.tab_groups;
        window.active_tab = out.active_tab;
        out.windows.push_back(std::move(window));
        out.focused_window = 0;
    } else {
        const int32_t last = static_cast<int32_t>(out.windows.size()) - 1;
        out.focused_window = std::clamp(top.Int(L"focusedWindow", 0), 0, last);
    }
    out.closed_windows = std::move(closed);
    return true;
}

bool LoadSession(SessionData& out) {
    const std::wstring path = SessionFilePath();
    if (path.empty()) return false;
    std::wstring text;
    if (!ReadTextFile(path, text) || text.empty()) return false;
    return ParseSessionJson(text, out);
}

bool SaveSessionFile(const std::wstring& text) {
    const std::wstring path = SessionFilePath();
    if (path.empty()) return false;
    return WriteFileAtomically(path, text);
}

}  // namespace quorl::app
