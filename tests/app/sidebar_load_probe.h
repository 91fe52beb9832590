#pragma once

// Shows which sidebar load a step asks for. The shared load is made to look busy, so that a
// request stays pending with its kind instead of starting at once.

#include <memory>

#include "app/places/window_ops/sidebar_refresh.h"

namespace quorl::test {

inline void HoldSidebarLoad(std::shared_ptr<SidebarRefreshLoad>& load) {
    if (!load) load = std::make_shared<SidebarRefreshLoad>();
    load->running = true;
    load->pending = false;
    load->wantFull = false;
}

// 0 nothing asked since the hold, 1 a light load, 2 a full one.
inline int AskedSidebarLoad(const std::shared_ptr<SidebarRefreshLoad>& load) {
    if (!load || !load->pending) return 0;
    return load->wantFull ? 2 : 1;
}

}  // namespace quorl::test
