// How often a start writes the settings files whole, and that writing them together stores
// what one save per write stored.
#include "ForgetSettings.h"
#include "afx/AfxBrowser.h"
#include "afx/AfxWinApp.h"
#include "afx/afxwin.h"
#include "common/TestSupport.h"
#include "foundation/Errors.h"
#include "shell/QuorvelApp.h"
#include "win/Registry.h"
#include "win/SettingsStore.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

// Every stored value of both files, by key and name.
std::map<std::string, std::string> StoredValues()
{
    std::map<std::string, std::string> values;
    for (const char* pszFile : {"/Common.reg", "/Quorvel.reg"}) {
        std::ifstream in(SettingsStore::Instance().Folder() + pszFile);
        std::string key;
        for (std::string line; std::getline(in, line);) {
            if (line.empty())
                continue;
            if (line[0] == '[') {
                key = line;
                continue;
            }
            const size_t nEquals = line.find('=');
            values[key + " " + line.substr(0, nEquals)] = nEquals == std::string::npos ? "" : line.substr(nEquals);
        }
    }
    return values;
}

uint64_t Saves()
{
    return SettingsStore::Instance().SaveCount();
}

// The program's start whose loop ends at its first message.
class CShortRunApp : public CQuorvelApp
{
public:
    int Run() override
    {
        m_nSavesAtLoop = Saves();
        for (const auto& [name, value] : StoredValues())
            if (name.find("\\Stats] \"Running\"") != std::string::npos)
                m_strRunningOnDisk = value;
        m_pMainWnd->PostMessage(WM_CLOSE);
        return CQuorvelApp::Run();
    }
    uint64_t m_nSavesAtLoop = 0;
    std::string m_strRunningOnDisk;
};

struct Start
{
    uint64_t nBeforeLoop = 0;
    uint64_t nInLoop = 0;
    std::string strRunningOnDisk; // the running mark as the file held it when the loop began
    std::map<std::string, std::string> values;
};

// A first start, through the program's own road when bTogether, else with every write saved
// when it is made, as when nothing batches them.
Start FirstStart(bool bTogether)
{
    ForgetEverySetting();
    AfxTestProcessEvents();
    CShortRunApp app;
    const uint64_t nStart = Saves();
    if (bTogether) {
        AfxRunApp(&app);
    } else {
        EXPECT_TRUE(app.InitInstance());
        app.Run();
    }
    Start start;
    start.nBeforeLoop = app.m_nSavesAtLoop - nStart;
    start.nInLoop = Saves() - app.m_nSavesAtLoop;
    start.strRunningOnDisk = app.m_strRunningOnDisk;
    start.values = StoredValues();
    return start;
}

} // namespace

TEST(StartSavesTest, AFirstStartSavesItsDefaultsTogetherAndStoresWhatOneSavePerWriteStored)
{
    const ErrorReportPresenter previousPresenter =
        SetErrorReportPresenter([](const CString&, const CString&) { return false; });
    const AFX_URL_OPENER previousOpener = AfxSetUrlOpener([](LPCTSTR) { return TRUE; });

    // Starts that save one write at a time, one before and one after, tell which values do not
    // depend on the moment: a time stored alike by both is also the one between them.
    const Start one = FirstStart(false);
    const Start together = FirstStart(true);
    const Start again = FirstStart(false);
    ForgetEverySetting();
    SetErrorReportPresenter(previousPresenter);
    AfxSetUrlOpener(previousOpener);

    EXPECT_GT(one.nBeforeLoop, 20u) << "a first start writes many settings";
    // Only the running mark is saved at once (with what was written before it): a start that
    // dies before its first event must still be known as unsuccessful at the next.
    EXPECT_LE(together.nBeforeLoop, 2u) << "the rest waits until the loop handles its first event";
    EXPECT_EQ(together.strRunningOnDisk, "=dword:00000001");
    // The batch costs one save of each file at most, beside what the loop's events save.
    EXPECT_LE(together.nInLoop, one.nInLoop + 2);

    ASSERT_FALSE(one.values.empty());
    int nCompared = 0;
    for (const auto& [name, value] : one.values) {
        const auto at = together.values.find(name);
        EXPECT_NE(at, together.values.end()) << name << " is missing";
        const auto stable = again.values.find(name);
        if (at == together.values.end() || stable == again.values.end() || stable->second != value)
            continue;
        EXPECT_EQ(at->second, value) << name;
        ++nCompared;
    }
    EXPECT_EQ(together.values.size(), one.values.size());
    EXPECT_GT(nCompared, 20);
}
