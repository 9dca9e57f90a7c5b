// The small modal prompts that ask for one value each.
#include "controls/DlgGenericGetText.h"

#include "controls/DlgDataExchange.h"

#include <tuple>

namespace {
// Each prompt keeps pointers to the caller's variables and exchanges its controls with them
// directly, so there is no copy inside the dialog. DoDataExchange serves both directions: it fills
// the controls, then on OK reads them back and checks them. OnOK goes through SaveOrRestore, which
// runs that exchange and decides whether the dialog may close. The prompt text takes part in the
// exchange like the value, so it is saved and restored with it.
constexpr int kMaxLineChars = 512;
constexpr int kMaxBigChars = 500000;
constexpr int kMaxFavoriteNameChars = 512;
constexpr int kMaxFavoriteAddressChars = 3999;
constexpr int kWebFavoriteName = 2505; // "Get Web Favorite"

// A check that fails after an earlier exchange has written to the caller's variables puts
// them back, so that a Cancel after a refused OK still leaves them as they were.
template <class... T>
bool SaveOrRestore(CDialog& dlg, T*... pValues)
{
    // Copies the values, not the pointers, and does so before UpdateData because the exchange
    // stores each value before its check runs. With a range of 1 to 10 and a caller's 5, typing 50
    // first puts 50 into the variable; the check then fails and 5 is put back.
    const auto saved = std::make_tuple(*pValues...);
    if (dlg.UpdateData(TRUE))
        return true;
    // std::tie builds a tuple of references, so this assignment writes through to the caller's
    // variables. The controls are not refreshed, which leaves the refused entry on screen to be
    // corrected.
    std::tie(*pValues...) = saved;
    return false;
}
} // namespace

CDlgGenericGetText::CDlgGenericGetText(int nNameStringId, CString* pPrompt, CString* pValue, CString strHelpPage,
                                       CWnd* pParentWnd)
    : CSolvantricDialog(2410, nNameStringId, strHelpPage, pParentWnd), m_pPrompt(pPrompt), m_pValue(pValue)
{}

void CDlgGenericGetText::DoDataExchange(CDataExchange* pDX)
{
    CSolvantricDialog::DoDataExchange(pDX);
    DDX_DlgTextString(m_nNameStringId, pDX, 1576, *m_pPrompt);
    DDX_DlgTextString(m_nNameStringId, pDX, 1578, *m_pValue);
    // Must directly follow the exchange of the value it checks, as MFC's rule for validation
    // requires.
    DDV_DlgMaxChars(m_nNameStringId, pDX, *m_pValue, kMaxLineChars);
}

void CDlgGenericGetText::OnOK()
{
    // The base OnOK is not called, since it would run the exchange a second time; after a failure
    // the dialog simply stays open.
    if (SaveOrRestore(*this, m_pPrompt, m_pValue))
        EndDialog(IDOK);
}

CDlgGenericGetTextBig::CDlgGenericGetTextBig(int nNameStringId, CString* pPrompt, CString* pValue, CString strHelpPage,
                                             CWnd* pParentWnd)
    : CResizableSolvantricDialog(2412, nNameStringId, strHelpPage, pParentWnd), m_pPrompt(pPrompt), m_pValue(pValue)
{}

void CDlgGenericGetTextBig::DoDataExchange(CDataExchange* pDX)
{
    CResizableSolvantricDialog::DoDataExchange(pDX);
    DDX_DlgTextString(m_nNameStringId, pDX, 1576, *m_pPrompt);
    DDX_DlgTextString(m_nNameStringId, pDX, 1578, *m_pValue);
    DDV_DlgMaxChars(m_nNameStringId, pDX, *m_pValue, kMaxBigChars);
}

BOOL CDlgGenericGetTextBig::OnInitDialog()
{
    AddAnchor(1576u, TOP_LEFT, TOP_RIGHT);
    // Different corners for the two ends make the field take up all extra width and height, while
    // the prompt above it only widens.
    AddAnchor(1578u, TOP_LEFT, BOTTOM_RIGHT);
    AddAnchor(UINT(IDOK), BOTTOM_RIGHT, BOTTOM_RIGHT);
    AddAnchor(UINT(IDCANCEL), BOTTOM_RIGHT, BOTTOM_RIGHT);
    return CResizableSolvantricDialog::OnInitDialog();
}

