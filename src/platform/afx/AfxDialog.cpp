// Dialogs built from their templates, modal and modeless.
#include "afx/AfxDialog.h"

#include "afx/AfxCtrlPrivate.h"
#include "afx/AfxDialogPrivate.h"
#include "res/DialogTemplates.h"
#include "win/WinSystem.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QWhatsThis>

#include <atomic>

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

namespace {

std::atomic<AfxModalDialogHook> g_modalDialogHook{nullptr};

constexpr const char* kBaseUnitsX = "afxBaseUnitsX";
constexpr const char* kBaseUnitsY = "afxBaseUnitsY";

// The dialog manager's part of the window: Escape and Return that no child took, and the
// close box, which Windows turns into IDCANCEL.
class DialogWidget : public QDialog
{
public:
    DialogWidget(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

    void reject() override { Command(IDCANCEL); }

protected:
    bool event(QEvent* event) override
    {
        // The caption's "?" button asks the dialog as Windows does, with SC_CONTEXTHELP.
        if (event->type() == QEvent::EnterWhatsThisMode) {
            QWhatsThis::leaveWhatsThisMode();
            if (CDialog* pDialog = Dialog())
                pDialog->SendMessage(WM_SYSCOMMAND, SC_CONTEXTHELP);
            return true;
        }
        return QDialog::event(event);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        int key = event->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (auto* pDialog = Dialog()) {
                MSG msg{};
                msg.hwnd = AfxHandleFromWidget(focusWidget() ? focusWidget() : this);
                msg.message = WM_KEYDOWN;
                msg.wParam = key == Qt::Key_Escape ? VK_ESCAPE : VK_RETURN;
                if (pDialog->PreTranslateMessage(&msg))
                    return;
            }
            event->ignore();
            return;
        }
        QDialog::keyPressEvent(event);
    }

    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        if (m_pHandledClose != event)
            Command(IDCANCEL);
    }

public:
    // The close event that already reached the dialog as WM_CLOSE.
    QEvent* m_pHandledClose = nullptr;

private:
    CDialog* Dialog() const
    {
        CWnd* pWnd = CWnd::FromHandlePermanent(AfxHandleFromWidget(this));
        return pWnd && pWnd->IsKindOf(RUNTIME_CLASS(CDialog)) ? static_cast<CDialog*>(pWnd) : nullptr;
    }

    void Command(int nID)
    {
        if (CDialog* pDialog = Dialog()) {
            CWnd* pCtrl = pDialog->GetDlgItem(nID);
            pDialog->SendMessage(WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED),
                                 reinterpret_cast<LPARAM>(pCtrl ? pCtrl->GetSafeHwnd() : nullptr));
        }
    }
};

bool IsRadio(DWORD style)
{
    DWORD type = style & BS_TYPEMASK;
    return type == BS_AUTORADIOBUTTON;
}

bool IsPushButton(CWnd* pWnd)
{
    return pWnd && qobject_cast<QPushButton*>(AfxGetWidget(pWnd)) != nullptr;
}

// A multi-line edit that takes the Return key, or a dropped-down combo, keeps the key.
bool ChildWantsKey(QWidget* focus, UINT vk)
{
    for (QWidget* w = focus; w; w = w->parentWidget()) {
        if (auto* combo = qobject_cast<QComboBox*>(w))
            return combo->view() && combo->view()->isVisible();
        if (qobject_cast<QPlainTextEdit*>(w)) {
            if (vk != VK_RETURN)
                return false;
            CWnd* pEdit = CWnd::FromHandle(AfxHandleFromWidget(w));
            return pEdit && (pEdit->GetStyle() & ES_WANTRETURN);
        }
        if (qobject_cast<QDialog*>(w))
            return false;
    }
    return false;
}

} // namespace

