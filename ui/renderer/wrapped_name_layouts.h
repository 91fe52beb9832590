#pragma once

// The text layouts of item names wrapped under their pictures, made once and drawn again frame after
// frame: a large-icon view shows the same names in the same boxes until it scrolls or changes, and
// shaping every name anew would cost most of its frame. UI thread only.

#include <dwrite.h>
#include <wrl/client.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/renderer/text_fitting.h"
#include "ui/graphics/search_highlight.h"

namespace quorl::ui {

class WrappedNameLayouts {
public:
    // Past this many layouts the cache starts again empty.
    static constexpr size_t kLimit = 1024;

    struct Layout {
        // Owned by the cache; valid until the next call.
        IDWriteTextLayout* layout = nullptr;
        // The laid-out text's height, or the box's when its metrics cannot be read.
        float height = 0.0f;
    };

    // The layout of `text` in `format` in a box `width` x `height`: centred, aligned to the top,
    // wrapping at words and never trimmed. Made on first need and kept for that text, box and set of
    // highlight ranges (whose drawing spaces the characters of the layout) while the format and the
    // text generation stay the same; either changing empties the cache. Null layout when it cannot be
    // made.
    Layout Get(IDWriteFactory* factory, IDWriteTextFormat* format, const std::wstring& text, float width, float height,
               const std::vector<HighlightRange>& ranges);

    size_t Size() const { return entries_.size(); }
    // How many layouts were made so far.
    uint64_t Made() const { return made_; }
    void Clear();

private:
    struct Entry {
        Microsoft::WRL::ComPtr<IDWriteTextLayout> layout;
        float height = 0.0f;
    };
    Microsoft::WRL::ComPtr<IDWriteTextFormat> format_;
    uint64_t generation_ = 0;
    std::unordered_map<std::wstring, Entry, TextKeyHash> entries_;
    // The key being looked up, kept to save an allocation per lookup.
    std::wstring key_;
    uint64_t made_ = 0;
};

}  // namespace quorl::ui
