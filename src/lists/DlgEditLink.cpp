// The Edit Link dialog.
#include "lists/DlgEditLink.h"

#include "afx/AfxFileDialog.h"
#include "controls/DlgDataExchange.h"
#include "document/TerraDoc.h"
#include "foundation/StringUtils.h"
#include "lists/EditDialogs.h"
#include "lists/LinkPaths.h"
#include "objects/WebLink.h"
#include "shell/ShellServices.h"
#include "shell/SolvantricApp.h"

namespace {
// Edits one link's address and description on copies held by the dialog. The constructor shows the
// stored address in relative form, OnOK has MakeStoredAddress turn the typed one back and writes
// it to the link, and Browse replaces it with a chosen file. OnOK, OnBrowse and OnView begin with
// UpdateData(TRUE), because the members lag behind what is typed until then.
constexpr int kUrl = 2224;
constexpr int kDescription = 1368;
constexpr int kNameStringId = 1246;
} // namespace

BEGIN_MESSAGE_MAP(CDlgEditLink, CSolvantricDialog)
    ON_BN_CLICKED(1208, OnBrowseClicked)
    ON_BN_CLICKED(2248, OnViewClicked)
END_MESSAGE_MAP()

CDlgEditLink::CDlgEditLink(CWebLink* pLink, CTerraDoc* pDoc, CWnd* pParent)
    : CSolvantricDialog(2456, kNameStringId, CString(), pParent), m_pLink(pLink), m_pDoc(pDoc)
{
    if (!m_pLink)
        return;
    m_strDescription = m_pLink->m_strText;
    CString strFolder, strBaseUrl;
    GetLinkFolderAndBase(m_pDoc, true, strFolder, strBaseUrl);
    m_pLink->GetRelativeHref(m_strUrl, strFolder, strBaseUrl);
}

INT_PTR CDlgEditLink::DoModal()
{
    if (CEditDialogPresenter* pPresenter = GetEditDialogPresenter())
        return pPresenter->ShowEditLink(*this);
    return CSolvantricDialog::DoModal();
}

void CDlgEditLink::DoDataExchange(CDataExchange* pDX)
{
    CSolvantricDialog::DoDataExchange(pDX);
    DDX_DlgTextString(m_nNameStringId, pDX, kDescription, m_strDescription);
    DDX_DlgTextString(m_nNameStringId, pDX, kUrl, m_strUrl);
}

BOOL CDlgEditLink::OnInitDialog()
{
    CSolvantricDialog::OnInitDialog();
    for (int nId : {1306, 2214})
        if (CWnd* pUnused = GetDlgItem(nId))
            pUnused->ShowWindow(SW_HIDE);
    return TRUE;
}

void CDlgEditLink::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    if (m_strUrl.IsEmpty()) {
        CSolvantricDialog::OnOK();
        return;
    }
    CString strHref;
    if (!MakeStoredAddress(m_pDoc, m_strUrl, strHref)) {
        // Stays open, so that nothing typed is lost.
        CString strMessage;
        CStringUtils::Format(strMessage, _T("%s is not a valid URL."), strHref);
        if (g_pApp)
            g_pApp->ReportCommandError(kNameStringId, strMessage, CString());
        return;
    }
    CSolvantricDialog::OnOK();
    // The link is written only after the address has passed and the dialog has accepted; with no
    // link the dialog just closes.
    if (m_pLink) {
        m_pLink->m_strText = m_strDescription;
        m_pLink->m_strHref = strHref;
    }
}

void CDlgEditLink::OnBrowse()
{
    if (!UpdateData(TRUE))
        return;
    CString strFilter, strEnd;
    strFilter.LoadString(1355);
    strEnd.LoadString(1392);
    strFilter += strEnd;
    CString strStart = ResolveAgainstDocument(m_pDoc, m_strUrl);
    // A web address cannot be the start file of the file dialog, so the document's own path takes
    // its place, or nothing when there is no document.
    if (!CStringUtils::IsWindowsPath(strStart))
        strStart = m_pDoc ? m_pDoc->GetPathName() : CString();
    CFileDialog dlg(TRUE, _T("*.*"), strStart,
                    OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_ENABLESIZING, strFilter, nullptr, 0,
                    TRUE);
    dlg.m_ofn.lpstrTitle = _T("Browse for File");
    if (dlg.DoModal() != IDOK)
        return;
    m_strUrl = dlg.GetPathName();
    CString strFolder, strBaseUrl;
    GetLinkFolderAndBase(m_pDoc, true, strFolder, strBaseUrl);
    // Without a folder to be relative to, the full path stays.
    if (!strFolder.IsEmpty())
        m_strUrl = CStringUtils::MakeRelativePath(m_strUrl, strFolder);
    // Puts the chosen path into the field; without this the next UpdateData(TRUE) would read the
    // old text back over it.
    UpdateData(FALSE);
}

void CDlgEditLink::OnView()
{
    if (!UpdateData(TRUE))
        return;
    // Opens the address as typed now, before OK has stored anything in the link.
    if (CShellServices* pServices = GetShellServices())
        pServices->LaunchLink(ResolveAgainstDocument(m_pDoc, m_strUrl), m_pDoc);
}
