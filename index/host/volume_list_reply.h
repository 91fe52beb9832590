#pragma once

// The volume list (op 3): the index directory, every volume with the engine's state of it and, in
// machine scope, the machine's index configuration. The folders the system exclusion groups stand
// for include every user's profile folders, so each caller is told only those it could list.

#include <cstdint>
#include <vector>

#include "common/frame_header.h"
#include "index/host/index_config.h"
#include "index/host/index_protocol.h"
#include "index/host/path_visibility.h"

namespace quorl::index {

class Engine;
struct Client;

// One volume as the reply carries it: the key trimmed and upper-cased, the flags as bits.
VolumeRecord VolumeRecordOf(const VolumeInfo& volume);

// The reply of a host in that scope over the engine's volume states; `config` is the machine's
// configuration, read only in machine scope. The group folders the caller may not list are left out.
VolumeListReply BuildVolumeList(Engine& engine, bool machineScope, const IndexConfig& config,
                                PathVisibility& visibility);

// The reply-103 payload for the client, from the host's engine and, in machine scope, the loaded
// configuration. False when it would pass the reply limit.
bool EncodeVolumeList(const Client& client, std::vector<uint8_t>& payload);

// Op 3: queues the client's volume list as the reply. False closes the connection: no engine, or
// a reply that cannot be encoded or queued.
bool HandleVolumeListRequest(Client& client, const ipc::FrameHeader& header);

}  // namespace quorl::index
