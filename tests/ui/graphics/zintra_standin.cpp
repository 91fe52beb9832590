// A stand-in for the zintra text library, built for the tests only and placed beside the test
// programs that load it. It checks every record it is given (size, version, the bytes that must be
// zero), lays text out with DirectWrite through the factory named in the context record, draws
// through the recording device context it was given, and writes one journal line per call with
// the fields it read (by offset, not through the program's own record types) and the handles it
// made or released. Two exports that the program never calls read the journal and make a chosen
// entry point fail.
//
// Built a second time with ZINTRA_STANDIN_WITHOUT_FRAME_STATS, which leaves out
// zt_frame_get_stats, so that a test can see a library with a missing entry point refused.

#include <windows.h>
#include <d2d1_1.h>
#include <dwrite.h>
#include <wrl/client.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// extern "C" exports the names without C++ decoration, so a lookup by plain name, as
// GetProcAddress does, finds them.
#define ZT_EXPORT extern "C" __declspec(dllexport)

namespace {

using Microsoft::WRL::ComPtr;

enum class Kind { Context, Renderer, Face, Cascade, Profile, Layout, Frame };

const char* KindName(Kind kind) {
    switch (kind) {
        case Kind::Context: return "context";
        case Kind::Renderer: return "renderer";
        case Kind::Face: return "face";
        case Kind::Cascade: return "cascade";
        case Kind::Profile: return "profile";
        case Kind::Layout: return "layout";
        case Kind::Frame: return "frame";
    }
    return "?";
}

// One record type serves every kind, and a field that does not belong to the kind stays at its
// default. The ComPtr members hold COM references, so erasing an entry from gLive also gives up
// the factory, device context or layout it held.
struct Object {
    Kind kind = Kind::Context;
    ComPtr<IDWriteFactory> factory;         // context
    ComPtr<ID2D1DeviceContext> context;     // renderer
    std::string file;                       // face: the file name without its folder
    ComPtr<IDWriteTextLayout> layout;       // layout
    uint64_t renderer = 0;                  // frame
    uint64_t owner = 0;                     // the context an object was made in
};

// Status values of the stand-in; the program treats any of them as failure.
constexpr uint32_t kBadArgument = 1;
// A header or embedded record with the wrong size or version, or a count that does not go with its
// array pointer.
constexpr uint32_t kBadRecord = 2;
// The handle is not live, or it is live but of another kind than the call needs.
constexpr uint32_t kBadHandle = 3;
constexpr uint32_t kBadFile = 4;
// Also returned when Direct2D cannot create the brush for a draw.
constexpr uint32_t kDirectWriteFailed = 5;

// Guards all the globals below. Each export takes it on entry and the helpers do not, because
// std::mutex is not recursive and a second lock on the same thread would be an error. A new helper
// that touches these globals must be called with the lock held.
std::mutex gLock;
std::string gJournal;
// A std::map keeps its elements in place when others are added, so a pointer from Find stays good
// until that entry is erased. It is ordered by handle, which makes the live list in the journal
// follow the order of creation.
std::map<uint64_t, Object> gLive;
// Handles run 0x1000, 0x1010, 0x1020 and are not given out again after a release, so a stale
// handle is reported as unknown instead of reaching a newer object. 0 is not a handle, which is
// why the create calls can store 0 in the output before their later checks.
uint64_t gNextHandle = 0x1000;
// Empty while no failure is asked for; no entry point passes an empty name, so nothing matches.
std::string gFailEntry;
uint32_t gFailStatus = 0;

// Copies the bytes instead of casting the pointer, so the offset need not be aligned for T. This
// matters for the second tuning record of a render profile: it starts at 36 and its 64-bit field
// is 16 further on, at byte 52, which is not a multiple of 8. T must be trivially copyable, and
// the caller vouches that the record reaches offset + sizeof(T).
template <typename T>
T Read(const void* record, size_t offset) {
    T value{};
    std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof(T));
    return value;
}

// The range is half open: (12, 16) looks at bytes 12 to 15. An empty range counts as zero.
bool ZeroBytes(const void* record, size_t from, size_t to) {
    const auto* bytes = static_cast<const uint8_t*>(record);
    for (size_t i = from; i < to; ++i) {
        if (bytes[i] != 0) return false;
    }
    return true;
}

