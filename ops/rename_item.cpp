#include "ops/rename_item.h"

#include "common/unique_handle.h"
#include "fs/leaf_name.h"
#include "ops/op_request.h"
#include "ops/shell_op_texts.h"

namespace quorl::ops {

namespace {

// The leaf name as the file system spells it now.
std::wstring NameOnDisk(const std::wstring& path) {
    WIN32_FIND_DATAW data{};
    const common::UniqueFind find(FindFirstFileW(path.c_str(), &data));
    return find ? std::wstring(data.cFileName) : std::wstring();
}

// Some file systems answer a rename that only changes letter case with success and keep the old
// spelling (Wine's does, on a case-sensitive host). The item then passes through a side name of its
// own, which no other item can hold. False with the thread's last error when a step failed; the
// item keeps its old spelling then.
bool TakeLetterCase(const std::wstring& source, const std::wstring& target, const std::wstring& newName) {
    if (NameOnDisk(target) == newName) return true;
    const std::wstring side = source + L".quorl-case-" + std::to_wstring(GetCurrentProcessId());
    if (!MoveFileW(target.c_str(), side.c_str())) return false;
    if (MoveFileW(side.c_str(), target.c_str())) return true;
    const DWORD code = GetLastError();
    MoveFileW(side.c_str(), source.c_str());
    SetLastError(code);
    return false;
}

}  // namespace

int RenameItem(const std::wstring& source, const std::wstring& newName, std::wstring* message, DWORD* error) {
    if (error != nullptr) *error = 0;
    auto refuse = [&](std::wstring text) {
        if (message != nullptr) *message = std::move(text);
        return 1;
    };
    if (source.empty()) return refuse(InvalidNameText());
    if (fs::ValidateLeafName(newName) != fs::kLeafNameValid) return refuse(NameProblemText(newName));
    const std::wstring target = JoinPath(ParentFolderPath(source), newName);
    if (target.empty()) return refuse(InvalidNameText());
    const bool sameItem = CompareStringOrdinal(source.c_str(), static_cast<int>(source.size()), target.c_str(),
                                               static_cast<int>(target.size()), TRUE) == CSTR_EQUAL;
    if (!sameItem && GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return refuse(TargetNameExistsText());
    }
    // Without flags MoveFileW never replaces what it finds under the new name.
    if (!MoveFileW(source.c_str(), target.c_str())) {
        const DWORD code = GetLastError();
        if (error != nullptr) *error = code;
        return refuse(FileErrorText(code));
    }
    if (sameItem && source != target && !TakeLetterCase(source, target, newName)) {
        const DWORD code = GetLastError();
        if (error != nullptr) *error = code;
        return refuse(FileErrorText(code));
    }
    return 0;
}

}  // namespace quorl::ops
