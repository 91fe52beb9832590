#pragma once

// Folder totals (op 9): the bytes below each of up to 128 folders, for the program's folder sizes.

#include <vector>

#include "common/frame_header.h"
#include "index/host/index_protocol.h"
#include "index/host/path_visibility.h"

namespace quorl::index {

class Engine;
struct Client;

// The engine's totals in request order, a folder the caller may not see (or one the engine gave no
// answer for) as not known with 0.
std::vector<FolderTotalEntry> FolderTotalsFor(Engine& engine, const FolderTotalsRequest& request,
                                              PathVisibility& visibility);

// Op 9 for the client over the host's engine; queues exactly one reply. False closes the
// connection: no engine, or a reply that cannot be encoded or queued.
bool HandleFolderTotalsRequest(Client& client, const ipc::FrameHeader& header, const FolderTotalsRequest& request);

}  // namespace quorl::index
