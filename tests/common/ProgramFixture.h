#pragma once
// The program started as main starts it, with its main frame, document template, child frames
// and panes, for tests of its windows. Error reports and command error reports are kept instead
// of shown, and no link opens anything.
#include "afx/AfxBrowser.h"
#include "afx/afxwin.h"
#include "common/TestSupport.h"
#include "foundation/DlgReportError.h"
#include "foundation/Errors.h"
#include "shell/QuorvelApp.h"
#include "shell/SolvantricMDIFrameWnd.h"
#include "win/Registry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

inline void AfxTestForgetEverySetting()
{
    HKEY hKey = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Solvantric\\Quorvel", 0, KEY_ALL_ACCESS, &hKey) != ERROR_SUCCESS)
        return;
    RegDeleteTree(hKey, nullptr);
    RegCloseKey(hKey);
}

class CProgramTestApp : public CQuorvelApp
{
public:
    INT_PTR DoServiceDialog(CDialog& dlg) override
    {
        if (auto* pReport = dynamic_cast<CDlgReportError*>(&dlg))
            commandErrors.push_back(AfxStringToUtf8(pReport->GetMessage()));
        return IDOK;
    }
    // A box would wait for a user that a test does not have.
    int DoMessageBox(LPCTSTR lpszPrompt, UINT, UINT) override
    {
        messageBoxes.push_back(AfxStringToUtf8(CString(lpszPrompt)));
        return messageBoxAnswer;
    }
    std::vector<std::string> commandErrors;
    std::vector<std::string> messageBoxes;
    // What every box answers, as a user's button would.
    int messageBoxAnswer = IDOK;
};

class ProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AfxTestForgetEverySetting();
        m_previousPresenter = SetErrorReportPresenter([this](const CString& strMessage, const CString&) {
            reports.push_back(AfxStringToUtf8(strMessage));
            return false;
        });
        m_previousOpener = AfxSetUrlOpener([](LPCTSTR) { return TRUE; });
    }
    void TearDown() override
    {
        EndProgram();
        AfxSetUrlOpener(m_previousOpener);
        SetErrorReportPresenter(m_previousPresenter);
        AfxTestForgetEverySetting();
    }

    // InitInstance, then the main frame shown at the size given.
    void StartProgram(int cx, int cy)
    {
        app = std::make_unique<CProgramTestApp>();
        ASSERT_TRUE(app->InitInstance());
        frame = DYNAMIC_DOWNCAST(CSolvantricMDIFrameWnd, app->m_pMainWnd);
        ASSERT_NE(frame, nullptr);
        frame->ShowWindow(SW_SHOWNORMAL);
        frame->MoveWindow(0, 0, cx, cy);
        AfxTestProcessEvents();
        POSITION pos = app->GetFirstDocTemplatePosition();
        docTemplate = app->GetNextDocTemplate(pos);
        ASSERT_NE(docTemplate, nullptr);
    }
    // Nothing is to be saved: the documents go without the question.
    void EndProgram()
    {
        if (!app)
            return;
        app->CloseAllDocuments(FALSE);
        if (app->m_pMainWnd)
            app->m_pMainWnd->SendMessage(WM_CLOSE);
        AfxTestProcessEvents();
        app->ExitInstance();
        app.reset();
        frame = nullptr;
        docTemplate = nullptr;
    }

    std::vector<CDocument*> Documents() const
    {
        std::vector<CDocument*> documents;
        for (POSITION pos = docTemplate->GetFirstDocPosition(); pos;)
            documents.push_back(docTemplate->GetNextDoc(pos));
        return documents;
    }
    template <class View>
    static View* ViewOf(CDocument* pDoc)
    {
        for (POSITION pos = pDoc->GetFirstViewPosition(); pos;)
            if (auto* pView = dynamic_cast<View*>(pDoc->GetNextView(pos)))
                return pView;
        return nullptr;
    }

    std::unique_ptr<CProgramTestApp> app;
    CSolvantricMDIFrameWnd* frame = nullptr;
    CDocTemplate* docTemplate = nullptr;
    std::vector<std::string> reports;

private:
    ErrorReportPresenter m_previousPresenter;
    AFX_URL_OPENER m_previousOpener = nullptr;
};
