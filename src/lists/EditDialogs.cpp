// The calling forms of the edit dialogs that the data objects open.
#include "lists/EditDialogs.h"

#include <atomic>

namespace {
std::atomic<CEditDialogPresenter*> g_pPresenter{nullptr};
}

CEditDialogPresenter* SetEditDialogPresenter(CEditDialogPresenter* pPresenter)
{
    return g_pPresenter.exchange(pPresenter);
}

CEditDialogPresenter* GetEditDialogPresenter()
{
    return g_pPresenter.load();
}

CDlgEditWaypoint::CDlgEditWaypoint(CWaypoint* pWaypoint, CWnd* pOwner, CTerraDoc* pDoc, UINT nDialogId, UINT nStringId,
                                   int nOption, CWnd* pParent)
    : m_pWaypoint(pWaypoint), m_pOwner(pOwner), m_pDoc(pDoc), m_nDialogId(nDialogId), m_nStringId(nStringId),
      m_nOption(nOption), m_pParent(pParent)
{}

INT_PTR CDlgEditWaypoint::DoModal()
{
    CEditDialogPresenter* pPresenter = GetEditDialogPresenter();
    return pPresenter ? pPresenter->ShowEditWaypoint(*this) : IDCANCEL;
}

CDlgEditTrack::CDlgEditTrack(const CString& strHelpPage, CGeoLineObject* pLine, void*, void*, UINT nTemplateId,
                             UINT nTitleStringId, CTerraDoc* pDoc, int nCommandHint, CWnd* pParent)
    : m_strHelpPage(strHelpPage), m_pLine(pLine), m_nTemplateId(nTemplateId), m_nTitleStringId(nTitleStringId),
      m_pDoc(pDoc), m_nCommandHint(nCommandHint), m_pParent(pParent)
{}

INT_PTR CDlgEditTrack::DoModal()
{
    CEditDialogPresenter* pPresenter = GetEditDialogPresenter();
    return pPresenter ? pPresenter->ShowEditTrack(*this) : IDCANCEL;
}

CDlgEditLink::CDlgEditLink(CWebLink* pLink, CTerraDoc* pDoc, CWnd* pParent)
    : m_pLink(pLink), m_pDoc(pDoc), m_pParent(pParent)
{}

INT_PTR CDlgEditLink::DoModal()
{
    CEditDialogPresenter* pPresenter = GetEditDialogPresenter();
    return pPresenter ? pPresenter->ShowEditLink(*this) : IDCANCEL;
}

CDlgEditGeocache::CDlgEditGeocache(CGeocache* pGeocache, CTerraDoc* pDoc, int nCommandHint)
    : m_pGeocache(pGeocache), m_pDoc(pDoc), m_nCommandHint(nCommandHint)
{}

INT_PTR CDlgEditGeocache::DoModal()
{
    CEditDialogPresenter* pPresenter = GetEditDialogPresenter();
    return pPresenter ? pPresenter->ShowEditGeocache(*this) : IDCANCEL;
}

CDlgEditFileInfo::CDlgEditFileInfo(CFileInfo* pFileInfo, CTerraDoc* pDoc) : m_pFileInfo(pFileInfo), m_pDoc(pDoc) {}

INT_PTR CDlgEditFileInfo::DoModal()
{
    CEditDialogPresenter* pPresenter = GetEditDialogPresenter();
    return pPresenter ? pPresenter->ShowEditFileInfo(*this) : IDCANCEL;
}
