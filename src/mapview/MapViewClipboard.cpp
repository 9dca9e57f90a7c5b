// The map's clipboard and drops in GPX form: Copy and Cut place the selection's GPX text
// under the format "GPX", Paste and a drop of GPX data import it through the document, a
// drop from the photo list places its photos at the drop point, and dropped files add photos.
#include "mapview/MapView.h"
#include "mapview/MapViewSourceFile.h"

#include "afx/AfxOle.h"
#include "afx/AfxOleMemory.h"
#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/MessageLog.h"
#include "foundation/StringUtils.h"
#include "foundation/TextFile.h"
#include "objects/FileInfo.h"
#include "shell/SolvantricApp.h"
#include "win/WinFile.h"

#include <cstring>
#include <string>

namespace {
// Carries GPX text out of the map's selection and back into the document. Outgoing text comes from
// GetSelectionGPXText, which has the selection written to memory and reads it back as UTF-16 for
// CopyToClipboard and RenderGPX. Incoming text is copied out of a global block by TextOfGlobal and
// handed on by ImportGPXText. Photo drops also need a place on the ground, so their window point
// goes through UnrotateScreenPoint and then ScreenToLatLon. The command numbers below go to the
// document with an import, a deletion or an error.
constexpr int kCommandCopy = 5591;
constexpr int kCommandCut = 4696;
constexpr int kCommandPaste = 5971;
constexpr int kCommandDrop = 5595;

void AddClipboardHelp()
{
    if (g_pApp)
        g_pApp->GetMessageLog().AddLastCommandHelp(_T("Cut, Copy, and Paste"), _T("cut-copy-paste.asp"));
}

// The UTF-16 text of a block, up to its first zero and never past its size.
CString TextOfBlock(const void* pData, SIZE_T nBytes)
{
    const auto* pChars = static_cast<const char16_t*>(pData);
    // The division drops an odd last byte: 7 bytes give 3 characters. The loop tests this limit
    // before it reads, so a block without a closing zero is not read past its end.
    const SIZE_T nMax = nBytes / sizeof(char16_t);
    SIZE_T n = 0;
    while (n < nMax && pChars[n] != 0)
        ++n;
    // The explicit length makes the string a copy of just n characters, with no need for a
    // terminator in the block.
    return CString(reinterpret_cast<LPCTSTR>(pChars), static_cast<int>(n));
}

// Gives an empty string for a null handle or a failed lock. The block stays the caller's: OnDrop
// frees it, while DoPaste must not, because the clipboard owns that one.
CString TextOfGlobal(HGLOBAL hData)
{
    if (!hData)
        return CString();
    const void* pData = GlobalLock(hData);
    if (!pData)
        return CString();
    // GlobalSize may be larger than the size asked for at allocation, so the text's own closing
    // zero is needed to cut off the rest.
    CString strText = TextOfBlock(pData, GlobalSize(hData));
    GlobalUnlock(hData);
    return strText;
}

} // namespace

bool CMapView::SaveSelectionAsGPX(const CString& strPath, CFileInfo* pFileInfo, CString& strError)
{
    if (!g_pApp) {
        strError = _T("The program is not running.");
        return false;
    }
    return g_pApp->SaveGPX(strPath, pFileInfo, &m_listSelWaypoints, &m_listSelRoutes, &m_listSelTracks,
                           &m_listSelShapes, &m_listSelNotes, &m_listSelPhotos, &m_listSelGeocaches, GetTerraDoc(),
                           strError, false, false);
}

