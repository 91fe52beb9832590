#pragma once

// The frames of the authorized channel between the main program and the elevated helper
// (quorl_elevated): the header, the message types, the limits, the payload writer and reader, and
// the overlapped pipe I/O both peers use. Both programs include this one header, so a frame never
// means two things.

#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace quorl::elevated {

inline constexpr std::array<uint8_t, 4> kMagic = {'S', 'R', 'Q', 'E'};
inline constexpr uint16_t kVersion = 3;
inline constexpr uint32_t kMaxPayload = 1024u * 1024u;
inline constexpr uint32_t kMaxStringUnits = 32760;
inline constexpr uint32_t kMaxRequestItems = 4096;
inline constexpr uint32_t kMaxTransferredPairs = 100000;
inline constexpr uint32_t kMaxDeletedItems = 4096;
inline constexpr uint32_t kTokenBytes = 16;
inline constexpr uint32_t kFrameHeaderBytes = 36;
inline constexpr DWORD kFrameWriteTimeoutMs = 10000;
inline constexpr DWORD kShutdownWriteTimeoutMs = 1000;
inline constexpr DWORD kNoTimeout = INFINITE;

using Token = std::array<uint8_t, kTokenBytes>;

// The request kinds; their values are the message types of the request frames.
enum class Kind : uint16_t {
    Transfer = 2,
    RecycleDelete = 12,
    PermanentDelete = 13,
};

// Every message type that may cross the pipe; a header with any other value is refused.
enum MessageType : uint16_t {
    kHello = 1,
    kTransfer = 2,
    kCancel = 3,
    kPause = 4,
    kResume = 5,
    kConflictAnswer = 6,
    kProgress = 7,
    kConflictQuestion = 8,
    kTransferredPair = 9,
    kResult = 10,
    kShutdown = 11,
    kRecycleDelete = 12,
    kPermanentDelete = 13,
    kDeletedItem = 14,
};
inline constexpr uint16_t kFirstMessageType = kHello;
inline constexpr uint16_t kLastMessageType = kDeletedItem;

static_assert(static_cast<uint16_t>(Kind::Transfer) == kTransfer);
static_assert(static_cast<uint16_t>(Kind::RecycleDelete) == kRecycleDelete);
static_assert(static_cast<uint16_t>(Kind::PermanentDelete) == kPermanentDelete);

// Little-endian on the wire as in memory: both programs are built for x64 only.
#pragma pack(push, 1)
struct FrameHeader {
    uint8_t magic[4];
    uint16_t version;
    uint16_t type;
    uint32_t payloadLength;
    uint64_t sequence;
    uint8_t token[kTokenBytes];
};
#pragma pack(pop)

static_assert(sizeof(FrameHeader) == kFrameHeaderBytes);
static_assert(offsetof(FrameHeader, version) == 4);
static_assert(offsetof(FrameHeader, type) == 6);
static_assert(offsetof(FrameHeader, payloadLength) == 8);
static_assert(offsetof(FrameHeader, sequence) == 12);
static_assert(offsetof(FrameHeader, token) == 20);

// Fixed parts of the payloads whose size the reader checks as a whole.
inline constexpr uint32_t kConflictAnswerBytes = 16;
inline constexpr uint32_t kProgressFixedBytes = 68;
inline constexpr uint32_t kMaxPhase = 8;

// Builds a payload. An append that would break a limit appends nothing and clears ok; a frame is
// never sent from a writer that is no longer ok.
class Writer {
public:
    void AppendU32(uint32_t value) { AppendRaw(&value, sizeof(value)); }
    void AppendI32(int32_t value) { AppendRaw(&value, sizeof(value)); }
    void AppendU64(uint64_t value) { AppendRaw(&value, sizeof(value)); }
    void AppendF32(float value) { AppendRaw(&value, sizeof(value)); }
    void AppendF64(double value) { AppendRaw(&value, sizeof(value)); }
    void AppendBool(bool value) { AppendU32(value ? 1u : 0u); }
    void AppendString(const std::wstring& text) {
        if (text.size() > kMaxStringUnits ||
            bytes_.size() + sizeof(uint32_t) + text.size() * sizeof(wchar_t) > kMaxPayload) {
            ok_ = false;
            return;
        }
        AppendU32(static_cast<uint32_t>(text.size()));
        AppendRaw(text.data(), text.size() * sizeof(wchar_t));
    }
    // Raw bytes, for payloads built by hand (a test's fixture, a frame's fixed block).
    void AppendRaw(const void* data, size_t size) {
        if (!ok_ || bytes_.size() + size > kMaxPayload) {
            ok_ = false;
            return;
        }
        const auto* first = static_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), first, first + size);
    }

    bool ok() const { return ok_; }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    bool ok_ = true;
};

