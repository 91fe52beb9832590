/*
 * Hands out wrapped, centred text layouts from a cache that serves one format and one text
 * generation at a time. A request first empties the cache if either has changed, then builds a key
 * from the text, the box and the highlight ranges, and lays the text out only when that key is not
 * found. The caller gets a plain pointer, as the cache entry keeps the reference.
 */
#include "ui/renderer/wrapped_name_layouts.h"

#include <cmath>

#include "ui/graphics/text_formats.h"

namespace quorl::ui {

using Microsoft::WRL::ComPtr;

namespace {

// Boxes are told apart by quarter pixels.
void AppendQuarters(std::wstring& key, float value) {
    // Widths 96.0 and 96.1 both give 384 and share the layout made for the first; 96.2 gives 385
    // and a layout of its own.
    key += std::to_wstring(std::lround(value * 4.0f));
    key.push_back(L':');
}

}  // namespace

void WrappedNameLayouts::Clear() {
    entries_.clear();
    format_.Reset();
}

WrappedNameLayouts::Layout WrappedNameLayouts::Get(IDWriteFactory* factory, IDWriteTextFormat* format,
                                                   const std::wstring& text, float width, float height,
                                                   const std::vector<HighlightRange>& ranges) {
    if (!factory || !format || text.empty()) return {};
    // The format is held, so that a format made in its place cannot take its address.
    if (format_.Get() != format || generation_ != TextGeneration()) {
        Clear();
        format_ = format;
        generation_ = TextGeneration();
    }
    key_.assign(text);
    key_.push_back(L'\u001F');
    AppendQuarters(key_, width);
    AppendQuarters(key_, height);
    for (const HighlightRange& range : ranges) {
        key_ += std::to_wstring(range.start);
        key_.push_back(L'+');
        key_ += std::to_wstring(range.length);
        key_.push_back(L',');
    }
    if (const auto found = entries_.find(key_); found != entries_.end()) {
        return {found->second.layout.Get(), found->second.height};
    }

    ComPtr<IDWriteTextLayout> layout;
    if (FAILED(factory->CreateTextLayout(text.c_str(), static_cast<UINT32>(text.size()), format, width, height,
                                         &layout)) ||
        !layout) {
        return {nullptr, height};
    }
    layout->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
    layout->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
    layout->SetWordWrapping(DWRITE_WORD_WRAPPING_WRAP);
    const DWRITE_TRIMMING none{DWRITE_TRIMMING_GRANULARITY_NONE, 0, 0};
    layout->SetTrimming(&none, nullptr);
    DWRITE_TEXT_METRICS metrics{};
    const float textHeight = SUCCEEDED(layout->GetMetrics(&metrics)) ? metrics.height : height;
    ++made_;
    // The limit is checked before the insertion: clearing afterwards would release the very layout
    // whose pointer is returned.
    if (entries_.size() >= kLimit) entries_.clear();
    Entry& entry = entries_[key_];
    entry.layout = std::move(layout);
    entry.height = textHeight;
    return {entry.layout.Get(), entry.height};
}

}  // namespace quorl::ui