std::string Utf8(const wchar_t* text, size_t length) {
    if (!text || length == 0) return {};
    // The first call only measures. Because the length is passed explicitly, the text needs no
    // terminator and none is counted in the size. A failed conversion gives size 0 and so an empty
    // string.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring Wide(const char* text) {
    std::wstring out;
    // Widens byte by byte, which is right for ASCII such as locale names but does not decode
    // UTF-8. The step through unsigned char stops sign extension: byte 0xE9 becomes 0x00E9 and not
    // 0xFFE9.
    for (; text && *text; ++text) out += static_cast<wchar_t>(static_cast<unsigned char>(*text));
    return out;
}

// One journal line, built up by a call and written when it returns.
class Line {
public:
    explicit Line(const char* entry) : text_(entry) {}
    // The format is argument 2 for the attribute because the implicit this pointer counts as
    // argument 1.
    void Add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        // vsnprintf cuts a longer field at 511 characters, so strings of unknown length go through
        // AddText, which has no such limit.
        char buffer[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer, sizeof(buffer), format, args);
        va_end(args);
        text_ += ' ';
        text_ += buffer;
    }
    // The quotes let a reader take a value with spaces as one field; the value itself is written
    // as it is.
    void AddText(const char* name, const std::string& value) {
        text_ += ' ';
        text_ += name;
        text_ += "=\"";
        text_ += value;
        text_ += '"';
    }
    // Returns its argument so that an entry point can journal and leave in one statement. A line
    // reaches the journal only here, so each way out of an entry point has to pass through Finish.
    uint32_t Finish(uint32_t status) {
        Add("status=%u", status);
        gJournal += text_;
        gJournal += '\n';
        return status;
    }

private:
    std::string text_;
};

// A forced failure of this entry point, journalled; 0 when none was asked for.
uint32_t ForcedFailure(const char* entry) {
    // Runs before an entry point looks at its arguments, so a forced failure leaves the output
    // untouched and journals only "forced=1" and the status. The return value 0 means "carry on",
    // which is why a status of 0 cannot be forced.
    if (gFailEntry != entry) return 0;
    Line line(entry);
    line.Add("forced=1");
    return line.Finish(gFailStatus);
}

Object* Find(uint64_t handle, Kind kind) {
    auto found = gLive.find(handle);
    // A live handle of the wrong kind is treated like an unknown one, so passing a layout where a
    // cascade belongs is caught.
    return found != gLive.end() && found->second.kind == kind ? &found->second : nullptr;
}

// Takes the object by value and moves it into the map, so the COM references change hands without
// extra counting.
uint64_t Keep(Object object) {
    const uint64_t handle = gNextHandle;
    gNextHandle += 0x10;
    gLive.emplace(handle, std::move(object));
    return handle;
}

// Every record starts with two 32-bit fields, size and version, so at least 8 bytes must be
// readable whatever the size says. Both values are journalled before they are judged, so a refused
// record still shows what it carried.
bool HeaderIs(const void* record, uint32_t size, Line& line) {
    const uint32_t actualSize = Read<uint32_t>(record, 0);
    const uint32_t version = Read<uint32_t>(record, 4);
    line.Add("size=%u version=%u", actualSize, version);
    return actualSize == size && version == 1;
}

// A font file the stand-in accepts: readable and starting with an OpenType, TrueType or
// collection tag.
bool FontFileUsable(const wchar_t* path) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    uint8_t tag[4] = {};
    DWORD read = 0;
    const BOOL ok = ReadFile(file, tag, 4, &read, nullptr);
    CloseHandle(file);
    // Reading at the end of a file succeeds with 0 bytes, so an empty file is caught by the count
    // and not by the result of ReadFile.
    if (!ok || read != 4) return false;
    // Puts the first byte in the highest position whatever the machine's byte order: the bytes 74
    // 74 63 66 give 0x74746366.
    const uint32_t value = static_cast<uint32_t>(tag[0]) << 24 | tag[1] << 16 | tag[2] << 8 | tag[3];
    return value == 0x00010000u || value == 0x74746366u /* ttcf */ || value == 0x4F54544Fu /* OTTO */ ||
           value == 0x74727565u /* true */;
}

}  // namespace

