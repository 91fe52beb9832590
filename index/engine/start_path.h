#pragma once

// How the engine's worker starts, from what it found at start-up: the saved index caught up from
// the volumes' journals (the warm start), or the whole index rebuilt (the cold start). A pure
// function, so that every combination is tested without volumes.

namespace quorl::index {

struct StartFacts {
    bool machine_scope = false;
    bool loaded = false;  // a saved index was loaded
    // The saved index was written by an older build: its format version is below this build's or
    // its single-character table lacks the usable mark.
    bool format_outdated = false;
    // The loaded configuration was written back because the file lacked the system exclusion
    // groups, which therefore came up in their defaults and may exclude more than the saved index
    // did.
    bool configuration_rewritten = false;
    bool admin = false;  // volume devices can be opened
};

struct StartChoice {
    // Catch the saved index up from the journals first; the cold start follows when that fails.
    bool try_warm = false;
    // The reason the cold start's rebuild logs: "cold_start" with nothing loaded, else
    // "snapshot_upgrade" for an index that must be rebuilt for this build, else "startup_stale".
    const char* cold_reason = "cold_start";
};

StartChoice ChooseStartPath(const StartFacts& facts) noexcept;

}  // namespace quorl::index
