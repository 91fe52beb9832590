// The zintra engine's life: loading the library, enabling the engine for a device, creating and
// releasing the library objects it draws with.

#include "ui/graphics/zintra_engine.h"

#include <commctrl.h>

#include <mutex>
#include <vector>

#include "ui/graphics/compat_mode.h"

namespace quorl::ui {
namespace {

using Microsoft::WRL::ComPtr;
using namespace zintra;

template <typename Function>
bool Bind(HMODULE module, const char* name, Function& function) {
    // Through void* so that the conversion from FARPROC draws no function-type warning.
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return function != nullptr;
}

bool BindAll(HMODULE module, ZintraLibrary& library) {
    // Every entry point is looked up, so that one missing name does not hide another.
    bool bound = true;
    bound &= Bind(module, "zt_context_create", library.contextCreate);
    bound &= Bind(module, "zt_d2d_renderer_create", library.rendererCreate);
    bound &= Bind(module, "zt_font_face_create", library.fontFaceCreate);
    bound &= Bind(module, "zt_font_cascade_create", library.fontCascadeCreate);
    bound &= Bind(module, "zt_render_profile_create", library.renderProfileCreate);
    bound &= Bind(module, "zt_text_layout_create", library.textLayoutCreate);
    bound &= Bind(module, "zt_text_layout_get_metrics", library.textLayoutGetMetrics);
    bound &= Bind(module, "zt_frame_begin", library.frameBegin);
    bound &= Bind(module, "zt_frame_draw_text_layout", library.frameDrawTextLayout);
    bound &= Bind(module, "zt_frame_get_stats", library.frameGetStats);
    bound &= Bind(module, "zt_frame_end", library.frameEnd);
    bound &= Bind(module, "zt_release", library.release);
    return bound;
}

const ZintraLibrary* LoadOnce() {
    constexpr DWORD kPathBuffer = 32768;
    std::vector<wchar_t> buffer(kPathBuffer);
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), kPathBuffer);
    // A result of 32,767 or more may be a cut path, and a cut path could name another folder.
    if (length == 0 || length >= kPathBuffer - 1) return nullptr;
    std::wstring path(buffer.data(), length);
    const size_t slash = path.rfind(L'\\');
    if (slash == std::wstring::npos) return nullptr;
    path.resize(slash + 1);
    path += L"zintra.dll";
    if (path.size() >= kPathBuffer) return nullptr;

    // A missing or broken file must not stop the program with a system dialog.
    DWORD previousMode = 0;
    const BOOL modeSet =
        SetThreadErrorMode(GetThreadErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode);
    // The library's own dependencies are searched only beside it and in the system folder, never
    // in the current directory or along PATH.
    HMODULE module =
        LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (modeSet) SetThreadErrorMode(previousMode, nullptr);
    if (!module) return nullptr;

    // The module stays loaded for the rest of the process whatever the outcome: entry points
    // bound from it are kept in a process-wide record.
    static ZintraLibrary library;
    if (!BindAll(module, library)) {
        library = ZintraLibrary{};
        return nullptr;
    }
    return &library;
}

std::mutex& FontFolderLock() {
    static std::mutex lock;
    return lock;
}

std::wstring& FontFolderOverride() {
    static std::wstring folder;
    return folder;
}

// Reads an environment variable into a buffer of `capacity` characters: the value's length when
// it fits, else a number of at least `capacity`; 0 when it is unset or empty.
DWORD ReadEnvironment(const wchar_t* name, wchar_t* buffer, DWORD capacity) {
    buffer[0] = 0;
    return GetEnvironmentVariableW(name, buffer, capacity);
}

bool SwitchedOffByEnvironment() {
    wchar_t value[16];
    const DWORD length = ReadEnvironment(L"QUORL_ZINTRA", value, 16);
    if (length < 1 || length > 15) return false;
    return _wcsicmp(value, L"0") == 0 || _wcsicmp(value, L"off") == 0 || _wcsicmp(value, L"false") == 0;
}

bool HasPerWindowDpi() {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 && GetProcAddress(user32, "GetDpiForWindow");
}

template <typename Record>
Record NewRecord() {
    Record record{};
    record.size = sizeof(Record);
    record.version = kRecordVersion;
    return record;
}

