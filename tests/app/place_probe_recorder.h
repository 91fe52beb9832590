#pragma once

// Records every file-system question that the place-existence pass asks: the attribute lookups of
// paths and the drive-type questions by which it tells mapped network drives. Chosen paths answer
// as existing folders and chosen letters as mapped network drives, so a test can show that a
// network place is never looked up without a server or a mapped drive on the machine.

#include <windows.h>

#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/places/place_existence.h"
#include "fs/drive_type.h"

namespace quorl::test {

class PlaceProbeRecorder {
public:
    // `remote` in upper case, such as L"MN". With `forward`, paths outside `present` are asked of
    // the system; without it they do not exist.
    PlaceProbeRecorder(std::wstring_view remote, std::set<std::wstring> present, bool forward = false) {
        std::lock_guard lock(Mutex());
        State& state = Current();
        state = State{};
        state.remote = std::wstring(remote);
        state.present = std::move(present);
        state.forward = forward;
        state.system_drive_type = fs::ReplaceDriveTypeQuery(&DriveType);
        state.system_attributes = ReplacePlaceAttributesQuery(&Attributes);
    }
    ~PlaceProbeRecorder() {
        std::lock_guard lock(Mutex());
        ReplacePlaceAttributesQuery(Current().system_attributes);
        fs::ReplaceDriveTypeQuery(Current().system_drive_type);
    }
    PlaceProbeRecorder(const PlaceProbeRecorder&) = delete;
    PlaceProbeRecorder& operator=(const PlaceProbeRecorder&) = delete;

    // Every question in the order asked: "attributes <path>" and "drive <letter>".
    static std::vector<std::wstring> Calls() {
        std::lock_guard lock(Mutex());
        return Current().calls;
    }
    static void ClearCalls() {
        std::lock_guard lock(Mutex());
        Current().calls.clear();
        Current().loud.clear();
    }
    // The attribute questions asked while the asking thread still let critical-error boxes appear.
    static std::vector<std::wstring> LoudAttributeCalls() {
        std::lock_guard lock(Mutex());
        return Current().loud;
    }
    // Makes a path exist or stop existing for the next questions.
    static void SetPresent(const std::wstring& path, bool present) {
        std::lock_guard lock(Mutex());
        if (present) {
            Current().present.insert(path);
        } else {
            Current().present.erase(path);
        }
    }

private:
    struct State {
        std::wstring remote;
        std::set<std::wstring> present;
        bool forward = false;
        std::vector<std::wstring> calls;
        std::vector<std::wstring> loud;
        fs::DriveTypeQuery system_drive_type = nullptr;
        FileAttributesQuery system_attributes = nullptr;
    };

    static UINT DriveType(wchar_t letter) {
        fs::DriveTypeQuery system = nullptr;
        {
            std::lock_guard lock(Mutex());
            Current().calls.push_back(std::wstring(L"drive ") + letter);
            if (Current().remote.find(letter) != std::wstring::npos) return DRIVE_REMOTE;
            system = Current().system_drive_type;
        }
        return system(letter);
    }
    static DWORD WINAPI Attributes(LPCWSTR path) {
        FileAttributesQuery system = nullptr;
        {
            std::lock_guard lock(Mutex());
            Current().calls.push_back(L"attributes " + std::wstring(path));
            if ((GetThreadErrorMode() & SEM_FAILCRITICALERRORS) == 0) Current().loud.emplace_back(path);
            if (Current().present.count(path) != 0) return FILE_ATTRIBUTE_DIRECTORY;
            if (!Current().forward) return INVALID_FILE_ATTRIBUTES;
            system = Current().system_attributes;
        }
        return system(path);
    }
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    static State& Current() {
        static State state;
        return state;
    }
};

}  // namespace quorl::test
