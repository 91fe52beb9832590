#pragma once

// An in-process selection for the tag verb's Command: shell items that answer SIGDN_FILESYSPATH
// with a path (or fail, as a virtual item does), an array over them, and an agile reference that
// simply hands the array on, since Wine only stubs RoGetAgileReference.

#include <windows.h>
#include <objidl.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <atomic>
#include <string>
#include <vector>

namespace quorl::test {

// A path, or none for an item without a file-system path.
struct FakeItemSpec {
    std::wstring path;
    bool has_path = true;
};

Microsoft::WRL::ComPtr<IShellItemArray> MakeFakeSelection(std::vector<FakeItemSpec> items);
// Paths of count items "C:\T\<n>.txt".
Microsoft::WRL::ComPtr<IShellItemArray> MakeNumberedSelection(size_t count);

HRESULT FakeAgileReference(IShellItemArray* items, IAgileReference** out);

}  // namespace quorl::test
