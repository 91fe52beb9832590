/*
 * Turns the separate wishes of clients into one on or off state per user key, worked out afresh
 * from the client list whenever a wish changes.
 */
#include "index/host/change_recording.h"

#include "index/engine/engine.h"
#include "index/host/client.h"
#include "index/host/host_state.h"

namespace quorl::index {

void SetChangeRecording(Client& client, const std::wstring& key, bool on) {
    HostState& state = TheHostState();
    state.clients.WithListed([&](const std::vector<std::shared_ptr<Client>>& listed) {
        client.userKey = key;
        client.changeRecording = on;
        // With two listed clients of one key both recording, one switching off still leaves this
        // true through the other.
        bool effective = on;
        for (const std::shared_ptr<Client>& other : listed) {
            if (other.get() == &client) continue;
            if (other->changeRecording && other->userKey == key) effective = true;
        }
        if (state.engine != nullptr) state.engine->SubscribeChangeFeed(key, effective);
    });
}

// The key is copied out first because SetChangeRecording locks the list's mutex again, and taking
// it twice on one thread would deadlock.
void EndChangeRecording(Client& client) {
    std::wstring key;
    TheHostState().clients.WithListed([&](const std::vector<std::shared_ptr<Client>>&) { key = client.userKey; });
    if (!key.empty()) SetChangeRecording(client, key, false);
}

}  // namespace quorl::index
