// Encoding and decoding of the report payloads of the authorized pipe.

#include "ops/elevated_client/elevated_reports.h"

namespace quorl::ops {

// Each Append function writes its fields in a fixed order and the Read function beside it takes
// them in the same order and widths. The payload carries no tags, so a change of order, type or
// number of fields must be made on both sides together. The readers fill a structure without
// judging it as a whole; the caller must test Reader::Complete before using any of it. Progress
// has one check of its own, which spoils the reader when the phase is above the known maximum.
OpStatus ReadElevatedProgress(elevated::Reader& reader) {
    OpStatus status;
    const uint32_t phase = reader.ReadU32();
    const float percent = reader.ReadF32();
    status.bytesTotal = reader.ReadU64();
    status.bytesDone = reader.ReadU64();
    status.itemsTotal = reader.ReadU64();
    status.itemsDone = reader.ReadU64();
    status.byteRate = reader.ReadF64();
    status.peakByteRate = reader.ReadF64();
    status.secondsRemaining = reader.ReadU64();
    status.cancellable = reader.ReadBool();
    status.currentItem = reader.ReadString();
    status.title = reader.ReadString();
    status.message = reader.ReadString();
    status.phase = phase;
    status.percent = percent;
    if (phase > elevated::kMaxPhase) {
        // A phase nobody defined means the helper and this program disagree on the status.
        reader.Invalidate();
    }
    return status;
}

void AppendElevatedProgress(elevated::Writer& writer, const OpStatus& status) {
    writer.AppendU32(status.phase);
    // Percent travels as a 32-bit float and loses some precision, while the two rates keep 64
    // bits.
    writer.AppendF32(static_cast<float>(status.percent));
    writer.AppendU64(status.bytesTotal);
    writer.AppendU64(status.bytesDone);
    writer.AppendU64(status.itemsTotal);
    writer.AppendU64(status.itemsDone);
    writer.AppendF64(status.byteRate);
    writer.AppendF64(status.peakByteRate);
    writer.AppendU64(status.secondsRemaining);
    writer.AppendBool(status.cancellable);
    writer.AppendString(status.currentItem);
    writer.AppendString(status.title);
    writer.AppendString(status.message);
}

// The promptId read here is what the session copies into its answer, so it has to survive
// unchanged.
ConflictItemInfo ReadElevatedConflict(elevated::Reader& reader) {
    ConflictItemInfo info;
    info.promptId = reader.ReadU64();
    info.sourcePath = reader.ReadString();
    info.targetPath = reader.ReadString();
    info.sourceSize = reader.ReadU64();
    info.targetSize = reader.ReadU64();
    info.sourceWriteTime = reader.ReadU64();
    info.targetWriteTime = reader.ReadU64();
    info.sourceIsFolder = reader.ReadBool();
    info.targetIsFolder = reader.ReadBool();
    info.conflictsAhead = reader.ReadU64();
    return info;
}

// Source and target values of the same type stand side by side. Swapping two of them on one side
// would still decode without an error, but would show the user the wrong size, time or path.
void AppendElevatedConflict(elevated::Writer& writer, const ConflictItemInfo& info) {
    writer.AppendU64(info.promptId);
    writer.AppendString(info.sourcePath);
    writer.AppendString(info.targetPath);
    writer.AppendU64(info.sourceSize);
    writer.AppendU64(info.targetSize);
    writer.AppendU64(info.sourceWriteTime);
    writer.AppendU64(info.targetWriteTime);
    writer.AppendBool(info.sourceIsFolder);
    writer.AppendBool(info.targetIsFolder);
    writer.AppendU64(info.conflictsAhead);
}

// The code is read as a signed value, so a failure HRESULT stays negative for FAILED.
ElevatedResultReport ReadElevatedResult(elevated::Reader& reader) {
    ElevatedResultReport report;
    report.hr = reader.ReadI32();
    report.cancelled = reader.ReadBool();
    report.changed = reader.ReadBool();
    report.message = reader.ReadString();
    return report;
}

// This report closes a request: once it decodes completely, the session stops reading for that
// sequence.
void AppendElevatedResult(elevated::Writer& writer, const ElevatedResultReport& report) {
    writer.AppendI32(report.hr);
    writer.AppendBool(report.cancelled);
    writer.AppendBool(report.changed);
    writer.AppendString(report.message);
}

}  // namespace quorl::ops
