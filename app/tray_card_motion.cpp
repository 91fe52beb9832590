#include "app/tray_card_motion.h"

namespace quorl {

// The card stack has no swap animation yet; the stack stays as it is.
void StartTrayCardSwap(AppState&, int32_t, float, float) {}

void TrayCardBack(AppState&) {}

void MarkTrayCardsByPath(AppState&, const std::vector<std::wstring>&, bool) {}

void SpawnTrayThrowParticles(AppState&) {}

}  // namespace quorl
