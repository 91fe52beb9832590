/*
 * Turns the planned entries into helper requests in a single pass, each request bound to one
 * destination folder. An entry is dropped when a settled folder already covers it, passed over
 * when it is a folder made here, and otherwise added to a matching piece or to a new one. The
 * order of the entries matters, since a folder settles only what comes after it.
 */
#include "ops/hand_over_plan.h"

#include <algorithm>

#include "ops/op_request.h"
#include "ops/transfer_paths.h"

namespace quorl::ops {

std::vector<HandOverPiece> PlanHandOver(const std::vector<HandOverEntry>& entries, bool namesAllowed) {
    std::vector<HandOverPiece> pieces;
    // Folders sent whole, finished or left out: what lies in them is decided with them.
    std::vector<std::wstring> settled;
    const auto inSettled = [&](const std::wstring& path) {
        return std::any_of(settled.begin(), settled.end(),
                           [&](const std::wstring& folder) { return LiesInside(path, folder); });
    };
    for (const HandOverEntry& entry : entries) {
        if (inSettled(entry.source)) continue;
        if (entry.leftOut || entry.finished) {
            if (entry.isFolder) settled.push_back(entry.source);
            continue;
        }
        // Such a folder is not settled, so the entries inside it still come up and are sent into
        // the target that exists.
        if (entry.isFolder && entry.folderMade) continue;
        const std::wstring dest = TargetParentFolder(entry.target);
        const std::wstring leaf = PathLeafName(entry.target);
        const bool renamed = namesAllowed && !SameTransferPath(leaf, PathLeafName(entry.source));
        // Only a piece without a name takes more sources, which keeps a renamed item alone: a.txt
        // sent to D as b.txt gets its own piece, and c.txt going to D afterwards opens another.
        auto piece = std::find_if(pieces.begin(), pieces.end(), [&](const HandOverPiece& candidate) {
            return candidate.name.empty() && SameTransferPath(candidate.dest, dest);
        });
        if (renamed || piece == pieces.end()) {
            pieces.push_back(HandOverPiece{dest, {}, renamed ? leaf : std::wstring()});
            piece = pieces.end() - 1;
        }
        piece->sources.push_back(entry.source);
        if (entry.isFolder) settled.push_back(entry.source);
    }
    return pieces;
}

}  // namespace quorl::ops
