#pragma once

// A single-threaded COM apartment for the life of a thread's loop; left only when it was entered.

#include <objbase.h>

namespace quorl::ops {

class ThreadApartment {
public:
    ThreadApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~ThreadApartment() {
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    ThreadApartment(const ThreadApartment&) = delete;
    ThreadApartment& operator=(const ThreadApartment&) = delete;

    HRESULT Result() const { return result_; }

private:
    HRESULT result_;
};

}  // namespace quorl::ops
