#pragma once

// The text of the index configuration file: one JSON object, one member a line, in a fixed order,
// so that a person who opens the file reads the same layout whichever program wrote it.

#include <string>
#include <string_view>

#include "app/index_clients/index_volumes.h"

namespace quorl::index {

// Every system-exclusion group the configuration knows, in the order the file lists them.
inline constexpr std::wstring_view kKnownExclusionGroups[] = {L"windows", L"temp", L"old", L"programdata",
                                                              L"node_modules"};

// The file's text for the record: UTF-16 here, LF line ends, the volume ids sorted by code units
// and the excluded paths sorted ignoring case (the record itself keeps its order).
std::wstring WriteIndexConfigJson(const IndexConfig& config);

}  // namespace quorl::index
