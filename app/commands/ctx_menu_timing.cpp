/*
 * Measures how a context menu opened and turns its finished record into one line of JSON for the
 * timing log. The opening call stores the delay, entry count and seeded flag in the window's shell
 * menu session; the closing call takes the record back out, formats it and pushes the line to a
 * process-wide log. The opening has to be noted first, since without a record the closing call
 * writes nothing.
 */
#include "app/commands/ctx_menu_timing.h"

#include "app/commands/timing_log.h"
#include "app/window/app_state.h"

#include <windows.h>

namespace quorl {

namespace {

// Ids above this one are shell entries merged into the menu.
constexpr int32_t kLastOwnMenuId = 5999;

// Made on the first menu and ended at process exit, after it wrote what was queued.
TimingLog& ContextMenuTimingLog() {
    static TimingLog log(L"ctx-menu-", L"QUORL_CTX_TIMING_DIR");
    return log;
}

void AppendJsonBool(std::string& out, const char* key, bool value) {
    // The leading comma means another field must already stand in the object; the key goes out
    // unescaped, so it has to be plain text.
    out += ",\"";
    out += key;
    out += value ? "\":true" : "\":false";
}

template <typename Number>
void AppendJsonNumber(std::string& out, const char* key, Number value) {
    out += ",\"";
    out += key;
    out += "\":";
    out += std::to_string(value);
}

}  // namespace

std::string JsonEscapeAscii(std::wstring_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const wchar_t unit : text) {
        if (unit < 0x20 || unit > 0x7E || unit == L'"' || unit == L'\\') {
            // Each UTF-16 unit is escaped by itself, four bits per digit from the top: U+4E2D
            // gives 4, e, 2, d, and a surrogate pair becomes two escapes.
            const unsigned code = static_cast<unsigned>(unit) & 0xFFFFu;
            out += "\\u";
            out.push_back(kHex[(code >> 12) & 0xF]);
            out.push_back(kHex[(code >> 8) & 0xF]);
            out.push_back(kHex[(code >> 4) & 0xF]);
            out.push_back(kHex[code & 0xF]);
        } else {
            out.push_back(static_cast<char>(unit));
        }
    }
    return out;
}

std::string FormatCtxMenuLine(const CtxMenuOpenRecord& record, uint64_t tick) {
    std::string line;
    // Only a starting size: an escaped unit takes six characters instead of one, and the string
    // grows if the key needs it.
    line.reserve(320 + record.key.size() + record.trace.size());
    line += "{\"event\":\"ctx_menu\",\"tick_ms\":";
    line += std::to_string(tick);
    line += ",\"key\":\"";
    line += JsonEscapeAscii(record.key);
    line += '"';
    AppendJsonBool(line, "background", record.background);
    AppendJsonNumber(line, "input_to_open_ms", record.inputToOpen);
    AppendJsonNumber(line, "rows_open", record.rowsOpen);
    AppendJsonBool(line, "seeded", record.seeded);
    AppendJsonBool(line, "live_at_open", record.liveAtOpen);
    AppendJsonNumber(line, "live_after_open_ms", record.liveAfterOpen);
    AppendJsonNumber(line, "refreshes", record.refreshes);
    AppendJsonNumber(line, "grew", record.grew);
    AppendJsonNumber(line, "rows_final", record.rowsFinal);
    // The trace holds only digits, colons and spaces.
    line += ",\"trace\":\"";
    line += record.trace;
    line += '"';
    AppendJsonBool(line, "may_grow", record.mayGrow);
    AppendJsonNumber(line, "late", record.late);
    AppendJsonNumber(line, "greyed", record.greyed);
    AppendJsonNumber(line, "dropped", record.dropped);
    AppendJsonBool(line, "shell_command", record.shellCommand);
    line += "}\n";
    return line;
}

// GetMessageTime belongs to the last message this thread retrieved, so call this before another is
// fetched. A message at 0xFFFFFFF0 and an opening at 0x10 give 32 ms.
void NoteContextMenuOpened(AppState& state, uint32_t entryCount, bool seeded) {
    // Both clocks are the same millisecond tick, so the unsigned difference is right across a wrap.
    const uint32_t inputToOpen = static_cast<uint32_t>(GetTickCount()) - static_cast<uint32_t>(GetMessageTime());
    state.shellMenu.OpenRecord(inputToOpen, entryCount, seeded);
}

void LogContextMenuTiming(AppState& state, int32_t chosenId) {
    CtxMenuOpenRecord record;
    // A dismissed menu passes 0 and counts as no shell command, as does 5999; 6000 is the first id
    // that counts as one.
    if (!state.shellMenu.TakeOpenRecord(chosenId > kLastOwnMenuId, record)) return;
    ContextMenuTimingLog().Push(FormatCtxMenuLine(record, GetTickCount64()));
}

}  // namespace quorl
