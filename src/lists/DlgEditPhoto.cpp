// The Edit Photo dialog.
#include "lists/DlgEditPhoto.h"

#include "afx/AfxFileDialog.h"
#include "controls/DlgDataExchange.h"
#include "document/TerraDoc.h"
#include "foundation/StringUtils.h"
#include "lists/LinkPaths.h"
#include "photos/Photo.h"
#include "shell/ShellServices.h"
#include "shell/SolvantricApp.h"

namespace {
// Edits a photo's path and seven texts on copies held by the dialog and shows the picture the path
// leads to. The constructor reads the photo; OnOK checks the path and writes all eight values
// back. LoadShownPath loads the picture at opening, after Browse and when the typing timer fires.
// ResolveAgainstDocument turns the shown path, which may be relative, into one to load or open.
constexpr int kPicture = 3156;
constexpr int kPath = 2224;
constexpr int kNameStringId = 1251;
constexpr int kColumnPath = 61;
constexpr UINT_PTR kTypingTimer = 0x232;
// Milliseconds without a change in the path field before the picture is loaded.
constexpr UINT kTypingPause = 400;
} // namespace

BEGIN_MESSAGE_MAP(CDlgEditPhoto, CSolvantricDialog)
    ON_BN_CLICKED(1208, OnBrowseClicked)
    ON_BN_CLICKED(2248, OnViewClicked)
    ON_BN_CLICKED(kPicture, OnViewClicked)
    ON_EN_CHANGE(kPath, OnChangePath)
    ON_WM_TIMER()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CDlgEditPhoto::CDlgEditPhoto(CPhoto* pPhoto, CTerraDoc* pDoc, int nCommandHint, CWnd* pParent)
    : CSolvantricDialog(3056, kNameStringId, _T("photos.asp?type=dlg&anchor=edit-photo"), pParent), m_pDoc(pDoc),
      m_nCommandHint(nCommandHint), m_pPhoto(pPhoto)
{
    if (!m_pPhoto)
        return;
    // Pairs each photo column with its member. OnOK repeats the same pairs for writing, so a
    // column changed in one table must be changed in the other, or a text would come back in the
    // wrong field.
    const struct
    {
        int nColumn;
        CString* pText;
    } texts[] = {{59, &m_strTitle}, {2, &m_strDescription}, {60, &m_strKeywords}, {65, &m_strLocation},
                 {64, &m_strCity},  {63, &m_strState},      {62, &m_strCountry}};
    for (const auto& text : texts)
        m_pPhoto->GetRawStr(m_pDoc, text.nColumn, *text.pText, 0.0, 0.0);
    CString strFolder, strBaseUrl;
    GetLinkFolderAndBase(m_pDoc, true, strFolder, strBaseUrl);
    m_strPath = m_pPhoto->GetRelativePath(strFolder, strBaseUrl);
}

void CDlgEditPhoto::DoDataExchange(CDataExchange* pDX)
{
    CSolvantricDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kPicture, m_photoButton);
    const struct
    {
        int nControl;
        CString* pText;
    } texts[] = {{kPath, &m_strPath},    {3188, &m_strTitle}, {1368, &m_strDescription}, {1692, &m_strKeywords},
                 {1740, &m_strLocation}, {1505, &m_strCity},  {1506, &m_strState},       {1743, &m_strCountry}};
    for (const auto& text : texts)
        DDX_DlgTextString(m_nNameStringId, pDX, text.nControl, *text.pText);
}

BOOL CDlgEditPhoto::OnInitDialog()
{
    const BOOL bResult = CSolvantricDialog::OnInitDialog();
    LoadShownPath();
    // A photo without a path goes straight to the file dialog; cancelling that leaves this dialog
    // open.
    if (m_strPath.IsEmpty())
        OnBrowse();
    return bResult;
}

void CDlgEditPhoto::LoadShownPath()
{
    // A Windows timer repeats until it is killed, so without this the picture would be loaded
    // again every 400 ms. It also drops a wait still running when Browse has already supplied the
    // path.
    KillTimer(kTypingTimer);
    if (!UpdateData(TRUE))
        return;
    m_photoButton.LoadPhoto(ResolveAgainstDocument(m_pDoc, m_strPath));
}

// Setting a timer under the same number restarts it: keys at 0, 300 and 600 ms lead to one load at
// about 1000 ms.
void CDlgEditPhoto::OnChangePath()
{
    // Each key would start a read (and, for an address, a download): wait for a pause.
    SetTimer(kTypingTimer, kTypingPause, nullptr);
}

void CDlgEditPhoto::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kTypingTimer)
        LoadShownPath();
    else
        CSolvantricDialog::OnTimer(nIDEvent);
}

BOOL CDlgEditPhoto::OnEraseBkgnd(CDC* pDC)
{
    return CSolvantricDialog::OnEraseBkgnd(pDC);
}

void CDlgEditPhoto::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    CString strAddress;
    if (!MakeStoredAddress(m_pDoc, m_strPath, strAddress)) {
        // Stays open, so that nothing typed is lost.
        CString strMessage;
        CStringUtils::Format(strMessage, _T("%s is not a valid URL."), strAddress);
        if (g_pApp)
            g_pApp->ReportCommandError(kNameStringId, strMessage, CString());
        return;
    }
    CSolvantricDialog::OnOK();
    if (!m_pPhoto)
        return;
    // The path column gets the converted address and not the text shown, which may be relative.
    const struct
    {
        int nColumn;
        const CString* pText;
    } texts[] = {{kColumnPath, &strAddress}, {59, &m_strTitle}, {2, &m_strDescription}, {60, &m_strKeywords},
                 {65, &m_strLocation},       {64, &m_strCity},  {63, &m_strState},      {62, &m_strCountry}};
    for (const auto& text : texts)
        m_pPhoto->SetStr(m_pDoc, m_nCommandHint, text.nColumn, *text.pText);
}

void CDlgEditPhoto::OnBrowse()
{
    if (!UpdateData(TRUE))
        return;
    CString strFilter, strEnd;
    strFilter.LoadString(6036);
    strEnd.LoadString(1392);
    strFilter += strEnd;
    CString strStart = ResolveAgainstDocument(m_pDoc, m_strPath);
    if (!CStringUtils::IsWindowsPath(strStart))
        strStart = m_pDoc ? m_pDoc->GetPathName() : CString();
    CFileDialog dlg(TRUE, _T("*.jpg"), strStart,
                    OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_ENABLESIZING, strFilter, nullptr, 0,
                    TRUE);
    dlg.m_ofn.lpstrTitle = _T("Browse for File");
    if (dlg.DoModal() != IDOK)
        return;
    m_strPath = dlg.GetPathName();
    CString strFolder, strBaseUrl;
    GetLinkFolderAndBase(m_pDoc, true, strFolder, strBaseUrl);
    if (!strFolder.IsEmpty())
        m_strPath = CStringUtils::MakeRelativePath(m_strPath, strFolder);
    UpdateData(FALSE);
    // Reads the field back, so it has to follow UpdateData(FALSE); it also stops the timer that
    // filling the field may have started.
    LoadShownPath();
}

void CDlgEditPhoto::OnView()
{
    if (!UpdateData(TRUE))
        return;
    if (CShellServices* pServices = GetShellServices())
        pServices->LaunchLink(ResolveAgainstDocument(m_pDoc, m_strPath), m_pDoc);
}
