// Dialogs built from their templates, modal and modeless.
#include "afx/AfxDialog.h"

#include "afx/AfxBeep.h"
#include "afx/AfxCtrlPrivate.h"
#include "afx/AfxDialogBar.h"
#include "afx/AfxDialogPrivate.h"
#include "afx/AfxFormView.h"
#include "afx/AfxPropSheet.h"
#include "afx/AfxWndStatePrivate.h"
#include "res/DialogTemplates.h"
#include "win/WinSystem.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTextEdit>
#include <QWhatsThis>

#include <atomic>

// Builds dialogs from resource templates on QDialog and gives them the behaviour of the Windows
// dialog manager. Create and DoModal both pass through CreateFromTemplate, which attaches the
// widget, sends WM_CREATE, builds the controls and then calls OnInitDialog, in that order. Escape,
// Return and the close box turn into WM_COMMAND messages, so that the message map leads IDOK and
// IDCANCEL to OnOK and OnCancel, and these to EndDialog. EndDialog leaves its result and m_bEnded
// in the object, where DoModal reads them. The last part finds the control that a typed letter
// names, treating nested dialogs and pages as one dialog.
IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

namespace {

// Null means no hook. DoModal loads the pointer once, so the value it tests is the one it calls
// even if another thread swaps it.
std::atomic<AfxModalDialogHook> g_modalDialogHook{nullptr};

// Dynamic properties in which CreateFromTemplate leaves the base units of the dialog's font, for
// MapDialogRect to read later.
constexpr const char* kBaseUnitsX = "afxBaseUnitsX";
constexpr const char* kBaseUnitsY = "afxBaseUnitsY";

// The dialog manager's part of the window: Escape and Return that no child took, and the
// close box, which Windows turns into IDCANCEL.
class DialogWidget : public QDialog
{
public:
    DialogWidget(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

    // QDialog would hide itself here. Sending the command instead lets an OnCancel override decide
    // whether the dialog ends. EndDialog uses done or hide, so it does not come back through this
    // method.
    void reject() override { Command(IDCANCEL); }

protected:
    bool event(QEvent* event) override
    {
        // The caption's "?" button asks the dialog as Windows does, with SC_CONTEXTHELP.
        if (event->type() == QEvent::EnterWhatsThisMode) {
            // Qt's own help mode has to end first, or it would take the next click itself.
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
                // Rebuilds the key as the message PreTranslateMessage expects. Return and the
                // keypad's Enter both become VK_RETURN, and the dialog itself is the target when
                // no widget has the focus.
                MSG msg{};
                msg.hwnd = AfxHandleFromWidget(focusWidget() ? focusWidget() : this);
                msg.message = WM_KEYDOWN;
                msg.wParam = key == Qt::Key_Escape ? VK_ESCAPE : VK_RETURN;
                if (pDialog->PreTranslateMessage(&msg))
                    return;
            }
            // The key must not reach QDialog::keyPressEvent, which would reject the dialog or
            // click a default button by Qt's rules. Ignoring the event lets a parent widget have
            // it.
            event->ignore();
            return;
        }
        QDialog::keyPressEvent(event);
    }

    void closeEvent(QCloseEvent* event) override
    {
        // The event is refused in all cases, because the window may go only through EndDialog. The
        // pointer comparison keeps a close that DefWindowProc already turned into IDCANCEL from
        // sending the command twice.
        event->ignore();
        if (m_pHandledClose != event)
            Command(IDCANCEL);
    }

public:
    // The close event that already reached the dialog as WM_CLOSE.
    QEvent* m_pHandledClose = nullptr;

private:
    // Null while no CDialog is attached to the widget; the callers then send nothing. The IsKindOf
    // test is what makes the static_cast valid.
    CDialog* Dialog() const
    {
        CWnd* pWnd = CWnd::FromHandlePermanent(AfxHandleFromWidget(this));
        return pWnd && pWnd->IsKindOf(RUNTIME_CLASS(CDialog)) ? static_cast<CDialog*>(pWnd) : nullptr;
    }

