#pragma once

// The texts of the frame that are read from the running window's state rather than from the
// records: the status bar's context hint with the action it offers, and the text of the in-place
// rename box. The hint's action kinds and their labels are the view model's own
// (ui/view_model/view_model_texts.h). UI thread only.

#include <cstdint>
#include <string>

namespace quorl {

class AppState;

// The hint line of the status bar for the window's state, and in `kind` the action offered with it
// (one of the kHint* kinds).
std::wstring StatusHintText(const AppState& state, int32_t& kind);
// Only the action of the hint; the click on the hint's action link asks for it.
int32_t StatusHintKind(const AppState& state);

// The text of the in-place rename box while a row is being renamed; empty otherwise.
std::wstring RenameEditText(const AppState& state);

}  // namespace quorl
