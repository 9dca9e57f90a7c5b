// The Edit Geocache dialog's fields, receiver rules and OK.
#include "lists/DlgEditGeocache.h"

#include "coordinatedialogs/DlgEditCoordinatesSelector.h"
#include "foundation/Errors.h"
#include "geocaches/Geocache.h"
#include "lists/EditDialogRules.h"
#include "lists/EditDialogs.h"

namespace {
constexpr int kHeader = 2906;
constexpr int kGPSName = 2260;
constexpr int kComment = 1344;
constexpr int kComputedName = 2262;
constexpr int kComputedComment = 1346;
constexpr int kCoordinates = 1350;
constexpr int kStatus = 2908;
constexpr int kStatusCount = 6;
// The id that CColumn names "Geocache Status".
constexpr int kColumnStatus = 106;
} // namespace

BEGIN_MESSAGE_MAP(CDlgEditGeocache, CSolvantricDialog)
    ON_EN_KILLFOCUS(kComment, OnKillfocusComment)
    ON_EN_KILLFOCUS(kGPSName, OnKillfocusGPSName)
    ON_BN_CLICKED(3074, OnCopyGPSName)
    ON_BN_CLICKED(3075, OnCopyComment)
END_MESSAGE_MAP()

CDlgEditGeocache::CDlgEditGeocache(CGeocache* pGeocache, CTerraDoc* pDoc, int nCommandHint, CWnd* pParent)
    : CSolvantricDialog(3025, 2981, _T("geocaching.asp?type=dlg&anchor=edit-geocache"), pParent),
      m_pGeocache(pGeocache), m_pDoc(pDoc), m_nCommandHint(nCommandHint)
{
    // Without a cache the position stays at the members' 0.0, 0.0.
    if (m_pGeocache) {
        m_dLatitude = m_pGeocache->GetLatitude();
        m_dLongitude = m_pGeocache->GetLongitude();
    }
}

CDlgEditGeocache::~CDlgEditGeocache() = default;

INT_PTR CDlgEditGeocache::DoModal()
{
    // An installed presenter receives the dialog itself, and its result stands in for that of the
    // modal loop, which is not entered.
    if (CEditDialogPresenter* pPresenter = GetEditDialogPresenter())
        return pPresenter->ShowEditGeocache(*this);
    return CSolvantricDialog::DoModal();
}

void CDlgEditGeocache::DoDataExchange(CDataExchange* pDX)
{
    CSolvantricDialog::DoDataExchange(pDX);
    // Attaches the combo box on the first exchange; until then m_status has no window. The chosen
    // status is not exchanged here but read in OnOK.
    DDX_Control(pDX, kStatus, m_status);
    DDX_Text(pDX, kHeader, m_strHeader);
    DDX_Text(pDX, kGPSName, m_strGPSName);
    DDX_Text(pDX, kComment, m_strComment);
}

BOOL CDlgEditGeocache::OnInitDialog()
{
    try {
        // The selector is given the addresses of the two members, so the position it edits is the
        // one OnOK later passes to SetPosition.
        m_pCoordinates = std::make_unique<CDlgEditCoordinatesSelector>(&m_dLatitude, &m_dLongitude);
        m_pCoordinates->CreateAtPlaceholder(this, kCoordinates, 0, nullptr);
        if (m_pGeocache) {
            m_pGeocache->GetHoverText(m_pDoc, 2, m_strHeader);
            // The raw text goes into the editable field, so a name that was never set shows as
            // empty; the text from GetStr goes beside it further down.
            m_pGeocache->GetRawStr(m_pDoc, COLUMN_NAME, m_strGPSName, 0.0, 0.0, false);
            m_pGeocache->GetRawStr(m_pDoc, COLUMN_COMMENT, m_strComment, 0.0, 0.0, false);
            // A multi-line edit control breaks lines only at CR LF, while the cache's text uses a
            // bare LF. OnOK turns them back.
            m_strComment.Replace(_T("\n"), _T("\r\n"));
        }
        // The base call runs the first data exchange, so the strings must be filled before it, and
        // the combo box can be used only after it.
        CSolvantricDialog::OnInitDialog();
        for (int nCode = 0; nCode < kStatusCount; ++nCode) {
            const int nItem = m_status.AddString(CGeocache::GetStatusName(nCode));
            // Uses the index AddString returned, not the loop counter, since a sorted combo box
            // may place the item elsewhere.
            m_status.SetItemData(nItem, static_cast<DWORD_PTR>(nCode));
            if (m_pGeocache && m_pGeocache->GetStatus() == nCode)
                m_status.SetCurSel(nItem);
        }
        if (m_pGeocache) {
            CString strText;
            m_pGeocache->GetStr(m_pDoc, COLUMN_NAME, strText, 0.0, 0.0, false);
            SetDlgItemText(kComputedName, strText);
            m_pGeocache->GetStr(m_pDoc, COLUMN_COMMENT, strText, 0.0, 0.0, false);
            SetDlgItemText(kComputedComment, strText);
        }
    } catch (CException* e) {
        // A failure while filling is reported and the dialog still opens, with whatever was set up
        // by then.
        ReportExceptionA(0, __FILE__, __LINE__, "CDlgEditGeocache::OnInitDialog", e);
        e->Delete();
    }
    return TRUE;
}

void CDlgEditGeocache::OnKillfocusGPSName()
{
    ApplyWaypointNameRule(*this, kGPSName);
}

void CDlgEditGeocache::OnKillfocusComment()
{
    ApplyCommentRule(*this, kComment);
}

void CDlgEditGeocache::OnCopyGPSName()
{
    // Reads all fields first; otherwise UpdateData(FALSE) below would overwrite text just typed in
    // the other field with its older member value.
    if (!UpdateData(TRUE))
        return;
    GetDlgItemText(kComputedName, m_strGPSName);
    UpdateData(FALSE);
}

void CDlgEditGeocache::OnCopyComment()
{
    if (!UpdateData(TRUE))
        return;
    GetDlgItemText(kComputedComment, m_strComment);
    UpdateData(FALSE);
}

void CDlgEditGeocache::OnOK()
{
    // Both exchanges must succeed before anything is written; a failed one leaves the dialog open
    // and the cache untouched.
    if (!m_pCoordinates || !m_pCoordinates->UpdateData(TRUE))
        return;
    if (!UpdateData(TRUE))
        return;
    CString strStatus;
    const int nItem = m_status.GetCurSel();
    // With nothing selected the text stays empty, and the last step then leaves the cache's status
    // alone.
    if (nItem != CB_ERR)
        m_status.GetLBText(nItem, strStatus);
    CSolvantricDialog::OnOK();
    if (!m_pGeocache)
        return;
    m_pGeocache->SetStr(m_pDoc, m_nCommandHint, COLUMN_NAME, m_strGPSName);
    // Converts a copy, so m_strComment keeps the CR LF form that the edit control exchanges.
    CString strComment = m_strComment;
    strComment.Replace(_T("\r\n"), _T("\n"));
    m_pGeocache->SetStr(m_pDoc, m_nCommandHint, COLUMN_COMMENT, strComment);
    m_pGeocache->SetPosition(m_pDoc, m_nCommandHint, m_dLatitude, m_dLongitude, nullptr);
    // The status is stored by its displayed name, not by the code kept as item data.
    if (!strStatus.IsEmpty())
        m_pGeocache->SetStr(m_pDoc, m_nCommandHint, kColumnStatus, strStatus);
}
