// The File Information dialog: filled from the file information, written back on OK.
#include "lists/DlgFileInformation.h"

#include "controls/DlgDataExchange.h"
#include "document/TerraDoc.h"
#include "geodesy/TimeUtils.h"
#include "lists/DlgWebLinksOptions.h"
#include "objects/FileInfo.h"
#include "shell/ShellServices.h"

namespace {
constexpr int kShortText = 255;
constexpr int kLongText = 4000;
constexpr int kLinksPlaceholder = 1720;
} // namespace

BEGIN_MESSAGE_MAP(CDlgFileInformation, CSolvantricDialog)
    ON_WM_SIZE()
    ON_BN_CLICKED(1198, OnGoSiteURL)
    ON_BN_CLICKED(1356, OnGoLicenseURL)
    ON_BN_CLICKED(1199, OnGoBaseURL)
END_MESSAGE_MAP()

CDlgFileInformation::CDlgFileInformation(CFileInfo* pFileInfo, CTerraDoc* pDoc)
    : CSolvantricDialog(2338, 2591, _T("cmd-file-information.asp"), nullptr), m_pFileInfo(pFileInfo), m_pDoc(pDoc)
{}

CDlgFileInformation::~CDlgFileInformation()
{
    // The pane holds a pointer to m_links, so it is destroyed before the links are deleted. Member
    // destruction would come too late, as it follows the destructor body.
    m_pLinksPane.reset();
    CWebLink::DeleteAll(m_links);
}

void CDlgFileInformation::DoDataExchange(CDataExchange* pDX)
{
    CSolvantricDialog::DoDataExchange(pDX);
    // One row per text field: control, member and greatest length. A new text field needs a row
    // here and its copy lines in OnInitDialog and OnOK.
    const struct
    {
        int nId;
        CString* pText;
        int nLimit;
    } texts[] = {
        {1524, &m_strName, kShortText},        {1368, &m_strDescription, kLongText},
        {1197, &m_strBaseUrl, kLongText},      {2156, &m_strStylesheet, kLongText},
        {1811, &m_strCreated, kShortText},     {1810, &m_strModified, kShortText},
        {1692, &m_strKeywords, kShortText},    {1194, &m_strAuthorName, kShortText},
        {1192, &m_strAuthorEmail, kShortText}, {1200, &m_strSiteName, kLongText},
        {1196, &m_strSiteUrl, kLongText},      {1352, &m_strCopyrightAuthor, kShortText},
        {1354, &m_strLicense, kLongText},
    };
    // The check follows the exchange of the same field, so a failure points to the right control.
    for (const auto& text : texts) {
        DDX_DlgTextString(m_nNameStringId, pDX, text.nId, *text.pText);
        DDV_DlgMaxChars(m_nNameStringId, pDX, *text.pText, text.nLimit);
    }
    // The year passes through a local int. If the exchange refuses the input, it throws before the
    // assignment and m_nCopyrightYear keeps its former value.
    int nYear = m_nCopyrightYear;
    DDX_Text(pDX, 1358, nYear);
    m_nCopyrightYear = nYear;
}

