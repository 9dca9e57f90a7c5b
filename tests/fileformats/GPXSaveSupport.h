/*
 * Runs saving tests against a live application object without showing a dialog: SetUp publishes it
 * through g_pApp, redirects error reports into a list and asks for a folder, and TearDown takes
 * back the two global settings. Messages arrive by two ways, the presenter filling reports and
 * error dialogs filling commandErrors, so a test that expects silence has to look at both.
 */
#pragma once
// What the saving tests share: a real application and document whose command reports are
// recorded, a fresh folder, and the files and names found in it.

#include "common/DatumFixtures.h"
#include "common/TestSupport.h"
#include "document/TerraDoc.h"
#include "foundation/DlgReportError.h"
#include "foundation/Errors.h"
#include "shell/SolvantricApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace gpxsave {

class CSaveTestApp : public CSolvantricApp
{
public:
    INT_PTR DoServiceDialog(CDialog& dlg) override
    {
        if (auto* pReport = dynamic_cast<CDlgReportError*>(&dlg))
            commandErrors.push_back(AfxStringToUtf8(pReport->GetMessage()));
        return IDOK;
    }
    std::vector<std::string> commandErrors;
};

class SaveTest : public ::testing::Test, protected CDatumTableFirst
{
protected:
    void SetUp() override
    {
        app.m_strVersionText = _T("Quorvel 1.0");
        g_pApp = &app;
        // The callback captures this fixture, so it may not stay installed after the test;
        // TearDown puts the presenter returned here back.
        m_previous = SetErrorReportPresenter([this](const CString& strMessage, const CString&) {
            reports.push_back(AfxStringToUtf8(strMessage));
            return true;
        });
        folder = AfxTestFreshFolder();
    }
    void TearDown() override
    {
        SetErrorReportPresenter(m_previous);
        g_pApp = nullptr;
    }
    std::string Path(const std::string& name) const { return folder + "/" + name; }
    static CString Wide(const std::string& text) { return AfxUtf8ToString(text); }
    std::set<std::string> Names() const
    {
        // Directory iteration has no fixed order; the set gives one that tests can compare.
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }

    CSaveTestApp app;
    std::string folder;
    std::vector<std::string> reports;

private:
    ErrorReportPresenter m_previous;
};

} // namespace gpxsave
