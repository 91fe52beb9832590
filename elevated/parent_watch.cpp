// The parent watch: when the main program ends, the helper's shutdown has a few seconds to finish
// before the helper ends itself, so that an operation that does not react to cancellation never
// keeps running with administrator rights for nobody.

#include <windows.h>

#include "elevated/helper_state.h"

namespace quorl::elevated {

void WatchParent(const ParentWatch& watch) {
    HANDLE handles[2] = {watch.stop_event, watch.parent};
    const DWORD first = ::WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    if (first != WAIT_OBJECT_0 + 1) return;
    if (::WaitForSingleObject(watch.stop_event, kShutdownGraceMs) == WAIT_OBJECT_0) return;
    if (watch.on_overdue) {
        watch.on_overdue();
        return;
    }
    ::TerminateProcess(::GetCurrentProcess(), kExitShutdownOverdue);
}

}  // namespace quorl::elevated
