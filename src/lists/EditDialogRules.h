#pragma once
// What the edit dialogs share: the receiver's rules applied to a field of the dialog, the
// question for a new type's name and the message for an object left without a type.

#include "afx/afxwin.h"

// Each does nothing without a current receiver driver and returns whether one ran. The
// comment rule also needs a receiver whose model takes comments.
bool ApplyWaypointNameRule(CWnd& dlg, int nFieldId);
bool ApplyCommentRule(CWnd& dlg, int nFieldId);
bool ApplyLineNameRule(CWnd& dlg, int nFieldId);
// Fills an empty target field from the source field by the rule; false when nothing changed.
bool FillEmptyFieldByRule(CWnd& dlg, int nSourceId, int nTargetId, bool (*pRule)(CWnd&, int));

// The name for a new type, asked with the examples of the kind; false on Cancel.
bool AskNewTypeName(int nNameStringId, LPCTSTR lpszExamples, const CString& strHelpPage, CString& strName);
// The type a type list shows: its selected entry's text, else the text of its field.
CString ShownTypeText(CComboBox& types);
// Shows why an object needs a type, with the kind's word and examples.
void ShowMissingTypeMessage(LPCTSTR lpszKind, LPCTSTR lpszExamples);
