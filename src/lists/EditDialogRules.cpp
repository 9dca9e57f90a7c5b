// The receiver rules, the new-type question and the missing-type message of the edit dialogs.
#include "lists/EditDialogRules.h"

#include "controls/DlgGenericGetText.h"
#include "foundation/StringUtils.h"
#include "receivers/GPS.h"
#include "receivers/GPSReceiver.h"

namespace {
using Conversion = void (CGPS::*)(CString&, const CString&);

// Rewrites a field in place: its text goes through the given member function of the current driver
// and back into the field. Without a driver it returns false and leaves the field as it was.
bool Convert(CWnd& dlg, int nFieldId, Conversion convert)
{
    CGPS* pGPS = GetCurrentGPS();
    if (!pGPS)
        return false;
    CString strText;
    dlg.GetDlgItemText(nFieldId, strText);
    CString strConverted;
    (pGPS->*convert)(strConverted, strText);
    dlg.SetDlgItemText(nFieldId, strConverted);
    return true;
}
} // namespace

bool ApplyWaypointNameRule(CWnd& dlg, int nFieldId)
{
    return Convert(dlg, nFieldId, &CGPS::ConvertWaypointName);
}

bool ApplyCommentRule(CWnd& dlg, int nFieldId)
{
    CGPSReceiver* pReceiver = GetCurrentGPSReceiver();
    // A maximum length of 0 or less counts as a receiver without comments, and the field keeps its
    // text.
    if (!pReceiver || pReceiver->GetMaxCommentLength() <= 0)
        return false;
    return Convert(dlg, nFieldId, &CGPS::ConvertComment);
}

bool ApplyLineNameRule(CWnd& dlg, int nFieldId)
{
    CGPS* pGPS = GetCurrentGPS();
    if (!pGPS)
        return false;
    CString strText;
    dlg.GetDlgItemText(nFieldId, strText);
    // FilterLineName returns its result instead of filling an output string, so it does not fit
    // the Conversion signature that Convert takes.
    dlg.SetDlgItemText(nFieldId, pGPS->FilterLineName(strText));
    return true;
}

bool FillEmptyFieldByRule(CWnd& dlg, int nSourceId, int nTargetId, bool (*pRule)(CWnd&, int))
{
    if (!GetCurrentGPS())
        return false;
    CString strTarget;
    dlg.GetDlgItemText(nTargetId, strTarget);
    // Text already in the target wins: with source "Mill" and target "Old" nothing changes, while
    // an empty target gets "Mill" and then the rule's form of it.
    if (!strTarget.IsEmpty())
        return false;
    CString strSource;
    dlg.GetDlgItemText(nSourceId, strSource);
    dlg.SetDlgItemText(nTargetId, strSource);
    // The rule's result is not passed on. If ApplyCommentRule declines, the plain copy stays in
    // the target and the function still returns true.
    pRule(dlg, nTargetId);
    return true;
}

bool AskNewTypeName(int nNameStringId, LPCTSTR lpszExamples, const CString& strHelpPage, CString& strName)
{
    CString strPrompt;
    CStringUtils::Format(strPrompt, _T("Enter a name for the new Type.\r\n(%s, e.g.)"), lpszExamples);
    CString strValue;
    CDlgGenericGetText dlg(nNameStringId, &strPrompt, &strValue, strHelpPage, nullptr);
    if (dlg.DoModal() != IDOK)
        return false;
    // Written only after OK, so on Cancel the caller's string keeps its old value.
    strName = strValue;
    return true;
}

CString ShownTypeText(CComboBox& types)
{
    CString strText;
    const int nItem = types.GetCurSel();
    // CB_ERR means that no entry is selected, as when the user typed a new type, so the field's
    // own text is used.
    if (nItem != CB_ERR)
        types.GetLBText(nItem, strText);
    else
        types.GetWindowText(strText);
    return strText;
}

void ShowMissingTypeMessage(LPCTSTR lpszKind, LPCTSTR lpszExamples)
{
    CString strMessage;
    // The arguments follow the order of the placeholders: kind, kind, examples, kind. The last one
    // gets an "s" from the text, so "track" reads "tracks" and the kind must be passed in the
    // singular.
    CStringUtils::Format(strMessage,
                         _T("Enter a type (or select one from the drop down list) to describe what kind of %s ")
                         _T("this is.\r\n\r\nHere are some examples of %s types you might create:\r\n%s.\r\n\r\n")
                         _T("All of the %ss you create with this type will have the same style and appearance ")
                         _T("on the map."),
                         lpszKind, lpszKind, lpszExamples, lpszKind);
    AfxMessageBox(strMessage, MB_OK);
}
