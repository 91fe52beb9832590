/*
 * Turns the map of pending stream writes into one flat text and back. Every text field is preceded
 * by its length, so paths and names may hold colons, digits or line breaks without escaping. The
 * writer emits the fields in the order in which the parser asks for them, while a JournalReader
 * carries the position through the text. Parsing fills a local map that is handed over only at the
 * end, so a damaged text yields no entries rather than some.
 */
#include "app/places/tag_ads_journal_text.h"

#include <cstdint>
#include <utility>

#include "app/places/places_catalog.h"

namespace quorl::app {

namespace {

// The length counts wchar_t units, not bytes: "ab" becomes "2:ab" and an empty text "0:".
void AppendJournalCounted(std::wstring& text, const std::wstring& value) {
    text += std::to_wstring(value.size());
    text += L':';
    text += value;
}

// Walks a journal text; every read either moves past what it read or fails.
class JournalReader {
public:
    explicit JournalReader(std::wstring_view text) : text_(text) {}

    bool AtEnd() const { return position_ >= text_.size(); }

    // One or more digits followed by ":". The limit is checked before each further digit, so no
    // run of digits can overflow.
    bool Number(uint32_t& value) {
        uint32_t read = 0;
        size_t digits = 0;
        while (position_ < text_.size() && text_[position_] >= L'0' && text_[position_] <= L'9') {
            // A value of exactly 16000000 still takes one more digit, so the largest result is
            // 160000009, which fits 32 bits.
            if (read > kTagAdsJournalNumberLimit) return false;
            read = read * 10 + static_cast<uint32_t>(text_[position_] - L'0');
            ++position_;
            ++digits;
        }
        if (digits == 0 || position_ >= text_.size() || text_[position_] != L':') return false;
        ++position_;
        value = read;
        return true;
    }

    bool Counted(std::wstring& value) {
        uint32_t length = 0;
        // Number leaves position_ no further than the end of the text, so the subtraction cannot
        // wrap.
        if (!Number(length) || length > text_.size() - position_) return false;
        value.assign(text_.substr(position_, length));
        position_ += length;
        return true;
    }

private:
    std::wstring_view text_;
    // Starting behind the header relies on ParseTagAdsJournal having compared it first.
    size_t position_ = kTagAdsJournalHeaderLength;
};

}  // namespace

std::wstring TagAdsJournalText(const TagAdsPendingMap& pending) {
    std::wstring text = kTagAdsJournalHeader;
    // The key is not written; the parser derives it again from the path.
    for (const auto& [key, update] : pending) {
        AppendJournalCounted(text, update.path);
        text += std::to_wstring(update.records.size());
        text += L':';
        for (const TagStreamRecord& record : update.records) {
            AppendJournalCounted(text, record.id);
            AppendJournalCounted(text, record.name);
            // The mask keeps the number within the parser's colour limit: 0xFF112233 is written as
            // 1122867.
            text += std::to_wstring(record.rgb & 0xFFFFFFu);
            text += L':';
        }
    }
    return text;
}

bool ParseTagAdsJournal(std::wstring_view text, TagAdsPendingMap& pending) {
    pending.clear();
    if (text.size() < kTagAdsJournalHeaderLength ||
        text.substr(0, kTagAdsJournalHeaderLength) != std::wstring_view(kTagAdsJournalHeader)) {
        return false;
    }
    TagAdsPendingMap read;
    JournalReader reader(text);
    while (!reader.AtEnd()) {
        TagAdsUpdate update;
        uint32_t count = 0;
        if (!reader.Counted(update.path) || update.path.empty()) return false;
        if (!reader.Number(count) || count > kTagAdsJournalRecordLimit) return false;
        for (uint32_t i = 0; i < count; ++i) {
            TagStreamRecord record;
            uint32_t colour = 0;
            if (!reader.Counted(record.id) || !reader.Counted(record.name)) return false;
            if (!reader.Number(colour) || colour > kTagAdsJournalColourLimit) return false;
            record.rgb = colour;
            update.records.push_back(std::move(record));
        }
        // Taken before the update, path included, is moved into the map.
        std::wstring key = PathKey(update.path);
        if (key.empty()) return false;
        read.insert_or_assign(std::move(key), std::move(update));
    }
    pending = std::move(read);
    return true;
}

}  // namespace quorl::app
