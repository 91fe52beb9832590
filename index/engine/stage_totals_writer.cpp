/*
 * Reports accumulated stage totals in two forms: runtime events, and one JSON line for the timing
 * log. WriteStageTotals first decides whether a snapshot is due, then stores the tick, records the
 * events and, with diagnostics on, samples memory and appends the line. The JSON is assembled by
 * hand in a single string, and the helpers look at its last character to decide whether a comma is
 * needed.
 */
#include "index/engine/stage_totals_writer.h"

#include <windows.h>

#include <exception>
#include <string>

#include "common/file_time.h"
#include "core/runtime_log.h"
#include "core/version.h"
#include "index/engine/index_directory.h"
#include "index/engine/process_memory.h"
#include "index/engine/timing_log.h"
#include "index/host/index_diagnostics.h"
#include "index/host/stage_timing.h"
#include "index/host/stage_totals.h"

namespace quorl::index {

namespace {

void AppendTextField(std::string& text, const char* key, const char* value) {
    // Right after an opening brace no comma is due; anywhere else the new member follows another
    // one.
    if (text.empty() || text.back() != '{') text += ',';
    text += '"';
    text += key;
    text += "\":\"";
    // The texts are the program's own constants and the callers' static reasons, which need no
    // escaping.
    if (value != nullptr) text += value;
    text += '"';
}

void AppendStageMember(std::string& text, StageId stage, const StageSlot& slot) {
    // Reads the last character without a test for emptiness, so the text must already hold
    // something, here the opening of "stages".
    if (text.back() != '{') text += ',';
    text += '"';
    text += StageName(stage);
    text += "\":{";
    AppendCountField(text, "calls", slot.calls);
    AppendCountField(text, "wall_us", slot.wall_us);
    AppendCountField(text, "cpu_us", slot.cpu_us);
    AppendCountField(text, "changes", slot.changes);
    AppendCountField(text, "errors", slot.errors);
    AppendCountField(text, "last_error", static_cast<uint32_t>(slot.last_error));
    AppendTextField(text, "reason", slot.reason);
    // A tag outside 'A' to 'Z' gives an empty string, so the member is present in every stage.
    const char letter[2] = {slot.tag >= 'A' && slot.tag <= 'Z' ? static_cast<char>(slot.tag) : '\0', '\0'};
    AppendTextField(text, "volume_letter", letter);
    text += '}';
}

std::string FormatTimingLine(const StageTotals& totals, uint64_t filetime) {
    std::string text = "{";
    AppendTextField(text, "event", "filename_timing");
    AppendCountField(text, "pid", GetCurrentProcessId());
    AppendTextField(text, "role", IsMachineScope() ? "filename_service" : "filename_user");
    AppendTextField(text, "version", kProgramVersionA);
    AppendTextField(text, "build", kBuildIdA);
    AppendCountField(text, "timestamp_filetime", filetime);
    text += ",\"stages\":{";
    // Stages with no calls are written too, unlike in RecordStageEvents, so each line has the same
    // set of stages.
    for (size_t i = 0; i < kStageCount; ++i) AppendStageMember(text, static_cast<StageId>(i), totals.stages[i]);
    text += "},\"memory\":";
    text += totals.memory.ToJson();
    text += ",\"maintenance\":";
    text += totals.maintenance.ToJson();
    text += "}\n";
    return text;
}

void RecordStageEvents(const StageTotals& totals) {
    for (size_t i = 0; i < kStageCount; ++i) {
        const StageSlot& slot = totals.stages[i];
        if (slot.calls == 0) continue;
        diag::RecordEvent("index_stage_totals",
                          {{"stage", i},
                           {"calls", slot.calls},
                           {"wall_us", slot.wall_us},
                           {"cpu_us", slot.cpu_us},
                           {"changes", slot.changes},
                           {"errors", slot.errors},
                           {"last_error", static_cast<uint32_t>(slot.last_error)}},
                          0);
    }
}

}  // namespace

bool StageTotalsDue(const StageTotals& totals, uint64_t now) {
    const uint64_t last = totals.last_write_tick;
    // A last tick of 0 means nothing was written yet. After a write at 100000, 159999 is too early
    // and 160000 is due. The now >= last test keeps the unsigned difference from wrapping if the
    // tick is behind the stored one.
    return last == 0 || (now >= last && now - last >= kStageTotalsIntervalMs);
}

void WriteStageTotals(StageTotals& totals, bool force, const Clocks& clocks) {
    if (!StageTimingActive()) return;
    const uint64_t tick = clocks.GetTickCount64();
    if (!force && !StageTotalsDue(totals, tick)) return;
    // Stored before any output, so a lost line or switched-off diagnostics still use up the
    // interval, and a forced write restarts it.
    totals.last_write_tick = tick;
    RecordStageEvents(totals);
    if (!IndexDiagnosticsEnabled()) return;
    // Sampled before formatting so that the line carries the memory figures of this flush.
    SampleProcessMemory(totals.memory, MemoryPoint::TimingFlush);
    // The line is stamped with system time; the tick serves only to space the snapshots.
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    try {
        AppendTimingLine(FormatTimingLine(totals, FileTimeValue(now)));
    } catch (const std::exception&) {
        // Diagnostics must never fail the engine: without memory for the line, the snapshot is lost.
    }
}

}  // namespace quorl::index