    // A dialog without a button of this id still gets the command, with a null control handle.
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
    // Button types are numbers in the low bits, not separate flags, so they are masked and
    // compared whole. A plain BS_RADIOBUTTON does not count and is left out of the exclusive
    // groups.
    DWORD type = style & BS_TYPEMASK;
    return type == BS_AUTORADIOBUTTON;
}

bool IsPushButton(CWnd* pWnd)
{
    // Check boxes and radio buttons are not QPushButtons, so they give false, as does a null
    // pointer.
    return pWnd && qobject_cast<QPushButton*>(AfxGetWidget(pWnd)) != nullptr;
}

// A multi-line edit that takes the Return key, or a dropped-down combo, keeps the key.
bool ChildWantsKey(QWidget* focus, UINT vk)
{
    // Climbs from the focus because the widget that has it can be an inner part, such as the line
    // edit of a combo. The nearest combo or multi-line edit decides, and the climb ends at the
    // dialog.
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
        // CRect takes edges, not sizes: a control at 10, 20 of 50 by 14 units becomes 10, 20, 60,
        // 34 before the mapping to pixels.
        CRect rc(c.x, c.y, c.x + c.cx, c.y + c.cy);
        AfxMapDialogRect(units, &rc);
        DWORD style = c.style | WS_CHILD | WS_VISIBLE;
        CWnd* pCtrl = AfxNewTemplateControl(c.className);
        // A control that cannot be created is dropped and the rest are still built, so GetDlgItem
        // may find nothing for its id.
        if (!pCtrl->CreateEx(c.exStyle, c.className, c.text, style, rc, pParent, static_cast<UINT>(c.id))) {
            delete pCtrl;
            continue;
        }
        QWidget* w = AfxGetWidget(pCtrl);
        // A combo's height in a template includes its dropped list, so the closed height comes
        // from the widget instead.
        if (auto* combo = qobject_cast<QComboBox*>(w))
            combo->resize(rc.Width(), combo->sizeHint().height());
        CString className(c.className);
        // WS_GROUP on a control of whatever class ends the running group. With radio A (WS_GROUP),
        // radio B, a static with WS_GROUP and radio C, A and B exclude each other and C starts a
        // new group.
        if (style & WS_GROUP)
            group = nullptr;
        if (className.CompareNoCase(u"Button") == 0 && IsRadio(style)) {
            if (!group) {
                // Owned by the dialog's widget and deleted along with it.
                group = new QButtonGroup(widget);
                group->setExclusive(true);
            }
            if (auto* radio = qobject_cast<QRadioButton*>(w))
                group->addButton(radio);
        }
        // If several buttons carry the default style, the last one in the template wins.
        if (pDefID && className.CompareNoCase(u"Button") == 0 && (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            *pDefID = static_cast<UINT>(c.id);
    }
}

// Adds a template's controls to a window that already exists. The font is set on the parent first,
// and the same font gives the units for the layout. The default button is not reported, hence the
// null pointer.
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
    // The classes must be registered before a template's controls are created by class name.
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
    // The derived part of the object is already gone here, so overrides in a derived class do not
    // run for this call.
    if (GetSafeHwnd())
        DestroyWindow();
}

// Returns FALSE if WM_CREATE answers -1 or if the window is gone after OnInitDialog. A dialog that
// was merely ended during OnInitDialog still counts as created, which is why the callers look at
// m_bEnded.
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
    // A child dialog lies in the given parent itself, while a free one belongs to the parent's
    // top-level window.
    auto* widget = new DialogWidget(child ? parentWidget : (parentWidget ? parentWidget->window() : nullptr), flags);
    // A QDialog is a window of its own unless told otherwise; a child dialog lies in its parent.
    if (child)
        widget->setWindowFlags(Qt::Widget);
    // Closing must not delete the widget: DoModal still needs it after exec, and DestroyWindow
    // ends its life.
    widget->setAttribute(Qt::WA_DeleteOnClose, false);
    QFont font = AfxDialogTemplateFont(tmpl.fontFace, tmpl.pointSize);
    widget->setFont(font);
    // The units are measured from the font, so the font must be known before a size is mapped.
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
    // Reset for each window, so that one object can be run again without the result of its last
    // run.
    m_bEnded = FALSE;
    m_nModalResult = -1;
    m_nDefID = IDOK;
    // Visibility and the disabled state are kept out of both the cleared and the added bits, so
    // the style calls do not touch them. The mask below comes to 0xE7FFFFFF.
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
    // Sent before the controls exist, so a WM_CREATE handler cannot reach them; OnInitDialog is
    // the first place that can.
    if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow();
        return FALSE;
    }

    // Collected apart so that IDOK stays the default when the template marks no button.
    UINT nDefID = 0;
    AfxBuildTemplateControls(this, tmpl, units, &nDefID);
    if (nDefID)
        m_nDefID = nDefID;

    // Centres the dialog before OnInitDialog, which can therefore still move it. With a centre of
    // 500, 400 and a dialog of 300 by 200, the corner goes to 350, 300.
    if (!child) {
        QRect area =
            parentWidget
                ? parentWidget->window()->frameGeometry()
                : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry() : QRect());
        if (area.isValid())
            widget->move(area.center() - QPoint(widget->width() / 2, widget->height() / 2));
    }

    // The handler may destroy the window, so the handle is checked before anything else is used. A
    // FALSE result means that it has set the focus itself.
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
    // A modal dialog is shown by exec instead, and a modeless one that has already ended stays
    // hidden.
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
    // A help id set earlier is kept.
    if (m_nIDHelp == 0)
        m_nIDHelp = nIDTemplate;
    m_pParentWnd = pParentWnd;
    m_bModal = FALSE;
    return CreateFromTemplate(*tmpl, pParentWnd, FALSE);
}

