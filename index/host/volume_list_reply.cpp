/*
 * Answers a client's volume list request by turning the engine's volume states into records,
 * adding the machine's exclusion settings in machine scope, and encoding and queueing the whole.
 * HandleVolumeListRequest calls EncodeVolumeList, which gathers scope, configuration and the
 * caller's token for BuildVolumeList; a false from encoding goes straight back up and nothing is
 * queued. The token serves the visibility test that decides which system group folders this caller
 * is told of.
 */
#include "index/host/volume_list_reply.h"

#include <utility>

#include "index/engine/engine.h"
#include "index/engine/index_directory.h"
#include "index/host/caller_filtering.h"
#include "index/host/client.h"
#include "index/host/host_state.h"
#include "index/host/index_codec.h"
#include "index/host/system_exclusions.h"

namespace quorl::index {

VolumeRecord VolumeRecordOf(const VolumeInfo& volume) {
    VolumeRecord record;
    record.id = NormalizeComparePath(volume.key);
    record.label = volume.label;
    record.root = volume.rootPath;
    record.fileSystem = volume.fileSystem;
    record.stateText = volume.stateText;
    record.detailText = volume.detailText;
    record.infoRead = (volume.flags & kVolumeInfoRead) != 0;
    record.ntfs = (volume.flags & kVolumeNtfs) != 0;
    record.included = (volume.flags & kVolumeIndexEnabled) != 0;
    // Only the removable kind gives 1; every other kind is reported as 0.
    record.driveKind = volume.kind == kVolumeRemovable ? 1u : 0u;
    record.progressPercent = volume.progress;
    record.entryCount = volume.fileCount;
    return record;
}

VolumeListReply BuildVolumeList(Engine& engine, bool machineScope, const IndexConfig& config,
                                PathVisibility& visibility) {
    VolumeListReply reply;
    reply.machineScope = machineScope;
    reply.indexDirectory = EnsureIndexDirectory();
    for (const VolumeInfo& volume : engine.GetVolumeStates()) reply.volumes.push_back(VolumeRecordOf(volume));
    // Outside machine scope the exclusion fields keep their defaults, and neither `config` nor
    // `visibility` is consulted.
    if (!machineScope) return reply;

    reply.excludedPaths = config.excluded_paths;
    reply.excludeSystem = config.exclude_system;
    reply.systemGroups = config.system_exclusion_groups;
    for (std::wstring& folder : SystemExclusionPaths(config)) {
        if (visibility.IsVisible(folder)) reply.systemGroupPaths.push_back(std::move(folder));
    }
    return reply;
}

bool EncodeVolumeList(const Client& client, std::vector<uint8_t>& payload) {
    HostState& state = TheHostState();
    // Without an engine there are no states to list; an empty list would read as a machine without
    // volumes.
    if (state.engine == nullptr) return false;
    const bool machineScope = IsMachineScope();
    IndexConfig config = DefaultIndexConfig();
    // A configuration that cannot be read is sent as the loader left it, its failure marked.
    if (machineScope) LoadIndexConfig(config);
    PathVisibility visibility(FiltersCallers(state), client.CallerToken());
    return EncodeVolumeListPayload(BuildVolumeList(*state.engine, machineScope, config, visibility), payload);
}

bool HandleVolumeListRequest(Client& client, const ipc::FrameHeader& header) {
    std::vector<uint8_t> payload;
    if (!EncodeVolumeList(client, payload)) return false;
    return QueueReply(client, ReplyCode(IndexOp::VolumeList), header.requestId, std::move(payload));
}

}  // namespace quorl::index
