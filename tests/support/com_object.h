#pragma once

// The reference counting and interface query of a test's own COM object that implements one
// interface: a class derives from ComObject<IDropTarget> (say) and writes only that interface's
// methods. It starts with one reference, which a ComPtr takes with Attach.

#include <windows.h>
#include <unknwn.h>

#include <atomic>

namespace quorl::test {

template <typename Interface>
class ComObject : public Interface {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) return E_POINTER;
        *object = nullptr;
        if (riid != IID_IUnknown && riid != __uuidof(Interface)) return E_NOINTERFACE;
        *object = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

protected:
    ComObject() = default;
    virtual ~ComObject() = default;

private:
    std::atomic<ULONG> references_{1};
};

}  // namespace quorl::test
