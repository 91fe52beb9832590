#pragma once

// What typed or dropped text becomes as a location: the omnibar's committed text cleaned into a path
// or one of the program's own locations, and the volume root that decides whether a drop moves or
// copies.

#include <string>
#include <string_view>

#include "common/path_text.h"

namespace quorl {

// The typed text without the spaces and double quotes around it (tabs and other blanks stay); a bare
// drive ("X:") gains its backslash; nothing left, or nothing typed, is "C:\".
std::wstring TrimTypedPath(std::wstring text);

// The location to go to for typed text. Environment variables and "shell:" folders are interpreted
// first (ResolveTypedLocation): what they give is returned as it is when it is This PC (the empty
// text) or a "quorl:" location, else trimmed as a typed path; text that no rule applies to is
// trimmed as a typed path. `recognised`, when given, tells whether a rule applied.
std::wstring NormalizeTypedLocation(std::wstring_view text, bool* recognised = nullptr);

// VolumeRootOf, the volume root that decides whether a drop moves or copies, is declared with the
// other path forms in common/path_text.h.

}  // namespace quorl
