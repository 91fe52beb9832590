#pragma once

// Change recording per user key (op 4). Each client says whether it wants the changes of its user
// recorded; the engine records them while at least one listed client of that key wants it.

#include <string>

namespace quorl::index {

struct Client;

// Under the client list's mutex: stores the key and the wish in the client, and tells the host's
// engine to record for the key when the client or another listed client of the same key (exactly
// equal) wants it, else to stop.
void SetChangeRecording(Client& client, const std::wstring& key, bool on);

// The teardown of a client that asked for recording: its wish ends, so recording for its key goes
// on only while another listed client of that key wants it. Nothing for a client that never sent op 4.
void EndChangeRecording(Client& client);

}  // namespace quorl::index
