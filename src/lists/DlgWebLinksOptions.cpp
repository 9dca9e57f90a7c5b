// The links pane of the File Information dialog.
#include "lists/DlgWebLinksOptions.h"

#include "lists/DlgManageLinks.h"

// Connects the pane's three buttons to handlers that work directly on the caller's link list,
// which may be null. Each handler first calls UpdateData and stops if it fails. The View button is
// set when the pane opens and again after steps that may change the list, so it is enabled only
// while there are links.
BEGIN_MESSAGE_MAP(CDlgWebLinksOptions, CRHGenericChildDialog)
    ON_BN_CLICKED(1722, OnAdd)
    ON_BN_CLICKED(1724, OnEdit)
    ON_BN_CLICKED(1726, OnView)
END_MESSAGE_MAP()

CDlgWebLinksOptions::CDlgWebLinksOptions(CWebLinkList* pLinks, CTerraDoc* pDoc) : m_pLinks(pLinks), m_pDoc(pDoc) {}

BOOL CDlgWebLinksOptions::OnInitDialog()
{
    CRHGenericChildDialog::OnInitDialog();
    UpdateViewButton();
    return TRUE;
}

void CDlgWebLinksOptions::UpdateViewButton()
{
    if (CWnd* pView = GetDlgItem(1726))
        pView->EnableWindow(m_pLinks && !m_pLinks->IsEmpty());
}

void CDlgWebLinksOptions::OnAdd()
{
    if (!UpdateData(TRUE) || !m_pLinks)
        return;
    auto* pLink = new CWebLink;
    if (CWebLink::Edit(pLink, m_pDoc) && !pLink->m_strHref.IsEmpty()) {
        // From here the list holds the link. On the other path nothing else does, so it is
        // deleted.
        m_pLinks->AddHead(pLink);
        UpdateViewButton();
    } else {
        delete pLink;
    }
}

void CDlgWebLinksOptions::OnEdit()
{
    if (!UpdateData(TRUE))
        return;
    CDlgManageLinks dlg(m_pLinks, m_pDoc, nullptr);
    dlg.DoModal();
    UpdateViewButton();
}

void CDlgWebLinksOptions::OnView()
{
    if (!UpdateData(TRUE) || !m_pLinks)
        return;
    if (m_pLinks->GetCount() == 1)
        m_pLinks->GetHead()->Open(m_pDoc);
    UpdateViewButton();
}
