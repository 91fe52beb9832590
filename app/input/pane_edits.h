#pragma once

// The window's text edits, for the commands that open or end them: the omnibar (address edit and
// search mode), the filter box and the inline renames. Commands that move the focus or the active
// tab end an open edit first, so that typed text is never applied to a pane other than the one it
// was typed for.

#include "app/input/filter_edit.h"
#include "app/input/omnibar_edit.h"
#include "app/input/omnibar_search.h"
#include "app/input/rename_edit.h"