BOOL CDlgFileInformation::OnInitDialog()
{
    // The file information is used without a null test here and in OnOK, so the caller must pass a
    // valid object that outlives the dialog. The document, in contrast, may be null in OnOK.
    const CFileInfo& info = *m_pFileInfo;
    m_strDescription = info.m_strDescription;
    m_strName = info.m_strName;
    m_strKeywords = info.m_strKeywords;
    m_strBaseUrl = info.m_strBaseUrl;
    m_strAuthorName = info.m_strAuthorName;
    m_strAuthorEmail = info.m_strAuthorEmail;
    m_strSiteName = info.m_authorLink.m_strText;
    m_strSiteUrl = info.m_authorLink.m_strHref;
    m_strCopyrightAuthor = info.m_strCopyrightAuthor;
    m_nCopyrightYear = info.m_nCopyrightYear;
    m_strLicense = info.m_strLicense;
    m_nUseDocStyle = info.m_bUseDocStyle ? 1 : 0;
    // Both times are turned into text for display only; OnOK doesn't write them back.
    FormatDateTime(m_strCreated, info.m_dTime, true);
    FormatDateTime(m_strModified, info.m_dModificationTime, true);

    // The members must be filled by now, because the base class's data exchange puts them into the
    // controls.
    CSolvantricDialog::OnInitDialog();

    // The links are edited on a copy that only OK hands back.
    CWebLink::CopyAll(m_links, m_pFileInfo->m_links);
    // The pane works directly on m_links, so its edits reach the file information only through the
    // copy in OnOK. It is created after the base initialisation.
    m_pLinksPane = std::make_unique<CDlgWebLinksOptions>(&m_links, m_pDoc);
    m_pLinksPane->CreateAtPlaceholder(this, kLinksPlaceholder, 0, nullptr);
    // The stylesheet field and the control after it are hidden at run time; the tests allow for a
    // template without them.
    if (CWnd* pStylesheet = GetDlgItem(2156))
        pStylesheet->ShowWindow(SW_HIDE);
    if (CWnd* pOverride = GetDlgItem(1522))
        pOverride->ShowWindow(SW_HIDE);
    return TRUE;
}

void CDlgFileInformation::OnOK()
{
    // If any field is refused, the dialog stays open and the file information is unchanged.
    if (!UpdateData(TRUE))
        return;
    // Ending the dialog doesn't destroy this object, so the members read above remain valid for
    // the copying below.
    CSolvantricDialog::OnOK();
    CFileInfo& info = *m_pFileInfo;
    info.m_strDescription = m_strDescription;
    info.m_strName = m_strName;
    info.m_strKeywords = m_strKeywords;
    info.m_strBaseUrl = m_strBaseUrl;
    info.m_strAuthorName = m_strAuthorName;
    info.m_strAuthorEmail = m_strAuthorEmail;
    info.m_authorLink.m_strText = m_strSiteName;
    info.m_authorLink.m_strHref = m_strSiteUrl;
    info.m_strCopyrightAuthor = m_strCopyrightAuthor;
    info.m_nCopyrightYear = m_nCopyrightYear;
    info.m_strLicense = m_strLicense;
    info.m_bUseDocStyle = m_nUseDocStyle != 0;
    // The dialog still owns its own list after this copy and deletes it in the destructor.
    CWebLink::CopyAll(info.m_links, m_links);
    // OK marks the document as modified even when no field was changed.
    if (m_pDoc)
        m_pDoc->SetModifiedFlag(TRUE);
}

void CDlgFileInformation::OnSize(UINT nType, int cx, int cy)
{
    CSolvantricDialog::OnSize(nType, cx, cy);
    // Size messages can arrive while the dialog is being created, before the pane or its window
    // exists, so both are tested.
    if (m_pLinksPane && m_pLinksPane->GetSafeHwnd())
        m_pLinksPane->MoveToPlaceholder(this, kLinksPlaceholder);
}

void CDlgFileInformation::Launch(const CString& strUrl)
{
    // Without shell services the request is dropped silently.
    if (CShellServices* pServices = GetShellServices())
        pServices->LaunchLink(strUrl, m_pDoc);
}

void CDlgFileInformation::OnGoSiteURL()
{
    // Reading the controls first makes the link use the address as currently typed. The exchange
    // covers the whole dialog, so an invalid value in another field also stops the launch.
    if (UpdateData(TRUE))
        Launch(m_strSiteUrl);
}

void CDlgFileInformation::OnGoLicenseURL()
{
    // The licence text itself is used as the link target, after the same full exchange.
    if (UpdateData(TRUE))
        Launch(m_strLicense);
}

void CDlgFileInformation::OnGoBaseURL()
{
    if (UpdateData(TRUE))
        Launch(m_strBaseUrl);
}
