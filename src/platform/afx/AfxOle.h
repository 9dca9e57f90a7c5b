#pragma once
// Clipboard and drag and drop: data sources that offer formats at once or render them when
// a receiver asks, data objects that read what the clipboard or a drop holds, and drop
// targets on windows. Registered formats keep their names; towards other programs "GPX" is
// application/gpx+xml (in UTF-8), "Csv" text/csv, "Rich Text Format" text/rtf, any other
// name "application/x-<name>", Unicode text text/plain;charset=utf-8 and a DIB image/png
// and image/bmp. Delayed formats are rendered only when a receiver reads them.

#include "afx/AfxCmdTarget.h"
#include "afx/AfxGeometry.h"
#include "afx/AfxOleMemory.h"
#include "afx/AfxString.h"
#include "win/WinWindow.h"

#include <memory>
#include <vector>

class CWnd;

typedef WORD CLIPFORMAT;

#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_DIB 8
#define CF_UNICODETEXT 13
#define CF_HDROP 15

// The same name (without regard to case) gives the same number, from 0xC000 up; 0 for an
// empty name.
UINT RegisterClipboardFormat(LPCTSTR lpszFormat);
inline UINT RegisterClipboardFormatW(LPCTSTR lpszFormat)
{
    return RegisterClipboardFormat(lpszFormat);
}
// The characters copied without the null; 0 for a format that was not registered.
int GetClipboardFormatName(UINT format, LPTSTR lpszFormatName, int cchMaxCount);

// The clipboard's Win32 calls (user-interface thread). SetClipboardData takes the block.
BOOL OpenClipboard(HWND hWndNewOwner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
HANDLE SetClipboardData(UINT uFormat, HANDLE hMem);
// The block stays the clipboard's; it is valid until the clipboard is closed.
HANDLE GetClipboardData(UINT uFormat);
BOOL IsClipboardFormatAvailable(UINT format);

typedef DWORD DROPEFFECT;
#define DROPEFFECT_NONE 0u
#define DROPEFFECT_COPY 1u
#define DROPEFFECT_MOVE 2u
#define DROPEFFECT_LINK 4u
#define DROPEFFECT_SCROLL 0x80000000u

// Key states of drag and drop.
#define MK_ALT 0x0020u

#define DVASPECT_CONTENT 1
#define TYMED_NULL 0u
#define TYMED_HGLOBAL 1u
#define TYMED_FILE 2u
#define TYMED_ISTREAM 4u

struct FORMATETC
{
    CLIPFORMAT cfFormat;
    void* ptd;
    DWORD dwAspect;
    LONG lindex;
    DWORD tymed;
};
typedef FORMATETC* LPFORMATETC;

struct STGMEDIUM
{
    DWORD tymed;
    HGLOBAL hGlobal;
    void* pUnkForRelease;
};
typedef STGMEDIUM* LPSTGMEDIUM;

// Frees the medium's block.
void ReleaseStgMedium(LPSTGMEDIUM pmedium);

class COleDropSource : public CCmdTarget
{
public:
    COleDropSource() = default;
};

class COleDataSource : public CCmdTarget
{
public:
    COleDataSource();
    ~COleDataSource() override;
    COleDataSource(const COleDataSource&) = delete;
    COleDataSource& operator=(const COleDataSource&) = delete;

    // The data source owns the block from now on.
    void CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal, LPFORMATETC lpFormatEtc = nullptr);
    void CacheData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc = nullptr);
    // Offered now, rendered when a receiver asks (OnRenderData and its helpers).
    void DelayRenderData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = nullptr);
    void DelayRenderFileData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = nullptr);
    void Empty();

    // The clipboard takes the object over and deletes it when other data replaces it: it
    // must have been made with new.
    void SetClipboard();
    static COleDataSource* GetClipboardOwner();
    // Renders every delayed format and lets the clipboard keep only the data.
    static void FlushClipboard();

    // Runs the drag; without a start rectangle it starts at once, with one when the mouse
    // leaves it (DROPEFFECT_NONE when the button comes up first). The drop effect.
    DROPEFFECT DoDragDrop(DWORD dwEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK,
                          LPCRECT lpRectStartDrag = nullptr, COleDropSource* pDropSource = nullptr);

    // The delayed rendering chain: OnRenderData asks OnRenderGlobalData, then
    // OnRenderFileData with a shared memory file. The defaults render nothing.
    virtual BOOL OnRenderData(LPFORMATETC lpFormatEtc, LPSTGMEDIUM lpStgMedium);
    virtual BOOL OnRenderGlobalData(LPFORMATETC lpFormatEtc, HGLOBAL* phGlobal);
    virtual BOOL OnRenderFileData(LPFORMATETC lpFormatEtc, CFile* pFile);

    // The offered formats in the order they were offered, and one format's bytes (cached
    // or rendered now); false when it is not offered or rendering fails.
    std::vector<CLIPFORMAT> GetFormats() const;
    bool RenderFormat(CLIPFORMAT cfFormat, std::vector<BYTE>& bytes);