bool CreateRecordingContext(ID2D1Device* device, ComPtr<ID2D1DeviceContext>& context) {
    if (FAILED(device->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, context.ReleaseAndGetAddressOf()))) {
        return false;
    }
    context->SetDpi(96.0f, 96.0f);
    context->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
    return true;
}

}  // namespace

const ZintraLibrary* LoadZintraLibrary() {
    // A function-local static is initialised once even when windows on several threads ask at
    // the same time; the others wait for the first and share its result.
    static const ZintraLibrary* const library = LoadOnce();
    return library;
}

std::wstring ZintraFontFolder() {
    {
        std::lock_guard<std::mutex> guard(FontFolderLock());
        if (!FontFolderOverride().empty()) return FontFolderOverride();
    }
    wchar_t windows[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    std::wstring folder(windows, length);
    if (folder.back() != L'\\') folder += L'\\';
    folder += L"Fonts";
    return folder;
}

void SetZintraFontFolder(std::wstring folder) {
    std::lock_guard<std::mutex> guard(FontFolderLock());
    FontFolderOverride() = std::move(folder);
}

ZintraTextEngine::ZintraTextEngine() : state_(std::make_unique<ZintraEngineState>()) {}

ZintraTextEngine::~ZintraTextEngine() { ReleaseResources(); }

bool ZintraTextEngine::IsReady() const { return state_ && state_->renderer != 0; }

bool ZintraTextEngine::Initialize(IDWriteFactory* factory, ID2D1RenderTarget* deviceContext) {
    ReleaseResources();
    if (SwitchedOffByEnvironment()) return false;
    if (!factory || !deviceContext) return false;
    if (CompatibilityMode81()) return false;
    if (!HasPerWindowDpi()) return false;
    const ZintraLibrary* library = LoadZintraLibrary();
    if (!library) return false;
    library_ = library;
    if (CreateResources(factory, deviceContext)) return true;
    ReleaseResources();
    return false;
}

bool ZintraTextEngine::CreateResources(IDWriteFactory* factory, ID2D1RenderTarget* deviceContext) {
    ZintraEngineState& s = *state_;

    ReleaseHandle(s.context);
    auto contextDesc = NewRecord<ZtContextDesc>();
    contextDesc.dwriteFactory = factory;
    contextDesc.cacheBytes = 0x80000;
    if (library_->contextCreate(&contextDesc, &s.context) != 0 || s.context == 0) return false;

    // Edit layouts need the newer factory; without it only the EDITs are left to paint natively.
    factory->QueryInterface(__uuidof(IDWriteFactory2),
                            reinterpret_cast<void**>(s.edit.dwriteFactory.ReleaseAndGetAddressOf()));

    if (FAILED(deviceContext->QueryInterface(__uuidof(ID2D1DeviceContext),
                                             reinterpret_cast<void**>(s.targetContext.ReleaseAndGetAddressOf())))) {
        return false;
    }
    ComPtr<ID2D1Device> device;
    s.targetContext->GetDevice(&device);
    if (!device) return false;
    // Recordings are made at 96 DPI so that a cached command list replays at the same size on any
    // target; the caller's coordinates are already in the target's units.
    if (!CreateRecordingContext(device.Get(), s.recordingContext)) return false;
    if (!CreateRecordingContext(device.Get(), s.edit.deviceContext)) return false;

    ReleaseHandle(s.renderer);
    auto rendererDesc = NewRecord<ZtRendererDesc>();
    rendererDesc.deviceContext = s.recordingContext.Get();
    if (library_->rendererCreate(s.context, &rendererDesc, &s.renderer) != 0 || s.renderer == 0) {
        s.renderer = 0;
        return false;
    }

    if (!CreateFace(s.yaheiRegular, L"msyh.ttc", 0)) return false;
    if (!CreateFace(s.yaheiBold, L"msyhbd.ttc", 0)) return false;

    if (!CreateFace(s.segoeRegular, L"SegUIVar.ttf", 400) || !CreateFace(s.segoeBold, L"SegUIVar.ttf", 700)) {
        ReleaseHandle(s.segoeRegular);
        ReleaseHandle(s.segoeBold);
        if (!CreateFace(s.segoeRegular, L"segoeui.ttf", 0)) return false;
        if (!CreateFace(s.segoeBold, L"segoeuib.ttf", 0)) return false;
    }

    const ZtCascadeEntry yaheiFirst[] = {{s.yaheiRegular, 400, {}}, {s.yaheiBold, 600, {}}, {s.yaheiBold, 700, {}}};
    if (!CreateCascade(s.yaheiCascade, yaheiFirst, 3)) return false;
    const ZtCascadeEntry segoeFirst[] = {{s.segoeRegular, 400, {}},
                                         {s.segoeBold, 600, {}},
                                         {s.segoeBold, 700, {}},
                                         {s.yaheiRegular, 400, {}},
                                         {s.yaheiBold, 700, {}}};
    if (!CreateCascade(s.segoeCascade, segoeFirst, 5)) return false;

    ReleaseHandle(s.renderProfile);
    auto profileDesc = NewRecord<ZtRenderProfileDesc>();
    profileDesc.light = DefaultTextTuning();
    profileDesc.dark = DefaultTextTuning();
    return library_->renderProfileCreate(&profileDesc, &s.renderProfile) == 0 && s.renderProfile != 0;
}

bool ZintraTextEngine::CreateFace(ZtHandle& face, const wchar_t* fileName, float weight) {
    const std::wstring folder = ZintraFontFolder();
    if (folder.empty()) return false;
    std::wstring path = folder;
    if (path.back() != L'\\') path += L'\\';
    path += fileName;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;

    ReleaseHandle(face);
    auto desc = NewRecord<ZtFontFaceDesc>();
    desc.path = path.c_str();
    const ZtAxisValue axis{kWeightAxisTag, weight};
    if (weight > 0) {
        desc.axisValues = &axis;
        desc.axisValueCount = 1;
    }
    if (library_->fontFaceCreate(state_->context, &desc, &face) != 0 || face == 0) {
        face = 0;
        return false;
    }
    return true;
}

bool ZintraTextEngine::CreateCascade(ZtHandle& cascade, const ZtCascadeEntry* entries, uint32_t count) {
    ReleaseHandle(cascade);
    auto desc = NewRecord<ZtCascadeDesc>();
    desc.entries = entries;
    desc.entryCount = count;
    if (library_->fontCascadeCreate(state_->context, &desc, &cascade) != 0 || cascade == 0) {
        cascade = 0;
        return false;
    }
    return true;
}

void ZintraTextEngine::ReleaseHandle(ZtHandle& handle) {
    if (handle != 0 && library_) library_->release(handle);
    handle = 0;
}

void ZintraTextEngine::ReleaseResources() {
    if (!state_) return;
    ZintraEngineState& s = *state_;
    ZintraEditState& edit = s.edit;

    for (HWND window : subclassedEdits_) {
        RemoveWindowSubclass(window, ZintraEditSubclassProc, reinterpret_cast<UINT_PTR>(this));
    }
    subclassedEdits_.clear();

    edit.rememberedSelections.clear();
    edit.scrollOffsets.clear();
    edit.trackedEdit = nullptr;
    edit.dragging = 0;
    edit.wordDrag = 0;

    for (EditLayoutSlot& slot : edit.slots) slot = EditLayoutSlot{};
    edit.nextSlot = 0;
    ClearCaches();

    edit.gdi.Release();
    edit.renderingParams.Reset();
    edit.paramsMonitor = nullptr;
    edit.dwriteFactory.Reset();
    edit.targetBitmap.Reset();
    edit.readBitmap.Reset();
    edit.bitmapWidth = 0;
    edit.bitmapHeight = 0;
    edit.deviceContext.Reset();
    s.busy = 0;

    ReleaseHandle(s.segoeCascade);
    ReleaseHandle(s.yaheiCascade);
    ReleaseHandle(s.segoeBold);
    ReleaseHandle(s.segoeRegular);
    ReleaseHandle(s.yaheiBold);
    ReleaseHandle(s.yaheiRegular);
    ReleaseHandle(s.renderProfile);
    ReleaseHandle(s.renderer);

    s.recordingContext.Reset();
    s.targetContext.Reset();

    ReleaseHandle(s.context);
}

void ZintraTextEngine::ClearCaches() {
    ZintraEngineState& s = *state_;
    s.rendered.clear();
    s.renderedOrder.clear();
    s.renderedBytes = 0;
    for (auto& [key, entry] : s.layouts) ReleaseHandle(entry.layout);
    s.layouts.clear();
    s.layoutOrder.clear();
}

}  // namespace quorl::ui
