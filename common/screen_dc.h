#pragma once

#include <windows.h>

namespace quorl::common {

// The device context of the whole screen, held for one scope and released again; Get() is null when
// the system gave none. Whoever uses one links user32.
class ScreenDc {
public:
    ScreenDc() noexcept : dc_(::GetDC(nullptr)) {}
    ~ScreenDc() {
        if (dc_ != nullptr) ::ReleaseDC(nullptr, dc_);
    }

    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;

    HDC Get() const noexcept { return dc_; }

private:
    HDC dc_;
};

}  // namespace quorl::common
