#pragma once

// Compressing items to a ZIP file the way the shell's Send To menu does: the file list is dropped on
// the compressed-folder target of the user's Send To folder, which builds the archive itself. UI
// thread only (the drop target is a shell object of this thread's apartment).

#include <oleidl.h>
#include <wrl/client.h>

#include <functional>
#include <string>
#include <vector>

namespace quorl {

// The compressed-folder target of the Send To folder bound to its drop target; null when the folder
// is unknown or on a share or removable drive, holds no "*.ZFSendToTarget" file, or the target cannot
// be bound.
Microsoft::WRL::ComPtr<IDropTarget> FindSendToZipTarget();

// Drops the paths (in display form) on the target found by the lookup: DragEnter with the left button,
// point (0, 0) and the copy effect, then Drop when an effect remains, else DragLeave. True when the
// drop succeeded.
bool CompressToZipViaSendTo(const std::vector<std::wstring>& paths);

// Replaces the lookup of the drop target; an empty one puts FindSendToZipTarget back. Returns the
// lookup it replaced. For tests, which drop on a target of their own.
using SendToZipTargetLookup = std::function<Microsoft::WRL::ComPtr<IDropTarget>()>;
SendToZipTargetLookup ReplaceSendToZipTargetLookup(SendToZipTargetLookup lookup);

}  // namespace quorl