// Returns -1 if the dialog cannot be created, otherwise the value given to EndDialog. The object
// must not have a window yet.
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
    // Tested again because the hook may have ended the dialog. exec would start a new loop and
    // wait for another end.
    if (!m_bEnded) {
        auto* dialog = qobject_cast<QDialog*>(AfxGetWidget(this));
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->exec();
    }
    // done only hides the dialog, so its controls stay readable until this point.
    if (GetSafeHwnd())
        DestroyWindow();
    m_bModal = FALSE;
    return m_nModalResult;
}

// Returns the former hook, so that the caller can put it back.
AfxModalDialogHook AfxSetModalDialogHook(AfxModalDialogHook pHook)
{
    return g_modalDialogHook.exchange(pHook);
}

void CDialog::EndDialog(int nResult)
{
    // Stored before the widget is used, so an end during OnInitDialog is seen by DoModal, which
    // then skips its loop. A modeless dialog is just hidden; its window lives on until
    // DestroyWindow.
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
    // TRUE makes CreateFromTemplate give the focus to the first tab stop.
    return TRUE;
}

void CDialog::OnOK()
{
    // A failed check leaves the dialog open, with nothing ended.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    // No UpdateData here, so the variables keep the values they had.
    EndDialog(IDCANCEL);
}

DWORD CDialog::GetDefID() const
{
    // The low word is the id and the high word the mark that there is one, in the form DM_GETDEFID
    // answers. IDOK gives 0x534B0001.
    return MAKELONG(m_nDefID, DC_HASDEFID);
}

void CDialog::SetDefID(UINT nID)
{
    if (nID == m_nDefID)
        return;
    // The old button loses the default look before the new one gets it, so that two never show it
    // at once. An id without a push button is still recorded, and Return will send it.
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
    AfxGotoDlgCtrl(pWndCtrl);
}

void AfxGotoDlgCtrl(CWnd* pWndCtrl)
{
    if (!pWndCtrl)
        return;
    pWndCtrl->SetFocus();
    // Moving to an edit selects its text, as the Tab key does.
    LRESULT length = 0;
    QWidget* w = AfxGetWidget(pWndCtrl);
    // The length is not used; the call just tells whether the control answers edit messages.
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
    // The focus chain is a ring through the whole top-level window, so widgets outside this dialog
    // are skipped and the walk ends on returning to the start. With no focus inside the dialog,
    // nothing moves.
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
    // Uses the units saved at creation; before there is a window, those of a 9 point default font.
    AfxDialogBaseUnits units =
        widget ? AfxDialogBaseUnits{widget->property(kBaseUnitsX).toInt(), widget->property(kBaseUnitsY).toInt()}
               : AfxGetDialogBaseUnits(nullptr, 9);
    AfxMapDialogRect(units, lpRect);
}

