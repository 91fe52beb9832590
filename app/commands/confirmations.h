#pragma once

// The questions a main window asks before it clears something the user may want back or exports
// what may be private: each runs the confirm dialog modally over the window.

namespace quorl {

class AppState;

// "Clear local Quorl crash diagnostics?"; true when the user chose to clear them.
bool ConfirmClearCrashDiagnostics(AppState& state);
// "Clear all recent history?"; true when the user chose to clear it.
bool ConfirmClearRecentHistory(AppState& state);
// The two questions before a diagnostics export: whether crash dumps go with it, then whether the
// index service's diagnostics do. Each answer sets its flag; false when either question is closed,
// and the export then does not go on.
bool AskDiagnosticsExportOptions(AppState& state, bool& includeService, bool& includeDumps);

}  // namespace quorl
