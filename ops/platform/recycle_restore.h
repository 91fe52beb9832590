#pragma once

// Restoring items from the Recycle Bin in this process, through the "undelete" verb of the
// Recycle Bin folder's own context menu, for as long as no shell host does it for us.

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "ops/shell_transfer_result.h"

namespace quorl::ops {

// The texts of a failed restore; the shell host gives the same ones, in Chinese only.
inline constexpr wchar_t kRestoreBinUnreadableText[] = L"无法确定当前用户的回收站";
inline constexpr wchar_t kRestoreEntryAmbiguousText[] = L"无法唯一确定回收站版本，请在回收站中选择具体条目";
inline constexpr wchar_t kRestoreFailedText[] = L"还原失败（目标可能已存在）";
inline constexpr wchar_t kRestorePartlyFailedText[] = L"部分项目未能还原";

// Restores each path, given as the place an item was deleted from or as its path inside the bin.
// An item whose former place is taken is not restored (nothing is ever replaced). hr is 0 when all
// were restored, 0x80070002 when none was, 0x8007012B when some were; message holds the first
// failure's text (or the partly-failed text). completed lists the paths restored; a cancel stops
// before the next path. The calling thread must have initialised COM.
ShellTransferResult RestoreFromRecycleBin(const std::vector<std::wstring>& paths, HWND owner,
                                          const std::atomic<bool>* cancel);

}  // namespace quorl::ops