// The controls of a template, made as children of pParent in the template's order (which is
// their Tab order); automatic radio buttons from one WS_GROUP to the next exclude each other.
static void AfxBuildTemplateControls(CWnd* pParent, const res::DialogTemplate& tmpl, const AfxDialogBaseUnits& units,
                                     UINT* pDefID)
{
    QWidget* widget = AfxGetWidget(pParent);
    QButtonGroup* group = nullptr;
    for (size_t i = 0; i < tmpl.controlCount; ++i) {
        const res::DialogControl& c = tmpl.controls[i];
        CRect rc(c.x, c.y, c.x + c.cx, c.y + c.cy);
        AfxMapDialogRect(units, &rc);
        DWORD style = c.style | WS_CHILD | WS_VISIBLE;
        CWnd* pCtrl = AfxNewTemplateControl(c.className);
        if (!pCtrl->CreateEx(c.exStyle, c.className, c.text, style, rc, pParent, static_cast<UINT>(c.id))) {
            delete pCtrl;
            continue;
        }
        QWidget* w = AfxGetWidget(pCtrl);
        if (auto* combo = qobject_cast<QComboBox*>(w))
            combo->resize(rc.Width(), combo->sizeHint().height());
        CString className(c.className);
        if (style & WS_GROUP)
            group = nullptr;
        if (className.CompareNoCase(u"Button") == 0 && IsRadio(style)) {
            if (!group) {
                group = new QButtonGroup(widget);
                group->setExclusive(true);
            }
            if (auto* radio = qobject_cast<QRadioButton*>(w))
                group->addButton(radio);
        }
        if (pDefID && className.CompareNoCase(u"Button") == 0 && (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            *pDefID = static_cast<UINT>(c.id);
    }
}

BOOL AfxCreateTemplateControls(CWnd* pParentWnd, UINT nIDTemplate)
{
    const res::DialogTemplate* tmpl = res::FindDialogTemplate(nIDTemplate);
    QWidget* widget = pParentWnd ? AfxGetWidget(pParentWnd) : nullptr;
    if (!tmpl || !widget)
        return FALSE;
    QFont font = AfxDialogTemplateFont(tmpl->fontFace, tmpl->pointSize);
    widget->setFont(font);
    AfxBuildTemplateControls(pParentWnd, *tmpl, AfxGetDialogBaseUnits(font), nullptr);
    return TRUE;
}

CDialog::CDialog()
    : m_nIDHelp(0), m_lpszTemplateName(nullptr), m_nIDTemplate(0), m_pParentWnd(nullptr), m_nModalResult(-1),
      m_bModal(FALSE), m_bEnded(FALSE), m_nDefID(IDOK)
{
    AfxRegisterControlClasses();
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDHelp(nIDTemplate), m_lpszTemplateName(nullptr), m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd),
      m_nModalResult(-1), m_bModal(FALSE), m_bEnded(FALSE), m_nDefID(IDOK)
{
    AfxRegisterControlClasses();
}

CDialog::~CDialog()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CDialog::CreateFromTemplate(const res::DialogTemplate& tmpl, CWnd* pParentWnd, BOOL bModal, BOOL bChild)
{
    bool child = bChild || (tmpl.style & WS_CHILD) != 0;
    QWidget* parentWidget = pParentWnd ? AfxGetWidget(pParentWnd) : nullptr;
    Qt::WindowFlags flags = child ? Qt::Widget : Qt::Dialog;
    if (!child && !(tmpl.style & WS_SYSMENU))
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (!child && (tmpl.style & WS_THICKFRAME) == 0)
        flags |= Qt::MSWindowsFixedSizeDialogHint;
    if (!child && ((tmpl.style & DS_CONTEXTHELP) || (tmpl.exStyle & WS_EX_CONTEXTHELP)))
        flags |= Qt::WindowContextHelpButtonHint;
    auto* widget = new DialogWidget(child ? parentWidget : (parentWidget ? parentWidget->window() : nullptr), flags);
    // A QDialog is a window of its own unless told otherwise; a child dialog lies in its parent.
    if (child)
        widget->setWindowFlags(Qt::Widget);
    widget->setAttribute(Qt::WA_DeleteOnClose, false);
    QFont font = AfxDialogTemplateFont(tmpl.fontFace, tmpl.pointSize);
    widget->setFont(font);
    AfxDialogBaseUnits units = AfxGetDialogBaseUnits(font);
    widget->setProperty(kBaseUnitsX, units.cx);
    widget->setProperty(kBaseUnitsY, units.cy);
    if (tmpl.caption)
        widget->setWindowTitle(AfxToQString(tmpl.caption));

    CRect rcClient(tmpl.x, tmpl.y, tmpl.x + tmpl.cx, tmpl.y + tmpl.cy);
    AfxMapDialogRect(units, &rcClient);
    widget->resize(rcClient.Width(), rcClient.Height());
    if (child)
        widget->move(rcClient.left, rcClient.top);

    AfxAttachWidget(this, widget, true);
    m_bEnded = FALSE;
    m_nModalResult = -1;
    m_nDefID = IDOK;
    DWORD style = tmpl.style & ~(WS_VISIBLE | WS_DISABLED);
    if (child)
        style = (style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME)) | WS_CHILD;
    ModifyStyle(0xFFFFFFFFu & ~(WS_VISIBLE | WS_DISABLED), style);
    ModifyStyleEx(0xFFFFFFFFu, tmpl.exStyle);

    CREATESTRUCT cs{};
    cs.hwndParent = pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr;
    cs.cx = rcClient.Width();
    cs.cy = rcClient.Height();
    cs.x = rcClient.left;
    cs.y = rcClient.top;
    cs.style = static_cast<LONG>(tmpl.style);
    cs.lpszName = tmpl.caption;
    cs.dwExStyle = tmpl.exStyle;
    if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow();
        return FALSE;
    }

    UINT nDefID = 0;
    AfxBuildTemplateControls(this, tmpl, units, &nDefID);
    if (nDefID)
        m_nDefID = nDefID;

    if (!child) {
        QRect area =
            parentWidget
                ? parentWidget->window()->frameGeometry()
                : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry() : QRect());
        if (area.isValid())
            widget->move(area.center() - QPoint(widget->width() / 2, widget->height() / 2));
    }

    BOOL bFocus = OnInitDialog();
    if (!GetSafeHwnd())
        return FALSE;
    if (bFocus) {
        // The first control that takes the Tab key gets the focus.
        for (CWnd* pCtrl = GetWindow(GW_CHILD); pCtrl; pCtrl = pCtrl->GetNextWindow()) {
            if ((pCtrl->GetStyle() & WS_TABSTOP) && pCtrl->IsWindowEnabled() && pCtrl->IsWindowVisible()) {
                GotoDlgCtrl(pCtrl);
                break;
            }
        }
    }
    if (!bModal && (tmpl.style & WS_VISIBLE) && !m_bEnded)
        ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    const res::DialogTemplate* tmpl = res::FindDialogTemplate(nIDTemplate);
    if (!tmpl || GetSafeHwnd())
        return FALSE;
    m_nIDTemplate = nIDTemplate;
    if (m_nIDHelp == 0)
        m_nIDHelp = nIDTemplate;
    m_pParentWnd = pParentWnd;
    m_bModal = FALSE;
    return CreateFromTemplate(*tmpl, pParentWnd, FALSE);
}

