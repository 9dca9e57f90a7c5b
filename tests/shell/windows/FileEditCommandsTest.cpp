// Every command of the File and Edit menus given to the main window of an open file runs
// without an error report, also while the site's page shows in the geocache pane; the dialogs
// they open are answered with Cancel.
#include "afx/AfxFileDialog.h"
#include "afx/AfxPrint.h"
#include "afx/AfxPropSheet.h"
#include "afx/afxwin.h"
#include "common/ProgramFixture.h"
#include "common/TestSupport.h"
#include "document/TerraDoc.h"
#include "foundation/Preferences.h"
#include "lists/GeocacheHTMLView.h"
#include "res/MenuResources.h"
#include "shell/DlgPrintMap.h"
#include "shell/QuorvelMDIChildWnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

INT_PTR CancelFileDialog(AfxFileDialogRequest&)
{
    return IDCANCEL;
}

class CCancellingPrintPresenter : public AfxPrintPresenter
{
public:
    INT_PTR RunPrintDialog(AfxPrintDialogRequest&, HWND) override { return IDCANCEL; }
    INT_PTR RunPrintSetup(AfxPrintSetupRequest&, HWND) override { return IDCANCEL; }
    void RunPreview(AfxPreviewSession&, HWND) override {}
};

std::vector<std::string> g_cancelled;

// Ends the modal dialog or sheet that is open, as its Cancel button would.
void CancelOpenDialog(HWND, UINT, UINT_PTR, DWORD)
{
    CWnd* pActive = CWnd::GetActiveWindow();
    CString strTitle;
    if (auto* pDialog = dynamic_cast<CDialog*>(pActive)) {
        pDialog->GetWindowText(strTitle);
        g_cancelled.push_back(AfxStringToUtf8(strTitle));
        pDialog->EndDialog(IDCANCEL);
    } else if (auto* pSheet = dynamic_cast<CPropertySheet*>(pActive)) {
        pSheet->GetWindowText(strTitle);
        g_cancelled.push_back(AfxStringToUtf8(strTitle));
        pSheet->PressButton(PSBTN_CANCEL);
    }
}

// The commands of the items of the named popups of a menu, their submenus' too.
std::vector<UINT> CommandsOf(const res::MenuResource& menu, const std::vector<std::u16string>& popups)
{
    std::vector<UINT> ids;
    bool bInside = false;
    for (size_t i = 0; i < menu.itemCount; ++i) {
        const res::MenuItemRecord& item = menu.items[i];
        if (item.depth == 0)
            bInside = std::find(popups.begin(), popups.end(), std::u16string(item.text)) != popups.end();
        else if (bInside && !(item.flags & (res::kMenuPopup | res::kMenuSeparator)) && item.id != 0)
            ids.push_back(item.id);
    }
    return ids;
}

class FileEditCommandsTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        m_previousHook = AfxSetFileDialogHook(&CancelFileDialog);
        m_pPreviousPresenter = AfxSetPrintPresenter(&m_printPresenter);
        m_folder = AfxTestFreshFolder("file-edit-commands");
        StartProgram(1000, 700);
        // A changed document that closes is not saved.
        app->messageBoxAnswer = IDNO;
    }
    void TearDown() override
    {
        EndProgram();
        AfxSetPrintPresenter(m_pPreviousPresenter);
        AfxSetFileDialogHook(m_previousHook);
        g_cancelled.clear();
        ProgramTest::TearDown();
    }
    // The window of a copy of an example file, active.
    void OpenFile(const std::string& name = "trip.gpx")
    {
        const std::string path = m_folder + "/" + name;
        std::filesystem::copy_file(std::string(QUORVEL_FIXTURES_DIR) + "/../../examples/" + name, path,
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_NE(app->OpenDocumentFile(AfxUtf8ToString(path)), nullptr);
        AfxTestProcessEvents();
    }
    // The site's log form of the document's first geocache in its geocache pane, which is the
    // active pane, as once the user works in the form.
    void ShowSitePage()
    {
        CTerraDoc* pDoc = frame->GetActiveTerraDoc();
        auto* pChild = DYNAMIC_DOWNCAST(CQuorvelMDIChildWnd, frame->MDIGetActive());
        ASSERT_NE(pChild, nullptr);
        CGeocacheHTMLView* pPage = ViewOf<CGeocacheHTMLView>(pDoc);
        ASSERT_NE(pPage, nullptr);
        CGeocache* pCache = pDoc->GeocacheGetInFilteredArray(0);
        ASSERT_NE(pCache, nullptr);
        pPage->ShowLogForm(pCache);
        CWebBrowser2* pBrowser = pPage->GetBrowser().GetHtmlDocument();
        ASSERT_TRUE(pBrowser && pBrowser->IsShowingWebPage());
        // The engine's page for a site that does not answer, once its load has ended; the
        // engine's processes start slowly on a busy machine.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (pBrowser->GetDocumentText().IsEmpty() && std::chrono::steady_clock::now() < deadline) {
            AfxTestProcessEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_FALSE(pBrowser->GetDocumentText().IsEmpty());
        pChild->SetActiveView(pPage);
        pPage->SetFocus();
        AfxTestProcessEvents();
    }
    // Gives each command of the File and Edit menus, Exit last, to a window of the file that
    // opens anew whenever a command closed it.
    void RunEveryCommand(const std::string& file, bool bSitePage);

    std::string m_folder;

private:
    AfxFileDialogHook m_previousHook = nullptr;
    CCancellingPrintPresenter m_printPresenter;
    AfxPrintPresenter* m_pPreviousPresenter = nullptr;
};

