// The status bar's progress of a GPX write, shown on the user-interface thread.
#include "fileformats/GPXSaveProgress.h"

#include "afx/AfxUiThread.h"
#include "controls/ProgressBar.h"
#include "foundation/StringUtils.h"

namespace {

constexpr UINT IDS_SAVING_GPX_FILE = 2773;

class CStatusBarSaveProgress : public CSaveProgressDisplay
{
public:
    explicit CStatusBarSaveProgress(const CString& strMessage) : m_bar(strMessage, 100, 100, FALSE, 0)
    {
        m_bar.SetRange(0, 99, 10);
    }
    void SetPos(int nPos) override { m_bar.SetPos(nPos); }

private:
    CProgressBar m_bar;
};

std::unique_ptr<CSaveProgressDisplay> MakeStatusBarProgress(const CString& strMessage)
{
    return std::make_unique<CStatusBarSaveProgress>(strMessage);
}

SaveProgressDisplayFactory g_pFactory = &MakeStatusBarProgress;

} // namespace

SaveProgressDisplayFactory SetSaveProgressDisplayFactory(SaveProgressDisplayFactory pFactory)
{
    const SaveProgressDisplayFactory pPrevious = g_pFactory;
    g_pFactory = pFactory ? pFactory : &MakeStatusBarProgress;
    return pPrevious;
}

CSaveProgress::CSaveProgress()
{
    // Without an application there is no status bar (the driver, the start-up checks).
    if (!AfxGetApp())
        return;
    CString strMessage;
    CStringUtils::LoadString(__LINE__, strMessage, IDS_SAVING_GPX_FILE);
    AfxRunOnUserInterfaceThread([&] { m_pDisplay = g_pFactory(strMessage); });
}

CSaveProgress::~CSaveProgress()
{
    if (!m_pDisplay)
        return;
    try {
        AfxRunOnUserInterfaceThread([&] { m_pDisplay.reset(); });
    } catch (CException* e) {
        e->Delete();
        m_pDisplay.release(); // not destroyed here: it may belong to another thread
    } catch (...) {
        m_pDisplay.release();
    }
}

void CSaveProgress::SetPos(int nPos)
{
    if (m_pDisplay)
        AfxRunOnUserInterfaceThread([&] { m_pDisplay->SetPos(nPos); });
}