// Sets the pattern the other create calls follow: lock, forced failure, null checks, output set to
// 0, record header, journalled fields, and only then a new handle. Bytes that are not zero where
// zeros are expected do not fail the call; they show up as zeros=0 in the journal for a test to
// assert on.
ZT_EXPORT uint32_t zt_context_create(const void* desc, uint64_t* out) {
    std::lock_guard<std::mutex> guard(gLock);
    if (uint32_t forced = ForcedFailure("zt_context_create")) return forced;
    Line line("zt_context_create");
    if (!desc || !out) return line.Finish(kBadArgument);
    *out = 0;
    if (!HeaderIs(desc, 64, line)) return line.Finish(kBadRecord);
    auto* factory = Read<IUnknown*>(desc, 8);
    // Bytes 48 to 55 are journalled as a value, which is why the zero check is split into 16 to 47
    // and 56 to 63.
    line.Add("factory=0x%llx at48=%llu zeros=%d", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(factory)),
             static_cast<unsigned long long>(Read<uint64_t>(desc, 48)),
             ZeroBytes(desc, 16, 48) && ZeroBytes(desc, 56, 64) ? 1 : 0);
    Object object;
    object.kind = Kind::Context;
    // QueryInterface both proves that the pointer is a DirectWrite factory and takes a reference,
    // so the factory lives at least as long as this context's entry.
    if (!factory || FAILED(factory->QueryInterface(__uuidof(IDWriteFactory),
                                                   reinterpret_cast<void**>(object.factory.GetAddressOf())))) {
        return line.Finish(kBadArgument);
    }
    *out = Keep(std::move(object));
    line.Add("handle=0x%llx", static_cast<unsigned long long>(*out));
    return line.Finish(0);
}

ZT_EXPORT uint32_t zt_d2d_renderer_create(uint64_t context, const void* desc, uint64_t* out) {
    std::lock_guard<std::mutex> guard(gLock);
    if (uint32_t forced = ForcedFailure("zt_d2d_renderer_create")) return forced;
    Line line("zt_d2d_renderer_create");
    if (!desc || !out) return line.Finish(kBadArgument);
    *out = 0;
    line.Add("context=0x%llx", static_cast<unsigned long long>(context));
    // The context only has to be live here; the drawing target comes from the record itself.
    if (!Find(context, Kind::Context)) return line.Finish(kBadHandle);
    if (!HeaderIs(desc, 24, line)) return line.Finish(kBadRecord);
    auto* dc = Read<IUnknown*>(desc, 8);
    line.Add("dc=0x%llx flag=%u zeros=%d", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(dc)),
             Read<uint8_t>(desc, 16), ZeroBytes(desc, 17, 24) ? 1 : 0);
    Object object;
    object.kind = Kind::Renderer;
    object.owner = context;
    // The reference taken here keeps the device context alive until the renderer handle is
    // released, even if the caller drops its own.
    if (!dc || FAILED(dc->QueryInterface(__uuidof(ID2D1DeviceContext),
                                         reinterpret_cast<void**>(object.context.GetAddressOf())))) {
        return line.Finish(kBadArgument);
    }
    *out = Keep(std::move(object));
    line.Add("handle=0x%llx", static_cast<unsigned long long>(*out));
    return line.Finish(0);
}

