// The texts of a failed delete item.

#include "ops/delete_failure_text.h"

#include <windows.h>
#include <sherrors.h>

#include <cwchar>

#include "core/ui_language.h"
#include "ops/transfer_utilities.h"

namespace quorl::ops {

// The checks run in order of precedence. The fixed sentences in the switch come first, so for
// those codes a message carried in the result is not shown. Every other code falls through to the
// result's own message, then the declined prompt, then the system's text, and last the bare
// number.
std::wstring DescribeDeleteFailure(const ShellTransferResult& result) {
    switch (result.hr) {
        case E_ACCESSDENIED:
        case COPYENGINE_E_ACCESS_DENIED_SRC:
        case COPYENGINE_E_ACCESS_DENIED_DEST:
            return ui::PickLocalized(
                L"访问被拒绝。该项目可能受系统保护、权限设置不允许删除，或正被其他程序使用。",
                L"Access denied. The item may be protected, its permissions may not allow deletion, or another "
                L"program may be using it.");
        // Win32 errors reach this switch wrapped as HRESULTs: ERROR_SHARING_VIOLATION, 32, arrives
        // as 0x80070020, so the raw number would not match.
        case HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION):
        case HRESULT_FROM_WIN32(ERROR_LOCK_VIOLATION):
        case COPYENGINE_E_SHARING_VIOLATION_SRC:
        case COPYENGINE_E_SHARING_VIOLATION_DEST:
            return ui::PickLocalized(L"该项目正被其他程序使用。关闭相关程序后重试。",
                                     L"The item is in use by another program. Close it and try again.");
        case COPYENGINE_E_RECYCLE_BIN_NOT_FOUND:
            return ui::PickLocalized(L"此位置无法安全地移到回收站，项目未被删除。",
                                     L"This location cannot be safely sent to the Recycle Bin. The item was not "
                                     L"deleted.");
        default:
            break;
    }
    // This stands before the cancelled check, so a cancelled result that brings its own message
    // shows that instead of the administrator text.
    if (!result.message.empty()) return result.message;
    if (result.hr == HRESULT_FROM_WIN32(ERROR_CANCELLED)) {
        // The Windows prompt was declined.
        return ui::PickLocalized(L"未获得管理员权限。可以重试授权，或跳过当前项。",
                                 L"Administrator permission was not granted. Retry or skip this item.");
    }
    const std::wstring system = SystemMessageText(static_cast<uint32_t>(result.hr));
    if (!system.empty()) return system;
    // Room for "0x", eight digits and the terminator, 11 characters; E_FAIL gives 0x80004005.
    wchar_t code[16] = {};
    std::swprintf(code, 16, L"0x%08X", static_cast<unsigned>(result.hr));
    return std::wstring(ui::PickLocalized(L"无法删除当前项（错误 ", L"Could not delete this item (error ")) + code +
           ui::PickLocalized(L"）。", L").");
}

}  // namespace quorl::ops