INT_PTR CDialog::DoModal()
{
    const res::DialogTemplate* tmpl = res::FindDialogTemplate(m_nIDTemplate);
    if (!tmpl || GetSafeHwnd())
        return -1;
    CWnd* pParent = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    m_bModal = TRUE;
    if (!CreateFromTemplate(*tmpl, pParent, TRUE)) {
        m_bModal = FALSE;
        return -1;
    }
    if (!m_bEnded)
        if (const AfxModalDialogHook pHook = g_modalDialogHook.load())
            pHook(*this);
    if (!m_bEnded) {
        auto* dialog = qobject_cast<QDialog*>(AfxGetWidget(this));
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->exec();
    }
    if (GetSafeHwnd())
        DestroyWindow();
    m_bModal = FALSE;
    return m_nModalResult;
}

AfxModalDialogHook AfxSetModalDialogHook(AfxModalDialogHook pHook)
{
    return g_modalDialogHook.exchange(pHook);
}

void CDialog::EndDialog(int nResult)
{
    m_nModalResult = nResult;
    m_bEnded = TRUE;
    auto* dialog = qobject_cast<QDialog*>(AfxGetWidget(this));
    if (!dialog)
        return;
    if (m_bModal)
        dialog->done(nResult);
    else
        dialog->hide();
}

