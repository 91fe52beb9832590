/*
 * Turns name verdicts and Win32 error codes into sentences in the UI language. Each function
 * switches over a code, groups those that call for the same advice and picks one of two literals.
 * The error lookups form a chain: NewItemErrorText answers the few codes that read differently for
 * a new item and passes the others to FileErrorText, which passes what it doesn't know to
 * SystemErrorText. Nothing is stored here, so the language is asked for again at each call.
 */
#include "ops/shell_op_texts.h"

#include "core/ui_language.h"
#include "fs/leaf_name.h"
#include "ops/transfer_utilities.h"

namespace quorl::ops {

namespace {

std::wstring Pick(const wchar_t* chinese, const wchar_t* english) { return ui::PickLocalized(chinese, english); }

}  // namespace

std::wstring CanceledText() { return Pick(L"已取消", L"Canceled"); }
std::wstring CompletedSuffix() { return Pick(L" 完成", L" completed"); }
std::wstring InvalidNameText() { return Pick(L"名称无效", L"Invalid name"); }
std::wstring OperationFailedText() { return Pick(L"操作失败", L"Operation failed"); }
std::wstring TargetNameExistsText() { return Pick(L"目标名称已存在", L"The target name already exists"); }

// Validates the name again instead of taking a verdict, so it has to be given the same text that
// was refused.
std::wstring NameProblemText(const std::wstring& name) {
    switch (fs::ValidateLeafName(name)) {
        case fs::kLeafNameEmpty:
            return Pick(L"名称不能为空。", L"The name can't be empty.");
        case fs::kLeafNameForbiddenCharacter:
            return Pick(L"名称不能包含以下字符：\\ / : * ? \" < > |",
                        L"A name can't contain any of these characters: \\ / : * ? \" < > |");
        case fs::kLeafNameBadEnding:
            return Pick(L"名称不能以空格或句点结尾。", L"A name can't end with a space or a period.");
        case fs::kLeafNameReserved:
            return Pick(L"这是 Windows 保留的名称（如 CON、NUL、COM1），请换一个名称。",
                        L"Windows reserves this name (like CON, NUL or COM1). Choose a different name.");
        // Reached by a name the validator accepts and by a verdict without a case above, so the
        // caller gets a sentence either way.
        default:
            return InvalidNameText();
    }
}

std::wstring FileErrorText(DWORD error) {
    switch (error) {
        case 1:
        case 50:
            return Pick(L"此位置不支持重命名。", L"This location doesn't support renaming.");
        case 2:
        case 3:
            return Pick(L"找不到此项，它可能已被移动、重命名或删除。请刷新后重试。",
                        L"The item can't be found. It may have been moved, renamed or deleted. Refresh and try again.");
        // Access denied, elevation required and a missing privilege share one text. It also
        // mentions other programs, because a folder with a file open inside can fail with access
        // denied rather than a sharing violation.
        case 5:
        case 740:
        case 1314:
            return Pick(L"可能需要管理员权限，或此项（或其中的文件）正被其他程序使用。",
                        L"You may need administrator permission, or another program may be using this item or a file "
                        L"inside it.");
        case 19:
            return Pick(L"该磁盘处于写保护状态，无法修改。", L"The disk is write-protected.");
        case 21:
        case 53:
        case 55:
        case 59:
        case 64:
        case 1231:
            return Pick(L"该位置当前不可用，设备可能已断开或网络连接已中断。",
                        L"This location isn't available. The device may be disconnected or the network connection "
                        L"lost.");
        case 32:
        case 33:
            return Pick(L"该项目正被其他程序使用。关闭相关程序后重试。",
                        L"The item is in use by another program. Close it and try again.");
        case 39:
        case 112:
            return Pick(L"磁盘空间不足。", L"There isn't enough disk space.");
        // The same text RenameItem gives when its own check finds the name taken, so a name taken
        // between that check and the move reads no differently.
        case 80:
        case 183:
            return TargetNameExistsText();
        case 123:
        case 161:
        case 267:
            return Pick(L"此位置不接受这个名称，请换一个名称。",
                        L"This location doesn't accept that name. Choose a different name.");
        case 206:
            return Pick(L"名称太长，或完整路径超出了系统限制。请缩短名称后重试。",
                        L"The name is too long, or the full path exceeds the system limit. Use a shorter name.");
        case 362:
        case 389:
        case 391:
        case 1920:
            return Pick(L"云同步文件暂时无法修改。请确认同步客户端正在运行，等同步完成后重试。",
                        L"This cloud file can't be changed right now. Make sure the sync app is running and try again "
                        L"after it syncs.");
        default:
            return SystemErrorText(static_cast<int32_t>(error));
    }
}

// The cases here must come before the fallback, because FileErrorText knows the same codes with
// wording about renaming. Code 5 gets the text about creating items, while 112 falls through and
// gives the disk space text.
std::wstring NewItemErrorText(DWORD error) {
    switch (error) {
        case 5:
        case 740:
        case 1314:
            return Pick(L"没有权限在此位置新建", L"You don't have permission to create items here.");
        case 1:
        case 50:
            return Pick(L"此位置不支持新建。", L"This location doesn't support creating items.");
        // For a new item a missing path means the folder that should hold it, not the item itself
        // as in a rename.
        case 2:
        case 3:
            return Pick(L"当前文件夹已不存在，它可能已被移动或删除。请刷新后重试。",
                        L"This folder no longer exists. It may have been moved or deleted. Refresh and try again.");
        case 80:
        case 183:
            return Pick(L"已存在同名项目", L"An item with this name already exists");
        default:
            return FileErrorText(error);
    }
}

}  // namespace quorl::ops
