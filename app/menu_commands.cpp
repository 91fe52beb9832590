#include "app/menu_commands.h"

#include "app/app_state.h"

namespace quorl {

// The omnibar's popup and its address edit are not built yet; opening it does nothing.
void ShowOmnibar(AppState&, int32_t) {}

}  // namespace quorl
