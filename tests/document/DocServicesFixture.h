#pragma once
// A fresh application and document for the tests of styles, labels, the view-online page,
// View on Map and the geocache commands: no stored user types, message boxes recorded instead
// of shown, web addresses recorded instead of opened, and the map services recorded.

#include "afx/AfxBrowser.h"
#include "common/ObjectDoubles.h"
#include "document/TerraDoc.h"
#include "foundation/Preferences.h"
#include "shell/SolvantricApp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace docservices {

class CRecordingBoxesApp : public CSolvantricApp
{
public:
    int DoMessageBox(LPCTSTR lpszPrompt, UINT, UINT) override
    {
        boxes.push_back(AfxStringToUtf8(CString(lpszPrompt)));
        return IDOK;
    }
    // Failure reports are recorded with their help pages; every other dialog is cancelled.
    INT_PTR DoServiceDialog(CDialog& dlg) override;

    std::vector<std::string> boxes;
    std::vector<std::string> shownReports;
    std::vector<std::string> shownHelpPages;
};

// The recording shell, also recording which documents were brought to the front.
class CMapRecordingShell : public CRecordingShell
{
public:
    CView* ActivateChildOfKind(CDocument* pDoc, BOOL bActivate) override
    {
        activated.push_back({pDoc, bActivate != FALSE});
        return nullptr;
    }
    struct Activation
    {
        CDocument* pDoc;
        bool bActivate;
    };
    std::vector<Activation> activated;
};

std::vector<std::string>& OpenedAddresses();

class DocServicesTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<CRecordingBoxesApp> m_pApp;
    std::unique_ptr<CTerraDoc> m_pDoc;

private:
    CSolvantricApp* m_pPreviousApp = nullptr;
    AFX_URL_OPENER m_pPreviousOpener = nullptr;
};

} // namespace docservices
