#pragma once

// The two dialogs the tag and badge commands open besides their menus: the yes-or-no question
// before a tag is deleted and the colour picker. Each can be replaced by a test. UI thread only.

#include <windows.h>

#include <cstdint>
#include <functional>

#include "ui/popups/confirm_dialog.h"

namespace quorl {

class AppState;

// True when the user confirmed.
using TagQuestion = std::function<bool(AppState&, const ui::ConfirmDialogSpec&)>;
// True when a colour was chosen, which goes to `*chosen`.
using TagColourPick = std::function<bool(AppState&, POINT, uint32_t initial, uint32_t* chosen)>;

bool AskTagQuestion(AppState& state, const ui::ConfirmDialogSpec& spec);
bool PickTagColour(AppState& state, POINT screen, uint32_t initial, uint32_t* chosen);

// An empty function puts the real dialog back.
void SetTagQuestionForTesting(TagQuestion question);
void SetTagColourPickForTesting(TagColourPick pick);

}  // namespace quorl
