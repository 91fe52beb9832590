#include "app/commands/clipboard_bookkeeping.h"

#include <unordered_set>

#include "fs/path_forms.h"

namespace quorl {
namespace {

// One spelling per item for the pending cut's lookups: the clipboard holds display forms, the
// engine reports extended ones, and either may differ in letter case. A path that cannot be
// normalised is compared as it stands.
std::wstring PendingCutKey(const std::wstring& path) {
    std::wstring key = fs::ToExtendedPath(path);
    if (key.empty()) key = path;
    if (!key.empty()) CharUpperBuffW(key.data(), static_cast<DWORD>(key.size()));
    return key;
}

}  // namespace

bool OwnClipboardStampIsCurrent(const OwnClipboardStamp& stamp, uint32_t clipboard_sequence) {
    return stamp.sequence != 0 && stamp.sequence == clipboard_sequence;
}

bool OwnClipboardStampIsCurrent(const OwnClipboardStamp& stamp) {
    return OwnClipboardStampIsCurrent(stamp, GetClipboardSequenceNumber());
}

bool RecordMovedSources(PendingCut& cut, const std::vector<std::wstring>& sources) {
    if (cut.sequence == 0 || cut.paths.empty()) return false;
    // Sets rather than scans: a cut of many thousands of items reports its moves in many records.
    std::unordered_set<std::wstring> wanted;
    wanted.reserve(cut.paths.size());
    for (const std::wstring& path : cut.paths) wanted.insert(PendingCutKey(path));
    std::unordered_set<std::wstring> moved;
    moved.reserve(wanted.size());
    for (const std::wstring& path : cut.moved) moved.insert(PendingCutKey(path));
    for (const std::wstring& source : sources) {
        std::wstring key = PendingCutKey(source);
        if (wanted.count(key) != 0 && moved.insert(std::move(key)).second) cut.moved.push_back(source);
    }
    return moved.size() == wanted.size();
}

}  // namespace quorl
