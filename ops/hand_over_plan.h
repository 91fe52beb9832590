#pragma once

// What of a copy or move begun here is left for the elevated helper once the user's rights were
// refused part-way. The helper takes one destination per request, so the unfinished items are
// grouped by the folder they go into: a folder begun here is not sent again as a whole, only what
// of it is still missing, and nothing done or skipped here is sent at all.

#include <functional>
#include <string>
#include <vector>

namespace quorl::ops {

// One planned item of the transfer, in plan order (a folder before what lies in it).
struct HandOverEntry {
    std::wstring source;
    std::wstring target;
    // A real folder whose contents are planned as entries of their own.
    bool isFolder = false;
    // The folder's target was made, or merged into, here.
    bool folderMade = false;
    // Carried out here.
    bool finished = false;
    // Skipped by the user's answer, or nothing to do; a folder leaves out all it holds.
    bool leftOut = false;
};

// One request for the helper: sources that all go into `dest`; `name` is the single source's new
// leaf name, set only where names may be given.
struct HandOverPiece {
    std::wstring dest;
    std::vector<std::wstring> sources;
    std::wstring name;
};

// The pieces of what is unfinished, first destination first. An unfinished folder whose target was
// not made goes whole; where the target's leaf differs from the source's and `namesAllowed`, the
// item goes alone under that name, else under its own.
std::vector<HandOverPiece> PlanHandOver(const std::vector<HandOverEntry>& entries, bool namesAllowed);

// A transfer handed to the helper after part of it ran here.
struct AuthorizedHandOver {
    // The pairs carried out here; they join the helper's in one record.
    std::vector<std::wstring> doneSources;
    std::vector<std::wstring> doneTargets;
    // What the helper is asked to do; none means the request as it stands.
    std::vector<HandOverPiece> pieces;
    // Called once the helper's part ended, before the record is made, with every pair done here and
    // there; `whole` when all of it succeeded. It may tidy what is left here and merge pairs.
    std::function<void(std::vector<std::wstring>& sources, std::vector<std::wstring>& targets, bool whole)> settle;
};

}  // namespace quorl::ops
