/*
 * Cleans a typed drive name down to its bare volume label and has the shell put that label on the
 * drive. SetDriveLabel runs the text through CleanDriveLabel first, then resolves the root to an
 * item id list, binds to the shell folder that holds the drive and renames the drive there as a
 * child item. A failing shell step ends the call through one lambda, which turns the HRESULT into
 * the caller's message.
 */
#include "ops/drive_label.h"

#include <shlobj.h>
#include <wrl/client.h>

#include <memory>

#include "ops/shell_op_texts.h"

namespace quorl::ops {

namespace {

struct IdListFree {
    void operator()(ITEMIDLIST* list) const { CoTaskMemFree(list); }
};
using UniqueIdList = std::unique_ptr<ITEMIDLIST, IdListFree>;

bool IsLabelBlank(wchar_t unit) { return unit == L' ' || unit == L'\t' || unit == L'\r' || unit == L'\n'; }

void TrimLabel(std::wstring& text) {
    while (!text.empty() && IsLabelBlank(text.back())) text.pop_back();
    size_t start = 0;
    while (start < text.size() && IsLabelBlank(text[start])) ++start;
    text.erase(0, start);
}

wchar_t UpperLetter(wchar_t unit) { return unit >= L'a' && unit <= L'z' ? static_cast<wchar_t>(unit - 32) : unit; }

}  // namespace

std::wstring CleanDriveLabel(std::wstring label, wchar_t driveLetter) {
    TrimLabel(label);
    // The suffix has five units, so requiring it to start at size - 5 both pins it to the end and
    // keeps the indexes up to open + 4 in range. "Data (C:)" has 9 units and open is 4, so on
    // drive C the label becomes "Data"; on drive D it stays whole.
    const size_t open = label.rfind(L" (");
    if (open != std::wstring::npos && label.size() >= 5 && open == label.size() - 5) {
        const wchar_t letter = label[open + 2];
        const bool isLetter = (letter >= L'A' && letter <= L'Z') || (letter >= L'a' && letter <= L'z');
        if (isLetter && UpperLetter(letter) == UpperLetter(driveLetter) && label[open + 3] == L':' &&
            label[open + 4] == L')') {
            label.resize(open);
            TrimLabel(label);
        }
    }
    const size_t share = label.rfind(L" (\\\\");
    if (share != std::wstring::npos && !label.empty() && label.back() == L')') {
        label.resize(share);
        TrimLabel(label);
    }
    return label;
}

bool SetDriveLabel(const std::wstring& root, const std::wstring& typedLabel, HWND owner, std::wstring* message) {
    const std::wstring label = CleanDriveLabel(typedLabel, root.empty() ? L'\0' : root.front());
    auto fail = [&](HRESULT hr) {
        if (message != nullptr) {
            // Only a Win32 HRESULT carries a system error code in its low half: 0x80070005 gives
            // 5. Codes of other facilities would be misread as Win32 errors, so they become
            // ERROR_GEN_FAILURE.
            if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED)) {
                *message = CanceledText();
            } else {
                *message = FileErrorText(HRESULT_FACILITY(hr) == FACILITY_WIN32 ? HRESULT_CODE(hr) : ERROR_GEN_FAILURE);
            }
        }
        return false;
    };
    PIDLIST_ABSOLUTE parsedRaw = nullptr;
    HRESULT hr = SHParseDisplayName(root.c_str(), nullptr, &parsedRaw, 0, nullptr);
    const UniqueIdList parsed(parsedRaw);
    if (FAILED(hr)) return fail(hr);
    Microsoft::WRL::ComPtr<IShellFolder> drives;
    PCUITEMID_CHILD child = nullptr;
    // child points into the list that parsed owns and is not freed itself, so parsed must live
    // until SetNameOf has returned.
    hr = SHBindToParent(parsed.get(), IID_PPV_ARGS(&drives), &child);
    if (FAILED(hr)) return fail(hr);
    PITEMID_CHILD renamedRaw = nullptr;
    hr = drives->SetNameOf(owner, child, label.c_str(), SHGDN_NORMAL, &renamedRaw);
    const UniqueIdList renamed(renamedRaw);
    if (FAILED(hr)) return fail(hr);
    return true;
}

}  // namespace quorl::ops
