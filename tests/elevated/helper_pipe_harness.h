#pragma once

// The main program's end of the helper's pipe, for the helper's tests: it makes the pipe as
// quorl.exe does, writes request and control frames and records every frame the helper sends.

#include <windows.h>
#include <bcrypt.h>

#include <string>
#include <vector>

#include "common/unique_handle.h"
#include "ops/elevated_client/elevated_frame.h"
#include "ops/elevated_client/elevated_pipe.h"
#include "ops/elevated_client/elevated_reports.h"

namespace quorl::test {

struct HelperFrame {
    elevated::FrameHeader header{};
    std::vector<uint8_t> payload;
};

// What a request's frames said up to and including its final result.
struct HelperReport {
    bool ended = false;  // a final result came
    std::vector<ops::OpStatus> progress;
    std::vector<ops::ConflictItemInfo> questions;
    std::vector<std::pair<std::wstring, std::wstring>> pairs;
    std::vector<std::wstring> deleted;
    ops::ElevatedResultReport result;
    // Frame types in arrival order.
    std::vector<uint16_t> order;
};

inline elevated::Token RandomToken() {
    elevated::Token token{};
    ::BCryptGenRandom(nullptr, token.data(), static_cast<ULONG>(token.size()), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    return token;
}

inline std::wstring TokenText(const elevated::Token& token) { return elevated::ToHex(token.data(), token.size()); }

class HelperPipeServer {
public:
    explicit HelperPipeServer(DWORD pid = ::GetCurrentProcessId()) : token_(RandomToken()) {
        name_ = ops::ElevatedPipeName(pid, token_);
        pipe_ = ops::CreateElevatedPipe(name_);
    }

    bool Valid() const { return static_cast<bool>(pipe_); }
    HANDLE Pipe() const { return pipe_.Get(); }
    const elevated::Token& Token() const { return token_; }
    const std::wstring& Name() const { return name_; }
    void Close() { pipe_.Reset(); }

    bool Send(uint16_t type, uint64_t sequence, const elevated::Writer& payload = {}) const {
        return elevated::WriteFrame(pipe_.Get(), nullptr, token_, type, sequence, payload, 10000);
    }
    // Writes raw bytes: headers that no frame writer would make.
    bool SendRaw(const void* bytes, uint32_t size) const {
        return elevated::PipeIo(pipe_.Get(), nullptr, const_cast<void*>(bytes), size, true, {}, 10000);
    }
    // One frame; false when the pipe broke or nothing came for a long time.
    bool Receive(HelperFrame& frame) const {
        return elevated::ReadFrame(pipe_.Get(), nullptr, token_, frame.header, frame.payload, {}, 60000);
    }

    // Reads the frames of one request until its final result, or until the given number of
    // questions and the progress frame that follows the last of them; false when a frame is
    // malformed, of another sequence, or the pipe broke first.
    bool ReadReport(uint64_t sequence, HelperReport& report, size_t stop_after_questions = SIZE_MAX) const {
        for (;;) {
            HelperFrame frame;
            if (!Receive(frame) || frame.header.sequence != sequence) return false;
            report.order.push_back(frame.header.type);
            elevated::Reader reader(frame.payload);
            switch (frame.header.type) {
                case elevated::kProgress:
                    report.progress.push_back(ops::ReadElevatedProgress(reader));
                    break;
                case elevated::kConflictQuestion:
                    report.questions.push_back(ops::ReadElevatedConflict(reader));
                    break;
                case elevated::kTransferredPair: {
                    std::wstring source = reader.ReadString();
                    std::wstring target = reader.ReadString();
                    report.pairs.emplace_back(std::move(source), std::move(target));
                    break;
                }
                case elevated::kDeletedItem:
                    report.deleted.push_back(reader.ReadString());
                    break;
                case elevated::kResult:
                    report.result = ops::ReadElevatedResult(reader);
                    report.ended = true;
                    return reader.Complete();
                default:
                    return false;
            }
            if (!reader.Complete()) return false;
            if (frame.header.type == elevated::kConflictQuestion && report.questions.size() >= stop_after_questions) {
                // The pass that asks also reports the progress of the waiting request.
                HelperFrame progress;
                if (!Receive(progress) || progress.header.type != elevated::kProgress) return false;
                elevated::Reader progress_reader(progress.payload);
                report.order.push_back(progress.header.type);
                report.progress.push_back(ops::ReadElevatedProgress(progress_reader));
                return progress_reader.Complete();
            }
        }
    }

private:
    elevated::Token token_;
    std::wstring name_;
    common::UniqueFile pipe_;
};

// Request payloads as the main program builds them.
inline elevated::Writer TransferPayload(const std::vector<std::wstring>& sources, const std::wstring& destination,
                                        uint32_t move = 0, uint32_t policy = 0, const std::wstring& leaf = L"",
                                        uint32_t verify = 0) {
    elevated::Writer writer;
    writer.AppendU32(move);
    writer.AppendU32(policy);
    writer.AppendU32(verify);
    writer.AppendString(destination);
    writer.AppendU32(static_cast<uint32_t>(sources.size()));
    for (const std::wstring& source : sources) writer.AppendString(source);
    writer.AppendString(leaf);
    return writer;
}

inline elevated::Writer DeletePayload(const std::vector<std::wstring>& paths) {
    elevated::Writer writer;
    writer.AppendU32(static_cast<uint32_t>(paths.size()));
    for (const std::wstring& path : paths) writer.AppendString(path);
    return writer;
}

inline elevated::Writer AnswerPayload(uint64_t prompt_id, uint32_t choice, uint32_t apply_to_all = 0) {
    elevated::Writer writer;
    writer.AppendU64(prompt_id);
    writer.AppendU32(choice);
    writer.AppendU32(apply_to_all);
    return writer;
}

}  // namespace quorl::test