// TRUE means the key is used up, even when no command was sent.
BOOL CDialog::HandleDialogKey(HWND hWndTarget, UINT vk)
{
    QWidget* target = AfxWidgetFromHandle(hWndTarget);
    if (ChildWantsKey(target, vk))
        return FALSE;
    if (vk == VK_ESCAPE) {
        CWnd* pCancel = GetDlgItem(IDCANCEL);
        // A disabled Cancel button blocks Escape, but a dialog with no such button still gets
        // IDCANCEL.
        if (pCancel && !pCancel->IsWindowEnabled())
            return TRUE;
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                    reinterpret_cast<LPARAM>(pCancel ? pCancel->GetSafeHwnd() : nullptr));
        return TRUE;
    }
    // Return presses the focused push button, else the default one.
    CWnd* pFocus = CWnd::FromHandle(hWndTarget);
    UINT nID = LOWORD(GetDefID());
    // Only a push button directly in this dialog replaces the default. With the focus on button
    // 1005, Return sends 1005; from a single-line edit it sends the default id.
    if (pFocus && pFocus != this && IsPushButton(pFocus) && pFocus->GetParent() == this)
        nID = static_cast<UINT>(pFocus->GetDlgCtrlID());
    CWnd* pButton = GetDlgItem(static_cast<int>(nID));
    // A disabled or hidden button swallows the key, while a missing one does not stop the command,
    // so a dialog without an OK button can still reach OnOK.
    if (pButton && (!pButton->IsWindowEnabled() || !pButton->IsWindowVisible()))
        return TRUE;
    SendMessage(WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED),
                reinterpret_cast<LPARAM>(pButton ? pButton->GetSafeHwnd() : nullptr));
    return TRUE;
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg)
{
    if (AfxDialogMnemonic(this, pMsg))
        return TRUE;
    if (pMsg && pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN) &&
        GetSafeHwnd()) {
        CWnd* pTarget = CWnd::FromHandle(pMsg->hwnd);
        // Keys of other windows pass on to the base class.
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
            // Marks the event so that closeEvent, which may see it next, does not send IDCANCEL
            // again. For a sent or posted WM_CLOSE there is no Qt event and the cast gives null.
            close->ignore();
            if (auto* widget = dynamic_cast<DialogWidget*>(AfxGetWidget(this)))
                widget->m_pHandledClose = close;
        }
        CWnd* pCancel = GetDlgItem(IDCANCEL);
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                    reinterpret_cast<LPARAM>(pCancel ? pCancel->GetSafeHwnd() : nullptr));
        // The base class is not called, so OnCancel alone decides whether the window goes.
        return 0;
    }
    default:
        break;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}

// Letter keys of the dialog manager

namespace {

// The windows whose controls the dialog manager moves between.
bool IsDialogManaged(const CWnd* pWnd)
{
    return pWnd->IsKindOf(RUNTIME_CLASS(CDialog)) || pWnd->IsKindOf(RUNTIME_CLASS(CDialogBar)) ||
           pWnd->IsKindOf(RUNTIME_CLASS(CFormView)) || pWnd->IsKindOf(RUNTIME_CLASS(CPropertySheet));
}

CWnd* WindowOfWidget(const QWidget* w)
{
    CWndState* pState = AfxStateOfWidget(w);
    // The comparison rejects inner parts of a control, which are not the widget its state names.
    return pState && pState->m_pWidget.data() == w ? CWnd::FromHandlePermanent(pState->m_hWnd) : nullptr;
}

// The outermost managed window around hWnd within its own top-level window: a page and the
// sheet that holds it, or a child dialog and its dialog, are one dialog to the keys.
CWnd* DialogRootOf(HWND hWnd)
{
    CWnd* pRoot = nullptr;
    // Each managed window found further out replaces the one before, so the outermost wins. The
    // top-level window is itself looked at before the loop ends.
    for (QWidget* w = AfxWidgetFromHandle(hWnd); w; w = w->parentWidget()) {
        if (CWnd* pWnd = WindowOfWidget(w); pWnd && IsDialogManaged(pWnd))
            pRoot = pWnd;
        if (w->isWindow())
            break;
    }
    return pRoot;
}

// The letter after the first '&' that does not stand for itself ("&&" is one '&').
QChar MnemonicOf(const QString& text)
{
    // In "Save && E&xit" the pair is skipped as a whole and the result is 'x'. A lone '&' at the
    // end names nothing, as the loop stops one short.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] != u'&')
            return text[i + 1];
        ++i;
    }
    return QChar();
}

