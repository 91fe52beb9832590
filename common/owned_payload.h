#pragma once

// Heap records that travel in the lParam of a posted window message.
//
// Any process on the desktop can post a message in the WM_APP range to our windows, so an lParam
// can never be trusted to be a pointer that this process allocated: a handler that deleted
// whatever arrived would free an address chosen by someone else. Instead the sender files the
// record in a process-wide table under an unguessable token and posts the token; the handler
// exchanges the token for the record, and a token that is unknown, already taken, or filed for
// another message or record type gives nothing.
//
// Ownership: once a post succeeded the record belongs to the handler that takes it (the
// unique_ptr frees it on every path of the handler). When the post fails, or there is no window
// to post to, the sender keeps ownership and the record is freed before PostOwnedPayload returns.

#include <windows.h>

#include <cstddef>
#include <memory>

namespace quorl {

namespace owned_payload_detail {

using Deleter = void (*)(void*);

// One distinct address per record type, so that a token filed for one type is never handed out
// as another.
template <typename T>
struct TypeTag {
    static constexpr char tag = 0;
};

template <typename T>
void Delete(void* payload) {
    delete static_cast<T*>(payload);
}

// Files the record, posts the token and withdraws it again when the post fails; the record is
// freed with `deleter` whenever it is not handed over.
bool Post(HWND window, UINT message, WPARAM wparam, void* payload, const void* type, Deleter deleter);

// The filed record for this message, token and type, removed from the table; null otherwise.
void* Take(UINT message, LPARAM token, const void* type);

}  // namespace owned_payload_detail

// Posts `message` to `window` with `wparam` and a token for `payload` in lParam. True when the
// message was posted; the handler then takes the record with TakeOwnedPayload. False for a null
// window, a null payload or a failed post, and the payload has been freed.
template <typename T>
bool PostOwnedPayload(HWND window, UINT message, std::unique_ptr<T> payload, WPARAM wparam = 0) {
    const void* type = &owned_payload_detail::TypeTag<T>::tag;
    return owned_payload_detail::Post(window, message, wparam, payload.release(), type,
                                      &owned_payload_detail::Delete<T>);
}

// The record posted with this message and lParam, now owned by the caller. Null for an lParam
// that this process did not post as a payload of type T with this message (a foreign post, a
// plain number, a token already taken), and such a value is never dereferenced or freed.
template <typename T>
std::unique_ptr<T> TakeOwnedPayload(UINT message, LPARAM lparam) {
    const void* type = &owned_payload_detail::TypeTag<T>::tag;
    return std::unique_ptr<T>(static_cast<T*>(owned_payload_detail::Take(message, lparam, type)));
}

// Frees the record posted with this message and lParam whatever its type, for code that removes
// such messages from a queue unhandled. False, and nothing is freed, for an unknown lParam.
bool DiscardOwnedPayload(UINT message, LPARAM lparam);

// Frees every record still filed for `window`. A window that is destroyed loses the messages
// still queued for it, so their records would otherwise never be taken; its WM_NCDESTROY calls
// this. Returns how many were freed.
size_t DiscardOwnedPayloads(HWND window);

// How many records wait to be taken (all windows). Records filed for a window that no longer
// exists are freed first, as is done on every post.
size_t PendingOwnedPayloads();

}  // namespace quorl
