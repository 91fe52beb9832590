/*
 * Builds a shell selection in memory from a list of paths, so that code reading one through COM
 * can run without Explorer. MakeFakeSelection wraps the specs in an array object, the array
 * creates an item for each GetItemAt call, and the item hands out its path as a copy. The agile
 * reference keeps the array alive and passes it on. All of them live on the heap and delete
 * themselves when their last reference is released.
 */
#include "tests/app/places/shell_tag_fakes.h"

#include <utility>

namespace quorl::test {

namespace {

// Holds the reference count shared by the fakes; each still writes its own QueryInterface, because
// only it knows its interface id.
template <typename Interface>
class FakeUnknown : public Interface {
public:
    // COM interfaces declare no virtual destructor, so without this one the delete in Release
    // would skip the members of the derived fake.
    virtual ~FakeUnknown() = default;
    STDMETHODIMP_(ULONG) AddRef() override { return references_.fetch_add(1) + 1; }
    STDMETHODIMP_(ULONG) Release() override {
        // The count is kept in a local because the object may be gone by the time it is returned.
        const ULONG left = references_.fetch_sub(1) - 1;
        if (left == 0) delete this;
        return left;
    }

protected:
    // Accepts IUnknown and the fake's own interface, adding a reference for the caller; any other
    // id clears the pointer and fails.
    HRESULT Answer(REFIID riid, REFIID own, void** out) {
        if (out == nullptr) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, own)) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }

private:
    // Starts at one, the reference owned by whoever called new, so the pointer is handed over
    // without another AddRef.
    std::atomic<ULONG> references_{1};
};

class FakeItem final : public FakeUnknown<IShellItem> {
public:
    explicit FakeItem(FakeItemSpec spec) : spec_(std::move(spec)) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** out) override { return Answer(riid, IID_IShellItem, out); }
    STDMETHODIMP BindToHandler(IBindCtx*, REFGUID, REFIID, void** out) override {
        if (out != nullptr) *out = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetParent(IShellItem** out) override {
        if (out != nullptr) *out = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetDisplayName(SIGDN kind, LPWSTR* out) override {
        *out = nullptr;
        if (kind != SIGDN_FILESYSPATH || !spec_.has_path) return E_INVALIDARG;
        // Room for the terminator too: a path of 4 characters takes 10 bytes. The caller frees the
        // block with CoTaskMemFree.
        const size_t bytes = (spec_.path.size() + 1) * sizeof(wchar_t);
        *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
        if (*out == nullptr) return E_OUTOFMEMORY;
        memcpy(*out, spec_.path.c_str(), bytes);
        return S_OK;
    }
    STDMETHODIMP GetAttributes(SFGAOF, SFGAOF* out) override {
        *out = 0;
        return E_NOTIMPL;
    }
    STDMETHODIMP Compare(IShellItem*, SICHINTF, int* out) override {
        *out = 0;
        return E_NOTIMPL;
    }

private:
    FakeItemSpec spec_;
};

class FakeArray final : public FakeUnknown<IShellItemArray> {
public:
    explicit FakeArray(std::vector<FakeItemSpec> items) : items_(std::move(items)) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** out) override { return Answer(riid, IID_IShellItemArray, out); }
    STDMETHODIMP BindToHandler(IBindCtx*, REFGUID, REFIID, void** out) override {
        *out = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetPropertyStore(GETPROPERTYSTOREFLAGS, REFIID, void** out) override {
        *out = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetPropertyDescriptionList(REFPROPERTYKEY, REFIID, void** out) override {
        *out = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetAttributes(SIATTRIBFLAGS, SFGAOF, SFGAOF* out) override {
        *out = 0;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetCount(DWORD* out) override {
        *out = static_cast<DWORD>(items_.size());
        return S_OK;
    }
    // Two calls for the same index give two separate items, each owned by its caller.
    STDMETHODIMP GetItemAt(DWORD index, IShellItem** out) override {
        *out = nullptr;
        if (index >= items_.size()) return E_INVALIDARG;
        *out = new FakeItem(items_[index]);
        return S_OK;
    }
    STDMETHODIMP EnumItems(IEnumShellItems** out) override {
        *out = nullptr;
        return E_NOTIMPL;
    }

private:
    std::vector<FakeItemSpec> items_;
};

class FakeAgile final : public FakeUnknown<IAgileReference> {
public:
    explicit FakeAgile(IShellItemArray* items) : items_(items) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** out) override { return Answer(riid, IID_IAgileReference, out); }
    STDMETHODIMP Resolve(REFIID riid, void** out) override { return items_->QueryInterface(riid, out); }

private:
    Microsoft::WRL::ComPtr<IShellItemArray> items_;
};

}  // namespace

Microsoft::WRL::ComPtr<IShellItemArray> MakeFakeSelection(std::vector<FakeItemSpec> items) {
    Microsoft::WRL::ComPtr<IShellItemArray> array;
    // Attach takes over the first reference; a plain assignment would add a second and leak the
    // array.
    array.Attach(new FakeArray(std::move(items)));
    return array;
}

Microsoft::WRL::ComPtr<IShellItemArray> MakeNumberedSelection(size_t count) {
    std::vector<FakeItemSpec> items;
    for (size_t i = 0; i < count; ++i) items.push_back({L"C:\\T\\" + std::to_wstring(i) + L".txt", true});
    return MakeFakeSelection(std::move(items));
}

HRESULT FakeAgileReference(IShellItemArray* items, IAgileReference** out) {
    *out = new FakeAgile(items);
    return S_OK;
}

}  // namespace quorl::test
