// The modal progress dialog shown while an operation runs on a worker thread.
#include "controls/DlgProgress.h"

#include "afx/AfxBrowser.h"
#include "controls/DlgDataExchange.h"
#include "foundation/MakerIdentity.h"
#include "foundation/StringUtils.h"

namespace {
constexpr int kNameStringId = 2246;
constexpr UINT kIdFrame = 1988;
constexpr UINT kIdCancel = 1990;
constexpr UINT kIdProgress = 1992;
constexpr UINT kIdLogo = 1994;
constexpr UINT kIdStatus = 2006;
constexpr UINT kIdRemaining = 2008;
constexpr UINT kIdsMinutesLeft = 2248;
constexpr UINT kIdsSecondsLeft = 2250;
constexpr int kHandCursor = 1106;
} // namespace

BEGIN_MESSAGE_MAP(CDlgProgress, CSolvantricDialog)
    ON_BN_CLICKED(kIdCancel, OnCancelButton)
END_MESSAGE_MAP()

CDlgProgress::CDlgProgress(BOOL bCancelAllowed, BOOL bConfirmCancel, CWnd* pParent)
    : CSolvantricDialog(IDD, kNameStringId, _T("dlg-progress.asp"), pParent), m_bCancelAllowed(bCancelAllowed),
      m_bConfirmCancel(bConfirmCancel)
{}

// The first exchange attaches the bar and the logo to their windows, so neither member can be used
// before the base OnInitDialog has run.
void CDlgProgress::DoDataExchange(CDataExchange* pDX)
{
    CSolvantricDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kIdProgress, m_progress);
    DDX_DlgTextString(kNameStringId, pDX, kIdFrame, m_strFrameCaption);
    DDX_Control(pDX, kIdLogo, m_logo);
}

BOOL CDlgProgress::OnInitDialog()
{
    CSolvantricDialog::OnInitDialog();
    // Loaded before the UpdateData(FALSE) below, which writes the caption into the frame control.
    CStringUtils::LoadString(__LINE__, m_strFrameCaption, kNameStringId);
    m_progress.SetRange(0, 100);
    m_progress.SetPos(0);
    m_startTime = CTime::GetCurrentTime();
    // Set after the range, the position and the start time, because SetProgress on the worker
    // thread reads m_startTime as soon as it sees this flag.
    m_bReady = true;

    if (!m_bCancelAllowed)
        if (CWnd* pCancel = GetDlgItem(kIdCancel))
            pCancel->ShowWindow(SW_HIDE);

    char szName[256] = {};
    char szAddress[512] = {};
    GetCompanyName(szName);
    GetCompanyWebAddress(szAddress);
    m_logo.SetImagePlacement(CButtonST::ST_ALIGN_VERT, TRUE);
    m_logo.LoadButtonBitmaps(GetCompanyLogoBitmapId(), RGB(255, 255, 255), 0, 0);
    m_logo.SetHintText(_T("Click to visit ") + AfxUtf8ToString(szName), TRUE);
    m_logo.SetHoverCursor(kHandCursor, TRUE);
    m_logo.SetLinkTarget(AfxUtf8ToString(szAddress));

    if (!m_strTitle.IsEmpty())
        SetWindowText(m_strTitle);
    UpdateData(FALSE);
    return TRUE;
}

// Empty, so that Enter does not end the dialog while the operation runs.
void CDlgProgress::OnOK() {}

void CDlgProgress::OnCancelButton()
{
    OnCancel();
}

void CDlgProgress::OnCancel()
{
    // The WM_CLOSE from PostClose ends up here too, and this flag tells it from a cancel by the
    // user. Until it is set, cancelling raises m_bCancelled at most and the dialog stays open.
    if (m_bMayClose) {
        CDialog::OnCancel();
        return;
    }
    if (!m_bCancelAllowed)
        return;
    if (!m_bConfirmCancel) {
        m_bCancelled = true;
        return;
    }
    {
        // The lock covers the flag alone, not the message box. The worker then stops at its next
        // SetProgress, SetStatusText or IsCancelled call.
        std::lock_guard lock(m_holdMutex);
        m_bHeld = true;
    }
    if (AfxMessageBox(m_strCancelQuestion, MB_YESNO) == IDYES)
        m_bCancelled = true;
    {
        // The hold ends after the answer is stored, so a worker waiting in IsCancelled wakes to
        // the final value.
        std::lock_guard lock(m_holdMutex);
        m_bHeld = false;
    }
    m_holdChanged.notify_all();
}

void CDlgProgress::WaitWhileHeld()
{
    std::unique_lock lock(m_holdMutex);
    m_holdChanged.wait(lock, [this] { return !m_bHeld; });
}

CString CDlgProgress::RemainingText(long long nElapsed, int nPercent)
{
    // Also keeps the division below from dividing by zero.
    if (nPercent <= 0)
        return CString();
    // Assumes a steady pace: 30 seconds at 25 percent gives 30 * 75 / 25 = 90, shown as 1 minute.
    // At 100 percent the result is 0 and the text stays empty.
    const long long nRemaining = nElapsed * (100 - nPercent) / nPercent;
    CString strCount, strText;
    if (nRemaining >= 60) {
        strCount.Format(_T("%d"), int(nRemaining / 60));
        AfxFormatString1(strText, kIdsMinutesLeft, strCount);
    } else if (nRemaining >= 1) {
        strCount.Format(_T("%d"), int(nRemaining));
        AfxFormatString1(strText, kIdsSecondsLeft, strCount);
    }
    return strText;
}

void CDlgProgress::SetProgress(int nPercent)
{
    WaitWhileHeld();
    // m_nLastPercent starts at 0, so a first call with 0 changes nothing.
    if (!m_bReady || nPercent == m_nLastPercent)
        return;
    m_progress.SetPos(nPercent);
    m_nLastPercent = nPercent;
    if (nPercent == 0)
        return;
    const long long nElapsed = (CTime::GetCurrentTime() - m_startTime).GetTotalSeconds();
    SetDlgItemText(kIdRemaining, RemainingText(nElapsed, nPercent));
}

void CDlgProgress::SetStatusText(CString strText)
{
    WaitWhileHeld();
    if (m_bReady)
        SetDlgItemText(kIdStatus, strText);
}

int CDlgProgress::IsCancelled()
{
    WaitWhileHeld();
    return m_bCancelled ? 1 : 0;
}

void CDlgProgress::PostClose()
{
    // Must precede the message, or OnCancel could take the close for a user's cancel.
    m_bMayClose = true;
    PostMessage(WM_CLOSE);
}

void CDlgProgress::VisitWebsite()
{
    char szAddress[512] = {};
    GetCompanyWebAddress(szAddress);
    AfxOpenUrl(AfxUtf8ToString(szAddress));
}
