#pragma once
// Qt side of the dialog templates and the dialog manager's keys, for the stand-in's own .cpp
// files.

#include "afx/AfxDialogUnits.h"
#include "win/WinWindow.h"

#include <QFont>

// The font of a template: its face when installed, else the desktop's general font, at the
// template's point size.
QFont AfxDialogTemplateFont(LPCTSTR lpszFaceName, int nPointSize);
AfxDialogBaseUnits AfxGetDialogBaseUnits(const QFont& font);

class CWnd;

// The dialog manager's letter keys for pDialog (a dialog, a dialog bar, a form view or a property
// sheet, the outermost of them around the message's window): a WM_SYSCHAR, or a WM_CHAR while
// the focus is not in a control that takes text, moves to the control that carries the letter
// after '&' in its text. TRUE when the dialog used the key up.
BOOL AfxDialogMnemonic(CWnd* pDialog, const MSG* pMsg);

// Whether that key, typed in hWnd (with Alt or alone), is a letter the dialog around it carries.
bool AfxDialogCarriesMnemonic(HWND hWnd, char16_t chKey, bool bAlt);

// Focus to the control, its text selected when it is an edit, as the Tab key moves.
void AfxGotoDlgCtrl(CWnd* pWndCtrl);