static_assert(sizeof(wchar_t) == 2, "strings travel as UTF-16 units");

// Reads a received payload. Reading past the end clears ok and yields zero or an empty string; a
// string over the unit limit, or longer than what remains, clears ok and yields an empty string; a
// zero unit inside a string clears ok (the string is still returned whole). A payload counts only
// when ok holds after its last field and every byte was read (Complete).
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    explicit Reader(const std::vector<uint8_t>& bytes) : Reader(bytes.data(), bytes.size()) {}

    uint32_t ReadU32() { return ReadValue<uint32_t>(); }
    int32_t ReadI32() { return ReadValue<int32_t>(); }
    uint64_t ReadU64() { return ReadValue<uint64_t>(); }
    float ReadF32() { return ReadValue<float>(); }
    double ReadF64() { return ReadValue<double>(); }
    bool ReadBool() { return ReadU32() != 0; }
    std::wstring ReadString() {
        const uint32_t units = ReadU32();
        if (!ok_) {
            return {};
        }
        if (units > kMaxStringUnits || static_cast<uint64_t>(units) * sizeof(wchar_t) > size_ - offset_) {
            ok_ = false;
            return {};
        }
        std::wstring text(units, L'\0');
        if (units != 0) {
            std::memcpy(text.data(), data_ + offset_, units * sizeof(wchar_t));
        }
        offset_ += units * sizeof(wchar_t);
        if (text.find(L'\0') != std::wstring::npos) {
            ok_ = false;
        }
        return text;
    }

    // For a field whose value breaks its own rule (a phase nobody defined): the payload is invalid.
    void Invalidate() { ok_ = false; }

    bool ok() const { return ok_; }
    size_t offset() const { return offset_; }
    size_t size() const { return size_; }
    bool Complete() const { return ok_ && offset_ == size_; }

private:
    template <typename T>
    T ReadValue() {
        T value{};
        if (!ok_ || size_ - offset_ < sizeof(T)) {
            ok_ = false;
            return value;
        }
        std::memcpy(&value, data_ + offset_, sizeof(T));
        offset_ += sizeof(T);
        return value;
    }

    const uint8_t* data_;
    size_t size_;
    size_t offset_ = 0;
    bool ok_ = true;
};

// Lower-case hexadecimal of the bytes in stored order, high nibble first.
std::wstring ToHex(const uint8_t* bytes, size_t count);

// Asked every 100 ms while an I/O waits; false gives the I/O up.
using KeepWaiting = std::function<bool()>;

// Moves exactly `length` bytes. The abort event may be null, keep_waiting may be empty, and
// kNoTimeout waits without limit. On failure the last error says why: ERROR_BROKEN_PIPE for a
// peer that vanished, an abort or a step that moved nothing; ERROR_TIMEOUT for an expired time-out
// or keep_waiting saying stop; the I/O error otherwise.
bool PipeIo(HANDLE pipe, HANDLE abort_event, void* buffer, uint32_t length, bool write,
            const KeepWaiting& keep_waiting, DWORD timeout_ms);

// Writes the header and the payload. Refused with ERROR_INVALID_DATA, writing nothing, when the
// writer is not ok or its payload is over the limit.
bool WriteFrame(HANDLE pipe, HANDLE abort_event, const Token& token, uint16_t type, uint64_t sequence,
                const Writer& payload, DWORD timeout_ms);

// Reads one frame. A header whose magic, version, length, token or type is wrong fails with
// ERROR_INVALID_DATA before any byte of its payload is read. The sequence is the caller's to judge.
bool ReadFrame(HANDLE pipe, HANDLE abort_event, const Token& token, FrameHeader& header,
               std::vector<uint8_t>& payload, const KeepWaiting& keep_waiting, DWORD timeout_ms);

// Waits for the helper to connect to the server end. ERROR_BROKEN_PIPE when the abort event fires
// first, ERROR_TIMEOUT when the time-out passes.
bool WaitForClient(HANDLE pipe, HANDLE abort_event, DWORD timeout_ms);

// What the two peers learn of each other's process.
// The full image path (QueryFullProcessImageNameW); empty on failure.
std::wstring ProcessImagePath(HANDLE process);
// The token user SID as bytes; empty when the token cannot be opened or read.
std::vector<uint8_t> TokenUserSid(HANDLE process);
// True when the process token reports elevation; false when it cannot be read.
bool IsProcessElevated(HANDLE process);

}  // namespace quorl::elevated
