#pragma once
// The Qt side of the standard controls, for the stand-in's own .cpp files.

#include "afx/AfxCtrl.h"
#include "afx/AfxWndPrivate.h"

#include <QString>

QString AfxToQString(LPCTSTR psz);
QString AfxToQString(const CString& s);
CString AfxFromQString(const QString& s);

// Registers the factories of every control class once; the controls' constructors and the
// dialogs call it.
void AfxRegisterControlClasses();

// The messages a control answers itself (EM_, CB_, LB_, BM_, PBM_ ..., and the text of
// WM_GETTEXT / WM_SETTEXT). FALSE when the widget is no control or does not know the message.
BOOL AfxControlWindowProc(CWnd* pWnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
// The same as the class procedure every control class is registered with.
LRESULT AfxControlClassProc(CWnd* pWnd, UINT message, WPARAM wParam, LPARAM lParam, BOOL* pbHandled);

// The notification of the window that now holds the widget.
void AfxNotifyFromWidget(QWidget* widget, UINT nCode);

// A control made for a template, owned by its window: it goes when the window goes, and a
// DDX_Control that takes the window over replaces it.
class AfxTemplateControl
{
public:
    virtual ~AfxTemplateControl() = default;
};

template <typename T>
class AfxTemplateControlOf : public T, public AfxTemplateControl
{
protected:
    void PostNcDestroy() override { delete this; }
};

// Copies a text into a caller's buffer of cch characters, cut to fit and ended with a null;
// the number of characters copied.
int AfxCopyText(const QString& text, LPTSTR buffer, int cch);

// Makes the C++ object of a template's control by its window class.
CWnd* AfxNewTemplateControl(LPCTSTR lpszClassName);

// The same for the controls of AfxCtrlList.cpp (list views, headers, tabs, tooltips).
void AfxRegisterMoreControlClasses();
CWnd* AfxNewMoreTemplateControl(LPCTSTR lpszClassName);
BOOL AfxMoreControlWindowProc(CWnd* pWnd, QWidget* w, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
// And of AfxCtrlTab.cpp (tabs, tooltips).
void AfxRegisterTabClasses();
CWnd* AfxNewTabTemplateControl(LPCTSTR lpszClassName);
BOOL AfxTabControlWindowProc(CWnd* pWnd, QWidget* w, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
// And of AfxCtrlTree.cpp (tree views).
void AfxRegisterTreeClass();
BOOL AfxTreeControlWindowProc(CWnd* pWnd, QWidget* w, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
