#pragma once

// The tag switches of the command line ("--tag", "--tag-add", "--tag-remove") and the run that a
// start only for tags makes: hidden, ending by itself once idle.

#include <optional>
#include <string>
#include <vector>

#include "app/places/tag_batch.h"

namespace quorl::app {

// True for "--tag", "--tag-add" and "--tag-remove", compared exactly.
bool IsTagSwitch(const std::wstring& argument);

// The batch of the first tag switch that has two arguments after it, with a fresh braced GUID as
// its id; none when there is no such switch, when its tag or path is empty or holds CR or LF, or
// when no GUID can be made.
std::optional<TagBatch> HandleTagCommandLine(const std::vector<std::wstring>& arguments);

// Marks the process as a tag-only run that ends 30 s from now unless work arrives.
void EnterTagOnlyRun();
void EnterTagOnlyRun(uint64_t now);
bool IsTagOnlyRun();

}  // namespace quorl::app
