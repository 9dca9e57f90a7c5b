// The resizable message boxes with a stock icon and a text area that grows with the box.
#include "controls/DlgGenericMessage.h"

#include "foundation/Errors.h"
#include "foundation/StringUtils.h"

namespace {

// The boxes differ in template, text control and icon but share one start-up path. A constructor
// stores the finished texts in members, the base's initialisation runs DoDataExchange to put them
// into the controls and attach the icon control, and InitMessageBox wraps that call with anchors
// before it and icon, caption and logging after it. Texts must therefore be complete before the
// base's initialisation begins.
constexpr int kIdIcon = 3029;
constexpr UINT kStringClickHelp = 1272;
constexpr UINT kStringError = 2620;

// Returns the string by value so that constructors can use it in initialiser lists, including the
// delegating ones, which need the text before any member exists.
CString LoadText(int nId)
{
    CString text;
    CStringUtils::LoadString(__LINE__, text, UINT(nId));
    return text;
}

// What every box does before and after the base's initialisation; the text control grows
// both ways, the buttons keep to their corners.
template <class Init>
BOOL InitMessageBox(CResizableSolvantricDialog& dlg, int nTextId, bool bHasOK, int nStockIconId, CStatic& wndIcon,
                    const CString& strTitle, const CString* pLogMessage, Init baseInit)
{
    dlg.AddAnchor(UINT(kIdIcon), TOP_LEFT, TOP_LEFT);
    dlg.AddAnchor(UINT(nTextId), TOP_LEFT, BOTTOM_RIGHT);
    // A box whose template has no OK button passes false, so no anchor is requested for a missing
    // control.
    if (bHasOK)
        dlg.AddAnchor(UINT(IDOK), BOTTOM_RIGHT, BOTTOM_RIGHT);
    dlg.AddAnchor(UINT(IDCANCEL), BOTTOM_RIGHT, BOTTOM_RIGHT);
    dlg.AddAnchor(UINT(ID_HELP), BOTTOM_LEFT, BOTTOM_LEFT);
    // Passed in as a callable because each box must name its base's version explicitly; a virtual
    // call on dlg would come back to the box's own OnInitDialog and recurse. It has to run before
    // the icon is set, since the exchange inside it attaches wndIcon to its window.
    baseInit();
    // An id with no stock icon, or an icon control that was not attached, leaves the picture as
    // the template has it.
    if (HICON hIcon = DlgLoadStockIcon(nStockIconId))
        if (wndIcon.GetSafeHwnd())
            wndIcon.SetIcon(hIcon);
    dlg.SetWindowText(strTitle);
    // A null message means the box is not logged, as with questions; the others record the title
    // first and then the text.
    if (pLogMessage) {
        LogValue(strTitle, 0);
        LogValue(*pLogMessage, 0);
    }
    // TRUE leaves the initial focus to the dialog manager.
    return TRUE;
}

} // namespace

// LoadIcon with a null instance returns shared system icons, so the caller must not destroy them.
// SIID_DELETE has no case and gives null.
HICON DlgLoadStockIcon(int nStockIconId)
{
    switch (nStockIconId) {
    case SIID_INFO:
        return LoadIcon(nullptr, IDI_INFORMATION);
    case SIID_WARNING:
        return LoadIcon(nullptr, IDI_WARNING);
    case SIID_ERROR:
        return LoadIcon(nullptr, IDI_ERROR);
    default:
        return nullptr;
    }
}

CDlgGenericQuestion::CDlgGenericQuestion(int nStockIconId, int nTitleId, int nQuestionId, int nOKTextId,
                                         int nCancelTextId, CString strHelpPage, CWnd* pParentWnd)
    : CDlgGenericQuestion(nStockIconId, nTitleId, LoadText(nQuestionId), nOKTextId, nCancelTextId, strHelpPage,
                          pParentWnd)
{}

// The title id serves twice: the base receives it as the dialog's name, and its text becomes the
// caption.
CDlgGenericQuestion::CDlgGenericQuestion(int nStockIconId, int nTitleId, CString strQuestion, int nOKTextId,
                                         int nCancelTextId, CString strHelpPage, CWnd* pParentWnd)
    : CResizableSolvantricDialog(2426, nTitleId, strHelpPage, pParentWnd), m_strTitle(LoadText(nTitleId)),
      m_strQuestion(strQuestion), m_strOKText(LoadText(nOKTextId)), m_strCancelText(LoadText(nCancelTextId)),
      m_nStockIconId(nStockIconId)
{}

void CDlgGenericQuestion::DoDataExchange(CDataExchange* pDX)
{
    CResizableSolvantricDialog::DoDataExchange(pDX);
    DDX_Text(pDX, 1590, m_strQuestion);
    // The button ids are ordinary control ids, so exchanging text with them sets the captions. On
    // OK the same captions are read back into the members.
    DDX_Text(pDX, IDOK, m_strOKText);
    DDX_Text(pDX, IDCANCEL, m_strCancelText);
    // DDX_Control subclasses the window on the first exchange only; later exchanges find m_wndIcon
    // already attached.
    DDX_Control(pDX, kIdIcon, m_wndIcon);
}

