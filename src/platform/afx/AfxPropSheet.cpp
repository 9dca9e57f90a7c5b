// Property sheets and their pages.
#include "afx/AfxPropSheet.h"

#include "afx/AfxCtrlPrivate.h"
#include "afx/AfxDialogPrivate.h"
#include "res/DialogTemplates.h"
#include "win/WinSystem.h"

#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

// Runs a tabbed modal dialog on Qt widgets behind the CPropertySheet and CPropertyPage interface.
// DoModal builds the dialog, one empty holder widget per page and the button row, then blocks in
// exec until EndDialog. Page changes go through SetActivePage, which asks the old page to save,
// builds the new page's window on first use and then lets it load. Buttons, keys and the window's
// close request meet in PressButton, which applies or resets the pages that have a window. The
// page list, the holders and the tabs share one index, so they must change together.
IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

BEGIN_MESSAGE_MAP(CPropertySheet, CWnd)
END_MESSAGE_MAP()

namespace {

// Qt side of a running sheet, made at the start of DoModal and deleted at its end. Other methods
// take a null tabs or dialog to mean that there is no window to update yet. While switching is
// true the sheet itself is changing the tabs, and the currentChanged handler must not answer by
// calling SetActivePage again.
struct SheetImpl
{
    QDialog* dialog = nullptr;
    QTabWidget* tabs = nullptr;
    std::vector<QWidget*> holders; // one per page, holding the page's window once made
    bool switching = false;
};

// The header holds the pointer as void*, so that SheetImpl and its Qt types stay in this file.
// Null passes through, so callers test the result.
SheetImpl* Impl(void* p)
{
    return static_cast<SheetImpl*>(p);
}

class SheetWidget : public QDialog
{
public:
    explicit SheetWidget(QWidget* parent) : QDialog(parent, Qt::Dialog) {}

    // QDialog's own reject would close the dialog at once. Here it only asks for Cancel, so the
    // active page can still refuse through OnQueryCancel.
    void reject() override { Press(PSBTN_CANCEL); }

protected:
    // Handles keys that reach the dialog widget itself. Return goes to PressButton instead of
    // QDialog's default-button handling, and other keys keep the QDialog behaviour.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape)
            Press(PSBTN_CANCEL);
        else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            Press(PSBTN_OK);
        else
            QDialog::keyPressEvent(event);
    }

    void closeEvent(QCloseEvent* event) override
    {
        // The event is refused first, so the close request by itself does not shut the dialog. It
        // ends only if the Cancel path gets as far as EndDialog.
        event->ignore();
        Press(PSBTN_CANCEL);
    }

private:
    void Press(int nButton)
    {
        // The widget knows its sheet only through the window handle. If no CPropertySheet is
        // attached to that handle, the press does nothing.
        CWnd* pWnd = CWnd::FromHandlePermanent(AfxHandleFromWidget(this));
        if (pWnd && pWnd->IsKindOf(RUNTIME_CLASS(CPropertySheet)))
            static_cast<CPropertySheet*>(pWnd)->PressButton(nButton);
    }
};

} // namespace

// CPropertyPage

CPropertyPage::CPropertyPage() : m_psp{}, m_bChanged(FALSE), m_pSheet(nullptr)
{
    m_psp.dwSize = sizeof(m_psp);
}

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption)
    : CDialog(nIDTemplate, nullptr), m_psp{}, m_bChanged(FALSE), m_pSheet(nullptr)
{
    m_psp.dwSize = sizeof(m_psp);
    m_psp.nIDTemplate = nIDTemplate;
    // If the string cannot be loaded, PSP_USETITLE stays clear and GetTitle falls back to the
    // template. pszTitle is a plain pointer taken from m_strCaption, so that string must stay
    // unchanged while the title is in use.
    if (nIDCaption != 0 && m_strCaption.LoadString(nIDCaption)) {
        m_psp.pszTitle = m_strCaption;
        m_psp.dwFlags |= PSP_USETITLE;
    }
}

