#pragma once

// The single-instance mutex and the endpoint block that the first instance publishes for later
// launches. Built without either; start-up acquires them.

#include <windows.h>

#include <string>

#include "common/unique_handle.h"

namespace quorl {

class InstanceEndpoint {
public:
    InstanceEndpoint() = default;
    ~InstanceEndpoint() { Close(); }
    InstanceEndpoint(const InstanceEndpoint&) = delete;
    InstanceEndpoint& operator=(const InstanceEndpoint&) = delete;

    // Clears and unmaps the published block, removes the window property, closes the mapping and
    // releases and closes the mutex. A later launch then finds no stale endpoint. Safe when idle.
    void Close();

    // True while the endpoint block is published for later launches.
    bool IsPublished() const { return view != nullptr; }

    common::UniqueKernelHandle mutex;
    bool ownsMutex = false;
    common::UniqueKernelHandle mapping;
    void* view = nullptr;
    size_t viewBytes = 0;
    HWND propertyWindow = nullptr;
    std::wstring propertyName;
};

}  // namespace quorl
