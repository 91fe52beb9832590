/*
 * Withdraws the published endpoint before giving up the mutex, and leaves the fields so that a
 * repeated call finds nothing to undo.
 */
#include "app/instance_endpoint.h"

#include <cstring>

namespace quorl {

void InstanceEndpoint::Close() {
    if (view != nullptr) {
        // The block has to be cleared while it is still mapped.
        std::memset(view, 0, viewBytes);
        UnmapViewOfFile(view);
        view = nullptr;
        viewBytes = 0;
    }
    if (propertyWindow != nullptr && !propertyName.empty()) RemovePropW(propertyWindow, propertyName.c_str());
    propertyWindow = nullptr;
    mapping.Reset();
    if (ownsMutex && mutex) ReleaseMutex(mutex.Get());
    ownsMutex = false;
    mutex.Reset();
}

}  // namespace quorl
