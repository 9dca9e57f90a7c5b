/*
 * Supplies the application object and the control helpers of the dialog tests. Boxes and opened
 * addresses go to two function-local lists, which the recording code and the tests reach through
 * the same accessors. DialogsTestApps empties both lists and removes the script on every call, so
 * it must run before a test sets its own script.
 */
#include "controls/dialogs/DialogsTestSupport.h"

#include "afx/AfxBrowser.h"
#include "controls/DlgDataExchange.h"
#include "foundation/MessageLog.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The program's application object itself records the boxes: a second CWinApp would take
// over AfxGetApp and show real boxes that nothing answers.
class CRecordingApp : public CSolvantricApp
{
public:
    CRecordingApp() { SetRegistryKey(u"Solvantric"); }

    int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT) override
    {
        // The pending help page is read now, while the box shows, as it is empty again once the
        // refusal is over.
        DialogsShownBoxes().push_back({CString(lpszPrompt), nType, DlgGetPendingHelpPage()});
        return IDOK;
    }
};

BOOL RecordUrl(LPCTSTR lpszUrl)
{
    DialogsOpenedUrls().push_back(CString(lpszUrl));
    return TRUE;
}

} // namespace

std::vector<ShownBox>& DialogsShownBoxes()
{
    static std::vector<ShownBox> boxes;
    return boxes;
}

std::vector<CString>& DialogsOpenedUrls()
{
    static std::vector<CString> urls;
    return urls;
}

CSolvantricApp& DialogsTestApps()
{
    static std::unique_ptr<CSolvantricApp> app = [] {
        auto made = std::make_unique<CRecordingApp>();
        made->m_strVersionText = _T("Quorvel 1.0");
        made->m_strHelpBase = _T("https://help.example/quorvel");
        made->GetMessageLog().EnableLastCommands();
        AfxSetUrlOpener(RecordUrl);
        return made;
    }();
    g_pApp = app.get();
    DialogsShownBoxes().clear();
    DialogsOpenedUrls().clear();
    SetDialogScript(nullptr);
    return *app;
}

void SetControlText(CWnd& dlg, int nID, const CString& text)
{
    dlg.GetDlgItem(nID)->SetWindowText(text);
}

CString ControlText(CWnd& dlg, int nID)
{
    CString text;
    dlg.GetDlgItem(nID)->GetWindowText(text);
    return text;
}

void PressButton(CWnd& dlg, int nID)
{
    CWnd* pButton = dlg.GetDlgItem(nID);
    // The command is sent with a null handle if the dialog has no such control, so Cancel works
    // even without a Cancel button.
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED), LPARAM(pButton ? pButton->GetSafeHwnd() : nullptr));
}