enum class Carrier
{
    None,
    Label,  // a static or group box: its letter leads to the next control
    Push,   // pressed
    Toggle, // a check box or radio button: focused and clicked
};

Carrier CarrierOf(const CWnd* pCtrl, const QWidget* w)
{
    // With SS_NOPREFIX a static shows '&' as it is, so it carries no letter. Edits and lists fall
    // through to None, and an '&' in their contents is never taken for a mnemonic.
    if (qobject_cast<const QLabel*>(w))
        return (pCtrl->GetStyle() & SS_NOPREFIX) ? Carrier::None : Carrier::Label;
    if (qobject_cast<const QGroupBox*>(w))
        return Carrier::Label;
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w))
        return Carrier::Toggle;
    if (qobject_cast<const QPushButton*>(w))
        return Carrier::Push;
    return Carrier::None;
}

// Controls that take typed letters keep them; the letter alone names a control only from
// buttons and the like.
bool TakesText(CWnd* pWnd)
{
    QWidget* w = AfxGetWidget(pWnd);
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
        qobject_cast<QTextEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractItemView*>(w))
        return true;
    // Other controls are asked directly, so that a custom one can claim typed characters.
    return (pWnd->SendMessage(WM_GETDLGCODE) & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) != 0;
}

// The controls of the dialog in their order, those of its pages and child dialogs among them.
std::vector<CWnd*> ControlsOf(const CWnd* pRoot)
{
    std::vector<CWnd*> controls;
    QWidget* root = AfxGetWidget(pRoot);
    if (!root)
        return controls;
    // The search goes through all levels. Pages and child dialogs are left out themselves, but
    // their controls are in the list.
    for (QWidget* w : root->findChildren<QWidget*>())
        if (CWnd* pWnd = WindowOfWidget(w); pWnd && !IsDialogManaged(pWnd))
            controls.push_back(pWnd);
    return controls;
}

bool IsUsable(const CWnd* pRoot, const CWnd* pCtrl)
{
    QWidget* root = AfxGetWidget(pRoot);
    QWidget* w = AfxGetWidget(pCtrl);
    // Measured relative to the root: controls on a hidden page are out, yet a root that is not
    // shown itself does not rule out its controls.
    return root && w && w->isVisibleTo(root) && w->isEnabledTo(root);
}

// A null pCtrl means no match. nIndex is a place in the list that was searched, so TabStopAfter
// must get the same list.
struct MnemonicTarget
{
    CWnd* pCtrl = nullptr;
    Carrier carrier = Carrier::None;
    bool bShared = false; // another control carries the letter too
    size_t nIndex = 0;
};

// The first control after the focus (round to it again) that carries the letter.
MnemonicTarget FindMnemonic(const CWnd* pRoot, const std::vector<CWnd*>& controls, QChar chKey, const CWnd* pFocus)
{
    const QString key = QString(chKey).toCaseFolded();
    const auto focus = std::find(controls.begin(), controls.end(), pFocus);
    // With five controls and the focus on index 3, the order is 4, 0, 1, 2, 3, so the focused
    // control comes last. If the focus is not in the list, the search starts at 0.
    const size_t nStart = focus == controls.end() ? 0 : static_cast<size_t>(focus - controls.begin()) + 1;
    MnemonicTarget target;
    for (size_t n = 0; n < controls.size(); ++n) {
        const size_t nIndex = (nStart + n) % controls.size();
        CWnd* pCtrl = controls[nIndex];
        const Carrier carrier = CarrierOf(pCtrl, AfxGetWidget(pCtrl));
        if (carrier == Carrier::None || !IsUsable(pRoot, pCtrl))
            continue;
        CString text;
        pCtrl->GetWindowText(text);
        const QChar chMnemonic = MnemonicOf(AfxToQString(text));
        if (chMnemonic.isNull() || QString(chMnemonic).toCaseFolded() != key)
            continue;
        // A second match is not returned; it just sets bShared, and no more need be looked at.
        if (target.pCtrl) {
            target.bShared = true;
            break;
        }
        target = MnemonicTarget{pCtrl, carrier, false, nIndex};
    }
    return target;
}

