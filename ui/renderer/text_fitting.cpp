// The renderer's measured widths of row texts and the path fitting that keeps the last component.

#include "ui/renderer/text_fitting.h"

#include <algorithm>
#include <vector>

#include "ui/renderer/main_renderer.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/zintra_engine.h"

namespace quorl::ui {

namespace {

constexpr wchar_t kTextFittingSeparator = L'\\';
constexpr std::wstring_view kElidedFolders = L"\u2026\\";

}  // namespace

size_t TextKeyHash::operator()(const std::wstring& key) const noexcept {
    return static_cast<size_t>(ZintraTextHash(key));
}

// Returns 0 for an empty text, an unknown role or a missing format, and does so before the cache
// is touched, so such a 0 is not remembered for a later call.
float MainRenderer::MeasureText(std::wstring_view text, int role) const {
    if (text.empty() || !compositor) return 0.0f;
    IDWriteTextFormat* format = nullptr;
    if (role == kRowTextRole) format = compositor->secondaryFormat.Get();
    if (role == kSmallTextRole) format = compositor->smallFormat.Get();
    if (!format) return 0.0f;

    MeasuredTextCache& cache = measuredTexts;
    if (cache.scale != scale || cache.widths.size() > MeasuredTextCache::kLimit) {
        cache.widths.clear();
        cache.scale = scale;
    }
    // The leading letter keeps the widths of one text in the two formats apart; it is cut off
    // again before DirectWrite measures.
    cache.key.assign(1, role == kRowTextRole ? L'n' : L's');
    cache.key.append(text);
    const auto found = cache.widths.find(cache.key);
    if (found != cache.widths.end()) return found->second;

    float engineWidth = 0.0f;
    if (!compositor->TryZintraMeasureText(text, format, &engineWidth, nullptr)) engineWidth = 0.0f;
    const float directWriteWidth =
        MeasureTextWidthCached(compositor->dwriteFactory.Get(), format, cache.key.substr(1));
    // The larger of the two widths is kept, so the room is enough for either engine. When the
    // first cannot measure, its 0 leaves DirectWrite's width.
    const float width = std::max(engineWidth, directWriteWidth);
    cache.widths.emplace(cache.key, width);
    return width;
}

// For C:\a\b\c\f.txt the tries are C:\…\b\c\f.txt, C:\…\c\f.txt and C:\…\f.txt, and the first that
// fits is taken.
FittedPath FitPathParts(std::wstring_view path, float width, const TextWidthMeasure& measure) {
    FittedPath whole{std::wstring(path), std::wstring()};
    if (path.empty() || measure(path) <= width) return whole;
    const size_t last = path.rfind(kTextFittingSeparator);
    // A text without a last component is the caller's to shorten.
    if (last == std::wstring_view::npos || last + 1 == path.size()) return whole;

    FittedPath fitted;
    fitted.namePart.assign(path.substr(last + 1));
    // The components before the last separator; a path starting with "\\" begins with two empty ones.
    std::vector<std::wstring_view> components;
    // Stops once the start has passed the last separator, so the name does not become a component.
    for (size_t start = 0; start <= last;) {
        const size_t end = path.find(kTextFittingSeparator, start);
        if (end == std::wstring_view::npos || end > last) break;
        components.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    std::wstring root;
    if (!components.empty()) {
        root.assign(components.front());
        root.push_back(kTextFittingSeparator);
    }
    std::wstring candidate;
    std::wstring shown;
    // The root is left out of the count, since it is already in front of the ellipsis and would
    // otherwise appear twice.
    const size_t most = components.empty() ? 0 : std::min<size_t>(components.size() - 1, 2);
    // The test comes before the decrement, so the unsigned counter also serves the round with no
    // folder kept.
    for (size_t kept = most + 1; kept-- > 0 && !components.empty();) {
        candidate = root;
        candidate += kElidedFolders;
        for (size_t i = components.size() - kept; i < components.size(); ++i) {
            candidate += components[i];
            candidate.push_back(kTextFittingSeparator);
        }
        shown = candidate + fitted.namePart;
        if (measure(shown) <= width) {
            fitted.folderPart = std::move(candidate);
            return fitted;
        }
    }
    // Reached when no try fitted or there was no root to try. This form is not measured, so it may
    // still be too wide.
    fitted.folderPart.assign(kElidedFolders);
    return fitted;
}

}  // namespace quorl::ui