BOOL CDlgGenericQuestion::OnInitDialog()
{
    return InitMessageBox(*this, 1590, true, m_nStockIconId, m_wndIcon, m_strTitle, nullptr,
                          [this] { CResizableSolvantricDialog::OnInitDialog(); });
}

void CDlgGenericQuestion::OnOK()
{
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

CDlgGenericInformation::CDlgGenericInformation(int nTemplateId, int nTitleId, int nMessageId, CString strHelpPage,
                                               CWnd* pParentWnd)
    : CDlgGenericInformation(nTemplateId, nTitleId, LoadText(nMessageId), strHelpPage, pParentWnd)
{}

// The caller chooses the template, which must contain the text control 1580 and the icon control,
// because MFC's exchange throws when a control is missing.
CDlgGenericInformation::CDlgGenericInformation(int nTemplateId, int nTitleId, CString strMessage, CString strHelpPage,
                                               CWnd* pParentWnd)
    : CResizableSolvantricDialog(UINT(nTemplateId), nTitleId, strHelpPage, pParentWnd), m_strTitle(LoadText(nTitleId)),
      m_strMessage(strMessage)
{}

void CDlgGenericInformation::DoDataExchange(CDataExchange* pDX)
{
    CResizableSolvantricDialog::DoDataExchange(pDX);
    DDX_Text(pDX, 1580, m_strMessage);
    DDX_Control(pDX, kIdIcon, m_wndIcon);
}

BOOL CDlgGenericInformation::OnInitDialog()
{
    return InitMessageBox(*this, 1580, true, SIID_INFO, m_wndIcon, m_strTitle, &m_strMessage,
                          [this] { CResizableSolvantricDialog::OnInitDialog(); });
}

void CDlgGenericInformation::OnOK()
{
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

// The help hint is appended with no separator, so any space or line break between the two must
// come from the texts themselves.
CDlgGenericError::CDlgGenericError(int nTitleId, CString strMessage, int nErrorNumber, CString strHelpPage,
                                   CWnd* pParentWnd, int nTemplateId)
    : CResizableSolvantricDialog(UINT(nTemplateId), nTitleId, strHelpPage, pParentWnd),
      m_strMessage(strMessage + LoadText(int(kStringClickHelp))), m_nErrorNumber(nErrorNumber)
{
    // The loader fills its argument by reference, so the title is set in the body rather than in
    // the initialiser list. It is only the first half of the caption; OnInitDialog adds the rest.
    CStringUtils::LoadCommandText(__LINE__, m_strTitle, UINT(nTitleId));
}

void CDlgGenericError::DoDataExchange(CDataExchange* pDX)
{
    CResizableSolvantricDialog::DoDataExchange(pDX);
    DDX_Text(pDX, 1568, m_strMessage);
    DDX_Control(pDX, kIdIcon, m_wndIcon);
}

BOOL CDlgGenericError::OnInitDialog()
{
    // Has to come before InitMessageBox, which both shows and logs the title. A title "A" and a
    // loaded word "B" give "A B".
    m_strTitle += _T(" ") + LoadText(int(kStringError));
    // Template 3022 is treated as having no OK button, so its anchor is left out; the default 2404
    // gets one.
    return InitMessageBox(*this, 1568, m_nIDTemplate != 3022, SIID_ERROR, m_wndIcon, m_strTitle, &m_strMessage,
                          [this] { CResizableSolvantricDialog::OnInitDialog(); });
}

void CDlgGenericError::OnOK()
{
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

CDlgGenericWarning::CDlgGenericWarning(int nTitleId, int nMessageId, int nWarningNumber, CString strHelpPage,
                                       CWnd* pParentWnd)
    : CDlgGenericWarning(nTitleId, LoadText(nMessageId), nWarningNumber, strHelpPage, pParentWnd)
{}

CDlgGenericWarning::CDlgGenericWarning(int nTitleId, CString strMessage, int nWarningNumber, CString strHelpPage,
                                       CWnd* pParentWnd)
    : CResizableSolvantricDialog(2430, nTitleId, strHelpPage, pParentWnd), m_strTitle(LoadText(nTitleId)),
      m_strMessage(strMessage), m_nWarningNumber(nWarningNumber)
{}

void CDlgGenericWarning::DoDataExchange(CDataExchange* pDX)
{
    // The base's exchange comes first, then the text and the icon, which InitMessageBox relies on
    // afterwards.
    CResizableSolvantricDialog::DoDataExchange(pDX);
    DDX_Text(pDX, 1592, m_strMessage);
    DDX_Control(pDX, kIdIcon, m_wndIcon);
}

BOOL CDlgGenericWarning::OnInitDialog()
{
    return InitMessageBox(*this, 1592, true, SIID_WARNING, m_wndIcon, m_strTitle, &m_strMessage,
                          [this] { CResizableSolvantricDialog::OnInitDialog(); });
}

void CDlgGenericWarning::OnOK()
{
    // The box closes only if the exchange succeeds; there are no range or length checks on the
    // text.
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}