ZT_EXPORT uint32_t zt_font_face_create(uint64_t context, const void* desc, uint64_t* out) {
    std::lock_guard<std::mutex> guard(gLock);
    if (uint32_t forced = ForcedFailure("zt_font_face_create")) return forced;
    Line line("zt_font_face_create");
    if (!desc || !out) return line.Finish(kBadArgument);
    *out = 0;
    if (!Find(context, Kind::Context)) return line.Finish(kBadHandle);
    if (!HeaderIs(desc, 56, line)) return line.Finish(kBadRecord);
    const auto* path = Read<const wchar_t*>(desc, 16);
    const auto* axes = Read<const uint8_t*>(desc, 40);
    const uint32_t axisCount = Read<uint32_t>(desc, 48);
    const std::string fullPath = path ? Utf8(path, wcslen(path)) : std::string();
    // Only the name after the last backslash is journalled, so the line is the same wherever the
    // fixture folder lies. Without a backslash the whole path is kept.
    const size_t slash = fullPath.find_last_of('\\');
    const std::string file = slash == std::string::npos ? fullPath : fullPath.substr(slash + 1);
    line.AddText("file", file);
    line.Add("index=%u axes=%u zeros=%d", Read<uint32_t>(desc, 8), axisCount,
             ZeroBytes(desc, 12, 16) && ZeroBytes(desc, 24, 40) && ZeroBytes(desc, 52, 56) ? 1 : 0);
    // Checked before the loop, which would otherwise read through a null pointer. With a count of
    // 0 the pointer may be null.
    if (axisCount > 0 && !axes) return line.Finish(kBadRecord);
    // Each axis takes 8 bytes, a 32-bit tag and then a float: axis 0 is read at 0 and 4, axis 1 at
    // 8 and 12. The field name "axis" repeats on the line, once per entry.
    for (uint32_t i = 0; i < axisCount; ++i) {
        line.Add("axis=0x%08x:%g", Read<uint32_t>(axes, i * 8), static_cast<double>(Read<float>(axes, i * 8 + 4)));
    }
    // The file is tested last, so the journal line of a refused file still holds its name, index
    // and axes.
    if (!path || !FontFileUsable(path)) return line.Finish(kBadFile);
    Object object;
    object.kind = Kind::Face;
    object.file = file;
    object.owner = context;
    *out = Keep(std::move(object));
    line.Add("handle=0x%llx", static_cast<unsigned long long>(*out));
    return line.Finish(0);
}

ZT_EXPORT uint32_t zt_font_cascade_create(uint64_t context, const void* desc, uint64_t* out) {
    std::lock_guard<std::mutex> guard(gLock);
    if (uint32_t forced = ForcedFailure("zt_font_cascade_create")) return forced;
    Line line("zt_font_cascade_create");
    if (!desc || !out) return line.Finish(kBadArgument);
    *out = 0;
    if (!Find(context, Kind::Context)) return line.Finish(kBadHandle);
    if (!HeaderIs(desc, 32, line)) return line.Finish(kBadRecord);
    const auto* entries = Read<const uint8_t*>(desc, 8);
    const uint32_t count = Read<uint32_t>(desc, 16);
    line.Add("count=%u flag=%u zeros=%d", count, Read<uint8_t>(desc, 20), ZeroBytes(desc, 21, 32) ? 1 : 0);
    // A cascade needs at least one face, so an empty one is refused as a bad record.
    if (count == 0 || !entries) return line.Finish(kBadRecord);
    std::string list;
    // Entries are 16 bytes apart, with the face handle at 0 and a 32-bit value at 8, so entry 1 is
    // read at 16 and 24. One unknown face fails the whole cascade, and the line then has no
    // "entries" field.
    for (uint32_t i = 0; i < count; ++i) {
        const Object* face = Find(Read<uint64_t>(entries, i * 16), Kind::Face);
        if (!face) return line.Finish(kBadHandle);
        if (!list.empty()) list += ',';
        // Two entries give a list such as "segoeui.ttf:0,msyh.ttc:1". The names are copied into
        // the line and the cascade keeps no link to its faces, so they may be released once it is
        // made.
        list += face->file + ':' + std::to_string(Read<uint32_t>(entries, i * 16 + 8));
    }
    line.AddText("entries", list);
    Object object;
    object.kind = Kind::Cascade;
    object.owner = context;
    *out = Keep(std::move(object));
    line.Add("handle=0x%llx", static_cast<unsigned long long>(*out));
    return line.Finish(0);
}

