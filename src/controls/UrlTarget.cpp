// The drop target that puts a dragged web link into an edit control.
#include "controls/UrlTarget.h"

#include "afx/AfxConv.h"
#include "afx/AfxCtrlMessages.h"
#include "afx/afxwin.h"

#include <cstring>
#include <string>

CUrlTarget::CUrlTarget() : m_cfUrl(static_cast<CLIPFORMAT>(RegisterClipboardFormat(_T("UniformResourceLocator")))) {}

DROPEFFECT CUrlTarget::OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point)
{
    return OnDragOver(pWnd, pDataObject, dwKeyState, point);
}

DROPEFFECT CUrlTarget::OnDragOver(CWnd*, COleDataObject* pDataObject, DWORD, CPoint)
{
    return pDataObject && pDataObject->IsDataAvailable(m_cfUrl) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

void CUrlTarget::OnDragLeave(CWnd*) {}

BOOL CUrlTarget::OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT, CPoint)
{
    OnDragLeave(pWnd);
    if (!pWnd || !pDataObject || !pDataObject->IsDataAvailable(m_cfUrl))
        return FALSE;
    HGLOBAL hData = pDataObject->GetGlobalData(m_cfUrl);
    if (!hData)
        return FALSE;
    const auto* pszLink = static_cast<const char*>(GlobalLock(hData));
    if (!pszLink) {
        GlobalFree(hData);
        return FALSE;
    }
    // The link is narrow text of the system code page, ended by its null within the block.
    const size_t nBytes = GlobalSize(hData);
    const CString strLink = AfxAnsiToString(std::string(pszLink, strnlen(pszLink, nBytes)));
    GlobalUnlock(hData);
    GlobalFree(hData);
    pWnd->SendMessage(EM_SETSEL, 0, -1);
    pWnd->SendMessage(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(strLink.GetString()));
    return TRUE;
}