bool CMapView::GetSelectionGPXText(CString& strText, CString& strError)
{
    CTerraDoc* pDoc = GetTerraDoc();
    CFileInfo info;
    // Without a document the file info keeps its initial values and the text is still produced.
    if (pDoc) {
        info.m_strBaseDirectory = CStringUtils::GetFolder(pDoc->GetPathName());
        info.m_strBaseUrl = pDoc->GetFileInfo()->m_strBaseUrl;
    }
    if (!g_pApp) {
        strError = _T("The program is not running.");
        return false;
    }
    // The bytes the file would hold, read back as the file would be.
    std::string bytes;
    if (!g_pApp->SaveGPX(CString(), &info, &m_listSelWaypoints, &m_listSelRoutes, &m_listSelTracks, &m_listSelShapes,
                         &m_listSelNotes, &m_listSelPhotos, &m_listSelGeocaches, pDoc, strError, false, false, &bytes))
        return false;
    // CMemFile takes its length as a 32-bit UINT. A size of 0x100000005 would be cut to 5 by the
    // cast below and only the first bytes would be read.
    if (bytes.size() >= 0xFFFFFFFFull) {
        strError = _T("The selection is too large to be placed on the clipboard.");
        return false;
    }
    // The memory file works directly on the string's buffer, so bytes must stay alive and
    // unchanged until ReadAll is done.
    CMemFile memory(reinterpret_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
    CTextFileRead file(&memory, CTextFileBase::ENCODING_UTF8);
    if (!file.ReadAll(strText, _T("\r\n"))) {
        strError = _T("The copied GPX text could not be read back.");
        return false;
    }
    return true;
}

// Returns true only after the clipboard has accepted the data, which DoCut relies on before it
// deletes. If the clipboard cannot be opened, it returns false without a report to the document.
bool CMapView::CopyToClipboard()
{
    CTerraDoc* pDoc = GetTerraDoc();
    CString strError;
    bool bPlaced = false;
    try {
        if (!OpenClipboard(GetSafeHwnd()))
            return false;
        // Emptying also makes this window the clipboard's owner, which SetClipboardData needs. It
        // comes before the text is built, so the old contents are gone even when the copy then
        // fails.
        EmptyClipboard();
        CString strText;
        if (GetSelectionGPXText(strText, strError)) {
            // The extra character is the closing zero: 10 characters take 22 bytes.
            const SIZE_T nBytes = (static_cast<SIZE_T>(strText.GetLength()) + 1) * sizeof(char16_t);
            if (nBytes >= 0xFFFFFFFFull) {
                strError = _T("The selection is too large to be placed on the clipboard.");
            } else if (HGLOBAL hData = GlobalAlloc(GMEM_MOVEABLE, nBytes)) {
                if (void* pData = GlobalLock(hData)) {
                    std::memcpy(pData, strText.GetString(), nBytes);
                    GlobalUnlock(hData);
                    // Once this succeeds the block belongs to the system and must not be freed or
                    // written here.
                    bPlaced = SetClipboardData(RegisterClipboardFormat(_T("GPX")), hData) != nullptr;
                }
                // Reached with the block still ours, after a failed lock or a refused handover, so
                // it has to be freed.
                if (!bPlaced) {
                    GlobalFree(hData);
                    strError = _T("The copy could not be placed on the clipboard.");
                }
            } else {
                strError = _T("There is not enough memory to place the selection on the clipboard.");
            }
        }
        CloseClipboard();
    } catch (CException* e) {
        TCHAR szMessage[1001] = {};
        e->GetErrorMessage(szMessage, 1000);
        strError = szMessage;
        e->Delete();
        bPlaced = false;
    }
    if (!bPlaced && pDoc)
        pDoc->ReportCommandError(kCommandCopy, strError, CString());
    return bPlaced;
}

void CMapView::DoCopy()
{
    AddClipboardHelp();
    CopyToClipboard();
}

void CMapView::DoCut()
{
    AddClipboardHelp();
    try {
        CTerraDoc* pDoc = GetTerraDoc();
        // What did not reach the clipboard is not deleted.
        if (!pDoc || !CopyToClipboard())
            return;
        // The selection lists say what to delete, so they may be cleared only after this call.
        pDoc->DeleteObjects(&m_listSelWaypoints, &m_listSelRoutes, &m_listSelTracks, &m_listSelShapes, &m_listSelNotes,
                            &m_listSelPhotos, &m_listSelGeocaches, nullptr, nullptr, FALSE, kCommandCut);
        ClearSelection();
        UpdateSelectionStatus();
        InvalidateMap();
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CMapView::DoCut", e);
        e->Delete();
    }
}

void CMapView::DoPaste()
{
    AddClipboardHelp();
    // Registering the same name gives the same number each time, so copy, paste and drop agree
    // without sharing a variable.
    const UINT cf = RegisterClipboardFormat(_T("GPX"));
    if (!IsClipboardFormatAvailable(cf) || !OpenClipboard(GetSafeHwnd()))
        return;
    // The handle is valid only while the clipboard is open, so the text is copied out before it is
    // closed. The import then runs without keeping other programs from the clipboard.
    const CString strText = TextOfGlobal(static_cast<HGLOBAL>(GetClipboardData(cf)));
    CloseClipboard();
    if (!strText.IsEmpty())
        ImportGPXText(strText, kCommandPaste);
}

void CMapView::ImportGPXText(const CString& strText, int nCommandId)
{
    if (CTerraDoc* pDoc = GetTerraDoc())
        pDoc->PasteGPX(strText, nCommandId);
    InvalidateMap();
}

// Key state and position are ignored, so the same data gives the same answer anywhere on the map.
DROPEFFECT CMapView::OnDragOver(COleDataObject* pDataObject, DWORD, CPoint)
{
    try {
        // Exactly what a drop imports: data that carries GPX text.
        return pDataObject && pDataObject->IsDataAvailable(static_cast<CLIPFORMAT>(RegisterClipboardFormat(_T("GPX"))))
                   ? DROPEFFECT_COPY
                   : DROPEFFECT_NONE;
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CMapView::OnDragOver", e);
        e->Delete();
    }
    return DROPEFFECT_NONE;
}

DROPEFFECT CMapView::OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point)
{
    return OnDragOver(pDataObject, dwKeyState, point);
}