namespace {

// The tuning record embedded at `offset`.
bool TuningIs(const void* record, size_t offset, Line& line, const char* name) {
    // From here on, offsets are relative to the embedded record, so the same code reads it at 8 or
    // 36 in a profile and at 72 in a draw record.
    const auto* tuning = static_cast<const uint8_t*>(record) + offset;
    line.Add("%s=%u/%u/%g/%g/%llu/%u", name, Read<uint32_t>(tuning, 0), Read<uint32_t>(tuning, 4),
             static_cast<double>(Read<float>(tuning, 8)), static_cast<double>(Read<float>(tuning, 12)),
             static_cast<unsigned long long>(Read<uint64_t>(tuning, 16)), Read<uint8_t>(tuning, 24));
    // The record is 28 bytes long and its last field is the single byte at 24, so bytes 25 to 27
    // are padding. Unlike the outer records, padding that is not zero makes this one invalid.
    return Read<uint32_t>(tuning, 0) == 28 && Read<uint32_t>(tuning, 4) == 1 && ZeroBytes(tuning, 25, 28);
}

}  // namespace

// Takes no context, so a profile can be made before or without one.
ZT_EXPORT uint32_t zt_render_profile_create(const void* desc, uint64_t* out) {
    std::lock_guard<std::mutex> guard(gLock);
    if (uint32_t forced = ForcedFailure("zt_render_profile_create")) return forced;
    Line line("zt_render_profile_create");
    if (!desc || !out) return line.Finish(kBadArgument);
    *out = 0;
    if (!HeaderIs(desc, 80, line)) return line.Finish(kBadRecord);
    // Both results are stored before either is tested, so a bad first record does not keep the
    // second out of the journal.
    const bool first = TuningIs(desc, 8, line, "light");
    const bool second = TuningIs(desc, 36, line, "dark");
    // The two 28-byte records lie back to back: 8 + 28 = 36 and 36 + 28 = 64, where the tail of
    // zeros begins. "same" compares raw bytes, padding included.
    line.Add("same=%d zeros=%d", std::memcmp(static_cast<const uint8_t*>(desc) + 8,
                                             static_cast<const uint8_t*>(desc) + 36, 28) == 0 ? 1 : 0,
             ZeroBytes(desc, 64, 80) ? 1 : 0);
    if (!first || !second) return line.Finish(kBadRecord);
    Object object;
    object.kind = Kind::Profile;
    *out = Keep(std::move(object));
    line.Add("handle=0x%llx", static_cast<unsigned long long>(*out));
    return line.Finish(0);
}