private:
    struct Entry
    {
        FORMATETC format;
        HGLOBAL hGlobal; // null for a delayed format
    };
    Entry* Find(CLIPFORMAT cfFormat);
    void Add(CLIPFORMAT cfFormat, HGLOBAL hGlobal, LPFORMATETC lpFormatEtc, DWORD tymed);

    std::vector<Entry> m_entries;
};

// What the clipboard or a drop holds.
class COleDataObject
{
public:
    COleDataObject();
    ~COleDataObject();
    COleDataObject(const COleDataObject&) = delete;
    COleDataObject& operator=(const COleDataObject&) = delete;

    BOOL AttachClipboard();
    void Release();
    // Is the stand-in's data of a drop or the clipboard attached?
    BOOL IsAttached() const;

    BOOL IsDataAvailable(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = nullptr) const;
    // The caller frees the block (GlobalFree); null when the format is not there.
    HGLOBAL GetGlobalData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = nullptr) const;
    // The caller deletes the file; null when the format is not there.
    CFile* GetFileData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = nullptr) const;
    BOOL GetData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc = nullptr) const;
    void BeginEnumFormats();
    BOOL GetNextFormat(LPFORMATETC lpFormatEtc);

    struct Source; // what is attached (kept by the stand-in)

private:
    friend class COleDropTarget;
    std::shared_ptr<Source> m_source;
    std::vector<CLIPFORMAT> m_enum;
    size_t m_nEnum = 0;
};

class COleDropTarget : public CCmdTarget
{
public:
    COleDropTarget();
    ~COleDropTarget() override;
    COleDropTarget(const COleDropTarget&) = delete;
    COleDropTarget& operator=(const COleDropTarget&) = delete;

    // Drags over the window's widget reach the handlers below; FALSE when the window has
    // no widget or another target is registered on it.
    BOOL Register(CWnd* pWnd);
    virtual void Revoke();

    // dwKeyState holds MK_LBUTTON, MK_RBUTTON, MK_MBUTTON, MK_SHIFT, MK_CONTROL and MK_ALT;
    // points are in the window's client coordinates. The defaults refuse the drop.
    virtual DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
    virtual DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
    virtual void OnDragLeave(CWnd* pWnd);
    // OnDropEx comes first; its default (-1) lets OnDrop decide.
    virtual DROPEFFECT OnDropEx(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropDefault, DROPEFFECT dropList,
                                CPoint point);
    virtual BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point);
    virtual DROPEFFECT OnDragScroll(CWnd* pWnd, DWORD dwKeyState, CPoint point);

    // The stand-in's event filter on the window (kept by the stand-in).
    class Filter;

private:
    CWnd* m_pWnd = nullptr;
    Filter* m_pFilter = nullptr;
};
