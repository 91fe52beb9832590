/*
 * Turns a drain's failures into one title and detail for a pane's notice line. TagSyncNotice
 * remembers what it last put there and compares it with the line, so it can replace or clear its
 * own text without touching that of others. Update picks one failure, and TagSyncFailureText words
 * it.
 */
#include "app/places/tag_sync_notice.h"

#include <iterator>

#include "core/ui_language.h"

namespace quorl::app {

const wchar_t* TagAdsFailureKindWord(uint32_t kind) {
    switch (kind) {
        case kTagAdsJournalRead:
            return L"journal-read";
        case kTagAdsJournalWrite:
            return L"journal-write";
        case kTagAdsStreamWrite:
            return L"stream-write";
        case kTagAdsPending:
            return L"pending";
        default:
            return L"unknown";
    }
}

std::wstring TagSyncFailureText(const TagAdsFailure& failure) {
    if (failure.no_stream_support) {
        std::wstring text = ui::LocalizedString(kTagSyncNoStreamSupportText);
        static constexpr wchar_t kPathField[] = L"{path}";
        // The field has six characters, so a text of five or fewer cannot hold it. A text without
        // the field is returned unchanged.
        const size_t field = text.size() > 5 ? text.find(kPathField) : std::wstring::npos;
        // std::size counts the closing null too: 7 - 1 = 6 characters are replaced.
        if (field != std::wstring::npos) text.replace(field, std::size(kPathField) - 1, failure.path);
        return text;
    }
    std::wstring text = ui::PickLocalized(L"\u6587\u4EF6\u6807\u7B7E\u5143\u6570\u636E\u540C\u6B65\u5C1A\u672A\u5B8C"
                                          L"\u6210\uFF1B\u5F85\u91CD\u8BD5\u3002",
                                          L"File tag metadata sync is pending retry.");
    text += L' ';
    text += failure.path;
    text += L" (";
    text += TagAdsFailureKindWord(failure.kind);
    text += L", ";
    text += std::to_wstring(failure.error);
    text += L')';
    return text;
}

void TagSyncNotice::Update(const std::vector<TagAdsFailure>& failures, std::wstring& pane_title,
                           std::wstring& pane_detail, bool active) {
    // An empty detail means this notice shows nothing, so a blank line is not mistaken for its
    // own. The comparison must come before the two fields are cleared.
    const bool ours = !detail.empty() && pane_title == title && pane_detail == detail;
    title.clear();
    detail.clear();
    if (failures.empty()) {
        if (ours) {
            pane_title.clear();
            pane_detail.clear();
        }
        return;
    }
    if (!ours && !(active && pane_title.empty() && pane_detail.empty())) return;
    // A "pending" entry only says that more follows; a real failure says what the user can act on.
    const TagAdsFailure* shown = &failures.back();
    // The search runs from the end, so the latest real failure wins. For "stream-write",
    // "pending", "pending" the first entry is shown; if all are "pending", the last one stays
    // chosen.
    for (auto it = failures.rbegin(); it != failures.rend(); ++it) {
        if (it->kind != kTagAdsPending) {
            shown = &*it;
            break;
        }
    }
    title = ui::PickLocalized(L"\u6587\u4EF6\u6807\u7B7E\u540C\u6B65", L"File tag sync");
    detail = TagSyncFailureText(*shown);
    pane_title = title;
    pane_detail = detail;
}

}  // namespace quorl::app
