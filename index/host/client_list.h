#pragma once

// The index host's list of connected pipe clients, with what the idle end reads of it: since when
// no client has been connected, and whether one ever was. The pipe server lists a client when it
// connects and unlists it when its reader ends; the host window asks whether the host has been idle
// long enough to end.
//
// Lock order: this list's mutex comes before any client's own queue or result-set mutex. A caller
// may take those inside ForEach or an admission check, never the other way round.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace quorl::index {

inline constexpr size_t kMaxListedClients = 16;
// A host that is not the service ends this long after its last client left.
inline constexpr uint64_t kIdleEndMs = 15000;

template <typename ClientType>
class ClientList {
public:
    using ClientRef = std::shared_ptr<ClientType>;

    // At start-up: idle since now, no client yet.
    void Reset(uint64_t now) {
        const std::lock_guard<std::mutex> lock(mutex_);
        clients_.clear();
        idle_since_ = now;
        had_client_ = false;
    }

    // Lists the client unless the list is full or `admit` (called under the list's mutex with the
    // listed clients, so that a check of their number per user and the append are one step) says
    // no. A listed client ends the idle time. False when it was not listed: the caller closes it.
    template <typename Admit>
    bool List(ClientRef client, Admit&& admit) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!client || clients_.size() >= kMaxListedClients) return false;
        if (!admit(static_cast<const std::vector<ClientRef>&>(clients_))) return false;
        clients_.push_back(std::move(client));
        idle_since_ = 0;
        had_client_ = true;
        return true;
    }
    bool List(ClientRef client) {
        return List(std::move(client), [](const std::vector<ClientRef>&) { return true; });
    }

    // Takes the client off the list; when that leaves the list empty the idle time starts now. A
    // client that is not listed (it was refused, or unlisted before) changes nothing.
    void Unlist(const ClientType* client, uint64_t now) {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = clients_.begin(); it != clients_.end(); ++it) {
            if (it->get() != client) continue;
            clients_.erase(it);
            if (clients_.empty()) idle_since_ = now;
            return;
        }
    }

    // The listed clients, for work that must not hold the list's mutex (a broadcast queues replies).
    std::vector<ClientRef> Copy() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return clients_;
    }

    // Calls `visit` with each listed client under the list's mutex (shutdown drops every client
    // under its own queue mutex this way, with no client leaving or joining meanwhile).
    template <typename Visit>
    void ForEach(Visit&& visit) const {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (const ClientRef& client : clients_) visit(client);
    }

    // Calls `work` with the listed clients under the list's mutex, for a step that reads them and
    // acts on what it found before any client can join or leave (change recording per user).
    template <typename Work>
    void WithListed(Work&& work) const {
        const std::lock_guard<std::mutex> lock(mutex_);
        work(static_cast<const std::vector<ClientRef>&>(clients_));
    }

    size_t Count() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return clients_.size();
    }

    // True when a client has connected at some time, none is connected now and the last one left
    // at least kIdleEndMs before `now`. A host that never had a client keeps running.
    bool IdleEndDue(uint64_t now) const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return had_client_ && clients_.empty() && idle_since_ != 0 && now >= idle_since_ &&
               now - idle_since_ >= kIdleEndMs;
    }

private:
    mutable std::mutex mutex_;
    std::vector<ClientRef> clients_;
    uint64_t idle_since_ = 0;
    bool had_client_ = false;
};

}  // namespace quorl::index