CString CPropertyPage::GetTitle() const
{
    // An explicit title wins, then the template's caption. A page with neither gets an empty tab
    // label rather than an error.
    if ((m_psp.dwFlags & PSP_USETITLE) && m_psp.pszTitle)
        return CString(m_psp.pszTitle);
    const res::DialogTemplate* tmpl = res::FindDialogTemplate(m_nIDTemplate);
    return CString(tmpl && tmpl->caption ? tmpl->caption : u"");
}

BOOL CPropertyPage::OnSetActive()
{
    // The first showing already had its load exchange in OnInitDialog.
    if (m_bFirstSetActive)
        m_bFirstSetActive = FALSE;
    else
        UpdateData(FALSE);
    return TRUE;
}

BOOL CPropertyPage::OnKillActive()
{
    // Moves the controls' contents into the members. A failed exchange returns FALSE, which keeps
    // SetActivePage on this page and stops ApplyAll before any page applies.
    return UpdateData(TRUE);
}

BOOL CPropertyPage::OnApply()
{
    // The default apply only clears the changed mark, through OnOK. The data was already saved by
    // OnKillActive, when the page was left or at the start of ApplyAll.
    OnOK();
    return TRUE;
}

void CPropertyPage::OnReset()
{
    OnCancel();
}

BOOL CPropertyPage::OnQueryCancel()
{
    return TRUE;
}

void CPropertyPage::OnOK()
{
    m_bChanged = FALSE;
}

void CPropertyPage::OnCancel() {}

void CPropertyPage::SetModified(BOOL bChanged)
{
    // The mark is stored even when the page is in no sheet. With a sheet, the Apply button is
    // worked out again from the marks of its pages.
    m_bChanged = bChanged;
    if (m_pSheet)
        m_pSheet->UpdateApplyButton();
}

void CPropertyPage::CancelToClose()
{
    // The buttons exist only while the sheet has a window, so an earlier call has no effect.
    // Afterwards Cancel is disabled and OK reads "Close", though it keeps its id and still runs
    // the OK path.
    if (!m_pSheet || !m_pSheet->GetSafeHwnd())
        return;
    if (CWnd* pCancel = m_pSheet->GetDlgItem(IDCANCEL))
        pCancel->EnableWindow(FALSE);
    if (CWnd* pOK = m_pSheet->GetDlgItem(IDOK))
        pOK->SetWindowText(u"Close");
}

BOOL CPropertyPage::PreTranslateMessage(MSG* pMsg)
{
    // Return and Escape belong to the sheet, not to the page's own dialog handling.
    if (m_pSheet && pMsg && pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE))
        return m_pSheet->PreTranslateMessage(pMsg);
    return CDialog::PreTranslateMessage(pMsg);
}

// CPropertySheet

CPropertySheet::CPropertySheet()
    : m_psh{}, m_pParentWnd(nullptr), m_nModalResult(IDCANCEL), m_pImpl(nullptr), m_nActive(-1)
{
    CommonConstruct(nullptr, 0);
}

CPropertySheet::CPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
    : m_psh{}, m_pParentWnd(nullptr), m_nModalResult(IDCANCEL), m_pImpl(nullptr), m_nActive(-1)
{
    m_strCaption.LoadString(nIDCaption);
    CommonConstruct(pParentWnd, iSelectPage);
}

CPropertySheet::CPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : m_psh{}, m_pParentWnd(nullptr), m_nModalResult(IDCANCEL), m_pImpl(nullptr), m_nActive(-1)
{
    m_strCaption = pszCaption;
    CommonConstruct(pParentWnd, iSelectPage);
}

void CPropertySheet::CommonConstruct(CWnd* pParentWnd, UINT iSelectPage)
{
    // The constructors all come through here. The start page is stored unchecked, because no pages
    // have been added yet; DoModal checks it against the page count.
    AfxRegisterControlClasses();
    m_psh.dwSize = sizeof(m_psh);
    m_psh.nStartPage = iSelectPage;
    m_pParentWnd = pParentWnd;
}

CPropertySheet::~CPropertySheet()
{
    if (GetSafeHwnd())
        DestroyWindow();
    for (CPropertyPage* pPage : m_pages)
        pPage->m_pSheet = nullptr;
    delete Impl(m_pImpl);
}

