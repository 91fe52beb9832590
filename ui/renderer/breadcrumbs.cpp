// Breadcrumb segments and their places in the address box. The window hit test lays them out with
// the same rules to find the crumb under the pointer.

#include "ui/renderer/breadcrumbs.h"

#include "core/ui_language.h"
#include "ui/renderer/main_renderer.h"
#include "ui/view_model/pane_view.h"
#include "ui/graphics/text_formats.h"

#include <algorithm>

namespace quorl::ui {
namespace {

// Splits a location into crumbs, each with a label and the path a click on it opens, and places
// them side by side in the address box. BreadcrumbPath normalises the string, BreadcrumbSegments
// picks the form it has (empty, program, drive, network or plain path), and LayoutBreadcrumbs
// measures the labels and drops crumbs from the left until the rest fit. Paths grow by one
// component at a time, so that each folder crumb leads to the folder it names.
// BreadcrumbLocationOf gathers the fields of the pane that the layout reads.
constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
constexpr std::wstring_view kLongUncPrefix = L"\\\\?\\UNC\\";

// Adds a backslash only where the base lacks one, so a drive root does not get two: "C:\" and
// "Users" give "C:\Users", and that with "a" gives "C:\Users\a".
std::wstring Join(const std::wstring& base, const std::wstring& component) {
    if (base.empty()) return component;
    if (base.back() == L'\\') return base + component;
    return base + L'\\' + component;
}

// Pushes one segment per non-empty component of p from `pos` on.
void AddComponents(const std::wstring& p, size_t pos, std::wstring accumulated, std::vector<BreadcrumbSegment>& out) {
    while (pos < p.size()) {
        size_t end = p.find(L'\\', pos);
        if (end == std::wstring::npos) end = p.size();
        // A leading or doubled backslash gives an empty component, which is stepped over. For
        // "C:\Users" started at 2, the first round finds the backslash at 2 and adds nothing, and
        // the second starts at 3 and adds "Users".
        if (end > pos) {
            const std::wstring component = p.substr(pos, end - pos);
            accumulated = Join(accumulated, component);
            out.push_back(BreadcrumbSegment{component, accumulated});
        }
        pos = end + 1;
    }
}

}  // namespace

BreadcrumbLocation BreadcrumbLocationOf(const PaneView& pane) {
    BreadcrumbLocation location;
    location.location = pane.address;
    location.title = pane.title;
    location.search_view = pane.is_search;
    // One of scope and query is enough. With both empty the layout falls back to the crumbs of the
    // location itself.
    location.search_context = pane.is_search && !(pane.search_scope.empty() && pane.search_query.empty());
    location.scope = pane.search_scope;
    location.query = pane.search_query;
    location.location_program = pane.address_location;
    location.scope_program = pane.scope_location;
    return location;
}

std::wstring BreadcrumbPath(const std::wstring& location) {
    std::wstring p = location;
    // The longer prefix is tested first because it begins with the shorter one: "\\?\UNC\srv\data"
    // becomes "\\srv\data", where the second branch would leave "UNC\srv\data".
    if (p.size() > 7 && p.compare(0, kLongUncPrefix.size(), kLongUncPrefix) == 0) {
        p = L"\\\\" + p.substr(kLongUncPrefix.size());
    } else if (p.size() >= 4 && p.compare(0, kLongPrefix.size(), kLongPrefix) == 0) {
        p.erase(0, kLongPrefix.size());
    }
    while (p.size() > 1 && p.back() == L'\\') p.pop_back();
    return p;
}

std::vector<BreadcrumbSegment> BreadcrumbSegments(const std::wstring& location, const ProgramLocation& program) {
    const std::wstring p = BreadcrumbPath(location);

    std::vector<BreadcrumbSegment> out;
    if (p.empty()) {
        out.push_back(BreadcrumbSegment{LocalizedString(1048), {}});
        return out;
    }
    if (program.is_program) {
        const std::wstring& kind = program.kind;
        const std::wstring& argument = program.argument;
        if (kind == L"recycle") {
            out.push_back(BreadcrumbSegment{LocalizedString(1048), {}});
            out.push_back(BreadcrumbSegment{LocalizedString(1312), L"quorl:recycle"});
            return out;
        }
        // A kind without a text of its own below is shown as it is spelled.
        std::wstring label = kind;
        if (kind == L"search" || kind == L"saved-search") label = LocalizedString(1051);
        else if (kind == L"starred") label = LocalizedString(1049);
        else if (kind == L"recent") label = LocalizedString(1050);
        else if (kind == L"settings") label = LocalizedString(1000);
        else if (kind == L"tag") label = argument.empty() ? LocalizedString(1052) : argument;
        // The click path is the location as it was passed in, not the trimmed p.
        out.push_back(BreadcrumbSegment{label, location});
        return out;
    }
    if (p.size() >= 2 && p[1] == L':') {
        out.push_back(BreadcrumbSegment{LocalizedString(1048), {}});
        const std::wstring drive = p.substr(0, 2);
        out.push_back(BreadcrumbSegment{drive, drive + L'\\'});
        // The walk starts at the backslash after the colon. For "C:" alone, which is what "C:\" is
        // trimmed to, it adds nothing.
        AddComponents(p, 2, drive + L'\\', out);
        return out;
    }
    if (p.size() >= 2 && p[0] == L'\\' && p[1] == L'\\') {
        // The search starts behind the two leading backslashes. For "\\srv\data\x" it stops at 5,
        // so the server is "srv" with the path "\\srv", and the share "data" gets "\\srv\data".
        size_t end = p.find(L'\\', 2);
        if (end == std::wstring::npos) end = p.size();
        const std::wstring server = p.substr(2, end - 2);
        std::wstring accumulated = L"\\\\" + server;
        out.push_back(BreadcrumbSegment{server, accumulated});
        if (end < p.size()) {
            size_t shareEnd = p.find(L'\\', end + 1);
            if (shareEnd == std::wstring::npos) shareEnd = p.size();
            const std::wstring share = p.substr(end + 1, shareEnd - end - 1);
            if (!share.empty()) {
                accumulated += L'\\' + share;
                out.push_back(BreadcrumbSegment{share, accumulated});
            }
            // When the share ends the path, shareEnd + 1 lies beyond its end and the loop in
            // AddComponents does not run.
            AddComponents(p, shareEnd + 1, accumulated, out);
        }
        return out;
    }
    AddComponents(p, 0, {}, out);
    return out;
}

std::vector<BreadcrumbSegment> MainRenderer::BreadcrumbSegments(const std::wstring& location,
                                                                const ProgramLocation& program) const {
    return ui::BreadcrumbSegments(location, program);
}

void MainRenderer::LayoutBreadcrumbs(const BreadcrumbLocation& location, float width, std::vector<BreadcrumbItem>& out) {
    out.clear();
    std::vector<BreadcrumbSegment> segments;
    if (location.search_view && location.search_context) {
        segments = ui::BreadcrumbSegments(location.scope, location.scope_program);
        // The query crumb comes last and leads back to the search itself, while the crumbs before
        // it lead to the scope's folders.
        segments.push_back(BreadcrumbSegment{location.query.empty() ? LocalizedString(1051) : location.query,
                                             location.location});
    } else {
        segments = ui::BreadcrumbSegments(location.location, location.location_program);
        const ProgramLocation& program = location.location_program;
        // The Recycle Bin has two crumbs with fixed names and a search keeps its localized one, so
        // neither takes the pane's title.
        if (program.is_program && program.kind != L"recycle" && program.kind != L"search" &&
            !location.title.empty() && segments.size() == 1) {
            segments.front().label = location.title;
        }
    }
    const float s = scale;
    const float pad = 4.0f * s;
    const float gap = 14.0f * s;
    const D2D1_RECT_F box = AddressBarRect(width);
    const float available = std::max(0.0f, box.right - box.left - 2.0f * pad);
    IDWriteFactory* factory = compositor ? compositor->dwriteFactory.Get() : nullptr;
    IDWriteTextFormat* format = compositor ? compositor->bodyFormat.Get() : nullptr;
    std::vector<float> widths;
    widths.reserve(segments.size());
    float total = 0.0f;
    for (const BreadcrumbSegment& segment : segments) {
        // The 16 DIP are 8 of padding on either side of the label; DrawAddressBox starts the text
        // 8 DIP into the crumb to match.
        widths.push_back(MeasureTextWidthCached(factory, format, segment.label) + 16.0f * s);
        total += widths.back();
    }
    if (!segments.empty()) total += gap * static_cast<float>(segments.size() - 1);
    size_t first = 0;
    // The last crumb stays even when it alone is too wide; the box clips it.
    while (total > available && segments.size() - first > 1) {
        // A dropped crumb takes its gap along. With widths 60, 80 and 100 and gaps of 14 the total
        // is 268; for 200 available the first crumb goes and 194 remain.
        total -= widths[first] + gap;
        ++first;
    }
    float x = box.left + pad;
    for (size_t i = first; i < segments.size(); ++i) {
        BreadcrumbItem item;
        // The first kept crumb starts at the left padding whatever was dropped, so indices into
        // the result count visible crumbs, not segments.
        item.rect = D2D1_RECT_F{x, box.top + 2.0f * s, x + widths[i], box.bottom - 2.0f * s};
        item.label = std::move(segments[i].label);
        item.path = std::move(segments[i].path);
        out.push_back(std::move(item));
        x += widths[i] + gap;
    }
}

}  // namespace quorl::ui