ZT_EXPORT uint32_t zt_text_layout_create(uint64_t context, const void* desc, uint64_t* out) {
    std::lock_guard<std::mutex> guard(gLock);
    if (uint32_t forced = ForcedFailure("zt_text_layout_create")) return forced;
    Line line("zt_text_layout_create");
    if (!desc || !out) return line.Finish(kBadArgument);
    *out = 0;
    const Object* owner = Find(context, Kind::Context);
    if (!owner) return line.Finish(kBadHandle);
    if (!HeaderIs(desc, 112, line)) return line.Finish(kBadRecord);
    const auto* text = Read<const wchar_t*>(desc, 8);
    const uint32_t length = Read<uint32_t>(desc, 16);
    // A second header sits inside the record at 24. Its size of 48 makes the nested part end at 24
    // + 48 = 72, so the cascade, pixel size and weight belong to it, while the locale at 88
    // belongs to the outer record.
    const uint32_t specSize = Read<uint32_t>(desc, 24);
    const uint32_t specVersion = Read<uint32_t>(desc, 28);
    const uint64_t cascade = Read<uint64_t>(desc, 32);
    const float pixels = Read<float>(desc, 40);
    const uint16_t weight = Read<uint16_t>(desc, 44);
    const auto* locale = Read<const char*>(desc, 88);
    const uint32_t overflow = Read<uint32_t>(desc, 104);
    const float maxWidth = Read<float>(desc, 108);
    // Fields are journalled before they are validated, so text and locale may still be null here;
    // Utf8 turns a null into an empty string.
    line.AddText("text", Utf8(text, length));
    line.Add("length=%u spec=%u/%u cascade=0x%llx pixels=%g weight=%u", length, specSize, specVersion,
             static_cast<unsigned long long>(cascade), static_cast<double>(pixels), weight);
    line.AddText("locale", locale ? locale : "");
    line.Add("at96=%u align=%u overflow=%u maxwidth=%g zeros=%d", Read<uint32_t>(desc, 96), Read<uint32_t>(desc, 100),
             overflow, static_cast<double>(maxWidth),
             ZeroBytes(desc, 20, 24) && ZeroBytes(desc, 46, 72) && ZeroBytes(desc, 72, 88) ? 1 : 0);
    if (specSize != 48 || specVersion != 1) return line.Finish(kBadRecord);
    // The cascade must be live but has no influence on the font used below.
    if (!Find(cascade, Kind::Cascade)) return line.Finish(kBadHandle);
    // Written as !(pixels > 0) so that NaN is refused along with zero and negative sizes; pixels
    // <= 0 would let NaN pass.
    if (!text || length == 0 || !(pixels > 0) || weight < 1 || weight > 1000 || !locale) {
        return line.Finish(kBadArgument);
    }

    // The stand-in does not read font files: it lays the text out in the system's family of the
    // same name, which the test machines map to fonts they have.
    const bool chinese = std::strcmp(locale, "zh-CN") == 0;
    ComPtr<IDWriteTextFormat> format;
    if (FAILED(owner->factory->CreateTextFormat(chinese ? L"Microsoft YaHei UI" : L"Segoe UI", nullptr, static_cast<DWRITE_FONT_WEIGHT>(weight),
                                                DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL, pixels,
                                                Wide(locale).c_str(), &format))) {
        return line.Finish(kDirectWriteFailed);
    }
    // A fitted layout wraps at the maximum width, so a text that does not fit takes more lines.
    const bool fitted = overflow == 3;
    // Without wrapping, only line breaks in the text itself start a new line, so the measured
    // width is that of the text.
    format->SetWordWrapping(fitted ? DWRITE_WORD_WRAPPING_WRAP : DWRITE_WORD_WRAPPING_NO_WRAP);
    Object object;
    object.kind = Kind::Layout;
    object.owner = context;
    // The height is 100000 in both cases, and so is the width of a layout that is not fitted, so
    // the box does not limit ordinary text. A fitted layout gets the record's maximum width, which
    // the wrapping set above works against.
    if (FAILED(owner->factory->CreateTextLayout(text, length, format.Get(), fitted ? maxWidth : 100000.0f, 100000.0f,
                                                &object.layout))) {
        return line.Finish(kDirectWriteFailed);
    }
    *out = Keep(std::move(object));
    line.Add("handle=0x%llx", static_cast<unsigned long long>(*out));
    return line.Finish(0);
}

// The metrics buffer is both input and output: the caller fills in size 44 and version 1 first,
// and the results are written into the same record.
ZT_EXPORT uint32_t zt_text_layout_get_metrics(uint64_t layout, void* metrics) {
    std::lock_guard<std::mutex> guard(gLock);
    if (uint32_t forced = ForcedFailure("zt_text_layout_get_metrics")) return forced;
    Line line("zt_text_layout_get_metrics");
    line.Add("layout=0x%llx", static_cast<unsigned long long>(layout));
    const Object* object = Find(layout, Kind::Layout);
    if (!object) return line.Finish(kBadHandle);
    if (!metrics) return line.Finish(kBadArgument);
    if (!HeaderIs(metrics, 44, line)) return line.Finish(kBadRecord);
    DWRITE_TEXT_METRICS m{};
    if (FAILED(object->layout->GetMetrics(&m))) return line.Finish(kDirectWriteFailed);
    const float width = m.width;
    const float height = m.height;
    const uint32_t lines = m.lineCount;
    auto* bytes = static_cast<uint8_t*>(metrics);
    // Only the width at 8, the height at 12 and the line count at 28 are written; the other bytes
    // keep what the caller put there.
    std::memcpy(bytes + 8, &width, 4);
    std::memcpy(bytes + 12, &height, 4);
    std::memcpy(bytes + 28, &lines, 4);
    line.Add("width=%.4f height=%.4f lines=%u", static_cast<double>(width), static_cast<double>(height), lines);
    return line.Finish(0);
}

