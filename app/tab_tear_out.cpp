#include "app/tab_tear_out.h"

namespace quorl {

bool DragTabOut(AppState&, int, int) { return false; }

bool DragPaneHeader(AppState&, int, int) { return false; }

}  // namespace quorl
