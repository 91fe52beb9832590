#pragma once

// The COM objects through which the program hands files to other programs and to shell targets: a
// data object over a list of paths, its format enumerator, the drop source of a drag, and the whole
// drag of a list of paths. Everything runs on one thread of a single-threaded apartment, so the
// reference counts are plain integers.

#include <windows.h>
#include <ole2.h>
#include <wrl/client.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace quorl::ui {

// The formats a file data object offers, in the order in which it offers them.
inline constexpr size_t kFileDragFormatCount = 6;
enum FileDragFormatPosition : size_t {
    kHdropPosition = 0,            // CF_HDROP: a DROPFILES list of wide paths
    kPreferredEffectPosition = 1,  // "Preferred DropEffect": DWORD 3 (copy or move)
    kPerformedEffectPosition = 2,  // "Performed DropEffect": what the target did
    kFileNameWPosition = 3,        // "FileNameW": the first path with its NUL
    kFileNamePosition = 4,         // "FileName": the first path in the ANSI code page with its NUL
    kIdListArrayPosition = 5,      // "Shell IDList Array": a CIDA of the paths
};
// The clipboard format at a position of the list above (registered once per process on first use);
// 0 past the end.
CLIPFORMAT FileDragFormat(size_t position);

// Hands a DWORD to a data object as `format` in a block of global memory that the object takes;
// the block is freed again when the object refuses it.
HRESULT SetDataObjectDword(IDataObject* data, CLIPFORMAT format, DWORD value);
// The DWORD that a data object holds as `format` in global memory, or 0 when it holds none.
DWORD ReadDataObjectDword(IDataObject* data, CLIPFORMAT format);

// An IDataObject over a list of paths; made with a reference count of 1.
class FileDataObject final : public IDataObject {
public:
    explicit FileDataObject(std::vector<std::wstring> paths);
    FileDataObject(const FileDataObject&) = delete;
    FileDataObject& operator=(const FileDataObject&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override;
    STDMETHODIMP GetDataHere(FORMATETC* format, STGMEDIUM* medium) override;
    STDMETHODIMP QueryGetData(FORMATETC* format) override;
    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC* format, FORMATETC* out) override;
    STDMETHODIMP SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
    STDMETHODIMP EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override;
    STDMETHODIMP DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) override;
    STDMETHODIMP DUnadvise(DWORD connection) override;
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA** out) override;

    // The effect a target stored through SetData ("Performed DropEffect" or "Preferred DropEffect").
    DWORD PerformedEffect() const { return performed_; }

    // The "Shell IDList Array" block of the paths, owned by the caller; null when there are no paths
    // or any path cannot be parsed.
    HGLOBAL BuildIdListArray() const;

private:
    ~FileDataObject() = default;
    // The position of the format in the offered list, or kFileDragFormatCount when it is none of
    // them or does not ask for content in global memory.
    static size_t OfferedPosition(const FORMATETC* format);

    ULONG references_ = 1;
    std::vector<std::wstring> paths_;
    DWORD performed_ = 0;
};

// The IEnumFORMATETC of a file data object: a position in its fixed format list.
class FormatEnumerator final : public IEnumFORMATETC {
public:
    explicit FormatEnumerator(ULONG position = 0) : position_(position) {}
    FormatEnumerator(const FormatEnumerator&) = delete;
    FormatEnumerator& operator=(const FormatEnumerator&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP Next(ULONG count, FORMATETC* formats, ULONG* fetched) override;
    STDMETHODIMP Skip(ULONG count) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumFORMATETC** out) override;

private:
    ~FormatEnumerator() = default;

    ULONG references_ = 1;
    ULONG position_ = 0;
};

// The IDropSource of a drag: the drag goes on while a mouse button is held, drops when none is, and
// Escape cancels it unless the continue callback answers true.
class ListDropSource final : public IDropSource {
public:
    explicit ListDropSource(std::function<bool()> continue_drag) : continue_drag_(std::move(continue_drag)) {}
    ListDropSource(const ListDropSource&) = delete;
    ListDropSource& operator=(const ListDropSource&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP QueryContinueDrag(BOOL escape_pressed, DWORD key_state) override;
    STDMETHODIMP GiveFeedback(DWORD effect) override;

private:
    ~ListDropSource() = default;

    ULONG references_ = 1;
    std::function<bool()> continue_drag_;
};

// The CF_HDROP block of the paths (a DROPFILES header and the wide names, the list closed by a
// NUL), owned by the caller; null when memory runs out. An empty list still ends in two NULs.
HGLOBAL BuildHdrop(const std::vector<std::wstring>& paths);

// A new file data object holding a copy of the paths (performed effect 0); null when out of memory.
Microsoft::WRL::ComPtr<IDataObject> MakeFileDataObject(const std::vector<std::wstring>& paths);

// The shell's own data object for the items, or null when any path cannot be parsed or the shell
// cannot make one.
Microsoft::WRL::ComPtr<IDataObject> MakeShellDataObject(const std::vector<std::wstring>& paths);

// The location text of the Recycle Bin view, from which nothing is dragged.
inline constexpr wchar_t kRecycleBinLocation[] = L"quorl:recycle";

// Runs a whole OLE drag of the paths and returns the final drop effect; a move that the target
// carried out itself and reported only through "Performed DropEffect" comes back as that effect.
// Nothing is dragged (0) for no paths or from the Recycle Bin view. While the drag runs, the active
// window of the calling thread counts a modal loop over it, so that a request to close it waits until
// the drag has returned.
DWORD StartFileDrag(const std::vector<std::wstring>& paths, DWORD allowed_effects,
                    std::function<bool()> continue_drag, const std::wstring& source_location);

}  // namespace quorl::ui
