// What a completed operation leaves in the undo history, what undoes it, and how the Undo entry
// reads.

#include <utility>

#include "core/ui_language.h"
#include "ops/rename_item.h"
#include "ops/undo_history.h"

namespace quorl::ops {

namespace {

// The undo flag is what MakeUndoEntry tests first, so a finished inverse leaves no entry of its
// own; without it the next undo would only revert the last one.
OpRequest InverseOf(uint32_t type) {
    OpRequest request;
    request.type = type;
    request.undo = true;
    return request;
}

// "Copy a.txt" reads "copy a.txt" after "Undo ".
std::wstring LowerFirstAscii(std::wstring text) {
    // Only A to Z is shifted, as 'C' (67) to 'c' (99); an empty text or one that starts with any
    // other character passes unchanged.
    if (!text.empty() && text.front() >= L'A' && text.front() <= L'Z') text.front() = static_cast<wchar_t>(text.front() + 32);
    return text;
}

std::wstring UndoWord() { return ui::LocalizeChineseText(L"撤销"); }

}  // namespace

std::optional<UndoEntry> MakeUndoEntry(const OpRequest& request, const std::optional<std::vector<std::wstring>>& results,
                                       bool replacedItems) {
    if (request.undo || request.type == OpType::PermanentDelete || request.type == OpType::Restore ||
        request.type == OpType::EmptyRecycleBin) {
        return std::nullopt;
    }
    UndoEntry entry;
    entry.type = request.type;
    entry.sources = request.sources;
    if (results) entry.results = *results;
    entry.destination = request.dest;
    entry.name = request.name;
    // The stored form carries neither the group id nor its label, so an entry loaded from a
    // session has group 0 and UndoLast takes it alone.
    entry.groupId = request.groupId;
    entry.groupLabel = request.groupLabel;
    entry.undoable = true;
    // A missing result list and an empty one count alike here, since both leave entry.results
    // empty.
    if (request.type == OpType::Copy && (entry.results.empty() || replacedItems)) entry.undoable = false;
    return entry;
}

void AppendUndoEntry(std::deque<UndoEntry>& history, UndoEntry entry) {
    // The back is the newest end, where UndoLast takes its entries, so the surplus has to leave at
    // the front.
    history.push_back(std::move(entry));
    while (history.size() > kUndoHistoryLimit) history.pop_front();
}

// Works from the entry alone. An entry with nothing to undo, or of a type not listed, gives an
// empty list, which UndoLast counts as neither queued nor refused.
std::vector<OpRequest> UndoInverseRequests(const UndoEntry& entry) {
    std::vector<OpRequest> inverse;
    // Results pair with sources by index. With three sources and two results, index 2 takes the
    // path worked out from the entry instead. The text is returned as a copy, so a temporary
    // passed as `otherwise` may end with the call.
    auto resultOr = [&](size_t i, const std::wstring& otherwise) {
        return i < entry.results.size() ? entry.results[i] : otherwise;
    };
    switch (entry.type) {
        case OpType::Copy: {
            // Only the copies the transfer reported go: anything else under their names may be
            // older and the user's.
            if (entry.results.empty()) break;
            OpRequest remove = InverseOf(OpType::Delete);
            remove.sources = entry.results;
            inverse.push_back(std::move(remove));
            break;
        }
        case OpType::Move:
            // One request per source, because a request has a single destination and the sources
            // may come from different folders. For C:\a\x.txt moved to D:\b and recorded there as
            // D:\b\x (2).txt, the source is that result, the destination C:\a and the name x.txt,
            // so the old name returns too.
            for (size_t i = 0; i < entry.sources.size(); ++i) {
                OpRequest back = InverseOf(OpType::Move);
                back.sources = {resultOr(i, JoinPath(entry.destination, PathLeafName(entry.sources[i])))};
                back.dest = ParentFolderPath(entry.sources[i]);
                back.name = PathLeafName(entry.sources[i]);
                inverse.push_back(std::move(back));
            }
            break;
        case OpType::Delete: {
            OpRequest restore = InverseOf(OpType::Restore);
            restore.sources = entry.sources;
            inverse.push_back(std::move(restore));
            break;
        }
        case OpType::Rename: {
            if (entry.sources.empty()) break;
            OpRequest back = InverseOf(OpType::Rename);
            // The item is looked for beside its old path under the new name: C:\a\old.txt renamed
            // to new.txt gives the source C:\a\new.txt and the name old.txt.
            back.sources = {JoinPath(ParentFolderPath(entry.sources.front()), entry.name)};
            back.name = PathLeafName(entry.sources.front());
            inverse.push_back(std::move(back));
            break;
        }
        case OpType::NewFolder:
        case OpType::NewTextDocument: {
            OpRequest remove = InverseOf(OpType::Delete);
            remove.sources = entry.sources;
            // A new folder that was filled since holds the user's work: it stays.
            remove.only_if_empty = entry.type == OpType::NewFolder;
            inverse.push_back(std::move(remove));
            break;
        }
        case OpType::BatchRename:
            // Last rename first, so that a name taken over later is free again before its earlier
            // owner needs it. After b to c and then a to b, going back starts with b to a and then
            // c to b; the other order would find b still occupied. The test comes before the
            // decrement, so index 0 is handled and an empty list runs no round.
            for (size_t i = entry.sources.size(); i-- > 0;) {
                OpRequest back = InverseOf(OpType::Rename);
                back.sources = {resultOr(i, JoinPath(ParentFolderPath(entry.sources[i]), entry.name))};
                back.name = PathLeafName(entry.sources[i]);
                inverse.push_back(std::move(back));
            }
            break;
        default:
            break;
    }
    return inverse;
}

std::wstring UndoEntryLabel(const UndoEntry& entry) {
    const bool chinese = ui::IsChineseUi();
    if (!entry.undoable) {
        const std::wstring verb = OperationVerb(entry.type);
        if (chinese) return UndoWord() + verb + ui::LocalizeChineseText(L"（不支持）");
        return L"Undo " + LowerFirstAscii(verb) + L" (not supported)";
    }
    // A group label names the whole user action, which fits because UndoLast takes the entries of
    // a group together. Without one the entry is dressed as a request merely to get its
    // description; that request is never queued.
    std::wstring text = entry.groupLabel;
    if (text.empty()) {
        OpRequest described;
        described.type = entry.type;
        described.sources = entry.sources;
        described.dest = entry.destination;
        described.name = entry.name;
        text = DescribeRequest(described);
    }
    return chinese ? UndoWord() + text : L"Undo " + LowerFirstAscii(std::move(text));
}

std::wstring UndoNotSupportedText(const UndoEntry& entry) {
    // The unknown results are tested first, so a copy that also replaced items gets that text.
    if (entry.type == OpType::Copy) {
        // A copy is kept from undo when it replaced items, which its undo could not bring back, or
        // when the copies it made are not known.
        if (entry.results.empty()) {
            return ui::PickLocalized(L"复制结果未知，无法撤销此复制",
                                     L"This copy cannot be undone: the items it made are not known");
        }
        return ui::PickLocalized(L"此复制替换了原有项目，无法撤销",
                                 L"This copy cannot be undone: it replaced items that cannot be brought back");
    }
    // MakeUndoEntry marks nothing but copies as not undoable, so an entry of another type gets
    // here through a stored history whose "sup" value was not true.
    return ui::PickLocalized(L"回收站删除暂不支持撤销", L"Undo is not supported for items moved to the Recycle Bin");
}

}  // namespace quorl::ops