// A label leads to the first control after it that takes the Tab key.
CWnd* TabStopAfter(const CWnd* pRoot, const std::vector<CWnd*>& controls, size_t nIndex)
{
    // Starts at 1 to leave out the label itself, and wraps: from index 4 of 5 it tries 0, 1, 2, 3.
    for (size_t n = 1; n < controls.size(); ++n) {
        CWnd* pCtrl = controls[(nIndex + n) % controls.size()];
        if ((pCtrl->GetStyle() & WS_TABSTOP) && IsUsable(pRoot, pCtrl))
            return pCtrl;
    }
    return nullptr;
}

bool IsMnemonicKey(QChar ch)
{
    // Keeps out control characters such as Return and Tab, and the space that presses a focused
    // button.
    return ch.isPrint() && !ch.isSpace();
}

// The dialog that would take the key typed in hWnd, or null.
CWnd* DialogForKey(HWND hWnd, QChar chKey, bool bAlt)
{
    if (!IsMnemonicKey(chKey))
        return nullptr;
    CWnd* pRoot = DialogRootOf(hWnd);
    if (!pRoot)
        return nullptr;
    CWnd* pTarget = CWnd::FromHandle(hWnd);
    // With Alt the letter counts wherever the focus is; without it, a control that takes text
    // keeps its letter.
    if (!bAlt && (!pTarget || (pTarget != pRoot && TakesText(pTarget))))
        return nullptr;
    return pRoot;
}

} // namespace

// Tells whether a letter would find a control, without moving the focus or clicking.
bool AfxDialogCarriesMnemonic(HWND hWnd, char16_t chKey, bool bAlt)
{
    CWnd* pRoot = DialogForKey(hWnd, QChar(chKey), bAlt);
    return pRoot && FindMnemonic(pRoot, ControlsOf(pRoot), QChar(chKey), CWnd::FromHandle(hWnd)).pCtrl != nullptr;
}

BOOL AfxDialogMnemonic(CWnd* pDialog, const MSG* pMsg)
{
    if (!pDialog || !pMsg || !pDialog->GetSafeHwnd() || (pMsg->message != WM_SYSCHAR && pMsg->message != WM_CHAR))
        return FALSE;
    const bool bAlt = pMsg->message == WM_SYSCHAR;
    const QChar chKey(static_cast<char16_t>(pMsg->wParam));
    // Just the outermost dialog acts on the letter. A nested page or child dialog declines it, so
    // one key is not handled twice.
    if (DialogForKey(pMsg->hwnd, chKey, bAlt) != pDialog)
        return FALSE;
    const std::vector<CWnd*> controls = ControlsOf(pDialog);
    const MnemonicTarget target = FindMnemonic(pDialog, controls, chKey, CWnd::FromHandle(pMsg->hwnd));
    if (!target.pCtrl) {
        // A letter that names nothing: a dialog of its own sounds it; a dialog inside a frame
        // leaves it to the frame's keys and menus.
        if (!bAlt || (pDialog->GetStyle() & WS_CHILD))
            return FALSE;
        MessageBeep(MB_OK);
        return TRUE;
    }
    if (target.carrier == Carrier::Label) {
        if (CWnd* pNext = TabStopAfter(pDialog, controls, target.nIndex))
            AfxGotoDlgCtrl(pNext);
        // The key is used up even if no tab stop follows the label.
        return TRUE;
    }
    // The focus moves before the click, so the control's handler runs with the focus already
    // there. With "&Add" focused and "&Apply" after it, A moves to Apply without pressing it.
    AfxGotoDlgCtrl(target.pCtrl);
    // Where two controls share the letter, each press only moves on to the next of them.
    if (!target.bShared)
        target.pCtrl->SendMessage(BM_CLICK);
    return TRUE;
}