void CDlgGenericGetTextBig::OnOK()
{
    if (SaveOrRestore(*this, m_pPrompt, m_pValue))
        EndDialog(IDOK);
}

CDlgGenericGetNumber::CDlgGenericGetNumber(int nNameStringId, CString* pPrompt, CString strHelpPage, int* pValue,
                                           int nMin, int nMax, CWnd* pParentWnd)
    : CSolvantricDialog(2406, nNameStringId, strHelpPage, pParentWnd), m_pPrompt(pPrompt), m_pValue(pValue),
      m_nMin(nMin), m_nMax(nMax)
{}

void CDlgGenericGetNumber::DoDataExchange(CDataExchange* pDX)
{
    CSolvantricDialog::DoDataExchange(pDX);
    DDX_DlgTextString(m_nNameStringId, pDX, 1572, *m_pPrompt);
    DDX_DlgTextInt(m_nNameStringId, pDX, 1574, *m_pValue);
    // The limits are held by value, unlike the number itself, so they stay as they were at
    // construction.
    DDV_DlgMinMaxInt(m_nNameStringId, pDX, *m_pValue, m_nMin, m_nMax);
}

void CDlgGenericGetNumber::OnOK()
{
    if (SaveOrRestore(*this, m_pPrompt, m_pValue))
        EndDialog(IDOK);
}

CDlgGenericGetDate::CDlgGenericGetDate(int nNameStringId, CString* pPrompt, CString strHelpPage, CTime* pDate,
                                       CWnd* pParentWnd)
    : CSolvantricDialog(3253, nNameStringId, strHelpPage, pParentWnd), m_pPrompt(pPrompt), m_pDate(pDate)
{}

void CDlgGenericGetDate::DoDataExchange(CDataExchange* pDX)
{
    CSolvantricDialog::DoDataExchange(pDX);
    DDX_DlgTextString(m_nNameStringId, pDX, 1572, *m_pPrompt);
    // MFC's own routine, which takes no name id; the date has no further check here.
    DDX_DateTimeCtrl(pDX, 2929, *m_pDate);
}

void CDlgGenericGetDate::OnOK()
{
    if (SaveOrRestore(*this, m_pPrompt, m_pDate))
        EndDialog(IDOK);
}

BEGIN_MESSAGE_MAP(CDlgGenericGetWebFavorite, CSolvantricDialog)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgGenericGetWebFavorite::CDlgGenericGetWebFavorite(CString* pPrompt, CString* pName, CString* pAddress,
                                                     CString strHelpPage, CWnd* pParentWnd)
    : CSolvantricDialog(2416, kWebFavoriteName, strHelpPage, pParentWnd), m_pPrompt(pPrompt), m_pName(pName),
      m_pAddress(pAddress)
{}

void CDlgGenericGetWebFavorite::DoDataExchange(CDataExchange* pDX)
{
    CSolvantricDialog::DoDataExchange(pDX);
    DDX_DlgTextString(m_nNameStringId, pDX, 1222, *m_pPrompt);
    DDX_DlgTextString(m_nNameStringId, pDX, 1636, *m_pName);
    DDV_DlgMaxChars(m_nNameStringId, pDX, *m_pName, kMaxFavoriteNameChars);
    DDX_DlgTextString(m_nNameStringId, pDX, 1638, *m_pAddress);
    // An address of 4000 characters fails here when the new name has already been stored, which is
    // why OnOK has to save both.
    DDV_DlgMaxChars(m_nNameStringId, pDX, *m_pAddress, kMaxFavoriteAddressChars);
}

BOOL CDlgGenericGetWebFavorite::OnInitDialog()
{
    const BOOL bResult = CSolvantricDialog::OnInitDialog();
    // Without the control in the template, registration is skipped and the prompt still works by
    // typing.
    if (CWnd* pAddress = GetDlgItem(1638))
        m_urlTarget.Register(pAddress);
    return bResult;
}

void CDlgGenericGetWebFavorite::OnOK()
{
    if (SaveOrRestore(*this, m_pPrompt, m_pName, m_pAddress))
        EndDialog(IDOK);
}

void CDlgGenericGetWebFavorite::OnDestroy()
{
    // WM_DESTROY reaches the dialog before its child windows are destroyed, so the address field
    // still exists while its registration is withdrawn.
    m_urlTarget.Revoke();
    CSolvantricDialog::OnDestroy();
}