ZT_EXPORT uint32_t zt_frame_begin(uint64_t renderer, const void* desc, uint64_t* out) {
    std::lock_guard<std::mutex> guard(gLock);
    if (uint32_t forced = ForcedFailure("zt_frame_begin")) return forced;
    Line line("zt_frame_begin");
    if (!desc || !out) return line.Finish(kBadArgument);
    *out = 0;
    if (!Find(renderer, Kind::Renderer)) return line.Finish(kBadHandle);
    if (!HeaderIs(desc, 24, line)) return line.Finish(kBadRecord);
    line.Add("dpi=%g/%g at16=%llu", static_cast<double>(Read<float>(desc, 8)), static_cast<double>(Read<float>(desc, 12)),
             static_cast<unsigned long long>(Read<uint64_t>(desc, 16)));
    Object object;
    object.kind = Kind::Frame;
    // The frame stores the renderer's handle and not a pointer, so each draw looks it up again and
    // fails with kBadHandle if the renderer has been released since.
    object.renderer = renderer;
    *out = Keep(std::move(object));
    line.Add("handle=0x%llx", static_cast<unsigned long long>(*out));
    return line.Finish(0);
}

// Draws straight into the renderer's device context without calling BeginDraw or EndDraw, so the
// caller must have a drawing in progress there. All handles and records are checked before the
// first Direct2D call, so a refused draw leaves the context as it was.
ZT_EXPORT uint32_t zt_frame_draw_text_layout(uint64_t frame, uint64_t layout, const void* desc) {
    std::lock_guard<std::mutex> guard(gLock);
    if (uint32_t forced = ForcedFailure("zt_frame_draw_text_layout")) return forced;
    Line line("zt_frame_draw_text_layout");
    const Object* frameObject = Find(frame, Kind::Frame);
    const Object* layoutObject = Find(layout, Kind::Layout);
    if (!frameObject || !layoutObject) return line.Finish(kBadHandle);
    const Object* renderer = Find(frameObject->renderer, Kind::Renderer);
    if (!renderer) return line.Finish(kBadHandle);
    if (!desc) return line.Finish(kBadArgument);
    if (!HeaderIs(desc, 112, line)) return line.Finish(kBadRecord);
    // Widens to double because %g takes one. The casts back to float below lose nothing, as every
    // float fits exactly in a double.
    auto f = [&](size_t offset) { return static_cast<double>(Read<float>(desc, offset)); };
    line.Add("origin=%g,%g clip=%g,%g,%g,%g color=%g,%g,%g,%g background=%g,%g,%g,%g at64=%u flag=%u", f(8), f(12),
             f(16), f(20), f(24), f(28), f(32), f(36), f(40), f(44), f(48), f(52), f(56), f(60),
             Read<uint32_t>(desc, 64), Read<uint8_t>(desc, 68));
    const bool tuning = TuningIs(desc, 72, line, "tuning");
    const uint64_t profile = Read<uint64_t>(desc, 104);
    line.Add("profile=0x%llx", static_cast<unsigned long long>(profile));
    // Tested only after the profile is journalled, so the line of a bad tuning record is still
    // complete.
    if (!tuning) return line.Finish(kBadRecord);
    if (!Find(profile, Kind::Profile)) return line.Finish(kBadHandle);

    ID2D1DeviceContext* dc = renderer->context.Get();
    ComPtr<ID2D1SolidColorBrush> brush;
    // The text colour is the four floats from 32 to 47. The background at 48 to 63 is journalled
    // but not painted.
    if (FAILED(dc->CreateSolidColorBrush(D2D1::ColorF(static_cast<float>(f(32)), static_cast<float>(f(36)),
                                                      static_cast<float>(f(40)), static_cast<float>(f(44))),
                                         &brush))) {
        return line.Finish(kDirectWriteFailed);
    }
    // The clip is left, top, right, bottom. Aliased mode gives it hard edges on whole pixels
    // instead of blending them.
    dc->PushAxisAlignedClip(D2D1::RectF(static_cast<float>(f(16)), static_cast<float>(f(20)),
                                        static_cast<float>(f(24)), static_cast<float>(f(28))),
                            D2D1_ANTIALIAS_MODE_ALIASED);
    dc->DrawTextLayout(D2D1::Point2F(static_cast<float>(f(8)), static_cast<float>(f(12))), layoutObject->layout.Get(),
                       brush.Get());
    // Each push needs its pop before the caller ends the drawing, so no return may be added
    // between the two. The draw call returns no result, and Direct2D reports its errors at Flush
    // or EndDraw, so status 0 does not prove that the text was drawn.
    dc->PopAxisAlignedClip();
    return line.Finish(0);
}