BOOL CDialog::OnInitDialog()
{
    // A failed first exchange still shows the dialog, as the framework does.
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

DWORD CDialog::GetDefID() const
{
    return MAKELONG(m_nDefID, DC_HASDEFID);
}

void CDialog::SetDefID(UINT nID)
{
    if (nID == m_nDefID)
        return;
    CWnd* pOld = GetDlgItem(static_cast<int>(m_nDefID));
    if (IsPushButton(pOld))
        pOld->SendMessage(BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    m_nDefID = nID;
    CWnd* pNew = GetDlgItem(static_cast<int>(nID));
    if (IsPushButton(pNew))
        pNew->SendMessage(BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl)
{
    if (!pWndCtrl)
        return;
    pWndCtrl->SetFocus();
    // Moving to an edit selects its text, as the Tab key does.
    LRESULT length = 0;
    QWidget* w = AfxGetWidget(pWndCtrl);
    if (w && (w->inherits("QLineEdit") || w->inherits("QPlainTextEdit")) &&
        AfxControlWindowProc(pWndCtrl, WM_GETTEXTLENGTH, 0, 0, &length))
        pWndCtrl->SendMessage(EM_SETSEL, 0, -1);
}

// The next control of the dialog that takes the Tab key, after (or before) the focus.
static void MoveDlgFocus(const CDialog* pDialog, bool bForward)
{
    QWidget* widget = AfxGetWidget(pDialog);
    QWidget* focus = widget ? widget->focusWidget() : nullptr;
    auto step = [bForward](QWidget* w) { return bForward ? w->nextInFocusChain() : w->previousInFocusChain(); };
    for (QWidget* w = focus ? step(focus) : nullptr; w && w != focus; w = step(w)) {
        if (widget->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible()) {
            w->setFocus(bForward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

void CDialog::NextDlgCtrl() const
{
    MoveDlgFocus(this, true);
}

void CDialog::PrevDlgCtrl() const
{
    MoveDlgFocus(this, false);
}

void CDialog::MapDialogRect(LPRECT lpRect) const
{
    QWidget* widget = AfxGetWidget(this);
    AfxDialogBaseUnits units =
        widget ? AfxDialogBaseUnits{widget->property(kBaseUnitsX).toInt(), widget->property(kBaseUnitsY).toInt()}
               : AfxGetDialogBaseUnits(nullptr, 9);
    AfxMapDialogRect(units, lpRect);
}

BOOL CDialog::HandleDialogKey(HWND hWndTarget, UINT vk)
{
    QWidget* target = AfxWidgetFromHandle(hWndTarget);
    if (ChildWantsKey(target, vk))
        return FALSE;
    if (vk == VK_ESCAPE) {
        CWnd* pCancel = GetDlgItem(IDCANCEL);
        if (pCancel && !pCancel->IsWindowEnabled())
            return TRUE;
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                    reinterpret_cast<LPARAM>(pCancel ? pCancel->GetSafeHwnd() : nullptr));
        return TRUE;
    }
    // Return presses the focused push button, else the default one.
    CWnd* pFocus = CWnd::FromHandle(hWndTarget);
    UINT nID = LOWORD(GetDefID());
    if (pFocus && pFocus != this && IsPushButton(pFocus) && pFocus->GetParent() == this)
        nID = static_cast<UINT>(pFocus->GetDlgCtrlID());
    CWnd* pButton = GetDlgItem(static_cast<int>(nID));
    if (pButton && (!pButton->IsWindowEnabled() || !pButton->IsWindowVisible()))
        return TRUE;
    SendMessage(WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED),
                reinterpret_cast<LPARAM>(pButton ? pButton->GetSafeHwnd() : nullptr));
    return TRUE;
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg && pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN) &&
        GetSafeHwnd()) {
        CWnd* pTarget = CWnd::FromHandle(pMsg->hwnd);
        if (pTarget && (pTarget == this || IsChild(pTarget)))
            return HandleDialogKey(pMsg->hwnd, static_cast<UINT>(pMsg->wParam));
    }
    return CWnd::PreTranslateMessage(pMsg);
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case DM_GETDEFID:
        return static_cast<LRESULT>(GetDefID());
    case DM_SETDEFID:
        SetDefID(static_cast<UINT>(wParam));
        return TRUE;
    case WM_CLOSE: {
        // The close box, or a WM_CLOSE sent or posted, asks as Cancel does.
        if (auto* close = dynamic_cast<QCloseEvent*>(AfxCurrentEvent(this))) {
            close->ignore();
            if (auto* widget = dynamic_cast<DialogWidget*>(AfxGetWidget(this)))
                widget->m_pHandledClose = close;
        }
        CWnd* pCancel = GetDlgItem(IDCANCEL);
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                    reinterpret_cast<LPARAM>(pCancel ? pCancel->GetSafeHwnd() : nullptr));
        return 0;
    }
    default:
        break;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}
