/*
 * Composes the words and titles shown for an operation, splits and joins paths, and prepares a
 * status for display. The texts start from one table indexed by operation type, read through
 * WordsOf, so an unknown type gets general words instead of an out-of-range read. Verbs follow the
 * interface language, while the progress words exist in English only; the title functions
 * therefore build their Chinese form from the verb. Nothing here keeps state between calls.
 */
#include "ops/op_request.h"

#include <cwctype>
#include <utility>

#include "common/path_text.h"
#include "core/ui_language.h"
#include "ops/ops_manager.h"

namespace quorl::ops {

namespace {

struct TypeWords {
    const wchar_t* english;
    const wchar_t* chinese;
    const wchar_t* progress;
};

// Indexed by the OpType value, so the rows must stay in that order: row 0 is Copy, row 9 is Batch
// rename. A new type needs its row at the matching position.
constexpr TypeWords kTypeWords[] = {
    {L"Copy", L"复制", L"Copying"},
    {L"Move", L"移动", L"Moving"},
    {L"Delete", L"删除", L"Deleting"},
    {L"Permanently delete", L"永久删除", L"Permanently deleting"},
    {L"Rename", L"重命名", L"Renaming"},
    {L"New folder", L"新建文件夹", L"Creating folder"},
    {L"New text document", L"新建文本文档", L"Creating text document"},
    {L"Restore", L"还原", L"Restoring"},
    {L"Empty Recycle Bin", L"清空回收站", L"Emptying Recycle Bin"},
    {L"Batch rename", L"批量重命名", L"Batch renaming"},
};

constexpr TypeWords kOtherWords{L"Operation", L"操作", L"Working"};

const TypeWords& WordsOf(uint32_t type) {
    // Type 9 reads the last row; 10 and above fall back to the general words.
    return type < std::size(kTypeWords) ? kTypeWords[type] : kOtherWords;
}

// Whether the name's extension (from its last dot) is ".txt" in any letter case.
bool HasTxtExtension(const std::wstring& name) {
    const size_t dot = name.rfind(L'.');
    // The dot and three letters make 4: a.txt has 5 characters with the dot at 1. This also
    // guarantees that the three reads below stay inside the name.
    if (dot == std::wstring::npos || name.size() - dot != 4) return false;
    return name[dot + 1] != 0 && std::towlower(name[dot + 1]) == L't' && std::towlower(name[dot + 2]) == L'x' &&
           std::towlower(name[dot + 3]) == L't';
}

}  // namespace

std::wstring OperationVerb(uint32_t type) {
    const TypeWords& words = WordsOf(type);
    // PickLocalized takes the Chinese text first, the reverse of the field order in TypeWords.
    return ui::PickLocalized(words.chinese, words.english);
}

std::wstring OperationProgressName(uint32_t type) { return WordsOf(type).progress; }

std::wstring DescribeRequest(const OpRequest& request) {
    std::wstring text = OperationVerb(request.type);
    if (request.type == OpType::NewTextDocument && !request.sources.empty() &&
        !HasTxtExtension(PathLeafName(request.sources.front()))) {
        // A document of another type is not a "text document" to the user.
        text = ui::PickLocalized(L"创建", L"Create");
    }
    // Emptying the bin is described by its verb alone, without an item name or count.
    if (request.type == OpType::EmptyRecycleBin) return text;
    text += L' ';
    if (!request.sources.empty()) text += PathLeafName(request.sources.front());
    const std::wstring count = std::to_wstring(request.sources.size());
    // Only the first source is named; the count covers all of them, the named one included.
    if (request.sources.size() >= 2) {
        text += ui::IsChineseUi() ? L" 等 " + count + L" 项" : L" (" + count + L" items)";
    }
    if (request.type == OpType::Copy || request.type == OpType::Move) {
        // A Copy or Move shows its whole destination folder, a Rename just the new name.
        text += L" \u2192 " + DisplayPath(request.dest);
    } else if (request.type == OpType::Rename) {
        text += L" \u2192 " + request.name;
    } else if (request.type == OpType::BatchRename && request.sources.size() >= 2) {
        text += ui::IsChineseUi() ? L" " + count + L" 项" : L" \u00b7 " + count + L" items";
    }
    return text;
}

std::wstring PreparingTitle(uint32_t type) {
    if (ui::IsChineseUi()) return ui::LocalizeChineseLiteral(L"正在准备") + OperationVerb(type) + L"\u2026";
    return OperationProgressName(type) + L" \u2014 preparing\u2026";
}

std::wstring RunningTitle(uint32_t type, uint64_t count) {
    const std::wstring number = std::to_wstring(count);
    if (ui::IsChineseUi()) {
        return ui::LocalizeChineseLiteral(L"正在") + OperationVerb(type) + L" " + number +
               ui::LocalizeChineseLiteral(L" 个项目");
    }
    // Only exactly 1 takes the singular, so zero gives "0 items".
    return OperationProgressName(type) + L" " + number + (count == 1 ? L" item" : L" items");
}

std::wstring PathLeafName(const std::wstring& path) {
    std::wstring trimmed = path;
    // The size check keeps a lone backslash from being trimmed; the search then finds it and
    // returns the empty text after it.
    if (trimmed.size() > 1 && trimmed.back() == L'\\') trimmed.pop_back();
    const size_t slash = trimmed.find_last_of(L"\\/");
    return slash == std::wstring::npos ? trimmed : trimmed.substr(slash + 1);
}

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
    if (folder.empty()) return name;
    if (folder.back() == L'\\') return folder + name;
    return folder + L'\\' + name;
}

// Works on its own copy, so the texts and percent the caller keeps are not altered. A finished
// status shows 100 even if its percent was still -1 for unknown.
OpStatus MakeDisplayStatus(OpStatus status) {
    if (status.phase == kPhaseFinished) status.percent = 100.0f;
    for (std::wstring* text : {&status.title, &status.message, &status.sourceText, &status.destinationText,
                               &status.currentItem}) {
        *text = PlainPathsInText(*text);
    }
    return status;
}

}  // namespace quorl::ops