#ifndef ZINTRA_STANDIN_WITHOUT_FRAME_STATS
// Like the metrics call, needs a record with its header filled in, here of 72 bytes. Only the four
// bytes at 8 are written.
ZT_EXPORT uint32_t zt_frame_get_stats(uint64_t frame, void* stats) {
    std::lock_guard<std::mutex> guard(gLock);
    if (uint32_t forced = ForcedFailure("zt_frame_get_stats")) return forced;
    Line line("zt_frame_get_stats");
    if (!Find(frame, Kind::Frame)) return line.Finish(kBadHandle);
    if (!stats) return line.Finish(kBadArgument);
    if (!HeaderIs(stats, 72, line)) return line.Finish(kBadRecord);
    // One text drawn; the program reads none of it.
    const uint32_t drawn = 1;
    std::memcpy(static_cast<uint8_t*>(stats) + 8, &drawn, 4);
    return line.Finish(0);
}
#endif

ZT_EXPORT uint32_t zt_frame_end(uint64_t frame) {
    std::lock_guard<std::mutex> guard(gLock);
    if (uint32_t forced = ForcedFailure("zt_frame_end")) return forced;
    Line line("zt_frame_end");
    line.Add("frame=0x%llx", static_cast<unsigned long long>(frame));
    // Ending a frame leaves its handle live; it stays in the live list until zt_release, which is
    // how a test can notice a frame that was ended but not released.
    if (!Find(frame, Kind::Frame)) return line.Finish(kBadHandle);
    return line.Finish(0);
}

// Does not consult ForcedFailure, so objects can still be released while another entry point is
// made to fail. A handle that is unknown or already released gives kBadHandle.
ZT_EXPORT uint32_t zt_release(uint64_t handle) {
    std::lock_guard<std::mutex> guard(gLock);
    Line line("zt_release");
    line.Add("handle=0x%llx", static_cast<unsigned long long>(handle));
    auto found = gLive.find(handle);
    if (found == gLive.end()) return line.Finish(kBadHandle);
    // The kind has to be read before the erase, which invalidates the iterator.
    line.Add("kind=%s", KindName(found->second.kind));
    gLive.erase(found);
    return line.Finish(0);
}

// The journal followed by one line listing the live handles, "live count=N kinds=...", as
// zero-terminated text. Returns the bytes needed, terminator included; copies only when `capacity`
// is enough, and then empties the journal when `clear` is not 0.
ZT_EXPORT uint32_t zt_standin_journal(char* buffer, uint32_t capacity, uint32_t clear) {
    std::lock_guard<std::mutex> guard(gLock);
    // Works on a copy, so the live line is made afresh for each read and does not pile up in the
    // journal.
    std::string text = gJournal;
    text += "live count=" + std::to_string(gLive.size()) + " kinds=";
    bool first = true;
    for (const auto& [handle, object] : gLive) {
        if (!first) text += ',';
        text += KindName(object.kind);
        first = false;
    }
    text += '\n';
    const auto needed = static_cast<uint32_t>(text.size() + 1);
    if (buffer && capacity >= needed) {
        std::memcpy(buffer, text.c_str(), needed);
        if (clear) gJournal.clear();
    }
    return needed;
}

// Makes the named entry point return `status` (not 0) on every call until another name is set; a
// null or empty name, or status 0, stops the failures. zt_release never fails.
ZT_EXPORT void zt_standin_fail(const char* entry, uint32_t status) {
    std::lock_guard<std::mutex> guard(gLock);
    // The name is copied into a std::string, so the caller's text need not outlive the call.
    gFailEntry = entry && status != 0 ? entry : "";
    gFailStatus = status;
}