void FileEditCommandsTest::RunEveryCommand(const std::string& file, bool bSitePage)
{
    const res::MenuResource* pMenu = res::FindMenu(1001);
    ASSERT_NE(pMenu, nullptr);
    std::vector<UINT> commands = CommandsOf(*pMenu, {u"&File", u"&Edit"});
    ASSERT_GT(commands.size(), 20u);
    // Exit ends the program: it goes last.
    const auto exit = std::find(commands.begin(), commands.end(), static_cast<UINT>(ID_APP_EXIT));
    ASSERT_NE(exit, commands.end());
    commands.erase(exit);
    commands.push_back(ID_APP_EXIT);

    frame->SetTimer(0x7C, 20, CancelOpenDialog);
    for (const UINT nCommand : commands) {
        SCOPED_TRACE(nCommand);
        if (frame->GetActiveTerraDoc() == nullptr) {
            OpenFile(file);
            if (bSitePage)
                ShowSitePage();
            ASSERT_FALSE(HasFatalFailure());
        }
        ASSERT_NE(frame->GetActiveTerraDoc(), nullptr);
        reports.clear();
        app->commandErrors.clear();
        frame->SendMessage(WM_COMMAND, nCommand, 0);
        AfxTestProcessEvents();
        EXPECT_EQ(reports, std::vector<std::string>());
        EXPECT_EQ(app->commandErrors, std::vector<std::string>());
        if (nCommand == ID_APP_EXIT)
            EXPECT_EQ(app->m_pMainWnd, nullptr);
    }
}

TEST_F(FileEditCommandsTest, EachCommandOfTheFileAndEditMenusRunsWithoutAnErrorReport)
{
    RunEveryCommand("trip.gpx", false);
}

// The site's page is the web engine's: a site where nothing answers shows the engine's own
// page, and nothing leaves the machine.
TEST_F(FileEditCommandsTest, EachCommandRunsWithoutAnErrorReportWhileTheSitesPageShows)
{
    GetPreferenceProfile()->WriteProfileString(_T("Geocaching"), _T("Site"), _T("https://127.0.0.1:9"));
    RunEveryCommand("caches.loc", true);
}

// Answers the print dialog with the PDF file printer and the file given, or Cancel without one.
class CPdfPrintPresenter : public AfxPrintPresenter
{
public:
    INT_PTR RunPrintDialog(AfxPrintDialogRequest& request, HWND) override
    {
        ++nPrintDialogs;
        if (strFile.empty())
            return IDCANCEL;
        for (size_t i = 0; i < request.printers.size(); ++i)
            if (AfxIsPdfPrinter(request.printers[i]))
                request.nPrinter = static_cast<int>(i);
        request.strOutputFile = AfxUtf8ToString(strFile);
        return IDOK;
    }
    void RunPreview(AfxPreviewSession&, HWND) override { ++nPreviews; }

    std::string strFile;
    int nPrintDialogs = 0;
    int nPreviews = 0;
};

// The pages of a PDF file as the writer lays them out, one page object each.
int PdfPageCount(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int nPages = 0;
    for (size_t at = bytes.find("/Type /Page"); at != std::string::npos; at = bytes.find("/Type /Page", at + 1))
        if (at + 11 >= bytes.size() || bytes[at + 11] != 's')
            ++nPages;
    return nPages;
}

// The print bar's Print asks the view to print and the preview's Print to print what it shows;
// without a preview the second does nothing, and neither may end in an error report.
TEST_F(FileEditCommandsTest, ThePrintBarsPrintAsksOnceAndPrintsOnePage)
{
    OpenFile();
    ASSERT_FALSE(HasFatalFailure());
    frame->SendMessage(WM_COMMAND, 4568, 0);
    AfxTestProcessEvents();
    CDlgPrintMap* pBar = app->GetPrintMapBar();
    ASSERT_NE(pBar, nullptr);
    ASSERT_TRUE(pBar->IsWindowVisible());
    CWnd* pPrint = pBar->GetDlgItem(5943);
    ASSERT_NE(pPrint, nullptr);

    const struct
    {
        const char* name;
        const char* file; // null: the print dialog is cancelled
        int nPages;
    } cases[] = {
        {"cancelled", nullptr, 0},
        {"to a PDF file", "bar print.pdf", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPdfPrintPresenter presenter;
        AfxPrintPresenter* pPrevious = AfxSetPrintPresenter(&presenter);
        const std::string path = m_folder + "/" + (c.file ? c.file : "none.pdf");
        std::filesystem::remove(path);
        if (c.file)
            presenter.strFile = path;
        reports.clear();
        app->commandErrors.clear();
        pBar->SendMessage(WM_COMMAND, MAKEWPARAM(5943, BN_CLICKED), reinterpret_cast<LPARAM>(pPrint->GetSafeHwnd()));
        AfxTestProcessEvents();
        AfxSetPrintPresenter(pPrevious);

        EXPECT_EQ(reports, std::vector<std::string>());
        EXPECT_EQ(app->commandErrors, std::vector<std::string>());
        EXPECT_EQ(presenter.nPrintDialogs, 1);
        EXPECT_EQ(presenter.nPreviews, 0);
        EXPECT_EQ(std::filesystem::exists(path) ? PdfPageCount(path) : 0, c.nPages);
    }
}

} // namespace
