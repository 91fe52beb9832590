#include "index/engine/engine.h"
#include "index/engine/usn_record_check.h"

namespace quorl::index {

void Engine::MarkJournalGap() {
    change_feed.MarkGap();
    feed_generation.fetch_add(1);
    rebuild_pending.exchange(true);
}

bool Engine::AcceptUsnRecordLocked(VolState& volume, const void* record, size_t available) {
    if (CheckUsnRecordV2(record, available) == UsnRecordFault::None) return true;
    // A record that does not fit its own lengths says nothing reliable about the volume: following
    // its journal further could only apply guesses, so the volume is rebuilt instead.
    volume.journal_id = 0;
    MarkJournalGap();
    return false;
}

}  // namespace quorl::index