void CPropertySheet::AddPage(CPropertyPage* pPage)
{
    if (!pPage)
        return;
    // The back pointer lets the page reach the sheet for SetModified and for its keys. A null page
    // is ignored.
    pPage->m_pSheet = this;
    m_pages.push_back(pPage);
    m_psh.nPages = static_cast<UINT>(m_pages.size());
    // On a running sheet the page also gets a holder and a tab at the end, matching its place in
    // m_pages. The first tab added to an empty QTabWidget becomes current by itself, so switching
    // is set to keep the handler quiet.
    if (SheetImpl* impl = Impl(m_pImpl); impl && impl->tabs) {
        auto* holder = new QWidget;
        impl->holders.push_back(holder);
        impl->switching = true;
        impl->tabs->addTab(holder, AfxToQString(pPage->GetTitle()));
        impl->switching = false;
    }
}

void CPropertySheet::RemovePage(CPropertyPage* pPage)
{
    // A page that is not in the sheet gives index -1, which the other overload ignores.
    RemovePage(GetPageIndex(pPage));
}

void CPropertySheet::RemovePage(int nPage)
{
    if (nPage < 0 || nPage >= GetPageCount())
        return;
    CPropertyPage* pPage = m_pages[static_cast<size_t>(nPage)];
    // The page's window goes before its holder is deleted below, since the holder is its Qt
    // parent. The page object itself is left to its owner.
    if (pPage->GetSafeHwnd())
        pPage->DestroyWindow();
    pPage->m_pSheet = nullptr;
    m_pages.erase(m_pages.begin() + nPage);
    m_psh.nPages = static_cast<UINT>(m_pages.size());
    if (SheetImpl* impl = Impl(m_pImpl); impl && impl->tabs) {
        impl->switching = true;
        QWidget* holder = impl->holders[static_cast<size_t>(nPage)];
        // removeTab takes the tab away but does not delete its widget, so the holder is deleted
        // separately.
        impl->tabs->removeTab(nPage);
        delete holder;
        impl->holders.erase(impl->holders.begin() + nPage);
        impl->switching = false;
        // m_nActive is cleared first, so that SetActivePage neither takes the neighbour now at
        // this index for the current page nor asks it to save. Removing active page 2 of 0 to 2
        // leaves two pages, and min(2, 1) activates page 1.
        if (m_nActive == nPage) {
            m_nActive = -1;
            if (!m_pages.empty())
                SetActivePage(std::min(nPage, GetPageCount() - 1));
        } else if (m_nActive > nPage) {
            // A page before the active one has gone, so the active page has moved down by one:
            // removing page 0 while page 2 is active makes it page 1.
            --m_nActive;
        }
    }
}

int CPropertySheet::GetPageCount() const
{
    return static_cast<int>(m_pages.size());
}

CPropertyPage* CPropertySheet::GetPage(int nPage) const
{
    return nPage >= 0 && nPage < GetPageCount() ? m_pages[static_cast<size_t>(nPage)] : nullptr;
}

int CPropertySheet::GetPageIndex(CPropertyPage* pPage) const
{
    for (int i = 0; i < GetPageCount(); ++i)
        if (m_pages[static_cast<size_t>(i)] == pPage)
            return i;
    return -1;
}

CPropertyPage* CPropertySheet::GetActivePage() const
{
    // While no page is active, the start page stands in for it. GetPage returns null if that index
    // is out of range.
    return GetPage(m_nActive >= 0 ? m_nActive : static_cast<int>(m_psh.nStartPage));
}

int CPropertySheet::GetActiveIndex() const
{
    return m_nActive >= 0 ? m_nActive : static_cast<int>(m_psh.nStartPage);
}

