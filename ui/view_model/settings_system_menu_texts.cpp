// The texts of the system context-menu page, each an inline pair picked for the UI language.

#include "ui/view_model/settings_system_menu_texts.h"

#include "core/ui_language.h"
#include "ui/view_model/sys_ctx_view.h"

namespace quorl::ui {

// Each getter hands its Chinese and English literal to PickLocalized on every call and keeps
// nothing, so there is no state to set up and no order of calls. Fixed texts come back as plain
// pointers, while the two labels that carry a number are built as new strings. The page layout
// measures many of these texts when it has a painter, so a longer wording also widens buttons or
// chips and can move what lies beside or below them.
const wchar_t* SystemMenuUndoText() { return PickLocalized(L"撤销", L"Undo"); }

const wchar_t* SystemMenuActivityLogText() { return PickLocalized(L"操作日志", L"Activity log"); }

const wchar_t* SystemMenuRestoreAllText() { return PickLocalized(L"全部还原…", L"Restore all…"); }

const wchar_t* SystemMenuIntroText() {
    // The layout wraps this text beside the top-row buttons and starts the page cards below its
    // measured height, so more text pushes the page down.
    return PickLocalized(L"改动作用于资源管理器和所有应用的右键菜单。开关先记下，点“应用更改”才写入注册表；"
                         L"写入前自动导出 .reg 备份，随时可以撤销或全部还原。",
                         L"Changes apply to the context menu in File Explorer and every app. Switches are only "
                         L"noted until you choose Apply changes; a .reg backup is exported first, and you can "
                         L"undo or restore everything at any time.");
}

// The case numbers double as indexes into the view's filter_counts, because SystemMenuFilterLabel
// uses one number for both. Reordering the cases alone would put names beside the wrong counts.
const wchar_t* SystemMenuFilterName(int filter) {
    switch (filter) {
        case 0: return PickLocalized(L"全部", L"All");
        case 1: return PickLocalized(L"已禁用", L"Off");
        case 2: return PickLocalized(L"需要管理员", L"Needs admin");
        case 3: return PickLocalized(L"第三方", L"Third-party");
        case 4: return PickLocalized(L"残留项", L"Leftovers");
        case 5: return PickLocalized(L"系统默认隐藏", L"Hidden by Windows");
        default: return L"";
    }
}

const wchar_t* SystemMenuSubScopeLabel(int32_t sceneIndex) {
    if (sceneIndex == kSystemMenuPerceivedTypeScene) return PickLocalized(L"感知类型", L"Type");
    return PickLocalized(L"扩展名", L"Extension");
}

// The text names what a press does next, not the present state, and the layout passes the same
// flag when it sizes the button.
const wchar_t* SystemMenuLeftoverRowText(bool markedForDelete) {
    return markedForDelete ? PickLocalized(L"撤回", L"Keep") : PickLocalized(L"删除", L"Delete");
}

const wchar_t* SystemMenuApplyText() { return PickLocalized(L"应用更改", L"Apply changes"); }

const wchar_t* SystemMenuDiscardText() { return PickLocalized(L"放弃", L"Discard"); }

const wchar_t* SystemMenuPermissionText(bool machineScope) {
    return machineScope ? PickLocalized(L"所有用户 · 应用时确认一次管理员权限",
                                        L"All users · one admin confirmation when applied")
                        : PickLocalized(L"只影响当前用户 · 无需管理员权限", L"Your user only · no admin needed");
}

const wchar_t* SystemMenuEmptyValueText() { return PickLocalized(L"—", L"—"); }

const wchar_t* SystemMenuCopyPathText() { return PickLocalized(L"复制注册表路径", L"Copy registry path"); }

const wchar_t* SystemMenuOpenFolderText() { return PickLocalized(L"打开所在文件夹", L"Open folder"); }

const wchar_t* SystemMenuLeftoverDetailsText(bool markedForDelete) {
    return markedForDelete ? PickLocalized(L"取消删除", L"Keep it") : PickLocalized(L"删除残留项", L"Delete leftover");
}

const wchar_t* SystemMenuSlowExtensionsText() {
    return PickLocalized(L"来自 Quorl 右键菜单的实测数据（每个场景最近一次）。禁用后，资源管理器和 Quorl 的右键都会变快。",
                         L"Measured while Quorl built its own menu (the last query per scene). Switching one off "
                         L"speeds up File Explorer and Quorl alike.");
}

const wchar_t* SystemMenuSkipInQuorlText() { return PickLocalized(L"Quorl 跳过", L"Skip in Quorl"); }

const wchar_t* SystemMenuTurnOffText() { return PickLocalized(L"禁用", L"Turn off"); }

const wchar_t* SystemMenuMarksText() {
    return PickLocalized(L"识别 Tolvrik 写下的标记，显示在对应场景里，也可以在这里一键还原。",
                         L"Marks written by Tolvrik show in their scenes and can be restored here.");
}

const wchar_t* SystemMenuRestoreMarkText() { return PickLocalized(L"还原", L"Restore"); }

const wchar_t* SystemMenuJournalText() {
    return PickLocalized(L"每次应用都有对应的 .reg 备份，可以逐步撤销。",
                         L"Every batch has its .reg backup and can be undone step by step.");
}

std::wstring SystemMenuFilterLabel(const SysCtxView& view, int filter) {
    // The negative test must come before the cast to size_t further down, which would turn -1 into
    // a huge index.
    if (filter < 0 || filter >= static_cast<int>(view.filter_counts.size())) return {};
    std::wstring label = SystemMenuFilterName(filter);
    // With filter 4 and a count of 12 the English label becomes "Leftovers  12".
    label += L"  ";
    label += std::to_wstring(view.filter_counts[static_cast<size_t>(filter)]);
    return label;
}

std::wstring CleanUpLeftoversLabel(int count) {
    // Both prefixes end in their own space, so the number follows directly: 4 gives "Clean up 4".
    std::wstring label = PickLocalized(L"清理残留 ", L"Clean up ");
    label += std::to_wstring(count);
    return label;
}

}  // namespace quorl::ui
