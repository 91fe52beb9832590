/*
 * Supplies the checks for scans run over mutated volume data: how large an allocation grew, which
 * scan failures were logged, and whether a finished volume is consistent. The log is a
 * process-wide instance, so the failure reader replaces any running one with its own in a
 * temporary folder and compares running counts between looks. The volume check reads the engine's
 * build tables after a scan and returns the first mismatch as text, with an empty string for
 * success.
 */
#include "tests/index/engine/volume_mutation_fixture.h"

#include <windows.h>

#include <string_view>

#include "core/runtime_log.h"
#include "index/engine/feed_paths.h"
#include "index/engine/node_names.h"
#include "tests/core/runtime_log_lines.h"
#include "tests/index/engine/failing_allocator.h"

namespace {

// Part of the event file's name: the log must be started and read back under the same component.
constexpr const char* kLogComponent = "volmutation";

}  // namespace

namespace quorl::index::test_volume_mutation {

AllocationWatch::AllocationWatch() { quorl::test::StartNotingLargestAllocation(); }

AllocationWatch::~AllocationWatch() { quorl::test::StopNotingLargestAllocation(); }

size_t AllocationWatch::Largest() const { return quorl::test::LargestAllocation(); }

// The instance is shared by the process, so a log left running elsewhere is stopped before this
// one starts in its own folder.
ScanFailureLog::ScanFailureLog() {
    diag::RuntimeLog::Instance().Stop();
    diag::StartRuntimeLog(dir_.Path(), kLogComponent);
}

// This body runs before dir_ is destroyed, so the log has stopped by the time its folder goes
// away.
ScanFailureLog::~ScanFailureLog() { diag::RuntimeLog::Instance().Stop(); }

// Flushes the log, keeps the latest line for each event and error, and reports how far its count
// rose: 3 at the last look and 5 now gives 2 occurrences. Both false returns come before counts_
// is touched, so a failed look loses nothing for the next one.
bool ScanFailureLog::TakeFailures(std::vector<ScanFailure>& failures) {
    failures.clear();
    if (!diag::FlushRuntimeLog(10000)) return false;
    const std::wstring events = diag::RuntimeEventFileName(kLogComponent, GetCurrentProcessId());
    const std::wstring file = dir_.Path() + L"\\Diagnostics\\Runtime\\" + diag::CriticalFileNameFor(events);
    std::map<std::pair<std::string, uint64_t>, quorl::test::EventLine> latest;
    for (quorl::test::EventLine& line : quorl::test::ReadEventLines(file)) {
        // An unreadable line might be a scan failure, so it fails the whole look instead of being
        // passed over.
        if (line.event.rfind("<unparsed>", 0) == 0) return false;
        if (line.event.rfind("index_volume_scan_", 0) != 0) continue;
        // An entry's first occurrence comes before its latest one, which replaces it here.
        latest[{line.event, line.Field("error").value_or(0)}] = std::move(line);
    }
    for (const auto& [key, line] : latest) {
        // A pair not met before starts at 0, so its full count is reported the first time.
        uint64_t& seen = counts_[key];
        if (line.occurrences == seen) continue;
        ScanFailure failure;
        failure.event = line.event;
        failure.drive = line.Field("drive").value_or(0);
        failure.phase = line.Field("phase").value_or(0);
        failure.records = line.Field("records").value_or(0);
        failure.error = line.Field("error").value_or(0);
        failure.occurrences = line.occurrences - seen;
        failures.push_back(std::move(failure));
        seen = line.occurrences;
    }
    return true;
}

// Apart from the change feed's files, any name that starts with the prefix counts, in any case and
// whatever follows it.
bool IsEngineFileName(const std::wstring& name) {
    constexpr std::wstring_view kPrefix = L"quorl-index";
    if (IsChangeFeedFile(name)) return true;
    return name.size() >= kPrefix.size() &&
           NamesEqualFolded(std::wstring_view(name).substr(0, kPrefix.size()), kPrefix);
}

// The checks run from the totals down to single nodes, because the node loop uses ids to index the
// details and the references collected from the pairs.
std::string CheckBuiltVolume(const Engine& engine, wchar_t drive, uint64_t root_reference,
                             const ExpectedTree& expected) {
    if (engine.build_volumes.size() != 1) return std::to_string(engine.build_volumes.size()) + " volumes built";
    const Engine::VolState& state = engine.build_volumes[0];
    const NodeTables& tables = engine.build_tables;
    const int32_t count = tables.Count();
    if (state.drive_letter != drive) return "the volume of another drive";
    if (state.root_id != 0 || state.first_id != 0) return "a volume node other than the first";
    if (state.node_count != static_cast<uint64_t>(count)) {
        return "a node count of " + std::to_string(state.node_count) + " for " + std::to_string(count) + " nodes";
    }
    if (engine.indexed_count.load() != static_cast<uint64_t>(count)) return "an indexed count that is not the nodes'";
    if (tables.details.size() != tables.nodes.size()) return "details not one per node";

    // One reference pair per node, the volume node's first.
    if (state.frn_unsorted.size() != static_cast<size_t>(count)) {
        return std::to_string(state.frn_unsorted.size()) + " reference pairs for " + std::to_string(count) + " nodes";
    }
    std::vector<uint64_t> references(static_cast<size_t>(count));
    std::vector<bool> paired(static_cast<size_t>(count), false);
    for (const FrnPair& pair : state.frn_unsorted) {
        // With as many pairs as nodes, none out of range and none repeated, every node has exactly
        // one. For three nodes, pairs for 0, 2 and 2 fail at the second 2, which is how the
        // missing 1 shows.
        if (pair.node < 0 || pair.node >= count || paired[static_cast<size_t>(pair.node)]) {
            return "a reference pair of node " + std::to_string(pair.node);
        }
        paired[static_cast<size_t>(pair.node)] = true;
        references[static_cast<size_t>(pair.node)] = pair.file_reference;
    }

    const auto name_of = [&tables](const NodeRecord& node) {
        // Compares the length with what is left after the offset, since adding the two could wrap.
        // In a pool of 10 units, offset 8 and length 3 fail because only 2 remain.
        if (node.name_offset > tables.names.size() || node.name_length > tables.names.size() - node.name_offset) {
            return std::wstring(L"\uFFFF<outside the pool>");
        }
        return std::wstring(tables.names.data() + node.name_offset, node.name_length);
    };
    const NodeRecord& volume_node = tables.nodes[0];
    const uint8_t volume_flags = NodeFlags::Directory | NodeFlags::Excluded;
    if (volume_node.parent != kNoNode || volume_node.flags != volume_flags ||
        name_of(volume_node) != std::wstring{drive, L':'} || references[0] != root_reference) {
        return "a volume node other than the drive's";
    }

    // Several nodes may share a reference, one for each link, so these sets note whether any node,
    // or any folder node, was seen for it.
    std::set<uint64_t> placed;
    std::set<uint64_t> folders;
    for (int32_t id = 1; id < count; ++id) {
        const NodeRecord& node = tables.nodes[static_cast<size_t>(id)];
        const std::string at = "node " + std::to_string(id) + ": ";
        // A parent must have a smaller id than its child, so every chain of parents ends at the
        // volume node and cannot loop.
        if (node.parent < 0 || node.parent >= id) return at + "a parent of " + std::to_string(node.parent);
        const uint64_t reference = references[static_cast<size_t>(id)];
        const auto names = expected.names.find(reference);
        if (names == expected.names.end()) return at + "a reference no answer held";
        if (names->second.count(name_of(node)) == 0) return at + "a name its reference was not given";
        const bool folder = (node.flags & NodeFlags::Directory) != 0;
        if (folder && expected.any_folder.count(reference) == 0) return at + "a folder of a file";
        if (folder) folders.insert(reference);
        const NodeDetails& details = tables.details[static_cast<size_t>(id)];
        if (expected.without_details && (details.size != 0 || details.modified != 0)) return at + "a size or time";
        placed.insert(reference);
    }
    for (const uint64_t reference : expected.required) {
        if (placed.count(reference) == 0) return "no node of reference " + std::to_string(reference);
    }
    // A reference without any node passes here; only `required` demands that one exists.
    for (const uint64_t reference : expected.all_folder) {
        if (placed.count(reference) != 0 && folders.count(reference) == 0) {
            return "no folder node of reference " + std::to_string(reference);
        }
    }
    return {};
}

}  // namespace quorl::index::test_volume_mutation