BOOL CPropertySheet::CreatePageWindow(int nPage)
{
    SheetImpl* impl = Impl(m_pImpl);
    CPropertyPage* pPage = GetPage(nPage);
    if (!impl || !pPage)
        return FALSE;
    // A page already built keeps its window and its control contents, so coming back to a tab does
    // not create it again.
    if (pPage->GetSafeHwnd())
        return TRUE;
    const res::DialogTemplate* tmpl = res::FindDialogTemplate(pPage->m_nIDTemplate);
    if (!tmpl)
        return FALSE;
    // Must be set before the window is created: creation runs OnInitDialog, which does the first
    // load, and the OnSetActive that follows then skips a second one. It also resets the mark when
    // the page is rebuilt in a later DoModal.
    pPage->m_bFirstSetActive = TRUE;
    if (!pPage->CreateFromTemplate(*tmpl, this, FALSE, TRUE))
        return FALSE;
    // The page fills its tab, no smaller than its template.
    QWidget* holder = impl->holders[static_cast<size_t>(nPage)];
    QWidget* widget = AfxGetWidget(pPage);
    if (!holder->layout()) {
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // The widget has its template size at this point. Fixing that as the minimum lets the layout
    // stretch the page but not squeeze it.
    widget->setMinimumSize(widget->size());
    holder->layout()->addWidget(widget);
    widget->show();
    return TRUE;
}

BOOL CPropertySheet::SetActivePage(int nPage)
{
    CPropertyPage* pNew = GetPage(nPage);
    if (!pNew)
        return FALSE;
    SheetImpl* impl = Impl(m_pImpl);
    // Before the window exists the call only records where DoModal should start.
    if (!impl || !impl->tabs) {
        m_psh.nStartPage = static_cast<UINT>(nPage);
        return TRUE;
    }
    // Choosing the current page again succeeds without saving or loading anything.
    if (nPage == m_nActive)
        return TRUE;
    // When the user clicks a tab, Qt has already moved to it by the time this runs. If the old
    // page refuses to let go, the tab is put back, with switching set so that this does not start
    // another page change.
    if (CPropertyPage* pOld = GetPage(m_nActive); pOld && pOld->GetSafeHwnd() && !pOld->OnKillActive()) {
        impl->switching = true;
        impl->tabs->setCurrentIndex(m_nActive);
        impl->switching = false;
        return FALSE;
    }
    if (!CreatePageWindow(nPage))
        return FALSE;
    // The index is updated before OnSetActive, so a page that asks the sheet for the active page
    // from there finds itself.
    m_nActive = nPage;
    impl->switching = true;
    impl->tabs->setCurrentIndex(nPage);
    impl->switching = false;
    pNew->OnSetActive();
    return TRUE;
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* pPage)
{
    return SetActivePage(GetPageIndex(pPage));
}

void CPropertySheet::SetTitle(LPCTSTR lpszText, UINT nStyle)
{
    m_strCaption = lpszText;
    // The style replaces the earlier setting, so calling with the default 0 drops the prefix. With
    // PSH_PROPTITLE a caption "Printer" is shown as "Properties for Printer".
    if (nStyle & PSH_PROPTITLE)
        m_psh.dwFlags |= PSH_PROPTITLE;
    else
        m_psh.dwFlags &= ~PSH_PROPTITLE;
    if (SheetImpl* impl = Impl(m_pImpl); impl && impl->dialog)
        impl->dialog->setWindowTitle(AfxToQString(Caption()));
}

CString CPropertySheet::Caption() const
{
    if (m_psh.dwFlags & PSH_PROPTITLE)
        return CString(u"Properties for ") + m_strCaption;
    return m_strCaption;
}

void CPropertySheet::UpdateApplyButton()
{
    // The button is missing before the window is built and when PSH_NOAPPLYNOW is set, and then
    // there is nothing to update.
    CWnd* pApply = GetSafeHwnd() ? GetDlgItem(ID_APPLY_NOW) : nullptr;
    if (!pApply)
        return;
    BOOL bChanged = FALSE;
    for (CPropertyPage* pPage : m_pages)
        bChanged = bChanged || pPage->IsModified();
    pApply->EnableWindow(bChanged);
}

BOOL CPropertySheet::OnInitDialog()
{
    return TRUE;
}

INT_PTR CPropertySheet::DoModal()
{
    // A sheet that already has a window, or has no pages, returns -1 without showing anything.
    if (GetSafeHwnd() || m_pages.empty())
        return -1;
    CWnd* pParent = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    QWidget* parentWidget = pParent ? AfxGetWidget(pParent) : nullptr;

    delete Impl(m_pImpl);
    auto* impl = new SheetImpl;
    m_pImpl = impl;
    auto* dialog = new SheetWidget(parentWidget ? parentWidget->window() : nullptr);
    impl->dialog = dialog;
    dialog->setWindowTitle(AfxToQString(Caption()));
    // The dialog is attached before the buttons are made, because CreateEx needs this sheet as
    // their parent window.
    AfxAttachWidget(this, dialog, true);
    ModifyStyle(0, WS_POPUP | WS_CAPTION | WS_SYSMENU);

    auto* layout = new QVBoxLayout(dialog);
    impl->tabs = new QTabWidget(dialog);
    layout->addWidget(impl->tabs);
    for (CPropertyPage* pPage : m_pages) {
        auto* holder = new QWidget;
        impl->holders.push_back(holder);
        impl->tabs->addTab(holder, AfxToQString(pPage->GetTitle()));
    }
    // Connected only after the tabs are added. Otherwise the first tab becoming current would
    // activate page 0 before the buttons exist and before the start page is chosen.
    QObject::connect(impl->tabs, &QTabWidget::currentChanged, dialog, [this, impl](int index) {
        if (!impl->switching)
            SetActivePage(index);
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    layout->addLayout(buttons);
    struct ButtonSpec
    {
        UINT id;
        const char16_t* text;
        bool wanted;
    };
    const ButtonSpec specs[] = {
        {IDOK, u"OK", true},
        {IDCANCEL, u"Cancel", true},
        {ID_APPLY_NOW, u"&Apply", !(m_psh.dwFlags & PSH_NOAPPLYNOW)},
        {IDHELP, u"Help", (m_psh.dwFlags & PSH_HASHELP) != 0},
    };
    for (const ButtonSpec& spec : specs) {
        if (!spec.wanted)
            continue;
        auto* pButton = AfxNewTemplateControl(u"Button");
        DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (spec.id == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        if (pButton->CreateEx(0, u"Button", spec.text, style, CRect(0, 0, 75, 23), this, spec.id))
            buttons->addWidget(AfxGetWidget(pButton));
        else
            delete pButton;
    }
    UpdateApplyButton();

    // Cancel is the result unless EndDialog says otherwise. With m_nActive at -1, the first
    // SetActivePage has no old page to ask and does not return early.
    m_nModalResult = IDCANCEL;
    m_nActive = -1;
    // A start page past the end falls back to the first, so 7 with three pages starts at 0. If a
    // later start page cannot be made, page 0 is tried as well.
    int start = static_cast<int>(m_psh.nStartPage) < GetPageCount() ? static_cast<int>(m_psh.nStartPage) : 0;
    OnInitDialog();
    if (!SetActivePage(start) && start != 0)
        SetActivePage(0);

    // Placed after the start page is made, so that the size hint can count it. A parent centred at
    // (500, 400) and a hint of 300 by 200 put the corner at (350, 300).
    if (parentWidget)
        dialog->move(parentWidget->window()->frameGeometry().center() -
                     QPoint(dialog->sizeHint().width() / 2, dialog->sizeHint().height() / 2));
    dialog->setWindowModality(Qt::ApplicationModal);
    // EndDialog may already have been called from OnInitDialog or from a page's set-up. Starting
    // exec then would show a dialog that was told to end.
    if (!m_bEnded)
        dialog->exec();

    // Only the windows go; the page objects stay in m_pages with their data, so the sheet can be
    // run again. impl is deleted last, because the tab handler holds a pointer to it.
    for (CPropertyPage* pPage : m_pages)
        if (pPage->GetSafeHwnd())
            pPage->DestroyWindow();
    if (GetSafeHwnd())
        DestroyWindow();
    delete impl;
    m_pImpl = nullptr;
    m_nActive = -1;
    m_bEnded = FALSE;
    return m_nModalResult;
}

void CPropertySheet::EndDialog(int nEndID)
{
    m_nModalResult = nEndID;
    m_bEnded = TRUE;
    // done ends the exec loop, and DoModal then cleans up and returns the stored result. The pages
    // are not asked here; PressButton has done that by now.
    if (SheetImpl* impl = Impl(m_pImpl); impl && impl->dialog)
        impl->dialog->done(nEndID);
}

BOOL CPropertySheet::ApplyAll()
{
    if (CPropertyPage* pActive = GetPage(m_nActive); pActive && pActive->GetSafeHwnd() && !pActive->OnKillActive())
        return FALSE;
    for (int i = 0; i < GetPageCount(); ++i) {
        CPropertyPage* pPage = m_pages[static_cast<size_t>(i)];
        // Pages without a window were not opened in this run and are skipped. With pages 0, 1 and
        // 2 open, a refusal by page 1 brings it to the front; page 0 has already applied and page
        // 2 is not asked.
        if (pPage->GetSafeHwnd() && !pPage->OnApply()) {
            SetActivePage(i);
            return FALSE;
        }
    }
    UpdateApplyButton();
    return TRUE;
}

BOOL CPropertySheet::PressButton(int nButton)
{
    // TRUE means the button was handled, not that it succeeded: OK returns TRUE even when a page
    // refuses and the sheet stays open. Back, Next and unknown values return FALSE.
    switch (nButton) {
    case PSBTN_OK:
    case PSBTN_FINISH:
        if (ApplyAll())
            EndDialog(IDOK);
        return TRUE;
    case PSBTN_APPLYNOW:
        ApplyAll();
        if (CPropertyPage* pActive = GetPage(m_nActive); pActive && pActive->GetSafeHwnd())
            pActive->OnSetActive();
        return TRUE;
    case PSBTN_CANCEL:
        // Only the active page can veto Cancel. After that, OnReset goes to the pages that have a
        // window, before EndDialog leads to their destruction.
        if (CPropertyPage* pActive = GetPage(m_nActive); pActive && pActive->GetSafeHwnd() && !pActive->OnQueryCancel())
            return TRUE;
        for (CPropertyPage* pPage : m_pages)
            if (pPage->GetSafeHwnd())
                pPage->OnReset();
        EndDialog(IDCANCEL);
        return TRUE;
    case PSBTN_HELP:
        if (CPropertyPage* pActive = GetPage(m_nActive))
            pActive->SendMessage(WM_COMMAND, ID_HELP);
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // A nonzero lParam marks a notification from a control rather than a menu or accelerator
    // command. Clicks with other ids go on to CWnd.
    if (lParam != 0 && HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDOK:
            return PressButton(PSBTN_OK);
        case IDCANCEL:
            return PressButton(PSBTN_CANCEL);
        case ID_APPLY_NOW:
            return PressButton(PSBTN_APPLYNOW);
        case IDHELP:
            return PressButton(PSBTN_HELP);
        default:
            break;
        }
    }
    return CWnd::OnCommand(wParam, lParam);
}

BOOL CPropertySheet::PreTranslateMessage(MSG* pMsg)
{
    // Mnemonics come first. Escape and Return are then taken only when the target is the sheet or
    // one of its children, so keys meant for other windows are left alone.
    if (AfxDialogMnemonic(this, pMsg))
        return TRUE;
    if (pMsg && pMsg->message == WM_KEYDOWN && GetSafeHwnd()) {
        CWnd* pTarget = CWnd::FromHandle(pMsg->hwnd);
        if (pTarget && (pTarget == this || IsChild(pTarget))) {
            if (pMsg->wParam == VK_ESCAPE)
                return PressButton(PSBTN_CANCEL);
            if (pMsg->wParam == VK_RETURN) {
                // A multi-line edit that takes Return keeps it.
                if (qobject_cast<QPlainTextEdit*>(AfxGetWidget(pTarget)) && (pTarget->GetStyle() & ES_WANTRETURN))
                    return FALSE;
                return PressButton(PSBTN_OK);
            }
        }
    }
    return CWnd::PreTranslateMessage(pMsg);
}
