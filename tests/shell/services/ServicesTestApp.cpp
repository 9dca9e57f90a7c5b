#include "shell/services/ServicesTestApp.h"

#include "afx/AfxBrowser.h"
#include "common/Utf8Text.h"
#include "controls/DlgGenericMessage.h"
#include "foundation/DlgReportError.h"
#include "foundation/MessageLog.h"
#include "foundation/Preferences.h"
#include "win/WinShellLink.h"

#include <memory>

namespace {

BOOL RecordUrl(LPCTSTR lpszUrl)
{
    OpenedUrls().push_back(U8(lpszUrl));
    return TRUE;
}

BOOL RecordPath(LPCTSTR lpszPath)
{
    OpenedPaths().push_back(U8(lpszPath));
    return TRUE;
}

} // namespace

CServicesTestApp::CServicesTestApp()
{
    SetRegistryKey(_T("Solvantric"));
    GetMessageLog().EnableLastCommands();
    m_strProgramName = _T("Quorvel");
}

int CServicesTestApp::DoMessageBox(LPCTSTR lpszPrompt, UINT, UINT)
{
    shown.push_back({"box", U8(lpszPrompt), ""});
    return IDOK;
}

INT_PTR CServicesTestApp::DoServiceDialog(CDialog& dlg)
{
    ShownDialog record;
    if (auto* pQuestion = dynamic_cast<CDlgGenericQuestion*>(&dlg))
        record = {"question", U8(pQuestion->m_strQuestion), U8(pQuestion->GetHelpPage())};
    else if (auto* pInformation = dynamic_cast<CDlgGenericInformation*>(&dlg))
        record = {"information", U8(pInformation->m_strMessage), U8(pInformation->GetHelpPage())};
    else if (auto* pWarning = dynamic_cast<CDlgGenericWarning*>(&dlg))
        record = {"warning", U8(pWarning->m_strMessage), U8(pWarning->GetHelpPage())};
    else if (auto* pReport = dynamic_cast<CDlgReportError*>(&dlg))
        record = {"report", U8(pReport->GetMessage()), U8(pReport->GetHelpPage())};
    else
        record = {"other", "", ""};
    shown.push_back(record);
    if (answers.empty())
        return IDOK;
    const INT_PTR nAnswer = answers.front();
    answers.pop_front();
    return nAnswer;
}

std::vector<std::string>& OpenedUrls()
{
    static std::vector<std::string> urls;
    return urls;
}

std::vector<std::string>& OpenedPaths()
{
    static std::vector<std::string> paths;
    return paths;
}

CServicesTestApp& ServicesApp()
{
    static std::unique_ptr<CServicesTestApp> app = [] {
        auto made = std::make_unique<CServicesTestApp>();
        AfxSetUrlOpener(RecordUrl);
        AfxSetLocalPathOpener(RecordPath);
        return made;
    }();
    // A test that made an application of its own leaves the framework without one, and its
    // message boxes would then really show: a fresh recording application takes over.
    if (AfxGetApp() != app.get()) {
        std::unique_ptr<CServicesTestApp> fresh = std::make_unique<CServicesTestApp>();
        app.swap(fresh);
    }
    g_pApp = app.get();
    app->shown.clear();
    app->answers.clear();
    OpenedUrls().clear();
    OpenedPaths().clear();
    return *app;
}
