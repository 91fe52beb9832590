#pragma once

// What the tag stream sync shows in a pane's notice line, and the wording of its failures. Runs on
// the UI thread.

#include <string>
#include <vector>

#include "app/places/tag_ads_failure.h"

namespace quorl::app {

// The string-table text for a volume that keeps no named streams; "{path}" stands for the file.
inline constexpr int kTagSyncNoStreamSupportText = 1707;

// The text of one failure: for a volume without named streams the string-table text with the path,
// otherwise "File tag metadata sync is pending retry." (in the UI language), the path, and the
// kind word and the error in parentheses.
std::wstring TagSyncFailureText(const TagAdsFailure& failure);

// One per pane: the title and detail that the sync last put into the pane's notice line.
struct TagSyncNotice {
    std::wstring title;
    std::wstring detail;

    // Applies a report (paths in display form) to the pane's notice line. A line that still shows
    // this notice follows the report: cleared by an empty one, else replaced. A line that is empty
    // takes the report's most telling failure in the active pane only; a line that shows anything
    // else is left alone.
    void Update(const std::vector<TagAdsFailure>& failures, std::wstring& pane_title, std::wstring& pane_detail,
                bool active);
};

}  // namespace quorl::app
