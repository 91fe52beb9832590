/*
 * Carries tag changes between processes as text and queues them on the receiving side.
 * BuildTagBatch writes the text, ParseTagBatch reads it back out of a WM_COPYDATA message, and
 * TagBatchStore::Add queues the result unless its id is still remembered. MergeTagBatches folds
 * neighbouring batches into groups. The queue and the remembered ids are part of the one state
 * that GetShellTagRunState returns.
 */
#include "app/places/tag_batch.h"

#include <cstring>
#include <string_view>

namespace quorl::app {

namespace {

constexpr std::wstring_view kTagBatchHeader = L"QUORL-TAG-2\n";

bool IsCleanBatchField(std::wstring_view text) {
    // The explicit length 3 keeps the NUL in the searched set; without it the view would end
    // before the NUL.
    return !text.empty() && text.find_first_of(std::wstring_view(L"\r\n\0", 3)) == std::wstring_view::npos;
}

}  // namespace

bool TagBatchStore::Add(TagBatch batch) {
    if (batch.tag.empty() || batch.path.empty()) return false;
    if (!batch.batch_id.empty()) {
        // The insertion doubles as the lookup. It comes after the check for empty fields, so a
        // batch refused there does not use up its id.
        if (!recent_ids.insert(batch.batch_id).second) return false;
        id_order.push_back(batch.batch_id);
        // The set and the queue shrink together: the 8193rd id pushes out the first, which would
        // then be accepted again.
        if (id_order.size() > kRememberedTagBatchIds) {
            recent_ids.erase(id_order.front());
            id_order.pop_front();
        }
    }
    pending.push_back(std::move(batch));
    return true;
}

ShellTagRunState& GetShellTagRunState() {
    static ShellTagRunState state;
    return state;
}

std::wstring BuildTagBatch(const TagBatch& batch) {
    if (!IsCleanBatchField(batch.tag) || !IsCleanBatchField(batch.path) || !IsCleanBatchField(batch.batch_id)) {
        return {};
    }
    std::wstring text(kTagBatchHeader);
    text += batch.remove == 1 ? L"remove\n" : L"add\n";
    text += batch.batch_id;
    text += L'\n';
    text += batch.tag;
    text += L'\n';
    text += batch.path;
    // 32767 units and the closing NUL make 65536 bytes, exactly the most that ParseTagBatch takes.
    if (text.size() > kMaxTagBatchUnits) return {};
    return text;
}

bool ParseTagBatch(const COPYDATASTRUCT* message, TagBatch& out) {
    if (message == nullptr || message->dwData != kTagBatchCopyData || message->lpData == nullptr) return false;
    const DWORD bytes = message->cbData;
    if (bytes < 4 || bytes % 2 != 0 || bytes > 65536) return false;
    const size_t units = bytes / 2;
    // The sender's buffer need not be aligned for wchar_t.
    std::wstring data(units, L'\0');
    std::memcpy(data.data(), message->lpData, bytes);
    // The closing NUL has to be part of the message: "ab" arrives as 6 bytes and leaves 2 units of
    // text.
    if (data[units - 1] != L'\0') return false;
    std::wstring_view text(data.data(), units - 1);
    if (text.find(L'\0') != std::wstring_view::npos) return false;

    int32_t remove = 0;
    std::wstring_view id;
    std::wstring_view body = text;
    // A text without the header is read as tag, LF and path; it counts as an add and has no id, so
    // Add cannot recognise a repeat of it.
    if (text.size() >= kTagBatchHeader.size() && text.substr(0, kTagBatchHeader.size()) == kTagBatchHeader) {
        const size_t op_end = text.find(L'\n', kTagBatchHeader.size());
        if (op_end == std::wstring_view::npos) return false;
        const std::wstring_view op = text.substr(kTagBatchHeader.size(), op_end - kTagBatchHeader.size());
        if (op == L"add") {
            remove = 0;
        } else if (op == L"remove") {
            remove = 1;
        } else {
            return false;
        }
        const size_t id_end = text.find(L'\n', op_end + 1);
        if (id_end == std::wstring_view::npos) return false;
        id = text.substr(op_end + 1, id_end - op_end - 1);
        if (id.empty() || id.find(L'\r') != std::wstring_view::npos) return false;
        body = text.substr(id_end + 1);
    }
    const size_t tag_end = body.find(L'\n');
    if (tag_end == std::wstring_view::npos) return false;
    const std::wstring_view tag = body.substr(0, tag_end);
    const std::wstring_view path = body.substr(tag_end + 1);
    // The path is everything after the first LF, so a surplus line shows up here as an LF inside
    // the path and is refused.
    if (!IsCleanBatchField(tag) || !IsCleanBatchField(path)) return false;
    out.tag.assign(tag);
    out.path.assign(path);
    out.remove = remove;
    out.batch_id.assign(id);
    return true;
}

std::vector<TagBatchGroup> MergeTagBatches(const std::vector<TagBatch>& batches) {
    return MergeTagBatches(std::vector<TagBatch>(batches));
}

std::vector<TagBatchGroup> MergeTagBatches(std::vector<TagBatch>&& batches) {
    std::vector<TagBatchGroup> groups;
    for (TagBatch& batch : batches) {
        // Only the last group is compared: add, remove and add of one tag give three groups, which
        // keeps their order.
        if (groups.empty() || groups.back().tag != batch.tag || groups.back().remove != batch.remove) {
            groups.push_back({std::move(batch.tag), batch.remove, {}});
        }
        groups.back().paths.push_back(std::move(batch.path));
    }
    return groups;
}

}  // namespace quorl::app