BOOL CMapView::OnDrop(COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point)
{
    try {
        const auto cfGPX = static_cast<CLIPFORMAT>(RegisterClipboardFormat(_T("GPX")));
        const auto cfPhotos = static_cast<CLIPFORMAT>(RegisterClipboardFormat(_T("GPX_PHOTOS")));
        CTerraDoc* pDoc = GetTerraDoc();
        if (pDataObject && pDoc && pDataObject->IsDataAvailable(cfGPX)) {
            // Unlike the clipboard's handle, this one is handed to the caller, who frees it once
            // the text is copied.
            const HGLOBAL hData = pDataObject->GetGlobalData(cfGPX);
            const CString strText = TextOfGlobal(hData);
            if (hData)
                GlobalFree(hData);
            // The photo format serves only as a marker, and its own data is not read. The photos
            // are described by the GPX text, so a drop needs both formats to place them.
            if (pDataObject->IsDataAvailable(cfPhotos)) {
                double x = 0, y = 0, dLat = 0, dLon = 0;
                UnrotateScreenPoint(point.x, point.y, x, y);
                CString strError;
                // A drop point that has no position on the ground places nothing.
                if (ScreenToLatLon(x, y, dLat, dLon, strError))
                    pDoc->PhotoDropOnMap(strText, dLat, dLon, kCommandDrop);
            } else if (!strText.IsEmpty()) {
                ImportGPXText(strText, kCommandDrop);
            }
        }
        InvalidateMap();
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CMapView::OnDrop", e);
        e->Delete();
    }
    return CView::OnDrop(pDataObject, dropEffect, point);
}

BOOL CMapView::RenderGPX(CFile* pFile)
{
    CString strText, strError;
    if (!GetSelectionGPXText(strText, strError)) {
        if (CTerraDoc* pDoc = GetTerraDoc())
            pDoc->ReportCommandError(kCommandDrop, strError, CString());
        return FALSE;
    }
    // Writes the characters without a closing zero, so 10 characters make 20 bytes. TextOfBlock
    // can read such text because it also stops at the block's size.
    pFile->Write(strText.GetString(), static_cast<UINT>(strText.GetLength() * sizeof(char16_t)));
    return TRUE;
}

void CMapView::OnDropFiles(HDROP hDropInfo)
{
    try {
        CPoint point;
        GetCursorPos(&point);
        ScreenToClient(&point);
        double x = 0, y = 0, dLat = 0, dLon = 0, dLatAbove = 0, dLonAbove = 0;
        UnrotateScreenPoint(point.x, point.y, x, y);
        CString strError;
        // The conversions only test that both points lie on the map; the document gets the window
        // point, not these results. Where no document takes over the drop handle, it is released
        // here.
        if (!ScreenToLatLon(x, y, dLat, dLon, strError) || !ScreenToLatLon(x, y - 16, dLatAbove, dLonAbove, strError)) {
            DragFinish(hDropInfo);
            ReportFatalError(0, kSourceFile, __LINE__, strError);
            return;
        }
        // The document places the photos by the window point and the 16 pixels above it.
        if (CTerraDoc* pDoc = GetTerraDoc())
            pDoc->AddDroppedPhotos(hDropInfo, point, 16);
        else
            DragFinish(hDropInfo);
        InvalidateMap();
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CMapView::OnDropFiles", e);
        e->Delete();
    }
}
