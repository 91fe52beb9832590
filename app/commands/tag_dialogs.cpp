/*
 * Asks the tag question and picks a tag colour with the real dialogs, unless a function set for a
 * test answers instead.
 */
#include "app/commands/tag_dialogs.h"

#include <utility>

#include "app/window/app_state.h"
#include "ui/popups/color_picker.h"

namespace quorl {

namespace {

TagQuestion& TagQuestionSeam() {
    static TagQuestion question;
    return question;
}

TagColourPick& TagColourPickSeam() {
    static TagColourPick pick;
    return pick;
}

}  // namespace

bool AskTagQuestion(AppState& state, const ui::ConfirmDialogSpec& spec) {
    // An empty std::function tests as false, which leads on to the real dialog.
    if (const TagQuestion& question = TagQuestionSeam()) return question(state, spec);
    const D2D1_COLOR_F accent{state.accentColor.r, state.accentColor.g, state.accentColor.b, state.accentColor.a};
    return ui::Confirm(state.hwnd, spec, state.dark, accent);
}

bool PickTagColour(AppState& state, POINT screen, uint32_t initial, uint32_t* chosen) {
    if (const TagColourPick& pick = TagColourPickSeam()) return pick(state, screen, initial, chosen);
    // The picker writes to a local, so `*chosen` stays untouched when it returns false. Of an
    // accepted colour the low 24 bits are kept: 0xFF336699 becomes 0x336699.
    uint32_t result = initial;
    if (!ui::PickColor(state.hwnd, &state.compositor, state.popupMenu.get(), state.dpiScale, screen, initial,
                       state.dark, &result)) {
        return false;
    }
    *chosen = result & 0xFFFFFF;
    return true;
}

void SetTagQuestionForTesting(TagQuestion question) { TagQuestionSeam() = std::move(question); }

void SetTagColourPickForTesting(TagColourPick pick) { TagColourPickSeam() = std::move(pick); }

}  // namespace quorl
