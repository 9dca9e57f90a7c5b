#pragma once
// How the stand-in's window classes meet their widgets. Only .cpp files of src/platform
// include this.

#include "afx/AfxMenu.h"
#include "afx/AfxWnd.h"

#include <QWidget>

class QEvent;
class QMenu;
class QMenuBar;

// Makes pWidget pWnd's window: pWnd gets a handle, the widget's events (paint, mouse, keys,
// wheel, size, move, show, close, focus, enable, context menu, file drops) reach pWnd's map
// as WM_ messages, and posted messages and timers reach it too. With bOwnsWidget the widget
// goes with the window (DestroyWindow, ~CWnd); otherwise the window only lets go of it. A
// widget that Qt deletes first (its parent went) leaves the CWnd without a window.
// Messages that pWnd's map does not take, and handlers that call Default, get the widget's
// own processing of the event.
//
// A window class's procedure sees every message that reaches DefWindowProc of a window of
// that class, whichever CWnd holds the window; it sets *pbHandled when it answered.
typedef LRESULT (*AFX_CLASSPROC)(CWnd* pWnd, UINT message, WPARAM wParam, LPARAM lParam, BOOL* pbHandled);
void AfxAttachWidget(CWnd* pWnd, QWidget* pWidget, bool bOwnsWidget, AFX_CLASSPROC pfnClassProc = nullptr);
QWidget* AfxGetWidget(const CWnd* pWnd);
// The CWnd of the nearest window at or above the widget, or null.
CWnd* AfxWndFromWidget(const QWidget* pWidget);
QWidget* AfxWidgetFromHandle(HWND hWnd);
// The handle of the window that holds the widget, or null.
HWND AfxHandleFromWidget(const QWidget* pWidget);

// Window classes: CWnd::Create/CreateEx (and dialog templates) make a control of a class
// through its factory, which builds the widget as a child of pParent (null for a top-level
// window) for pWnd; Create then attaches it, owned. Names compare without regard to case.
// Register before the first window of the class is made (a control's constructor is a
// good place).
// A top-level window without a caption (a popup, a drop-down, a tip) shows without a frame,
// with these window flags for its extended style.
bool AfxIsFramelessPopup(DWORD dwStyle);
Qt::WindowFlags AfxPopupWindowFlags(DWORD dwExStyle);

typedef QWidget* (*AfxWidgetFactory)(CWnd* pWnd, const CREATESTRUCT& cs, QWidget* pParent);
void AfxRegisterWidgetClass(LPCTSTR lpszClassName, AfxWidgetFactory pfnFactory, AFX_CLASSPROC pfnClassProc = nullptr);
AfxWidgetFactory AfxFindWidgetClass(LPCTSTR lpszClassName);
AFX_CLASSPROC AfxFindClassProc(LPCTSTR lpszClassName);

// Control notifications. WM_COMMAND with MAKEWPARAM(control id, nCode) and the control's
// handle goes to the control's parent, whose OnCommand gives the control's reflected
// entries the first turn; a control without a parent window only gets its reflected
// entries. The result is what the parent's window procedure returned.
LRESULT AfxSendControlNotify(CWnd* pControl, UINT nCode);
// WM_NOTIFY the same way; hwndFrom and idFrom are filled in from the control.
LRESULT AfxSendNotify(CWnd* pControl, NMHDR* pHdr);

// The event of the message that pWnd is handling now (a QPaintEvent during WM_PAINT, so a
// painter may open on the widget), or null when the message did not come from an event.
QEvent* AfxCurrentEvent(const CWnd* pWnd);

// Paints the widget and what lies within it now, as UpdateWindow paints one window and its
// children. Qt's own repaint paints every waiting part of the top-level window with it: a
// status-bar pane painted now would also paint a map behind a long import, each time.
// Windows of the program elsewhere in the top-level window that wait to paint do so at the
// next pass of the event loop.
void AfxPaintWidgetNow(QWidget* pWidget);
// While a widget paints now: a widget Qt calls on to paint with it whose paint is to wait.
class AfxPaintNowScope
{
public:
    explicit AfxPaintNowScope(QWidget* pWidget);
    ~AfxPaintNowScope();
    AfxPaintNowScope(const AfxPaintNowScope&) = delete;
    AfxPaintNowScope& operator=(const AfxPaintNowScope&) = delete;
    // Whether pWidget, asked to paint now, is neither the one painting now nor within it nor
    // one of the windows it lies in (whose background it is painted over), nor over it.
    static bool Waits(const QWidget* pWidget);

private:
    QWidget* m_pPrevious;
};

// A window's styles as given at creation and changed by ModifyStyle.
DWORD AfxGetStyle(const CWnd* pWnd);

// A menu bar that shows the menu and sends its commands to pOwner; its popups ask pOwner
// for their state (WM_INITMENUPOPUP) each time they open. Filling again replaces the items.
void AfxFillMenuBar(QMenuBar* pBar, HMENU hMenu, CWnd* pOwner);
// The bar is to be filled anew at the next fill (its items were cleared or changed elsewhere).
void AfxForgetShownMenu(QMenuBar* pBar);
